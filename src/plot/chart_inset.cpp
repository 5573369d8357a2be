// The classification chart's inset and the figure's calls that add and
// remove insets.

#include <algorithm>
#include <cmath>
#include <utility>

#include "plot/figure.h"
#include "plot/parts.h"

namespace tivara {

namespace {

// The label texts and the legend's "xx-small" (0.579 of a 10-point text).
constexpr double kLabelPoints = 9.0;
constexpr double kLegendPoints = 5.79;

// An empty or invalid rectangle counts as 0, so the empty intersection of two rectangles that do
// not meet adds nothing to a cost.
double area(const QRectF& r) {
    return r.isEmpty() ? 0.0 : r.width() * r.height();
}

}  // namespace

// The true argument gives the rect its four default axes. Its margins are zero so that the axes
// frame the whole outer rectangle that placeInset gives it.
ChartInset::ChartInset(QCustomPlot* plot, const ClassificationChart& chart, double pixelsPerPoint)
    : QCPAxisRect(plot, true), legend_(new QCPLegend) {
    setLayer("chart");
    setBackground(Qt::white);
    setAutoMargins(QCP::msNone);
    setMargins(QMargins());
    QCPAxis* x = axis(QCPAxis::atBottom);
    QCPAxis* y = axis(QCPAxis::atLeft);
    x->setRange(0, 1);
    double top = 0.0;
    // The highest segment end sets the scale: segments reaching 100 give a range of 0 to 105. When
    // every share is zero, top stays 0 and the range becomes 0 to 1, so it never has zero size.
    for (const ChartSegment& s : chart.segments) top = std::max(top, s.from + s.height);
    // Fitted to the bars with a twentieth to spare above, as plots pad their data.
    y->setRange(0, top > 0.0 ? top * 1.05 : 1.0);

    for (const ChartSegment& s : chart.segments) {
        // One bar per segment, each with a single data point at the bar centre; they stack through
        // their base values and not through a bar group.
        auto* bar = new QCPBars(x, y);
        bar->setLayer("chart");
        bar->setName(QString::fromStdString(s.legend));
        bar->setWidth(kChartBarWidth);
        bar->setBaseValue(s.from);
        bar->addData(kChartBarCentre, s.height);
        bar->setPen(Qt::NoPen);
        bar->setBrush(colorFromText(s.color));
        bars_.push_back(bar);
    }
    // The frame without ticks or numbers, over the bars.
    for (QCPAxis* a : axes()) {
        a->setVisible(true);
        a->setTicks(false);
        a->setTickLabels(false);
        a->grid()->setVisible(false);
        a->setLayer("chart");
    }

    QFont labelFont = plot->font();
    labelFont.setPointSizeF(kLabelPoints);
    for (const ChartLabel& l : chart.labels) {
        auto* label = new QCPItemText(plot);
        label->setLayer("chart");
        // Plot coordinates on the inset's own axes keep the labels in place on the bar when the
        // inset moves or is resized.
        label->position->setType(QCPItemPosition::ptPlotCoords);
        label->position->setAxes(x, y);
        label->position->setCoords(l.x, l.y);
        label->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setPadding(QMargins());
        label->setFont(labelFont);
        label->setText(QString::fromStdString(l.text));
        // The moved label lies left of the inset.
        label->setClipToAxisRect(false);
        label->setClipAxisRect(this);
        labels_.push_back(label);
        // The requested positions are kept apart from the items, so separateLabels can start from
        // them on every layout pass instead of adding shift to shift.
        labelAt_.emplace_back(l.x, l.y);
    }

    // Spacing after the legend's font size, as plots space their legends.
    const double fontPixels = kLegendPoints * pixelsPerPoint;
    // Ems of the legend's font size become whole pixels: at 96/72 pixels per point, fontPixels is
    // about 7.72, so 0.5 em is 4 pixels.
    const auto px = [&](double ems) { return static_cast<int>(std::lround(ems * fontPixels)); };
    styleLegend(*legend_, plot->font(), kLegendPoints, pixelsPerPoint, {0.5, 2.0, 1.0, 0.8});
    insetLayout()->setAutoMargins(QCP::msNone);
    insetLayout()->setMargins(QMargins(px(0.5), px(0.5), px(0.5), px(0.5)));
    // The legend is the only element this constructor adds to the inset layout, which is why
    // placeLegend addresses it as element 0.
    insetLayout()->addElement(legend_, Qt::AlignTop | Qt::AlignRight);
    legend_->setLayer("chart");
    for (QCPBars* bar : bars_) bar->addToLegend(legend_);
    // addToLegend creates the items, so their layer can only be set afterwards.
    for (int i = 0; i < legend_->itemCount(); ++i) legend_->item(i)->setLayer("chart");
}

// The rectangle is moved before the axis rect lays itself out, so its axes and inset layout use
// the moved place; labels and legend come after, since both need final pixel positions.
void ChartInset::update(UpdatePhase phase) {
    if (phase == upLayout && keepInCanvas_) moveIntoCanvas();
    QCPAxisRect::update(phase);
    if (phase == upLayout) {
        separateLabels();
        placeLegend();
    }
}

void ChartInset::moveIntoCanvas() {
    const QRect canvas = mParentPlot->viewport();
    // Its frame lines lie one pixel outside its rectangle at the far edges.
    const QRect r = outerRect().adjusted(-1, -1, 1, 1);
    // Example: with the canvas right edge at 799 and the frame's at 810, dx is -11. Because the
    // max is taken last, the left edge wins when the inset is wider than the canvas, and the
    // bottom edge wins when it is taller.
    int dx = std::min(0, canvas.right() - r.right());
    dx = std::max(dx, canvas.left() - r.left());
    int dy = std::max(0, canvas.top() - r.top());
    dy = std::min(dy, canvas.bottom() - r.bottom());
    if (dx != 0 || dy != 0) setOuterRect(outerRect().translated(dx, dy));
}

void ChartInset::separateLabels() {
    const QCPAxis* y = axis(QCPAxis::atLeft);
    // Every pass starts again from the requested positions.
    for (std::size_t i = 0; i < labels_.size(); ++i) labels_[i]->position->setCoords(labelAt_[i]);
    std::vector<std::size_t> order(labels_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // By column, then from the top down.
    const auto top = [&](std::size_t i) { return labels_[i]->topLeft->pixelPosition().y(); };
    // Labels are grouped by requested x; within a column they go by pixel top, and pixel y grows
    // downwards, so the topmost comes first.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (labelAt_[a].x() != labelAt_[b].x()) return labelAt_[a].x() < labelAt_[b].x();
        return top(a) < top(b);
    });
    for (std::size_t first = 0; first < order.size();) {
        std::size_t end = first + 1;
        while (end < order.size() && labelAt_[order[end]].x() == labelAt_[order[first]].x()) ++end;
        std::vector<double> centre, half;
        for (std::size_t k = first; k < end; ++k) {
            const QCPItemText* label = labels_[order[k]];
            const QRectF box = QRectF(label->topLeft->pixelPosition(),
                                      label->bottomRight->pixelPosition())
                                   .normalized();
            centre.push_back(box.center().y());
            half.push_back(box.height() / 2.0);
        }
        std::vector<double> moved = centre;
        // Each label is pushed just below the one above it: centres 100 and 105 with half heights
        // 6 and 6 move the second to 112.
        for (std::size_t k = 1; k < moved.size(); ++k) {
            moved[k] = std::max(moved[k], moved[k - 1] + half[k - 1] + half[k]);
        }
        // Pushed below the inset: back up from its bottom edge.
        const double bottom = rect().bottom();
        // Only when the last label was pushed and now overruns the inset's bottom: it is set on
        // the bottom edge, though never above its own centre, and the labels above are pushed up
        // with the same spacing.
        if (moved.back() + half.back() > bottom && moved.back() != centre.back()) {
            moved.back() = std::max(centre.back(), bottom - half.back());
            for (std::size_t k = moved.size() - 1; k-- > 0;) {
                moved[k] = std::min(moved[k], moved[k + 1] - half[k + 1] - half[k]);
            }
        }
        for (std::size_t k = 0; k < moved.size(); ++k) {
            if (moved[k] == centre[k]) continue;
            QCPItemText* label = labels_[order[first + k]];
            // The pixel shift goes back through the y axis into a plot coordinate, so the label
            // stays where it was placed if the axis range is unchanged.
            label->position->setCoords(labelAt_[order[first + k]].x(),
                                       y->pixelToCoord(y->coordToPixel(label->position->coords().y()) +
                                                       moved[k] - centre[k]));
        }
        first = end;
    }
}

