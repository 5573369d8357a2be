// tivara-cli analyze and figure with eye trackers' exports as they come: each
// --format preset reads its fixture, and its shares and classified table agree
// with a count made here from the fixture's rows.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli_test_util.h"
#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;
using test::CommandRun;
using test::mentions;
using test::readAll;
using test::writeAll;

// Every fixture is read from here by its full path, while output and cfg.ini go to the test's own
// directory.
const fs::path kExports = fs::path(TIVARA_FIXTURES_DIR) / "exports";
const fs::path kFace = fs::path(TIVARA_FIXTURES_DIR) / "face.png";

// The fixtures' screen: 1920 x 1080 pixels on 531.36 x 298.89 mm, the face
// image (450 x 510) at its own size with its top-left corner at (735, 285).
// The radius of 1 degree at 65 cm is about 41 image pixels: the fixtures'
// samples lie within 5 pixels of a target point or 100 pixels from all.
std::string settings(const std::string& extra = "") {
    // generic_string gives forward slashes in the INI on every platform; `extra` is appended after
    // [display] to add further sections.
    return "[settings]\nimage = " + kFace.generic_string() +
           "\n\n[aoiSettings]\ndistanceaoi = 65\n\n[analyzeSettings]\nradiusanalyze = 1.0\n\n"
           "[display]\nscreenwidthmm = 531.36\nscreenheightmm = 298.89\nscreenwidthpx = 1920\n"
           "screenheightpx = 1080\nimagex = 735\nimagey = 285\nimagewidth = 450\n\n" +
           extra;
}

// The fields of a line split by `delimiter`, quotes and line ends aside.
std::vector<std::string> split(const std::string& line, char delimiter) {
    // Drops every '"' and '\r', wherever they are, and splits even inside quotes; there is always
    // at least one field, and a trailing delimiter yields an empty last field, so "a\t\"b\"\r"
    // gives {"a", "b"}.
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        if (c == delimiter) {
            fields.push_back(field);
            field.clear();
        } else if (c != '\r' && c != '"') {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

using Row = std::map<std::string, std::string>;

// The first line names the columns; blank lines, and lines holding only '\r', are skipped.
std::vector<Row> rowsOf(const fs::path& file, char delimiter) {
    std::istringstream in(readAll(file));
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> names = split(line, delimiter);
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        if (line.empty() || line == "\r") continue;
        const std::vector<std::string> fields = split(line, delimiter);
        Row row;
        // Fields beyond the header are dropped and missing ones stay absent, so r.at on them
        // throws; a repeated column name keeps its last field.
        for (std::size_t i = 0; i < names.size() && i < fields.size(); ++i) row[names[i]] = fields[i];
        rows.push_back(row);
    }
    return rows;
}

// Commas become points so that exports written with a decimal comma parse; stod throws on text
// that is not a number.
double number(const std::string& text) {
    std::string s = text;
    for (char& c : s) {
        if (c == ',') c = '.';
    }
    return std::stod(s);
}

// One sample as the fixture's vendor defines it, in image pixels.
struct Sample {
    // Invalid samples are counted apart from missing ones, and missing ones have no coordinates;
    // origin is the 1-based target number from the fixture.
    bool valid = true;
    bool missing = false;
    double x = 0, y = 0;
    int origin = 0;
};

// The target points of targets.csv.
const double kTargets[4][2] = {{150, 200}, {300, 200}, {225, 300}, {225, 400}};

// cc, fc and notc count only valid, non-missing samples; the two columns hold one entry per
// sample, in file order.
struct Expected {
    std::size_t samples = 0, valid = 0, invalid = 0, missing = 0, outside = 0;
    std::size_t cc = 0, fc = 0, notc = 0;
    std::vector<int> validColumn, ccColumn;
};

Expected count(const std::vector<Sample>& samples) {
    Expected e;
    e.samples = samples.size();
    for (const Sample& s : samples) {
        int cc = 0;
        // An invalid sample is counted as invalid even if its coordinates are also missing.
        if (!s.valid) {
            ++e.invalid;
        } else if (s.missing) {
            ++e.missing;
        } else {
            ++e.valid;
            // The image is 450 × 510 pixels; a sample outside it is still classified below.
            if (s.x < -0.5 || s.y < -0.5 || s.x > 449.5 || s.y > 509.5) ++e.outside;
            int found = 0;
            for (int k = 0; k < 4; ++k) {
                // 20 px separates the fixtures' samples, within 5 px of a target or 100 px from
                // all; when several targets are close the highest wins. Example: (152,203) with
                // origin 1 is 3.6 px from target 1, so found = 1 and the sample counts as correct.
                if (std::hypot(s.x - kTargets[k][0], s.y - kTargets[k][1]) < 20) found = k + 1;
            }
            if (found == s.origin) {
                ++e.cc;
                cc = 1;
            } else if (found > 0) {
                ++e.fc;
            } else {
                ++e.notc;
            }
        }
        // 1 only for a sample that is valid and not missing, as the program's `valid` column is
        // expected to say.
        e.validColumn.push_back(s.valid && !s.missing ? 1 : 0);
        e.ccColumn.push_back(cc);
    }
    return e;
}

// One decimal place and a percent sign, so percent(1, 3) is "33.3%"; a zero `whole` is ruled out
// by the assertion that there are more than 10 valid samples.
std::string percent(std::size_t part, std::size_t whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", 100.0 * static_cast<double>(part) /
                                                   static_cast<double>(whole));
    return text;
}

