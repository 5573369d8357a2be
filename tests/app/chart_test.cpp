// "Analyze classification" on a real window offscreen: the chart read back
// from the inset, one chart at a time, failures that leave it, the delimiter
// of the gaze data file and a table without samples.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <filesystem>
#include <string>
#include <vector>

#include "app/plots.h"
#include "common/table.h"
#include "app_test_util.h"

namespace fs = std::filesystem;
using namespace tivara;
using namespace tivara::test;

namespace {

class ChartTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        setUpAnalysis(*start.store, dir());
        // Asserted so that a face image that fails to load stops the test before any chart is
        // checked.
        ASSERT_TRUE(imageReset(*window));
        window->fig().draw();
    }

    // As the Start button runs it: errors end in the status bar.
    void analyze() {
        // Error text written to stderr during the run is captured and dropped. The outcome is read
        // from the status bar, where guard prefixes messages with the action's name.
        testing::internal::CaptureStderr();
        window->guard("Analyze classification", [this] { window->actions().plotStackedBar(); });
        testing::internal::GetCapturedStderr();
    }
    // dynamic_cast yields null both when there is no inset and when the inset is not a chart.
    ChartInset* chart() { return dynamic_cast<ChartInset*>(session->drawing.ins.data()); }
    // Counts the insets on the axis, so a second chart left behind would show as 2.
    int insets() { return window->ax()->insetLayout()->elementCount(); }
    std::vector<std::string> labelTexts() {
        std::vector<std::string> texts;
        if (chart()) {
            for (const QCPItemText* l : chart()->labels()) texts.push_back(l->text().toStdString());
        }
        return texts;
    }
    // Names of the run folders in the output directory, compared before and after a run to see
    // whether it wrote anything.
    std::vector<std::string> analyses() { return folderNames(start.store->outputDir()); }

    // Relative settings such as "face.png" are resolved against the working folder while the test
    // runs.
    CwdGuard cwd{dir()};
};

TEST_F(ChartTest, TheLabelsOfEachAnalysisReadBackFromTheOneInset) {
    const struct {
        int correct, falsely, none;
        const char* texts[3];  // not classified, false, correct
        double x[3], y[3];
    } cases[] = {
        {5, 3, 2, {"20.0%", "30.0%", "50.0%"}, {0.33, 0.33, 0.33}, {90, 65, 25}},
        {45, 4, 1, {"2.0%", "8.0%", "90.0%"}, {-0.05, 0.33, 0.33}, {93, 93, 45}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texts[2]);
        writeGazeFile(dir() / "gaze.csv", c.correct, c.falsely, c.none);
        analyze();
        ASSERT_NE(chart(), nullptr) << status().toStdString();
        // One chart, the last one.
        EXPECT_EQ(insets(), 1);
        ASSERT_EQ(chart()->labels().size(), 3u);
        for (int i = 0; i < 3; ++i) {
            const QCPItemText* label = chart()->labels()[i];
            EXPECT_EQ(label->text(), c.texts[i]);
            EXPECT_NEAR(label->position->coords().x(), c.x[i], 1e-12);
            // The y coordinates are compared more loosely than x.
            EXPECT_NEAR(label->position->coords().y(), c.y[i], 1e-9);
            EXPECT_EQ(label->position->keyAxis(), chart()->axis(QCPAxis::atBottom));
        }
        EXPECT_EQ(window->canvas()->plottableCount(), 3);  // the bars alone
    }
    // The status bar says what tivara-cli analyze prints, in one line.
    const std::vector<std::string> runs = analyses();
    ASSERT_FALSE(runs.empty());
    // The newest run's table for the 2° radius. The status text that follows reflects the last
    // case: 45, 4 and 1 give 90%, 8% and 2%.
    const fs::path table =
        start.store->outputDir() / runs.back() / "Classification" / "classified_radius2.0.csv";
    EXPECT_TRUE(fs::is_regular_file(table));
    EXPECT_EQ(status().toStdString(),
              "Analyze classification: correct 90.0%, false 8.0%, not classified 2.0%; " +
                  table.string());

    // The chart stays over what is drawn later and goes with the next image reset.
    ASSERT_TRUE(imageReset(*window));
    // The reset clears the session's inset pointer as well as the figure, so chart() becomes null.
    EXPECT_EQ(session->drawing.ins, nullptr);
    EXPECT_EQ(insets(), 0);
    EXPECT_EQ(window->canvas()->itemCount(), 1);  // the image
}

