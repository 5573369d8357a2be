// Summaries of simulation folders, read with the settings of their cfg.ini:
// counts against a count made here from the files' text, pooling, the face
// ellipse of fixation points, and the refusals.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "actions/readers.h"
#include "actions/summarize.h"
#include "common/numfmt.h"
#include "config/settings.h"
#include "config/targetpoints.h"
#include "geometry/voronoi_functions.h"
#include "simulation/simulateAccPrec_ET.h"
#include "summary/summary.h"
#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;
using test::readAll;
using test::TempDir;
using test::writeAll;

// The same five target points as the simulation tests; the first four are the AOIs, as countByHand
// assumes.
const std::vector<Point> kTargets = {
    {155.5, 229.5}, {290, 234.5}, {225, 300}, {222, 340}, {222, 192}};

// Splits every line at each comma, with no quoting, keeping empty fields, a trailing one included:
// "a,,b," gives a, empty, b, empty. Row 0 is the header.
std::vector<std::vector<std::string>> csvRows(const fs::path& file) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(readAll(file));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // With comma npos, comma − start still takes the rest of the line, and then the loop ends.
        for (;;) {
            const std::size_t comma = line.find(',', start);
            fields.push_back(line.substr(start, comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        rows.push_back(fields);
    }
    return rows;
}

// 3 participants × 2 runs at 20 fps, with radii 1 and 2.5 separated by a semicolon. accuracy stays
// text, so the result folder name shows the converted number: "1" gives acc1.0.
Config smallConfig(const std::string& accuracy) {
    Config config;
    config.installDefaults();
    config.set("simulationSettings", "sampleSize", "3");
    config.set("simulationSettings", "runsPerSample", "2");
    config.set("simulationSettings", "fps", "20");
    config.set("simulationSettings", "distribution", "Normal");
    config.set("simulationSettings", "accuracy", accuracy);
    config.set("aoiSettings", "radius", "1;2.5");
    return config;
}

// A finished simulation in `dir`, as simulate leaves it.
fs::path simulateInto(const fs::path& dir, const Config& config, std::uint64_t seed,
                      long long vpnNrStart = 1, std::vector<std::string> names = {}) {
    // cfg.ini and targetpoints.csv are written first, and the settings are read from the same
    // config. The summary therefore reads the settings the files were made with.
    fs::create_directories(dir);
    writeSnapshot(dir, config, TargetPoints::fromPoints(kTargets, std::move(names)));
    RandomEngine rng(seed);
    SimulationRequest request;
    request.settings = readSimulationSettings(config).settings;
    request.targets = kTargets;
    request.snapshotDir = dir;
    request.rng = &rng;
    request.distribution = [] { return std::string("Normal"); };
    // Participants are numbered from vpnNrStart, so a second folder started at 4 continues after a
    // first of three.
    request.vpnNrStart = vpnNrStart;
    startAccPrecSimulation(request);
    return dir;
}

// Each given path is expanded to the simulation folders it holds, each folder is read, and all are
// summarized with the given job count.
Summary summarizeDirs(const std::vector<fs::path>& dirs, unsigned jobs = 2) {
    std::vector<SimulationFolder> folders;
    for (const fs::path& dir : findSimulationFolders(dirs)) {
        folders.push_back(readSimulationFolder(dir));
    }
    return summarizeFolders(folders, jobs);
}

// Both tables of a summary as text.
std::pair<std::string, std::string> tables(const Summary& summary, const TempDir& tmp) {
    // Writes both tables into tmp and returns their text, shares first.
    writeSharesTable(tmp / "shares.csv", summary);
    writeConfusionTable(tmp / "confusion.csv", summary);
    return {readAll(tmp / "shares.csv"), readAll(tmp / "confusion.csv")};
}

// Counts of one radius and unit, built from (source, found) pairs one participant at a time.
struct Tally {
    std::map<std::pair<int, int>, long> cells;     // (source, found) → count
    std::vector<std::array<double, 3>> fractions;  // per participant
    // Index 0 is correct, 1 false, 2 neither.
    std::array<long, 3> classes{};
    long n = 0;

    void participant(const std::vector<std::pair<int, int>>& pairs) {
        std::array<double, 3> mine{};
        for (auto [source, found] : pairs) {
            ++cells[{source, found}];
            // Found equal to source is correct, any other positive code is false, and 0 and −1 are
            // neither. For source 5, found 1 is false and found −1 is neither.
            const int c = found == source ? 0 : found > 0 ? 1 : 2;
            ++classes[static_cast<std::size_t>(c)];
            ++mine[static_cast<std::size_t>(c)];
            ++n;
        }
        // Each participant's shares are fractions of its own pairs, so the later mean weighs
        // participants equally.
        for (double& v : mine) v /= static_cast<double>(pairs.size());
        fractions.push_back(mine);
    }
};

// Counts written here from the text of the files: the Found_AOI columns of the
// participant files, and the fixation points classified by nearest target point.
std::map<std::pair<std::string, std::string>, Tally> countByHand(const fs::path& resultDir,
                                                                 const std::vector<double>& radii) {
    std::map<std::pair<std::string, std::string>, Tally> tally;
    // Participant files are read as vpn1, vpn2 and so on, up to the first number without a file.
    for (int vpn = 1;; ++vpn) {
        const fs::path file = resultDir / ("vpn" + std::to_string(vpn) + ".csv");
        if (!fs::exists(file)) break;
        const auto rows = csvRows(file);
        for (std::size_t k = 0; k < radii.size(); ++k) {
            // The column name is built with shortestDouble, so 1.0 reads "Found_AOI_rad_1.0". The
            // map key uses the same text that the shares table writes in its radius column.
            const std::string column = "Found_AOI_rad_" + shortestDouble(radii[k]);
            // Column 4 is Original_AOI in the layout the simulation writes.
            const auto at = std::find(rows[0].begin(), rows[0].end(), column) - rows[0].begin();
            std::vector<std::pair<int, int>> pairs;
            for (std::size_t r = 1; r < rows.size(); ++r) {
                pairs.emplace_back(std::stoi(rows[r][4]),
                                   std::stoi(rows[r][static_cast<std::size_t>(at)]));
            }
            tally[{shortestDouble(radii[k]), "samples"}].participant(pairs);
        }
    }
    const auto fixations = csvRows(resultDir / "FixationPoints.csv");
    for (double radius : radii) {
        // Fixation points are classified here by the nearest of the four AOI targets: a hit only
        // within the radius in pixels at 1310, otherwise −1. These folders store no face ellipse,
        // so 0 does not arise.
        const double px = degToPx(radius, 1310);
        std::map<int, std::vector<std::pair<int, int>>> perVpn;
        for (std::size_t r = 1; r < fixations.size(); ++r) {
            const double x = std::stod(fixations[r][1]), y = std::stod(fixations[r][2]);
            int found = -1;
            double best = INFINITY;
            for (int t = 0; t < 4; ++t) {
                const double d = std::hypot(x - kTargets[t].x, y - kTargets[t].y);
                // Strict < keeps the earlier target when distances tie, and found follows the
                // nearest point only.
                if (d < best) {
                    best = d;
                    found = d <= px ? t + 1 : -1;
                }
            }
            // Pairs are grouped by the vpn column, one participant each, as pairs of Original_AOI
            // and the code found here.
            perVpn[std::stoi(fixations[r][0])].emplace_back(std::stoi(fixations[r][3]), found);
        }
        for (auto& [vpn, pairs] : perVpn)
            tally[{shortestDouble(radius), "fixations"}].participant(pairs);
    }
    return tally;
}

// The summary's counts and shares must equal those derived here from the written files.
TEST(Summary, CountsMatchACountOfTheFilesText) {
    TempDir tmp;
    const fs::path sim = simulateInto(tmp / "sim", smallConfig("1.5"), 5);
    // Accuracy 1.5 and the default precision name the result folder acc1.5_prec0.3.
    const auto byHand = countByHand(sim / "acc1.5_prec0.3", {1.0, 2.5});
    const auto [shares, confusion] = tables(summarizeDirs({sim}), tmp);

    const auto shareRows = csvRows(tmp / "shares.csv");
    // 17 columns, the last two radiusPx and radiusSpan.
    ASSERT_EQ(shareRows[0].size(), 17u);
    EXPECT_EQ(shareRows[0][15] + "," + shareRows[0][16], "radiusPx,radiusSpan");
    ASSERT_EQ(shareRows.size(), 1u + 2 * 2);  // two radii, two units
    std::set<std::string> seen;
    for (std::size_t r = 1; r < shareRows.size(); ++r) {
        const auto& row = shareRows[r];
        SCOPED_TRACE(row[2] + " " + row[3]);
        EXPECT_EQ(row[0], "1.5");
        EXPECT_EQ(row[1], "0.3");
        const std::vector<Point> aois(kTargets.begin(), kTargets.begin() + 4);
        // radiusPx is the radius converted at 1310; radiusSpan divides it by the mean
        // nearest-neighbour distance of the four AOIs.
        EXPECT_DOUBLE_EQ(std::stod(row[15]), degToPx(std::stod(row[2]), 1310));
        EXPECT_NEAR(std::stod(row[16]), std::stod(row[15]) / *meanNearestNeighbourDistance(aois),
                    1e-12);
        const Tally& t = byHand.at({row[2], row[3]});
        seen.insert(row[2] + row[3]);
        // Column 4 counts participants (3), and column 5 the pairs.
        EXPECT_EQ(row[4], "3");
        EXPECT_EQ(std::stol(row[5]), t.n);
        for (std::size_t c = 0; c < 3; ++c) {
            // Columns 6 to 8 hold the pooled shares: each class count over all pairs.
            EXPECT_DOUBLE_EQ(std::stod(row[6 + c]), double(t.classes[c]) / double(t.n));
            double mean = 0, squares = 0;
            // Columns 9, 11 and 13 hold the mean of the three participants' shares. Columns 10, 12
            // and 14 hold their standard deviation, dividing by n − 1 = 2.
            for (const auto& f : t.fractions) mean += f[c] / 3.0;
            for (const auto& f : t.fractions) squares += (f[c] - mean) * (f[c] - mean);
            EXPECT_NEAR(std::stod(row[9 + 2 * c]), mean, 1e-12);
            EXPECT_NEAR(std::stod(row[10 + 2 * c]), std::sqrt(squares / 2.0), 1e-12);
        }
    }
    // Two radii × two units, each with a row of its own.
    EXPECT_EQ(seen.size(), 4u);
    // Both radii classify something differently, or the test shows nothing.
    EXPECT_NE(byHand.at({"1.0", "samples"}).classes, byHand.at({"2.5", "samples"}).classes);

    const auto confusionRows = csvRows(tmp / "confusion.csv");
    EXPECT_EQ(confusionRows[0],
              (std::vector<std::string>{"accuracy", "precision", "radius", "unit", "source",
                                        "found", "count", "rowShare", "hitRate",
                                        "falseAlarmRate"}));
    // 2 radii × 2 units × 5 sources × 6 found codes, zero counts included.
    ASSERT_EQ(confusionRows.size(), 1u + 2 * 2 * 5 * 6);
    for (std::size_t r = 1; r < confusionRows.size(); ++r) {
        const auto& row = confusionRows[r];
        const Tally& t = byHand.at({row[2], row[3]});
        const int source = std::stoi(row[4]), found = std::stoi(row[5]);
        const auto at = t.cells.find({source, found});
        // Cells the hand count never met are expected with count 0.
        const long count = at == t.cells.end() ? 0 : at->second;
        EXPECT_EQ(std::stol(row[6]), count)
            << row[2] << " " << row[3] << " " << source << " " << found;
        long rowTotal = 0;
        for (const auto& [key, k] : t.cells) rowTotal += key.first == source ? k : 0;
        // rowShare divides by every pair of the same source.
        EXPECT_DOUBLE_EQ(std::stod(row[7]), double(count) / double(rowTotal));
        // Hit: own samples found in the source's AOI; false alarm: the others' found there.
        long own = 0, others = 0, othersHere = 0;
        for (const auto& [key, k] : t.cells) {
            if (key.first == source) {
                own += key.second == source ? k : 0;
            } else {
                others += k;
                othersHere += key.second == source ? k : 0;
            }
        }
        // Only sources 1 to 4 are AOIs. The false-alarm denominator counts every pair of the other
        // sources, source 5 included.
        if (source <= 4) {
            EXPECT_DOUBLE_EQ(std::stod(row[8]), double(own) / double(rowTotal));
            EXPECT_DOUBLE_EQ(std::stod(row[9]), double(othersHere) / double(others));
        } else {
            // Source 5 is no AOI, so it leaves both rates empty.
            EXPECT_EQ(row[8] + row[9], "");
        }
    }
    // Within a source the found codes run 1 to 4, then 0, then −1, so rows 1, 5 and 6 of the first
    // block hold 1, 0 and −1.
    EXPECT_EQ(
        (std::vector<std::string>{confusionRows[1][5], confusionRows[5][5], confusionRows[6][5]}),
        (std::vector<std::string>{"1", "0", "-1"}));
}

TEST(Summary, PoolingTwoFoldersEqualsOneFolderWithBoth) {
    TempDir tmp;
    const fs::path a = simulateInto(tmp / "a", smallConfig("1"), 11);
    // Folder b numbers its participants 4 to 6, after a's 1 to 3.
    const fs::path b = simulateInto(tmp / "b", smallConfig("1"), 12, 4);
    // One folder holding both participant sets.
    const fs::path both = tmp / "both";
    fs::create_directories(both / "acc1.0_prec0.3");
    // cfg.ini and targetpoints.csv come from a; both folders were made from the same config and
    // target points.
    fs::copy_file(a / "cfg.ini", both / "cfg.ini");
    fs::copy_file(a / "targetpoints.csv", both / "targetpoints.csv");
    for (int vpn = 1; vpn <= 6; ++vpn) {
        const std::string name = "vpn" + std::to_string(vpn) + ".csv";
        fs::copy_file((vpn <= 3 ? a : b) / "acc1.0_prec0.3" / name, both / "acc1.0_prec0.3" / name);
    }
    const std::string fixA = readAll(a / "acc1.0_prec0.3" / "FixationPoints.csv");
    const std::string fixB = readAll(b / "acc1.0_prec0.3" / "FixationPoints.csv");
    // b's fixation file joins without its header, as the text after its first line break.
    writeAll(both / "acc1.0_prec0.3" / "FixationPoints.csv",
             fixA + fixB.substr(fixB.find('\n') + 1));

    TempDir out1, out2;
    const Summary pooled = summarizeDirs({a, b});
    ASSERT_EQ(pooled.groups.size(), 1u);
    // Both folders share accuracy and precision, so they form one group of two simulations.
    EXPECT_EQ(pooled.groups[0].simulations, 2u);
    const auto fromTwo = tables(pooled, out1);
    // Folders pooled by the summary must give the same tables as one folder holding all the files,
    // even when that folder is summarized with one job instead of two.
    EXPECT_EQ(fromTwo, tables(summarizeDirs({both}, 1), out2));
    // Six participants show up as the field 6.
    EXPECT_TRUE(test::mentions(fromTwo.first, ",6,"));  // six participants
}

// Named target points name the rows of the confusion table in two columns
// after the others; the folders pool all the same, the first one's names kept.
TEST(Summary, NamedTargetPointsNameTheConfusionTable) {
    TempDir tmp;
    const std::vector<std::string> names = {"LeftEye", "RightEye", "Nose", "Mouth", "Forehead"};
    // Same seed 11 for both folders, so only the names differ.
    const fs::path a = simulateInto(tmp / "a", smallConfig("1"), 11, 1, names);
    const fs::path plain = simulateInto(tmp / "plain", smallConfig("1"), 11);
    const Summary named = summarizeDirs({a});
    EXPECT_EQ(named.aoiNames, names);
    TempDir out, outPlain;
    const auto [shares, confusion] = tables(named, out);
    const auto [plainShares, plainConfusion] = tables(summarizeDirs({plain}), outPlain);
    // Names leave the shares table untouched.
    EXPECT_EQ(shares, plainShares);
    const auto rows = csvRows(out / "confusion.csv");
    const auto plainRows = csvRows(outPlain / "confusion.csv");
    ASSERT_EQ(rows.size(), plainRows.size());
    // The 10 columns of the unnamed table plus the two name columns.
    EXPECT_EQ(rows[0].size(), 12u);
    EXPECT_EQ(std::vector<std::string>(rows[0].end() - 2, rows[0].end()),
              (std::vector<std::string>{"sourceName", "foundName"}));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Without its two name columns, each row equals the unnamed table's row.
        EXPECT_EQ(std::vector<std::string>(rows[r].begin(), rows[r].end() - 2), plainRows[r]);
    }
    // Source 5 (no AOI) against found 2, 0 and -1.
    std::set<std::vector<std::string>> labels;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        // Columns 10 and 11 hold the names of the source and of the found code.
        if (rows[r][4] == "5") labels.insert({rows[r][5], rows[r][10], rows[r][11]});
    }
    // Found 2 takes the name of target point 2; 0 and −1 get the fixed labels below.
    EXPECT_TRUE(labels.count({"2", "Forehead", "RightEye"}));
    EXPECT_TRUE(labels.count({"0", "Forehead", "rest of face"}));
    EXPECT_TRUE(labels.count({"-1", "Forehead", "surrounding"}));

    // An empty name and a code past the end of the list both fall back to "AOI n".
    const std::vector<std::string> partly = {"", "B"};
    EXPECT_EQ(foundCodeLabel(1, partly), "AOI 1");
    EXPECT_EQ(foundCodeLabel(2, partly), "B");
    EXPECT_EQ(foundCodeLabel(3, partly), "AOI 3");

    // A landmark simulation (its face ellipse recorded) keeps X,Y: the names
    // come from the landmarks ticked for simulation in its cfg.ini.
    Config noForehead = smallConfig("1");
    // Unticks the forehead landmark, so cfg.ini ticks four of the five points.
    noForehead.set("simulation", "forehead", "0");
    const fs::path landmarks = simulateInto(tmp / "landmarks", noForehead, 11);
    writeFaceEllipse(landmarks, FaceEllipse{{222, 257}, 120, 190});
    EXPECT_EQ(summarizeDirs({landmarks}).aoiNames, std::vector<std::string>());  // 5 points, 4 ticked
    // A cfg.ini without that change gives the five names back.
    writeAll(landmarks / "cfg.ini", smallConfig("1").toIni("\n"));
    EXPECT_EQ(summarizeDirs({landmarks}).aoiNames, names);

    // Pooled with an unnamed folder: the first folder's names, and a warning.
    const Summary mixed = summarizeDirs({a, plain});
    EXPECT_EQ(mixed.aoiNames, names);
    ASSERT_EQ(mixed.warnings.size(), 1u);
    EXPECT_TRUE(test::mentions(mixed.warnings[0], "names its target points otherwise"));
}

