// The lazy account tree over a scripted server: each level fetched once when
// opened, none for a node without children, failures shown and retried, and
// a double click reporting the account.
#include <httplib.h>

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QtTest>
#include <atomic>
#include <mutex>

#include "blocs/brows_accounts_tree/brows_accounts_tree_screen.h"
#include "repository/account_repository.h"
#include "repository/api_client.h"
#include "repository/client_settings.h"
#include "scripted_https_server.h"
#include "services/secure_store.h"
#include "test_certificates.h"
#include "test_environment.h"

using namespace Qt::StringLiterals;

namespace {

// A tree node as the server sends it: nodeType true marks an account and false a group. The name
// is "n" plus the account code, sumDebit is 1500 and sumCredit is null.
std::string node(int code, bool account, int level, const std::string& accountCode, bool hasChild) {
    return R"({"nodeCode":)" + std::to_string(code) + R"(,"tenantID":1,"fiscalYearID":2,"nodeType":)" +
           (account ? "true" : "false") + R"(,"accountCode":")" + accountCode + R"(","accountName":"n)" +
           accountCode +
           R"(","fullAccountCode":"x","fullAccountName":"x","accountDescription":null,"nodeLevel":)" +
           std::to_string(level) + R"(,"hasChild":)" + (hasChild ? "true" : "false") +
           R"(,"sumDebit":1500,"sumCredit":null})";
}

// Wraps nodes in a successful reply; an empty string gives an empty obj array.
std::string level(const std::string& nodes) {
    return R"({"succeded":true,"message":"","obj":[)" + nodes + "]}";
}

// Answers each level of group 3 → account 10 ("1") → 11 ("01") → 12 ("005");
// account 20 has no children; a "fail" key fails with 500.
struct TreeServer {
    TestEnvironment environment;
    TestCertificates certificates;
    std::unique_ptr<ScriptedHttpsServer> server;
    // httplib runs its handlers on its own threads, so this mutex guards asked and failing between
    // those threads and the test thread.
    std::mutex mutex;
    QStringList asked;  // "top", "g3", "a10", ...
    // Request keys that are answered with a 500.
    QSet<QString> failing;

    // Installs an in-memory secure store and starts the HTTPS server with the test certificates.
    // It then points the client settings at the server and rebuilds the shared client. It returns
    // false if the certificates are invalid or the server fails to start.
    bool start() {
        SecureStore::setShared(std::make_shared<InMemorySecureStore>());
        if (!certificates.isValid()) return false;
        server =
            std::make_unique<ScriptedHttpsServer>(certificates.serverCertificate(), certificates.serverKey());
        server->routes().Post("/api/accvoucher/browstree", [this](const httplib::Request& request,
                                                                  httplib::Response& response) {
            const QJsonObject body =
                QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
            // The key comes from the body. Without a nodeCode the key is "top"; otherwise it is
            // "a" or "g", by nodeType, followed by the code. For example, nodeCode 10 with
            // nodeType true gives "a10".
            QString key = u"top"_s;
            if (!body.value(u"nodeCode"_s).isNull())
                key = (body.value(u"nodeType"_s).toBool() ? u"a"_s : u"g"_s) +
                      QString::number(body.value(u"nodeCode"_s).toInt());
            {
                std::lock_guard lock(mutex);
                asked.append(key);
                // The key is recorded before the failure check, so failed requests also appear in
                // asked; the retry test counts them.
                if (failing.contains(key)) {
                    response.status = 500;
                    response.set_content(R"({"succeded":false,"message":"down","obj":null})",
                                         "application/json");
                    return;
                }
            }
            // Any other key, such as "a12" or "a20", gets an empty level.
            std::string reply = level("");
            if (key == u"top") reply = level(node(3, false, 0, "3", true));
            if (key == u"g3")
                reply = level(node(10, true, 1, "1", true) + "," + node(20, true, 1, "2", false));
            if (key == u"a10") reply = level(node(11, true, 2, "01", true));
            if (key == u"a11") reply = level(node(12, true, 3, "005", false));
            response.set_content(reply, "application/json");
        });
        if (!server->start()) return false;
        // The address and CA are stored first, and the shared client is reset and set up after
        // them, so the client used by the tests comes after those values are written.
        QSettings().setValue(client_settings::baseUrlKey, server->baseUrl());
        QSettings().setValue(client_settings::caCertificatesKey, certificates.caCertificate());
        ApiClient::reset();
        ApiClient::init();
        return true;
    }
    std::shared_ptr<AccountTreeLoader> loader() {
        return std::make_shared<AccountTreeLoader>(std::make_shared<AccountApi>(ApiClient::sharedPointer()),
                                                   1, 2);
    }
    // Returns a copy taken under the lock, so the caller can read it while handlers keep
    // appending.
    QStringList requests() {
        std::lock_guard lock(mutex);
        return asked;
    }
    void setFailing(const QString& key, bool fail) {
        std::lock_guard lock(mutex);
        if (fail)
            failing.insert(key);
        else
            failing.remove(key);
    }
    // The destructor body runs before the members are destroyed, so the shared client is reset
    // while the server still exists. This keeps the next case from inheriting a client aimed at a
    // stopped server.
    ~TreeServer() { ApiClient::reset(); }
};

}  // namespace

