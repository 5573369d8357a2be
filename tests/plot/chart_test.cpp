// The classification chart as data: segments and the labels' texts and places.

#include "plot/chart.h"

#include <gtest/gtest.h>

namespace tivara {
namespace {

TEST(StackedBarChart, SegmentsBottomToTopDrawnNotClassifiedFirst) {
    const ClassificationChart chart = stackedBarChart({0.5, 0.3, 0.2});
    const struct {
        const char* legend;
        const char* color;
        double from, height;
    } want[] = {{"Not C", "#dddddd", 80, 20},
                {"False C", "#fe5d00", 50, 30},
                {"Correct C", "#005900", 0, 50}};
    for (std::size_t i = 0; i < 3; ++i) {
        const ChartSegment& s = chart.segments[i];
        EXPECT_EQ(s.legend, want[i].legend);
        EXPECT_EQ(s.color, want[i].color);
        EXPECT_NEAR(s.from, want[i].from, 1e-9) << s.legend;
        EXPECT_NEAR(s.height, want[i].height, 1e-9) << s.legend;
    }
}

// Labels in drawing order: not classified, false, correct.
TEST(StackedBarChart, LabelsAreRaisedLoweredAndMovedToStayReadable) {
    const struct {
        ClassificationShares shares;
        ChartLabel want[3];
    } cases[] = {
        // In the middle of their segments.
        {{0.5, 0.3, 0.2}, {{"20.0%", 0.33, 90}, {"30.0%", 0.33, 65}, {"50.0%", 0.33, 25}}},
        // A small correct share is raised to 10.
        {{0.05, 0.15, 0.8}, {{"80.0%", 0.33, 60}, {"15.0%", 0.33, 12.5}, {"5.0%", 0.33, 10}}},
        // Both upper labels lowered to 93; the not classified one moves left of the bar.
        {{0.9, 0.08, 0.02}, {{"2.0%", -0.05, 93}, {"8.0%", 0.33, 93}, {"90.0%", 0.33, 45}}},
        // Only the not classified label lowered: it stays right of the bar.
        {{0.5, 0.4, 0.1}, {{"10.0%", 0.33, 93}, {"40.0%", 0.33, 70}, {"50.0%", 0.33, 25}}},
    };
    for (const auto& c : cases) {
        const ClassificationChart chart = stackedBarChart(c.shares);
        for (std::size_t i = 0; i < 3; ++i) {
            const ChartLabel& got = chart.labels[i];
            SCOPED_TRACE(c.want[i].text);
            EXPECT_EQ(got.text, c.want[i].text);
            EXPECT_NEAR(got.x, c.want[i].x, 1e-12);
            EXPECT_NEAR(got.y, c.want[i].y, 1e-9);
        }
    }
}

}  // namespace
}  // namespace tivara
