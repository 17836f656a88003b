// The application root: the registry of shared state holders, the named-route
// navigator and the window set-up.
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QtTest>

#include "accounting_app.h"
#include "app_navigator.h"
#include "main_window.h"
#include "repository/api_client.h"
#include "services/secure_store.h"
#include "test_environment.h"

using namespace Qt::StringLiterals;

namespace {

struct CountingHolder {
    static inline int made = 0;
    CountingHolder() { ++made; }
};

QHash<QString, RouteBuilder> sampleRoutes() {
    QHash<QString, RouteBuilder> routes;
    for (const QString& name : {u"dashboar"_s, u"login page"_s, u"material"_s}) {
        routes.insert(name, [name] {
            auto* screen = new QLabel(name);
            screen->setObjectName(name);
            return screen;
        });
    }
    return routes;
}

}  // namespace

class AppShellTest : public QObject {
    Q_OBJECT

private slots:
    void registryMakesEachHolderOnceOnFirstLookup();
    void routeNamesMatchExactly_data();
    void routeNamesMatchExactly();
    void pushReplaceAndPop();
    void everyScreenSitsInARightToLeftContainer();
    void appOpensTheSplashRoute();
    void windowOpensInItsNormalState_data();
    void windowOpensInItsNormalState();
};

void AppShellTest::registryMakesEachHolderOnceOnFirstLookup() {
    AccountingApp app(std::make_shared<AuthRepository>(
                          ApiClient::sharedPointer(),
                          std::make_unique<LoginStorageService>(std::make_shared<InMemorySecureStore>()),
                          std::make_unique<UserProfileStorageService>()),
                      std::make_shared<SessionRepository>(ApiClient::sharedPointer()));
    CountingHolder::made = 0;
    app.registerLazy<CountingHolder>([](AccountingApp&) { return std::make_shared<CountingHolder>(); });
    QVERIFY(!app.isCreated<CountingHolder>());
    QCOMPARE(CountingHolder::made, 0);

    const auto first = app.get<CountingHolder>();
    const auto second = app.get<CountingHolder>();
    QVERIFY(first);
    QCOMPARE(first.get(), second.get());
    QCOMPARE(CountingHolder::made, 1);
    QCOMPARE(app.get<QString>(), nullptr);  // nothing registered under that type
}

void AppShellTest::routeNamesMatchExactly_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("known");
    QTest::newRow("dashboar") << u"dashboar"_s << true;
    QTest::newRow("dashboard") << u"dashboard"_s << false;
    QTest::newRow("with blank") << u"login page"_s << true;
    QTest::newRow("other case") << u"Login Page"_s << false;
    QTest::newRow("trailing blank") << u"material "_s << false;
}

void AppShellTest::routeNamesMatchExactly() {
    QFETCH(QString, route);
    QFETCH(bool, known);
    AppNavigator navigator(sampleRoutes());
    navigator.push(route);
    QCOMPARE(navigator.currentRoute(), route);
    QWidget* screen = navigator.currentScreen();
    QVERIFY(screen);
    if (known) {
        QCOMPARE(screen->objectName(), route);
    } else {
        auto* error = qobject_cast<RouteErrorPage*>(screen);
        QVERIFY(error);
        QVERIFY2(error->text().contains(route), qPrintable(error->text()));
    }
}

void AppShellTest::pushReplaceAndPop() {
    AppNavigator navigator(sampleRoutes());
    QSignalSpy changes(&navigator, &AppNavigator::routeChanged);
    navigator.push(u"login page"_s);
    navigator.push(u"dashboar"_s);
    navigator.replace(u"material"_s);
    QCOMPARE(navigator.routeStack(), (QStringList{u"login page"_s, u"material"_s}));
    QCOMPARE(navigator.count(), 2);
    QCOMPARE(navigator.currentScreen()->objectName(), u"material"_s);

    navigator.pop();
    QCOMPARE(navigator.routeStack(), QStringList{u"login page"_s});
    QCOMPARE(navigator.currentScreen()->objectName(), u"login page"_s);
    navigator.pop();  // the bottom screen stays
    QCOMPARE(navigator.routeStack(), QStringList{u"login page"_s});
    QCOMPARE(changes.count(), 4);
}

void AppShellTest::everyScreenSitsInARightToLeftContainer() {
    AppNavigator navigator(sampleRoutes());
    navigator.push(u"dashboar"_s);
    navigator.push(u"no such route"_s);
    for (int i = 0; i < navigator.count(); ++i) {
        QCOMPARE(navigator.widget(i)->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(navigator.widget(i)->findChildren<QWidget*>().first()->layoutDirection(), Qt::RightToLeft);
    }
}

void AppShellTest::appOpensTheSplashRoute() {
    TestEnvironment environment;
    AccountingApp app(std::make_shared<AuthRepository>(
                          ApiClient::sharedPointer(),
                          std::make_unique<LoginStorageService>(std::make_shared<InMemorySecureStore>()),
                          std::make_unique<UserProfileStorageService>()),
                      std::make_shared<SessionRepository>(ApiClient::sharedPointer()));
    std::unique_ptr<AppNavigator> navigator(app.run());
    QCOMPARE(navigator->routeStack(), QStringList{u"splash page"_s});
    QVERIFY(navigator->currentScreen());
}

void AppShellTest::windowOpensInItsNormalState_data() {
    QTest::addColumn<int>("leftState");
    QTest::newRow("maximised") << int(Qt::WindowMaximized);
    QTest::newRow("full screen") << int(Qt::WindowFullScreen);
    QTest::newRow("minimised") << int(Qt::WindowMinimized);
    QTest::newRow("full screen and maximised") << int(Qt::WindowFullScreen | Qt::WindowMaximized);
}

void AppShellTest::windowOpensInItsNormalState() {
    QFETCH(int, leftState);
    MainWindow window;
    window.setWindowState(Qt::WindowStates(leftState));
    prepareAndShowWindow(window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized),
             Qt::WindowStates());
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowTitle(), MainWindow::applicationTitle);
    QCOMPARE(window.layoutDirection(), Qt::RightToLeft);
    // Opens at a desktop size that fits the screen, not at its content's size hint.
    QCOMPARE(window.size(), MainWindow::initialSize.boundedTo(window.screen()->availableGeometry().size()));
}

QTEST_MAIN(AppShellTest)
#include "app_shell_test.moc"