void ChartInset::placeLegend() {
    const QCPAxis* x = axis(QCPAxis::atBottom);
    const QCPAxis* y = axis(QCPAxis::atLeft);
    std::vector<QRectF> shown;
    // Every bar and every label, as pixel rectangles, is what the legend should not cover.
    for (const QCPBars* bar : bars_) {
        const double half = bar->width() / 2.0;
        for (const QCPBarsData& d : *bar->data()) {
            shown.push_back(
                QRectF(QPointF(x->coordToPixel(d.key - half),
                               y->coordToPixel(bar->baseValue() + d.value)),
                       QPointF(x->coordToPixel(d.key + half), y->coordToPixel(bar->baseValue())))
                    .normalized());
        }
    }
    for (const QCPItemText* label : labels_) {
        shown.push_back(QRectF(label->topLeft->pixelPosition(), label->bottomRight->pixelPosition())
                            .normalized());
    }

    // As the inset layout places a border-aligned element.
    const QRect room = insetLayout()->rect();
    const QSize size = legend_->outerRect().size();
    const QRectF canvas(mParentPlot->viewport());
    // The order matters for ties: cost < least is strict, so of two equal corners the earlier one
    // wins, top right first.
    static constexpr Qt::Alignment kCorners[] = {
        Qt::AlignTop | Qt::AlignRight, Qt::AlignTop | Qt::AlignLeft,
        Qt::AlignBottom | Qt::AlignLeft, Qt::AlignBottom | Qt::AlignRight};
    // A legend cut at the canvas's edge cannot be read: the visible corners
    // come first, then the one that covers least.
    Qt::Alignment best = kCorners[0];
    std::pair<double, double> least{-1.0, -1.0};
    for (const Qt::Alignment corner : kCorners) {
        QRect r(QPoint(), size);
        if (corner & Qt::AlignLeft) {
            r.moveLeft(room.x());
        } else {
            r.moveRight(room.x() + room.width());
        }
        if (corner & Qt::AlignTop) {
            r.moveTop(room.y());
        } else {
            r.moveBottom(room.y() + room.height());
        }
        const QRectF legend(r);
        // The pair is compared field by field: first the legend's area outside the canvas, then
        // its area over bars and labels. A corner 10 pixels² off the canvas loses to one fully
        // inside that covers 400 pixels².
        std::pair<double, double> cost{area(legend) - area(legend & canvas), 0.0};
        for (const QRectF& s : shown) cost.second += area(legend & s);
        if (least.first < 0.0 || cost < least) {
            least = cost;
            best = corner;
        }
    }
    if (insetLayout()->insetAlignment(0) != best) {
        insetLayout()->setInsetAlignment(0, best);
        // The layout is laid out again only when the corner changes, so the legend moves within
        // this same pass.
        insetLayout()->update(upLayout);
    }
}

