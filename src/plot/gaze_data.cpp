/*
 * Builds the drawable gaze layer from a gaze data file. It reads the table, adding a hint when the
 * header or rows look split by another delimiter or hold decimal commas. It then takes the x, y
 * and optional origin columns and, when a sample format is set, keeps only valid samples through
 * gazeSamples. Each sample gets a palette index: by origin value numbered in order of first
 * appearance, or by the AOI inLRVT finds it in. The palette is a hue rotation of the settings
 * colour or the AOI colours. readGazeTable and readGazeRows share separatorHint and
 * checkGazeHeader, so the whole-table and streaming reads report the same errors.
 */
#include "plot/gaze_data.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "analysis/analyzeAccPrec_ET.h"
#include "common/number.h"
#include "common/numfmt.h"
#include "common/text.h"
#include "geometry/voronoi_functions.h"

namespace tivara {

namespace {

// Python's float modulo: the result has the sign of the divisor.
double floorMod(double a, double b) {
    const double r = std::fmod(a, b);
    // fmod keeps the sign of a, so a nonzero remainder whose sign differs from b is shifted by b;
    // for example floorMod(-0.25, 1.0) gives fmod -0.25, which becomes 0.75.
    return (r != 0.0 && (r < 0.0) != (b < 0.0)) ? r + b : r;
}

// One RGB channel from the ramp bounds m1 and m2. The wrapped hue picks a rising ramp, a plateau
// at m2, a falling ramp or m1. hlsToRgb calls it at hue + 1/3, hue and hue - 1/3 for red, green
// and blue.
double hlsPart(double m1, double m2, double hue) {
    constexpr double kSixth = 1.0 / 6.0;
    constexpr double kTwoThirds = 2.0 / 3.0;
    hue = floorMod(hue, 1.0);
    if (hue < kSixth) return m1 + (m2 - m1) * hue * 6.0;
    if (hue < 0.5) return m2;
    if (hue < kTwoThirds) return m1 + (m2 - m1) * (kTwoThirds - hue) * 6.0;
    return m1;
}

// Returned as a mutable reference so gazeLayerFromTable can move the numbers out. find gives a
// const pointer, so its offset within columns reaches the same element mutably. A missing column
// throws TableError naming the source and the setting.
Column& column(Table& table, const std::string& name, std::string_view sourceName,
               std::string_view setting) {
    const Column* c = table.find(name);
    if (!c) {
        throw TableError(std::string(sourceName) + " has no column " + inQuotes(name) + " (" +
                         std::string(setting) + " in Plot data settings)");
    }
    return table.columns[static_cast<std::size_t>(c - table.columns.data())];
}

// Numbers of the source values by first appearance; a run of equal values,
// the common case in gaze files, costs one comparison per sample.
template <typename Key, typename KeyOf>
std::uint32_t numberValues(std::size_t rows, KeyOf keyOf, std::vector<std::uint32_t>& index) {
    std::unordered_map<Key, std::uint32_t> numbers;
    index.resize(rows);
    Key last{};
    std::uint32_t lastNumber = 0;
    bool haveLast = false;
    for (std::size_t i = 0; i < rows; ++i) {
        Key key = keyOf(i);
        // Only a change from the previous key reaches the map; for example keys A A B A give
        // numbers 0 0 1 0 and a count of 2.
        if (!haveLast || !(key == last)) {
            // try_emplace keeps the number of a key already seen; a new key gets the map's current
            // size, so numbers run densely from 0 to n - 1.
            auto [it, added] = numbers.try_emplace(key, static_cast<std::uint32_t>(numbers.size()));
            lastNumber = it->second;
            last = std::move(key);
            haveLast = true;
        }
        index[i] = lastNumber;
    }
    return static_cast<std::uint32_t>(numbers.size());
}

}  // namespace

Hls rgbToHls(const Rgb& c) {
    const double maxc = std::max({c.r, c.g, c.b});
    const double minc = std::min({c.r, c.g, c.b});
    const double sum = maxc + minc;
    const double range = maxc - minc;
    const double l = sum / 2.0;
    // A grey has no hue or saturation, and the range below would be zero as a divisor.
    if (minc == maxc) return {0.0, l, 0.0};
    // Lightness decides the divisor; for pure red (1, 0, 0) l is 0.5 and s is 1 / 1 = 1.
    const double s = l <= 0.5 ? range / sum : range / (2.0 - maxc - minc);
    const double rc = (maxc - c.r) / range;
    const double gc = (maxc - c.g) / range;
    const double bc = (maxc - c.b) / range;
    double h = 0.0;
    // The maximal channel picks the sector offset 0, 2 or 4; pure green (0, 1, 0) gives rc = 1, bc
    // = 1, h = 2 + 1 - 1 = 2, so hue 2/6 = 1/3.
    if (c.r == maxc) {
        h = bc - gc;
    } else if (c.g == maxc) {
        h = 2.0 + rc - bc;
    } else {
        h = 4.0 + gc - rc;
    }
    // h can be negative, e.g. (1, 0, 0.5) gives h = 0.5 - 1 = -0.5, so -1/12 wraps to 11/12.
    return {floorMod(h / 6.0, 1.0), l, s};
}

Rgb hlsToRgb(const Hls& c) {
    if (c.s == 0.0) return {c.l, c.l, c.l};
    // m2 is the ramp's top and m1 its bottom; l = 0.5, s = 1 gives m2 = 1, m1 = 0, and hue 0 then
    // yields (1, 0, 0).
    const double m2 = c.l <= 0.5 ? c.l * (1.0 + c.s) : c.l + c.s - c.l * c.s;
    const double m1 = 2.0 * c.l - m2;
    return {hlsPart(m1, m2, c.h + 1.0 / 3.0), hlsPart(m1, m2, c.h),
            hlsPart(m1, m2, c.h - 1.0 / 3.0)};
}

std::vector<Rgb> hueSteps(const Rgb& base, std::size_t n) {
    const Hls hls = rgbToHls(base);
    std::vector<Rgb> colors;
    colors.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Equal steps of 1/n from the base hue; n = 4 adds 0, 0.25, 0.5 and 0.75. n = 0 gives an
        // empty vector.
        const double h = floorMod(hls.h + static_cast<double>(i) / static_cast<double>(n), 1.0);
        colors.push_back(hlsToRgb({h, hls.l, hls.s}));
    }
    return colors;
}

