#pragma once

#include <chrono>
#include <string>

namespace tivara {

// Local date and time as "%d.%m.%Y_%H_%M_%S", e.g. "15.12.2026_14_03_59".
std::string timeStamp(
    std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

}  // namespace tivara
