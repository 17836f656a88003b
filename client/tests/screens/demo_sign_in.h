#pragma once

#include <QTest>
#include <QWidget>

#include "app_navigator.h"

class KezServerProcess;
class QMainWindow;
class ShellFixture;

// Starts the client in `window` against `server`, on its login page; none
// when the page does not come in time.
AppNavigator* startClient(ShellFixture& shell, KezServerProcess& server, QMainWindow& window);

// Starts the client in `window` against `server` and signs the demo user in
// through the login screen; the session then holds the demo company and its
// book. None when any step does not come in time.
AppNavigator* signInDemo(ShellFixture& shell, KezServerProcess& server, QMainWindow& window);

// The screen of type Screen within the navigator's top route, once it is
// there; none when it does not come within ten seconds.
template <class Screen>
Screen* screenOf(AppNavigator* navigator) {
    Screen* screen = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            screen = navigator->currentScreen() ? navigator->currentScreen()->findChild<Screen*>() : nullptr;
            return screen != nullptr;
        },
        10000);
    return screen;
}