TEST(Summary, ASweepFolderGivesItsSimulationsGroupedByAccuracy) {
    TempDir tmp;
    // s2 holds accuracy 2 and s1 accuracy 0.5; the Summary folder beside them must not count as a
    // simulation.
    simulateInto(tmp / "sweep" / "s2", smallConfig("2"), 1);
    simulateInto(tmp / "sweep" / "s1", smallConfig("0.5"), 2);
    fs::create_directories(tmp / "sweep" / "Summary");
    const auto dirs =
        findSimulationFolders(std::vector<fs::path>{tmp / "sweep", tmp / "sweep" / "s1"});
    // s1, listed both through the sweep and by itself, appears once, and the folders come sorted
    // by path.
    EXPECT_EQ(dirs, (std::vector<fs::path>{tmp / "sweep" / "s1", tmp / "sweep" / "s2"}));
    const Summary s = summarizeDirs({tmp / "sweep"});
    ASSERT_EQ(s.groups.size(), 2u);
    // Groups come ordered 0.5 then 2.0, one per simulation here, each with both radii.
    EXPECT_EQ(s.groups[0].accuracy, 0.5);
    EXPECT_EQ(s.groups[1].accuracy, 2.0);
    EXPECT_EQ(s.groups[1].radii.size(), 2u);
}

