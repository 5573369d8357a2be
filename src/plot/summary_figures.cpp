/*
 * Draws two kinds of study summary figure with QCustomPlot and saves each through saveCanvas.
 * writeSharesFigure builds a layout with a title row, a grid of panels and a legend row. It makes
 * one panel per row of curves and per share kind, each showing mean lines, ±1 SD bands and
 * recommended-radius marks. CurveStyles, built from the first row's curves, sets the colours and
 * line styles used in every row. writeConfusionFigure paints each matrix cell as a labelled
 * rectangle beside a colour scale. writeSummaryFigures writes the shares figure and then each
 * confusion figure, checking keepGoing before each one and returning any exception's message in
 * the outcome.
 */
#include "plot/summary_figures.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

#include "plot/figure.h"

namespace tivara {

namespace fs = std::filesystem;

namespace {

// Okabe-Ito: told apart with every common colour vision deficiency.
const std::array<QColor, 7> kLineColours = {QColor("#0072B2"), QColor("#D55E00"), QColor("#009E73"),
                                            QColor("#CC79A7"), QColor("#E69F00"), QColor("#56B4E9"),
                                            QColor("#000000")};

// The index of a name here is the s used for curve.mean[s] and curve.sd[s], and also the panel's
// column, so the order must match the order of the share data.
const std::array<const char*, 3> kShareNames = {"correct", "false", "not classified"};

// Passing the byte count converts the whole std::string as UTF-8 instead of stopping at a null
// byte.
QString qtext(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Every text in both figures gets its font here, so the family is the same everywhere and only the
// size and weight vary.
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

// The element is returned unplaced; the caller adds it to a layout grid cell.
QCPTextElement* titleElement(QCustomPlot& plot, const std::string& text, double points, bool bold) {
    return new QCPTextElement(&plot, qtext(text), font(points, bold));
}

// Raster files at twice the size, so that they print sharply in a paper.
void save(QCustomPlot& plot, const fs::path& file, int width, int height) {
    // The resize sets the pixel size the layout is computed at. A raster file is saved at scale
    // 2.0, so a 1050-pixel-wide PNG comes out 2100 pixels wide. A format that figureFormat does
    // not recognise is saved at scale 1.0.
    plot.resize(width, height);
    const auto format = figureFormat(file);
    const bool raster = format && *format != "pdf" && *format != "svg";
    saveCanvas(plot, file, raster ? 2.0 : 1.0);
}

// Removes the default axis rect and legend, so each figure builds its own grid starting at row 0;
// it must run before any element is added.
void clearLayout(QCustomPlot& plot) {
    plot.plotLayout()->clear();
    // The first legend made becomes the plot's own, which would list every graph.
    plot.setAutoAddPlottableToLegend(false);
    plot.setBackground(Qt::white);
}

}  // namespace

namespace {

// Viridis without its pale yellow end, which vanishes on white: ordered in
// lightness, so that a grey print still orders the accuracies.
QCPColorGradient accuracyGradient() {
    QCPColorGradient gradient;
    gradient.clearColorStops();
    gradient.setColorStopAt(0.0, QColor("#440154"));
    gradient.setColorStopAt(0.25, QColor("#3b528b"));
    gradient.setColorStopAt(0.5, QColor("#21918c"));
    gradient.setColorStopAt(0.75, QColor("#35b779"));
    gradient.setColorStopAt(1.0, QColor("#90d743"));
    return gradient;
}

const std::array<Qt::PenStyle, 4> kPrecisionStyles = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                                      Qt::DashDotLine};

// Line colours and styles: distinct colours named in a legend for a few
// curves; for more, colour by accuracy on a scale and line style by precision.
struct CurveStyles {
    // True when there are more curves than kMaxLegendCurves. It switches from named legend colours
    // to an accuracy colour bar plus precision line styles.
    bool scale = false;
    // Always a span of nonzero width, so the gradient has something to map onto.
    QCPRange accuracies;
    std::vector<double> precisions;  // ascending, each once

