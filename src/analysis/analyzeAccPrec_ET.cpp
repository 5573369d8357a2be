/*
 * Classifies gaze samples by AOI around the target points. aoiHit tests each sample against the
 * targets, using the radius converted from degrees to pixels and the face ellipse. The sample's
 * origin column then decides whether it is correct, falsely classified or not classified. Rows go
 * into a classified table in a time-stamped Classification folder, and the counts become shares.
 * analyzeGazePoints does this on a loaded Table. analyzeGazeRows streams rows through StreamPass,
 * which may read again once the column kinds are known. NewClassificationFolder removes the
 * folders it made unless the table was committed. Both paths share the column lookup, outcome,
 * ClassifiedRows, addSampleNotes and setShares.
 */
#include "analysis/analyzeAccPrec_ET.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "analysis/hits.h"
#include "common/number.h"
#include "common/numfmt.h"
#include "common/table.h"
#include "common/text.h"
#include "config/paths.h"
#include "geometry/voronoi_functions.h"

namespace tivara {

namespace {

// The index of the column named by `key`'s setting among `names`.
std::size_t requireColumn(std::span<const std::string_view> names, const std::string& name,
                          std::string_view key) {
    // An unset column setting fails with the key's name before any header is searched.
    if (name.empty())
        throw AnalysisError("no gaze data column is set for " + std::string(key) +
                            " (dataSettings)");
    // Both sides are trimmed, so " gpX " matches "gpX". With duplicate names the first column
    // wins.
    const std::string_view wanted = trim(name);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (trim(names[i]) == wanted) return i;
    }
    // The error lists every column quoted, or "none" for an empty header.
    std::string listed;
    for (const std::string_view n : names) {
        if (!listed.empty()) listed += ", ";
        listed += inQuotes(n);
    }
    throw AnalysisError("the gaze data has no column " + inQuotes(name) + " (" + std::string(key) +
                        "); its columns are " + (listed.empty() ? std::string("none") : listed));
}

// The returned reference points into table.columns and stays valid only while the table lives.
const Column& requireColumn(const Table& table, const std::string& name, std::string_view key) {
    std::vector<std::string_view> names;
    names.reserve(table.columns.size());
    for (const Column& c : table.columns) names.push_back(c.name);
    return table.columns[requireColumn(names, name, key)];
}

// A coordinate column without a single number makes every sample not
// classified: worth saying before the shares.
void noNumberWarning(std::vector<std::string>& warnings, std::size_t rows, std::string_view source,
                     std::string_view column, std::string_view axis, std::size_t numbers) {
    // Empty data and columns with at least one number produce no warning.
    if (rows == 0 || numbers > 0) return;
    warnings.push_back("the " + std::string(axis) + " column " + inQuotes(column) + " of " +
                       (source.empty() ? std::string("the gaze data") : std::string(source)) +
                       " holds no number, so no sample can be classified");
}

// Each row needs two finite leading values; any further values are ignored. Messages number the
// points from 1.
std::vector<Point> targetCoordinates(const TargetPoints& targetPoints) {
    std::vector<Point> points;
    points.reserve(targetPoints.rows.size());
    for (std::size_t k = 0; k < targetPoints.rows.size(); ++k) {
        const auto& row = targetPoints.rows[k];
        if (row.size() < 2)
            throw AnalysisError("target point " + std::to_string(k + 1) +
                                " has fewer than two values");
        if (!std::isfinite(row[0]) || !std::isfinite(row[1]))
            throw AnalysisError("target point " + std::to_string(k + 1) +
                                " has a missing or non-finite coordinate");
        points.push_back({row[0], row[1]});
    }
    return points;
}

// A program that never started keeps its own message. Any other exception is prefixed with "the
// face landmarks could not be read".
FaceEllipse lookUpEllipse(const LandmarkProvider& landmarks) {
    try {
        return landmarks();
    } catch (const LandmarkProgramNotStarted& e) {
        throw AnalysisError(e.what());
    } catch (const std::exception& e) {
        throw AnalysisError(std::string("the face landmarks could not be read: ") + e.what());
    }
}

// NaN marks a missing value. OriginRange skips it, writeCoordinate writes it as missing, and
// originName rejects it because every comparison with NaN is false.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// Per-sample outcome: found AOI code, and bit flags below.
enum : std::uint8_t { kInEllipse = 1, kCC = 2, kFC = 4, kNotC = 8, kValid = 16 };

// How many samples are correctly, falsely and not classified.
struct Counts {
    // Each classified sample raises exactly one of these counts, so over the classified samples
    // the three add up to their number.
    std::size_t correct = 0, falselyClassified = 0, notClassified = 0;
};

// The flags of a classified sample: correct when the found AOI equals its
// source AOI, false when it lies in another AOI, else not classified.
std::uint8_t outcome(const AoiHit& hit, bool sameAsSource, Counts& counts) {
    // kInEllipse is independent of the three outcomes. A flag byte of 0 marks a sample that was
    // never classified, so its valid column reads 0.
    std::uint8_t flag = hit.inEllipse ? kInEllipse : 0;
    // The source check comes first. A sample that hits no AOI (found 0) whose origin is 0
    // therefore counts as correct, not as not classified.
    if (sameAsSource) {
        flag |= kCC;
        ++counts.correct;
    } else if (hit.aoi > 0) {
        flag |= kFC;
        ++counts.falselyClassified;
    } else {
        flag |= kNotC;
        ++counts.notClassified;
    }
    return flag | kValid;
}

// The three columns the analysis reads.
struct GazeColumns {
    // References into the gaze table's columns, so the table must outlive this.
    const Column& x;
    const Column& y;
    const Column& origin;
};

GazeColumns requireColumns(const Table& gazeTable, const AnalysisSettings& settings) {
    return {requireColumn(gazeTable, settings.xColumn, "xColumn"),
            requireColumn(gazeTable, settings.yColumn, "yColumn"),
            requireColumn(gazeTable, settings.originColumn, "originColumn")};
}

// Whether the found AOI equals the sample's source AOI as numbers; text never does.
bool sameAOI(const Column& origin, std::size_t row, std::int32_t code) {
    // The comparison is exact. A text origin never matches, so a text "3" with found AOI 3 counts
    // as falsely classified.
    if (origin.kind == ColumnKind::Integer) return origin.integers[row] == code;
    if (origin.kind == ColumnKind::Float) return origin.numbers[row] == static_cast<double>(code);
    return false;
}

// Every sample's found AOI and flags, and how many are correctly, falsely and
// not classified.
struct Classification {
    std::vector<std::int32_t> found;
    std::vector<std::uint8_t> flags;
    Counts counts;
};

// Without a gaze format every sample is classified, one without a position
// as not classified; with one, only the valid samples.
Classification classifySamples(const GazeSamples& samples, bool onlyValid, const Column& origin,
                               std::span<const Point> targets, double radiusPx,
                               const FaceEllipse& ellipse) {
    // found and flags start at zero. Rows skipped as invalid therefore write foundAOI 0 and all
    // flags 0.
    const std::size_t rows = samples.x.size();
    Classification c;
    c.found.resize(rows);
    c.flags.resize(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        if (onlyValid && samples.state[row] != SampleState::Valid) continue;
        const AoiHit hit = aoiHit(targets, {samples.x[row], samples.y[row]}, radiusPx, ellipse);
        c.found[row] = hit.aoi;
        c.flags[row] = outcome(hit, sameAOI(origin, row, hit.aoi), c.counts);
    }
    return c;
}

void writeCoordinate(TableWriter& out, double value) {
    if (std::isnan(value))
        out.missing();
    else
        out.number(value);
}

// The name of the AOI an origin value stands for, when it is a whole number
// of one; empty otherwise.
std::string originName(bool numeric, double v, const TargetPoints& targets) {
    // Only whole numbers from 1 up to the number of target points name an AOI. With three points,
    // 2 gives label(1), while 0, 2.5, 4 and NaN give "".
    if (!numeric) return {};
    if (!(v >= 1.0 && v <= static_cast<double>(targets.rows.size())) || v != std::floor(v)) {
        return {};
    }
    return targets.label(static_cast<std::size_t>(v) - 1);
}

// The classified table's header and what follows the origin in each row.
class ClassifiedRows {
  public:
    // The valid column appears only with a gaze format, and the name columns only for named target
    // points.
    ClassifiedRows(const AnalysisSettings& settings, const TargetPoints& targets)
        : targets_(targets), withValid_(settings.format.set), named_(targets.named()) {}

