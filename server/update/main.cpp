/*
 * Runs the update server from the command line: after --help and --create-tls-key, it parses the
 * options (exit 2 on error), builds and binds the server, prints its pin and address, and serves
 * until SIGINT or SIGTERM, taken by a waiting thread, calls stop().
 */
#include <pthread.h>

#include <csignal>
#include <iostream>
#include <thread>

#include "update_server.h"

int main(int argc, char** argv) {
  using namespace kez::update_server;
  Options options;
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
      std::cout << usageText();
      return 0;
    }
    if (args.size() == 2 && args[0] == "--create-tls-key") {
      createTlsKey(args[1]);
      return 0;
    }
    options = parseOptions(args);
  } catch (const std::exception& e) {
    std::cerr << "kez_update_server: " << e.what() << "\n\n" << usageText();
    return 2;
  }

  // A download cut short by the updater must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Blocked before any thread starts, so every server thread inherits the mask and the two signals
  // reach only the sigwait below.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    UpdateServer server(options);
    const int port = server.bind();
    const bool v6 = options.host.find(':') != std::string::npos;
    std::cout << "pin: " << server.pin() << '\n'
              << "listening: https://" << (v6 ? "[" + options.host + "]" : options.host) << ':' << port << std::endl;
    std::thread waiter([&] {
      int signal = 0;
      sigwait(&stopSignals, &signal);
      server.stop();
    });
    const bool ok = server.run();
    // Wakes the waiter when run() returned on its own: SIGTERM is in its wait set, so sigwait
    // returns and the join cannot hang.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "kez_update_server: " << e.what() << '\n';
    return 1;
  }
}
