// Runs the stored cases of tests/golden/cases.txt with tivara-cli and compares
// what each wrote with its stored folder, or, with --refresh, stores it anew.
//
//   golden_cases --cli PROGRAM --repo DIR [--refresh] [CASE...]
//
// Exit status: 0 every case as stored (or refreshed), 1 a case differs or
// failed, 2 bad arguments or a bad case list.

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "case_list.h"
#include "compare.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace tivara::golden;

namespace {

// The time-stamped folder's name in stored paths and printed text.
constexpr const char* kStamp = "TIMESTAMP";
// Standard output, stored beside the files when there is any.
constexpr const char* kStdout = "stdout.txt";
constexpr std::size_t kDifferencesPerFile = 5;
constexpr std::size_t kDifferencesPerCase = 20;

struct Options {
    fs::path cli, repo;
    bool refresh = false;
    std::vector<std::string> only;
};

struct Produced {
    FileTree files;
    std::string failure;  // empty when the run went as a case must
};

fs::path goldenDir(const Options& o) { return o.repo / "tests" / "golden"; }

FileTree storedFiles(const fs::path& dir) {
    return fs::is_directory(dir) ? tivara::test::filesBelow(dir) : FileTree{};
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Runs one case in a fresh folder holding its inputs; every other file there
// afterwards is its output, the time-stamped folder's name replaced by kStamp.
Produced run(const GoldenCase& c, const Options& o) {
    const tivara::test::TempDir work;
    std::set<std::string> skipped(c.ignored.begin(), c.ignored.end());
    for (const std::string& input : c.inputs) {
        const fs::path from = o.repo / input;
        const std::string name = from.filename().string();
        if (!fs::is_regular_file(from)) return {{}, "input " + input + " is no file"};
        if (!skipped.insert(name).second) return {{}, "two inputs or ignored names are " + name};
        fs::copy_file(from, work / name);
    }
    const tivara::test::CommandRun r = tivara::test::runProgram(work.path(), o.cli.string(), c.args);
    if (r.status != 0) {
        return {{}, "tivara-cli ended with status " + std::to_string(r.status) + ":\n" + r.err};
    }
    for (const std::string& input : c.inputs) {
        const std::string name = fs::path(input).filename().string();
        if (tivara::test::readAll(work / name) != tivara::test::readAll(o.repo / input)) {
            return {{}, "tivara-cli changed its input " + name};
        }
    }

    const fs::path out = work / outputFolder(c);
    std::string stamp;
    if (fs::is_directory(out)) {
        const auto names = tivara::test::folderNames(out);
        if (names.size() != 1) {
            return {{}, outputFolder(c) + " holds " + std::to_string(names.size()) +
                            " entries, not the one time-stamped folder"};
        }
        stamp = names.front();
    }
    Produced p;
    for (const auto& [path, bytes] : tivara::test::filesBelow(work.path())) {
        const fs::path rel(path);
        if (skipped.contains(rel.begin()->string())) continue;
        // It names the commit and the run's command line; tests of its own check it.
        if (rel.filename() == "manifest.json") continue;
        std::string key = path;
        if (!stamp.empty()) {
            const fs::path stamped = fs::path(outputFolder(c)) / stamp;
            const fs::path below = rel.lexically_relative(stamped);
            if (!below.empty() && *below.begin() != "..") {
                key = (fs::path(outputFolder(c)) / kStamp / below).generic_string();
            }
        }
        p.files[key] = bytes;
    }
    if (!r.out.empty()) {
        if (p.files.contains(kStdout)) return {{}, std::string("it wrote ") + kStdout};
        p.files[kStdout] = stamp.empty() ? r.out : replaced(r.out, stamp, kStamp);
    }
    return p;
}

// Prints the differences of one case; true when there are none.
bool check(const GoldenCase& c, const Produced& p, const Options& o) {
    const fs::path stored = goldenDir(o) / c.name;
    const auto differences = compareTrees(storedFiles(stored), p.files, kDifferencesPerFile);
    if (differences.empty()) {
        std::cout << "same     " << c.name << "\n";
        return true;
    }
    std::cout << "DIFFERS  " << c.name << "\n";
    const fs::path shown = fs::path("tests") / "golden" / c.name;
    for (std::size_t i = 0; i < differences.size() && i < kDifferencesPerCase; ++i) {
        Difference d = differences[i];
        d.file = (shown / d.file).generic_string();
        std::cout << "  " << describe(d) << "\n";
    }
    if (differences.size() > kDifferencesPerCase) {
        std::cout << "  ... and " << differences.size() - kDifferencesPerCase << " more\n";
    }
    return false;
}

// Replaces the stored folder of a case and prints which files changed, byte for byte.
bool refresh(const GoldenCase& c, const Produced& p, const Options& o) {
    const fs::path stored = goldenDir(o) / c.name;
    const FileTree old = storedFiles(stored);
    if (old == p.files) {
        std::cout << "same     " << c.name << "\n";
        return false;
    }
    std::vector<std::string> changed;
    for (const auto& [path, bytes] : p.files) {
        const auto was = old.find(path);
        if (was == old.end()) {
            changed.push_back(path + " (new)");
        } else if (was->second != bytes) {
            changed.push_back(path);
        }
    }
    for (const auto& [path, bytes] : old) {
        if (!p.files.contains(path)) changed.push_back(path + " (gone)");
    }
    fs::remove_all(stored);
    for (const auto& [path, bytes] : p.files) {
        const fs::path file = stored / path;
        fs::create_directories(file.parent_path());
        tivara::test::writeAll(file, bytes);
    }
    std::cout << "CHANGED  " << c.name << "\n";
    for (const std::string& path : changed) std::cout << "  " << path << "\n";
    return true;
}

int usage(const std::string& why) {
    std::cerr << "golden_cases: " << why
              << "\nusage: golden_cases --cli PROGRAM --repo DIR [--refresh] [CASE...]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--cli" || arg == "--repo") && i + 1 < argc) {
            (arg == "--cli" ? o.cli : o.repo) = argv[++i];
        } else if (arg == "--refresh") {
            o.refresh = true;
        } else if (arg.starts_with("-")) {
            return usage("unknown option " + arg);
        } else {
            o.only.push_back(arg);
        }
    }
    if (o.cli.empty() || o.repo.empty()) return usage("--cli and --repo are needed");
    // The cases run in folders of their own.
    o.cli = fs::absolute(o.cli);
    o.repo = fs::absolute(o.repo);

    std::vector<GoldenCase> cases;
    try {
        cases = readCases(goldenDir(o) / "cases.txt");
    } catch (const CaseListError& e) {
        return usage(e.what());
    }
    std::set<std::string> wanted(o.only.begin(), o.only.end());
    for (const GoldenCase& c : cases) wanted.erase(c.name);
    if (!wanted.empty()) return usage("no case named " + *wanted.begin());

    std::size_t ran = 0, failed = 0, differ = 0;
    for (const GoldenCase& c : cases) {
        if (!o.only.empty() && std::find(o.only.begin(), o.only.end(), c.name) == o.only.end()) {
            continue;
        }
        ++ran;
        Produced p;
        try {
            p = run(c, o);
        } catch (const std::exception& e) {
            p.failure = e.what();
        }
        if (!p.failure.empty()) {
            std::cout << "FAILED   " << c.name << ": " << p.failure << "\n";
            ++failed;
        } else if (o.refresh ? refresh(c, p, o) : !check(c, p, o)) {
            ++differ;
        }
    }
    if (o.refresh) {
        std::cout << differ << " of " << ran << " cases changed"
                  << (differ > 0 ? "; review them with git diff tests/golden" : "");
    } else {
        std::cout << differ << " of " << ran << " cases differ from the stored outputs";
    }
    if (failed > 0) std::cout << ", " << failed << " failed";
    std::cout << "\n";
    return failed > 0 || (!o.refresh && differ > 0) ? 1 : 0;
}