    // This column order must match the order in which the caller and finishRow write fields.
    std::vector<std::string> header() const {
        std::vector<std::string> names = {"gpX", "gpY", "originalAOI", "foundAOI",
                                          "inEllipse", "CC", "FC", "notC"};
        if (withValid_) names.emplace_back("valid");
        // Named target points add the names last; unnamed ones keep the table as it was.
        if (named_) names.insert(names.end(), {"originalName", "foundName"});
        return names;
    }

    // `origin`: whether the origin column is numeric, and its value.
    void finishRow(TableWriter& out, std::int32_t found, std::uint8_t flags, bool originNumeric,
                   double origin) const {
        // The caller has already written gpX, gpY and originalAOI, so this completes the row.
        out.integer(found);
        out.integer((flags & kInEllipse) ? 1 : 0);
        out.integer((flags & kCC) ? 1 : 0);
        out.integer((flags & kFC) ? 1 : 0);
        out.integer((flags & kNotC) ? 1 : 0);
        if (withValid_) out.integer((flags & kValid) ? 1 : 0);
        if (named_) {
            out.text(originName(originNumeric, origin, targets_));
            // AOI k is label k-1. A found AOI of 0 writes an empty name.
            out.text(found > 0 ? targets_.label(static_cast<std::size_t>(found - 1)) : "");
        }
        out.endRow();
    }

