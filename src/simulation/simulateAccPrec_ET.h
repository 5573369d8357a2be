#pragma once
// Simulated gaze data: virtual participants, runs, classification, output files.
// The draws are in draws.cpp, one run in run.cpp, the files in result_files.cpp
// and the driver in simulateAccPrec_ET.cpp. It takes the settings as values;
// reading them from the settings store is the actions' part (actions/).
//
// Units: accuracies, precisions and AOI radii in degrees of visual angle;
// positions in image pixels; viewing distances in millimetres; directions in
// radians. Every random draw comes from the engine the caller passes in.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/point.h"
#include "geometry/landmarks.h"
#include "geometry/voronoi_functions.h"

namespace tivara {

// A simulation that cannot start or cannot go on. The message is one line: what
// failed, the setting or the participant, run and target point concerned, and
// which files were written before.
class ReplacementBatch;

class SimulationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using RandomEngine = std::mt19937_64;

// An engine seeded from the system's random device: a run that cannot be repeated.
RandomEngine unseededEngine();

// Upper bounds of the loops that wait for an acceptable draw. Past them the
// simulation ends with a SimulationError instead of running forever.
inline constexpr long long kMaxCloudAttempts = 1'000'000;
inline constexpr long long kMaxAccuracyRedraws = 1'000'000;
inline constexpr long long kMaxClampDraws = 1'000'000;

// The simulation settings as numbers, read once per simulation.
struct Settings {
    long long size = 0;             // sampleSize: virtual participants
    long long runs = 0;             // runsPerSample
    double accuracy = 0.0;          // mean accuracy of the sample, degrees
    double precision = 0.0;         // mean precision of the sample, degrees
    long long fps = 0;              // gaze samples per second
    long long duration = 0;         // durationSeconds: length of one run
    double distance = 0.0;          // distanceSim × 10: viewing distance in mm
    std::optional<double> pxPerMm;  // the display settings' image pixels per mm; none: fitted
    double skew = 0.0;              // skewness of the "Gamma" accuracy distribution
    double sd = 0.0;                // spread of the participants' accuracies, degrees
    std::vector<double> LRVTrad;    // AOI radii in degrees, in stored order

    long long samplesPerRun() const { return fps * duration; }
    ViewingScale viewing() const { return {distance, pxPerMm}; }
};

// Refuses settings under which the simulation cannot end or makes no sense,
// for the named accuracy distribution; the message names the setting and the
// limit. Throws SimulationError.
void checkSettings(const Settings& cfg, std::string_view distribution);
// The part of checkSettings that needs no distribution: accuracy, precision
// and sd below 90 degrees, beyond which a gaze never meets the screen.
void checkDegreeBounds(const Settings& cfg);

// Refuses settings whose buffers would not fit `budget` bytes (memoryBudget()):
// one run's samples (fps × durationSeconds × target points), the runs of the
// `atOnce` participants drawn at the same time, every participant's fixation
// points and accuracy. Each product is checked for overflow too. Throws
// MemoryError naming the settings.
void checkMemory(const Settings& cfg, std::size_t targetCount, std::uint64_t budget,
                 unsigned atOnce = 1);

// The five face target points of the landmark mode.
struct AOIs {
    Point lefteye, righteye, nose, mouth, forehead;

