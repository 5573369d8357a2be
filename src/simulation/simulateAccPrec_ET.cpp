#include "simulation/simulateAccPrec_ET.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "common/numfmt.h"
#include "common/table.h"
#include "config/paths.h"
#include "config/settings.h"
#include "config/targetpoints.h"
#include "geometry/landmarks.h"
#include "geometry/voronoi_functions.h"

namespace tivara {

namespace {

constexpr double kTolerance = 0.05;  // degrees, for accuracy and precision alike
constexpr double kDirectionStep = std::numbers::pi / 6.0;

std::string num(double value) {
    return shortestDouble(value);
}

// [a, b): the generator's canonical value can round up to b, so such a draw is repeated.
double uniformHalfOpen(RandomEngine& rng, double a, double b) {
    if (!(a < b)) return a;
    std::uniform_real_distribution<double> dist(a, b);
    for (;;) {
        const double v = dist(rng);
        if (v < b) return v;
    }
}

// Limits of the distribution alone; the other settings are checked once in checkSettings.
void checkDistribution(const Settings& cfg, std::string_view distribution) {
    if (distribution != "Gamma" && distribution != "Normal" && distribution != "Uniform") {
        throw SimulationError(
            "cannot simulate: distribution must be \"Gamma\", \"Normal\" or "
            "\"Uniform\" (it is \"" +
            std::string(distribution) + "\")");
    }
    if (cfg.sd < 0) {
        throw SimulationError("cannot simulate: sd must not be negative (it is " + num(cfg.sd) +
                              ")");
    }
    if (cfg.sd == 0 && cfg.accuracy <= 0) {
        throw SimulationError("cannot simulate: accuracy must be above 0 when sd is 0 (it is " +
                              num(cfg.accuracy) + ")");
    }
    if (distribution == "Uniform" && cfg.accuracy + cfg.sd <= 0) {
        throw SimulationError(
            "cannot simulate: with the Uniform distribution accuracy + sd must be above 0 (it is " +
            num(cfg.accuracy + cfg.sd) + ")");
    }
    if (distribution == "Gamma" && cfg.skew < 0) {
        const double upper = cfg.accuracy + 2.0 * cfg.sd / -cfg.skew;
        if (!(upper > 0)) {
            throw SimulationError(
                "cannot simulate: with the Gamma distribution and a negative skew, accuracy + 2 x "
                "sd / |skew| must be above 0 (it is " +
                num(upper) + ")");
        }
    }
}

std::string simText(const Config& config, std::string_view key) {
    return config.value("simulationSettings", key);
}

// Marks the state busy for the length of one simulation.
class RunningGuard {
  public:
    explicit RunningGuard(SimulationState& state) : state_(state) {
        if (state_.running) throw SimulationError("a simulation is already running");
        state_.running = true;
    }
    ~RunningGuard() { state_.running = false; }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;

  private:
    SimulationState& state_;
};

void report(const ProgressCallback& progress, long long i, long long max) {
    if (progress) progress(i, max);
}

// What stays on disk when a simulation ends early, for the error message.
struct WrittenFiles {
    std::filesystem::path snapshot;
    std::filesystem::path resultDir;
    long long firstVpn = 1;
    long long participantFiles = 0;