  private:
    // A reference: ClassifiedRows must not outlive the TargetPoints it was built from.
    const TargetPoints& targets_;
    bool withValid_;
    bool named_;
};

// Returned rather than thrown, so that each catch site throws it itself.
AnalysisError writeFailure(const std::exception& e) {
    return AnalysisError(std::string("the classified table could not be written: ") + e.what());
}

// Declared ahead because writeClassifiedTable uses it before its definition.
void writeAsRead(TableWriter& out, const Column& column, std::size_t row);

// Writes <outputDir>/<time stamp>/Classification/classified_radius<r>.csv and returns its path.
std::filesystem::path writeClassifiedTable(const std::filesystem::path& outputDir,
                                           bool alwaysNewFolder, const AnalysisSettings& settings,
                                           const GazeColumns& columns, const GazeSamples& samples,
                                           const Classification& classified,
                                           const TargetPoints& targets) {
    // Image coordinates are written exactly as read. Otherwise the converted sample positions are
    // written.
    const bool asRead = settings.format.coordinates == GazeCoordinates::Image;
    const ClassifiedRows rows(settings, targets);
    try {
        // Folder creation is inside the try, so its failures also become writeFailure. Folders
        // made here are not removed on failure.
        const std::filesystem::path folder =
            makeTimeStampedFolder(outputDir, alwaysNewFolder) / "Classification";
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / classifiedTableName(settings.radiusAnalyze);

        TableWriter out(file, ',', /*background=*/true);
        out.header(rows.header());
        for (std::size_t row = 0; row < classified.found.size(); ++row) {
            if (asRead) {
                writeAsRead(out, columns.x, row);
                writeAsRead(out, columns.y, row);
            } else {
                writeCoordinate(out, samples.x[row]);
                writeCoordinate(out, samples.y[row]);
            }
            writeAsRead(out, columns.origin, row);
            rows.finishRow(out, classified.found[row], classified.flags[row],
                           columns.origin.isNumeric(),
                           columns.origin.isNumeric() ? columns.origin.numbers[row] : 0.0);
        }
        // Every row is written before commit. An exception before it leaves the writer
        // uncommitted.
        out.commit();
        return file;
    } catch (const std::exception& e) {
        throw writeFailure(e);
    }
}

// The shares of the three kinds among the samples classified; none when
// there are none.
void setShares(AnalysisResult& result, const Counts& counts, bool onlyValid) {
    // With no rows there are no shares, only a note naming the header-only table.
    if (result.samples == 0) {
        result.note = "the gaze data file has no samples: no shares, the classified table " +
                      inQuotes(pathText(result.classifiedTable)) + " holds only its header";
        return;
    }
    // The denominator is the valid samples with a gaze format, and all rows otherwise. For
    // example, 200 rows with 150 valid and 120 correct give a correct share of 0.8.
    const std::size_t classifiedCount = onlyValid ? result.counts.valid : result.samples;
    if (classifiedCount == 0) {
        result.note = "the gaze data file has no valid sample (" + result.countsLine +
                      "): no shares; the classified table is " +
                      inQuotes(pathText(result.classifiedTable));
        return;
    }
    const double n = static_cast<double>(classifiedCount);
    // Each share divides its count by the same total. Over classified samples the three add up to
    // 1.
    result.shares = ClassificationShares{static_cast<double>(counts.correct) / n,
                                         static_cast<double>(counts.falselyClassified) / n,
                                         static_cast<double>(counts.notClassified) / n};
}

// What is said before the shares, in this order, and the counts.
void addSampleNotes(AnalysisResult& result, const GazeSamples& samples,
                    const AnalysisSettings& settings, std::string_view source,
                    std::string_view xName, std::string_view yName, std::string originWarning) {
    // The warnings come in a fixed order: x without numbers, y without numbers, the sample
    // reader's warnings, then the origin warning.
    result.counts = samples.counts;
    // countsLine exists only with a gaze format. setShares uses it in its no-valid-sample note.
    if (settings.format.set) result.countsLine = countsText(samples.counts, settings.format);
    noNumberWarning(result.warnings, result.samples, source, xName, "x", samples.xNumbers);
    noNumberWarning(result.warnings, result.samples, source, yName, "y", samples.yNumbers);
    result.warnings.insert(result.warnings.end(), samples.warnings.begin(),
                           samples.warnings.end());
    if (!originWarning.empty()) result.warnings.push_back(std::move(originWarning));
}

GazeSamples readSamples(const Table& gazeTable, const GazeColumns& columns,
                        const AnalysisSettings& settings) {
    try {
        // Only GazeDataError is converted, and its message is kept. Other exceptions pass through
        // unchanged.
        return gazeSamples(gazeTable, columns.x, columns.y, settings.format, settings.toImage,
                           settings.image);
    } catch (const GazeDataError& e) {
        throw AnalysisError(e.what());
    }
}

// The whole numbers of an origin column: whether it looks counted from 0.
struct OriginRange {
    // The infinite starting values let the first number set both bounds.
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    bool whole = true;

