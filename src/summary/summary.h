#pragma once
// Study summaries over finished simulations: the shares of correctly, falsely
// and not classified samples and fixation points, and the confusion of source
// and found AOIs, per accuracy, precision, AOI radius and unit.
//
// Classes as in the classification analysis: correct when the found AOI
// equals the source AOI, false when it is above 0 and differs, not classified
// otherwise (0 or -1).

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/point.h"
#include "geometry/landmarks.h"
#include "simulation/simulateAccPrec_ET.h"

namespace tivara {

// A folder or file that cannot be summarized. The message names it and says why.
class SummaryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The found AOI codes in table order: AOI 1 to 4, then 0 ("rest of face"),
// then -1 ("surrounding").
inline constexpr std::array<int, 6> kFoundCodes = {1, 2, 3, 4, 0, -1};

struct ClassCounts {
    std::uint64_t n = 0;
    std::uint64_t correct = 0;
    std::uint64_t falsely = 0;
    std::uint64_t notClassified = 0;
};

// Counts of found AOI codes (-1 to 4) per source AOI (1 to sources()).
class Confusion {
  public:
    explicit Confusion(int sources = 0);

    int sources() const { return sources_; }
    // The caller keeps 1 <= source <= sources() and -1 <= found <= 4.
    void add(int source, int found, std::uint64_t count = 1) {
        cells_[static_cast<std::size_t>(source - 1) * kFoundCodes.size() + slot(found)] += count;
    }
    std::uint64_t count(int source, int found) const;
    std::uint64_t rowTotal(int source) const;
    // Adds the other's counts; grows to the larger number of sources.
    void merge(const Confusion& other);
    ClassCounts classes() const;

  private:
    static std::size_t slot(int found) {
        return found > 0 ? static_cast<std::size_t>(found - 1) : found == 0 ? 4 : 5;
    }

