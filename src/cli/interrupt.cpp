/*
 * Turns SIGINT and SIGTERM into a stop request that long commands poll, through counters shared by
 * every StopOnInterrupt. The first live guard installs onInterrupt and keeps the previous
 * handlers. Nested guards only count, and the last one to go restores the handlers. onInterrupt
 * sets the flag, writes the note and resets both signals to their defaults, so a second signal
 * ends the program. ProgressLine keeps one rewritable line on standard error.
 */
#include "cli/interrupt.h"

#include <csignal>
#include <cstring>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tivara::cli {

namespace {

volatile std::sig_atomic_t interruptRequested = 0;
const char* interruptNote = "";
int liveStops = 0;
bool landmarksStopped = false;

extern "C" void onInterrupt(int) {
    interruptRequested = 1;
    // A second Ctrl-C or SIGTERM ends at once.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    // Inside the handler the note goes out through a plain write call rather than std::cerr.
    const auto length = std::strlen(interruptNote);
#ifdef _WIN32
    _write(2, interruptNote, static_cast<unsigned>(length));
#else
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, interruptNote, length);
#endif
}

}  // namespace

StopOnInterrupt::StopOnInterrupt(const char* note) {
    if (liveStops++ > 0) return;
    interruptRequested = 0;
    interruptNote = note;
    previous_ = std::signal(SIGINT, onInterrupt);
    if (previous_ == SIG_IGN) std::signal(SIGINT, SIG_IGN);
    previousTerm_ = std::signal(SIGTERM, onInterrupt);
    if (previousTerm_ == SIG_IGN) std::signal(SIGTERM, SIG_IGN);
}

StopOnInterrupt::~StopOnInterrupt() {
    if (--liveStops > 0) return;
    std::signal(SIGINT, previous_ == SIG_ERR ? SIG_DFL : previous_);
    std::signal(SIGTERM, previousTerm_ == SIG_ERR ? SIG_DFL : previousTerm_);
}

bool StopOnInterrupt::requested() {
    return interruptRequested != 0;
}

LandmarkWait stopLandmarksOnInterrupt() {
    return [] {
        if (!StopOnInterrupt::requested()) return true;
        landmarksStopped = true;
        return false;
    };
}

bool landmarksStoppedOnInterrupt() {
    return landmarksStopped;
}

void ProgressLine::show(const std::string& text) {
    std::cerr << '\r' << text << std::flush;
    open_ = true;
}

void ProgressLine::close() {
    if (open_) std::cerr << '\n';
    open_ = false;
}

}  // namespace tivara::cli
