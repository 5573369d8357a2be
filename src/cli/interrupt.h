#pragma once
// Ctrl-C as a request to stop after the work under way, for long subcommands.

namespace tivara::cli {

// Exit status of a command stopped by Ctrl-C, as shells report a SIGINT.
inline constexpr int kInterruptedStatus = 130;

// While it lives, a first Ctrl-C writes `note` (a line with its line end, kept
// by the caller for the object's life) to standard error and sets requested();
// a second one ends the program at once. An ignored Ctrl-C (a job started in
// the background) stays ignored.
class StopOnInterrupt {
  public:
    explicit StopOnInterrupt(const char* note);
    ~StopOnInterrupt();
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

    static bool requested();

  private:
    void (*previous_)(int);
};

}  // namespace tivara::cli
