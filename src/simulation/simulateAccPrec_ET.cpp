/*
 * Runs a simulation of gaze data: it checks the settings and the memory they need, makes the
 * result folder, then draws each participant's accuracy from the request's engine, followed by one
 * key that seeds a separate engine per participant. Participants are then simulated through
 * runParallel on up to `jobs` threads. Each participant's runs are averaged into fixation points,
 * and its file is staged in a ReplacementBatch. The staged participant files and
 * FixationPoints.csv are put in place together by one commit at the end. Any failure passes
 * through rethrowDescribed, which adds the participant or run held in `where` and the files
 * already committed.
 */
#include "simulation/simulateAccPrec_ET.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <numbers>
#include <string>
#include <utility>

#include "common/memory.h"
#include "common/numfmt.h"
#include "common/parallel.h"
#include "common/replace_file.h"
#include "common/text.h"

namespace tivara {

namespace {

// With no callback set, progress never stops the simulation.
bool report(const ProgressCallback& progress, const ProgressStep& step) {
    return !progress || progress(step);
}

// What stays on disk when a simulation ends early, for the error message.
std::string describeWritten(const SimulationResult& written) {
    // The snapshot folder is always named. The result folder is named only once createOutputDir
    // has set it. Example: with no files committed the text reads "... and the empty folder
    // acc1_prec0.5".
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
    // cfg.size is at least 1 here, because checkSettings ran first. All these draws come from the
    // shared engine, in participant order and before the stream key is drawn, so their sequence
    // does not depend on the thread count.
    std::vector<double> accuracies(static_cast<std::size_t>(cfg.size));
    for (double& a : accuracies) a = drawAccuracy(rng, distribution, cfg);
    return accuracies;
}

// A participant's accuracy: the first draw, drawn again while it is not above 0.
double positiveAccuracy(RandomEngine& rng, double firstDraw,
                        const DistributionProvider& distribution, const Settings& cfg) {
    double accuracy = firstDraw;
    // The first draw is not counted. When it is 0 or below, up to kMaxAccuracyRedraws redraws
    // follow, and the next one throws instead.
    for (long long redraws = 0; accuracy <= 0; ++redraws) {
        if (redraws == kMaxAccuracyRedraws) {
            throw SimulationError(
                "no accuracy above 0 after " + std::to_string(kMaxAccuracyRedraws) +
                " draws from the " + distribution() + " distribution (accuracy " +
                shortestDouble(cfg.accuracy) + ", sd " + shortestDouble(cfg.sd) + ")");
        }
        // The distribution name is asked again on each redraw, so a setting changed meanwhile is
        // used.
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
        // The lower bound 0 means a precision or accuracy drawn here is never negative.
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
    // The spread is 30% of the setting and the deviation is capped at 1.5. Example: precision 1
    // gives sd 0.3, and draws are accepted within [0, 2.5].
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
        // Every run draws from the participant's own engine in run order. This keeps a seeded
        // simulation reproducible.
        runs[j] = simulateAccPrec(rng, runAccuracy, runPrecision, direction, request.targets, cfg,
                                  request.faceEllipse);
        if (request.onRun) {
            request.onRun(vpn, static_cast<long long>(j + 1), runAccuracy, runPrecision);
        }
        // These are per-run sums of the per-target means. They are divided by the run count below,
        // which checkSettings keeps at 1 or more. Example: two runs with meanX 10 and 14 give 12.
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

// `throw;` rethrows the exception being handled, so this must run inside a catch. std::bad_alloc
// gets a fixed message. Any other std::exception, including a SimulationError, is wrapped again
// with the prefix. Example: "participant 2, run 3: ...; written so far: ...". An exception not
// derived from std::exception leaves unchanged.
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

void checkDegreeBounds(const Settings& cfg) {
    // Degrees become pixels through tan: a gaze 90 degrees or more off its
    // target runs parallel to the screen or away from it, so no cloud could
    // be measured at such an error, and the draws only ran into their bound.
    for (const auto& [key, degrees] :
         {std::pair{"accuracy", cfg.accuracy}, {"precision", cfg.precision}, {"sd", cfg.sd}}) {
        // Written as a negation so that a NaN setting is refused too.
        if (!(degrees < 90.0)) {
            throw SimulationError("cannot simulate: " + std::string(key) +
                                  " must be below 90 degrees: a gaze that far off its target "
                                  "never meets the screen (it is " +
                                  shortestNumber(degrees) + ")");
        }
    }
}

// Counts are checked before the products, so the overflow test sees only positive factors.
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
    // Example: fps 1000 × duration 10 gives samples 10000; with runs 5 that is 50000 rows. An
    // overflow in either product is refused.
    if (__builtin_mul_overflow(cfg.fps, cfg.duration, &samples) ||
        __builtin_mul_overflow(samples, cfg.runs, &rows)) {
        throw SimulationError(
            "cannot simulate: runsPerSample x fps x durationSeconds is too large");
    }

    checkDegreeBounds(cfg);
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
    // The negation refuses NaN as well. The message divides by 10 to show distanceSim as set,
    // because Settings stores it times 10.
    if (!(cfg.distance > 0)) {
        throw SimulationError("cannot simulate: distanceSim must be above 0 (it is " +
                              shortestDouble(cfg.distance / 10.0) + ")");
    }
    checkDistribution(cfg, distribution);
}

void checkMemory(const Settings& cfg, std::size_t targetCount, std::uint64_t budget,
                 unsigned atOnce) {
    // Negative counts become 0 instead of wrapping to huge unsigned values.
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

    // One run's samples are checked on a plan of their own, apart from the totals held in `plan`.
    MemoryPlan(budget).hold({fps, duration, points}, perSample, "samples per run");
    MemoryPlan plan(budget);
    // With several threads, each thread holds a participant's runs and samples at once, so those
    // sizes are multiplied by the thread count.
    if (atOnce > 1) {
        const SizeFactor threads{"--jobs", atOnce};
        plan.hold({threads, runs}, sizeof(RunResult), "runs of the participants drawn at once");
        plan.hold({threads, runs, fps, duration, points}, perSample,
                  "samples of the participants drawn at once");
    } else {
        plan.hold({runs}, sizeof(RunResult), "runs per participant");
        plan.hold({runs, fps, duration, points}, perSample, "samples per participant");
    }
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

RandomEngine participantEngine(std::uint64_t key, std::uint64_t index) {
    // The two 64-bit values are split into four 32-bit words so that all their bits reach the
    // seed. Equal key and index always give the same engine.
    std::seed_seq seq{static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(key >> 32),
                      static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(index >> 32)};
    return RandomEngine(seq);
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
        // The upper bound keeps jobs from exceeding the participant count. The max with 1 keeps
        // the bounds ordered even before checkSettings refuses a size below 1.
        const unsigned jobs = static_cast<unsigned>(
            std::clamp<long long>(request.jobs, 1, std::max<long long>(cfg.size, 1)));
        checkSettings(cfg, request.distribution());
        checkMemory(cfg, request.targets.size(), memoryBudget(), jobs);
        // The folder is made only after both checks pass.
        result.resultDir = createOutputDir(request.snapshotDir, cfg.accuracy, cfg.precision);
        if (request.faceEllipse) writeFaceEllipse(request.snapshotDir, *request.faceEllipse);
        const std::vector<double> accuracies =
            drawAccuracies(*request.rng, request.distribution(), cfg);
        // The key is drawn after the accuracies, so a seeded engine always yields the same key.
        const std::uint64_t streamKey = (*request.rng)();

        const std::size_t n = request.targets.size();
        const auto size = static_cast<std::size_t>(cfg.size);
        std::vector<std::vector<double>> fixX(size), fixY(size);

        // A refusal here stops before any participant, leaving the result folder empty.
        if (!report(request.progress, {0, cfg.size})) {
            result.stopped = true;
            return result;
        }
        std::mutex lock;
        std::atomic<bool> stop{false};
        std::vector<std::string> failedAt(size);
        std::vector<std::exception_ptr> errors(size);
        // The participant files and then FixationPoints.csv reach the disk
        // together at the end: one wait for the disk, not one per file.
        ReplacementBatch files;
        // This key marks FixationPoints.csv among the participant keys in `committed`.
        constexpr long long kFixationKey = std::numeric_limits<long long>::max();
        // The keys committed so far are recorded even when commitAll throws, so the error message
        // lists the files actually in place.
        const auto commitFiles = [&] {
            std::vector<long long> committed;
            const auto record = [&] {
                for (long long key : committed) {
                    if (key == kFixationKey) {
                        result.fixationFile = result.resultDir / "FixationPoints.csv";
                    } else {
                        result.participantFiles.push_back(participantFile(result.resultDir, key));
                    }
                }
            };
            try {
                files.commitAll(committed);
            } catch (...) {
                record();
                throw;
            }
            record();
        };
        SimulationRequest shared = request;
        if (request.onRun && jobs > 1) {
            // With several threads, onRun calls are serialised through the same mutex that guards
            // progress.
            shared.onRun = [&lock, &request](long long vpn, long long run, double a, double p) {
                const std::lock_guard<std::mutex> hold(lock);
                request.onRun(vpn, run, a, p);
            };
        }
        runParallel(size, jobs, [&](std::size_t i) {
            // Once stop is set, participants not yet started are skipped, while those already
            // running finish.
            if (stop) return;
            RandomEngine rng = participantEngine(streamKey, i);
            SimulationRequest own = shared;
            own.rng = &rng;
            const long long vpn = request.vpnNrStart + static_cast<long long>(i);
            // Each index has its own slot, so threads never share `at`. simulateParticipant
            // updates it run by run.
            std::string& at = failedAt[i];
            at = participantText(vpn);
            std::vector<RunResult> runs(static_cast<std::size_t>(cfg.runs));
            try {
                // The direction is uniform in [0, 2π), drawn first from the participant's engine.
                const double direction = uniformHalfOpen(rng, 0.0, 2.0 * std::numbers::pi);
                const double accuracy =
                    positiveAccuracy(rng, accuracies[i], request.distribution, cfg);
                ParticipantFixations fix =
                    simulateParticipant(own, vpn, accuracy, direction, runs, at);
                fixX[i] = std::move(fix.x);
                fixY[i] = std::move(fix.y);
                bool goOn = true;
                {
                    // The counter and the progress call share the lock, so `done` rises by one per
                    // call. It counts completions, not indices.
                    const std::lock_guard<std::mutex> hold(lock);
                    ++result.participantsDone;
                    goOn = report(request.progress, {result.participantsDone, cfg.size});
                }
                if (request.onParticipant) request.onParticipant(i, vpn, runs);
                if (request.writeParticipantFiles) {
                    // The file is staged in the batch, not put in place. This happens even when
                    // progress asked to stop, as ProgressCallback promises.
                    saveSimulatedDataAgg(result.resultDir, vpn, runs, cfg, n, &files);
                }
                if (!goOn) stop = true;
            } catch (...) {
                // Each failure is kept per index, so the lowest failing participant can be
                // reported below.
                errors[i] = std::current_exception();
                stop = true;
            }
        });
        // Every participant started is finished, so the files written are
        // those of the first participants whatever the threads.
        for (std::size_t i = 0; i < size; ++i) {
            if (errors[i]) {
                // The participant's failure is the one told; what could not be
                // put in place is left out of the files written.
                try {
                    commitFiles();
                } catch (const std::exception&) {
                }
                where = failedAt[i];
                std::rethrow_exception(errors[i]);
            }
        }
        // A stop without failure commits the staged participant files and ends without
        // FixationPoints.csv.
        if (stop) {
            commitFiles();
            result.stopped = true;
            return result;
        }

        where = "FixationPoints.csv";
        // This is staged under kFixationKey and put in place by the commit below, together with
        // the participant files.
        getFixationPoints(result.resultDir, fixX, fixY, request.vpnNrStart, n, &files,
                          kFixationKey);
        where.clear();
        commitFiles();
        // The answer to the finished step is ignored.
        report(request.progress, {cfg.size, cfg.size, true});
        return result;
    } catch (...) {
        // Failures from the checks, folder creation and commits all pass through here with the
        // result's current state.
        rethrowDescribed(where, result);
    }
}

std::string participantFilesText(const SimulationResult& result) {
    const auto& files = result.participantFiles;
    // Example: vpn1.csv through vpn3.csv committed gives "vpn1.csv to vpn3.csv". A single file is
    // named alone.
    if (files.empty()) return "no participant file";
    std::string text = pathText(files.front().filename());
    if (files.size() > 1) text += " to " + pathText(files.back().filename());
    return text;
}

}  // namespace tivara
