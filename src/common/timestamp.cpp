/*
 * Formats a time point as local date and time with strftime, using localtime_s on Windows and
 * localtime_r elsewhere, each filling a tm the caller owns.
 */
#include "common/timestamp.h"

#include <ctime>

namespace tivara {

std::string timeStamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char buf[64];
    const std::size_t n = std::strftime(buf, sizeof buf, "%d.%m.%Y_%H_%M_%S", &local);
    return std::string(buf, n);
}

}  // namespace tivara
