// The random model: Pearson type III, bounded normal draws, accuracy
// distributions and the settings that are refused before any draw.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "sim_test_util.h"
#include "simulation/simulateAccPrec_ET.h"
#include "throws.h"

namespace tivara {
namespace {

// These are population moments of a sample, used to check draws against the wanted mean, sd and
// skewness.
struct Moments {
    double mean = 0, sd = 0, skew = 0, min = 0, max = 0;
};

// The sums are divided by n, not n-1. The skewness is m3 / m2^1.5, so a sample of equal values has
// m2 = 0 and gets skewness 0 instead of a division by zero.
Moments moments(const std::vector<double>& v) {
    Moments m;
    const double n = static_cast<double>(v.size());
    for (double x : v) m.mean += x;
    m.mean /= n;
    double m2 = 0, m3 = 0;
    for (double x : v) {
        const double d = x - m.mean;
        m2 += d * d;
        m3 += d * d * d;
    }
    m2 /= n;
    m3 /= n;
    m.sd = std::sqrt(m2);
    m.skew = m2 > 0 ? m3 / std::pow(m2, 1.5) : 0;
    m.min = *std::min_element(v.begin(), v.end());
    m.max = *std::max_element(v.begin(), v.end());
    return m;
}

// m, s and k are the wanted mean, sd and skewness; the skew tolerance is set per case, wider for
// the larger |k| cases.
struct PearsonCase {
    double m, s, k, skewTolerance;
};

// For k > 0 the draws are bounded below at m - 2s/k: for 0.5, 0.25, 0.6 that is 0.5 - 0.833 =
// -0.333. For k < 0 they are bounded above at m + 2s/|k|. The mean and sd must lie within 0.5% of
// s over a million draws.
TEST(Pearson3, HasTheGivenMeanSdAndSkewnessAndItsBound) {
    const std::vector<PearsonCase> cases = {
        {0.5, 0.25, 0.6, 0.03}, {1.0, 2.0, -1.5, 0.05}, {0.5, 0.25, 0.0, 0.02},
        {3.0, 0.5, 2.0, 0.1},   {-1.0, 0.1, 0.2, 0.02},
    };
    // One engine seeded with 42 serves every case in turn, so the draws depend on the case order
    // and the results are repeatable.
    RandomEngine rng(42);
    for (const auto& c : cases) {
        SCOPED_TRACE("m " + std::to_string(c.m) + " s " + std::to_string(c.s) + " k " +
                     std::to_string(c.k));
        std::vector<double> v(1'000'000);
        for (double& x : v) x = drawPearson3(rng, c.m, c.s, c.k);
        const Moments got = moments(v);
        EXPECT_NEAR(got.mean, c.m, 0.005 * c.s + 1e-9);
        EXPECT_NEAR(got.sd, c.s, 0.005 * c.s);
        EXPECT_NEAR(got.skew, c.k, c.skewTolerance);
        if (c.k > 0) {
            EXPECT_GE(got.min, c.m - 2 * c.s / c.k);
        }
        if (c.k < 0) {
            EXPECT_LE(got.max, c.m + 2 * c.s / -c.k);
        }
    }
}

TEST(Pearson3, ZeroScaleGivesTheLocation) {
    RandomEngine rng(1);
    // With s = 0 the location 0.7 must come back exactly, whatever the skewness.
    for (double k : {0.0, 0.6, -2.0}) EXPECT_EQ(drawPearson3(rng, 0.7, 0.0, k), 0.7);
}

// With 0.5, 0.25 and 0.6 the lower bound is -0.333, below zero, so some accuracies come out at or
// below 0, yet none may fall under the bound.
TEST(Pearson3, DefaultSettingsDrawNonPositiveAccuraciesAboveTheLowerBound) {
    RandomEngine rng(3);
    int nonPositive = 0;
    double lowest = 1;
    for (int i = 0; i < 200'000; ++i) {
        const double a = drawPearson3(rng, 0.5, 0.25, 0.6);
        nonPositive += a <= 0;
        lowest = std::min(lowest, a);
    }
    EXPECT_GT(nonPositive, 0);
    EXPECT_GE(lowest, 0.5 - 2 * 0.25 / 0.6);
}

TEST(NormalClamp, StaysWithinDeviationAndBoundsAndReachesThem) {
    struct Case {
        double mean, sd, maxDev, lo, hi;
    };
    const std::vector<Case> cases = {
        {0.1, 1.0, 0.5, 0.0, INFINITY},   // lower bound and deviation both bite
        {0.3, 0.09, 1.5, 0.0, INFINITY},  // participant precision with the defaults
        {0.5, 1.0, 3.0, 0.2, 0.4},        // an upper bound too
        {-2.0, 1.0, 0.25, -INFINITY, INFINITY},
    };
    RandomEngine rng(7);
    for (const auto& c : cases) {
        SCOPED_TRACE("mean " + std::to_string(c.mean) + " sd " + std::to_string(c.sd));
        // The allowed range is [max(lo, mean - maxDev), min(hi, mean + maxDev)]. For the first
        // case that is [max(0, -0.4), min(inf, 0.6)] = [0, 0.6].
        const double lo = std::max(c.lo, c.mean - c.maxDev);
        const double hi = std::min(c.hi, c.mean + c.maxDev);
        double seenLo = INFINITY, seenHi = -INFINITY;
        for (int i = 0; i < 100'000; ++i) {
            const double x = normalClamp(rng, c.mean, c.sd, c.maxDev, c.lo, c.hi);
            ASSERT_GE(x, lo);
            ASSERT_LE(x, hi);
            seenLo = std::min(seenLo, x);
            seenHi = std::max(seenHi, x);
        }
        // The clamp does not cut more than it should: limits within three standard
        // deviations are reached.
        if (c.mean - lo <= 3 * c.sd) {
            // "Reached" means within 2% of the range's width of the limit.
            EXPECT_LT(seenLo, lo + 0.02 * (hi - lo));
        }
        if (hi - c.mean <= 3 * c.sd) {
            EXPECT_GT(seenHi, hi - 0.02 * (hi - lo));
        }
    }
}

TEST(NormalClamp, AcceptsAValueExactlyAtTheBoundAndRefusesWhatCannotEnd) {
    RandomEngine rng(9);
    // With sd 0 the mean is returned even when it sits exactly on a bound, as with 0.4 between lo
    // = hi = 0.4. A negative sd throws SimulationError.
    EXPECT_EQ(normalClamp(rng, 0.0, 0.0, 1.5, 0.0), 0.0);  // precision 0
    EXPECT_EQ(normalClamp(rng, 0.4, 0.0, 0.0, 0.4, 0.4), 0.4);
    EXPECT_THROW(normalClamp(rng, 1.0, -0.1, 1.5, 0.0), SimulationError);
    // Ten standard deviations below a lower bound that is within the deviation: never passes.
    EXPECT_THROW(normalClamp(rng, -10.0, 1.0, 1.0, 0.0), SimulationError);
}

using simtest::defaultSettings;
using test::mentions;
using test::thrownMessage;

// Uniform spans [accuracy - sd, accuracy + sd) = [-0.5, 1.5). The part at or below 0 is 0.5 of
// that width of 2, so about 25% of draws must be <= 0, and both ends must be nearly reached.
TEST(DrawAccuracy, UniformIsHalfOpenAroundTheAccuracy) {
    Settings s = defaultSettings();
    s.accuracy = 0.5;
    s.sd = 1.0;
    RandomEngine rng(11);
    std::vector<double> v(400'000);
    for (double& x : v) x = drawAccuracy(rng, "Uniform", s);
    const Moments got = moments(v);
    EXPECT_GE(got.min, -0.5);
    EXPECT_LT(got.max, 1.5);
    EXPECT_LT(got.min, -0.49);
    EXPECT_GT(got.max, 1.49);
    EXPECT_NEAR(got.mean, 0.5, 0.01);
    const auto atOrBelowZero = std::count_if(v.begin(), v.end(), [](double x) { return x <= 0; });
    EXPECT_NEAR(static_cast<double>(atOrBelowZero) / v.size(), 0.25, 0.01);
}

// Both distributions must match mean 1.0 and sd 0.4; Gamma draws must also show skewness 0.6 and
// Normal draws 0.
TEST(DrawAccuracy, NormalAndGammaFollowTheirParameters) {
    Settings s = defaultSettings();
    s.accuracy = 1.0;
    s.sd = 0.4;
    RandomEngine rng(12);
    for (const char* name : {"Normal", "Gamma"}) {
        SCOPED_TRACE(name);
        std::vector<double> v(400'000);
        for (double& x : v) x = drawAccuracy(rng, name, s);
        const Moments got = moments(v);
        EXPECT_NEAR(got.mean, 1.0, 0.005);
        EXPECT_NEAR(got.sd, 0.4, 0.005);
        EXPECT_NEAR(got.skew, std::string(name) == "Gamma" ? 0.6 : 0.0, 0.04);
    }
}

TEST(DrawAccuracy, ZeroSdGivesTheAccuracyForEveryDistribution) {
    Settings s = defaultSettings();
    s.sd = 0;
    s.accuracy = 0.8;
    RandomEngine rng(13);
    // With sd 0 every distribution must return the accuracy 0.8 exactly.
    for (const char* name : {"Gamma", "Normal", "Uniform"})
        EXPECT_EQ(drawAccuracy(rng, name, s), 0.8);
}

TEST(DrawAccuracy, NamesAreComparedExactly) {
    RandomEngine rng(14);
    // Distribution names are compared exactly: a different case, a trailing space and empty text
    // are all refused.
    for (const char* name : {"gamma", "NORMAL", "Uniform ", ""}) {
        EXPECT_TRUE(mentions(
            thrownMessage<SimulationError>([&] { drawAccuracy(rng, name, defaultSettings()); }),
            "distribution must be"));
    }
}

// change edits a copy of the default settings, and distribution is passed to checkSettings along
// with them; an empty message means the settings must be accepted.
struct RefusalCase {
    std::string name;
    std::function<void(Settings&)> change;
    std::string distribution;
    std::string message;  // empty: accepted
};

TEST(CheckSettings, RefusesWhatCannotEndAndNamesTheSettingAndLimit) {
    // With two negative factors only fps is expected in the message. For Uniform, accuracy + sd
    // must be above 0: -1 + 0.5 = -0.5 is refused, and so is exactly 0. For Gamma with negative
    // skew, the upper bound accuracy + 2 x sd / |skew| must be above 0. fps and duration of 4e9
    // each give 1.6e19 rows, which must be refused as too large.
    const std::vector<RefusalCase> cases = {
        {"defaults", [](Settings&) {}, "Gamma", ""},
        {"Normal far below 0 passes; the redraw bound handles it",
         [](Settings& s) { s.accuracy = -10, s.sd = 1; }, "Normal", ""},
        {"no participants", [](Settings& s) { s.size = 0; }, "Gamma",
         "sampleSize must be at least 1 (it is 0)"},
        {"negative participants", [](Settings& s) { s.size = -3; }, "Gamma",
         "sampleSize must be at least 1 (it is -3)"},
        {"no runs", [](Settings& s) { s.runs = 0; }, "Gamma",
         "runsPerSample must be at least 1 (it is 0)"},
        {"no fps", [](Settings& s) { s.fps = 0; }, "Gamma", "fps must be at least 1"},
        {"two negative factors", [](Settings& s) { s.fps = -120, s.duration = -1; }, "Gamma",
         "fps must be at least 1"},
        {"no duration", [](Settings& s) { s.duration = 0; }, "Gamma",
         "durationSeconds must be at least 1"},
        {"one sample with spread", [](Settings& s) { s.fps = 1; }, "Gamma",
         "fps x durationSeconds must be at least 2 when precision is above 0.05 degrees"},
        {"one sample without spread", [](Settings& s) { s.fps = 1, s.precision = 0.05; }, "Gamma",
         ""},
        {"rows overflow", [](Settings& s) { s.fps = 4'000'000'000, s.duration = 4'000'000'000; },
         "Gamma", "too large"},
        {"negative sd, Uniform", [](Settings& s) { s.sd = -0.1; }, "Uniform",
         "sd must not be negative (it is -0.1)"},
        {"negative sd, Normal", [](Settings& s) { s.sd = -0.1; }, "Normal",
         "sd must not be negative"},
        {"negative precision", [](Settings& s) { s.precision = -0.3; }, "Gamma",
         "precision must not be negative (it is -0.3)"},
        {"zero sd, zero accuracy", [](Settings& s) { s.sd = 0, s.accuracy = 0; }, "Normal",
         "accuracy must be above 0 when sd is 0 (it is 0.0)"},
        {"zero sd, positive accuracy", [](Settings& s) { s.sd = 0; }, "Normal", ""},
        {"Uniform entirely below 0", [](Settings& s) { s.accuracy = -1, s.sd = 0.5; }, "Uniform",
         "with the Uniform distribution accuracy + sd must be above 0 (it is -0.5)"},
        {"Uniform up to 0", [](Settings& s) { s.accuracy = -0.5, s.sd = 0.5; }, "Uniform",
         "accuracy + sd must be above 0 (it is 0.0)"},
        {"Gamma, negative skew, bounded at or below 0",
         [](Settings& s) { s.accuracy = -1, s.skew = -0.6; }, "Gamma",
         "accuracy + 2 x sd / |skew| must be above 0"},
        {"Gamma, negative skew, bound above 0", [](Settings& s) { s.skew = -0.6; }, "Gamma", ""},
        {"Gamma, positive skew, negative accuracy", [](Settings& s) { s.accuracy = -1; }, "Gamma",
         ""},
        {"unknown distribution", [](Settings&) {}, "Weibull",
         "distribution must be \"Gamma\", \"Normal\" or \"Uniform\" (it is \"Weibull\")"},
        {"distance 0", [](Settings& s) { s.distance = 0; }, "Gamma",
         "distanceSim must be above 0 (it is 0.0)"},
    };
    // Each case starts from fresh defaults; accepted cases only have to not throw and skip the
    // message check.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = defaultSettings();
        c.change(s);
        if (c.message.empty()) {
            EXPECT_NO_THROW(checkSettings(s, c.distribution));
            continue;
        }
        EXPECT_TRUE(mentions(
            thrownMessage<SimulationError>([&] { checkSettings(s, c.distribution); }), c.message));
    }
}

}  // namespace
}  // namespace tivara
