// The landmark module's entry points (geometry/landmark_entry_points.h).

#include "geometry/landmark_entry_points.h"

#if defined(_WIN32)
// Exports the symbol so that tivara-cli can find it in the shared library: dllexport on Windows,
// default visibility elsewhere.
#define TIVARA_EXPORT __declspec(dllexport)
#else
#define TIVARA_EXPORT __attribute__((visibility("default")))
#endif

extern "C" TIVARA_EXPORT int tivara_landmark_stamp() {
    return tivara::kLandmarkModuleStamp;
}

extern "C" TIVARA_EXPORT void tivara_get_landmarks(const tivara::LandmarkRequest* request,
                                                   tivara::LandmarkOutcome* outcome) {
    // A null waiting pointer becomes an empty LandmarkWait, meaning just wait.
    try {
        outcome->found =
            tivara::getLandmarksOF(request->image, request->openFace, request->timeoutSeconds,
                                   request->waiting ? *request->waiting : tivara::LandmarkWait{});
    } catch (...) {
        // Every exception is kept here instead of crossing the C boundary, and found stays empty.
        outcome->error = std::current_exception();
    }
}