    std::string describe() const {
        std::string text = "; written so far: the snapshot in " + pathText(snapshot);
        if (!resultDir.empty()) {
            if (participantFiles == 0) {
                text += " and the empty folder " + pathText(resultDir.filename());
            } else {
                text += " and vpn" + std::to_string(firstVpn) + ".csv";
                if (participantFiles > 1) {
                    text += " to vpn" + std::to_string(firstVpn + participantFiles - 1) + ".csv";
                }
                text += " in " + pathText(resultDir.filename());
            }
        }
        return text;
    }
};

std::filesystem::path runSimulation(ConfigStore& store, SimulationState& state, RandomEngine& rng,
                                    const ProgressCallback& progress, const TargetPoints& lmArr,
                                    long long vpnNrStart) {
    WrittenFiles written;
    written.firstVpn = vpnNrStart;
    written.snapshot = saveSession(store, lmArr);

    std::string where;
    try {
        const std::vector<Point> lm = lmArr.xy();
        const Settings cfg = readSettings(store);
        checkSettings(cfg, simText(store.config, "distribution"));

        createOutputDir(state, written.snapshot, cfg.accuracy, cfg.precision);
        written.resultDir = state.resultDir;

        std::vector<double> accuracies(static_cast<std::size_t>(cfg.size));
        {
            const std::string distribution = simText(store.config, "distribution");
            for (double& a : accuracies) a = drawAccuracy(rng, distribution, cfg);
        }

        const std::size_t n = lm.size();
        const auto runs = static_cast<std::size_t>(cfg.runs);
        std::vector<std::vector<double>> fixX, fixY;
        fixX.reserve(accuracies.size());
        fixY.reserve(accuracies.size());
        std::vector<RunResult> results(runs);

        report(progress, 0, cfg.size);
        for (long long i = 0; i < cfg.size; ++i) {
            const double direction = uniformHalfOpen(rng, 0.0, 2.0 * std::numbers::pi);
            const long long vpn = vpnNrStart + i;
            state.currentParticipant = vpn;
            where = "participant " + std::to_string(vpn);

            double accuracy = accuracies[static_cast<std::size_t>(i)];
            for (long long redraws = 0; accuracy <= 0; ++redraws) {
                if (redraws == kMaxAccuracyRedraws) {
                    throw SimulationError("no accuracy above 0 after " +
                                          std::to_string(kMaxAccuracyRedraws) + " draws from the " +
                                          simText(store.config, "distribution") +
                                          " distribution (accuracy " + num(cfg.accuracy) + ", sd " +
                                          num(cfg.sd) + ")");
                }
                accuracy = drawAccuracy(rng, simText(store.config, "distribution"), cfg);
            }
            const double precision = normalClamp(rng, cfg.precision, 0.3 * cfg.precision, 1.5, 0);

            std::vector<double> fx(n, 0.0), fy(n, 0.0);
            for (std::size_t j = 0; j < runs; ++j) {
                where = "participant " + std::to_string(vpn) + ", run " + std::to_string(j + 1);
                const double runAccuracy = normalClamp(rng, accuracy, 0.15 * accuracy, 3, 0);
                const double runPrecision = normalClamp(rng, precision, 0.15 * precision, 1.5, 0);
                results[j] =
                    simulateAccPrec(rng, runAccuracy, runPrecision, direction, lm, cfg, state);
                if (state.onRun) {
                    state.onRun(vpn, static_cast<long long>(j + 1), runAccuracy, runPrecision);
                }
                for (std::size_t t = 0; t < n; ++t) {
                    fx[t] += results[j].meanX[t];
                    fy[t] += results[j].meanY[t];
                }
            }
            for (std::size_t t = 0; t < n; ++t) {
                fx[t] /= static_cast<double>(runs);
                fy[t] /= static_cast<double>(runs);
            }
            fixX.push_back(std::move(fx));
            fixY.push_back(std::move(fy));

            report(progress, i + 1, cfg.size);
            where = "participant " + std::to_string(vpn);
            saveSimulatedDataAgg(state.resultDir, vpn, results, cfg, n);
            ++written.participantFiles;
        }

        where = "FixationPoints.csv";
        getFixationPoints(state.resultDir, fixX, fixY, vpnNrStart, n);
        report(progress, 2, 1);
        return state.resultDir;
    } catch (const std::bad_alloc&) {
        throw SimulationError((where.empty() ? "" : where + ": ") +
                              "not enough memory for these settings" + written.describe());
    } catch (const std::exception& e) {
        throw SimulationError((where.empty() ? "" : where + ": ") + e.what() + written.describe());
    }
}

}  // namespace

Settings readSettings(const ConfigStore& store) {
    const Config& c = store.config;
    Settings cfg;
    cfg.size = toWholeNumber(simText(c, "sampleSize"), "sampleSize");
    cfg.runs = toWholeNumber(simText(c, "runsPerSample"), "runsPerSample");
    cfg.accuracy = toDecimalNumber(simText(c, "accuracy"), "accuracy");
    cfg.precision = toDecimalNumber(simText(c, "precision"), "precision");
    cfg.fps = toWholeNumber(simText(c, "fps"), "fps");
    cfg.duration = toWholeNumber(simText(c, "durationSeconds"), "durationSeconds");
    cfg.distance = toDecimalNumber(simText(c, "distanceSim"), "distanceSim") * 10.0;
    cfg.skew = toDecimalNumber(simText(c, "skew"), "skew");
    cfg.sd = toDecimalNumber(simText(c, "sd"), "sd");
    cfg.LRVTrad = store.getRadiusAOI();
    return cfg;
}

void checkSettings(const Settings& cfg, std::string_view distribution) {
    auto atLeastOne = [](long long value, std::string_view key) {
        if (value < 1) {
            throw SimulationError("cannot simulate: " + std::string(key) +
                                  " must be at least 1 (it is " + std::to_string(value) + ")");
        }
    };
    atLeastOne(cfg.size, "sampleSize");
    atLeastOne(cfg.runs, "runsPerSample");
    atLeastOne(cfg.fps, "fps");
    atLeastOne(cfg.duration, "durationSeconds");
    long long samples = 0, rows = 0;
    if (__builtin_mul_overflow(cfg.fps, cfg.duration, &samples) ||
        __builtin_mul_overflow(samples, cfg.runs, &rows)) {
        throw SimulationError(
            "cannot simulate: runsPerSample x fps x durationSeconds is too large");
    }

    if (cfg.precision < 0) {
        throw SimulationError("cannot simulate: precision must not be negative (it is " +
                              num(cfg.precision) + ")");
    }
    // One sample has no spread, so its cloud can only pass a precision within the tolerance.
    if (samples < 2 && cfg.precision > kTolerance) {
        throw SimulationError(
            "cannot simulate: fps x durationSeconds must be at least 2 when precision is above "
            "0.05 degrees (it is " +
            std::to_string(samples) + ")");
    }
    if (!(cfg.distance > 0)) {
        throw SimulationError("cannot simulate: distanceSim must be above 0 (it is " +
                              num(cfg.distance / 10.0) + ")");
    }
    checkDistribution(cfg, distribution);
}

AOIs::AOIs(const std::array<Point, 4>& landmarks)
    : lefteye(landmarks[0]), righteye(landmarks[1]), nose(landmarks[2]), mouth(landmarks[3]) {}

std::vector<Point> getLMtoSimulate(const AOIs& landmarks, const vCfg& simCfg) {
    std::vector<Point> points;
    if (simCfg.lefteye == "1") points.push_back(landmarks.lefteye);
    if (simCfg.righteye == "1") points.push_back(landmarks.righteye);
    if (simCfg.nose == "1") points.push_back(landmarks.nose);
    if (simCfg.mouth == "1") points.push_back(landmarks.mouth);
    if (simCfg.forehead == "1") points.push_back(landmarks.forehead);
    return points;
}

double normalClamp(RandomEngine& rng, double mean, double sd, double maxDev, double minValue,
                   double maxValue) {
    if (!(sd >= 0)) {
        throw SimulationError("a normal draw needs a standard deviation of at least 0 (it is " +
                              num(sd) + ")");
    }
    std::normal_distribution<double> normal(mean, sd);
    for (long long draw = 0; draw < kMaxClampDraws; ++draw) {
        const double x = normal(rng);
        if (!(std::abs(x - mean) > maxDev || x < minValue || x > maxValue)) return x;
    }
    throw SimulationError("no normal draw around " + num(mean) + " within " + num(maxDev) +
                          " and between " + num(minValue) + " and " + num(maxValue) + " after " +
                          std::to_string(kMaxClampDraws) + " draws");
}

double drawPearson3(RandomEngine& rng, double m, double s, double k) {
    if (s == 0) return m;
    const double shape = 4.0 / (k * k);
    // A skew so small that the shape overflows is as good as none.
    if (k == 0 || !std::isfinite(shape)) return std::normal_distribution<double>(m, s)(rng);
    const double g = std::gamma_distribution<double>(shape, 1.0)(rng);
    return m + s * (g * k / 2.0 - 2.0 / k);
}

double drawAccuracy(RandomEngine& rng, std::string_view distribution, const Settings& cfg) {
    checkDistribution(cfg, distribution);
    if (distribution == "Gamma") return drawPearson3(rng, cfg.accuracy, cfg.sd, cfg.skew);
    if (distribution == "Normal") {
        return std::normal_distribution<double>(cfg.accuracy, cfg.sd)(rng);
    }
    return uniformHalfOpen(rng, cfg.accuracy - cfg.sd, cfg.accuracy + cfg.sd);
}

RunResult simulateAccPrec(RandomEngine& rng, double runAccuracy, double runPrecision,
                          double direction, std::span<const Point> lm, const Settings& cfg,
                          const SimulationState& state) {
    if (cfg.samplesPerRun() < 1) {
        throw SimulationError("fps x durationSeconds must be at least 1");
    }
    // A single sample has no spread: waiting for its cloud would only run into the bound.
    if (cfg.samplesPerRun() == 1 && runPrecision > kTolerance && !lm.empty()) {
        throw SimulationError(
            "target point 1: one sample per run (fps x durationSeconds = 1) "
            "cannot show the run precision of " +
            num(runPrecision) + " degrees");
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

    const double A = degToPx(runAccuracy, cfg.distance);
    const double P = degToPx(runPrecision, cfg.distance);
    const double spread = P / std::sqrt(2.0);
    const double count = static_cast<double>(S);
    std::normal_distribution<double> normal(0.0, 1.0);

    double phi = direction;
    for (std::size_t t = 0; t < n; ++t) {
        const Point target = lm[t];
        double* xs = r.x.data() + t * S;
        double* ys = r.y.data() + t * S;
        double meanX = 0, meanY = 0;
        for (long long attempt = 0;; ++attempt) {
            if (attempt == kMaxCloudAttempts) {
                throw SimulationError("target point " + std::to_string(t + 1) +
                                      ": no gaze sample cloud within 0.05 "
                                      "degrees of accuracy " +
                                      num(runAccuracy) + " and precision " + num(runPrecision) +
                                      " after " + std::to_string(kMaxCloudAttempts) + " attempts");
            }
            const double rho = uniformHalfOpen(rng, 0.9 * A, 1.1 * A);
            phi = uniformHalfOpen(rng, phi - kDirectionStep, phi + kDirectionStep);
            const double cx = target.x + std::cos(phi) * rho;
            const double cy = target.y + std::sin(phi) * rho;
            for (std::size_t s = 0; s < S; ++s) xs[s] = cx + spread * normal(rng);
            for (std::size_t s = 0; s < S; ++s) ys[s] = cy + spread * normal(rng);

            double sumX = 0, sumY = 0;
            for (std::size_t s = 0; s < S; ++s) {
                sumX += xs[s];
                sumY += ys[s];
            }
            meanX = sumX / count;
            meanY = sumY / count;
            double ssX = 0, ssY = 0;
            for (std::size_t s = 0; s < S; ++s) {
                const double dx = xs[s] - meanX;
                const double dy = ys[s] - meanY;
                ssX += dx * dx;
                ssY += dy * dy;
            }
            const double ox = meanX - target.x;
            const double oy = meanY - target.y;
            const double accuracy = pxToDeg(std::sqrt(ox * ox + oy * oy), cfg.distance);
            const double precision = pxToDeg(std::sqrt(ssX / count + ssY / count), cfg.distance);
            if (std::abs(accuracy - runAccuracy) <= kTolerance &&
                std::abs(precision - runPrecision) <= kTolerance) {
                break;
            }
        }
        r.meanX[t] = meanX;
        r.meanY[t] = meanY;
    }

    // Only the first four target points are AOIs; later ones still get samples.
    const std::span<const Point> aoiPoints = lm.first(std::min<std::size_t>(n, 4));
    if (state.createEllipse) {
        for (std::size_t i = 0; i < S * n; ++i) {
            r.ellipse[i] =
                inEllipse(state.center, state.rMin, state.rMax, {r.x[i], r.y[i]}) ? 1 : 0;
        }
    }
    r.aoi.reserve(cfg.LRVTrad.size());
    for (double radius : cfg.LRVTrad) {
        const double maxDist = degToPx(radius, cfg.distance);
        std::vector<std::int8_t> codes(S * n);
        for (std::size_t i = 0; i < S * n; ++i) {
            const int code = inLRVT(aoiPoints, {r.x[i], r.y[i]}, maxDist);
            // Without the face ellipse every flag is 0, so every miss becomes -1.
            codes[i] = static_cast<std::int8_t>(code == 0 && r.ellipse[i] == 0 ? -1 : code);
        }
        r.aoi.push_back(std::move(codes));
    }
    return r;
}

std::string foundAOIColumn(double radius) {
    return "Found_AOI_rad_" + num(radius);
}

std::string resultFolderName(double accuracy, double precision) {
    return "acc" + num(accuracy) + "_prec" + num(precision);
}

std::filesystem::path createOutputDir(SimulationState& state, const std::filesystem::path& saveDir,
                                      double accuracy, double precision) {
    const std::filesystem::path dir = saveDir / resultFolderName(accuracy, precision);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        throw SimulationError("cannot make the result folder " + pathText(dir) + ": " +
                              ec.message());
    }
    state.resultDir = dir;
    return dir;
}

void saveSimulatedDataAgg(const std::filesystem::path& dir, long long vpnNr,
                          std::span<const RunResult> runs, const Settings& cfg,
                          std::size_t targetCount) {
    // Every column but X and Y holds a small whole number: format those once.
    static const std::array<std::string, 6> codeText = {"-1.0", "0.0", "1.0", "2.0", "3.0", "4.0"};
    const std::string vpnText = num(static_cast<double>(vpnNr));
    std::vector<std::string> runText;
    for (std::size_t j = 0; j < runs.size(); ++j)
        runText.push_back(num(static_cast<double>(j + 1)));

    std::vector<std::string> header = {"vpn", "run", "X", "Y", "Original_AOI", "Ellipse"};
    for (double radius : cfg.LRVTrad) header.push_back(foundAOIColumn(radius));

    TableWriter out(dir / ("vpn" + std::to_string(vpnNr) + ".csv"));
    out.header(header);
    for (std::size_t t = 0; t < targetCount; ++t) {
        const std::string targetText = num(static_cast<double>(t + 1));
        for (std::size_t j = 0; j < runs.size(); ++j) {
            const RunResult& run = runs[j];
            for (std::size_t s = 0; s < run.samples; ++s) {
                const std::size_t i = run.at(s, t);
                out.text(vpnText);
                out.text(runText[j]);
                out.number(run.x[i]);
                out.number(run.y[i]);
                out.text(targetText);
                out.text(codeText[run.ellipse[i] + 1]);
                for (const auto& codes : run.aoi) out.text(codeText[codes[i] + 1]);
                out.endRow();
            }
        }
    }
    out.commit();
}

void getFixationPoints(const std::filesystem::path& dir,
                       const std::vector<std::vector<double>>& fixX,
                       const std::vector<std::vector<double>>& fixY, long long vpnNrStart,
                       std::size_t targetCount) {
    TableWriter out(dir / "FixationPoints.csv");
    out.header({"vpn", "X", "Y", "Original_AOI"});
    for (std::size_t t = 0; t < targetCount; ++t) {
        const std::string targetText = num(static_cast<double>(t + 1));
        for (std::size_t p = 0; p < fixX.size(); ++p) {
            out.number(static_cast<double>(vpnNrStart + static_cast<long long>(p)));
            out.number(fixX[p][t]);
            out.number(fixY[p][t]);
            out.text(targetText);
            out.endRow();
        }
    }
    out.commit();
}

std::filesystem::path startAccPrecSimulation(ConfigStore& store, SimulationState& state,
                                             RandomEngine& rng, const ProgressCallback& progress,
                                             const TargetPoints& lmArr, long long vpnNrStart) {
    RunningGuard guard(state);
    return runSimulation(store, state, rng, progress, lmArr, vpnNrStart);
}

std::filesystem::path startAccPrecManual(ConfigStore& store, SimulationState& state,
                                         RandomEngine& rng, const ProgressCallback& progress,
                                         const std::vector<Point>& points, long long vpnNrStart) {
    RunningGuard guard(state);
    state.createEllipse = false;
    return runSimulation(store, state, rng, progress, TargetPoints::fromPoints(points), vpnNrStart);
}

std::filesystem::path startAccPrecTargets(ConfigStore& store, SimulationState& state,
                                          RandomEngine& rng, const ProgressCallback& progress,
                                          long long vpnNrStart) {
    RunningGuard guard(state);
    state.createEllipse = false;
    const std::string file = store.config.value("settings", "targetPoints");
    if (file.empty()) {
        throw SimulationError("no target point file chosen (targetPoints of settings is empty)");
    }
    const TargetPoints points = readTargetPoints(file);
    return runSimulation(store, state, rng, progress, points, vpnNrStart);
}

std::filesystem::path startAccPrecOF(ConfigStore& store, SimulationState& state, RandomEngine& rng,
                                     const ProgressCallback& progress, long long vpnNrStart) {
    RunningGuard guard(state);
    state.createEllipse = true;
    const std::string openFace = store.config.value("settings", "openFace");
    const auto landmarks = getLandmarksOF(store.config.value("settings", "image"), openFace);
    if (!landmarks) {
        throw SimulationError("the landmark program could not be started (openFace is \"" +
                              openFace + "\")");
    }
    state.center = landmarks->ellipse.center;
    state.rMin = landmarks->ellipse.radX;
    state.rMax = landmarks->ellipse.radY;

    AOIs aois(landmarks->points);
    aois.setFH(landmarks->forehead);
    const std::vector<Point> points = getLMtoSimulate(aois, store.simCfg);
    return runSimulation(store, state, rng, progress, TargetPoints::fromPoints(points), vpnNrStart);
}

}  // namespace tivara
