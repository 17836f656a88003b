// Every entry of the real side menu clicked through its tree, against
// kez_server with the demo company, in the sanitizer build: a read of freed
// memory ends the program and fails the test.
#include <QMainWindow>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "app_navigator.h"
#include "blocs/auth/login_screen.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/labeled_textbox.h"
#include "kez_server_process.h"
#include "screens/main_layout.h"
#include "screens/side_menu.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

namespace {

// The layout of the screen on top, once it shows its content.
MainLayout* layoutOnTop(AppNavigator& navigator) {
    QWidget* screen = navigator.currentScreen();
    auto* layout = screen ? screen->findChild<MainLayout*>() : nullptr;
    return layout && layout->showing() == MainLayout::Showing::content ? layout : nullptr;
}

// Clicks a row of the side menu's tree where a user would.
void clickMenuRow(QTreeWidget* tree, QTreeWidgetItem* item) {
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

}  // namespace

class MenuWalkE2eTest : public QObject {
    Q_OBJECT

private slots:
    void everySideMenuEntryOpensByClickTwice();
};

// Every entry of the side menu, opened by a click on its row, twice over:
// each click replaces the screen, its layout and the menu that was clicked.
void MenuWalkE2eTest::everySideMenuEntryOpensByClickTwice() {
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    ShellFixture::pointClientAt(server.baseUrl(), server.caCertificate());
    QMainWindow window;
    AppNavigator* navigator = shell.app().run();
    window.setCentralWidget(navigator);
    window.resize(1200, 800);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"login page"_s, 10000);
    auto* login = qobject_cast<LoginScreen*>(navigator->currentScreen());
    QVERIFY(login);
    QTRY_VERIFY(login->savedLoginIsLoaded());
    login->signInUserName()->setText(server.demoUser());
    login->signInPassword()->setText(server.demoPassword());
    login->signInButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(navigator->currentRoute() == u"dashboar"_s && layoutOnTop(*navigator), 15000);

    // (group, entry) positions in the menu; an entry outside a group has -1.
    QList<std::pair<int, int>> positions;
    const QList<MenuItem> menu = layoutOnTop(*navigator)->shownMenu();
    for (int i = 0; i < menu.size(); ++i) {
        if (!menu[i].isGroup()) positions.append({-1, i});
        for (int j = 0; j < menu[i].children.size(); ++j) positions.append({i, j});
    }
    QVERIFY(positions.size() >= 10);

    for (int round = 0; round < 2; ++round) {
        for (const auto& [group, index] : positions) {
            MainLayout* layout = layoutOnTop(*navigator);
            QVERIFY(layout);
            const MenuItem entry = group < 0 ? menu[index] : menu[group].children[index];
            QTest::mouseClick(layout->menuButton(), Qt::LeftButton);
            QTRY_VERIFY(layout->sideMenu()->isVisible());
            QTreeWidget* tree = layout->sideMenu()->tree();
            QTreeWidgetItem* item = tree->topLevelItem(group < 0 ? index : group);
            QVERIFY(item);
            if (group >= 0) {
                if (!item->isExpanded()) clickMenuRow(tree, item);
                QTRY_VERIFY(item->isExpanded());
                item = item->child(index);
            }
            QCOMPARE(item->text(0), entry.label);
            const QPointer<MainLayout> clicked(layout);
            clickMenuRow(tree, item);
            // The clicked screen goes and the entry's screen comes, loaded.
            QTRY_VERIFY_WITH_TIMEOUT(!clicked && layoutOnTop(*navigator), 15000);
            const QString route = navigator->currentRoute();
            QVERIFY2(route == entry.key, qPrintable(entry.label + u" opened "_s + route));
            QCOMPARE(layoutOnTop(*navigator)->selectedMenuKey(), entry.key);
        }
    }
    // The last screen's loads end before the server goes away.
    QTest::qWait(500);
}

QTEST_MAIN(MenuWalkE2eTest)
#include "menu_walk_e2e_test.moc"
