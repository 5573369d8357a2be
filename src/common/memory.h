#pragma once
// What a computation may hold in memory, checked before anything is allocated
// or written, so that huge settings end with a message naming them rather than
// with a crash or an exhausted machine.

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tivara {

// Settings or inputs ask for more memory than the budget allows. The message
// names the settings and the amounts.
class MemoryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Half of the machine's physical memory (sysconf on Linux, GlobalMemoryStatusEx
// on Windows), less where the address space is limited (ulimit -v); 4 GiB
// when neither can be asked. The other half stays for the system, the window
// and what the computation cannot count.
std::uint64_t memoryBudget();

// "1.5 GiB", "12 KiB", "512 bytes".
std::string bytesText(std::uint64_t bytes);

// One factor of a size: a setting by name ("fps") or a count with its noun
// ("8 target points").
struct SizeFactor {
    std::string name;
    std::uint64_t value = 0;
};

// Adds up the buffers of one computation, product by product.
class MemoryPlan {
  public:
    explicit MemoryPlan(std::uint64_t budget = memoryBudget()) : budget_(budget) {}

    // The product of the factors, `bytesEach` bytes per unit, added to what
    // is held. Throws MemoryError when the product overflows or what is held
    // exceeds the budget, in the form "fps × durationSeconds × 8 target points =
    // 18446744073709551624 samples per run is more than this machine can hold
    // (…)". `unit` names one of the product ("samples per run").
    std::uint64_t hold(std::initializer_list<SizeFactor> factors, std::uint64_t bytesEach,
                       std::string_view unit);
    std::uint64_t held() const { return held_; }
    std::uint64_t budget() const { return budget_; }

  private:
    std::uint64_t budget_;
    std::uint64_t held_ = 0;
};

}  // namespace tivara
