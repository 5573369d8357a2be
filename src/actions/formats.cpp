/*
 * Knows the export layouts of several eye-tracker programs and recognises a gaze file's layout
 * from its header line. Each ExportFormat carries data settings and a signature of header names.
 * recogniseExportFormat peeks at up to 21 lines, refuses Pupil Core's world-camera file, and takes
 * the first format whose signature names all appear in the header, split by that format's
 * delimiter. It then adapts the column spelling and the decimal mark to the file, and
 * applyExportFormat writes the chosen settings into [dataSettings].
 */
#include "actions/formats.h"

#include <algorithm>

#include "common/number.h"
#include "common/table.h"
#include "common/text.h"

namespace tivara {

namespace {

// Header names compared as the exports vary them: blanks, quotes and letter case aside.
std::string nameKey(std::string_view name) {
    name = trim(name, " \t\"");
    return asciiLower(name);
}

std::vector<std::string> splitLine(std::string_view line, char delimiter) {
    std::vector<std::string> fields;
    // Splits at every delimiter; quotes are only trimmed from the ends of each field and do not
    // group anything. "a;b;" gives three fields, the last one empty.
    for (;;) {
        const std::size_t end = line.find(delimiter);
        fields.emplace_back(trim(line.substr(0, end), " \t\""));
        if (end == std::string_view::npos) return fields;
        line.remove_prefix(end + 1);
    }
}

bool holdsAll(const std::vector<std::string>& names, const std::vector<std::string_view>& wanted) {
    // Each wanted name must match some header name after nameKey; an empty wanted list is always
    // held.
    return std::all_of(wanted.begin(), wanted.end(), [&](std::string_view w) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& n) { return nameKey(n) == nameKey(w); });
    });
}

char delimiterOf(const ExportFormat& format) {
    for (const auto& [key, value] : format.settings) {
        // The first delimiter setting wins, and a format without one is read as comma-separated.
        if (key == "delimiter") return parseDelimiter(value);
    }
    return ',';
}

// Pupil Core's world-camera gaze: known, so that it is not read as the screen.
const std::vector<std::string_view> kPupilWorldGaze = {"norm_pos_x", "norm_pos_y", "base_data"};

// Which decimal mark the numbers of the data lines use: ',' or '.' when only
// that one occurs, else 0.
char decimalMarkOf(const std::vector<std::string>& lines, char delimiter) {
    bool comma = false, point = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        for (const std::string& field : splitLine(lines[i], delimiter)) {
            // A field with a comma that reads as a number with ',' as its mark counts as
            // comma-decimal, so "1,5" counts and "a,b" does not.
            if (field.find(',') != std::string::npos && readNumber(field, ',').isNumber()) {
                comma = true;
            } else if (field.find('.') != std::string::npos && readNumber(field).isNumber()) {
                point = true;
            }
        }
    }
    // Seeing neither mark, or both, gives 0, and the caller then keeps the format's own decimal
    // setting.
    if (comma == point) return 0;
    return comma ? ',' : '.';
}

}  // namespace

const std::vector<ExportFormat>& exportFormats() {
    // Built once on first use, so the pointers returned by findExportFormat and held in
    // ChosenFormat stay valid for the rest of the run.
    static const std::vector<ExportFormat> formats = {
        {"tobii",
         "Tobii Pro Lab (TSV)",
         {{"delimiter", "\\t"},
          {"decimal", ","},
          {"coordinates", "screen"},
          {"xColumn", "Gaze point X [DACS px]"},
          {"yColumn", "Gaze point Y [DACS px]"},
          {"validColumn", "Validity left;Validity right"},
          {"validValue", "Valid"},
          {"missingValues", ""}},
         {"Gaze point X [DACS px]", "Gaze point Y [DACS px]", "Validity left"}},
        // The surface export, not gaze_positions.csv: only a surface (the screen)
        // ties the positions to what was shown.
        {"pupil-core",
         "Pupil Core (surface export)",
         {{"delimiter", ","},
          {"decimal", ""},
          {"coordinates", "normalized-yup"},
          {"xColumn", "x_norm"},
          {"yColumn", "y_norm"},
          {"validColumn", "confidence"},
          {"validValue", ">=0.6"},
          {"missingValues", ""}},
         {"x_norm", "y_norm", "on_surf", "confidence"}},
        // Scene camera pixels: the image is a frame of the scene camera.
        {"pupil-neon",
         "Pupil Neon (gaze.csv)",
         {{"delimiter", ","},
          {"decimal", ""},
          {"coordinates", "image"},
          {"xColumn", "gaze x [px]"},
          {"yColumn", "gaze y [px]"},
          {"validColumn", "worn"},
          {"validValue", "1"},
          {"missingValues", ""}},
         {"gaze x [px]", "gaze y [px]", "worn"}},
        {"gazepoint",
         "Gazepoint",
         {{"delimiter", ","},
          {"decimal", ""},
          {"coordinates", "normalized"},
          {"xColumn", "FPOGX"},
          {"yColumn", "FPOGY"},
          {"validColumn", "FPOGV"},
          {"validValue", "1"},
          {"missingValues", "2147483647"}},
         {"FPOGX", "FPOGY", "FPOGV"}},
        {"eyelink",
         "EyeLink sample report",
         {{"delimiter", "\\t"},
          {"decimal", ""},
          {"coordinates", "screen"},
          {"xColumn", "AVERAGE_GAZE_X"},
          {"yColumn", "AVERAGE_GAZE_Y"},
          {"validColumn", ""},
          {"validValue", ""},
          {"missingValues", ".;1e8;-32768;-32767;2147483647"}},
         {"AVERAGE_GAZE_X", "AVERAGE_GAZE_Y"}},
    };
    return formats;
}