class AccountTreeTest : public QObject {
    Q_OBJECT

private slots:
    void eachLevelLoadsOnceWhenOpened();
    void failuresAreShownAndCanBeRetried();
    void keysMoveOpenCloseAndPick();
    void theDialogCoversItsWindowCentredWithTheWindowDimmed();
};

void AccountTreeTest::eachLevelLoadsOnceWhenOpened() {
    TreeServer server;
    QVERIFY(server.start());
    QList<int> leaves;
    QList<int> doubled;
    // The second callback receives a tapped node without children, and the third a double-tapped
    // node.
    AccountsLazyTree tree(
        server.loader(), [&leaves](std::shared_ptr<AccountNode> n) { leaves.append(n->nodeCode); },
        [&doubled](std::shared_ptr<AccountNode> n) { doubled.append(n->nodeCode); });
    tree.resize(800, 600);
    tree.show();
    QTRY_COMPARE_WITH_TIMEOUT(tree.rootTiles().size(), 1, 10000);
    LazyAccountTile* group = tree.rootTiles().first();
    // The title shows the node's debit of 1500 with a thousands separator.
    QVERIFY(group->titleText().contains(u"1,500"_s));
    // A closed node points left in the right-to-left tree; an open one down.
    QCOMPARE(group->iconName(), u"chevron_left"_s);
    group->tap();
    // A second tap while the level is loading sends no request; "g3" is asked only once.
    group->tap();  // while the level comes: nothing more
    QTRY_VERIFY_WITH_TIMEOUT(group->isExpanded(), 10000);
    QCOMPARE(group->childTiles().size(), 2);
    QCOMPARE(group->iconName(), u"expand_more"_s);
    // Child 0 is account 10, which has children, and child 1 is account 20, which has none.
    LazyAccountTile* kol = group->childTiles().at(0);
    LazyAccountTile* noChildren = group->childTiles().at(1);
    kol->tap();
    QTRY_VERIFY_WITH_TIMEOUT(kol->isExpanded() && kol->childTiles().size() == 1, 10000);
    LazyAccountTile* moein = kol->childTiles().first();
    moein->tap();
    QTRY_VERIFY_WITH_TIMEOUT(moein->isExpanded() && moein->childTiles().size() == 1, 10000);
    LazyAccountTile* tafsil = moein->childTiles().first();
    QCOMPARE(tafsil->node()->accountCode, u"005"_s);
    // Closing and opening again shows the kept level; a node without children asks nothing.
    kol->tap();
    // Closing takes effect at once. Reopening shows the kept children with no new request, as the
    // final request list proves.
    QVERIFY(!kol->isExpanded());
    kol->tap();
    QVERIFY(kol->isExpanded());
    // Tapping a node without children reports it to the first callback and asks the server
    // nothing.
    noChildren->tap();
    QTRY_COMPARE(leaves, QList<int>{20});
    tafsil->doubleTap();
    QCOMPARE(doubled, QList<int>{12});
    // The pause gives any stray request time to be recorded before the exact list is compared.
    QTest::qWait(100);
    // Each level with children was fetched exactly once, in the order the nodes were opened.
    QCOMPARE(server.requests(), (QStringList{u"top"_s, u"g3"_s, u"a10"_s, u"a11"_s}));
}

