// The export formats: each recognised by its header as the vendor writes it,
// and the data settings they and dataSettings give.

#include "actions/formats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "actions/readers.h"
#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;
using test::mentions;
using test::thrownMessage;
using test::writeAll;

// Checks that recogniseExportFormat picks an export format from a file's header line and returns
// the data settings that format implies, and that readGazeFormat and gazeTableFormat read the
// dataSettings section. Inputs are fixture exports under kExports or small files written into a
// temporary folder. Each check compares the chosen format's name, its settings as read through
// setting(), or the text of the exception thrown.
const fs::path kExports = fs::path(TIVARA_FIXTURES_DIR) / "exports";

// Returns the value of the first pair whose key matches. An absent key gives "(none)", so a
// missing setting can be told apart from one that is present with empty text.
std::string setting(const ChosenFormat& chosen, std::string_view key) {
    for (const auto& [k, v] : chosen.settings) {
        if (k == key) return v;
    }
    return "(none)";
}

TEST(ExportFormats, EachFixtureIsRecognisedByItsHeader) {
    struct Case {
        const char* file;
        const char* format;
        const char* decimal;
    } cases[] = {
        {"tobii_pro_lab.tsv", "tobii", ","},  // decimal commas in its millimetre columns
        {"gaze_positions_on_surface_Screen.csv", "pupil-core", ""},
        {"neon_gaze.csv", "pupil-neon", ""},
        {"gazepoint.csv", "gazepoint", ""},
        {"eyelink_sample_report.txt", "eyelink", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Only the path is passed, so the format must come from reading the file's header. A null
        // format ends that case before its name is read.
        const ChosenFormat chosen = recogniseExportFormat(kExports / c.file);
        ASSERT_NE(chosen.format, nullptr);
        EXPECT_EQ(chosen.format->name, c.format);
        // An expected "" means the key is present with an empty value, not absent. Only the first
        // fixture expects a comma.
        EXPECT_EQ(setting(chosen, "decimal"), c.decimal);
    }
}

TEST(ExportFormats, HeadersAreMatchedAsExportsVaryThem) {
    test::TempDir dir;
    // Quoted, other letter case, "#" lines and a byte-order mark before it; a
    // Tobii export whose numbers all have points reads them with ".".
    writeAll(dir / "a.tsv",
             "\xEF\xBB\xBF# note\n\"gaze point x [dacs px]\"\t\"Gaze Point Y [DACS px]\"\t"
             "Validity left\n1.5\t2\tValid\n");
    const ChosenFormat chosen = recogniseExportFormat(dir / "a.tsv");
    EXPECT_EQ(chosen.format->name, "tobii");
    // The column name keeps the letter case it has in the file and loses its quotes.
    EXPECT_EQ(setting(chosen, "xColumn"), "gaze point x [dacs px]");
    EXPECT_EQ(setting(chosen, "decimal"), "");

    writeAll(dir / "b.csv", "X,Y\n1,2\n");
    // A header that fits no format is refused with ExportFormatError, which lists the formats
    // tried. A path that does not exist fails earlier, with a TableError naming the file.
    EXPECT_TRUE(mentions(thrownMessage<ExportFormatError>([&] { recogniseExportFormat(dir / "b.csv"); }),
                         "matches none of the formats tobii, pupil-core"));
    EXPECT_TRUE(mentions(thrownMessage<TableError>([&] { recogniseExportFormat(dir / "none.csv"); }),
                         "none.csv"));
}

TEST(GazeFormatSettings, EmptyIsUnsetAndBadValuesAreRefused) {
    Config config;
    config.installDefaults();
    EXPECT_FALSE(readGazeFormat(config).set);
    EXPECT_EQ(gazeTableFormat(config), (TableFormat{',', '.', true}));

    // Setting one dataSettings key, here missingValues, is enough for the format to count as set.
    config.set("dataSettings", "missingValues", "2147483647;.");
    EXPECT_TRUE(readGazeFormat(config).set);

    struct Case {
        const char* key;
        const char* value;
        const char* says;
    } cases[] = {
        {"decimal", ";", "is not a decimal mark"},
        {"coordinates", "cm", "none of image, screen, normalized"},
        {"validValue", ">=0.6", "validColumn is empty"},
    };
    // Each bad value goes into a fresh default config, so only its one key differs. The validValue
    // case fails because validColumn is empty by default.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Config bad;
        bad.installDefaults();
        bad.set("dataSettings", c.key, c.value);
        EXPECT_TRUE(mentions(thrownMessage<ConfigError>([&] { readGazeFormat(bad); }), c.says));
    }
}

}  // namespace
}  // namespace tivara
