#include "simulation/simulateAccPrec_ET.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <numbers>

#include "common/memory.h"
#include "common/numfmt.h"
#include "common/table.h"
#include "common/text.h"
#include "geometry/voronoi_functions.h"

namespace tivara {

namespace {

bool report(const ProgressCallback& progress, const ProgressStep& step) {
    return !progress || progress(step);
}

// What stays on disk when a simulation ends early, for the error message.
std::string describeWritten(const SimulationResult& written) {
    std::string text = "; written so far: the snapshot in " + pathText(written.snapshotDir);
    if (!written.resultDir.empty()) {
        text += written.participantFiles.empty() ? " and the empty folder "
                                                 : " and " + participantFilesText(written) + " in ";
        text += pathText(written.resultDir.filename());
    }
    return text;
}

// The first draw of every participant's accuracy, all from one reading of the distribution.
std::vector<double> drawAccuracies(RandomEngine& rng, const std::string& distribution,
                                   const Settings& cfg) {
    std::vector<double> accuracies(static_cast<std::size_t>(cfg.size));
    for (double& a : accuracies) a = drawAccuracy(rng, distribution, cfg);
    return accuracies;
}

// A participant's accuracy: the first draw, drawn again while it is not above 0.
double positiveAccuracy(RandomEngine& rng, double firstDraw,
                        const DistributionProvider& distribution, const Settings& cfg) {
    double accuracy = firstDraw;
    for (long long redraws = 0; accuracy <= 0; ++redraws) {
        if (redraws == kMaxAccuracyRedraws) {
            throw SimulationError(
                "no accuracy above 0 after " + std::to_string(kMaxAccuracyRedraws) +
                " draws from the " + distribution() + " distribution (accuracy " +
                shortestDouble(cfg.accuracy) + ", sd " + shortestDouble(cfg.sd) + ")");
        }
        accuracy = drawAccuracy(rng, distribution(), cfg);
    }
    return accuracy;
}

std::string participantText(long long vpn) {
    return "participant " + std::to_string(vpn);
}

// A draw of normalClamp at or above 0 whose failure names what was drawn from
// which setting.
double namedDraw(std::string_view what, RandomEngine& rng, double mean, double sd, double maxDev) {
    try {
        return normalClamp(rng, mean, sd, maxDev, 0);
    } catch (const SimulationError& e) {
        throw SimulationError(std::string(what) + ": " + e.what());
    }
}

// One participant's fixation point per target point: the mean of its runs' means.
struct ParticipantFixations {
    std::vector<double> x, y;
};

// The runs of participant `vpn` into `runs`, one per run, and its fixation
// points. `where` names the run under way for an error message.
ParticipantFixations simulateParticipant(const SimulationRequest& request, long long vpn,
                                         double accuracy, double direction,
                                         std::vector<RunResult>& runs, std::string& where) {
    RandomEngine& rng = *request.rng;
    const Settings& cfg = request.settings;
    const std::size_t n = request.targets.size();
    const double precision =
        namedDraw("the participant precision, drawn around the setting precision", rng,
                  cfg.precision, 0.3 * cfg.precision, 1.5);

    ParticipantFixations fix{std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
    for (std::size_t j = 0; j < runs.size(); ++j) {
        where = participantText(vpn) + ", run " + std::to_string(j + 1);
        const double runAccuracy = namedDraw(
            "the run accuracy, drawn around the participant accuracy (from accuracy and sd)", rng,
            accuracy, 0.15 * accuracy, 3);
        const double runPrecision =
            namedDraw("the run precision, drawn around the participant precision (from precision)",
                      rng, precision, 0.15 * precision, 1.5);
        runs[j] = simulateAccPrec(rng, runAccuracy, runPrecision, direction, request.targets, cfg,
                                  request.faceEllipse);
        if (request.onRun) {
            request.onRun(vpn, static_cast<long long>(j + 1), runAccuracy, runPrecision);
        }
        for (std::size_t t = 0; t < n; ++t) {
            fix.x[t] += runs[j].meanX[t];
            fix.y[t] += runs[j].meanY[t];
        }
    }
    for (std::size_t t = 0; t < n; ++t) {
        fix.x[t] /= static_cast<double>(runs.size());
        fix.y[t] /= static_cast<double>(runs.size());
    }
    where = participantText(vpn);
    return fix;
}

}  // namespace

[[noreturn]] void rethrowDescribed(const std::string& where, const SimulationResult& written) {
    const std::string prefix = where.empty() ? "" : where + ": ";
    try {
        throw;
    } catch (const std::bad_alloc&) {
        throw SimulationError(prefix + "not enough memory for these settings" +
                              describeWritten(written));
    } catch (const std::exception& e) {
        throw SimulationError(prefix + e.what() + describeWritten(written));
    }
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
                              shortestDouble(cfg.precision) + ")");
    }
    // One sample has no spread, so its cloud can only pass a precision within the tolerance.
    if (samples < 2 && cfg.precision > kCloudTolerance) {
        throw SimulationError(
            "cannot simulate: fps x durationSeconds must be at least 2 when precision is above "
            "0.05 degrees (it is " +
            std::to_string(samples) + ")");
    }
    if (!(cfg.distance > 0)) {
        throw SimulationError("cannot simulate: distanceSim must be above 0 (it is " +
                              shortestDouble(cfg.distance / 10.0) + ")");
    }
    checkDistribution(cfg, distribution);
}

