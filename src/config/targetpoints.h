#pragma once
// Target point files and the snapshot of an action's configuration and points.

#include <filesystem>
#include <string>
#include <vector>

#include "common/point.h"

namespace tivara {

class ConfigStore;

// The rows of a target point file, every field of every row, as numbers.
// `integral` is true when every value of the file was a whole number written
// without a point; the snapshot then writes them without a point too.
struct TargetPoints {
    std::vector<std::vector<double>> rows;
    bool integral = false;
    // Read from a file: its path as messages show it, and the line of each row.
    std::string source;
    std::vector<std::size_t> lines;

    static TargetPoints fromPoints(const std::vector<Point>& points);  // floating point
    // The first two fields of every row; throws ConfigError for a row with
    // fewer, naming the file and line when read from one.
    std::vector<Point> xy() const;
    // "targets.csv, line 3: target point 2" or "target point 2", for messages.
    std::string describe(std::size_t row) const;
};

// Reads a comma-separated file with a header row; throws TableError.
TargetPoints readTargetPoints(const std::filesystem::path& file);
// Writes header "X,Y" and one line per point; throws ConfigError when a row is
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
// configuration saved, its copy cfg.ini and targetpoints.csv in that folder.
// Returns the folder. Throws FileError, ConfigError or TableError; a point list
// that is not pairs fails after the folder and its cfg.ini copy exist.
std::filesystem::path saveSession(ConfigStore& store, const TargetPoints& points);

}  // namespace tivara
