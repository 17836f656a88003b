// Pictures of the sign-in, sign-up and tenant forms and of the dashboard with
// its menu, as the demo user sees them. Written to KEZ_SCREENSHOT_DIR; skipped
// without it. Run under Xvfb to see what a person sees.
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "app_navigator.h"
#include "app_style.h"
#include "auth_guard.h"
#include "blocs/auth/auth_bloc.h"
#include "blocs/auth/login_screen.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/labeled_textbox.h"
#include "kez_server_process.h"
#include "main_window.h"
#include "screens/dashboard_screen.h"
#include "screens/main_layout.h"
#include "screens/role_selector.h"
#include "screens/side_menu.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

class ShellScreenshots : public QObject {
    Q_OBJECT

private slots:
    void takePictures();
};

void ShellScreenshots::takePictures() {
    const QString folder = qEnvironmentVariable("KEZ_SCREENSHOT_DIR");
    // With no folder set the whole test is skipped, before any server or window is created.
    if (folder.isEmpty()) QSKIP("KEZ_SCREENSHOT_DIR is not set");
    QDir().mkpath(folder);
    applyAppStyle(*qApp);
    // A server started with demo data; its demo user and password are the ones typed below, and
    // the test stops at once with the server's error text if it is not running.
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    // Called before run(), so the screens built by run() send their requests to this server rather
    // than to the fixture's scripted one.
    ShellFixture::pointClientAt(server.baseUrl(), server.caCertificate());
    MainWindow window;
    AppNavigator* navigator = shell.app().run();
    window.setCentralWidget(navigator);
    // A fixed window size keeps every picture at the same dimensions.
    window.resize(1366, 768);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Each picture waits 400 ms for painting to settle, then saves a grab of the whole window as a
    // PNG under the folder.
    const auto save = [&](const QString& name) {
        QTest::qWait(400);
        QVERIFY(window.grab().save(QDir(folder).filePath(name)));
    };

    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"login page"_s, 10000);
    auto* login = qobject_cast<LoginScreen*>(navigator->currentScreen());
    // The demo credentials are typed only after the saved login has loaded. They appear in the
    // picture but are not sent.
    QTRY_VERIFY(login->savedLoginIsLoaded());
    login->signInUserName()->setText(server.demoUser());
    login->signInPassword()->setText(server.demoPassword());
    save(u"shell-sign-in.png"_s);

    login->signUpLink()->click();
    QTRY_COMPARE(login->form(), LoginScreen::Form::signUp);
    save(u"shell-sign-up.png"_s);

    // The tenant form is reached by sending OpenTenantMode straight to the bloc with made-up
    // person details, not by completing a sign-up.
    shell.app().get<AuthBloc>()->add(OpenTenantMode{.firstName = u"سارا"_s,
                                                    .lastName = u"احمدی"_s,
                                                    .personCode = 1,
                                                    .phoneNumber = u"09120000000"_s,
                                                    .sexuality = false,
                                                    .representorIsOwner = false,
                                                    .personType = PersonType::real});
    QTRY_COMPARE(login->form(), LoginScreen::Form::tenant);
    save(u"shell-tenant.png"_s);

    // Back to sign-in: a fresh login screen replaces this one.
    const QPointer<LoginScreen> leaving(login);
    // AppStarted sends the auth bloc back to its start. The QPointer turns null once the old login
    // screen is deleted, which is how the wait knows a fresh screen has replaced it.
    shell.app().get<AuthBloc>()->add(AppStarted{});
    QTRY_VERIFY_WITH_TIMEOUT(!leaving, 10000);
    login = qobject_cast<LoginScreen*>(navigator->currentScreen());
    QVERIFY(login);
    QTRY_VERIFY(login->savedLoginIsLoaded());
    login->signInUserName()->setText(server.demoUser());
    login->signInPassword()->setText(server.demoPassword());
    login->signInButton()->click();
    DashboardScreen* dashboard = nullptr;
    // After sign-in the current screen is an AuthGuard wrapping the dashboard. The lambda runs
    // again on each poll, and the wait ends only when the layout shows content, not merely when
    // the dashboard exists.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            auto* guard = qobject_cast<AuthGuard*>(navigator->currentScreen());
            dashboard = guard ? qobject_cast<DashboardScreen*>(guard->current()) : nullptr;
            return dashboard && dashboard->mainLayout()->showing() == MainLayout::Showing::content;
        }(),
        15000);
    save(u"shell-dashboard.png"_s);
    dashboard->mainLayout()->openSideMenu();
    save(u"shell-dashboard-menu.png"_s);
    // The menu by the keyboard: the row the arrows reached.
    QTRY_VERIFY(dashboard->mainLayout()->sideMenu()->hasFocus());
    // Eight Down presses, each sent to whichever widget holds focus at that moment, move through
    // the menu rows by keyboard.
    for (int i = 0; i < 8; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    save(u"shell-menu-keyboard.png"_s);
}

QTEST_MAIN(ShellScreenshots)
#include "shell_screenshots.moc"