void checkMemory(const Settings& cfg, std::size_t targetCount, std::uint64_t budget) {
    const auto count = [](long long value) {
        return static_cast<std::uint64_t>(std::max(value, 0LL));
    };
    const std::string targets =
        std::to_string(targetCount) + (targetCount == 1 ? " target point" : " target points");
    const SizeFactor fps{"fps", count(cfg.fps)};
    const SizeFactor duration{"durationSeconds", count(cfg.duration)};
    const SizeFactor points{targets, targetCount};
    const SizeFactor runs{"runsPerSample", count(cfg.runs)};
    const SizeFactor participants{"sampleSize", count(cfg.size)};
    // x and y, the ellipse flag and one AOI code per radius.
    const std::uint64_t perSample = 2 * sizeof(double) + 1 + cfg.LRVTrad.size();

    MemoryPlan(budget).hold({fps, duration, points}, perSample, "samples per run");
    MemoryPlan plan(budget);
    plan.hold({runs}, sizeof(RunResult), "runs per participant");
    plan.hold({runs, fps, duration, points}, perSample, "samples per participant");
    plan.hold({participants, points}, 2 * sizeof(double), "fixation points");
    plan.hold({participants}, sizeof(double), "participant accuracies");
}

AOIs::AOIs(const std::array<Point, 4>& landmarks)
    : lefteye(landmarks[0]), righteye(landmarks[1]), nose(landmarks[2]), mouth(landmarks[3]) {}

std::vector<Point> getLMtoSimulate(const AOIs& landmarks, const LandmarkChoice& choice) {
    return chosenLandmarks({landmarks.lefteye, landmarks.righteye, landmarks.nose, landmarks.mouth,
                            landmarks.forehead},
                           choice);
}

SimulationResult startAccPrecSimulation(const SimulationRequest& request) {
    if (request.rng == nullptr || !request.distribution) {
        throw std::invalid_argument("a simulation needs a random engine and a distribution");
    }
    const Settings& cfg = request.settings;
    SimulationResult result;
    result.snapshotDir = request.snapshotDir;
    std::string where;
    try {
        checkSettings(cfg, request.distribution());
        checkMemory(cfg, request.targets.size(), memoryBudget());
        result.resultDir = createOutputDir(request.snapshotDir, cfg.accuracy, cfg.precision);
        if (request.faceEllipse) writeFaceEllipse(request.snapshotDir, *request.faceEllipse);
        const std::vector<double> accuracies =
            drawAccuracies(*request.rng, request.distribution(), cfg);

        const std::size_t n = request.targets.size();
        std::vector<std::vector<double>> fixX, fixY;
        fixX.reserve(accuracies.size());
        fixY.reserve(accuracies.size());
        std::vector<RunResult> runs(static_cast<std::size_t>(cfg.runs));

        if (!report(request.progress, {0, cfg.size})) {
            result.stopped = true;
            return result;
        }
        for (long long i = 0; i < cfg.size; ++i) {
            const double direction = uniformHalfOpen(*request.rng, 0.0, 2.0 * std::numbers::pi);
            const long long vpn = request.vpnNrStart + i;
            where = participantText(vpn);
            const double accuracy = positiveAccuracy(
                *request.rng, accuracies[static_cast<std::size_t>(i)], request.distribution, cfg);
            ParticipantFixations fix =
                simulateParticipant(request, vpn, accuracy, direction, runs, where);
            fixX.push_back(std::move(fix.x));
            fixY.push_back(std::move(fix.y));

            const bool goOn = report(request.progress, {i + 1, cfg.size});
            saveSimulatedDataAgg(result.resultDir, vpn, runs, cfg, n);
            result.participantFiles.push_back(participantFile(result.resultDir, vpn));
            if (!goOn) {
                result.stopped = true;
                return result;
            }
        }

        where = "FixationPoints.csv";
        getFixationPoints(result.resultDir, fixX, fixY, request.vpnNrStart, n);
        result.fixationFile = result.resultDir / "FixationPoints.csv";
        report(request.progress, {cfg.size, cfg.size, true});
        return result;
    } catch (...) {
        rethrowDescribed(where, result);
    }
}

std::string participantFilesText(const SimulationResult& result) {
    const auto& files = result.participantFiles;
    if (files.empty()) return "no participant file";
    std::string text = pathText(files.front().filename());
    if (files.size() > 1) text += " to " + pathText(files.back().filename());
    return text;
}

}  // namespace tivara