// Splits on '\n' only; a '\r' stays at the end of each line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The table is read as comma-separated; r.at throws if `name` is not one of its columns.
std::vector<int> intColumn(const fs::path& table, const std::string& name) {
    const std::vector<Row> rows = rowsOf(table, ',');
    std::vector<int> values;
    for (const Row& r : rows) values.push_back(std::stoi(r.at(name)));
    return values;
}

// The --format name, the fixture file with its delimiter, the column written as origincolumn, and
// how a row becomes a Sample by the vendor's own fields.
struct PresetCase {
    const char* format;
    const char* file;
    char delimiter;
    const char* origin;
    std::function<Sample(const Row&)> sample;
};

std::vector<PresetCase> presetCases() {
    return {
        {"tobii", "tobii_pro_lab.tsv", '\t', "Target",
         [](const Row& r) {
             Sample s;
             // Valid if either eye is valid; an empty gaze X marks the sample missing.
             s.valid = r.at("Validity left") == "Valid" || r.at("Validity right") == "Valid";
             s.missing = r.at("Gaze point X [DACS px]").empty();
             if (!s.missing) {
                 // From screen pixels to image pixels: minus the image's corner (735, 285) and
                 // half a pixel.
                 s.x = number(r.at("Gaze point X [DACS px]")) - 735.5;
                 s.y = number(r.at("Gaze point Y [DACS px]")) - 285.5;
             }
             s.origin = std::stoi(r.at("Target"));
             return s;
         }},
        {"pupil-core", "gaze_positions_on_surface_Screen.csv", ',', "target",
         [](const Row& r) {
             Sample s;
             // Below a confidence of 0.6 the sample is invalid; this format has no missing
             // samples.
             s.valid = number(r.at("confidence")) >= 0.6;
             s.x = number(r.at("x_norm")) * 1920 - 735.5;
             // Normalised coordinates times the screen's 1920 × 1080, with y flipped as 1 − y.
             s.y = (1 - number(r.at("y_norm"))) * 1080 - 285.5;
             s.origin = std::stoi(r.at("target"));
             return s;
         }},
        {"pupil-neon", "neon_gaze.csv", ',', "target",
         [](const Row& r) {
             Sample s;
             s.valid = r.at("worn") == "1";
             // Taken as image pixels directly, with no offset.
             s.x = number(r.at("gaze x [px]"));
             s.y = number(r.at("gaze y [px]"));
             s.origin = std::stoi(r.at("target"));
             return s;
         }},
        {"gazepoint", "gazepoint.csv", ',', "USER",
         [](const Row& r) {
             Sample s;
             s.valid = r.at("FPOGV") == "1";
             // FPOGX holding 2147483647 marks the sample missing.
             s.missing = r.at("FPOGX") == "2147483647";
             if (!s.missing) {
                 s.x = number(r.at("FPOGX")) * 1920 - 735.5;
                 s.y = number(r.at("FPOGY")) * 1080 - 285.5;
             }
             s.origin = std::stoi(r.at("USER"));
             return s;
         }},
        {"eyelink", "eyelink_sample_report.txt", '\t', "target",
         [](const Row& r) {
             Sample s;
             // "." marks a missing sample; validity is never set, so every row counts as valid.
             s.missing = r.at("AVERAGE_GAZE_X") == ".";
             if (!s.missing) {
                 s.x = number(r.at("AVERAGE_GAZE_X")) - 735.5;
                 s.y = number(r.at("AVERAGE_GAZE_Y")) - 285.5;
             }
             s.origin = std::stoi(r.at("target"));
             return s;
         }},
    };
}

class Exports : public ::testing::Test {
  protected:
    CommandRun analyze(const std::string& format, const std::string& file,
                       const std::string& origin) {
        // origincolumn tells the program which column holds each sample's target; the run passes
        // no --config.
        writeAll(dir / "cfg.ini", settings("[dataSettings]\norigincolumn = " + origin + "\n\n"));
        return test::runCli(dir, {"analyze", "--format", format, "--gaze",
                                  (kExports / file).string(), "--targets",
                                  (kExports / "targets.csv").string(), "--no-ellipse"});
    }

    test::TempDir work;
    const fs::path dir = work.path();
};

