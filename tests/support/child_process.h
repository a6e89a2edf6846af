// child_process.h - runs a program of the test suite as a process of its own, reads its
// output line by line and waits for its end with a deadline, so that a hang in the child
// fails the test instead of the whole run.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kvtest {

class ChildProcess {
public:
    // Starts argv[0] with the environment of the test plus `setEnv` (name, value) pairs;
    // stdout is read through a pipe, stderr stays the test's.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& setEnv = {}) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            for (const auto& [name, value] : setEnv) setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(fds[1]);
        out_ = fds[0];
    }
    ~ChildProcess() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0 && out_ >= 0; }
    pid_t pid() const { return pid_; }

    // The next line of output without its newline; false at the end of output or when
    // nothing came within the time.
    bool readLine(std::string* line, int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            if (const size_t nl = buffer_.find('\n'); nl != std::string::npos) {
                *line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0 || out_ < 0) return false;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char chunk[512];
            const ssize_t got = read(out_, chunk, sizeof chunk);
            if (got <= 0) {
                close(out_);
                out_ = -1;
                return false;
            }
            buffer_.append(chunk, static_cast<size_t>(got));
        }
    }

    // Everything the child still writes until it closes its output.
    std::string readRest(int milliseconds) {
        std::string all, line;
        while (readLine(&line, milliseconds)) all += line + "\n";
        return all + buffer_;
    }

    // Waits for the end; false (and the child killed) when it did not end in time.
    bool wait(int milliseconds, int* status) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (waitpid(pid_, status, WNOHANG) != pid_) {
            if (std::chrono::steady_clock::now() > end) {
                kill(pid_, SIGKILL);
                waitpid(pid_, status, 0);
                reaped_ = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        reaped_ = true;
        return true;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool reaped_ = false;
    std::string buffer_;
};

// "exit 0", "signal 11", ... for failure messages.
inline std::string describeStatus(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

}  // namespace kvtest