std::vector<Rgb> aoiColors(std::size_t aois) {
    static constexpr std::array<std::uint32_t, 10> kCycle = {
        0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd,
        0x8c564b, 0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf};
    const auto rgb = [](std::uint32_t c) {
        // Unpacks a packed 0xRRGGBB value into three channels of 0 ... 1.
        return Rgb{((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0};
    };
    // Beyond the fixed ten, the whole palette switches to hue steps, so the first ten AOIs change
    // colour too.
    if (aois > kCycle.size()) return hueSteps(rgb(kCycle[0]), aois);
    std::vector<Rgb> colors;
    for (std::size_t k = 0; k < aois; ++k) colors.push_back(rgb(kCycle[k]));
    return colors;
}

std::uint64_t FoundAoiCounts::samples() const {
    std::uint64_t n = noAoi;
    for (std::uint64_t c : inAoi) n += c;
    return n;
}

std::string foundAoiText(const FoundAoiCounts& counts) {
    const std::uint64_t n = counts.samples();
    // With no samples every share is "-" instead of a division by zero.
    const auto share = [n](std::uint64_t c) {
        return n == 0 ? std::string("-") : shareLabel(static_cast<double>(c) / static_cast<double>(n));
    };
    std::string text;
    for (std::size_t k = 0; k < counts.inAoi.size(); ++k) {
        text += counts.names[k] + " " + share(counts.inAoi[k]) + ", ";
    }
    // n == 1 drops the plural "s".
    text += "no AOI " + share(counts.noAoi) + " of " + std::to_string(n) + " valid sample" +
            (n == 1 ? "" : "s");
    return text;
}

namespace {

// Sample i in the colour of the AOI it falls in, one without a position or
// in no AOI in the last colour, the data colour.
void colorByFoundAoi(GazeLayerData& layer, const FoundAoiColoring& aois, const Rgb& dataColor,
                     FoundAoiCounts* found) {
    const std::size_t n = aois.targets.size();
    FoundAoiCounts counts;
    counts.names = aois.names;
    // Names are padded or cut to the number of targets, so names, counts and palette entries line
    // up by AOI.
    counts.names.resize(n);
    counts.inAoi.assign(n, 0);
    const std::size_t rows = std::min(layer.x.size(), layer.y.size());
    // Every row starts at index n, the data colour appended last, so samples with non-finite
    // positions keep it without being counted.
    layer.colorIndex.assign(rows, static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < rows; ++i) {
        const Point p{layer.x[i], layer.y[i]};
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        // A positive code is the AOI's 1-based number; any other value counts as no AOI.
        const int code = inLRVT(aois.targets, p, aois.radiusPx);
        if (code > 0) {
            layer.colorIndex[i] = static_cast<std::uint32_t>(code - 1);
            ++counts.inAoi[static_cast<std::size_t>(code - 1)];
        } else {
            ++counts.noAoi;
        }
    }
    layer.palette = aoiColors(n);
    // The data colour sits at index n, matching the default set above.
    layer.palette.push_back(dataColor);
    layer.legend = counts.names;
    layer.legend.emplace_back("no AOI");
    if (found) *found = std::move(counts);
}

// Tried in this order; the first that fits the lines gives the hint.
constexpr struct {
    char delimiter;
    const char* looks;
} kOtherDelimiters[] = {{'\t', "tab-separated: set delimiter to \\t"},
                        {';', "\";\"-separated: set delimiter to ;"},
                        {',', "comma-separated: set delimiter to ,"}};

// Ignores quoting; "a;b;c" split by ';' gives 3, and a line without the delimiter gives 1.
std::size_t fieldsBy(std::string_view line, char delimiter) {
    return static_cast<std::size_t>(std::count(line.begin(), line.end(), delimiter)) + 1;
}

// Whether a field of the lines, split by `delimiter`, is a number with a
// decimal comma ("147,6").
bool holdsDecimalCommas(const std::vector<std::string_view>& lines, char delimiter) {
    for (std::string_view line : lines) {
        for (;;) {
            const std::size_t end = line.find(delimiter);
            const std::string_view field = line.substr(0, end);
            // The field must both contain a comma and read as a number with ',' as decimal mark:
            // "147,6" counts, "a,b" does not.
            if (field.find(',') != std::string_view::npos && readNumber(field, ',').isNumber()) {
                return true;
            }
            if (end == std::string_view::npos) break;
            line.remove_prefix(end + 1);
        }
    }
    return false;
}

// "it looks tab-separated: set delimiter to \t" when the header holds no
// `delimiter` and it and the first data lines split into as many fields by
// another one; or empty text.
std::string separatorHint(const std::filesystem::path& file, const TableFormat& format) {
    // The header plus up to twenty data lines, with comment lines skipped as the format says.
    const std::vector<std::string> lines = peekLines(file, 21, format.comments);
    // No hint when there is no data line or the header already holds the configured delimiter.
    if (lines.size() < 2 || lines[0].find(format.delimiter) != std::string::npos) return {};
    const std::vector<std::string_view> data(lines.begin() + 1, lines.end());
    for (const auto& other : kOtherDelimiters) {
        if (other.delimiter == format.delimiter) continue;
        // n < 2 means this delimiter is absent from the header.
        const std::size_t n = fieldsBy(lines[0], other.delimiter);
        if (n < 2 || !std::all_of(data.begin(), data.end(), [&](std::string_view line) {
                return fieldsBy(line, other.delimiter) == n;
            })) {
            continue;
        }
        std::string hint = std::string("it looks ") + other.looks;
        // Only for a tab or ";" when the format still expects '.' as decimal mark.
        if (other.delimiter != ',' && format.decimal == '.' &&
            holdsDecimalCommas(data, other.delimiter)) {
            hint += " and decimal to ,";
        }
        return hint;
    }
    return {};
}

}  // namespace

Table readGazeTable(const std::filesystem::path& file, char delimiter) {
    // Decimal '.' and "#" comments on.
    return readGazeTable(file, TableFormat{delimiter, '.', true});
}

Table readGazeTable(const std::filesystem::path& file, const TableFormat& format) {
    Table table;
    try {
        table = readTable(file, format);
    } catch (const TableError& e) {
        const std::string hint = separatorHint(file, format);
        // Without a hint the original error is rethrown unchanged.
        if (hint.empty()) throw;
        throw TableError(std::string(e.what()) + "; " + hint);
    }
    // Runs after a successful read too: a header without the delimiter reads fine as one column
    // that no setting can name.
    checkGazeHeader(table, file, format.delimiter);
    return table;
}

void checkGazeHeader(const Table& table, const std::filesystem::path& file, char delimiter) {
    // Only a one-column table can have swallowed a whole header line.
    if (table.columns.size() != 1) return;
    checkGazeHeader(table.columns[0].name, file, delimiter);
}

void checkGazeHeader(std::string_view header, const std::filesystem::path& file, char delimiter) {
    checkGazeHeader(header, file, delimiter, {});
}

void checkGazeHeader(std::string_view header, const std::filesystem::path& file, char delimiter,
                     std::string_view hint) {
    if (header.find(delimiter) != std::string::npos) return;  // quoted
    for (const auto& other : kOtherDelimiters) {
        // The first other delimiter found in the header decides the message.
        if (other.delimiter == delimiter || header.find(other.delimiter) == std::string::npos) {
            continue;
        }
        // A tab is named as a word; any other delimiter is quoted.
        const std::string shown =
            delimiter == '\t' ? "tab" : inQuotes(std::string_view(&delimiter, 1));
        const std::string looks =
            hint.empty() ? "it looks " + std::string(other.looks) : std::string(hint);
        throw TableError(pathText(file.filename()) + " has no " + shown + " in its header line; " +
                         looks);
    }
}

void readGazeRows(const std::filesystem::path& file, const TableFormat& format,
                  const TableRowSink& onHeader, const TableRowSink& onRow) {
    // Only the reader's own errors get the hint.
    bool inSink = false;
    // Marks time spent in a sink so that a TableError from the caller's code passes through
    // without a hint.
    const auto call = [&inSink](const TableRowSink& sink, const TableRow& row) {
        inSink = true;
        sink(row);
        // Reset only on a normal return, so a throw from the sink leaves it true for the catch
        // below.
        inSink = false;
    };
    try {
        readTableRows(
            file, format,
            [&](const TableRow& header) {
                // Set before the header check, whose TableError already carries the hint and must
                // not get a second one.
                inSink = true;
                // The hint from the data lines too, as the whole-table read gives it (it
                // also names a decimal comma).
                if (header.fields.size() == 1) {
                    checkGazeHeader(header.fields[0], file, format.delimiter,
                                    separatorHint(file, format));
                }
                call(onHeader, header);
            },
            [&](const TableRow& row) { call(onRow, row); });
    } catch (const TableError& e) {
        // An error from the reader itself gets the hint appended when one is found.
        const std::string hint = inSink ? std::string() : separatorHint(file, format);
        if (hint.empty()) throw;
        throw TableError(std::string(e.what()) + "; " + hint);
    }
}

GazeLayerData gazeLayerFromTable(Table table, const GazeSettings& settings,
                                 std::string_view sourceName, SampleCounts* counts,
                                 FoundAoiCounts* found) {
    GazeLayerData layer;
    layer.alpha = settings.alpha;
    layer.area = settings.area;
    // xs and ys may be one and the same column; the move below handles that.
    Column& xs = column(table, settings.xColumn, sourceName, "X column");
    Column& ys = column(table, settings.yColumn, sourceName, "Y column");
    const Column* origin =
        settings.originColumn.empty()
            ? nullptr
            : &column(table, settings.originColumn, sourceName, "targeted AOI column");
    std::optional<GazeSamples> samples;
    if (settings.format.set) {
        try {
            samples = gazeSamples(table, xs, ys, settings.format, settings.toImage,
                                  settings.image);
        } catch (const GazeDataError& e) {
            throw TableError(e.what());
        }
        if (counts) *counts = samples->counts;
        // Only valid samples are drawn.
        for (std::size_t i = 0; i < table.rows; ++i) {
            // Invalid samples become NaN instead of being dropped, so indices stay aligned with
            // rows and colorIndex and both draw paths skip them.
            if (samples->state[i] != SampleState::Valid) samples->x[i] = samples->y[i] = std::nan("");
        }
    }
    for (const Column* c : {&xs, &ys}) {
        // Without a format the raw columns are drawn directly, so they must be numeric.
        if (!samples && !c->isNumeric()) {
            throw TableError("the column " + inQuotes(c->name) + " of " + std::string(sourceName) +
                             " holds text where positions in pixels are expected");
        }
    }
    if (!origin) {
        // One colour, colorIndex left empty, which GazeLayer reads as index 0 for every sample.
        layer.palette = {settings.color};
    } else if (origin->isNumeric()) {
        // Every NaN is one value, and -0 is 0.
        const auto keyOf = [&](std::size_t i) -> std::uint64_t {
            const double v = origin->numbers[i];
            if (std::isnan(v)) return 0x7ff8000000000000ULL;
            // Numbers are keyed by their bits, with -0.0 folded to 0.0 first so both share a
            // number.
            return std::bit_cast<std::uint64_t>(v == 0.0 ? 0.0 : v);
        };
        const std::uint32_t n = numberValues<std::uint64_t>(table.rows, keyOf, layer.colorIndex);
        layer.palette = hueSteps(settings.color, n);
    } else {
        const auto keyOf = [&](std::size_t i) -> std::string_view {
            // Missing entries get an empty view; the views point into the table's texts, which
            // live until the function returns.
            return origin->isMissing(i) ? std::string_view() : std::string_view(origin->texts[i]);
        };
        // Missing entries share the empty key; a real empty text cannot occur.
        const std::uint32_t n = numberValues<std::string_view>(table.rows, keyOf, layer.colorIndex);
        layer.palette = hueSteps(settings.color, n);
    }
    if (samples) {
        layer.x = std::move(samples->x);
        layer.y = std::move(samples->y);
    } else {
        // The table is ours: take its numbers instead of copying them.
        layer.y = &xs == &ys ? xs.numbers : std::move(ys.numbers);
        layer.x = std::move(xs.numbers);
    }
    if (!origin && settings.byFoundAoi) {
        // Runs last because it reads layer.x and layer.y; it replaces colorIndex and palette and
        // adds the legend.
        colorByFoundAoi(layer, *settings.byFoundAoi, settings.color, found);
    }
    return layer;
}

GazeLayerData readGazeLayer(const std::filesystem::path& file, const GazeSettings& settings) {
    Table table = readGazeTable(file, settings.tableFormat());
    // The file name alone is the source name in error messages.
    return gazeLayerFromTable(std::move(table), settings, pathText(file.filename()));
}

}  // namespace tivara
