// The table of settings keys: every default reads as its kind, keys are read
// only as their kind, and a key added later reads its default when missing.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "common/table.h"
#include "common/text.h"
#include "config/settings.h"
#include "throws.h"

namespace tivara {
namespace {

using test::mentions;
using test::thrownMessage;

// A row added with a default its own kind refuses would fail at first use.
TEST(SettingKeys, EveryDefaultReadsAsItsKind) {
    // Defaults are installed first, so each row's reader below sees exactly that row's default and
    // nothing from a file.
    Config config;
    config.installDefaults();
    for (const SettingKey& row : settingKeys()) {
        SCOPED_TRACE(std::string(row.section) + " " + std::string(row.key));
        const std::string_view s = row.section, k = row.key;
        // Each kind is checked through the reader the program uses for it. Flag and Delimiter rows
        // are judged on the raw default alone, and the text-like kinds must read back unchanged.
        switch (row.kind) {
            case SettingKind::WholeNumber:
                EXPECT_NO_THROW(wholeSetting(config, s, k));
                break;
            case SettingKind::DecimalNumber:
                EXPECT_NO_THROW(decimalSetting(config, s, k));
                break;
            case SettingKind::OptionalNumber:
                EXPECT_NO_THROW(optionalDecimalSetting(config, s, k));
                break;
            case SettingKind::Distance:
                EXPECT_NO_THROW(distanceSetting(config, s, k));
                break;
            case SettingKind::Radius:
                EXPECT_NO_THROW(radiusSetting(config, s, k));
                break;
            case SettingKind::RadiusList:
                EXPECT_NO_THROW(radiiSetting(config, s, k));
                break;
            case SettingKind::Colour:
                EXPECT_NO_THROW(colourSetting(config, s, k));
                break;
            case SettingKind::Flag:
                // A flag default must be spelled exactly "1" or "0"; a form such as "true" fails
                // here.
                EXPECT_TRUE(row.value == "1" || row.value == "0");
                break;
            case SettingKind::Delimiter:
                EXPECT_NO_THROW(parseDelimiter(row.value));
                break;
            case SettingKind::Choice:
            case SettingKind::Text:
            case SettingKind::Path:
            case SettingKind::AxisLimits:
                EXPECT_EQ(settingText(config, s, k), row.value);
                break;
        }
        // The lowercased key must lead back to this very row, compared by address. That shows
        // lookup ignores case, and that no two rows share a section and a lowercased key, since
        // one of them would then find the other.
        EXPECT_EQ(findSettingKey(s, asciiLower(k)), &row);  // found without regard to case
    }
}

TEST(SettingKeys, AKeyIsReadOnlyAsItsKind) {
    Config config;
    config.installDefaults();
    // Each key read through the reader of its own kind gives its default: 30, 1310 and a black
    // colour triple.
    EXPECT_EQ(wholeSetting(config, "simulationSettings", "sampleSize"), 30);
    EXPECT_EQ(distanceSetting(config, "aoiSettings", "distanceAOI"), 1310.0);
    EXPECT_EQ(colourSetting(config, "dataSettings", "color"), (std::array<int, 3>{0, 0, 0}));
    // Reading a key through another kind's reader, naming an unknown key, or naming a known key
    // under a section it is not in are program errors (logic_error), not the ConfigError of a bad
    // value.
    EXPECT_THROW(wholeSetting(config, "simulationSettings", "accuracy"), std::logic_error);
    EXPECT_THROW(decimalSetting(config, "simulationSettings", "distanceSim"), std::logic_error);
    EXPECT_THROW(settingText(config, "simulationSettings", "noSuchKey"), std::logic_error);
    EXPECT_THROW(settingText(config, "setupSettings", "title"), std::logic_error);
    // A conversion that fails names the key as the program names it.
    config.set("simulationSettings", "sampleSize", "1.5");
    // The key is asked for as "samplesize", but the message spells it as the table does.
    EXPECT_TRUE(mentions(thrownMessage<ConfigError>(
                             [&] { wholeSetting(config, "simulationSettings", "samplesize"); }),
                         "sampleSize \"1.5\" is not a whole number"));
}

TEST(SettingKeys, AKeyAddedLaterReadsItsDefaultWhenMissingAndOthersDoNot) {
    // A file holding only image stands for one written before landmarkTimeout existed.
    const Config old = Config::parse("[settings]\nimage = face.png\n");
    // The missing landmarkTimeout reads as its default of 120, while the missing openFace throws:
    // only some keys fall back.
    EXPECT_EQ(decimalSetting(old, "settings", "landmarkTimeout"), 120.0);
    EXPECT_EQ(settingText(old, "settings", "image"), "face.png");
    EXPECT_THROW(settingText(old, "settings", "openFace"), ConfigError);
    // A lowercase name in the file still sets landmarkTimeout.
    const Config set = Config::parse("[settings]\nlandmarktimeout = 3\n");
    EXPECT_EQ(decimalSetting(set, "settings", "landmarkTimeout"), 3.0);
}

TEST(HexToRgb, PairsOfDigitsAfterTheFirstCharacter) {
    EXPECT_EQ(hex_to_rgb("#ff0000"), (std::array<int, 3>{255, 0, 0}));
    // Three hex pairs follow the first character, either case accepted: 33 gives 51, 66 gives 102,
    // Cc gives 204.
    EXPECT_EQ(hex_to_rgb("#3366Cc"), (std::array<int, 3>{51, 102, 204}));
    EXPECT_EQ(hex_to_rgb("x0a0B0c"), (std::array<int, 3>{10, 11, 12}));  // first not looked at
    // The wrong length, a non-hex digit or a space is refused whole, never read in part.
    for (const char* bad : {"", "red", "#fff", "#12345g", "#1234567", "#ff 000"}) {
        EXPECT_THROW(hex_to_rgb(bad), ConfigError) << bad;
    }
}

}  // namespace
}  // namespace tivara
