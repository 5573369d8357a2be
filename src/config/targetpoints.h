#pragma once
// Target point files and the snapshot of an action's configuration and points.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "common/point.h"

namespace tivara {

class ConfigStore;

// How AOI k (k = row + 1) is shown: names[row], or "AOI k" where that is
// missing or empty.
std::string aoiLabel(std::span<const std::string> names, std::size_t row);

// The rows of a target point file, every field of every row, as numbers, and
// the names of the AOIs when the file gives them. `integral` is true when
// every value of the file was a whole number written without a point; the
// snapshot then writes them without a point too.
//
// Names: a file of exactly three columns whose third holds text (a field that
// is neither a number nor missing) names its points there, x,y,name; its rows
// are then the pairs x, y. Such a file may lack the header: a first row whose
// first two fields are numbers and whose third is such text is a point. Every
// other file reads as it always did: the first row is a header and every field
// is a value (a third column of numbers or gaps makes rows of three).
struct TargetPoints {
    std::vector<std::vector<double>> rows;
    // Empty, or one per row: the name of AOI k at position k - 1, blanks
    // around it trimmed; empty text where a row has none.
    std::vector<std::string> names;
    bool integral = false;
    // Read from a file: its path as messages show it, and the line of each row.
    std::string source;
    std::vector<std::size_t> lines;

    // Floating point; `names` empty or one per point.
    static TargetPoints fromPoints(const std::vector<Point>& points,
                                   std::vector<std::string> names = {});
    bool named() const { return !names.empty(); }
    // The name of the point at `row` (from 0); empty when it has none.
    const std::string& name(std::size_t row) const;
    // How the AOI of `row` is shown: its name, or "AOI k" (k = row + 1).
    std::string label(std::size_t row) const;
    // The first two fields of every row; throws ConfigError for a row with
    // fewer, naming the file and line when read from one.
    std::vector<Point> xy() const;
    // "targets.csv, line 3: target point 2" or "target point 2", for messages.
    std::string describe(std::size_t row) const;
};

// Target points lie within this many pixels of the image's origin, in x and
// in y: twenty times the widest image the readers take, while farther ones
// only lost the simulation's gaze clouds in rounding after many seconds.
inline constexpr double kMaxTargetCoordinate = 1e6;

// Reads a comma-separated file with a header row; throws TableError, also for
// a coordinate beyond kMaxTargetCoordinate.
TargetPoints readTargetPoints(const std::filesystem::path& file);
// "1e+308 lies beyond ±1000000 pixels", for a coordinate refused so.
std::string beyondBound(double coordinate);
// Writes header "X,Y" and one line per point, or "X,Y,Name" and the names as
// a third field when the points are named; throws ConfigError when a row is
// not a pair (nothing is written then) and TableError when the file cannot be
// written. Whole numbers are written without a point as long as they fit a
// 64-bit integer, beyond that as the doubles they are.
void writeTargetPoints(const std::filesystem::path& file, const TargetPoints& points);

class Config;

// Writes cfg.ini (the whole configuration) and targetpoints.csv into `dir`.
// Throws ConfigError/TableError; a point list that is not pairs fails after
// cfg.ini is written.
void writeSnapshot(const std::filesystem::path& dir, const Config& config,
                   const TargetPoints& points);

// The snapshot: a new time-stamped folder (it becomes saveDir), the
// configuration saved, its copy cfg.ini, targetpoints.csv and manifest.json
// (store.provenance) in that folder.
// Returns the folder. Throws FileError, ConfigError or TableError; a point list
// that is not pairs fails after the folder and its cfg.ini copy exist.
std::filesystem::path saveSession(ConfigStore& store, const TargetPoints& points);

}  // namespace tivara