    void add(double v) {
        // Missing values are skipped, so they affect neither the range nor the whole-number check.
        if (std::isnan(v)) return;
        if (v != std::floor(v)) whole = false;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    std::string warning(std::string_view column, std::size_t targetCount) const {
        // The warning needs all whole numbers, at least two targets, and a range of exactly 0 to
        // n-1. With four targets, 0..3 warns, while 1..4 and 0..4 do not. Values between the
        // bounds may be absent.
        if (!whole || targetCount < 2) return {};
        const auto n = static_cast<double>(targetCount);
        if (low != 0.0 || high != n - 1.0) return {};
        return "the origin column " + inQuotes(column) + " holds 0 ... " + shortestNumber(n - 1) +
               " while the " + std::to_string(targetCount) + " target points are numbered 1 ... " +
               std::to_string(targetCount) +
               ": if it counts from 0, add 1 to it (AOI k is the k-th target point)";
    }
};

// The narrowest kind of column that holds the field.
ColumnKind kindOf(const FieldRead& f) {
    // A missing field counts as Float, so it never forces Text but does widen an Integer column.
    if (f.missing) return ColumnKind::Float;
    if (!f.number.isNumber()) return ColumnKind::Text;
    return f.number.kind == NumberKind::Integer ? ColumnKind::Integer : ColumnKind::Float;
}

// Returns the kind with the larger underlying value. The streaming pass treats that kind as able
// to hold both.
ColumnKind wider(ColumnKind a, ColumnKind b) {
    return static_cast<int>(a) > static_cast<int>(b) ? a : b;
}

// The field as a column of `kind` holds and writes it.
void writeAsRead(TableWriter& out, ColumnKind kind, const FieldRead& f) {
    // Integer is tested before missing. In streaming, a missing field is Float to kindOf, so any
    // written kind that cannot take it is widened first.
    if (kind == ColumnKind::Integer)
        out.integer(f.number.integer);
    else if (f.missing)
        out.missing();
    else if (kind == ColumnKind::Float)
        out.number(f.number.value);
    else
        out.text(f.text);
}

// A row of a column as the field it was read from.
void writeAsRead(TableWriter& out, const Column& column, std::size_t row) {
    // Turns column storage back into a FieldRead, so the loaded path and the streamed path share
    // one writer.
    FieldRead f;
    f.missing = column.isMissing(row);
    if (column.kind == ColumnKind::Text) {
        f.text = column.texts[row];
    } else {
        f.number.value = column.numbers[row];
        if (column.kind == ColumnKind::Integer) f.number.integer = column.integers[row];
    }
    writeAsRead(out, column.kind, f);
}

bool sameAOI(ColumnKind kind, const FieldRead& origin, std::int32_t code) {
    if (kind == ColumnKind::Integer) return origin.number.integer == code;
    // A missing float origin never matches, even for found AOI 0.
    if (kind == ColumnKind::Float) return !origin.missing && origin.number.value == code;
    return false;
}

// The kinds of the x, y and origin columns.
struct StreamKinds {
    // Every kind starts as the narrowest, so the first row's kinds replace these.
    ColumnKind x = ColumnKind::Integer, y = ColumnKind::Integer, origin = ColumnKind::Integer;
};

// The Classification folder of a streamed analysis, made when its first row
// is written; removed again when the analysis fails, so nothing is left.
class NewClassificationFolder {
  public:
    // outputDirExisted_ is recorded before makeTimeStampedFolder may create the directory. The
    // destructor therefore removes the output directory only when this object made it.
    NewClassificationFolder(const std::filesystem::path& outputDir, bool alwaysNewFolder)
        : outputDir_(outputDir), outputDirExisted_(std::filesystem::exists(outputDir)) {
        stamped_ = makeTimeStampedFolder(outputDir, alwaysNewFolder);
        folder_ = stamped_ / "Classification";
        std::filesystem::create_directories(folder_);
    }
    ~NewClassificationFolder() {
        if (kept_) return;
        std::error_code ec;  // only empty folders go
        // Removal goes inner to outer. A folder that is not empty fails through ec and stays, so
        // written files are never removed.
        std::filesystem::remove(folder_, ec);
        std::filesystem::remove(stamped_, ec);
        if (!outputDirExisted_) std::filesystem::remove(outputDir_, ec);
    }
    NewClassificationFolder(const NewClassificationFolder&) = delete;
    NewClassificationFolder& operator=(const NewClassificationFolder&) = delete;

