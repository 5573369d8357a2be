#include "plot/summary_figures.h"

#include <qcustomplot.h>

#include <cmath>

#include "plot/figure.h"

namespace tivara {

namespace fs = std::filesystem;

namespace {

// Okabe-Ito: told apart with every common colour vision deficiency.
const std::array<QColor, 7> kLineColours = {QColor("#0072B2"), QColor("#D55E00"), QColor("#009E73"),
                                            QColor("#CC79A7"), QColor("#E69F00"), QColor("#56B4E9"),
                                            QColor("#000000")};

const std::array<const char*, 3> kShareNames = {"correct", "false", "not classified"};

QString qtext(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont font(double points, bool bold = false) {
    QFont f("DejaVu Sans");
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void styleAxis(QCPAxis* axis, const QString& label) {
    axis->setLabel(label);
    axis->setLabelFont(font(10));
    axis->setTickLabelFont(font(9));
}

QCPTextElement* titleElement(QCustomPlot& plot, const std::string& text, double points, bool bold) {
    return new QCPTextElement(&plot, qtext(text), font(points, bold));
}

// Raster files at twice the size, so that they print sharply in a paper.
void save(QCustomPlot& plot, const fs::path& file, int width, int height) {
    plot.resize(width, height);
    const auto format = figureFormat(file);
    const bool raster = format && *format != "pdf" && *format != "svg";
    saveCanvas(plot, file, raster ? 2.0 : 1.0);
}

void clearLayout(QCustomPlot& plot) {
    plot.plotLayout()->clear();
    // The first legend made becomes the plot's own, which would list every graph.
    plot.setAutoAddPlottableToLegend(false);
    plot.setBackground(Qt::white);
}

}  // namespace

void writeSharesFigure(const SharesFigure& figure) {
    QCustomPlot plot;
    clearLayout(plot);
    QCPLayoutGrid* layout = plot.plotLayout();
    layout->addElement(0, 0, titleElement(plot, figure.title, 12, true));
    auto* panels = new QCPLayoutGrid;
    layout->addElement(1, 0, panels);
    auto* legend = new QCPLegend;
    legend->setFont(font(9));
    legend->setBorderPen(Qt::NoPen);
    auto* legendRow = new QCPLayoutGrid;
    layout->addElement(2, 0, legendRow);
    legendRow->addElement(0, 0, legend);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setWrap(8);
    layout->setRowStretchFactor(0, 0.01);
    layout->setRowStretchFactor(2, 0.01);

    for (std::size_t r = 0; r < figure.rows.size(); ++r) {
        for (std::size_t s = 0; s < kShareNames.size(); ++s) {
            auto* rect = new QCPAxisRect(&plot);
            auto* cell = new QCPLayoutGrid;
            cell->addElement(
                0, 0,
                titleElement(plot,
                             std::string(kShareNames[s]) + (r < figure.rowTitles.size()
                                                                ? " (" + figure.rowTitles[r] + ")"
                                                                : std::string()),
                             10, false));
            cell->addElement(1, 0, rect);
            cell->setRowStretchFactor(0, 0.01);
            panels->addElement(static_cast<int>(r), static_cast<int>(s), cell);
            QCPAxis* x = rect->axis(QCPAxis::atBottom);
            QCPAxis* y = rect->axis(QCPAxis::atLeft);
            styleAxis(x, "AOI radius (°)");
            styleAxis(y, "share (%)");
            y->setRange(0, 100);
            double lo = INFINITY, hi = -INFINITY;
            const auto& curves = figure.rows[r];
            for (std::size_t c = 0; c < curves.size(); ++c) {
                const ShareCurve& curve = curves[c];
                const QColor colour = kLineColours[c % kLineColours.size()];
                QVector<double> xs, mean, low, high;
                for (std::size_t i = 0; i < curve.radius.size(); ++i) {
                    const double m = curve.mean[s][i];
                    if (std::isnan(m)) continue;
                    const double sd = std::isnan(curve.sd[s][i]) ? 0.0 : curve.sd[s][i];
                    xs.push_back(curve.radius[i]);
                    mean.push_back(100 * m);
                    low.push_back(std::max(0.0, 100 * (m - sd)));
                    high.push_back(std::min(100.0, 100 * (m + sd)));
                    lo = std::min(lo, curve.radius[i]);
                    hi = std::max(hi, curve.radius[i]);
                }
                QCPGraph* lower = plot.addGraph(x, y);
                lower->setData(xs, low, true);
                lower->setPen(Qt::NoPen);
                QCPGraph* upper = plot.addGraph(x, y);
                upper->setData(xs, high, true);
                upper->setPen(Qt::NoPen);
                QColor fill = colour;
                fill.setAlpha(45);
                upper->setBrush(fill);
                upper->setChannelFillGraph(lower);
                QCPGraph* line = plot.addGraph(x, y);
                line->setData(xs, mean, true);
                line->setPen(QPen(colour, 2));
                line->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, 5));
                line->setName(qtext(curve.label));
                if (r == 0 && s == 0) legend->addItem(new QCPPlottableLegendItem(legend, line));
            }
            if (lo <= hi) {
                const double pad = lo == hi ? 0.5 : (hi - lo) * 0.03;
                x->setRange(lo - pad, hi + pad);
            }
        }
    }
    legendRow->addElement(0, 1,
                          new QCPTextElement(&plot, "bands: ±1 SD over participants", font(9)));
    legendRow->setColumnSpacing(30);
    const int height = 140 + 300 * static_cast<int>(std::max<std::size_t>(1, figure.rows.size()));
    save(plot, figure.output, 1050, height);
}

void writeConfusionFigure(const ConfusionFigure& figure) {
    QCustomPlot plot;
    clearLayout(plot);
    QCPLayoutGrid* layout = plot.plotLayout();
    layout->addElement(0, 0, titleElement(plot, figure.title, 11, true));
    auto* body = new QCPLayoutGrid;
    layout->addElement(1, 0, body);
    layout->setRowStretchFactor(0, 0.01);
    auto* rect = new QCPAxisRect(&plot);
    body->addElement(0, 0, rect);
    auto* scale = new QCPColorScale(&plot);
    body->addElement(0, 1, scale);
    body->setColumnStretchFactor(1, 0.01);

    const int rows = static_cast<int>(figure.rowLabels.size());
    const int columns = static_cast<int>(figure.columnLabels.size());
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    QCPAxis* y = rect->axis(QCPAxis::atLeft);
    styleAxis(x, "found AOI");
    styleAxis(y, "source AOI");
    auto xTicks = QSharedPointer<QCPAxisTickerText>::create();
    for (int c = 0; c < columns; ++c) xTicks->addTick(c, qtext(figure.columnLabels[c]));
    x->setTicker(xTicks);
    auto yTicks = QSharedPointer<QCPAxisTickerText>::create();
    for (int r = 0; r < rows; ++r) yTicks->addTick(r, qtext(figure.rowLabels[r]));
    y->setTicker(yTicks);
    for (QCPAxis* axis : {x, y}) {
        axis->grid()->setVisible(false);
        axis->setSubTicks(false);
        axis->setTickLength(0, 4);
    }
    x->setRange(-0.5, columns - 0.5);
    y->setRange(-0.5, rows - 0.5);
    y->setRangeReversed(true);

    QCPColorGradient gradient;
    gradient.clearColorStops();
    gradient.setColorStopAt(0.0, QColor("#ffffff"));
    gradient.setColorStopAt(0.5, QColor("#6baed6"));
    gradient.setColorStopAt(1.0, QColor("#08306b"));
    scale->setGradient(gradient);
    scale->setDataRange(QCPRange(0, 100));
    scale->axis()->setLabel("row share (%)");
    scale->axis()->setLabelFont(font(10));
    scale->axis()->setTickLabelFont(font(9));
    scale->setBarWidth(14);
    auto* margins = new QCPMarginGroup(&plot);
    rect->setMarginGroup(QCP::msBottom | QCP::msTop, margins);
    scale->setMarginGroup(QCP::msBottom | QCP::msTop, margins);

    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const double share =
                figure.share[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            const double percent = 100 * share;
            // Rectangles, not a colour map: a map is a small raster, blurred when scaled.
            auto* cell = new QCPItemRect(&plot);
            cell->setClipAxisRect(rect);
            cell->topLeft->setAxes(x, y);
            cell->bottomRight->setAxes(x, y);
            cell->topLeft->setCoords(c - 0.5, r - 0.5);
            cell->bottomRight->setCoords(c + 0.5, r + 0.5);
            cell->setPen(Qt::NoPen);
            cell->setBrush(std::isnan(share) ? QColor("#dddddd")
                                             : QColor(gradient.color(percent, QCPRange(0, 100))));
            auto* label = new QCPItemText(&plot);
            label->setClipAxisRect(rect);
            label->position->setAxes(x, y);
            label->position->setCoords(c, r);
            label->setFont(font(9, false));
            label->setText(std::isnan(share) ? "–" : QString::number(percent, 'f', 1) + "%");
            label->setColor(percent > 55 ? Qt::white : Qt::black);
        }
    }
    const int width = 200 + 95 * std::max(columns, 1);
    const int height = 130 + 48 * std::max(rows, 1);
    save(plot, figure.output, width, height);
}

FigureOutcome writeSummaryFigures(const SummaryFigures& figures) {
    FigureOutcome outcome;
    auto stop = [&] { return figures.keepGoing && !figures.keepGoing(); };
    try {
        if (stop()) {
            outcome.stopped = true;
            return outcome;
        }
        writeSharesFigure(figures.shares);
        for (const ConfusionFigure& figure : figures.confusions) {
            if (stop()) {
                outcome.stopped = true;
                return outcome;
            }
            writeConfusionFigure(figure);
        }
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    return outcome;
}

}  // namespace tivara
