#pragma once
// Landmark files that OpenFace wrote earlier, read in place of running the
// landmark program: FaceLandmarkImg output (one row per face, fields separated
// by "," or ", ") and FeatureExtraction output of a video (one row per frame
// and face, with the columns frame, face_id, timestamp, confidence, success).

#include <filesystem>
#include <string>
#include <string_view>

#include "geometry/landmarks.h"

namespace tivara {

// Whether the landmark program's setting names a landmark file instead: its
// text ends in ".csv", in any letter case.
bool isLandmarkCsv(std::string_view openFace);

// The face geometry of a landmark file.
//
// FaceLandmarkImg output (no column "frame"): the first face, as the landmark
// program's own file is read (warnings for several faces, low confidence).
//
// A video's file (a column "frame"): the face of the first row's face_id;
// rows of other faces are left out, with a warning. With `frames.frame`, the
// landmarks of that frame (a warning when its confidence lies below
// `frames.minConfidence`); else each landmark coordinate is the median over the
// frames whose confidence is at least `frames.minConfidence`, whose success is
// not 0 (where the file has that column) and whose landmarks are all numbers,
// and one warning says how many frames that was.
//
// Throws LandmarkError naming the file for a file that cannot be read as a
// table, lacks a column, holds no face, has no such frame or no frame to take
// the median of, or when a frame is asked of a file that has no frames.
Landmarks readLandmarkCsv(const std::filesystem::path& file, const LandmarkFrames& frames);

// A warning naming the landmarks of `landmarks.used` that lie outside an image
// of that size in pixels (the image covers -0.5 ... width - 0.5 across, as its
// pixels' centres lie at whole numbers; a height of 0, unknown, leaves the
// vertical unchecked), or empty text when none does.
std::string landmarksOutsideImage(const Landmarks& landmarks, long long width, long long height,
                                  std::string_view source, std::string_view image);

}  // namespace tivara
