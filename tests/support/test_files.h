#pragma once
// What the tests of every folder need around files: a temporary folder, whole
// files read and written, the working folder, the default cfg.ini and running a
// program as a user would.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/table.h"

namespace tivara::test {

// A fresh folder under the system's temporary folder, removed with everything
// in it afterwards. The process id, a random number and a counter keep the names
// of parallel test programs apart.
class TempDir {
  public:
    TempDir() {
        static std::atomic<unsigned> counter{0};
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("tivara-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()) + "-" +
                 std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// The bytes of a file; empty when it cannot be read.
inline std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

// "\n" in a literal as the platform writes its line ends.
inline std::string withLineEnds(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += platformLineEnd();
        } else {
            out += c;
        }
    }
    return out;
}

// The lines of a text, line ends (LF or CRLF) removed.
inline std::vector<std::string> textLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(std::move(line));
        start = end + 1;
    }
    return out;
}

// The fenced block after the line "<!-- example: NAME -->" of a Markdown
// text (docs/metrics.md), or empty text.
inline std::string exampleBlock(const std::string& markdown, const std::string& name) {
    const std::size_t at = markdown.find("<!-- example: " + name + " -->");
    if (at == std::string::npos) return {};
    const std::size_t open = markdown.find("```", at);
    if (open == std::string::npos) return {};
    const std::size_t start = markdown.find('\n', open) + 1;
    return markdown.substr(start, markdown.find("```", start) - start);
}

// The names of the entries of a folder, sorted; none when the folder is missing.
inline std::vector<std::string> folderNames(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every file below a folder, by its path below it ("a/b.csv"), with its bytes.
inline std::map<std::string, std::string> filesBelow(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (e.is_regular_file()) {
            files[std::filesystem::relative(e.path(), dir).generic_string()] = readAll(e.path());
        }
    }
    return files;
}

// Works in another folder until the end of the scope.
class CwdGuard {
  public:
    explicit CwdGuard(const std::filesystem::path& to) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(to);
    }
    ~CwdGuard() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }
    CwdGuard(const CwdGuard&) = delete;
    CwdGuard& operator=(const CwdGuard&) = delete;

  private:
    std::filesystem::path old_;
};

// How a program ended and what it printed; status -1 when it did not exit normally.
struct CommandRun {
    int status = -1;
    std::string out, err;
};

// The path a command printed as its one line of standard output.
inline std::filesystem::path printedPath(const CommandRun& run) {
    std::string line = run.out;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// `text` as one word for the shell.
inline std::string shellQuoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += '\'';
    return out;
}

// Runs a shell command line in `dir` with empty input. Its output is caught in a
// folder of its own, so `dir` holds only what the command wrote there.
inline CommandRun runInFolder(const std::filesystem::path& dir, const std::string& commandLine) {
    const TempDir capture;
    const std::filesystem::path out = capture / "out";
    const std::filesystem::path err = capture / "err";
    std::string command = "cd ";
    command += shellQuoted(dir.string());
    command += " && ";
    command += commandLine;
    command += " </dev/null >";
    command += shellQuoted(out.string());
    command += " 2>";
    command += shellQuoted(err.string());
    const int raw = std::system(command.c_str());
    CommandRun run;
    run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readAll(out);
    run.err = readAll(err);
    return run;
}

// Runs `program` in `dir` with each argument passed as it is.
inline CommandRun runProgram(const std::filesystem::path& dir, std::string_view program,
                             const std::vector<std::string>& args) {
    std::string commandLine = shellQuoted(program);
    for (const std::string& arg : args) {
        commandLine += ' ';
        commandLine += shellQuoted(arg);
    }
    return runInFolder(dir, commandLine);
}

// cfg.ini as a first start leaves it.
inline constexpr const char* kDefaultCfgIni = R"([generalSettings]
title = Title
axis = 1
xlim = 
ylim = 

[dataSettings]
alpha = 1.0
color = #000000
size = 5
delimiter = ,
xcolumn = X
ycolumn = Y
origincolumn = Original_AOI
decimal = 
coordinates = 
validcolumn = 
validvalue = 
missingvalues = 

[settings]
image = 
saveimage = 
openface = 
gazedata = 
targetpoints = 
landmarktimeout = 120

[aoiSettings]
color = #000000
colorellipse = #000000
colorcenterpoints = #000000
lefteye = 1
righteye = 1
nose = 1
mouth = 1
forehead = 1
ellipse = 1
radius = 2
linewidth = 1
centersize = 5
distanceaoi = 131

[simulation]
lefteye = 1
righteye = 1
nose = 1
mouth = 1
forehead = 1

[simulationSettings]
samplesize = 30
runspersample = 10
accuracy = 0.5
sd = 0.25
precision = 0.3
skew = 0.6
fps = 120
durationseconds = 1
distribution = Gamma
distancesim = 131

[analyzeSettings]
radiusanalyze = 2.0

[display]
screenwidthmm = 
screenheightmm = 
screenwidthpx = 
screenheightpx = 
imagex = 
imagey = 
imagewidth = 

)";

}  // namespace tivara::test
