#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kez::server {

// A program run without a shell (its arguments are never parsed as a command
// line), found on PATH, with what it writes on standard error kept for the
// message when it fails.
class ChildProcess {
 public:
  // `input` and `output`: descriptors for its standard input and output, -1
  // for /dev/null. `environment`: NAME=VALUE entries added to ours.
  ChildProcess(const std::vector<std::string>& argv, int input, int output,
               const std::vector<std::string>& environment = {});
  // Kills and reaps it when it is still running.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits for it; true when it exited with 0.
  bool wait();
  // Its name and the end of what it wrote on standard error.
  std::string failure() const;

 private:
  std::string program_;
  pid_t pid_ = -1;
  int errors_ = -1;  // an unnamed file its standard error goes to
  int status_ = 0;
};

// A file descriptor pair from pipe(2), both ends closed on exec.
struct Pipe {
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void closeRead();
  void closeWrite();
  int read = -1;
  int write = -1;
};

}  // namespace kez::server
