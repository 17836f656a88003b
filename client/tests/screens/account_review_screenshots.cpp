// Pictures of the account browse screen with a master row selected and its
// detail below, and of the balance sheet of the demo book, as the demo user
// sees them. Written to KEZ_SCREENSHOT_DIR; skipped without it. Run under Xvfb.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QtTest>

#include "app_navigator.h"
#include "app_style.h"
#include "blocs/accounting_balance/accounting_balance_screen.h"
#include "blocs/accounting_balance/balance_layout_dialog.h"
#include "blocs/auth/login_screen.h"
#include "blocs/brows_accounts/brows_accounts_screen.h"
#include "blocs/search/kezsearch_bloc.h"
#include "blocs/session/session_cubit.h"
#include "components/widgets/accounting_code_brows_table.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/labeled_textbox.h"
#include "kez_server_process.h"
#include "main_window.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

// Each slot starts its own server or scripted shell and its own window, and writes its pictures
// only when KEZ_SCREENSHOT_DIR is set.
class AccountReviewScreenshots : public QObject {
    Q_OBJECT

private slots:
    void takePictures();
    void lossLargerThanCapitalAndTheLayout();
};

void AccountReviewScreenshots::takePictures() {
    const QString folder = qEnvironmentVariable("KEZ_SCREENSHOT_DIR");
    if (folder.isEmpty()) QSKIP("KEZ_SCREENSHOT_DIR is not set");
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    QDir().mkpath(folder);
    applyAppStyle(*qApp);
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    // The client is pointed at the spawned server before the app runs, so the login screen talks
    // to it.
    ShellFixture::pointClientAt(server.baseUrl(), server.caCertificate());
    MainWindow window;
    AppNavigator* navigator = shell.app().run();
    window.setCentralWidget(navigator);
    // A fixed 1366 by 768 window gives every picture the same size.
    window.resize(1366, 768);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The half-second wait lets pending paints and layouts finish before the grab, and the .png
    // suffix picks the file format.
    const auto save = [&](QWidget* widget, const QString& name) {
        QTest::qWait(500);
        QVERIFY(widget->grab().save(QDir(folder).filePath(name)));
    };

    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"login page"_s, 10000);
    auto* login = qobject_cast<LoginScreen*>(navigator->currentScreen());
    // The credentials are typed only after the saved login has loaded.
    QTRY_VERIFY(login->savedLoginIsLoaded());
    login->signInUserName()->setText(server.demoUser());
    login->signInPassword()->setText(server.demoPassword());
    login->signInButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"dashboar"_s, 15000);
    // The browse and balance screens need a chosen book, so the test waits for the session's year
    // as well as the route.
    QTRY_VERIFY_WITH_TIMEOUT(shell.app().get<SessionCubit>()->state().year, 15000);

    navigator->replace(u"brows_accounts"_s);
    QTRY_VERIFY_WITH_TIMEOUT(navigator->currentScreen()->findChild<BrowsAccountsScreen*>(), 10000);
    auto* browse = navigator->currentScreen()->findChild<BrowsAccountsScreen*>();
    QTRY_VERIFY_WITH_TIMEOUT(!browse->masterTable()->rows().isEmpty() && browse->masterPage() == 0, 15000);
    // The first row with turnover and children.
    const auto& rows = browse->masterTable()->rows();
    // When no row has both children and turnover, chosen stays 0 and the first row is opened.
    int chosen = 0;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i]->hasChild && (rows[i]->sumDebit > 0 || rows[i]->sumCredit > 0)) {
            chosen = i;
            break;
        }
    // Starting an edit on the master row opens its detail below; the picture waits for the
    // detail's first page with at least one row.
    browse->masterTable()->_startEdit(chosen, false);
    QTRY_VERIFY_WITH_TIMEOUT(
        browse->slaveShown() && browse->slavePage() == 0 && !browse->slaveTable()->rows().isEmpty(), 15000);
    save(&window, u"account-browse.png"_s);

    navigator->replace(u"accounting_balance"_s);
    QTRY_VERIFY_WITH_TIMEOUT(navigator->currentScreen()->findChild<AccountingBalanceScreen*>(), 10000);
    auto* balance = navigator->currentScreen()->findChild<AccountingBalanceScreen*>();
    // The demo book's vouchers put rows in the current assets.
    QTRY_VERIFY_WITH_TIMEOUT(!balance->isShowingProgress() && !balance->rowTexts(11).isEmpty(), 15000);
    QVERIFY(balance->failureText().isEmpty());
    save(&window, u"balance-sheet.png"_s);
}