TEST_F(ChartTest, TheChartStaysWholeInTheWindowItsLabelsApartAndItsLegendOffTheBars) {
    // A label's box is taken from its corner anchors, normalized because pixel y grows downward.
    const auto box = [](const QCPItemText* l) {
        return QRectF(l->topLeft->pixelPosition(), l->bottomRight->pixelPosition()).normalized();
    };
    // Overlaps thinner than half a pixel are ignored, so boxes that only touch do not fail.
    const auto overlap = [](const QRectF& a, const QRectF& b) {
        const QRectF both = a.intersected(b);
        return both.width() > 0.5 && both.height() > 0.5;
    };
    QImage landscape(900, 300, QImage::Format_RGB32);
    landscape.fill(Qt::darkGray);
    const struct {
        int correct, falsely, none;
    } shares[] = {{1, 3, 16}, {0, 0, 10}, {10, 0, 0}, {0, 10, 0}, {45, 4, 1}, {1, 0, 49}};
    for (const bool wide : {false, true}) {
        // The window's size at start.
        window->resize(680, 720);
        if (wide) {
            window->fig().clearAx();
            window->fig().showImage(landscape);
        }
        for (const auto& c : shares) {
            SCOPED_TRACE(testing::Message() << wide << ": " << c.correct << "," << c.falsely
                                            << "," << c.none);
            writeGazeFile(dir() / "gaze.csv", c.correct, c.falsely, c.none);
            analyze();
            ASSERT_NE(chart(), nullptr) << status().toStdString();
            // Replotting first makes the pixel positions match the current layout before anything
            // is measured.
            window->canvas()->replot();
            const QRect canvas = window->canvas()->rect();
            // The chart, grown by one pixel each way, must still fit on the canvas.
            EXPECT_TRUE(canvas.contains(chart()->outerRect().adjusted(-1, -1, 1, 1)));
            std::vector<QRectF> bars;
            for (const QCPBars* bar : chart()->bars()) {
                for (const QCPBarsData& d : *bar->data()) {
                    // A bar with no value draws nothing, so it cannot collide with the legend.
                    if (d.value <= 0) continue;
                    const QCPAxis* x = chart()->axis(QCPAxis::atBottom);
                    const QCPAxis* y = chart()->axis(QCPAxis::atLeft);
                    // Each bar's pixel box runs from key ± half the bar's width, and from its base
                    // up to base plus value.
                    bars.push_back(QRectF(QPointF(x->coordToPixel(d.key - bar->width() / 2),
                                                  y->coordToPixel(bar->baseValue() + d.value)),
                                          QPointF(x->coordToPixel(d.key + bar->width() / 2),
                                                  y->coordToPixel(bar->baseValue())))
                                       .normalized());
                }
            }
            const QRectF legend(chart()->legend()->outerRect());
            for (const QRectF& bar : bars) EXPECT_FALSE(overlap(legend, bar));
            const auto& labels = chart()->labels();
            for (std::size_t i = 0; i < labels.size(); ++i) {
                EXPECT_TRUE(QRectF(canvas).contains(box(labels[i]))) << labels[i]->text().toStdString();
                for (std::size_t j = i + 1; j < labels.size(); ++j) {
                    EXPECT_FALSE(overlap(box(labels[i]), box(labels[j])))
                        << labels[i]->text().toStdString() << " " << labels[j]->text().toStdString();
                }
            }
        }
    }
}