    const std::filesystem::path& path() const { return folder_; }
    // Called only after a successful commit. Until then, destruction removes the folders again.
    void keep() { kept_ = true; }

  private:
    std::filesystem::path outputDir_, stamped_, folder_;
    bool outputDirExisted_;
    bool kept_ = false;
};

// What stays from one pass over the rows to the next.
struct StreamContext {
    const GazeRowReader& rows;
    std::string_view source;
    const TargetPoints& targetPoints;
    const AnalysisSettings& settings;
    const std::filesystem::path& outputDir;
    const LandmarkProvider& landmarks;
    bool alwaysNewFolder;
    double radiusPx;
    // The ellipse and the folder live in the context, so a restarted pass neither asks for
    // landmarks nor makes a folder a second time.
    std::optional<FaceEllipse> ellipse;            // looked up once
    std::unique_ptr<NewClassificationFolder> folder;  // made once
};

// One pass over the rows. Writing, it writes each field as a column of the
// kind its first row (or `known`) gives; when a later row makes a column
// that is written wider, the table is dropped, the pass only reads on, and
// `restart` asks for a second pass with the kinds now known.
class StreamPass {
  public:
    // With a gaze format only valid samples are classified. The decimal separator is used to read
    // the origin field.
    StreamPass(StreamContext& ctx, std::optional<StreamKinds> known, bool write)
        : ctx_(ctx),
          known_(known),
          write_(write),
          asRead_(ctx.settings.format.coordinates == GazeCoordinates::Image),
          onlyValid_(ctx.settings.format.set),
          decimal_(ctx.settings.format.decimal),
          rows_(ctx.settings, ctx.targetPoints) {}