// A folder written by hand: radius 1 at 131 cm (about 29 px), the five target
// points, one participant with one sample row and the given fixation points.
// A participant file of one sample per target point, as a hand folder's
// settings fix: `first` the row of target point 1, the others found nowhere.
std::string handParticipant(const std::string& first) {
    // Target points 2 to 5 get one row each, found nowhere (−1), as one run of one sample fixes.
    std::string text = "vpn,run,X,Y,Original_AOI,Ellipse,Found_AOI_rad_1.0\n" + first;
    for (int t = 2; t <= 5; ++t) text += "1.0,1.0,1.0,1.0," + std::to_string(t) + ".0,0.0,-1.0\n";
    return text;
}

// One run at 1 fps and radius 1 give one sample per target point in the participant file.
fs::path handFolder(const fs::path& dir, const std::string& fixations, const std::string& ellipse) {
    Config config;
    config.installDefaults();
    config.set("aoiSettings", "radius", "1");
    config.set("simulationSettings", "runsPerSample", "1");
    config.set("simulationSettings", "fps", "1");
    fs::create_directories(dir / "acc0.5_prec0.3");
    writeSnapshot(dir, config, TargetPoints::fromPoints(kTargets));
    // An empty ellipse argument leaves faceellipse.csv out altogether.
    if (!ellipse.empty())
        writeAll(dir / "faceellipse.csv", "centerX,centerY,rMin,rMax\n" + ellipse);
    // Target point 1's sample is found nowhere too.
    writeAll(dir / "acc0.5_prec0.3" / "vpn1.csv",
             handParticipant("1.0,1.0,1.0,1.0,1.0,0.0,-1.0\n"));
    writeAll(dir / "acc0.5_prec0.3" / "FixationPoints.csv", "vpn,X,Y,Original_AOI\n" + fixations);
    return dir;
}

