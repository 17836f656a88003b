// Stands in for the client in the end-to-end tests: reports its version when
// it starts and when it is asked to close, then waits to be closed.
//   KEZ_STUB_LOG       file that gets "started <version> <pid>" and "closed <version>"
//   KEZ_STUB_STUBBORN  1: ignores close requests, so that it must be ended
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

volatile sig_atomic_t closeRequested = 0;

void onTerm(int) { closeRequested = 1; }

void report(const std::string& line) {
  const char* log = std::getenv("KEZ_STUB_LOG");
  if (!log) return;
  const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string text = line + "\n";
  [[maybe_unused]] const auto written = ::write(fd, text.data(), text.size());
  ::close(fd);
}

}  // namespace

int main() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::string version = "unknown";
  std::ifstream(self.string() + ".version") >> version;

  const char* stubborn = std::getenv("KEZ_STUB_STUBBORN");
  if (stubborn && std::string(stubborn) == "1")
    signal(SIGTERM, SIG_IGN);
  else
    signal(SIGTERM, onTerm);
  report("started " + version + " " + std::to_string(::getpid()));
  // Never outlives a test run by much.
  for (int i = 0; i < 600 && !closeRequested; ++i) ::usleep(100'000);
  if (closeRequested) report("closed " + version);
  return 0;
}