    // Example: curve accuracies 0.5, 1 and 1.5 give the range 0.5..1.5, and if every accuracy is
    // 1.0 the range is 0.5..1.5 as well. Precisions 0.2, 0.1 and 0.2 become {0.1, 0.2}, which has
    // exact duplicates removed and is then sorted.
    CurveStyles(const std::vector<ShareCurve>& curves) : scale(curves.size() > kMaxLegendCurves) {
        double lo = INFINITY, hi = -INFINITY;
        for (const ShareCurve& c : curves) {
            lo = std::min(lo, c.accuracy);
            hi = std::max(hi, c.accuracy);
            if (std::find(precisions.begin(), precisions.end(), c.precision) == precisions.end()) {
                precisions.push_back(c.precision);
            }
        }
        std::sort(precisions.begin(), precisions.end());
        // QCPRange orders its ends: set both at once.
        accuracies = lo < hi ? QCPRange(lo, hi) : QCPRange(lo - 0.5, lo + 0.5);
    }
    // In legend mode the colour cycles by curve index through seven colours, so index 8 gives 8 %
    // 7 = 1, the second colour. In scale mode the colour comes from the curve's accuracy on the
    // gradient.
    QColor colour(std::size_t index, const ShareCurve& curve) const {
        if (!scale) return kLineColours[index % kLineColours.size()];
        return QColor(accuracyGradient().color(curve.accuracy, accuracies));
    }
    // The style follows the precision's rank in the sorted list and wraps after four, so a fifth
    // precision (rank 4) is solid again.
    Qt::PenStyle style(const ShareCurve& curve) const {
        if (!scale) return Qt::SolidLine;
        const auto at = std::find(precisions.begin(), precisions.end(), curve.precision);
        return kPrecisionStyles[static_cast<std::size_t>(at - precisions.begin()) %
                                kPrecisionStyles.size()];
    }
};

// Made when drawn: a scatter style holds a pixmap, which needs the application.
QCPScatterStyle recommendedMark() {
    // A white-filled diamond with a black pen, as used for the legend key; each panel's mark
    // replaces the pen with one in its curve's colour.
    return QCPScatterStyle(QCPScatterStyle::ssDiamond, QPen(Qt::black, 1.5), Qt::white, 11);
}

}  // namespace

// The layout rows are 0 for the title, 1 for the panels and 2 for the legend row. The 0.01 stretch
// factors keep the title and legend rows near their minimum height, so the panels take nearly all
// of the height.
void writeSharesFigure(const SharesFigure& figure) {
    QCustomPlot plot;
    clearLayout(plot);
    QCPLayoutGrid* layout = plot.plotLayout();
    layout->addElement(0, 0, titleElement(plot, figure.title, 12, true));
    auto* panels = new QCPLayoutGrid;
    layout->addElement(1, 0, panels);
    auto* legendRow = new QCPLayoutGrid;
    layout->addElement(2, 0, legendRow);
    layout->setRowStretchFactor(0, 0.01);
    layout->setRowStretchFactor(2, 0.01);

    const std::vector<ShareCurve> noCurves;
    // Only the first row's curves decide the styles, so every row shares the same colours and
    // scale. With no rows the empty list leaves scale false.
    const CurveStyles styles(figure.rows.empty() ? noCurves : figure.rows.front());
    auto* legend = new QCPLegend;
    legend->setFont(font(9));
    legend->setBorderPen(Qt::NoPen);
    // The legend fills across first and starts a new line after four items.
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setWrap(4);
    int legendColumn = 0;
    // In scale mode the colour bar goes first in the legend row, fixed at 320 pixels wide.
    if (styles.scale) {
        auto* scale = new QCPColorScale(&plot);
        scale->setType(QCPAxis::atBottom);
        scale->setGradient(accuracyGradient());
        scale->setDataRange(styles.accuracies);
        scale->axis()->setLabel("accuracy (°)");
        scale->axis()->setLabelFont(font(9));
        scale->axis()->setTickLabelFont(font(8));
        scale->setBarWidth(10);
        scale->setMinimumSize(320, 0);
        scale->setMaximumSize(320, QWIDGETSIZE_MAX);
        legendRow->addElement(0, legendColumn++, scale);
    }
    legendRow->addElement(0, legendColumn++, legend);
    // Set once any panel draws a recommended mark, so that a single legend key for it is added
    // after all panels.
    bool marked = false;
    // The first panel's axes host the legend-only graphs, which have no data and so draw nothing.
    QCPAxis *keyX = nullptr, *keyY = nullptr;  // axes of the legend's data-less graphs

    for (std::size_t r = 0; r < figure.rows.size(); ++r) {
        for (std::size_t s = 0; s < kShareNames.size(); ++s) {
            auto* rect = new QCPAxisRect(&plot);
            auto* cell = new QCPLayoutGrid;
            // The panel title is the share name, followed by the row title in parentheses when one
            // exists for this row; for example, "correct" with row title T gives "correct (T)".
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
            if (!keyX) {
                keyX = x;
                keyY = y;
            }
            // Room for the markers at 0 % and 100 %, which the edge would cut.
            y->setRange(-3, 103);
            // A fixed step of 20 puts y ticks at 0, 20, …, 100 whatever the padded range is.
            auto yTicks = QSharedPointer<QCPAxisTickerFixed>::create();
            yTicks->setTickStep(20);
            y->setTicker(yTicks);
            // These track the smallest and largest radius plotted in this panel and fix the x
            // range below.
            double lo = INFINITY, hi = -INFINITY;
            const auto& curves = figure.rows[r];
            for (std::size_t c = 0; c < curves.size(); ++c) {
                const ShareCurve& curve = curves[c];
                const QColor colour = styles.colour(c, curve);
                QVector<double> xs, mean, low, high;
                double markX = NAN, markY = NAN;
                // Radii with a NaN mean are left out of all three series. A NaN SD counts as 0, so
                // the band narrows to the line there.
                for (std::size_t i = 0; i < curve.radius.size(); ++i) {
                    const double m = curve.mean[s][i];
                    if (std::isnan(m)) continue;
                    const double sd = std::isnan(curve.sd[s][i]) ? 0.0 : curve.sd[s][i];
                    xs.push_back(curve.radius[i]);
                    mean.push_back(100 * m);
                    // The band is clipped to 0..100; for example, m = 0.95 and sd = 0.1 give mean
                    // 95, low 85, and high 100 rather than 105.
                    low.push_back(std::max(0.0, 100 * (m - sd)));
                    high.push_back(std::min(100.0, 100 * (m + sd)));
                    lo = std::min(lo, curve.radius[i]);
                    hi = std::max(hi, curve.radius[i]);
                    // A mark is drawn only when the recommended radius exactly equals a plotted
                    // radius with a non-NaN mean.
                    if (curve.recommended && *curve.recommended == curve.radius[i]) {
                        markX = curve.radius[i];
                        markY = 100 * m;
                    }
                }
                // The band is two invisible graphs: the channel fill of the upper one down to the
                // lower one paints the area between. The true flag tells QCustomPlot the keys are
                // already sorted, so curve.radius must be ascending.
                QCPGraph* lower = plot.addGraph(x, y);
                lower->setData(xs, low, true);
                lower->setPen(Qt::NoPen);
                QCPGraph* upper = plot.addGraph(x, y);
                upper->setData(xs, high, true);
                upper->setPen(Qt::NoPen);
                QColor fill = colour;
                // Many overlapping bands would grey the panel out.
                fill.setAlpha(styles.scale ? 18 : 45);
                upper->setBrush(fill);
                upper->setChannelFillGraph(lower);
                QCPGraph* line = plot.addGraph(x, y);
                line->setData(xs, mean, true);
                // In scale mode the pen is thinner and the dots smaller, because many curves share
                // a panel.
                line->setPen(QPen(colour, styles.scale ? 1.5 : 2, styles.style(curve)));
                line->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour,
                                                      styles.scale ? 3 : 5));
                line->setName(qtext(curve.label));
                // Legend entries come only from the first panel, so each curve is listed once. In
                // scale mode the colour bar and precision keys replace the per-curve entries.
                if (r == 0 && s == 0 && !styles.scale) {
                    legend->addItem(new QCPPlottableLegendItem(legend, line));
                }
                if (!std::isnan(markX)) {
                    QCPGraph* mark = plot.addGraph(x, y);
                    // A one-point graph with no line, so only the diamond is drawn. Its pen is the
                    // curve colour made darker by a factor of 130 %.
                    mark->setData({markX}, {markY});
                    mark->setLineStyle(QCPGraph::lsNone);
                    QCPScatterStyle style = recommendedMark();
                    style.setPen(QPen(colour.darker(130), 2));
                    mark->setScatterStyle(style);
                    marked = true;
                }
            }
            // When no point was plotted, lo stays above hi and the axis keeps its default range.
            // Otherwise the pad is 4 % of the span, so radii 1..3 give 0.92..3.08; a single radius
            // is padded by 0.5.
            if (lo <= hi) {
                const double pad = lo == hi ? 0.5 : (hi - lo) * 0.04;
                x->setRange(lo - pad, hi + pad);
            }
            // The top axis appears on the first row only, with text ticks at the given radii. It
            // copies x's range, so it must come after x's range is set, and the labels line up
            // with the radii.
            if (r == 0 && !figure.topTicks.empty()) {
                QCPAxis* top = rect->axis(QCPAxis::atTop);
                top->setVisible(true);
                styleAxis(top, qtext(figure.topAxisLabel));
                top->setLabelFont(font(8));
                top->setTickLabelFont(font(8));
                auto ticks = QSharedPointer<QCPAxisTickerText>::create();
                for (const auto& [radius, text] : figure.topTicks) ticks->addTick(radius, qtext(text));
                top->setTicker(ticks);
                top->setSubTicks(false);
                top->setRange(x->range());
            }
        }
    }
    // keyX is set whenever marked is, because a mark can only be drawn inside a panel.
    if (marked) {
        QCPGraph* key = plot.addGraph(keyX, keyY);
        key->setLineStyle(QCPGraph::lsNone);
        key->setScatterStyle(recommendedMark());
        key->setName("recommended radius");
        legend->addItem(new QCPPlottableLegendItem(legend, key));
    }
    // Precision keys are added only with the colour bar and at least two precisions, each showing
    // its line style by position in the sorted list.
    if (styles.scale && styles.precisions.size() > 1 && keyX) {
        // The precisions by line style, in a legend of their own.
        for (std::size_t p = 0; p < styles.precisions.size(); ++p) {
            QCPGraph* key = plot.addGraph(keyX, keyY);
            key->setPen(QPen(Qt::black, 1.5, kPrecisionStyles[p % kPrecisionStyles.size()]));
            key->setName("precision " + QString::number(styles.precisions[p]) + "°");
            legend->addItem(new QCPPlottableLegendItem(legend, key));
        }
    }
    // The note goes in the column after the legend.
    legendRow->addElement(0, legendColumn,
                          new QCPTextElement(&plot, "bands: ±1 SD over participants", font(9)));
    legendRow->setColumnSpacing(30);
    legendRow->setMargins(QMargins(25, 0, 25, 5));  // the colour bar's end labels
    // Legend lines: 2 in scale mode, otherwise the number of items divided by four, rounded up;
    // for example, 6 items give (6 + 3) / 4 = 2.
    const int legendRows =
        styles.scale ? 2 : (legend->itemCount() + legend->wrap() - 1) / std::max(legend->wrap(), 1);
    // For example, two rows, no top ticks and two legend lines give 140 + 0 + 0 + 600 = 740
    // pixels.
    const int height = 140 + 20 * std::max(0, legendRows - 2) + (figure.topTicks.empty() ? 0 : 40) +
                       300 * static_cast<int>(std::max<std::size_t>(1, figure.rows.size()));
    save(plot, figure.output, 1050, height);
}