    AOIs() = default;
    // Left eye, right eye, nose, mouth in this order.
    explicit AOIs(const std::array<Point, 4>& landmarks);
    void setFH(Point fh) { forehead = fh; }
};

// The target points of the landmark mode: left eye, right eye, nose, mouth,
// forehead, each when chosen (by the simulation flags).
std::vector<Point> getLMtoSimulate(const AOIs& landmarks, const LandmarkChoice& choice);

// A uniform draw from [a, b), b never reached; a when a is not below b.
double uniformHalfOpen(RandomEngine& rng, double a, double b);

// A normal draw, drawn again while it lies more than maxDev from the mean or
// outside [minValue, maxValue] (deviation and bounds inclusive). Throws
// SimulationError for a negative sd or after kMaxClampDraws draws.
double normalClamp(RandomEngine& rng, double mean, double sd, double maxDev,
                   double minValue = -std::numeric_limits<double>::infinity(),
                   double maxValue = std::numeric_limits<double>::infinity());

// Pearson type III with location m, scale s and skewness k: mean m, standard
// deviation s, skewness k. Normal for k = 0; m for s = 0.
double drawPearson3(RandomEngine& rng, double m, double s, double k);

// Refuses a distribution name other than "Gamma", "Normal" or "Uniform", and
// parameters under which that distribution yields no accuracy above 0 (the
// limits of the redraw). Throws SimulationError naming the setting.
void checkDistribution(const Settings& cfg, std::string_view distribution);

// One participant accuracy from the distribution "Gamma", "Normal" or
// "Uniform" (upper bound exclusive). Throws SimulationError for another name or
// settings that checkSettings refuses.
double drawAccuracy(RandomEngine& rng, std::string_view distribution, const Settings& cfg);

// How near, in degrees, the measured accuracy and precision of a run's sample
// cloud must come to the drawn ones.
inline constexpr double kCloudTolerance = 0.05;

// Samples of one run. Tables are stored column by column: the entry of sample
// s (from 0) of target point t (from 0) is at index t × samples + s.
struct RunResult {
    std::size_t samples = 0;                    // S = fps × duration
    std::size_t targets = 0;                    // n
    std::vector<double> x, y;                   // sample coordinates, pixels
    std::vector<std::vector<std::int8_t>> aoi;  // one table of AOI codes per radius
    std::vector<std::uint8_t> ellipse;          // 1 inside the face ellipse, else 0
    std::vector<double> meanX, meanY;           // per target point

    std::size_t at(std::size_t sample, std::size_t target) const {
        return target * samples + sample;
    }
};

// One run: for every target point in turn a cloud of S samples whose measured
// accuracy and precision (population standard deviations) lie within 0.05
// degrees of runAccuracy and runPrecision, then their AOI codes against the
// first four target points for every radius. Throws SimulationError naming the
// target point when no cloud passes within kMaxCloudAttempts. With a face
// ellipse every sample gets its flag and a miss inside the ellipse keeps 0;
// without one every miss is -1.
RunResult simulateAccPrec(RandomEngine& rng, double runAccuracy, double runPrecision,
                          double direction, std::span<const Point> lm, const Settings& cfg,
                          const std::optional<FaceEllipse>& faceEllipse);

// The target points a run classifies against: the first four (all when fewer).
std::span<const Point> aoiTargets(std::span<const Point> lm);

// The AOI code a run gives one sample: inLRVT against `aoiPoints` within
// radiusPx (pixels); a miss is 0 when the sample lies inside the face ellipse
// in use, else -1.
int runAOICode(std::span<const Point> aoiPoints, Point sample, double radiusPx, bool insideEllipse);

// dir/vpn<N>.csv.
std::filesystem::path participantFile(const std::filesystem::path& dir, long long vpnNr);

// Makes saveDir/acc<accuracy>_prec<precision> (with its parents) and returns it.
std::filesystem::path createOutputDir(const std::filesystem::path& saveDir, double accuracy,
                                      double precision);

// The column header "Found_AOI_rad_<r>" and the folder name "acc<a>_prec<p>".
std::string foundAOIColumn(double radius);
std::string resultFolderName(double accuracy, double precision);

// Writes dir/vpn<N>.csv: rows by target point, run and sample. Through a
// temporary file, so an error leaves no partial file under the final name;
// with a `batch`, the file is put in place by its commitAll() (key vpnNr).
void saveSimulatedDataAgg(const std::filesystem::path& dir, long long vpnNr,
                          std::span<const RunResult> runs, const Settings& cfg,
                          std::size_t targetCount, ReplacementBatch* batch = nullptr);

// Writes dir/FixationPoints.csv: rows by target point, then by participant.
// fixX[p][t], fixY[p][t]: participant p's fixation point for target point t.
// With a `batch`, as saveSimulatedDataAgg, under the key `batchKey`.
void getFixationPoints(const std::filesystem::path& dir,
                       const std::vector<std::vector<double>>& fixX,
                       const std::vector<std::vector<double>>& fixY, long long vpnNrStart,
                       std::size_t targetCount, ReplacementBatch* batch = nullptr,
                       long long batchKey = 0);

// The face ellipse of a landmark-mode simulation, kept beside its snapshot so
// that its fixation points can be classified later: dir/faceellipse.csv with
// the header "centerX,centerY,rMin,rMax" (pixels; rMin horizontal, rMax
// vertical) and one row. Throws TableError.
inline constexpr const char* kFaceEllipseFile = "faceellipse.csv";
void writeFaceEllipse(const std::filesystem::path& dir, const FaceEllipse& ellipse);
// Reads such a file; throws TableError naming the file for anything else.
FaceEllipse readFaceEllipse(const std::filesystem::path& file);

// One step of a simulation's progress: `done` of `total` participants drawn.
// Reported with done = 0 before the first participant, done = i after
// participant i is drawn and before its file is written, and once with
// finished = true (done = total) after FixationPoints.csv is written.
struct ProgressStep {
    long long done = 0;
    long long total = 0;
    bool finished = false;

