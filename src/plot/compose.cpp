/*
 * Reads image files with size checks and writes figures offscreen. writeFigure wraps the request's
 * drawing steps in a function that writeOffscreenFigure runs on a fresh Figure, which is then
 * fitted, checked for size and saved; any std::exception becomes the outcome's error.
 * readImageFile loads the background image and refuses files that are not regular files, images
 * too large to decode within the limit, and JPEG files cut short.
 */
#include "plot/compose.h"

#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <string>

#include "common/image_size.h"
#include "common/memory.h"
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
    const int limitMiB = imageReadLimitMiB(memoryBudget());
    // The allocation limit is a static setting of Qt's image reader, so it applies to every reader
    // made after this point.
    QImageReader::setAllocationLimit(limitMiB);
    QImageReader reader(path);
    reader.setAutoTransform(false);
    // Said before decoding: Qt's own refusal reads as if the file were damaged.
    if (const QSize size = reader.size(); size.isValid()) {
        const QImage::Format format = reader.imageFormat();
        // Unknown formats count 4 bytes per pixel, as does anything smaller. An 8000×6000 image is
        // 192,000,000 bytes, about 183 MiB, which passes a 256 MiB limit.
        const qint64 bytesPerPixel =
            format == QImage::Format_Invalid
                ? 4
                : std::max(4, QImage::toPixelFormat(format).bitsPerPixel() / 8);
        const qint64 bytes = qint64{size.width()} * size.height() * bytesPerPixel;
        // Shifting left by 20 turns MiB into bytes.
        if (bytes > qint64{limitMiB} << 20) {
            if (why) {
                *why = QString::fromStdString(
                    "it is " + std::to_string(size.width()) + "×" + std::to_string(size.height()) +
                    " pixels, more than can be read here: " +
                    bytesText(static_cast<std::uint64_t>(bytes)) +
                    " decoded, and an image may take " + bytesText(std::uint64_t(limitMiB) << 20) +
                    " on this machine");
            }
            return {};
        }
    }
    // Asked before reading: afterwards the reader no longer knows it.
    const bool jpeg = reader.format() == "jpeg";
    QImage image = reader.read();
    if (image.isNull()) {
        if (why) *why = reader.errorString();
        return image;
    }
    if (jpeg && !jpegComplete(toPath(path))) {
        if (why) *why = QStringLiteral("the JPEG file is cut short: its image data ends early");
        return {};
    }
    return image;
}

int imageReadLimitMiB(std::uint64_t budget) {
    // The budget is quartered and then turned into MiB: 8 GiB gives 2048, clamped to 1024; 512 MiB
    // gives 128, raised to 256.
    return static_cast<int>(std::clamp<std::uint64_t>(budget / 4 >> 20, 256, 1024));
}

std::string writeOffscreenFigure(const std::function<void(Figure&)>& draw, const ViewSettings& view,
                                 const std::filesystem::path& output, double scale) {
    Figure fig;
    fig.setDotsPerInch(kFileDotsPerInch);
    draw(fig);
    std::string note = fig.fitForFile(view);
    const QSize size = fig.canvas()->size();
    const double longest = std::max(size.width(), size.height()) * scale;
    // PDF and SVG are drawn, not rastered: the scale and the limit are for pixels.
    const std::optional<std::string> format = figureFormat(output);
    const bool vector = format && (*format == "pdf" || *format == "svg");
    // A scale of zero, a negative scale or NaN fails !(scale > 0.0) for every format. Example: a
    // 1200×800 figure at scale 20 is 24000 pixels on its long side, so it is refused as PNG but
    // saved as PDF.
    if (!(scale > 0.0) || (!vector && longest > kMaxRasterSide)) {
        throw PlotError("the figure would be " + std::to_string(std::lround(size.width() * scale)) +
                        " x " + std::to_string(std::lround(size.height() * scale)) +
                        " pixels; choose a scale that keeps it within " +
                        std::to_string(kMaxRasterSide));
    }
    fig.save(output, scale);
    return note;
}

FigureOutcome writeFigure(FigureRequest request) {
    FigureOutcome outcome;
    // writeOffscreenFigure calls this once, so the gaze data can be moved out of the request.
    const auto draw = [&](Figure& fig) {
        if (!request.image.empty()) {
            QString why;
            const QImage image = readImageFile(toQString(request.image), &why);
            if (image.isNull()) {
                const std::string message = "cannot read the image " +
                                            inQuotes(pathText(request.image)) + " (" +
                                            why.toStdString() + ")";
                // With requireImage, an unreadable image fails the whole figure; otherwise it
                // becomes a note and the figure is drawn without it.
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
        std::string note = writeOffscreenFigure(draw, request.view, request.output, request.scale);
        if (!note.empty()) outcome.notes.push_back(std::move(note));
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    return outcome;
}

}  // namespace tivara
