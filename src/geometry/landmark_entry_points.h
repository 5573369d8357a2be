#pragma once
// The entry points of the landmark module, as the module defines them and
// tivara-cli looks them up. The module is the landmark program's process runner
// (getLandmarksOF, over Qt Core) in a shared library beside tivara-cli, loaded
// only when a command runs the landmark program, so that every other command
// starts without Qt. The window links the runner itself.

#include <exception>
#include <optional>
#include <string>

#include "geometry/landmarks.h"

namespace tivara {

// getLandmarksOF's arguments.
struct LandmarkRequest {
    std::string image, openFace;
    double timeoutSeconds = kDefaultLandmarkTimeout;
    const LandmarkWait* waiting = nullptr;  // none: just wait
};

// What getLandmarksOF gave, or what it threw.
struct LandmarkOutcome {
    std::optional<Landmarks> found;
    std::exception_ptr error;
};

// Both sides are built together; the stamp refuses a module left from another build.
inline constexpr int kLandmarkModuleStamp =
    1000 * 1 + static_cast<int>(sizeof(LandmarkRequest) + sizeof(LandmarkOutcome) +
                                sizeof(Landmarks) + sizeof(LandmarkWait));

// int tivara_landmark_stamp(void): kLandmarkModuleStamp of the module's build.
using LandmarkStampFunction = int (*)();
// void tivara_get_landmarks(const LandmarkRequest*, LandmarkOutcome*): runs
// getLandmarksOF; nothing is thrown out of the module.
using GetLandmarksFunction = void (*)(const LandmarkRequest*, LandmarkOutcome*);

}  // namespace tivara
