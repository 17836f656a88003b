/*
 * Starts the client against a running kez server and, for signInDemo, signs in as the demo user
 * through the login screen. startClient points the client at the server, shows the navigator in
 * the window and waits for the login route. signInDemo builds on it: it fills the login fields
 * once the saved login is loaded, clicks sign in and waits for the dashboar route with a year and
 * tenant in the session. Both return nullptr on any timeout instead of failing the test, so
 * callers must check the result.
 */
#include "demo_sign_in.h"

#include <QMainWindow>
#include <QtTest>

#include "app_navigator.h"
#include "blocs/auth/login_screen.h"
#include "blocs/session/session_cubit.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/labeled_textbox.h"
#include "kez_server_process.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

AppNavigator* startClient(ShellFixture& shell, KezServerProcess& server, QMainWindow& window) {
    ShellFixture::pointClientAt(server.baseUrl(), server.caCertificate());
    AppNavigator* navigator = shell.app().run();
    window.setCentralWidget(navigator);
    window.resize(1366, 768);
    window.show();
    if (!QTest::qWaitFor([&] { return navigator->currentRoute() == u"login page"_s; }, 10000)) return nullptr;
    return navigator;
}

AppNavigator* signInDemo(ShellFixture& shell, KezServerProcess& server, QMainWindow& window) {
    AppNavigator* navigator = startClient(shell, server, window);
    if (!navigator) return nullptr;
    auto* login = qobject_cast<LoginScreen*>(navigator->currentScreen());
    if (!login || !QTest::qWaitFor([&] { return login->savedLoginIsLoaded(); }, 5000)) return nullptr;
    login->signInUserName()->setText(server.demoUser());
    login->signInPassword()->setText(server.demoPassword());
    login->signInButton()->click();
    const auto session = shell.app().get<SessionCubit>();
    if (!QTest::qWaitFor(
            [&] {
                return navigator->currentRoute() == u"dashboar"_s && session->state().year &&
                       session->state().tenant();
            },
            15000))
        return nullptr;
    return navigator;
}