const ExportFormat* findExportFormat(std::string_view name) {
    // Names are trimmed and lowered before matching, so " Tobii " finds tobii.
    const std::string wanted = asciiLower(trim(name));
    for (const ExportFormat& f : exportFormats()) {
        if (f.name == wanted) return &f;
    }
    return nullptr;
}

std::string exportFormatNames() {
    std::string names;
    for (const ExportFormat& f : exportFormats()) {
        if (!names.empty()) names += ", ";
        names += f.name;
    }
    return names;
}

ChosenFormat chooseExportFormat(const ExportFormat& format) {
    ChosenFormat chosen{&format, {}};
    for (const auto& [key, value] : format.settings) chosen.settings.emplace_back(key, value);
    return chosen;
}

ChosenFormat recogniseExportFormat(const std::filesystem::path& file) {
    // The header plus up to 20 data lines, which are the sample for the decimal-mark guess.
    const std::vector<std::string> lines = peekLines(file, 21, true);
    const std::string shown = pathText(file.filename());
    if (lines.empty()) {
        // The reader says why (missing, empty, not a table).
        (void)readTable(file, TableFormat{',', '.', true});
        throw ExportFormatError(shown + " has no header line to recognise its format by");
    }
    // All three delimiters are tried, because this file is refused however its header is split.
    for (const char delimiter : {'\t', ',', ';'}) {
        if (holdsAll(splitLine(lines[0], delimiter), kPupilWorldGaze)) {
            throw ExportFormatError(
                shown +
                " looks like Pupil Core's gaze_positions.csv, whose positions lie in the world "
                "camera's picture, which moves with the head, not on the screen: track the "
                "screen as a surface (Surface Tracker) and read its "
                "gaze_positions_on_surface_<name>.csv with the format pupil-core");
        }
    }
    for (const ExportFormat& format : exportFormats()) {
        const char delimiter = delimiterOf(format);
        const std::vector<std::string> names = splitLine(lines[0], delimiter);
        // Formats are tried in list order and the first match wins, so a header that holds two
        // signatures gets the earlier format.
        if (!holdsAll(names, format.signature)) continue;
        ChosenFormat chosen = chooseExportFormat(format);
        for (auto& [key, value] : chosen.settings) {
            if (key == "xColumn" || key == "yColumn") {
                // As the header spells it, so that the column is found.
                for (const std::string& n : names) {
                    // Matching by nameKey lets the header's own spelling, such as fpogx, replace
                    // the format's so the reader finds the column.
                    if (nameKey(n) == nameKey(value)) value = n;
                }
            }
            // Only for tab or semicolon formats can data numbers hold a decimal comma, so only
            // those are adjusted. A Tobii file whose numbers read only with '.' gets its ","
            // cleared.
            if (key == "decimal" && delimiter != ',') {
                const char mark = decimalMarkOf(lines, delimiter);
                if (mark == '.') value.clear();
                if (mark == ',') value = ",";
            }
        }
        return chosen;
    }
    throw ExportFormatError("the header line of " + shown + " matches none of the formats " +
                            exportFormatNames() +
                            ": choose one, or set the data settings (delimiter, columns, "
                            "decimal, coordinates, validColumn, missingValues) yourself");
}

void applyExportFormat(Config& config, const ChosenFormat& chosen) {
    // Sets each key of the chosen format in [dataSettings]; keys the format does not list are not
    // touched here.
    for (const auto& [key, value] : chosen.settings) config.set("dataSettings", key, value);
}

}  // namespace tivara