    // Reads every row; returns the result when the table was written.
    std::optional<AnalysisResult> run() {
        // The header callback must come before any row, since onRow uses stream_, the indices and
        // out_ that it sets up.
        ctx_.rows([this](const TableRow& header) { onHeader(header); },
                  [this](const TableRow& row) { onRow(row); });
        // A reader that delivered no header leaves stream_ empty, which is a programming error,
        // not a data error.
        if (!stream_) throw std::logic_error("the gaze rows came without a header");
        // Both a check pass and a pass that dropped its table return nothing. The caller reads
        // kinds() instead.
        if (!write_ || restart_) return std::nullopt;
        AnalysisResult result;
        try {
            out_->commit();
        } catch (const std::exception& e) {
            throw writeFailure(e);
        }
        // The folder is kept only once the table is committed. A commit failure leaves it to be
        // removed.
        ctx_.folder->keep();
        result.classifiedTable = file_;
        result.samples = samples_;
        addSampleNotes(result, stream_->finish(), ctx_.settings, ctx_.source, xName_, yName_,
                       seen_.origin == ColumnKind::Text
                           ? std::string()
                           : range_.warning(originName_, targets_.size()));
        setShares(result, counts_, onlyValid_);
        return result;
    }

    const StreamKinds& kinds() const { return seen_; }

  private:
    void onHeader(const TableRow& header) {
        const std::span<const std::string_view> names = header.fields;
        const AnalysisSettings& settings = ctx_.settings;
        // Missing columns fail here, before any row is read.
        x_ = requireColumn(names, settings.xColumn, "xColumn");
        y_ = requireColumn(names, settings.yColumn, "yColumn");
        origin_ = requireColumn(names, settings.originColumn, "originColumn");
        xName_ = names[x_];
        yName_ = names[y_];
        originName_ = names[origin_];
        try {
            stream_.emplace(names, settings.xColumn, settings.yColumn, settings.format,
                            std::string(ctx_.source));
        } catch (const GazeDataError& e) {
            throw AnalysisError(e.what());
        }
        // The target coordinates are checked in every pass, so a check pass also rejects bad
        // target points before any landmark lookup.
        targets_ = targetCoordinates(ctx_.targetPoints);
        // A check pass stops here, so column and target errors appear without running the landmark
        // program or making a folder.
        if (!write_) return;
        if (!ctx_.ellipse) ctx_.ellipse = lookUpEllipse(ctx_.landmarks);
        try {
            if (!ctx_.folder) {
                ctx_.folder = std::make_unique<NewClassificationFolder>(ctx_.outputDir,
                                                                        ctx_.alwaysNewFolder);
            }
            file_ = ctx_.folder->path() / classifiedTableName(settings.radiusAnalyze);
            // Each writing pass opens a new writer on the same file name in the same folder.
            out_ = std::make_unique<TableWriter>(file_, ',', /*background=*/true);
            out_->header(rows_.header());
        } catch (const std::exception& e) {
            throw writeFailure(e);
        }
    }

