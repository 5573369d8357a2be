/*
 * Runs the landmark step for one LandmarkProgram. An openFace ending in ".csv" is read with
 * readLandmarkCsv, and anything else runs getLandmarksOF. A CSV result gets that file's SHA-256,
 * and with an image set, landmarks outside it add a warning. The LandmarkError subclasses'
 * messages are also built here.
 */
#include "geometry/landmarks.h"

#include <filesystem>
#include <string>
#include <utility>

#include "common/image_size.h"
#include "common/sha256.h"
#include "common/text.h"
#include "geometry/face_landmarks.h"
#include "geometry/landmark_csv.h"

namespace fs = std::filesystem;

namespace tivara {
namespace {

fs::path pathFromUtf8(const std::string& text) {
    // The bytes are taken as char8_t, so the path is decoded as UTF-8 whatever the locale.
    return fs::path(std::u8string(text.begin(), text.end()));
}

// The warning of landmarks outside the image; none when its size cannot be read
// (the action that draws it says so where it matters).
std::string landmarksOutside(const Landmarks& found, const fs::path& image,
                             const std::string& source) {
    ImageSize size;
    try {
        size = readImageSize(image);
    } catch (const FileError&) {
        return {};
    }
    return landmarksOutsideImage(found, size.width, size.height, source, pathText(image));
}

}  // namespace

// An empty path gets the "none set" wording instead of quoting an empty name.
LandmarkProgramNotStarted::LandmarkProgramNotStarted(std::string_view openFace)
    : LandmarkError(openFace.empty()
                        ? std::string("no landmark program is set: give openFace in [settings]")
                        : "the landmark program " + inQuotes(openFace) +
                              " could not be started (openFace in [settings])") {}

LandmarkStopped::LandmarkStopped() : LandmarkError("the landmark program was stopped") {}

Landmarks runLandmarkProgram(const LandmarkProgram& program) {
    const bool csv = isLandmarkCsv(program.openFace);
    std::optional<Landmarks> found =
        csv ? readLandmarkCsv(pathFromUtf8(program.openFace), program.frames)
            : getLandmarksOF(program.image, program.openFace, program.timeoutSeconds,
                             program.waiting);
    // Only getLandmarksOF gives nullopt; readLandmarkCsv either returns landmarks or throws.
    if (!found) throw LandmarkProgramNotStarted(program.openFace);
    // For a program run, getLandmarksOF has already set the digest of the file it read.
    if (csv) found->csvSha256 = sha256File(pathFromUtf8(program.openFace));
    // Without an image path, the outside check is skipped.
    if (!program.image.empty()) {
        const std::string source =
            csv ? pathText(pathFromUtf8(program.openFace)) : std::string("the landmark program");
        std::string outside = landmarksOutside(*found, pathFromUtf8(program.image), source);
        if (!outside.empty()) found->warnings.push_back(std::move(outside));
    }
    return std::move(*found);
}

}  // namespace tivara
