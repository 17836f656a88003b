// Closing the year against the real kez_server with the demo company, from
// the fiscal year screen: a lock up to a month's end set and taken off, the
// closing dialog's preview, the closing, the next book chosen with its
// opening voucher on show, its balance sheet equal to the closed book's, a
// voucher of the closed book shown read-only under its lock, and reopening
// back to the figures before. Pictures go to KEZ_SCREENSHOT_DIR when set.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <map>

#include "app_navigator.h"
#include "app_routes.h"
#include "app_style.h"
#include "await_task.h"
#include "blocs/account_fiscal_year/account_fiscal_year_form.h"
#include "blocs/accounting_voucher/accounting_voucher_bloc.h"
#include "blocs/accounting_voucher/accounting_voucher_form.h"
#include "blocs/accounting_voucher/accounting_voucher_texts.h"
#include "blocs/book_closing/book_closing_dialog.h"
#include "blocs/session/session_cubit.h"
#include "components/widgets/form_toolbar.h"
#include "demo_sign_in.h"
#include "kez_server_process.h"
#include "repository/account_review_repository.h"
#include "repository/accounting_voucher_repository.h"
#include "repository/api_client.h"
#include "repository/book_closing_repository.h"
#include "repository/extension_methods.h"
#include "screenshot.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

namespace {

// The balance sheet's figure of each section: its rows' balances summed.
std::map<int, qint64> sections(AccountReviewRepository& review, int tenantID, int fiscalYearID) {
    AccountingBalanceId id;
    id.tenantID = tenantID;
    id.fiscalYearID = fiscalYearID;
    std::map<int, qint64> out;
    for (const auto& row : awaitTask(review.loadBalance(id)).rows)
        out[row->groupEntityType] += row->balance();
    return out;
}

void saveShot(QWidget* widget, const QString& name) {
    if (screenshotFolder().isEmpty()) return;
    QTest::qWait(3500);  // the notices of the steps before have gone
    saveScreenshot(widget, name);
}

}  // namespace

class BookClosingE2eTest : public QObject {
    Q_OBJECT

private slots:
    void theDemoCompanyClosesItsYearFromTheScreen();
};

