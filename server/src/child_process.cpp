/*
 * Starts a program with fork and execvpe, with its standard input and output on the given
 * descriptors or /dev/null and its standard error on an unnamed temporary file; Pipe supplies
 * descriptor pairs to use as those ends. The caller calls wait to reap the program and, when that
 * returns false, failure to get the exit status and the tail of the error file. The destructor
 * kills and reaps a child that was never waited for. Each descriptor this file opens is
 * close-on-exec, so of these only the three copied onto 0 to 2 reach the program.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace kez::server {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, int input, int output,
                           const std::vector<std::string>& environment)
    : program_(argv.at(0)) {
  FILE* errors = std::tmpfile();
  if (!errors) throw std::runtime_error("cannot make a file for " + program_ + "'s messages");
  // The FILE is closed and only a close-on-exec duplicate is kept; the temporary file lives on
  // through that descriptor.
  errors_ = ::fcntl(::fileno(errors), F_DUPFD_CLOEXEC, 0);
  std::fclose(errors);
  if (errors_ < 0) throw std::runtime_error("cannot make a file for " + program_ + "'s messages");
  const int nullInput = input < 0 ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
  const int nullOutput = output < 0 ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;

  const int in = input < 0 ? nullInput : input;
  const int out = output < 0 ? nullOutput : output;

  // Argument and environment arrays are built before fork, because the child may only make
  // async-signal-safe calls, and allocation is not one of them.
  std::vector<std::string> args = argv;
  std::vector<char*> argPointers;
  for (auto& a : args) argPointers.push_back(a.data());
  argPointers.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<char*> envPointers;
  for (auto& e : env) envPointers.push_back(e.data());
  envPointers.push_back(nullptr);

  const pid_t parent = ::getpid();
  // Only calls safe after fork() in a program with threads, up to exec.
  pid_ = ::fork();
  if (pid_ == 0) {
    // Killed with us: a tool never goes on writing the database after the
    // command that ran it has been killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, the death signal would never arrive, so the
    // child exits at once.
    if (::getppid() != parent) ::_exit(127);
    // dup2 clears close-on-exec on the target, so only descriptors 0 to 2 survive the exec. Any
    // failure in the child exits with 127.
    if (::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(errors_, STDERR_FILENO) < 0) {
      ::_exit(127);
    }
    ::execvpe(argPointers[0], argPointers.data(), envPointers.data());
    ::_exit(127);
  }
  // errno is saved before the close calls below can overwrite it.
  const int forkError = errno;
  if (nullInput >= 0) ::close(nullInput);
  if (nullOutput >= 0) ::close(nullOutput);
  if (pid_ < 0) {
    ::close(errors_);
    errors_ = -1;
    throw std::runtime_error("cannot run " + program_ + ": " + std::strerror(forkError));
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (errors_ >= 0) ::close(errors_);
}

bool ChildProcess::wait() {
  if (pid_ > 0) {
    // waitpid is retried when a signal interrupts it. Setting pid_ to -1 keeps the destructor from
    // killing, and a second wait returns the same status.
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  return WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

std::string ChildProcess::failure() const {
  std::string text;
  // Only the last 4096 bytes are read: a 10000-byte file is read from offset 5904. Trailing
  // newlines and spaces are then trimmed.
  const off_t size = ::lseek(errors_, 0, SEEK_END);
  const off_t from = size > 4096 ? size - 4096 : 0;
  if (size > 0 && ::lseek(errors_, from, SEEK_SET) == from) {
    text.resize(static_cast<std::size_t>(size - from));
    const ssize_t got = ::read(errors_, text.data(), text.size());
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  std::string message = program_ + " failed";
  if (WIFEXITED(status_)) message += " (exit " + std::to_string(WEXITSTATUS(status_)) + ")";
  if (WIFSIGNALED(status_)) message += " (signal " + std::to_string(WTERMSIG(status_)) + ")";
  return text.empty() ? message : message + ": " + text;
}

Pipe::Pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  read = ends[0];
  write = ends[1];
}

Pipe::~Pipe() {
  closeRead();
  closeWrite();
}

void Pipe::closeRead() {
  if (read >= 0) ::close(read);
  read = -1;
}

void Pipe::closeWrite() {
  if (write >= 0) ::close(write);
  write = -1;
}

}  // namespace kez::server
