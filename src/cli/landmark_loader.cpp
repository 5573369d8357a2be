// getLandmarksOF for tivara-cli: the landmark program's runner lives in the
// landmark module (Qt Core), loaded the first time a command runs the program.

#include <stdexcept>

#include "cli/module.h"
#include "geometry/landmark_entry_points.h"

namespace tivara {

namespace {

GetLandmarksFunction landmarkEntry() {
    static const cli::Module module(TIVARA_LANDMARK_MODULE, "the landmark module");
    const auto stamp =
        reinterpret_cast<LandmarkStampFunction>(module.entry("tivara_landmark_stamp"));
    const auto run = reinterpret_cast<GetLandmarksFunction>(module.entry("tivara_get_landmarks"));
    if (!stamp || !run || stamp() != kLandmarkModuleStamp) {
        throw std::runtime_error("the landmark module " + module.fileText() +
                                 " belongs to another build of tivara-cli");
    }
    return run;
}

}  // namespace

std::optional<Landmarks> getLandmarksOF(const std::string& image, const std::string& openFace,
                                        double timeoutSeconds, const LandmarkWait& waiting) {
    if (openFace.empty()) return std::nullopt;
    static const GetLandmarksFunction run = landmarkEntry();
    const LandmarkRequest request{image, openFace, timeoutSeconds, waiting ? &waiting : nullptr};
    LandmarkOutcome outcome;
    run(&request, &outcome);
    if (outcome.error) std::rethrow_exception(outcome.error);
    return std::move(outcome.found);
}

}  // namespace tivara
