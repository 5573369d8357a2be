#pragma once
// A program started in a folder with its standard error read as it comes, so
// that a test can send it a signal at a chosen moment.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

namespace tivara::test {

namespace fs = std::filesystem;

class RunningCli {
  public:
    RunningCli(const fs::path& dir, const std::string& program,
               const std::vector<std::string>& args) {
        std::vector<std::string> words = {program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const std::string out = (capture_ / "out").string();

        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // Started in the background by a test runner, SIGINT may come in ignored.
            signal(SIGINT, SIG_DFL);
            const int in = open("/dev/null", O_RDONLY);
            const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || outFd < 0 || chdir(dir.c_str()) != 0) _exit(127);
            dup2(in, 0);
            dup2(outFd, 1);
            dup2(pipeFds[1], 2);
            close(pipeFds[0]);
            close(pipeFds[1]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(pipeFds[1]);
        err_ = pipeFds[0];
    }
    ~RunningCli() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (err_ >= 0) close(err_);
    }
    RunningCli(const RunningCli&) = delete;
    RunningCli& operator=(const RunningCli&) = delete;

    bool started() const { return pid_ > 0 && err_ >= 0; }
    // Reads standard error until `text` appears; false when it ends first.
    bool waitFor(const std::string& text) {
        while (err.find(text) == std::string::npos) {
            if (!readSome()) return false;
        }
        return true;
    }
    void send(int sig) const {
        if (pid_ > 0) kill(pid_, sig);
    }
    // Sends `sig` once `text` is on standard error, then finishes: the raw
    // wait status, or -1 when the program did not start or ended before.
    int signalWhen(const std::string& text, int sig) {
        if (!started() || !waitFor(text)) return -1;
        send(sig);
        return finish();
    }
    // Reads standard error to its end and returns the raw wait status.
    int finish() {
        while (readSome()) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        out = readAll(capture_ / "out");
        return status;
    }

    std::string out, err;

  private:
    bool readSome() {
        char buffer[4096];
        const ssize_t n = read(err_, buffer, sizeof buffer);
        if (n <= 0) return false;
        err.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    TempDir capture_;
    pid_t pid_ = -1;
    int err_ = -1;
    bool waited_ = false;
};

}  // namespace tivara::test
