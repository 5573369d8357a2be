/*
 * Parses the case list line by line into GoldenCase records. Blank lines and lines whose first
 * word starts with # are skipped; "case" opens a record, and inputs, ignore and run fill the
 * latest one. Checks run as lines are read, so the error names the first bad line; the last case's
 * run line is checked after the loop.
 */
#include "case_list.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace tivara::golden {

namespace {

// Splits on any whitespace, so no value can hold a blank.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Names become folders beside inputs/ and the driver's sources.
bool goodName(const std::string& name) {
    // Only lowercase letters, digits and "-" pass: "case-2" passes, while "Case" and "a_b" fail.
    return !name.empty() && name != "inputs" && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

}  // namespace

std::vector<GoldenCase> readCases(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw CaseListError(file.string() + ": cannot be read");
    std::vector<GoldenCase> cases;
    std::set<std::string> names;
    // Counts lines from 1; fail reads it to name the line.
    std::size_t number = 0;
    auto fail = [&](const std::string& why) {
        throw CaseListError(file.string() + ":" + std::to_string(number) + ": " + why);
    };
    for (std::string line; std::getline(in, line);) {
        ++number;
        auto w = words(line);
        // A "#" counts only at the start of the first word; a later "#x" stays a value.
        if (w.empty() || w.front().starts_with('#')) continue;
        const std::string key = w.front();
        w.erase(w.begin());
        if (key == "case") {
            if (w.size() != 1 || !goodName(w[0])) {
                fail("a case needs one name of a-z, 0-9 and \"-\" (not \"inputs\")");
            }
            if (!names.insert(w[0]).second) fail("case " + w[0] + " comes twice");
            // A case's run line is checked when the next case opens; the last case is checked
            // after the loop.
            if (!cases.empty() && cases.back().args.empty()) fail("case " + cases.back().name + " has no run line");
            cases.push_back({w[0], {}, {}, {}});
            continue;
        }
        if (cases.empty()) fail("\"" + key + "\" before the first case line");
        GoldenCase& c = cases.back();
        if (key == "inputs") {
            // inputs and ignore may repeat, and each line appends to the list.
            c.inputs.insert(c.inputs.end(), w.begin(), w.end());
        } else if (key == "ignore") {
            c.ignored.insert(c.ignored.end(), w.begin(), w.end());
        } else if (key == "run") {
            if (!c.args.empty()) fail("case " + c.name + " has a second run line");
            if (w.empty()) fail("run needs the arguments of tivara-cli");
            c.args = w;
        } else {
            fail("unknown key \"" + key + "\" (case, inputs, run, ignore)");
        }
    }
    if (!cases.empty() && cases.back().args.empty()) {
        throw CaseListError(file.string() + ": case " + cases.back().name + " has no run line");
    }
    return cases;
}

std::string outputFolder(const GoldenCase& c) {
    const auto at = std::find(c.args.begin(), c.args.end(), "--output");
    // When --output is the last argument, with no value after it, the default "output" is used.
    return at != c.args.end() && at + 1 != c.args.end() ? *(at + 1) : "output";
}

}  // namespace tivara::golden