void AccountTreeTest::failuresAreShownAndCanBeRetried() {
    TreeServer server;
    QVERIFY(server.start());
    server.setFailing(u"top"_s, true);
    AccountsLazyTree tree(server.loader());
    tree.show();
    QTRY_VERIFY_WITH_TIMEOUT(!tree.isLoading(), 10000);
    QVERIFY(!tree.failure().isEmpty());
    QVERIFY(tree.retryButton()->isVisible());
    server.setFailing(u"top"_s, false);
    // "g3" is set to fail before the retry, so the retried top level succeeds but the group's
    // first opening fails.
    server.setFailing(u"g3"_s, true);
    tree.retryButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(tree.rootTiles().size(), 1, 10000);
    QVERIFY(tree.failure().isEmpty());
    LazyAccountTile* group = tree.rootTiles().first();
    group->tap();
    // A failed opening leaves the node closed and no longer loading, and its subtitle carries the
    // failure text.
    QTRY_VERIFY_WITH_TIMEOUT(!group->failure().isEmpty(), 10000);
    QVERIFY(!group->isExpanded());
    QVERIFY(!group->node()->isLoadingChildren);
    QVERIFY(group->subtitleText().contains(group->failure()));
    server.setFailing(u"g3"_s, false);
    group->tap();
    QTRY_VERIFY_WITH_TIMEOUT(group->isExpanded(), 10000);
    QCOMPARE(group->childTiles().size(), 2);
    QCOMPARE(group->iconName(), u"expand_more"_s);
    QVERIFY(group->failure().isEmpty());
    // Each failure and each retry is a separate request, so "top" and "g3" are each recorded
    // twice.
    QCOMPARE(server.requests(), (QStringList{u"top"_s, u"top"_s, u"g3"_s, u"g3"_s}));
}

