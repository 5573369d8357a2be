#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "common/table.h"

namespace tivara::test {

// The one QApplication of a test program, made on first use (in the child
// process too, when a death test runs).
inline QApplication& ensureApp() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline std::filesystem::path fsPath(const QTemporaryDir& dir) {
    return std::filesystem::path(dir.path().toStdU16String());
}

inline std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::filesystem::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// "\n" in a literal as the platform writes its line ends.
inline std::string withLineEnds(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += platformLineEnd();
        else
            out += c;
    }
    return out;
}

// cfg.ini as a first start leaves it.
inline const char* const kDefaultCfgIni = R"([generalSettings]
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

[settings]
image = 
saveimage = 
openface = 
gazedata = 
targetpoints = 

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

)";

}  // namespace tivara::test