    int sources_ = 0;
    std::vector<std::uint64_t> cells_;  // sources × kFoundCodes, row by row
};

// One participant's samples: for each radius its confusion of Original_AOI
// against the found AOI codes.
struct ParticipantCounts {
    std::vector<Confusion> perRadius;
    bool hasRestOfFace = false;  // a code 0: the simulation used the face ellipse
    std::uint64_t rows = 0;      // samples counted
};

// The counts of a participant's runs as its file would give them, for each of
// `radii` (degrees, each once) taken from the runs' AOI tables by their place
// in `runRadii` (the simulation's radius list, which may name one twice).
ParticipantCounts countRuns(std::span<const RunResult> runs, std::span<const double> radii,
                            std::span<const double> runRadii);

enum class Unit { Samples, Fixations };
inline constexpr std::array<Unit, 2> kUnits = {Unit::Samples, Unit::Fixations};
std::string_view unitName(Unit unit);  // "samples", "fixations"

// One simulation folder as `simulate` leaves it: the snapshot (cfg.ini,
// targetpoints.csv, faceellipse.csv in landmark mode) and the result folder
// with vpn<N>.csv and FixationPoints.csv.
struct SimulationFolder {
    std::filesystem::path dir;        // the time-stamped folder
    std::filesystem::path resultDir;  // dir/acc<a>_prec<p>
    double accuracy = 0.0;            // degrees, as cfg.ini holds them
    double precision = 0.0;
    std::vector<double> radii;  // degrees: cfg.ini's radius list, each radius once
    double distance = 0.0;      // viewing distance, mm
    std::optional<double> pxPerMm;  // the display settings' image pixels per mm; none: fitted
    std::vector<Point> targets;
    std::vector<std::string> targetNames;  // empty when targetpoints.csv names none
    std::optional<FaceEllipse> faceEllipse;
    struct Participant {
        long long vpn = 0;
        std::filesystem::path file;              // empty when counted in memory
        std::optional<ParticipantCounts> counts;  // counted in memory: the file is not read
    };
    std::vector<Participant> participants;  // by number
    std::uint64_t expectedRows = 0;         // per participant file: targets × runs × fps × seconds
    // Settings that decide whether simulations may be pooled beyond accuracy,
    // precision and radii: the [display] section of cfg.ini, key by key.
    std::vector<std::pair<std::string, std::string>> display;
};

// Reads what a summary needs of a simulation folder, given the settings its
// cfg.ini holds (reading that is the actions' part: actions/summarize.h).
// Throws SummaryError naming the folder: no target points, no result folder,
// no participant file, no FixationPoints.csv (a stopped simulation). Without
// participant files (a sweep's --keep summary, counted in memory) the
// participants are numbered 1 to settings.size and their counts left to the caller.
SimulationFolder readSimulationFolder(const std::filesystem::path& dir, const Settings& settings,
                                      bool participantFiles = true);

// The simulation folders among `given`, each once: a given folder holding
// cfg.ini is one; of any other given folder (a sweep, an output folder) its
// subfolders that hold cfg.ini, by name. Throws SummaryError for a folder that
// is missing or holds no simulation.
std::vector<std::filesystem::path> findSimulationFolders(
    std::span<const std::filesystem::path> given);

// One participant file: for each radius its confusion of Original_AOI against
// the Found_AOI_rad_<r> codes. Throws SummaryError naming the file and the line
// (as the table reader counts lines) for a missing column, a ragged row, or a
// value that is not a source AOI (1 to targetCount) or an AOI code (-1 to 4, at
// most targetCount). A ragged row anywhere is reported before a value.
// The file as the table reader reads it: the definition of the two below,
// though it holds every column in memory.
ParticipantCounts readParticipantFile(const std::filesystem::path& file,
                                      std::span<const double> radii, int targetCount);
// The same from a scan of lines that keeps only the counts in memory; nothing
// for a file that holds a quote, a CR that ends a line alone or a NUL byte,
// which only the table reader reads. A line longer than 4 MiB is refused.
std::optional<ParticipantCounts> scanPlainParticipantFile(const std::filesystem::path& file,
                                                          std::span<const double> radii,
                                                          int targetCount);
// The scan, or the table reader for a file that the scan leaves to it.
ParticipantCounts scanParticipantFile(const std::filesystem::path& file,
                                      std::span<const double> radii, int targetCount);

// The fixation points of FixationPoints.csv classified as a run classifies a
// sample (against the first four target points at each radius, then the
// face-ellipse rule), per participant in the order of folder.participants and
// per radius. Throws SummaryError for a row naming an unknown participant or a
// participant without fixation points.
std::vector<std::vector<Confusion>> classifyFixations(const SimulationFolder& folder);

struct UnitSummary {
    Confusion pooled;
    std::vector<ClassCounts> participants;  // folder by folder, by participant number
};

struct RadiusSummary {
    double radius = 0.0;               // degrees
    std::array<UnitSummary, 2> units;  // indexed by Unit
};

// The simulations of one accuracy and precision, pooled.
struct SummaryGroup {
    double accuracy = 0.0;
    double precision = 0.0;
    std::size_t simulations = 0;
    std::vector<RadiusSummary> radii;  // ascending
    double distance = 0.0;             // viewing distance, mm
    std::optional<double> aoiSpanPx;   // meanNearestNeighbourDistance of the AOI centres
};

struct Summary {
    std::vector<SummaryGroup> groups;  // by accuracy, then precision
    // The names of the target points (the first folder's), empty when unnamed.
    std::vector<std::string> aoiNames;
    std::vector<std::string> warnings;
};

// How far a summary has read: folders whose every participant is read, and participants.
struct SummaryStep {
    std::size_t foldersRead = 0, folders = 0;
    std::size_t participantsRead = 0, participants = 0;
};
// Called from the reading threads, one call at a time; false stops the summary.
using SummaryProgress = std::function<bool(const SummaryStep&)>;

// The progress callback asked to stop; nothing was written.
class SummaryStopped : public SummaryError {
  public:
    using SummaryError::SummaryError;
};

// Refuses folders that do not belong in one summary: other target points, an
// other viewing distance or other display settings than the first folder.
// Throws SummaryError naming both folders and the difference.
void checkPoolable(std::span<const SimulationFolder> folders);

// Checks the folders with checkPoolable, reads every participant file on up to
// `jobs` threads (memory stays flat in the number of participants) and pools
// folders of the same accuracy and precision. The result does not depend on
// `jobs`. Throws SummaryError, also for a participant file whose rows are not
// the folder's expectedRows, and SummaryStopped.
Summary summarizeFolders(std::span<const SimulationFolder> folders, unsigned jobs,
                         const SummaryProgress& progress = {});

// Shares of one unit: pooled fractions of n, and the mean and standard
// deviation (n - 1) of the participants' own fractions, over participants with
// at least one sample. Empty where undefined (no samples; SD of one participant).
struct ShareStats {
    std::size_t participants = 0;
    std::uint64_t n = 0;
    std::array<std::optional<double>, 3> pooled, mean, sd;  // correct, false, not classified
};
ShareStats shareStats(const UnitSummary& unit);

// How a found AOI code is shown: the AOI's name or "AOI k" (aoiLabel),
// "rest of face" for 0, "surrounding" for -1.
std::string foundCodeLabel(int code, std::span<const std::string> names);

// The found codes that a confusion table shows for `sources` source AOIs:
// AOI 1 to min(4, sources), then 0 and -1.
std::vector<int> foundCodesFor(int sources);

// The size of an AOI set: the mean over AOI centres of the distance to the
// nearest other centre, in pixels. Nothing for fewer than two centres.
std::optional<double> meanNearestNeighbourDistance(std::span<const Point> centres);

// A radius in AOI-span units: radiusPx / aoiSpanPx.
std::optional<double> radiusInSpans(const SummaryGroup& group, double radius);

// Per AOI k, from its column and row of a confusion: the hit rate, the share
// of samples aimed at k that are found in k, and the false-alarm rate, the
// share of samples aimed elsewhere that are found in k. Nothing where there
// are no such samples, and for target points that are no AOI (after the fourth).
struct AoiRates {
    std::optional<double> hit, falseAlarm;
};
AoiRates aoiRates(const Confusion& confusion, int aoi);

// Cohen's kappa of a square table of counts, rows one rater and columns the other.
struct Agreement {
    std::uint64_t n = 0;
    std::optional<double> observed, chance, kappa;  // kappa: none when chance is 1
};
Agreement cohensKappa(const std::vector<std::vector<std::uint64_t>>& table);

// The agreement table of source and found AOI: categories AOI 1 to
// min(4, sources) and "no AOI". A target point after the fourth is aimed at no
// AOI; found codes 0 ("rest of face") and -1 ("surrounding") both are no AOI.
std::vector<std::vector<std::uint64_t>> agreementTable(const Confusion& confusion);

// The recommended radius of a group, from the pooled shares of gaze samples:
// among the radii whose false share does not exceed maxFalse (a fraction; all
// when none), the largest correct − false share; of the radii within 0.5
// percentage point of it, the smallest.
inline constexpr double kRecommendationTolerance = 0.005;
struct Recommendation {
    std::optional<std::size_t> radius;  // into group.radii; none when no radius is left
    ShareStats shares;                  // of the gaze samples at that radius
};
Recommendation recommendRadius(const SummaryGroup& group, std::optional<double> maxFalse);
// "no radius has a false share of gaze samples at or below 5%": why a group has none.
std::string noRadiusLeft(std::optional<double> maxFalse);

// Summary/shares.csv, Summary/confusion.csv, Summary/agreement.csv and
// Summary/recommendation.csv; each file is whole or absent. Throws TableError.
void writeSharesTable(const std::filesystem::path& file, const Summary& summary);
void writeConfusionTable(const std::filesystem::path& file, const Summary& summary);
void writeAgreementTable(const std::filesystem::path& file, const Summary& summary);
void writeRecommendationTable(const std::filesystem::path& file, const Summary& summary,
                              std::optional<double> maxFalse);

}  // namespace tivara