// By keyboard only: the first row has the focus once the groups are in; Down
// and Up move through the rows on show, the key towards the reading end
// (Left, right to left) opens a node and the other closes it, Enter picks as
// a double click does, and Escape closes the tree dialog.
void AccountTreeTest::keysMoveOpenCloseAndPick() {
    TreeServer server;
    QVERIFY(server.start());
    QList<int> doubled;
    QWidget window;
    // The window is right to left, so Left opens a node and Right closes it.
    window.setLayoutDirection(Qt::RightToLeft);
    // The pick callback receives the account's ID as an int; the dialog is parented to the window.
    auto* dialog = new AccountTreeDialog(
        server.loader(), [&doubled](int id) { doubled.append(id); }, &window);
    window.resize(800, 600);
    window.show();
    dialog->open();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    AccountsLazyTree& tree = *dialog->tree();
    QTRY_COMPARE_WITH_TIMEOUT(tree.rootTiles().size(), 1, 10000);
    LazyAccountTile* group = tree.rootTiles().first();
    QTRY_VERIFY(group->rowHasFocus());
    const auto focused = [&]() -> LazyAccountTile* {
        for (LazyAccountTile* tile : tree.shownTiles())
            if (tile->rowHasFocus()) return tile;
        return nullptr;
    };
    // Keys go to whichever widget has the focus, so they follow the focus as it moves from row to
    // row.
    const auto key = [&](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    key(Qt::Key_Left);  // opens
    QTRY_VERIFY_WITH_TIMEOUT(group->isExpanded() && group->childTiles().size() == 2, 10000);
    key(Qt::Key_Down);
    QCOMPARE(focused(), group->childTiles().at(0));
    key(Qt::Key_Down);
    QCOMPARE(focused(), group->childTiles().at(1));
    key(Qt::Key_Down);  // the last row stays
    QCOMPARE(focused(), group->childTiles().at(1));
    key(Qt::Key_Up);
    LazyAccountTile* kol = group->childTiles().at(0);
    QCOMPARE(focused(), kol);
    key(Qt::Key_Left);
    QTRY_VERIFY_WITH_TIMEOUT(kol->isExpanded() && kol->childTiles().size() == 1, 10000);
    key(Qt::Key_Right);  // closes
    QVERIFY(!kol->isExpanded());
    // Right on a closed node leaves it closed and keeps the focus on it, so Return then picks
    // account 10.
    key(Qt::Key_Right);  // stays closed
    QVERIFY(!kol->isExpanded());
    key(Qt::Key_Return);  // picks the account, as a double click
    QCOMPARE(doubled, QList<int>{10});
    // Picking an account closes the dialog.
    QTRY_VERIFY(!dialog->isVisible());

    // A second dialog, given an empty pick callback, checks that Escape closes it.
    auto* again = new AccountTreeDialog(server.loader(), {}, &window);
    again->open();
    QVERIFY(QTest::qWaitForWindowActive(again));
    QTRY_VERIFY_WITH_TIMEOUT(!again->tree()->rootTiles().isEmpty(), 10000);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!again->isVisible());
}

void AccountTreeTest::theDialogCoversItsWindowCentredWithTheWindowDimmed() {
    TreeServer server;
    QVERIFY(server.start());
    QWidget window;
    window.resize(1000, 700);
    window.move(40, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* dialog = new AccountTreeDialog(server.loader(), {}, &window);
    // The dialog deletes itself once closed, which is why QPointer guards are used below.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The window's area in global coordinates, the same system as a top-level dialog's geometry.
    const QRect over(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QRect shown = dialog->frameGeometry();
    QVERIFY2(over.contains(dialog->geometry()),
             qPrintable(u"%1 %2"_s.arg(shown.width()).arg(shown.height())));
    // The dialog is at least 80% of the window's width: 800 pixels for a window 1000 wide.
    QVERIFY(dialog->width() >= window.width() * 8 / 10);
    // The dialog's centre lies within 2 pixels of the window's centre on each axis.
    QVERIFY(qAbs(dialog->geometry().center().x() - over.center().x()) <= 2);
    QVERIFY(qAbs(dialog->geometry().center().y() - over.center().y()) <= 2);
    // The dimming widget is found by its object name and must cover the window's whole rectangle.
    const QPointer<QWidget> scrim = window.findChild<QWidget*>(u"dialogScrim"_s);
    QVERIFY(scrim && scrim->isVisible());
    QCOMPARE(scrim->geometry(), window.rect());
    // A screenshot is saved only when this environment variable names a folder.
    const QString folder = qEnvironmentVariable("KEZ_SCREENSHOT_DIR");
    QTRY_COMPARE_WITH_TIMEOUT(dialog->tree()->rootTiles().size(), 1, 10000);
    if (!folder.isEmpty()) {
        QTest::qWait(300);
        QVERIFY(dialog->grab().save(QDir(folder).filePath(u"account-tree-dialog-centred.png"_s)));
    }
    // Escape closes it, and the window is no longer dimmed.
    const QPointer<AccountTreeDialog> alive(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!alive || !alive->isVisible());
    QTRY_VERIFY(!scrim || !scrim->isVisible());
}

// Creates the application object and runs every private slot of the class in turn.
QTEST_MAIN(AccountTreeTest)
#include "account_tree_test.moc"
