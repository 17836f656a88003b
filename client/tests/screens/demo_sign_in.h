#pragma once

class AppNavigator;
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