    void onRow(const TableRow& row) {
        StreamedSample sample;
        try {
            sample = stream_->read(row, ctx_.settings.toImage, ctx_.settings.image);
        } catch (const GazeDataError& e) {
            throw AnalysisError(e.what());
        }
        const FieldRead& x = sample.x;
        const FieldRead& y = sample.y;
        const FieldRead origin = readField(row.fields[origin_], decimal_);
        // Converted coordinates are always written as numbers, so only image coordinates take
        // their kind from the field.
        const StreamKinds kinds{asRead_ ? kindOf(x) : ColumnKind::Float,
                                asRead_ ? kindOf(y) : ColumnKind::Float, kindOf(origin)};
        noteKinds(kinds);
        if (kinds.origin != ColumnKind::Text) {
            // A missing origin is added as NaN, which the range skips.
            range_.add(origin.missing ? kNoValue : origin.number.value);
        }
        // Samples are counted even when not writing or after a restart, so the kinds keep widening
        // over the whole file.
        ++samples_;
        // After a restart out_ is null, so the rest of the pass only reads.
        if (!out_) return;

        std::int32_t found = 0;
        std::uint8_t flags = 0;
        if (!onlyValid_ || sample.state == SampleState::Valid) {
            const AoiHit hit = aoiHit(targets_, sample.image, ctx_.radiusPx, *ctx_.ellipse);
            found = hit.aoi;
            // The comparison uses the written origin kind, so the flags match the origin as it
            // appears in the table.
            flags = outcome(hit, sameAOI(written_.origin, origin, found), counts_);
        }
        try {
            if (asRead_) {
                writeAsRead(*out_, written_.x, x);
                writeAsRead(*out_, written_.y, y);
            } else {
                writeCoordinate(*out_, sample.image.x);
                writeCoordinate(*out_, sample.image.y);
            }
            writeAsRead(*out_, written_.origin, origin);
            const bool numeric = written_.origin != ColumnKind::Text;
            // A missing numeric origin passes NaN, which gives an empty originalName.
            rows_.finishRow(*out_, found, flags, numeric,
                            numeric && !origin.missing ? origin.number.value : kNoValue);
        } catch (const std::exception& e) {
            throw writeFailure(e);
        }
    }

    void noteKinds(const StreamKinds& row) {
        if (samples_ == 0) {
            // The first row fixes both kinds. The written kinds come from the known kinds when a
            // check or earlier pass supplied them.
            seen_ = row;
            written_ = known_ ? *known_ : row;
        } else {
            seen_ = {wider(seen_.x, row.x), wider(seen_.y, row.y),
                     wider(seen_.origin, row.origin)};
        }
        // Nothing changes while every written kind already holds every kind seen so far.
        if (wider(seen_.x, written_.x) == written_.x && wider(seen_.y, written_.y) == written_.y &&
            wider(seen_.origin, written_.origin) == written_.origin) {
            return;
        }
        // Known kinds come from a full earlier pass, so a widening now means the file differs from
        // what that pass read.
        if (known_) {
            throw AnalysisError("cannot read " + std::string(ctx_.source) +
                                ": it changed while being read");
        }
        // The table written so far used too narrow a kind. It is dropped, and the kinds seen by
        // the end of this pass feed the next one.
        restart_ = true;
        out_.reset();  // removes its temporary file
    }

    StreamContext& ctx_;
    std::optional<StreamKinds> known_;
    bool write_;
    bool asRead_;
    bool onlyValid_;
    char decimal_;
    ClassifiedRows rows_;
    std::size_t x_ = 0, y_ = 0, origin_ = 0;
    std::string xName_, yName_, originName_;
    std::optional<SampleStream> stream_;
    std::vector<Point> targets_;
    StreamKinds seen_, written_;
    bool restart_ = false;
    std::filesystem::path file_;
    std::unique_ptr<TableWriter> out_;
    std::size_t samples_ = 0;
    Counts counts_;
    OriginRange range_;
};

}  // namespace

// Only numeric origin columns are checked; text gives no warning.
std::string originFromZeroWarning(const Column& origin, std::size_t targetCount) {
    if (!origin.isNumeric()) return {};
    OriginRange range;
    for (const double v : origin.numbers) range.add(v);
    return range.warning(origin.name, targetCount);
}

std::string classifiedTableName(double radiusAnalyze) {
    // The radius is formatted by shortestDouble, so the name matches whatever text that gives for
    // the radius.
    return "classified_radius" + shortestDouble(radiusAnalyze) + ".csv";
}

std::string shareLabel(double fraction) {
    // Rounds to one decimal place. For example, 0.5 gives "50.0%" and 0.8 gives "80.0%".
    const double percent = fraction * 100.0;
    // to_chars with a precision rounds the exact binary value; true halves such
    // as 1.25 go to the even digit.
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, percent, std::chars_format::fixed, 1);
    // If to_chars reports an error, the function falls back to shortestDouble, without the fixed
    // decimal.
    if (ec != std::errc()) return shortestDouble(percent) + "%";
    return std::string(buffer, end) + "%";
}

