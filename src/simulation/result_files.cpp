// The simulation's files: the result folder, the participant files, the
// fixation file and the face ellipse kept beside the snapshot.

#include <array>
#include <cmath>

#include "common/numfmt.h"
#include "common/table.h"
#include "common/text.h"
#include "simulation/simulateAccPrec_ET.h"

namespace tivara {

// For example, vpnNr 7 gives dir/vpn7.csv.
std::filesystem::path participantFile(const std::filesystem::path& dir, long long vpnNr) {
    return dir / ("vpn" + std::to_string(vpnNr) + ".csv");
}

std::string foundAOIColumn(double radius) {
    return "Found_AOI_rad_" + shortestDouble(radius);
}

std::string resultFolderName(double accuracy, double precision) {
    return "acc" + shortestDouble(accuracy) + "_prec" + shortestDouble(precision);
}

// An existing folder is not an error; a failure is reported with the system's message.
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
                          std::size_t targetCount, ReplacementBatch* batch) {
    // Every column but X and Y holds a small whole number: their text is made
    // once and goes in as it stands, without the writer's check for quotes.
    static const std::array<std::string, 6> codeText = {"-1.0", "0.0", "1.0", "2.0", "3.0", "4.0"};
    const std::string vpnText = shortestDouble(static_cast<double>(vpnNr)) + ',';

    std::vector<std::string> header = {"vpn", "run", "X", "Y", "Original_AOI", "Ellipse"};
    for (double radius : cfg.LRVTrad) header.push_back(foundAOIColumn(radius));

    TableWriter out(participantFile(dir, vpnNr));
    out.header(header);
    // This counts Original_AOI, Ellipse and one column per radius. The lead passed with count 2
    // holds vpn and run; the writer is told these field counts because the text goes in raw.
    const std::size_t tailFields = 2 + cfg.LRVTrad.size();
    std::string lead, tail;
    // Rows are ordered by target, then run, then sample; the target number is written 1-based.
    for (std::size_t t = 0; t < targetCount; ++t) {
        const std::string targetText = shortestDouble(static_cast<double>(t + 1));
        for (std::size_t j = 0; j < runs.size(); ++j) {
            const RunResult& run = runs[j];
            lead = vpnText;
            appendShortest(lead, static_cast<double>(j + 1));
            for (std::size_t s = 0; s < run.samples; ++s) {
                // run.at maps sample s of target t to its index in the run's flat arrays.
                const std::size_t i = run.at(s, t);
                out.raw(lead, 2);
                out.number(run.x[i]);
                out.number(run.y[i]);
                tail = targetText;
                tail += ',';
                tail += codeText[run.ellipse[i] + 1];
                for (const auto& codes : run.aoi) {
                    tail += ',';
                    tail += codeText[codes[i] + 1];
                }
                out.raw(tail, tailFields);
                out.endRow();
            }
        }
    }
    // With a batch the file joins it under vpnNr; otherwise it is committed on its own.
    if (batch != nullptr) {
        out.commitInto(*batch, vpnNr);
    } else {
        out.commit();
    }
}

// One row per participant per target, with vpn counting up from vpnNrStart. Each fixX[p] and
// fixY[p] must hold at least targetCount values.
void getFixationPoints(const std::filesystem::path& dir,
                       const std::vector<std::vector<double>>& fixX,
                       const std::vector<std::vector<double>>& fixY, long long vpnNrStart,
                       std::size_t targetCount, ReplacementBatch* batch, long long batchKey) {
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
    if (batch != nullptr) {
        out.commitInto(*batch, batchKey);
    } else {
        out.commit();
    }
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

// The file must have exactly one row, with all four columns present, numeric and finite; extra
// columns are ignored. rMin becomes radX and rMax becomes radY.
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