// units[1] is the unit fixation points are counted in; these folders hold one group and one
// radius.
long fixationCount(const Summary& s, int source, int found) {
    return static_cast<long>(s.groups.at(0).radii.at(0).units[1].pooled.count(source, found));
}

TEST(Summary, FixationsInsideTheStoredEllipseMissingEveryAOIAreRestOfFace) {
    TempDir tmp;
    // Far from every target point: (222, 450) inside the ellipse, (40, 40) outside;
    // (157, 230) in AOI 1.
    const std::string fixations = "1.0,222.0,450.0,1.0\n1.0,40.0,40.0,2.0\n1.0,157.0,230.0,3.0\n";
    // (222, 450) lies 193 from the centre vertically, within rMax 195. (157, 230) lies about 1.6
    // px from target point 1, well inside radius 1.
    const Summary withEllipse =
        summarizeDirs({handFolder(tmp / "of", fixations, "222.0,257.0,123.5,195.0\n")});
    // Source 1, far from every AOI yet inside the ellipse, counts as found 0; source 2, outside,
    // counts as −1; source 3 counts as AOI 1.
    EXPECT_EQ(fixationCount(withEllipse, 1, 0), 1);
    EXPECT_EQ(fixationCount(withEllipse, 2, -1), 1);
    EXPECT_EQ(fixationCount(withEllipse, 3, 1), 1);

    const Summary without = summarizeDirs({handFolder(tmp / "file", fixations, "")});
    // Without faceellipse.csv the same point counts as −1. No warning arises, since no sample was
    // rest of face.
    EXPECT_EQ(fixationCount(without, 1, 0), 0);
    EXPECT_EQ(fixationCount(without, 1, -1), 1);
    EXPECT_TRUE(without.warnings.empty());

    // Samples in the rest of the face but no stored ellipse: made before the ellipse was kept.
    const fs::path older = handFolder(tmp / "older", fixations, "");
    // The first sample now has flag 1 and found 0: rest of face, in a folder with no stored
    // ellipse.
    writeAll(older / "acc0.5_prec0.3" / "vpn1.csv",
             handParticipant("1.0,1.0,1.0,1.0,1.0,1.0,0.0\n"));
    const Summary old = summarizeDirs({older});
    ASSERT_EQ(old.warnings.size(), 1u);
    EXPECT_TRUE(test::mentions(old.warnings[0], "holds no faceellipse.csv"));
    // The fixation point still counts as −1, next to the warning.
    EXPECT_EQ(fixationCount(old, 1, -1), 1);
}

