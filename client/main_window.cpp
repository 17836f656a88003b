#include "main_window.h"

#include <QScreen>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setLayoutDirection(Qt::RightToLeft);
    // The native shell's window size on creation, as a desktop program opens:
    // without it the window would shrink to its first screen's size hint.
    resize(initialSize.boundedTo(screen()->availableGeometry().size()));
}

void prepareAndShowWindow(QWidget& window) {
    window.setWindowState(window.windowState() &
                          ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    window.setWindowTitle(MainWindow::applicationTitle);
    window.show();
    window.raise();
    window.activateWindow();
    window.setFocus(Qt::ActiveWindowFocusReason);
}