QCPAxisRect* Figure::drawChart(const ClassificationChart& chart) {
    // Each segment colour goes through colorFromText before the inset is built, so this happens
    // before any plot object is made.
    for (const ChartSegment& s : chart.segments) colorFromText(s.color);
    return placeInset(new ChartInset(canvas_, chart, pixelsPerPoint()), kChartLeft, kChartBottom,
                      kChartWidth, kChartHeight);
}

bool Figure::removeInset(QCPAxisRect* inset) {
    QCPLayoutInset* layout = ax_->insetLayout();
    bool found = false;
    for (int i = 0; i < layout->elementCount(); ++i) found = found || layout->elementAt(i) == inset;
    // False, with the plot unchanged, for a null inset or one that is not in the main axes' inset
    // layout.
    if (!inset || !found) return false;
    // The plotting library keeps what was drawn on axes it removes: take it first.
    const auto onInset = [inset](const QCPAxis* a) { return a && a->axisRect() == inset; };
    // Both loops run backwards, since a removal shifts the later indices.
    for (int i = canvas_->plottableCount() - 1; i >= 0; --i) {
        QCPAbstractPlottable* p = canvas_->plottable(i);
        if (onInset(p->keyAxis())) canvas_->removePlottable(p);
    }
    for (int i = canvas_->itemCount() - 1; i >= 0; --i) {
        QCPAbstractItem* item = canvas_->item(i);
        const QList<QCPItemPosition*> positions = item->positions();
        // An item goes when any of its positions uses one of the inset's axes.
        if (std::any_of(positions.begin(), positions.end(),
                        [&](const QCPItemPosition* p) { return onInset(p->keyAxis()); })) {
            canvas_->removeItem(item);
        }
    }
    layout->remove(inset);
    return true;
}

}  // namespace tivara