TEST(Summary, SharesOfOneParticipantHaveNoSD) {
    UnitSummary unit;
    unit.pooled = Confusion(2);
    // add(1, 1, 3) adds three at once; add without a count adds one.
    unit.pooled.add(1, 1, 3);
    unit.pooled.add(2, -1);
    unit.participants.push_back(unit.pooled.classes());
    // 4 pairs with 3 correct give pooled correct 0.75; the one participant's mean equals its
    // pooled shares, 0.25 for the neither class.
    const ShareStats one = shareStats(unit);
    EXPECT_EQ(one.n, 4u);
    EXPECT_EQ(one.pooled[0], 0.75);
    EXPECT_EQ(one.mean[2], 0.25);
    // A single participant has no standard deviation.
    EXPECT_FALSE(one.sd[0]);

    // 4 pairs with 1 correct give 0.25. With the first participant's 0.75 the mean is 0.5 and the
    // sd √((0.25² + 0.25²)/1) = √0.125.
    unit.participants.push_back(ClassCounts{4, 1, 1, 2});
    unit.participants.push_back(ClassCounts{0, 0, 0, 0});  // no samples: not in the mean
    const ShareStats two = shareStats(unit);
    // The empty participant is counted among the participants, though it is left out of the mean
    // and sd.
    EXPECT_EQ(two.participants, 3u);
    EXPECT_DOUBLE_EQ(*two.mean[0], 0.5);
    EXPECT_DOUBLE_EQ(*two.sd[0], std::sqrt(0.125));
}

TEST(Summary, ParticipantFilesInOtherLayoutsReadAlike) {
    TempDir tmp;
    const std::vector<double> radii = {1.0, 2.0};
    // Columns in another order, CRLF, a byte-order mark, blank lines, whole numbers,
    // and enough rows to cross the reader's pieces.
    std::string text = "\xEF\xBB\xBFX,Found_AOI_rad_2.0,Original_AOI,Found_AOI_rad_1.0\r\n";
    // Every third row, each followed by a blank line, is source 1 found at 2 for radius 2.0 and −1
    // for radius 1.0 (50000 rows). The other 100000 rows are correct at both radii.
    for (int i = 0; i < 150000; ++i)
        text += i % 3 == 0 ? "1.5,2,1,-1\r\n\r\n" : "1.5,1.0,1.0,1.0\r\n";
    writeAll(tmp / "vpn1.csv", text);
    // The last argument is the number of target points; perRadius follows the order of radii, not
    // the order of the columns.
    const ParticipantCounts counts = scanParticipantFile(tmp / "vpn1.csv", radii, 2);
    EXPECT_EQ(counts.perRadius[0].count(1, 1), 100000u);
    EXPECT_EQ(counts.perRadius[0].count(1, -1), 50000u);
    EXPECT_EQ(counts.perRadius[1].count(1, 2), 50000u);
    EXPECT_EQ(counts.perRadius[1].classes().correct, 100000u);
    // No found code 0, so no rest of face.
    EXPECT_FALSE(counts.hasRestOfFace);
}

