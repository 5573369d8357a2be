#include "plot/compose.h"

#include <QImageReader>
#include <cmath>

#include "common/text.h"
#include "plot/figure.h"
#include "plot/parts.h"
#include "plot/qtpath.h"

namespace tivara {

QImage readImageFile(const QString& path, QString* why) {
    // Qt would open a FIFO and wait for a writer for ever.
    if (const std::string notFile = notRegularFile(toPath(path)); !notFile.empty()) {
        if (why) *why = QString::fromStdString("it is " + notFile);
        return {};
    }
    QImageReader reader(path);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull() && why) *why = reader.errorString();
    return image;
}

void writeOffscreenFigure(const std::function<void(Figure&)>& draw, const ViewSettings& view,
                          const std::filesystem::path& output, double scale) {
    Figure fig;
    fig.setDotsPerInch(kFileDotsPerInch);
    draw(fig);
    fig.fitForFile(view);
    const QSize size = fig.canvas()->size();
    const double longest = std::max(size.width(), size.height()) * scale;
    // PDF and SVG are drawn, not rastered: the scale and the limit are for pixels.
    const std::optional<std::string> format = figureFormat(output);
    const bool vector = format && (*format == "pdf" || *format == "svg");
    if (!(scale > 0.0) || (!vector && longest > kMaxRasterSide)) {
        throw PlotError("the figure would be " + std::to_string(std::lround(size.width() * scale)) +
                        " x " + std::to_string(std::lround(size.height() * scale)) +
                        " pixels; choose a scale that keeps it within " +
                        std::to_string(kMaxRasterSide));
    }
    fig.save(output, scale);
}

FigureOutcome writeFigure(FigureRequest request) {
    FigureOutcome outcome;
    const auto draw = [&](Figure& fig) {
        if (!request.image.empty()) {
            QString why;
            const QImage image = readImageFile(toQString(request.image), &why);
            if (image.isNull()) {
                const std::string message = "cannot read the image " +
                                            inQuotes(pathText(request.image)) + " (" +
                                            why.toStdString() + ")";
                if (request.requireImage) throw PlotError(message);
                outcome.notes.push_back(message + "; drawing on a white canvas");
            } else {
                fig.showImage(image);
            }
        }
        fig.applyView(request.view);
        // As the window draws them: each radius with its ellipse, the gaze data last.
        for (const Drawing& drawing : request.drawings) {
            fig.drawDrawing(drawing);
            if (request.ellipse) fig.drawEllipse(*request.ellipse);
        }
        if (request.gaze) fig.drawGaze(std::move(*request.gaze));
        if (request.chart) fig.drawChart(*request.chart);
    };
    try {
        writeOffscreenFigure(draw, request.view, request.output, request.scale);
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    return outcome;
}

}  // namespace tivara