void BookClosingE2eTest::theDemoCompanyClosesItsYearFromTheScreen() {
    applyAppStyle(*qApp);
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    QMainWindow window;
    AppNavigator* navigator = signInDemo(shell, server, window);
    QVERIFY(navigator);
    const auto session = shell.app().get<SessionCubit>();
    const int tenantID = session->state().tenant()->tenantID;
    const auto closedYear = session->state().year;
    const int yearID = closedYear->fiscalYearID;
    auto& closings = *shell.app().bookClosingRepository();
    auto& vouchers = *shell.app().accountingVoucherRepository();
    AccountReviewRepository review(ApiClient::sharedPointer());

    // The demo book certifies only some vouchers: the bookkeeper certifies
    // the rest first, as the closing asks.
    BookClosingRequest request;
    request.tenantID = tenantID;
    request.fiscalYearID = yearID;
    const auto blocked = awaitTask(closings.preview(request));
    QVERIFY(blocked.uncertifiedCount > 0);
    QVERIFY(!blocked.canClose());
    for (const auto& v : blocked.uncertifiedVouchers)
        awaitTask(vouchers.certainChange(VoucherKey{v->voucherID, yearID, 0, tenantID}));
    QCOMPARE(awaitTask(closings.preview(request)).uncertifiedCount, 0);
    const auto balanceBefore = sections(review, tenantID, yearID);
    QVERIFY(balanceBefore.size() > 2);

    navigator->push(u"accounting_fiscal_year"_s);
    AccountFiscalYearFormScreen* form = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(form = navigator->currentScreen()->findChild<AccountFiscalYearFormScreen*>(),
                             10000);
    BookYearEndPanel* panel = form->yearEndPanel();
    QVERIFY(panel);
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible() && form->currentID() == yearID, 15000);
    QVERIFY(panel->closeButton()->isVisible());
    QVERIFY(!panel->reopenButton()->isVisible());

    // A lock up to the end of the book's third month, then off again.
    const auto bloc = shell.app().get<BookClosingBloc>();
    QVERIFY(panel->monthEnds()->count() >= 12);
    panel->monthEnds()->setCurrentIndex(2);
    const QDate thirdMonthEnd = panel->monthEnds()->currentData().toDate();
    panel->lockButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(bloc->state().year && bloc->state().year->lockDate == thirdMonthEnd, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(panel->unlockButton()->isEnabled(), 10000);
    QVERIFY(panel->lockLabel()->text().contains(toPersianDateReverse(QDateTime(thirdMonthEnd, QTime(0, 0)))));
    saveShot(&window, u"fiscal-year-locked.png"_s);
    panel->unlockButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(bloc->state().year && !bloc->state().year->lockDate, 10000);

    // The closing dialog: the preview of the three vouchers, the balances.
    panel->closeButton()->click();
    BookClosingDialog* dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(dialog = window.findChild<BookClosingDialog*>(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->confirmButton()->isEnabled(), 15000);
    QCOMPARE(dialog->vouchers()->rowCount(), 3);
    QVERIFY(dialog->balances()->rowCount() > 5);
    QVERIFY(dialog->resultAccounts()->count() >= 1);
    qint64 openingDebit = 0, openingCredit = 0;
    for (int row = 0; row < dialog->balances()->rowCount(); ++row) {
        openingDebit += dialog->balances()->item(row, 4)->data(Qt::UserRole).toLongLong();
        openingCredit += dialog->balances()->item(row, 5)->data(Qt::UserRole).toLongLong();
    }
    QVERIFY(openingDebit > 0);
    QCOMPARE(openingDebit, openingCredit);
    saveShot(dialog, u"book-closing-preview.png"_s);
    dialog->confirmButton()->click();

    // The next book is the one worked in, its opening voucher on show.
    QTRY_VERIFY_WITH_TIMEOUT(bloc->state().done, 30000);
    const auto done = bloc->state().done;
    QVERIFY(done->openingVoucherID);
    const int nextID = done->nextFiscalYear->fiscalYearID;
    QVERIFY(nextID != yearID);
    QTRY_VERIFY_WITH_TIMEOUT(session->state().year && session->state().year->fiscalYearID == nextID, 10000);
    const auto voucherBloc = shell.app().get<AccountingVoucherBloc>();
    QTRY_VERIFY_WITH_TIMEOUT(voucherBloc->state().data &&
                                 voucherBloc->state().data->voucherID == *done->openingVoucherID &&
                                 !voucherBloc->state().isLoading,
                             20000);
    QCOMPARE(navigator->currentRoute(), u"accounting_voucher"_s);
    QCOMPARE(voucherBloc->state().data->voucherType.value_or(0), 2);
    QVERIFY(voucherBloc->state().data->isCertained());
    QCOMPARE(voucherBloc->state().data->sumDebit.value_or(0), openingDebit);
    saveShot(&window, u"book-opening-voucher.png"_s);

    // The next book opens with the closed one's balance sheet.
    QCOMPARE(sections(review, tenantID, nextID), balanceBefore);

    // A voucher of the closed book is read-only under its lock: the user
    // picks that book again, then opens it.
    QTRY_VERIFY_WITH_TIMEOUT(!session->state().isLoading, 10000);
    session->add(ChooseRole{session->state().role, done->fiscalYear});
    QTRY_VERIFY_WITH_TIMEOUT(
        !session->state().isLoading && session->state().year && session->state().year->fiscalYearID == yearID,
        10000);
    // The voucher screen on show follows the book first.
    QTRY_VERIFY_WITH_TIMEOUT(voucherBloc->state().data && voucherBloc->state().data->fiscalYearID == yearID &&
                                 !voucherBloc->state().isLoading,
                             20000);
    openVoucher(shell.app(), *done->closingVoucherID, yearID);
    AccountingVoucherFormScreen* voucherForm = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        voucherForm = navigator->currentScreen()->findChild<AccountingVoucherFormScreen*>(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(voucherBloc->state().data &&
                                 voucherBloc->state().data->voucherID == *done->closingVoucherID &&
                                 !voucherBloc->state().isLoading,
                             20000);
    QVERIFY(voucherBloc->state().data->isLocked());
    QTRY_VERIFY_WITH_TIMEOUT(voucherForm->voidBand()->isVisible(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!voucherForm->toolbar()->isLoading(), 5000);
    for (const char16_t* change : {VoucherTexts::save, VoucherTexts::uncertified, VoucherTexts::voidVoucher})
        QVERIFY2(!voucherForm->toolbar()->labels().contains(QString::fromUtf16(change)),
                 qPrintable(voucherForm->toolbar()->labels().join(u", "_s)));
    QVERIFY(voucherForm->voidBand()->text().contains(toPersianDateReverse(done->fiscalYear->endDateOrNow())));
    saveShot(&window, u"voucher-locked.png"_s);

    // Reopening gives back the book as it was.
    const auto reopened = awaitTask(closings.reopen(request));
    QVERIFY(!reopened.closed);
    QVERIFY(!reopened.lockDate);
    QCOMPARE(sections(review, tenantID, yearID), balanceBefore);
}

QTEST_MAIN(BookClosingE2eTest)
#include "book_closing_e2e_test.moc"