TEST_F(Exports, EachPresetGivesTheSharesCountedFromItsRows) {
    for (const PresetCase& c : presetCases()) {
        SCOPED_TRACE(c.format);
        std::vector<Sample> samples;
        for (const Row& r : rowsOf(kExports / c.file, c.delimiter)) samples.push_back(c.sample(r));
        const Expected e = count(samples);
        // The fixture must exercise correct and false classifications, and a positive valid count
        // keeps percent from dividing by zero.
        ASSERT_GT(e.valid, 10u);
        ASSERT_GT(e.cc, 0u);
        ASSERT_GT(e.fc, 0u);

        const CommandRun run = analyze(c.format, c.file, c.origin);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> out = lines(run.out);
        ASSERT_EQ(out.size(), 4u) << run.out;
        EXPECT_EQ(out[0], "correct " + percent(e.cc, e.valid));
        EXPECT_EQ(out[1], "false " + percent(e.fc, e.valid));
        EXPECT_EQ(out[2], "not classified " + percent(e.notc, e.valid));
        const std::string counts = std::to_string(e.samples) + " samples: " +
                                   std::to_string(e.valid) + " valid, " +
                                   std::to_string(e.invalid) + " invalid";
        EXPECT_TRUE(mentions(run.err, counts)) << run.err;
        EXPECT_TRUE(mentions(run.err, std::to_string(e.missing) + " missing, " +
                                          std::to_string(e.outside) + " outside the image"))
            << run.err;

        // Every sample in order, with `valid` last.
        const fs::path table = dir / out[3];
        EXPECT_EQ(intColumn(table, "valid"), e.validColumn);
        EXPECT_EQ(intColumn(table, "CC"), e.ccColumn);
        EXPECT_EQ(lines(readAll(table))[0], "gpX,gpY,originalAOI,foundAOI,inEllipse,CC,FC,notC,valid");
    }
}

TEST_F(Exports, AutoRecognisesEachExportAndSaysWhichItChose) {
    for (const PresetCase& c : presetCases()) {
        SCOPED_TRACE(c.format);
        const CommandRun run = analyze("auto", c.file, c.origin);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(mentions(run.err, std::string("(--format ") + c.format + ", recognised by "
                                                                             "its header)"))
            << run.err;
        // The same shares as the preset named.
        const CommandRun named = analyze(c.format, c.file, c.origin);
        // Only the share correct is compared between the auto and named runs.
        EXPECT_EQ(lines(run.out)[0], lines(named.out)[0]);
    }
}

TEST_F(Exports, FilesNoPresetFitsAreRefusedWithTheReason) {
    struct Case {
        const char* file;
        const char* says;
    } cases[] = {
        // World camera positions move with the head: the surface export is the one.
        {"gaze_positions.csv", "gaze_positions_on_surface_<name>.csv"},
        {"german_excel.csv", "matches none of the formats"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CommandRun run = analyze("auto", c.file, "Original_AOI");
        EXPECT_NE(run.status, 0);
        EXPECT_TRUE(mentions(run.err, c.says)) << run.err;
        // A refused file leaves no classification folder and prints nothing on standard output.
        EXPECT_FALSE(fs::exists(dir / "output" / "Classification"));
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

// Without a preset, a Tobii export read with "," and a German spreadsheet's
// CSV read with "," each say what to set.
TEST_F(Exports, TheWrongDelimiterIsNamedFromTheDataLines) {
    struct Case {
        const char* file;
        const char* says;
    } cases[] = {
        {"tobii_pro_lab.tsv", "looks tab-separated: set delimiter to \\t"},
        {"german_excel.csv", "\";\"-separated: set delimiter to ; and decimal to ,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeAll(dir / "cfg.ini", settings());
        // Without --format the file is read with "," as the delimiter, as the comment above says.
        const CommandRun run = test::runCli(
            dir, {"analyze", "--gaze", (kExports / c.file).string(), "--targets",
                  (kExports / "targets.csv").string(), "--no-ellipse"});
        EXPECT_NE(run.status, 0);
        EXPECT_TRUE(mentions(run.err, c.says)) << run.err;
    }
}

// figure --format draws only the valid samples and says the counts.
TEST_F(Exports, FigureReadsThePresetAndSaysTheCounts) {
    writeAll(dir / "cfg.ini", settings("[dataSettings]\norigincolumn = USER\n\n"));
    const CommandRun run = test::runCli(
        dir, {"figure", "--format", "gazepoint", "--gaze", (kExports / "gazepoint.csv").string(),
              "--image", kFace.string(), "--out", "gaze.svg"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Only a count line on standard error and an SVG written are checked.
    EXPECT_TRUE(mentions(run.err, "valid, ")) << run.err;
    EXPECT_TRUE(fs::is_regular_file(dir / "gaze.svg"));
}

}  // namespace
}  // namespace tivara
