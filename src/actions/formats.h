#pragma once
// Eye trackers' exports as they come: for each, the data settings that read
// it (delimiter, decimal mark, coordinates, validity, missing values and the
// x and y columns), and recognising an export by its header line.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/ini.h"

namespace tivara {

// An export that cannot be recognised, or one that cannot be read as gaze on
// the screen; the message is one line.
class ExportFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ExportFormat {
    std::string_view name;   // as --format takes it: "tobii"
    std::string_view label;  // as the dialogs' drop-down shows it
    // Keys of dataSettings and their values. The origin column is not among
    // them: exports have none of their own.
    std::vector<std::pair<std::string_view, std::string_view>> settings;
    // Header names (letter case and blanks aside) that tell the export.
    std::vector<std::string_view> signature;
};

// Tobii Pro Lab's TSV, Pupil Core's surface export, Pupil Neon's gaze.csv,
// Gazepoint's CSV and an EyeLink sample report, in that order.
const std::vector<ExportFormat>& exportFormats();
// The format named `name` (letter case free), or nullptr.
const ExportFormat* findExportFormat(std::string_view name);
// "tobii, pupil-core, pupil-neon, gazepoint, eyelink".
std::string exportFormatNames();

// A format chosen for one file: its settings, with the x and y columns as the
// file's header spells them when it was recognised from it.
struct ChosenFormat {
    const ExportFormat* format = nullptr;
    std::vector<std::pair<std::string, std::string>> settings;
};

// The format `name` as it stands.
ChosenFormat chooseExportFormat(const ExportFormat& format);

// The format whose signature the header line of `file` holds ("#" lines and
// blank lines before it skipped). Its decimal mark is "." when the first
// lines hold numbers with a point and none with a comma. Throws
// ExportFormatError when no format fits (naming the formats), or for Pupil
// Core's gaze_positions.csv, whose positions lie in the world camera's
// picture, not on the screen; TableError when the file cannot be read.
ChosenFormat recogniseExportFormat(const std::filesystem::path& file);

// Stores the chosen settings in dataSettings.
void applyExportFormat(Config& config, const ChosenFormat& chosen);

}  // namespace tivara