namespace tivara {

RandomEngine unseededEngine() {
    std::random_device device;
    std::seed_seq seq{device(), device(), device(), device(), device(), device()};
    return RandomEngine(seq);
}

double uniformHalfOpen(RandomEngine& rng, double a, double b) {
    // The generator's canonical value can round up to b: such a draw is repeated.
    if (!(a < b)) return a;
    std::uniform_real_distribution<double> dist(a, b);
    for (;;) {
        const double v = dist(rng);
        if (v < b) return v;
    }
}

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

}  // namespace tivara

namespace tivara {

namespace {

constexpr double kDirectionStep = std::numbers::pi / 6.0;

// Measured values of one cloud of gaze samples.
struct CloudMeasure {
    double meanX = 0, meanY = 0;
    double accuracy = 0, precision = 0;  // degrees
};

CloudMeasure measureCloud(const double* xs, const double* ys, std::size_t samples, Point target,
                          double distance) {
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
    m.accuracy = pxToDeg(std::sqrt(ox * ox + oy * oy), distance);
    m.precision = pxToDeg(std::sqrt(ssX / count + ssY / count), distance);
    return m;
}

// What every cloud of one run is drawn to.
struct CloudTarget {
    double accuracy = 0, precision = 0;  // degrees
    double offsetPx = 0;                 // the run accuracy in pixels
    double spreadPx = 0;                 // of each coordinate
    double distance = 0;                 // mm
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

        const CloudMeasure m = measureCloud(xs, ys, want.samples, target, want.distance);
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
        const double maxDist = degToPx(radius, cfg.distance);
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
    want.offsetPx = degToPx(runAccuracy, cfg.distance);
    want.spreadPx = degToPx(runPrecision, cfg.distance) / std::sqrt(2.0);
    want.distance = cfg.distance;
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

namespace tivara {

std::filesystem::path participantFile(const std::filesystem::path& dir, long long vpnNr) {
    return dir / ("vpn" + std::to_string(vpnNr) + ".csv");
}

std::string foundAOIColumn(double radius) {
    return "Found_AOI_rad_" + shortestDouble(radius);
}

std::string resultFolderName(double accuracy, double precision) {
    return "acc" + shortestDouble(accuracy) + "_prec" + shortestDouble(precision);
}

std::filesystem::path createOutputDir(const std::filesystem::path& saveDir, double accuracy,
                                      double precision) {
    const std::filesystem::path dir = saveDir / resultFolderName(accuracy, precision);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        throw SimulationError("cannot make the result folder " + pathText(dir) + ": " +
                              ec.message());
    }
    return dir;
}

void saveSimulatedDataAgg(const std::filesystem::path& dir, long long vpnNr,
                          std::span<const RunResult> runs, const Settings& cfg,
                          std::size_t targetCount) {
    // Every column but X and Y holds a small whole number: format those once.
    static const std::array<std::string, 6> codeText = {"-1.0", "0.0", "1.0", "2.0", "3.0", "4.0"};
    const std::string vpnText = shortestDouble(static_cast<double>(vpnNr));
    std::vector<std::string> runText;
    for (std::size_t j = 0; j < runs.size(); ++j)
        runText.push_back(shortestDouble(static_cast<double>(j + 1)));

    std::vector<std::string> header = {"vpn", "run", "X", "Y", "Original_AOI", "Ellipse"};
    for (double radius : cfg.LRVTrad) header.push_back(foundAOIColumn(radius));

    TableWriter out(participantFile(dir, vpnNr));
    out.header(header);
    for (std::size_t t = 0; t < targetCount; ++t) {
        const std::string targetText = shortestDouble(static_cast<double>(t + 1));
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
        const std::string targetText = shortestDouble(static_cast<double>(t + 1));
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

void writeFaceEllipse(const std::filesystem::path& dir, const FaceEllipse& ellipse) {
    TableWriter out(dir / kFaceEllipseFile);
    out.header({"centerX", "centerY", "rMin", "rMax"});
    out.number(ellipse.center.x);
    out.number(ellipse.center.y);
    out.number(ellipse.radX);
    out.number(ellipse.radY);
    out.endRow();
    out.commit();
}

FaceEllipse readFaceEllipse(const std::filesystem::path& file) {
    const Table table = readTable(file, ',');
    std::array<double, 4> values{};
    const std::array<const char*, 4> names = {"centerX", "centerY", "rMin", "rMax"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Column* column = table.find(names[i]);
        if (column == nullptr) {
            throw TableError(pathText(file) + ": no column " + names[i] +
                             "; a face ellipse needs centerX,centerY,rMin,rMax");
        }
        if (table.rows != 1 || !column->isNumeric() || !std::isfinite(column->numbers[0])) {
            throw TableError(pathText(file) +
                             ": a face ellipse is one row of four numbers under "
                             "centerX,centerY,rMin,rMax");
        }
        values[i] = column->numbers[0];
    }
    return FaceEllipse{{values[0], values[1]}, values[2], values[3]};
}

}  // namespace tivara
