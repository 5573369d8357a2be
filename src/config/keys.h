#pragma once
// The one table of settings keys: section, key, default and kind, in the
// order a fresh cfg.ini lists them; and reading a key as its kind.
//
// Adding a setting is one row here. A row marked `addedLater` is one that
// files written before it existed lack: such a file is neither reset nor
// refused, the key takes its default, and it joins the file at the next save.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tivara {

class Config;

// What a setting's text means, and so how its readers convert it.
enum class SettingKind {
    Text,           // as it stands: a heading, a column name
    WholeNumber,    // digits without a point (toWholeNumber)
    DecimalNumber,  // toDecimalNumber
    OptionalNumber, // empty (blanks only), or a decimal number
    Distance,       // a viewing distance in centimetres, read in millimetres
    Radius,         // one AOI radius in degrees
    RadiusList,     // AOI radii in degrees separated by ";"
    Colour,         // "#rrggbb"; AOI colours also any colour text the figure knows
    Path,           // as the file dialogs give it, "/" between folders
    Flag,           // a check box, through its holder (config/flags.h)
    Choice,         // one of a few names: the accuracy distribution
    AxisLimits,     // empty, or two whole numbers separated by ","
    Delimiter,      // one character, "\t" for a tab
};

struct SettingKey {
    std::string_view section;
    std::string_view key;    // as the program names it (`xLim`); the file holds it in lower case
    std::string_view value;  // the default
    SettingKind kind = SettingKind::Text;
    bool addedLater = false;
};

// Every setting, in file order.
const std::vector<SettingKey>& settingKeys();

// The row of `key` (compared without regard to case) in `section`; nullptr
// when the table has none.
const SettingKey* findSettingKey(std::string_view section, std::string_view key);

// Reading one setting of the table as its kind. Each throws ConfigError naming
// the key for a value that does not convert; a key added later that `config`
// lacks reads as its default. Asking for a key as another kind than the table
// gives it, or for a key the table lacks, throws std::logic_error.
//
// The text (interpolated), for a key of any kind.
std::string settingText(const Config& config, std::string_view section, std::string_view key);
long long wholeSetting(const Config& config, std::string_view section, std::string_view key);
double decimalSetting(const Config& config, std::string_view section, std::string_view key);
// Nothing for an empty text.
std::optional<double> optionalDecimalSetting(const Config& config, std::string_view section,
                                             std::string_view key);
// Millimetres (toViewingDistanceMm).
double distanceSetting(const Config& config, std::string_view section, std::string_view key);
// Degrees (toAoiRadius, toAoiRadii).
double radiusSetting(const Config& config, std::string_view section, std::string_view key);
std::vector<double> radiiSetting(const Config& config, std::string_view section,
                                 std::string_view key);
// Red, green and blue 0 ... 255 (hex_to_rgb).
std::array<int, 3> colourSetting(const Config& config, std::string_view section,
                                 std::string_view key);

}  // namespace tivara