// A first year whose loss is larger than the capital, from a scripted server:
// the equity below zero and the two sides equal; then the layout dialog with
// the stored layout.
void AccountReviewScreenshots::lossLargerThanCapitalAndTheLayout() {
    const QString folder = qEnvironmentVariable("KEZ_SCREENSHOT_DIR");
    if (folder.isEmpty()) QSKIP("KEZ_SCREENSHOT_DIR is not set");
    QDir().mkpath(folder);
    applyAppStyle(*qApp);
    // The JSON is built by plain concatenation, so code, name and group must hold no quote or
    // backslash.
    const auto row = [](int id, const char* code, const char* name, int type, const char* group, int debit,
                        int credit) {
        return QByteArray(R"({"accountID":)") + QByteArray::number(id) + R"(,"accountCode":")" + code +
               R"(","accountName":")" + name + R"(","accountDescription":"","sumDebit":)" +
               QByteArray::number(debit) + R"(,"sumCredit":)" + QByteArray::number(credit) +
               R"(,"fiscalYearID":1,"tenantID":1,"groupEntityType":)" + QByteArray::number(type) +
               R"(,"accountGroupCode":1,"accountGroupName":")" + group + R"(","isLeaf":true})";
    };
    // Capital 100,000,000 and a loan of 200,000,000 in the bank; 150,000,000 of expenses paid.
    const QList<QByteArray> rows{
        row(3, "1/02/001", "بانک ملی - جاری", 11, "دارایی های جاری", 300000000, 150000000),
        row(8, "4/01", "وام بانکی", 15, "بدهی های جاری", 0, 200000000),
        row(9, "5/01", "سرمایه", 17, "حقوق صاحبان سهام", 0, 100000000),
        row(0, "", "سود (زیان) دوره جاری", 17, "سود و زیان جاری", 150000000, 0)};
    // The text starts with a comma because it is spliced in after the rows array's closing
    // bracket; the first column has one line holding the bank, the second has two lines, the loan
    // and then the capital.
    const QByteArray layout =
        R"(,"firstColumn":[[{"accountID":3,"tenantID":1,"accountCode":"1/02/001","accountName":"بانک ملی - جاری"}]],)"
        R"("secondColumn":[[{"accountID":8,"tenantID":1,"accountCode":"4/01","accountName":"وام بانکی"}],)"
        R"([{"accountID":9,"tenantID":1,"accountCode":"5/01","accountName":"سرمایه"}]])";
    ShellFixture shell;
    // Every POST to loadbalance gets this one scripted reply, with both the rows and the stored
    // layout inside obj.
    shell.setReply(
        u"POST /api/account/loadbalance"_s,
        {200, R"({"succeded":true,"message":"","obj":{"rows":[)" + rows.join(',') + "]" + layout + "}}"});
    QVERIFY(shell.start());
    MainWindow window;
    // The screen is built directly rather than through the navigator; the factory makes a fresh
    // search bloc from the shell's search data on each call.
    auto* screen = new AccountingBalanceScreen(
        {shell.app().get<AccountingBalanceBloc>(), shell.app().get<SessionCubit>(),
         [&] { return std::make_shared<KEZSearchBloc>(shell.app().searchData()); }});
    window.setCentralWidget(screen);
    window.resize(1366, 768);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Group 17 lists exactly two rows here, the capital and the current period's loss.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isShowingProgress() && screen->rowTexts(17).size() == 2, 10000);
    // The loss outweighs the capital, so the equity total comes out below zero.
    QCOMPARE(screen->sheet().total(17), -50000000.0);
    QCOMPARE(screen->sheet().totalAssets(), 150000000.0);
    QCOMPARE(screen->sheet().totalLiabilitiesAndEquity(), 150000000.0);
    QTest::qWait(500);
    QVERIFY(window.grab().save(QDir(folder).filePath(u"balance-sheet-loss.png"_s)));

    // The save button opens the layout dialog, whose pickers show the stored layout.
    screen->saveButton()->click();
    BalanceLayoutDialog* dialog = screen->layoutDialog();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTest::qWait(500);
    QVERIFY(dialog->grab().save(QDir(folder).filePath(u"balance-layout-dialog.png"_s)));
    // Rejecting closes the dialog without saving anything.
    dialog->reject();
}

// QTEST_MAIN creates the QApplication and runs both slots in the order they are declared.
QTEST_MAIN(AccountReviewScreenshots)
#include "account_review_screenshots.moc"