TEST_F(ChartTest, TheDialogRunsWithoutTheLandmarkProgramWhenNoFaceEllipseIsChosen) {
    start.store->config.set("settings", "openFace", "");
    // Opens the newest analysis dialog, picks the face-ellipse entry at `ellipse` and presses
    // Start. The QPointer turns null once the dialog is deleted.
    const auto startAnalysis = [&](int ellipse) {
        window->action("actionAnalyzeClassification")->trigger();
        auto* d = window->findChildren<SettingsDialog*>("settingsGUIanalyzeData").last();
        auto* box = d->widget<QComboBox>("faceEllipse");
        EXPECT_EQ(box->currentText(), "from the landmark program");
        box->setCurrentIndex(ellipse);
        testing::internal::CaptureStderr();
        d->widget<QPushButton>("startButton")->click();
        testing::internal::GetCapturedStderr();
        return QPointer<SettingsDialog>(d);
    };
    // As before: the landmark program is wanted, and none is set.
    QPointer<SettingsDialog> d = startAnalysis(0);
    // Entry 0 still needs the landmark program, so the run fails, no chart appears and the dialog
    // stays open.
    EXPECT_TRUE(status().contains("no landmark program is set")) << status().toStdString();
    EXPECT_EQ(chart(), nullptr);
    ASSERT_TRUE(d);
    d->close();

    d = startAnalysis(1);
    ASSERT_NE(chart(), nullptr) << status().toStdString();
    // A successful start closes the dialog.
    EXPECT_FALSE(d && d->isVisible());
    EXPECT_EQ(labelTexts(), (std::vector<std::string>{"20.0%", "30.0%", "50.0%"}));
    const std::vector<std::string> runs = analyses();
    ASSERT_EQ(runs.size(), 1u);
    const Table classified = readTable(
        start.store->outputDir() / runs[0] / "Classification" / "classified_radius2.0.csv", ',');
    const Column* inEllipse = classified.find("inEllipse");
    ASSERT_NE(inEllipse, nullptr);
    // 5 + 3 + 2 samples give 10 rows, and with no ellipse chosen every one is outside it.
    ASSERT_EQ(inEllipse->numbers.size(), 10u);
    for (const double v : inEllipse->numbers) EXPECT_EQ(v, 0.0);

    // The choice reaches the chart through the "Required input" prompt too.
    start.store->config.set("dataSettings", "originColumn", "");
    startAnalysis(1);
    auto* prompt = window->findChild<SettingsDialog*>("requiredInput");
    ASSERT_NE(prompt, nullptr);
    prompt->widget<QLineEdit>("originColumn")->setText("Original_AOI");
    testing::internal::CaptureStderr();
    prompt->widget<QPushButton>("okButton")->click();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(status().startsWith("Analyze classification: correct 50.0%")) << status().toStdString();
    // Closed dialogs are deleted here, before the fixture is torn down.
    settle();
}

TEST_F(ChartTest, AFailedAnalysisLeavesThePreviousChartAndSaysWhy) {
    analyze();
    const ChartInset* first = chart();
    ASSERT_NE(first, nullptr);
    const std::vector<std::string> written = analyses();

    // A missing x column fails the run without removing the chart already shown.
    start.store->config.set("dataSettings", "xColumn", "Gx");
    analyze();
    EXPECT_TRUE(status().startsWith("Analyze classification: the gaze data has no column \"Gx\""))
        << status().toStdString();
    start.store->config.set("dataSettings", "xColumn", "X");

    // A ";" file read with "," says what to set.
    writeGazeFile(dir() / "gaze.csv", 1, 1, 1, ';');
    analyze();
    EXPECT_EQ(status().toStdString(),
              "Analyze classification: gaze.csv has no \",\" in its header line; it looks "
              "\";\"-separated: set delimiter to ;");

    EXPECT_EQ(chart(), first);
    EXPECT_EQ(insets(), 1);
    EXPECT_EQ(labelTexts(), (std::vector<std::string>{"20.0%", "30.0%", "50.0%"}));
    // Neither failed run created a new run folder.
    EXPECT_EQ(analyses(), written);
}

TEST_F(ChartTest, GazeFilesReadWithTheConfiguredDelimiterATabAsBackslashT) {
    writeGazeFile(dir() / "gaze.csv", 1, 1, 2, ';');
    start.store->config.set("dataSettings", "delimiter", ";");
    analyze();
    // 1, 1 and 2 of 4 give 25% correct, 25% false and 50% not classified, listed as not
    // classified, false, correct.
    EXPECT_EQ(labelTexts(), (std::vector<std::string>{"50.0%", "25.0%", "25.0%"}))
        << status().toStdString();

    writeGazeFile(dir() / "gaze.csv", 2, 1, 1, '\t');
    // In the setting, a tab is written as the two characters backslash and t.
    start.store->config.set("dataSettings", "delimiter", "\\t");
    analyze();
    EXPECT_EQ(labelTexts(), (std::vector<std::string>{"25.0%", "25.0%", "50.0%"}))
        << status().toStdString();
    // The second run replaced the first chart instead of adding another one.
    EXPECT_EQ(insets(), 1);
}

TEST_F(ChartTest, AGazeTableWithoutSamplesShowsNoChartAndSaysSo) {
    analyze();
    ASSERT_NE(chart(), nullptr);
    // A file with only its header line has no samples, so the earlier chart is removed and none
    // takes its place.
    writeGazeFile(dir() / "gaze.csv", 0, 0, 0);
    analyze();
    EXPECT_EQ(chart(), nullptr);
    EXPECT_EQ(insets(), 0);
    EXPECT_TRUE(status().startsWith("Analyze classification: the gaze data file has no samples"))
        << status().toStdString();
}

}  // namespace