TEST(Summary, BadParticipantFilesAreRefusedNamingFileAndLine) {
    TempDir tmp;
    const std::string header = "vpn,Original_AOI,Found_AOI_rad_1.0\n";
    struct Case {
        std::string text, message;
    };
    // Each case is written as vpn1.csv, and the message must name both the problem and the file.
    // The long case is one line of 5 × 1048576 bytes.
    const std::vector<Case> cases = {
        {"", "empty file"},
        {"vpn,Original_AOI\n1,1\n", "no column Found_AOI_rad_1.0"},
        {header + "1.0,1.0,1.0\n1.0,1.0\n", "line 3: 2 fields where the header has 3"},
        {header + "1.0,1.0,x\n", "line 2: Found_AOI_rad_1.0 \"x\" is not a whole number"},
        {header + "1.0,1.0,1.5\n", "is not a whole number"},
        {header + "1.0,1.0,5.0\n", "line 2: Found_AOI_rad_1.0 5 is not an AOI code (-1 to 4)"},
        {header + "1.0,1.0,-2.0\n", "is not an AOI code"},
        {header + "1.0,6.0,1.0\n", "line 2: Original_AOI 6 is not a target point (1 to 5)"},
        {std::string(5u << 20, 'x'), "a line longer than"},
        // Lines as the table reader counts them: a lone CR ends one, a quoted
        // line break does not end a row; a ragged row comes before any value.
        {"vpn,Original_AOI,Found_AOI_rad_1.0\r1.0,1.0,1.0\r1.0,1.0,x\r",
         "line 3: Found_AOI_rad_1.0 \"x\" is not a whole number"},
        {header + "\"two\nlines\",1.0,1.0\n1.0,1.0,7.0\n",
         "line 4: Found_AOI_rad_1.0 7 is not an AOI code (-1 to 4)"},
        {header + "1.0,1.0,x\n\n1.0,1.0\n", "line 4: 2 fields where the header has 3"},
        // A byte-order mark after a blank line belongs to the first name.
        {"\n\xEF\xBB\xBFOriginal_AOI,Found_AOI_rad_1.0\n1.0,1.0\n", "no column Original_AOI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        writeAll(tmp / "vpn1.csv", c.text);
        // Five target points: sources 1 to 5 and AOI codes −1 to 4.
        const std::string message = test::thrownMessage<SummaryError>(
            [&] { scanParticipantFile(tmp / "vpn1.csv", std::vector<double>{1.0}, 5); });
        EXPECT_TRUE(test::mentions(message, c.message));
        EXPECT_TRUE(test::mentions(message, "vpn1.csv"));
    }
}

// summarize refused participant files that analyze reads: lone CR line ends
// and quoted fields go to the table reader, which counts them alike.
TEST(Summary, ParticipantFilesOnlyTheTableReaderReadsCountAlike) {
    TempDir tmp;
    const std::vector<double> radii = {1.0};
    // The reference counts of a plain file; the other encodings must match them code for code.
    writeAll(tmp / "plain.csv", "Original_AOI,Found_AOI_rad_1.0\n1.0,1.0\n2.0,-1.0\n2.0,1.0\n");
    const ParticipantCounts plain = scanParticipantFile(tmp / "plain.csv", radii, 2);
    ASSERT_EQ(plain.perRadius[0].count(1, 1), 1u);
    ASSERT_EQ(plain.perRadius[0].count(2, -1), 1u);
    ASSERT_EQ(plain.perRadius[0].count(2, 1), 1u);
    // The same three rows, once with lone CR line ends, once with CR CR LF, and once with quoted
    // fields.
    const std::pair<const char*, std::string> files[] = {
        {"lone CR", "Original_AOI,Found_AOI_rad_1.0\r1.0,1.0\r2.0,-1.0\r2.0,1.0\r"},
        {"CR CR LF", "Original_AOI,Found_AOI_rad_1.0\r\r\n1.0,1.0\r\r\n2.0,-1.0\n2.0,1.0\n"},
        {"quoted", "\"Original_AOI\",Found_AOI_rad_1.0\n\"1.0\",1.0\n2.0,\"-1.0\"\n2.0,1.0\n"},
    };
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        writeAll(tmp / "vpn1.csv", text);
        const ParticipantCounts counts = scanParticipantFile(tmp / "vpn1.csv", radii, 2);
        for (int source : {1, 2}) {
            // Compared for every found code, zero counts included.
            for (int found : kFoundCodes) {
                EXPECT_EQ(counts.perRadius[0].count(source, found),
                          plain.perRadius[0].count(source, found));
            }
        }
    }
}

// A radius named twice reads its column twice; the second one counted every
// sample as rest of face.
TEST(Summary, ARepeatedRadiusCountsItsColumnForEach) {
    TempDir tmp;
    writeAll(tmp / "vpn1.csv", "Original_AOI,Found_AOI_rad_1.0\n1.0,1.0\n2.0,-1.0\n");
    // Radius 1.0 listed twice yields two confusions, each read from the one column.
    const ParticipantCounts counts =
        scanParticipantFile(tmp / "vpn1.csv", std::vector<double>{1.0, 1.0}, 2);
    for (const Confusion& radius : counts.perRadius) {
        EXPECT_EQ(radius.count(1, 1), 1u);
        EXPECT_EQ(radius.count(2, -1), 1u);
    }
    EXPECT_FALSE(counts.hasRestOfFace);
}

TEST(Summary, FoldersThatCannotBeSummarizedAreRefused) {
    TempDir tmp;
    const std::string fix = "1.0,222.0,450.0,1.0\n";
    // The fixation file is removed, as in a simulation stopped before its end.
    const fs::path stopped = handFolder(tmp / "stopped", fix, "");
    fs::remove(stopped / "acc0.5_prec0.3" / "FixationPoints.csv");
    const fs::path noVpn = handFolder(tmp / "novpn", fix, "");
    fs::remove(noVpn / "acc0.5_prec0.3" / "vpn1.csv");
    const fs::path otherAcc = handFolder(tmp / "otheracc", fix, "");
    // The result folder no longer matches the accuracy and precision its cfg.ini gives.
    fs::rename(otherAcc / "acc0.5_prec0.3", otherAcc / "acc1.0_prec0.3");
    // An ellipse row of three fields where the header names four.
    const fs::path badEllipse = handFolder(tmp / "ellipse", fix, "1,2,3\n");
    // A fixation point of participant 2, who has no participant file.
    const fs::path stranger = handFolder(tmp / "stranger", "2.0,222.0,450.0,1.0\n", "");
    // A fixation file of its header alone.
    const fs::path noFixation = handFolder(tmp / "nofix", "", "");
    // An empty folder; tmp / "missing" is never made.
    fs::create_directories(tmp / "empty");

    struct Case {
        fs::path dir;
        std::string message;
    };
    const std::vector<Case> cases = {
        {stopped, "no FixationPoints.csv in acc0.5_prec0.3; the simulation did not finish"},
        {noVpn, "no participant file"},
        {otherAcc, "no result folder acc0.5_prec0.3"},
        {badEllipse, "faceellipse.csv"},
        {stranger, "vpn 2.0 has no participant file"},
        {noFixation, "no fixation point of participant 1"},
        {tmp / "empty", "holds no simulation"},
        {tmp / "missing", "no such folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_TRUE(test::mentions(
            test::thrownMessage<SummaryError>([&] { summarizeDirs({c.dir}); }), c.message));
    }
}

