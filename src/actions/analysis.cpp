/*
 * Ties the settings store to the analysis. faceEllipseOF wraps a landmark program in a provider
 * that runs only when it is called. The two analyze functions read the analysis settings from the
 * store, run the general analysis into the store's output folder, and then write a manifest of the
 * store's provenance and config. The manifest goes two folders above the classified table's path,
 * so its place follows from where the analysis writes that table.
 */
#include "actions/analysis.h"

#include "actions/readers.h"
#include "common/text.h"
#include "geometry/landmark_csv.h"
#include "plot/gaze_data.h"

namespace tivara {

LandmarkProvider faceEllipseOF(LandmarkProgram program, std::vector<std::string>* warnings,
                               Provenance* provenance) {
    // The program is captured by value, so the provider stays usable after this call returns. The
    // warnings and provenance pointers are captured as they are, so what they point to must
    // outlive every call of the provider.
    return [program = std::move(program), warnings, provenance]() -> FaceEllipse {
        if (program.openFace.empty()) throw LandmarkProgramNotStarted(program.openFace);
        // An image is needed only when openFace does not name a landmark file, so this check is
        // skipped for a landmark CSV.
        if (program.image.empty() && !isLandmarkCsv(program.openFace)) {
            throw LandmarkError("no face image is set (image in settings)");
        }
        Landmarks found = runLandmarkProgram(program);
        // Provenance and warnings are updated only after runLandmarkProgram returned, so a throw
        // leaves both untouched.
        if (provenance) {
            provenance->addInput("image", program.image);
            provenance->landmarksSha256 = found.csvSha256;
        }
        if (warnings) {
            warnings->insert(warnings->end(), found.warnings.begin(), found.warnings.end());
        }
        return found.ellipse;
    };
}

AnalysisResult analyzeGazePoints(const Table& gazeTable, const TargetPoints& targetPoints,
                                 const ConfigStore& store, const LandmarkProvider& landmarks,
                                 bool alwaysNewFolder, std::optional<ImageExtent> image) {
    AnalysisResult result =
        analyzeGazePoints(gazeTable, targetPoints, readAnalysisSettings(store.config, image),
                          store.outputDir(), landmarks, alwaysNewFolder);
    writeManifest(result.classifiedTable.parent_path().parent_path(), store.provenance,
                  &store.config);
    return result;
}

AnalysisResult analyzeGazeFile(const std::filesystem::path& gaze, const TargetPoints& targetPoints,
                               const ConfigStore& store, const LandmarkProvider& landmarks,
                               bool alwaysNewFolder, bool checkBeforeLandmarks) {
    const TableFormat format = gazeTableFormat(store.config);
    // The reader is handed on as a callback, so analyzeGazeRows reads the file row by row instead
    // of getting a loaded table. It holds gaze and format by reference, so it is valid only during
    // this call.
    const GazeRowReader rows = [&](const TableRowSink& onHeader, const TableRowSink& onRow) {
        readGazeRows(gaze, format, onHeader, onRow);
    };
    AnalysisResult result = analyzeGazeRows(
        rows, pathText(gaze.filename()), targetPoints, readAnalysisSettings(store.config),
        store.outputDir(), landmarks, alwaysNewFolder, checkBeforeLandmarks);
    writeManifest(result.classifiedTable.parent_path().parent_path(), store.provenance,
                  &store.config);
    return result;
}

}  // namespace tivara
