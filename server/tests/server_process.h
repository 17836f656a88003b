/*
 * Forks and execs the server binary named by KEZ_SERVER_BINARY, with the given arguments after the
 * program path. The child's stdout goes into a pipe whose read end the parent keeps. readLine
 * turns the pipe's bytes into lines through buffer_, which holds any partial line between calls.
 * signal and wait act on the same pid, and wait sets reaped_ so that the destructor kills and
 * reaps only a child nobody has waited for.
 */
#pragma once

// The kez_server program run as a child process: its standard output read
// line by line (and its standard error with it when asked), signals sent to it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace kez::test {

class Child {
 public:
  // With withErrors false, stderr goes to /dev/null so error output never mixes into the lines
  // readLine returns.
  explicit Child(const std::vector<std::string>& args, bool withErrors = false) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      if (withErrors) {
        dup2(out[1], STDERR_FILENO);
      } else {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDERR_FILENO);
      }
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      std::string program = KEZ_SERVER_BINARY;
      argv.push_back(program.data());
      // execv takes non-const char pointers, so the arguments are copied; argv points into copy,
      // which stays alive until execv replaces the process.
      std::vector<std::string> copy = args;
      for (auto& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      // Reached only when execv fails; _exit skips the parent's destructors and atexit handlers,
      // and wait then reports exit code 127.
      _exit(127);
    }
    // The parent must drop its own write end, or read would never see end of file after the child
    // exits.
    close(out[1]);
    fd_ = out[0];
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  // The next line on stdout, or "" after the timeout or at the end.
  std::string readLine(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    // The deadline covers the whole call, not each read: with a 20 s timeout and half a line
    // arriving after 5 s, the next poll waits at most about 15 s.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      // A complete buffered line is returned without touching the pipe, and bytes after the
      // newline stay for the next call. A last line with no newline is never returned.
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        auto line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return {};
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) return {};
      char chunk[512];
      const auto n = read(fd_, chunk, sizeof chunk);
      // Zero means end of file: the child has exited and no write end is open. A read error also
      // ends the call.
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  void signal(int sig) { ::kill(pid_, sig); }
  // Returns the raw waitpid status, to be decoded with macros such as WIFEXITED and WEXITSTATUS.
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool reaped_ = false;
  std::string buffer_;
};

}  // namespace kez::test