// A folder it may not read was said to "hold no simulation".
TEST(Summary, AFolderThatCannotBeReadIsSaidToBeSo) {
    TempDir tmp;
    fs::create_directories(tmp / "loop");
    // A link to itself: reading cfg.ini fails with the system's message, which the error must
    // carry.
    fs::create_symlink("cfg.ini", tmp / "loop" / "cfg.ini");
    EXPECT_TRUE(test::mentions(
        test::thrownMessage<SummaryError>([&] { summarizeDirs({tmp / "loop"}); }),
        "Too many levels of symbolic links"));

    // root ignores permission bits, so the rest of the test could not fail there.
    if (geteuid() == 0) GTEST_SKIP() << "root may read any folder";
    fs::create_directories(tmp / "closed" / "sim");
    // With no permissions on its parent, the sim folder cannot be reached.
    fs::permissions(tmp / "closed", fs::perms::none);
    const std::string message =
        test::thrownMessage<SummaryError>([&] { summarizeDirs({tmp / "closed"}); });
    // Permissions are restored before the check, so the temporary folder can be removed
    // afterwards.
    fs::permissions(tmp / "closed", fs::perms::owner_all);
    EXPECT_TRUE(test::mentions(message, "Permission denied"));
}

// Two source AOIs; per radius the samples of source 1 found correct, false
// (in AOI 2) and in no AOI, out of 1000.
SummaryGroup groupOfShares(const std::vector<std::array<int, 3>>& perRadius) {
    // Radii run 1, 1.25, 1.5 and so on in steps of 0.25, with only the samples unit filled.
    SummaryGroup group;
    group.accuracy = 1;
    group.precision = 0.3;
    double radius = 1;
    for (const auto& [correct, wrong, none] : perRadius) {
        RadiusSummary r;
        r.radius = radius;
        radius += 0.25;
        Confusion c(2);
        c.add(1, 1, static_cast<std::uint64_t>(correct));
        c.add(1, 2, static_cast<std::uint64_t>(wrong));
        c.add(1, -1, static_cast<std::uint64_t>(none));
        r.units[static_cast<std::size_t>(Unit::Samples)].pooled = c;
        group.radii.push_back(r);
    }
    return group;
}

TEST(Summary, TheRecommendationIsTheSmallestRadiusNearTheBestCorrectMinusFalse) {
    // correct − false: 45, 50, 50.3, 50.3, 45 percentage points.
    const SummaryGroup group = groupOfShares(
        {{500, 50, 450}, {600, 100, 300}, {640, 137, 223}, {700, 197, 103}, {700, 250, 50}});
    struct Case {
        std::optional<double> maxFalse;
        std::optional<std::size_t> radius;
    };
    // With no limit the best is 50.3, at indices 2 and 3, and the smallest radius within 0.5 point
    // is index 1 at 50.0. With 0.08, only index 0 has a false share of at most 8 % (5 %).
    const std::vector<Case> cases = {
        {std::nullopt, 1},  // 50.0 lies within 0.5 point of 50.3
        {0.1, 1},           // the limit is inclusive
        {0.08, 0},
        {0.01, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxFalse ? *c.maxFalse : -1);
        const Recommendation pick = recommendRadius(group, c.maxFalse);
        EXPECT_EQ(pick.radius, c.radius);
        if (c.radius) {
            // The correct shares of indices 0 and 1.
            const std::vector<double> correct = {0.5, 0.6};
            EXPECT_DOUBLE_EQ(*pick.shares.pooled[0], correct[*c.radius]);
        }
    }
    // 0.6 points below the best is outside the tolerance.
    EXPECT_EQ(recommendRadius(groupOfShares({{600, 100, 300}, {646, 140, 214}}), {}).radius, 1u);
    // The limit is written as a percentage: 0.05 gives 5%.
    EXPECT_EQ(noRadiusLeft(0.05),
              "no radius has a false share of gaze samples at or below 5%");

    TempDir tmp;
    Summary summary;
    summary.groups = {group};
    // No radius fits a 1% limit, so every value column stays empty except maxFalse and the note.
    writeRecommendationTable(tmp / "r.csv", summary, 0.01);
    EXPECT_EQ(readAll(tmp / "r.csv"),
              "accuracy,precision,radius,radiusPx,radiusSpan,correct,false,notClassified,"
              "correctMinusFalse,maxFalse,note\n"
              "1.0,0.3,,,,,,,,0.01,no radius has a false share of gaze samples at or below 1%\n");
}

TEST(Summary, KappaMatchesAHandComputedTable) {
    // n = 100, diagonal 75: po = 0.75. Rows 25, 30, 45; columns 30, 25, 45:
    // pe = .25 × .30 + .30 × .25 + .45 × .45 = 0.3525; kappa = 0.3975 / 0.6475 = 159 / 259.
    const Agreement a = cohensKappa({{20, 5, 0}, {10, 15, 5}, {0, 5, 40}});
    EXPECT_EQ(a.n, 100u);
    EXPECT_DOUBLE_EQ(*a.observed, 0.75);
    EXPECT_DOUBLE_EQ(*a.chance, 0.3525);
    EXPECT_NEAR(*a.kappa, 159.0 / 259.0, 1e-12);

    // All in one category: chance agreement 1, kappa undefined. No counts: nothing.
    const Agreement one = cohensKappa({{7, 0}, {0, 0}});
    EXPECT_DOUBLE_EQ(*one.observed, 1.0);
    EXPECT_FALSE(one.kappa);
    // With no counts, even observed agreement is absent.
    EXPECT_FALSE(cohensKappa({{0, 0}, {0, 0}}).observed);
}

