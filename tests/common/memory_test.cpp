// The memory budget: products checked for overflow and against the budget
// before anything is allocated, with messages that name the settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/memory.h"
#include "throws.h"

namespace tivara {
namespace {

using test::thrownMessage;

// One mebibyte, 2^20 bytes.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

TEST(MemoryPlan, HoldsWhatFitsAndAddsItUp) {
    MemoryPlan plan(10 * kMiB);
    // hold returns the product of the factor values, 120 × 1 × 5 = 600, and adds 600 × 18 bytes to
    // held.
    EXPECT_EQ(plan.hold({{"fps", 120}, {"durationSeconds", 1}, {"5 target points", 5}}, 18,
                        "samples per run"),
              600u);
    EXPECT_EQ(plan.held(), 600u * 18);
    // A zero factor gives 0 and holds nothing, without throwing.
    EXPECT_EQ(plan.hold({{"sampleSize", 0}}, 8, "accuracies"), 0u);
    // Together past the budget, though each alone would fit.
    plan.hold({{"a", 6}}, kMiB, "blocks");
    EXPECT_EQ(thrownMessage<MemoryError>([&] {
                  // 6 MiB are held, and 5 more would make 11 MiB against a 10 MiB budget.
                  plan.hold({{"b", 5}}, kMiB, "blocks");
              }),
              "b = 5 blocks is more than this machine can hold (about 5 MiB on top of 6 MiB; it "
              "allows about 10 MiB)");
}

TEST(MemoryPlan, MessagesNameTheSettingsAndTheProduct) {
    struct Case {
        const char* name;
        std::initializer_list<SizeFactor> factors;
        std::uint64_t bytesEach;
        std::string message;
    };
    // fps 2305843009213693953 × 8 wraps around 2^64 to 8: the sizes once did.
    const Case cases[] = {
        {"overflow",
         {{"fps", 2305843009213693953u}, {"durationSeconds", 1}, {"8 target points", 8}},
         18,
         "fps × durationSeconds × 8 target points = 1.8446744073709552e+19 samples per run is "
         "more than this machine can hold (beyond any memory; it allows about 1 GiB)"},
        {"bytes overflow",
         {{"fps", std::uint64_t{1} << 62}},
         8,
         "fps = 4611686018427387904 samples per run is more than this machine can hold (beyond "
         "any memory; it allows about 1 GiB)"},
        {"past the budget",
         {{"fps", 1000000}, {"durationSeconds", 60}, {"5 target points", 5}},
         18,
         "fps × durationSeconds × 5 target points = 300000000 samples per run is more than this "
         "machine can hold (about 5 GiB; it allows about 1 GiB)"},
        {"a count",
         {{"1000000 target points", 1000000}},
         128 * 1024,
         "1000000 target points samples per run is more than this machine can hold (about 122 "
         "GiB; it allows about 1 GiB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPlan plan(1024 * kMiB);
        EXPECT_EQ(thrownMessage<MemoryError>(
                      [&] { plan.hold(c.factors, c.bytesEach, "samples per run"); }),
                  c.message);
        // A refused hold adds nothing to held.
        EXPECT_EQ(plan.held(), 0u);
    }
}

TEST(MemoryPlan, BytesInWordsAndABudgetOfThisMachine) {
    EXPECT_EQ(bytesText(512), "512 bytes");
    // 1536 bytes is 1.5 × 1024, so "1.5 KiB".
    EXPECT_EQ(bytesText(1536), "1.5 KiB");
    EXPECT_EQ(bytesText(300 * kMiB), "300 MiB");
    EXPECT_EQ(bytesText(std::uint64_t{12} << 30), "12 GiB");
    // Only a lower bound is checked, since the budget depends on the machine.
    EXPECT_GE(memoryBudget(), 64 * kMiB);
}

}  // namespace
}  // namespace tivara
