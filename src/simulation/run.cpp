// One run: a cloud of gaze samples around every target point, each within
// the tolerances of the run's accuracy and precision, and their AOI codes.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/numfmt.h"
#include "geometry/voronoi_functions.h"
#include "simulation/simulateAccPrec_ET.h"

namespace tivara {

namespace {

constexpr double kDirectionStep = std::numbers::pi / 6.0;

// Measured values of one cloud of gaze samples.
struct CloudMeasure {
    double meanX = 0, meanY = 0;
    double accuracy = 0, precision = 0;  // degrees
};

CloudMeasure measureCloud(const double* xs, const double* ys, std::size_t samples, Point target,
                          const ViewingScale& viewing) {
    const double count = static_cast<double>(samples);
    double sumX = 0, sumY = 0;
    for (std::size_t s = 0; s < samples; ++s) {
        sumX += xs[s];
        sumY += ys[s];
    }
    CloudMeasure m;
    m.meanX = sumX / count;
    m.meanY = sumY / count;
    double ssX = 0, ssY = 0;
    for (std::size_t s = 0; s < samples; ++s) {
        const double dx = xs[s] - m.meanX;
        const double dy = ys[s] - m.meanY;
        ssX += dx * dx;
        ssY += dy * dy;
    }
    const double ox = m.meanX - target.x;
    const double oy = m.meanY - target.y;
    m.accuracy = pxToDeg(std::sqrt(ox * ox + oy * oy), viewing);
    m.precision = pxToDeg(std::sqrt(ssX / count + ssY / count), viewing);
    return m;
}

// What every cloud of one run is drawn to.
struct CloudTarget {
    double accuracy = 0, precision = 0;  // degrees
    double offsetPx = 0;                 // the run accuracy in pixels
    double spreadPx = 0;                 // of each coordinate
    ViewingScale viewing;
    std::size_t samples = 0;
};

// Draws clouds around `target` into xs and ys until one lies within both
// tolerances; `phi` wanders from attempt to attempt and keeps the last value.
// `normal` is the run's standard normal distribution. Returns the cloud's measure.
CloudMeasure drawAcceptedCloud(RandomEngine& rng, std::normal_distribution<double>& normal,
                               const CloudTarget& want, Point target, std::size_t targetIndex,
                               double& phi, double* xs, double* ys) {
    for (long long attempt = 0; attempt < kMaxCloudAttempts; ++attempt) {
        const double rho = uniformHalfOpen(rng, 0.9 * want.offsetPx, 1.1 * want.offsetPx);
        phi = uniformHalfOpen(rng, phi - kDirectionStep, phi + kDirectionStep);
        const double cx = target.x + std::cos(phi) * rho;
        const double cy = target.y + std::sin(phi) * rho;
        for (std::size_t s = 0; s < want.samples; ++s) xs[s] = cx + want.spreadPx * normal(rng);
        for (std::size_t s = 0; s < want.samples; ++s) ys[s] = cy + want.spreadPx * normal(rng);

        const CloudMeasure m = measureCloud(xs, ys, want.samples, target, want.viewing);
        if (std::abs(m.accuracy - want.accuracy) <= kCloudTolerance &&
            std::abs(m.precision - want.precision) <= kCloudTolerance) {
            return m;
        }
    }
    throw SimulationError("target point " + std::to_string(targetIndex + 1) +
                          ": no gaze sample cloud within 0.05 degrees of accuracy " +
                          shortestDouble(want.accuracy) + " and precision " +
                          shortestDouble(want.precision) + " after " +
                          std::to_string(kMaxCloudAttempts) + " attempts");
}

// Face ellipse flags, then the AOI codes for every radius against the first
// four target points.
void classifySamples(RunResult& r, std::span<const Point> lm, const Settings& cfg,
                     const std::optional<FaceEllipse>& faceEllipse) {
    const std::size_t count = r.samples * r.targets;
    if (faceEllipse) {
        for (std::size_t i = 0; i < count; ++i) {
            r.ellipse[i] = inEllipse(faceEllipse->center, faceEllipse->radX, faceEllipse->radY,
                                     {r.x[i], r.y[i]})
                               ? 1
                               : 0;
        }
    }
    const std::span<const Point> aoiPoints = aoiTargets(lm);
    r.aoi.reserve(cfg.LRVTrad.size());
    for (double radius : cfg.LRVTrad) {
        const double maxDist = degToPx(radius, cfg.viewing());
        std::vector<std::int8_t> codes(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Without the face ellipse every flag is 0, so every miss becomes -1.
            codes[i] = static_cast<std::int8_t>(
                runAOICode(aoiPoints, {r.x[i], r.y[i]}, maxDist, r.ellipse[i] != 0));
        }
        r.aoi.push_back(std::move(codes));
    }
}

}  // namespace

RunResult simulateAccPrec(RandomEngine& rng, double runAccuracy, double runPrecision,
                          double direction, std::span<const Point> lm, const Settings& cfg,
                          const std::optional<FaceEllipse>& faceEllipse) {
    if (cfg.samplesPerRun() < 1) {
        throw SimulationError("fps x durationSeconds must be at least 1");
    }
    // A single sample has no spread: waiting for its cloud would only run into the bound.
    if (cfg.samplesPerRun() == 1 && runPrecision > kCloudTolerance && !lm.empty()) {
        throw SimulationError(
            "target point 1: one sample per run (fps x durationSeconds = 1) "
            "cannot show the run precision of " +
            shortestDouble(runPrecision) + " degrees");
    }
    RunResult r;
    const auto S = static_cast<std::size_t>(cfg.samplesPerRun());
    const std::size_t n = lm.size();
    r.samples = S;
    r.targets = n;
    r.x.resize(S * n);
    r.y.resize(S * n);
    r.ellipse.assign(S * n, 0);
    r.meanX.resize(n);
    r.meanY.resize(n);

    CloudTarget want;
    want.accuracy = runAccuracy;
    want.precision = runPrecision;
    want.viewing = cfg.viewing();
    want.offsetPx = degToPx(runAccuracy, want.viewing);
    want.spreadPx = degToPx(runPrecision, want.viewing) / std::sqrt(2.0);
    want.samples = S;
    std::normal_distribution<double> normal(0.0, 1.0);

    double phi = direction;
    for (std::size_t t = 0; t < n; ++t) {
        const CloudMeasure m = drawAcceptedCloud(rng, normal, want, lm[t], t, phi,
                                                 r.x.data() + t * S, r.y.data() + t * S);
        r.meanX[t] = m.meanX;
        r.meanY[t] = m.meanY;
    }
    classifySamples(r, lm, cfg, faceEllipse);
    return r;
}

std::span<const Point> aoiTargets(std::span<const Point> lm) {
    // Only the first four target points are AOIs; later ones still get samples.
    return lm.first(std::min<std::size_t>(lm.size(), 4));
}

int runAOICode(std::span<const Point> aoiPoints, Point sample, double radiusPx,
               bool insideEllipse) {
    const int code = inLRVT(aoiPoints, sample, radiusPx);
    return code == 0 && !insideEllipse ? -1 : code;
}

}  // namespace tivara
