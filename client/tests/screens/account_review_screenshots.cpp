// Pictures of the account browse screen with a master row selected and its
// detail below, and of the balance sheet of the demo book, as the demo user
// sees them. Written to KEZ_SCREENSHOT_DIR; skipped without it. Run under Xvfb.
#include <QApplication>
#include <QDir>
#include <QtTest>

#include "app_navigator.h"
#include "app_style.h"
#include "blocs/accounting_balance/accounting_balance_screen.h"
#include "blocs/auth/login_screen.h"
#include "blocs/brows_accounts/brows_accounts_screen.h"
#include "blocs/session/session_cubit.h"
#include "components/widgets/accounting_code_brows_table.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/labeled_textbox.h"
#include "kez_server_process.h"
#include "main_window.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

class AccountReviewScreenshots : public QObject {
    Q_OBJECT

private slots:
    void takePictures();
};

void AccountReviewScreenshots::takePictures() {
    const QString folder = qEnvironmentVariable("KEZ_SCREENSHOT_DIR");
    if (folder.isEmpty()) QSKIP("KEZ_SCREENSHOT_DIR is not set");
    QDir().mkpath(folder);
    applyAppStyle(*qApp);
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    ShellFixture::pointClientAt(server.baseUrl(), server.caCertificate());
    MainWindow window;
    AppNavigator* navigator = shell.app().run();
    window.setCentralWidget(navigator);
    window.resize(1366, 768);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto save = [&](QWidget* widget, const QString& name) {
        QTest::qWait(500);
        QVERIFY(widget->grab().save(QDir(folder).filePath(name)));
    };

    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"login page"_s, 10000);
    auto* login = qobject_cast<LoginScreen*>(navigator->currentScreen());
    QTRY_VERIFY(login->savedLoginIsLoaded());
    login->signInUserName()->setText(server.demoUser());
    login->signInPassword()->setText(server.demoPassword());
    login->signInButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"dashboar"_s, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(shell.app().get<SessionCubit>()->state().year, 15000);

    navigator->replace(u"brows_accounts"_s);
    QTRY_VERIFY_WITH_TIMEOUT(navigator->currentScreen()->findChild<BrowsAccountsScreen*>(), 10000);
    auto* browse = navigator->currentScreen()->findChild<BrowsAccountsScreen*>();
    QTRY_VERIFY_WITH_TIMEOUT(!browse->masterTable()->rows().isEmpty() && browse->masterPage() == 0, 15000);
    // The first row with turnover and children.
    const auto& rows = browse->masterTable()->rows();
    int chosen = 0;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i]->hasChild && (rows[i]->sumDebit > 0 || rows[i]->sumCredit > 0)) {
            chosen = i;
            break;
        }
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

QTEST_MAIN(AccountReviewScreenshots)
#include "account_review_screenshots.moc"
