// The random draws of a simulation: bounded normal draws, the Pearson type III
// draw and the participants' accuracy distributions.

#include <cmath>

#include "common/numfmt.h"
#include "common/text.h"
#include "simulation/simulateAccPrec_ET.h"

namespace tivara {

// Six random_device values pass through seed_seq, so the engine's starting state is not limited to
// a single seed value.
RandomEngine unseededEngine() {
    std::random_device device;
    std::seed_seq seq{device(), device(), device(), device(), device(), device()};
    return RandomEngine(seq);
}

// An empty or reversed range, such as a = b = 2, returns a without drawing; NaN bounds do the
// same.
double uniformHalfOpen(RandomEngine& rng, double a, double b) {
    // The generator's canonical value can round up to b: such a draw is repeated.
    if (!(a < b)) return a;
    std::uniform_real_distribution<double> dist(a, b);
    for (;;) {
        const double v = dist(rng);
        if (v < b) return v;
    }
}

// Example of the Gamma check with skew -1 and sd 1: accuracy 0.5 gives 0.5 + 2 = 2.5 and passes,
// while accuracy -3 gives -1 and throws.
void checkDistribution(const Settings& cfg, std::string_view distribution) {
    if (distribution != "Gamma" && distribution != "Normal" && distribution != "Uniform") {
        throw SimulationError(
            "cannot simulate: distribution must be \"Gamma\", \"Normal\" or "
            "\"Uniform\" (it is " +
            inQuotes(distribution) + ")");
    }
    if (cfg.sd < 0) {
        throw SimulationError("cannot simulate: sd must not be negative (it is " +
                              shortestDouble(cfg.sd) + ")");
    }
    if (cfg.sd == 0 && cfg.accuracy <= 0) {
        throw SimulationError("cannot simulate: accuracy must be above 0 when sd is 0 (it is " +
                              shortestDouble(cfg.accuracy) + ")");
    }
    if (distribution == "Uniform" && cfg.accuracy + cfg.sd <= 0) {
        throw SimulationError(
            "cannot simulate: with the Uniform distribution accuracy + sd must be above 0 (it is " +
            shortestDouble(cfg.accuracy + cfg.sd) + ")");
    }
    if (distribution == "Gamma" && cfg.skew < 0) {
        const double upper = cfg.accuracy + 2.0 * cfg.sd / -cfg.skew;
        if (!(upper > 0)) {
            throw SimulationError(
                "cannot simulate: with the Gamma distribution and a negative skew, accuracy + 2 x "
                "sd / |skew| must be above 0 (it is " +
                shortestDouble(upper) + ")");
        }
    }
}

// This rejection-samples up to kMaxClampDraws times. The negated acceptance test also rejects a
// NaN draw, and !(sd >= 0) also rejects a NaN sd.
double normalClamp(RandomEngine& rng, double mean, double sd, double maxDev, double minValue,
                   double maxValue) {
    if (!(sd >= 0)) {
        throw SimulationError("a normal draw needs a standard deviation of at least 0 (it is " +
                              shortestDouble(sd) + ")");
    }
    std::normal_distribution<double> normal(mean, sd);
    for (long long draw = 0; draw < kMaxClampDraws; ++draw) {
        const double x = normal(rng);
        if (!(std::abs(x - mean) > maxDev || x < minValue || x > maxValue)) return x;
    }
    throw SimulationError("no normal draw around " + shortestDouble(mean) + " within " +
                          shortestDouble(maxDev) + " and between " + shortestDouble(minValue) +
                          " and " + shortestDouble(maxValue) + " after " +
                          std::to_string(kMaxClampDraws) + " draws");
}

// g ~ Gamma(4/k², 1) has mean 4/k² and variance 4/k², so g·k/2 − 2/k has mean 0 and variance 1.
// The result therefore has mean m, SD s, and skew of the same sign as k. For example, k = 1 gives
// shape 4.
double drawPearson3(RandomEngine& rng, double m, double s, double k) {
    if (s == 0) return m;
    const double shape = 4.0 / (k * k);
    // A skew so small that the shape overflows is as good as none.
    if (k == 0 || !std::isfinite(shape)) return std::normal_distribution<double>(m, s)(rng);
    const double g = std::gamma_distribution<double>(shape, 1.0)(rng);
    return m + s * (g * k / 2.0 - 2.0 / k);
}

// The settings are checked on every call before drawing. With Uniform, sd is the half-width:
// accuracy ± sd.
double drawAccuracy(RandomEngine& rng, std::string_view distribution, const Settings& cfg) {
    checkDistribution(cfg, distribution);
    if (distribution == "Gamma") return drawPearson3(rng, cfg.accuracy, cfg.sd, cfg.skew);
    if (distribution == "Normal") {
        return std::normal_distribution<double>(cfg.accuracy, cfg.sd)(rng);
    }
    return uniformHalfOpen(rng, cfg.accuracy - cfg.sd, cfg.accuracy + cfg.sd);
}

}  // namespace tivara
