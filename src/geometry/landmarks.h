#pragma once
// Face target points and the face ellipse from the landmark program.

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/point.h"

namespace tivara {

// The landmark program ran but its file is missing, stale or lacks a column;
// the message names the file or the column.
class LandmarkError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Axis-parallel face ellipse: whole-number centre, semi-axes in pixels.
struct FaceEllipse {
    Point center;       // whole numbers (truncated toward zero)
    double radX = 0.0;  // horizontal semi-axis
    double radY = 0.0;  // vertical semi-axis
};

// A landmark of the 68-point scheme that the face geometry uses.
struct NumberedLandmark {
    int number = 0;  // 0 ... 67
    Point position;  // image pixels
};

struct Landmarks {
    std::array<Point, 4> points;  // left eye, right eye, nose, mouth
    FaceEllipse ellipse;
    Point forehead;  // whole numbers
    // The landmarks with both coordinates read (0, 8, 16, 30, 36, 39, 42, 45,
    // 51), by number; landmark 33 gives only its y.
    std::vector<NumberedLandmark> used;
    // What a researcher should know, one line each: several faces in the file
    // (the first is used), a face of low confidence, the frames a video's
    // landmarks were taken from, landmarks outside the image.
    std::vector<std::string> warnings;
    std::string csvSha256;  // of the landmark file read, for the manifest
};

// The default of landmarkTimeout: seconds the landmark program may run.
inline constexpr double kDefaultLandmarkTimeout = 120.0;

// The least confidence of the frames whose landmarks a video's landmark file
// gives by default.
inline constexpr double kDefaultMinConfidence = 0.8;

// What to take from a landmark file of a video (one row per frame and face).
struct LandmarkFrames {
    std::optional<long long> frame;  // that frame; none: the median over frames
    double minConfidence = kDefaultMinConfidence;  // for the median
};

// The landmark program and what it runs on: openFace, image and
// landmarkTimeout of section settings. An openFace ending in ".csv" names a
// landmark file made earlier, which is read instead (geometry/landmark_csv.h).
// Asked about every 50 ms while the landmark program runs (the window keeps
// its events going here); false stops the program.
using LandmarkWait = std::function<bool()>;

struct LandmarkProgram {
    std::string openFace;  // the program's path; empty: none is set
    std::string image;     // the face image, as stored
    double timeoutSeconds = kDefaultLandmarkTimeout;
    LandmarkFrames frames;  // for a landmark file of a video
    LandmarkWait waiting;   // none: the caller just waits
};

// The landmark program was stopped on request (LandmarkWait gave false).
class LandmarkStopped : public LandmarkError {
  public:
    LandmarkStopped();
};

// The landmark program could not be started at all (no such file, not
// executable, no path set). The message is the one wording every action
// gives: "the landmark program "<path>" could not be started (openFace in
// [settings])", or for an empty path that none is set.
class LandmarkProgramNotStarted : public LandmarkError {
  public:
    explicit LandmarkProgramNotStarted(std::string_view openFace);
};

// Runs `openFace` with the arguments "-f" and `image` in the working directory,
// waits at most `timeoutSeconds`, and reads ./processed/<base name>.csv; the
// program's standard error goes on to this program's. Returns nullopt when the
// program cannot be started. The program runs in a process group of its own,
// and stopping it kills that group, so what it started ends with it. Throws
// LandmarkError when it runs longer (it is stopped), exits with a non-zero
// status or a signal (the message ends with its last line on standard error),
// or leaves no usable file: missing, stale, lacking a column, or with
// landmarks whose target points or face ellipse are not finite.
// With `waiting` set it is asked while the program runs; when it gives false
// the program is stopped and LandmarkStopped thrown.
std::optional<Landmarks> getLandmarksOF(const std::string& image, const std::string& openFace,
                                        double timeoutSeconds = kDefaultLandmarkTimeout,
                                        const LandmarkWait& waiting = {});

// getLandmarksOF with the program's settings; throws LandmarkProgramNotStarted
// where that gives nullopt, and LandmarkError as it does. When openFace names a
// landmark file (isLandmarkCsv), that file is read instead (readLandmarkCsv).
// With an image set, landmarks that lie outside it add a warning; an image
// whose size cannot be read (missing, neither PNG nor JPEG) adds none.
Landmarks runLandmarkProgram(const LandmarkProgram& program);

// The reflection of `point` through `fixedPoint`.
Point mirrorPointByPoint(Point point, Point fixedPoint);

// The face target points in their fixed order: left eye, right eye, nose,
// mouth, forehead.
std::array<Point, 5> faceTargets(const Landmarks& landmarks);

// The names of the face target points, in that order.
inline constexpr std::array<std::string_view, 5> kFaceTargetNames = {"LeftEye", "RightEye", "Nose",
                                                                     "Mouth", "Forehead"};

// Which face target points an action uses, in that order.
struct LandmarkChoice {
    bool leftEye = true, rightEye = true, nose = true, mouth = true, forehead = true;
};
// The chosen points of the five, in order: the AOI number of a point is its
// place among those chosen (without the left eye, the right eye is AOI 1).
std::vector<Point> chosenLandmarks(const std::array<Point, 5>& targets,
                                   const LandmarkChoice& choice);
// The names of the chosen points, in the same order.
std::vector<std::string> chosenLandmarkNames(const LandmarkChoice& choice);

}  // namespace tivara
