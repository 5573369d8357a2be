#pragma once
// What long subcommands share: Ctrl-C as a request to stop after the work
// under way, and a progress line on standard error.

#include <string>

#include "geometry/landmarks.h"

namespace tivara::cli {

// Exit status of a command stopped by Ctrl-C, as shells report a SIGINT.
inline constexpr int kInterruptedStatus = 130;

// While it lives, a first Ctrl-C or SIGTERM writes `note` (a line with its
// line end, kept by the caller for the object's life) to standard error and
// sets requested(), so that the work stops as after Ctrl-C and leaves no
// temporary file; a second one ends the program at once. An ignored signal (a
// job started in the background) stays ignored. One made while another lives
// changes nothing: the outer one's note and request stand.
class StopOnInterrupt {
  public:
    explicit StopOnInterrupt(const char* note);
    ~StopOnInterrupt();
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

    static bool requested();

  private:
    void (*previous_)(int) = nullptr;
    void (*previousTerm_)(int) = nullptr;
};

// For LandmarkProgram::waiting while a StopOnInterrupt lives: a first Ctrl-C
// or SIGTERM ends the landmark program (its process group) at once. However
// the command words that failure, main then ends with kInterruptedStatus
// (landmarksStoppedOnInterrupt).
LandmarkWait stopLandmarksOnInterrupt();
bool landmarksStoppedOnInterrupt();

// One line on standard error, rewritten in place as work is done. An
// unfinished line is ended when the object goes, so that an error message
// starts on a line of its own.
class ProgressLine {
  public:
    ProgressLine() = default;
    ~ProgressLine() { close(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void show(const std::string& text);
    // Ends an unfinished line.
    void close();

  private:
    bool open_ = false;
};

}  // namespace tivara::cli
