#pragma once
// What the fuzz targets check, shared with the test that replays every input
// that ever failed (tests/fuzz). Each check reads one input and throws
// PropertyBroken when a property does not hold; any other exception that
// leaves a check is a fault too.

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tivara::fuzz {

class PropertyBroken : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// The settings-file reader: a text it accepts writes and reads back to the
// same store, with either line end, and every value reads or is refused with
// a ConfigError.
void checkSettingsText(std::string_view bytes);

// The table reader: the first byte picks the delimiter and the piece size, the
// rest is the file. Reading in pieces equals reading whole, messages included;
// a table read writes and reads back with the same names, kinds and values.
void checkTable(std::string_view bytes);

// The shortest-number formatter: eight bytes are a double, whose text reads
// back to the same bits (through std::from_chars and the table reader) with
// no more digits than the shortest form has.
void checkShortestNumber(std::string_view bytes);

// The target point reader: a file it accepts writes (when it is X,Y pairs)
// and reads back to the same points; every refusal names the file.
void checkTargetPoints(std::string_view bytes);

// The number grammar: each line of the input is a field. The table reader
// reads it as the grammar does, unquoted (its own scan) and quoted, and every
// number of the grammar has the value the C library's strtod gives it.
void checkNumberFields(std::string_view bytes);

// The participant-file scan of summarize: a participant file written by the
// simulation from the input, then changed by the input's further bytes. The
// scan and the table reader agree on it: both count the same, or both refuse
// at the same line; the scan leaves a file to the table reader only for a
// quote, a lone CR or a NUL byte, and never one the simulation wrote.
void checkParticipantFile(std::string_view bytes);

struct Target {
    const char* name;  // as the folders under fuzz/corpus and fuzz/regressions
    void (*check)(std::string_view bytes);
};
const std::vector<Target>& targets();

// For test names: the target's name.
inline void PrintTo(const Target& target, std::ostream* os) {
    *os << target.name;
}

}  // namespace tivara::fuzz
