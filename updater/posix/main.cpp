/*
 * Starts the Linux updater: a right-to-left Qt application whose settings combine build-time
 * values with allowed overrides, and a window that starts once the event loop runs and ends the
 * process with the code it requests.
 */
#include <QApplication>
#include <QTimer>

#include "posix_platform.h"
#include "updater/settings.h"
#include "updater_window.h"

int main(int argc, char** argv) {
  using namespace kez::updater;
  // --silent and --check-only are accepted and change nothing.
  QApplication app(argc, argv);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  // Closing the window does not end the program; only quitRequested does.
  QApplication::setQuitOnLastWindowClosed(false);

  PosixPlatform platform;
  const UpdateSettings settings = loadSettings(
      platform, {KEZ_UPDATE_HOST_BUILT, KEZ_UPDATE_PIN_BUILT, KEZ_RELEASE_KEYS_BUILT, KEZ_UPDATER_OVERRIDES != 0});
  UpdaterWindow window(platform, InstallLayout{platform.executableDir(), platform.clientExecutableName()}, settings);
  QObject::connect(&window, &UpdaterWindow::quitRequested, &app, [](int code) { QCoreApplication::exit(code); });
  QTimer::singleShot(0, &window, [&window] { window.start(); });
  return QApplication::exec();
}