TEST(Summary, AgreementAndRatesFromAConfusion) {
    // Five target points: the fifth is no AOI; rest of face and surrounding are no AOI.
    Confusion c(5);
    c.add(1, 1, 8);
    c.add(1, 2, 1);
    c.add(1, 0, 1);
    c.add(2, 2, 6);
    c.add(2, -1, 4);
    c.add(5, -1, 5);
    c.add(5, 1, 5);
    // Found codes 0 and −1 merge into the last column, the one for no AOI; source 5 takes the last
    // row.
    const auto table = agreementTable(c);
    ASSERT_EQ(table.size(), 5u);
    // Source 1: 8 found at 1, 1 at 2, and 1 at 0 in the last column.
    EXPECT_EQ(table[0], (std::vector<std::uint64_t>{8, 1, 0, 0, 1}));
    EXPECT_EQ(table[1], (std::vector<std::uint64_t>{0, 6, 0, 0, 4}));
    // Source 5: 5 found at AOI 1 and 5 at −1.
    EXPECT_EQ(table[4], (std::vector<std::uint64_t>{5, 0, 0, 0, 5}));

    // Hit: 8 of the 10 samples aimed at AOI 1. False alarm: source 5's 5 samples found at 1.
    const AoiRates one = aoiRates(c, 1);
    EXPECT_DOUBLE_EQ(*one.hit, 0.8);
    EXPECT_DOUBLE_EQ(*one.falseAlarm, 5.0 / 20.0);  // of the 10 + 10 samples aimed elsewhere
    // 6 of 10 are hits; the one sample of source 1 found at 2 is the false alarm.
    const AoiRates two = aoiRates(c, 2);
    EXPECT_DOUBLE_EQ(*two.hit, 0.6);
    EXPECT_DOUBLE_EQ(*two.falseAlarm, 1.0 / 20.0);
    EXPECT_FALSE(aoiRates(c, 3).hit);  // no samples aimed at it
    // No pair of the other 30 is found at 3, so 0.
    EXPECT_DOUBLE_EQ(*aoiRates(c, 3).falseAlarm, 0.0);
    EXPECT_FALSE(aoiRates(c, 5).falseAlarm);  // no AOI
}

TEST(Summary, AoiSpanIsTheMeanNearestNeighbourDistance) {
    const std::vector<Point> triangle = {{0, 0}, {3, 0}, {0, 4}};
    // The nearest neighbours are at 3, 3 and 4, mean 10/3.
    EXPECT_DOUBLE_EQ(*meanNearestNeighbourDistance(triangle), 10.0 / 3.0);
    EXPECT_FALSE(meanNearestNeighbourDistance(std::vector<Point>{{1, 1}}));
    // One point, or two at distance 0, give no span.
    EXPECT_FALSE(meanNearestNeighbourDistance(std::vector<Point>{{1, 1}, {1, 1}}));
    SummaryGroup group;
    group.distance = 1310;
    group.aoiSpanPx = 10.0 / 3.0;
    // A span of 10/3 px makes the radius in spans its pixels × 0.3.
    EXPECT_DOUBLE_EQ(*radiusInSpans(group, 1.0), degToPx(1.0, 1310) * 0.3);
}

TEST(Summary, FoldersOfOtherTargetsDistanceOrDisplayAreNotPooled) {
    SimulationFolder a;
    a.dir = "one";
    a.targets = {{1, 2}, {3, 4}};
    a.distance = 650;
    // Pooling requires equal target points, viewing distance and display settings.
    a.display = {{"widthPx", "1920"}};
    struct Case {
        std::function<void(SimulationFolder&)> change;
        std::string message;
    };
    // Distance 650 appears as 65 cm, and a missing display key shows as "(none)".
    const std::vector<Case> cases = {
        {[](SimulationFolder& f) { f.targets.pop_back(); }, "2 against 1 target points"},
        {[](SimulationFolder& f) { f.targets[1].y = 5; },
         "target point 2 (3,4) against (3,5)"},
        {[](SimulationFolder& f) { f.distance = 700; }, "viewing distance 65 cm against 70 cm"},
        {[](SimulationFolder& f) { f.display[0].second = "1280"; },
         "[display] widthPx \"1920\" against \"1280\""},
        {[](SimulationFolder& f) { f.display.clear(); },
         "[display] widthPx \"1920\" against \"(none)\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SimulationFolder b = a;
        b.dir = "two";
        c.change(b);
        const std::vector<SimulationFolder> both = {a, b};
        EXPECT_EQ(test::thrownMessage<SummaryError>([&] { checkPoolable(both); }),
                  "cannot summarize two with one: " + c.message +
                      "; summarize simulations of one study at a time");
    }
    const std::vector<SimulationFolder> same = {a, a};
    // Two equal folders pool without complaint.
    EXPECT_NO_THROW(checkPoolable(same));
}

TEST(Summary, AParticipantFileOfOtherRowsThanItsSettingsIsRefused) {
    TempDir tmp;
    const fs::path dir = simulateInto(tmp / "sim", smallConfig("0.5"), 3);
    const fs::path file = dir / "acc0.5_prec0.3" / "vpn2.csv";
    const std::string text = readAll(file);
    // 5 target points × 2 runs × 20 fps × 1 s = 200 rows.
    for (const std::string& cut : {text.substr(0, text.find('\n') + 1),
                                   text.substr(0, text.rfind('\n', text.size() - 2) + 1)}) {
        // The file is cut to the header alone, then to all but its last row; rfind from size − 2
        // skips the final line break.
        writeAll(file, cut);
        const std::string message =
            test::thrownMessage<SummaryError>([&] { summarizeDirs({dir}); });
        EXPECT_TRUE(test::mentions(message, "vpn2.csv holds ")) << message;
        EXPECT_TRUE(test::mentions(message, " samples, where its cfg.ini fixes 200")) << message;
    }
}

}  // namespace
}  // namespace tivara