    bool operator==(const ProgressStep&) const = default;
};

// Returns false to stop: the participant whose file is about to be written is
// still written, then the simulation stops without FixationPoints.csv. The
// answer to the finished step is not used.
using ProgressCallback = std::function<bool(const ProgressStep&)>;

// Told the drawn values of every run once its samples exist: participant
// number, run from 1, run accuracy and run precision in degrees.
using RunObserver =
    std::function<void(long long vpn, long long run, double accuracy, double precision)>;

// The name of the accuracy distribution ("Gamma", "Normal" or "Uniform"),
// asked when the settings are checked, before the participant accuracies are
// drawn and before every redraw of one, so a setting changed meanwhile counts.
using DistributionProvider = std::function<std::string()>;

// Told each participant's runs once they are drawn, before its file is written
// (or in place of it): participant index from 0, participant number, and the
// runs in run order.
using ParticipantSink =
    std::function<void(std::size_t index, long long vpn, std::span<const RunResult> runs)>;

// Participant streams. Every participant draws from its own engine: after the
// participant accuracies the driver draws one 64-bit key from the request's
// engine, and participant i (from 0) gets participantEngine(key, i). Its gaze
// direction, the redraws of its accuracy, its precision and its runs come from
// that engine alone, so participants can be drawn on any number of threads and
// a seeded simulation writes the same files whatever their number.
RandomEngine participantEngine(std::uint64_t key, std::uint64_t index);

// Everything one simulation needs. With jobs = 1 every callback is called on
// the thread that runs the simulation, participant after participant. With
// more, participants are drawn on `jobs` threads: progress, onRun and
// onParticipant are then called from those threads, progress and onRun one
// call at a time, onParticipant at the same time for different participants;
// distribution may be asked from several threads at once.
struct SimulationRequest {
    Settings settings;                       // converted; checked by the driver
    std::vector<Point> targets;              // AOI k is targets[k - 1]
    std::optional<FaceEllipse> faceEllipse;  // the landmark mode's; none otherwise
    std::filesystem::path snapshotDir;       // the time-stamped folder of the snapshot
    RandomEngine* rng = nullptr;             // required; every draw comes from it
    DistributionProvider distribution;       // required
    ProgressCallback progress;               // optional
    long long vpnNrStart = 1;                // the first participant's number
    RunObserver onRun;                       // optional
    unsigned jobs = 1;                       // threads drawing participants
    bool writeParticipantFiles = true;       // false: only onParticipant sees the runs
    ParticipantSink onParticipant;           // optional
};

struct SimulationResult {
    std::filesystem::path snapshotDir;                    // the time-stamped folder
    std::filesystem::path resultDir;                      // .../acc<a>_prec<p>
    std::vector<std::filesystem::path> participantFiles;  // vpn<N>.csv written, in order
    long long participantsDone = 0;                       // drawn, their files written
    std::optional<std::filesystem::path> fixationFile;    // FixationPoints.csv when finished
    bool stopped = false;                                 // the progress callback asked to stop
    std::vector<std::string> warnings;                    // of the landmark program's file
};

// The driver: checks the settings, makes the result folder in the snapshot's
// folder and writes faceellipse.csv there when a face ellipse is in use, then
// draws and writes participant after participant and at last the fixation
// file. It reads nothing but the request, so two may run at once in two
// threads when they share no engine and no snapshot folder. Throws
// SimulationError naming the participant (and run) and the files written so far.
SimulationResult startAccPrecSimulation(const SimulationRequest& request);

// "vpn1.csv", "vpn1.csv to vpn3.csv" or "no participant file": the participant
// files of a result, named for a message.
std::string participantFilesText(const SimulationResult& result);

// Called inside a catch block: the error again as a SimulationError that says
// where it happened (`where`, when not empty: "participant 2, run 3") and what
// `written` left on disk; not enough memory is said as such.
[[noreturn]] void rethrowDescribed(const std::string& where, const SimulationResult& written);

}  // namespace tivara
