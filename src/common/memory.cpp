/*
 * Works out how much memory a computation may use and enforces it. memoryBudget takes half the
 * physical memory that physicalMemory reports and, outside Windows, lowers that to half the
 * address-space limit. MemoryPlan::hold adds each requested buffer to a running total and checks
 * it against that budget. bytesText turns byte counts into the amounts its messages show.
 */
#include "common/memory.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/numfmt.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tivara {

namespace {

// Four GiB, used only when the physical memory cannot be read.
constexpr std::uint64_t kFallbackBudget = std::uint64_t{4} << 30;

// Returns 0 when the system gives no answer, which memoryBudget takes as the signal to use the
// fallback.
std::uint64_t physicalMemory() {
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) return status.ullTotalPhys;
    return 0;
#else
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
#endif
}

}  // namespace

std::uint64_t memoryBudget() {
    const std::uint64_t physical = physicalMemory();
    std::uint64_t budget = physical > 0 ? physical / 2 : kFallbackBudget;
#ifndef _WIN32
    rlimit limit{};
    // A finite address-space limit caps the budget at half of it: a 6 GiB limit on a 32 GiB
    // machine gives 3 GiB rather than 16 GiB.
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        budget = std::min<std::uint64_t>(budget, limit.rlim_cur / 2);
    }
#endif
    return budget;
}

std::string bytesText(std::uint64_t bytes) {
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    double value = static_cast<double>(bytes);
    int unit = -1;
    // Bytes of at least 1024 pass the loop at least once, so unit ends between 0 and 5: 1536 bytes
    // gives 1.5 with unit 0, shown as "1.5 KiB".
    while (value >= 1024 && unit < 5) {
        value /= 1024;
        ++unit;
    }
    // One decimal below 10 ("1.5 GiB"), whole numbers above.
    const double shown = value < 10 ? std::round(value * 10) / 10 : std::round(value);
    return shortestNumber(shown) + " " + kUnits[unit];
}

std::uint64_t MemoryPlan::hold(std::initializer_list<SizeFactor> factors, std::uint64_t bytesEach,
                               std::string_view unit) {
    std::string named;
    std::uint64_t product = 1;
    bool overflow = false;
    long double approximate = 1;  // for the message when the product overflows
    // Overflow, once set, stays set through the later factors, while the long double product keeps
    // a rough value for the message even after the exact one has wrapped.
    for (const SizeFactor& f : factors) {
        if (!named.empty()) named += " × ";
        named += f.name;
        overflow = overflow || __builtin_mul_overflow(product, f.value, &product);
        approximate *= static_cast<long double>(f.value);
    }
    std::uint64_t bytes = 0;
    overflow = overflow || __builtin_mul_overflow(product, bytesEach, &bytes);
    std::uint64_t total = 0;
    overflow = overflow || __builtin_add_overflow(held_, bytes, &total);
    // On failure held_ is left as it was, so the total counts only buffers that fitted.
    if (!overflow && total <= budget_) {
        held_ = total;
        return product;
    }
    std::string text = named;
    // A count carries its number in its name ("8 target points"); a setting does not.
    const bool counted =
        factors.size() == 1 && !named.empty() && named[0] >= '0' && named[0] <= '9';
    if (!counted) {
        text += " = ";
        text += approximate < 1.8e19L ? std::to_string(product)
                                      : shortestDouble(static_cast<double>(approximate));
    }
    text += " ";
    text += unit;
    text += " is more than this machine can hold (";
    text += overflow
                ? std::string("beyond any memory")
                : "about " + bytesText(bytes) +
                      (held_ >= (std::uint64_t{1} << 20) ? " on top of " + bytesText(held_) : "");
    text += "; it allows about " + bytesText(budget_) + ")";
    throw MemoryError(text);
}

}  // namespace tivara