std::string sharesText(const ClassificationShares& shares, std::string_view separator) {
    // With separator ", " and shares 0.8, 0.15 and 0.05 this gives "correct 80.0%, false 15.0%,
    // not classified 5.0%".
    std::string text = "correct " + shareLabel(shares.correct);
    text += separator;
    text += "false " + shareLabel(shares.falselyClassified);
    text += separator;
    text += "not classified " + shareLabel(shares.notClassified);
    return text;
}

AnalysisResult analyzeGazePoints(const Table& gazeTable, const TargetPoints& targetPoints,
                                 const AnalysisSettings& settings,
                                 const std::filesystem::path& outputDir,
                                 const LandmarkProvider& landmarks, bool alwaysNewFolder) {
    // The AOI radius in degrees becomes pixels using the viewing distance and pixels per
    // millimetre.
    const double radiusPx =
        degToPx(settings.radiusAnalyze, ViewingScale{settings.distance, settings.pxPerMm});

    const GazeColumns columns = requireColumns(gazeTable, settings);
    const GazeSamples samples = readSamples(gazeTable, columns, settings);
    const std::vector<Point> targets = targetCoordinates(targetPoints);

    // Landmarks are looked up only after the columns, samples and target points have passed their
    // checks, so data errors come first.
    const FaceEllipse ellipse = lookUpEllipse(landmarks);
    const bool onlyValid = settings.format.set;
    const Classification classified =
        classifySamples(samples, onlyValid, columns.origin, targets, radiusPx, ellipse);

    AnalysisResult result;
    // samples counts every table row, not only the valid ones.
    result.samples = gazeTable.rows;
    addSampleNotes(result, samples, settings, gazeTable.source, columns.x.name, columns.y.name,
                   originFromZeroWarning(columns.origin, targets.size()));
    // The table is written before the shares, because setShares' notes name its path.
    result.classifiedTable = writeClassifiedTable(outputDir, alwaysNewFolder, settings, columns,
                                                  samples, classified, targetPoints);
    setShares(result, classified.counts, onlyValid);
    return result;
}

AnalysisResult analyzeGazeRows(const GazeRowReader& rows, std::string_view source,
                               const TargetPoints& targetPoints, const AnalysisSettings& settings,
                               const std::filesystem::path& outputDir,
                               const LandmarkProvider& landmarks, bool alwaysNewFolder,
                               bool checkBeforeLandmarks) {
    // The radius is converted once for all passes. The ellipse and folder start empty and are
    // filled by the first writing pass.
    StreamContext ctx{rows,       source,          targetPoints,
                      settings,   outputDir,       landmarks,
                      alwaysNewFolder,
                      degToPx(settings.radiusAnalyze,
                              ViewingScale{settings.distance, settings.pxPerMm}),
                      std::nullopt, nullptr};
    std::optional<StreamKinds> known;
    // The check pass reads every row without writing or asking for landmarks. Its widened kinds
    // seed the writing pass, which therefore writes once unless the file changes.
    if (checkBeforeLandmarks) {
        StreamPass check(ctx, std::nullopt, /*write=*/false);
        check.run();
        known = check.kinds();
    }
    // Without known kinds a pass may restart once. The next pass, with known kinds, either returns
    // a result or throws when the data widens again, so this loop makes at most two writing
    // passes.
    for (;;) {
        StreamPass pass(ctx, known, /*write=*/true);
        if (std::optional<AnalysisResult> result = pass.run()) return std::move(*result);
        known = pass.kinds();
    }
}

}  // namespace tivara
