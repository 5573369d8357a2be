#pragma once
// CSV text and default settings for the simulation tests.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "simulation/simulateAccPrec_ET.h"

namespace tivara::simtest {

// The settings of a fresh cfg.ini, converted.
inline Settings defaultSettings() {
    Settings s;
    s.size = 30;
    s.runs = 10;
    s.accuracy = 0.5;
    s.precision = 0.3;
    s.fps = 120;
    s.duration = 1;
    s.distance = 1310;
    s.skew = 0.6;
    s.sd = 0.25;
    s.LRVTrad = {2.0};
    return s;
}

namespace fs = std::filesystem;

inline std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.push_back("");
    return fields;
}

// The lines of a CSV file split at ","; the header is row 0.
inline std::vector<std::vector<std::string>> readCsv(const fs::path& file) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        rows.push_back(splitFields(line));
    }
    return rows;
}

}  // namespace tivara::simtest