// Row r sits at y = r and column c at x = c; a colour scale sits beside the axis rect.
// figure.share must have at least as many rows and columns as there are labels.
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
    // The tiny stretch factor keeps the colour scale at its own width, so the matrix takes the
    // rest.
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
    // The ±0.5 ends make each unit cell centred on its tick. The y axis is reversed so that row 0
    // is at the top.
    x->setRange(-0.5, columns - 0.5);
    y->setRange(-0.5, rows - 0.5);
    y->setRangeReversed(true);

    // A white-to-dark-blue gradient over 0..100 %, shared by the colour scale and the cell fills
    // so the two match.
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
    // The margin group aligns the colour bar's top and bottom with those of the matrix.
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
            // A NaN share is painted light grey; any other share uses the gradient colour at its
            // percentage.
            cell->setBrush(std::isnan(share) ? QColor("#dddddd")
                                             : QColor(gradient.color(percent, QCPRange(0, 100))));
            auto* label = new QCPItemText(&plot);
            label->setClipAxisRect(rect);
            label->position->setAxes(x, y);
            label->position->setCoords(c, r);
            label->setFont(font(9, false));
            // An empty cell says "0" in grey: a grid of "0.0%" buries the cells that count.
            if (std::isnan(share)) {
                label->setText("–");
            } else if (percent == 0) {
                label->setText("0");
                label->setColor(QColor("#9a9a9a"));
            } else {
                // One decimal place: a share of 0.1234 reads "12.3%". Text turns white above 55 %,
                // where the fill is dark, so 60.0 % is white on blue.
                label->setText(QString::number(percent, 'f', 1) + "%");
                label->setColor(percent > 55 ? Qt::white : Qt::black);
            }
        }
    }
    // For example, four columns and four rows give a size of 580 × 322 pixels.
    const int width = 200 + 95 * std::max(columns, 1);
    const int height = 130 + 48 * std::max(rows, 1);
    save(plot, figure.output, width, height);
}

// stop() is true only when a keepGoing callback is set and returns false. It is checked before the
// shares figure and before each confusion figure, so a figure already begun is finished. An
// exception ends the loop, and its what() text becomes the outcome's error.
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
