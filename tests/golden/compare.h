#pragma once
// Stored outputs against produced ones: line by line, cell by cell, numbers
// within a small tolerance so that another compiler's last digit passes.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tivara::golden {

// Files by their path below a folder ("acc0.5_prec0.3/vpn1.csv"), with their bytes.
using FileTree = std::map<std::string, std::string>;

// One place where a produced file departs from the stored one. `line` and
// `column` count from 1; line 0 is the whole file, said by `note` (missing, extra).
struct Difference {
    std::string file;
    std::size_t line = 0;
    std::size_t column = 0;
    std::string columnName;  // the header cell above it, in a CSV file
    std::string expected, got;
    std::string note;
};

// Relative tolerance of numbers.
inline constexpr double kTolerance = 1e-9;

// Two cells are the same when their text is, or when both are finite numbers
// written alike (both whole, "513", or both not, "513.0", "1e-05") that differ
// by at most kTolerance relative to the larger; below a magnitude of 0.001 the
// tolerance stays at kTolerance x 0.001, so that noise around zero passes.
bool sameCell(std::string_view expected, std::string_view got);

// The first `limit` differences of one file; lines are split at "\n" and a
// trailing "\r" is dropped, so platform line ends compare equal.
std::vector<Difference> compareText(const std::string& file, std::string_view expected,
                                    std::string_view got, std::size_t limit);

// Every file missing from `got`, every extra one, and the first `limitPerFile`
// differences of each file present in both, in path order.
std::vector<Difference> compareTrees(const FileTree& expected, const FileTree& got,
                                     std::size_t limitPerFile);

// "file:line:column (column 4 "Y"): expected A, got B", long cells shortened.
std::string describe(const Difference& d);

}  // namespace tivara::golden
