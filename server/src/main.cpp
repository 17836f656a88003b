#include <pthread.h>

#include <csignal>
#include <iostream>
#include <mutex>
#include <thread>

#include "app.h"
#include "crypto.h"
#include "kez_version.h"

int main(int argc, char** argv) {
  using namespace kez::server;
  CliOptions options;
  try {
    options = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "kez_server: " << e.what() << "\n\n" << usageText();
    return 2;
  }
  if (options.help) {
    std::cout << usageText();
    return 0;
  }
  if (options.version) {
    std::cout << "kez_server " << KEZ_VERSION_TEXT << '\n';
    return 0;
  }

  if (options.command != CliOptions::Command::serve) {
    try {
      initCrypto();
      return runBackupCommand(options, std::cout);
    } catch (const std::exception& e) {
      std::cerr << "kez_server: " << e.what() << '\n';
      return 1;
    }
  }

  // A client that hangs up mid-reply must cost that connection only, not the
  // process: TLS writes to a closed socket raise SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);

  // SIGINT and SIGTERM are taken by one thread that stops the server; block
  // them before any other thread exists.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::mutex logMutex;
  auto log = [&logMutex](const std::string& line) {
    std::lock_guard lock(logMutex);
    std::cerr << line << '\n';
  };

  try {
    Application app(options, std::cout, log);
    std::thread waiter([&] {
      int signal = 0;
      sigwait(&stopSignals, &signal);
      app.stop();
    });
    const bool ok = app.run();
    // Wakes the waiter when the server ended on its own.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "kez_server: " << e.what() << '\n';
    return 1;
  }
}
