#pragma once
// Which samples of a gaze data table count, and where they lie in the image.
// An eye tracker's export marks samples as invalid (a validity column),
// writes markers for missing ones (2147483647, ".") and gives positions on
// the screen or as fractions of it; the data settings say which, and the
// analysis and the gaze data plot read the samples alike through here.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/number.h"
#include "common/point.h"
#include "common/table.h"

namespace tivara {

// A sample position that cannot be read, or a data setting that cannot be
// understood; the message is one line.
class GazeDataError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the x and y columns hold.
enum class GazeCoordinates {
    Image,          // image pixels (the program's own frame)
    Screen,         // screen pixels, origin top-left
    Normalized,     // fractions 0 ... 1 of the screen, origin top-left
    NormalizedYUp,  // fractions of the screen, origin bottom-left (y upward)
};

// The setting `coordinates`: "" or "image", "screen", "normalized",
// "normalized-yup" (letter case free). Throws GazeDataError.
GazeCoordinates parseCoordinates(std::string_view text);

// The test that makes a sample valid: a value of the validity column(s)
// compared with a number or a text.
struct ValidityTest {
    enum class Compare { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };
    std::vector<std::string> columns;  // empty: every sample is valid
    Compare compare = Compare::Equal;
    std::string text;               // the value as written, blanks trimmed
    std::optional<double> number;   // the value when it is a number
};

// The settings `validColumn` (column names separated by ";": a sample is
// valid when any of them passes) and `validValue`: an optional comparison
// "=", "!=", "<", "<=", ">", ">=" (none: "=") and a value. A number compares
// as numbers ("1" equals "1.0"; ">=0.6"); a text, with "=" or "!=" only,
// compares without regard to letter case ("Valid", "True"). Both empty: no
// test; one without the other is refused. Throws GazeDataError.
ValidityTest parseValidityTest(std::string_view columns, std::string_view value);

// A value that stands for no sample: numbers compare as numbers ("1e8"
// matches 100000000), other texts as written, blanks around them trimmed.
struct MissingValue {
    std::string text;
    std::optional<double> number;
};
// The setting `missingValues`: values separated by ";" ("2147483647;-1;.").
// Empty pieces are skipped: an empty field is always missing.
std::vector<MissingValue> parseMissingValues(std::string_view text);

// How the samples of a gaze data file are read, from the data settings.
struct GazeFormat {
    char decimal = '.';  // the file's decimal mark, for fields read here
    GazeCoordinates coordinates = GazeCoordinates::Image;
    ValidityTest valid;
    std::vector<MissingValue> missingValues;
    // Any of decimal, coordinates, validColumn, missingValues is set: the
    // analysis then leaves invalid and missing samples out of the shares and
    // the classified table gains its column `valid`. Unset, every output is as
    // it was before these settings existed.
    bool set = false;
};

// Turns the file's positions (screen pixels or normalized) into image
// pixels; not needed for image coordinates.
using CoordinateMap = std::function<Point(Point)>;

// The image's size in pixels, for "outside the image".
struct ImageExtent {
    double width = 0.0;
    double height = 0.0;
};

enum class SampleState : std::uint8_t { Valid, Invalid, Missing };

struct SampleCounts {
    std::size_t samples = 0;
    std::size_t valid = 0;
    std::size_t invalid = 0;  // by the validity test
    std::size_t missing = 0;  // an x or y empty, NA or a missing value
    // Valid samples outside the image (they stay valid); none when the image
    // size is not known.
    std::optional<std::size_t> outside;
};

struct GazeSamples {
    // Image pixels for every row, NaN where the sample is missing (invalid
    // samples keep their position).
    std::vector<double> x, y;
    std::vector<SampleState> state;
    SampleCounts counts;
    // Rows whose x, and whose y, holds a number (whatever the other holds).
    std::size_t xNumbers = 0, yNumbers = 0;
    // What the researcher should know: most samples outside the image, or
    // every position between 0 and 1 while the coordinates are not normalized.
    std::vector<std::string> warnings;
};

// The samples of `table` with its x and y columns as `format` says; `toImage`
// maps positions that are not image pixels (required for them), `image`
// gives "outside the image" when known. Throws GazeDataError naming the
// column and line for a position that is text and no missing value, and for
// a validity column the table lacks.
GazeSamples gazeSamples(const Table& table, const Column& x, const Column& y,
                        const GazeFormat& format, const CoordinateMap& toImage,
                        std::optional<ImageExtent> image);

// Counts samples as they are read and says what the researcher should know
// at the end; gazeSamples and SampleStream share it.
class SampleTally {
  public:
    explicit SampleTally(const GazeFormat& format);
    // One sample: its position as read (NaN where missing), mapped to image
    // pixels in place, and its state.
    SampleState add(double& px, double& py, bool valid, const CoordinateMap& toImage,
                    const std::optional<ImageExtent>& image);
    // Counts and warnings into `s`; `source` names the file in them.
    void finish(GazeSamples& s, std::string_view source) const;

  private:
    const GazeFormat& format_;
    SampleCounts n_;
    std::size_t xNumbers_ = 0, yNumbers_ = 0;
    bool allInUnitSquare_ = true;
    std::optional<ImageExtent> image_;  // the first image size given, for the warning
};

// A field of a row as the table reader takes it.
struct FieldRead {
    std::string_view text;  // as handed over, unquoted
    bool missing = false;   // nothing but blanks, NA, NaN or nan
    Number number;          // NotNumber for text and missing fields
};
FieldRead readField(std::string_view text, char decimal);

struct StreamedSample {
    Point image;  // image pixels, NaN where missing
    SampleState state = SampleState::Valid;
    FieldRead x, y;  // the fields as read, valid while the row is
};

// The samples of a table read row by row (readTableRows), by the rules of
// gazeSamples: each row's map and image size may differ (one per stimulus).
class SampleStream {
  public:
    // `header` must hold `xColumn` and `yColumn`; throws GazeDataError for a
    // validity column it lacks. `source` names the file in messages.
    SampleStream(std::span<const std::string_view> header, std::string_view xColumn,
                 std::string_view yColumn, const GazeFormat& format, std::string source);
    // Throws GazeDataError naming the column and line for a position that is
    // text and no missing value.
    StreamedSample read(const TableRow& row, const CoordinateMap& toImage,
                        const std::optional<ImageExtent>& image);
    // The counts and warnings of the rows read (x and y stay empty).
    GazeSamples finish() const;

  private:
    const GazeFormat& format_;
    SampleTally tally_;
    std::string source_;
    std::size_t x_ = 0, y_ = 0;
    std::string xName_, yName_;
    std::vector<std::size_t> validity_;
};

// "120 samples: 80 valid, 30 invalid (by FPOGV), 10 missing, 2 outside the
// image"; without a validity test "(no validColumn)", without an image size
// "outside the image not checked (no image)".
std::string countsText(const SampleCounts& counts, const GazeFormat& format);

}  // namespace tivara
