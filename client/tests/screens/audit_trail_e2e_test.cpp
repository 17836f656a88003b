// The audit trail against the real kez_server with the demo company: a
// voucher certified and taken back leaves both steps; "تاریخچه" on the
// voucher form opens that voucher's trail, newest first, a step picked
// shows the certification's time before and after side by side and Enter on
// it opens the voucher; the menu's
// entry shows the whole trail, narrowed by its subject filter; the security
// dialog lists the user's own sign-ins.
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "app_navigator.h"
#include "blocs/accounting_voucher/accounting_voucher_bloc.h"
#include "blocs/accounting_voucher/accounting_voucher_form.h"
#include "blocs/audit_trail/audit_trail_screen.h"
#include "blocs/audit_trail/audit_trail_texts.h"
#include "blocs/security/security_data_bloc.h"
#include "blocs/session/session_cubit.h"
#include "components/widgets/form_toolbar.h"
#include "demo_sign_in.h"
#include "kez_server_process.h"
#include "screens/main_layout.h"
#include "screens/security_data_dialog.h"
#include "screens/shell_texts.h"
#include "screenshot.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

namespace {

// Turns the UTF-16 text constants into QString for comparing with what the screens show.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

}  // namespace

class AuditTrailE2eTest : public QObject {
    Q_OBJECT

private slots:
    void aVouchersHistoryShowsItsStepsWithTheFieldsBeforeAndAfter();
    void theSecurityDialogListsTheUsersOwnSignIns();
};

void AuditTrailE2eTest::aVouchersHistoryShowsItsStepsWithTheFieldsBeforeAndAfter() {
    // A real server with the demo company; when it fails to start, its error text is reported.
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    QMainWindow window;
    // Signs in as the demo user and returns the navigator, or null on failure.
    AppNavigator* navigator = signInDemo(shell, server, window);
    QVERIFY(navigator);
    const auto session = shell.app().get<SessionCubit>();
    // The demo user must hold the trail's read right for the history to be reachable.
    QVERIFY(session->state().can(u"audit_trail.read"_s));

    // The book's latest voucher, certified then taken back (or the other way).
    navigator->push(u"accounting_voucher"_s);
    auto* form = screenOf<AccountingVoucherFormScreen>(navigator);
    QVERIFY(form);
    const auto voucherBloc = shell.app().get<AccountingVoucherBloc>();
    // Waits until the book's voucher has loaded, since its id and certified state drive every
    // check below.
    QTRY_VERIFY_WITH_TIMEOUT(!voucherBloc->state().isLoading && voucherBloc->state().data, 15000);
    const auto voucher = voucherBloc->state().data;
    const bool wasCertified = voucher->isCertained();
    // The same command is sent twice: the loop expects the state to flip each time and end where
    // it began.
    const ChangeCertainedAccountingVoucher change{*voucher->voucherID, voucher->fiscalYearID, 0,
                                                  session->state().tenant()->tenantID};
    // Example: a voucher that was not certified is certified, then taken back, leaving two steps.
    for (const bool certified : {!wasCertified, wasCertified}) {
        voucherBloc->add(change);
        QTRY_VERIFY_WITH_TIMEOUT(!voucherBloc->state().isLoading && voucherBloc->state().data &&
                                     voucherBloc->state().data->isCertained() == certified,
                                 15000);
    }

    // "تاریخچه" opens the voucher's trail.
    QPushButton* history = nullptr;
    // The history button is polled, because the toolbar may gain it only after loading.
    QTRY_VERIFY_WITH_TIMEOUT((history = form->toolbar()->button(t(AuditTrailTexts::history))) != nullptr,
                             10000);
    window.resize(1366, 768);
    saveScreenshot(&window, u"voucher_form_history.png"_s);
    history->click();
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"voucher_history"_s, 5000);
    auto* screen = screenOf<AuditTrailScreen>(navigator);
    QVERIFY(screen);
    const auto bloc = shell.app().get<AuditTrailBloc>();
    // Params being set marks a finished load for the voucher's request.
    QTRY_VERIFY_WITH_TIMEOUT(!bloc->state().isLoading && bloc->state().params, 15000);
    QVERIFY2(bloc->state().failure.isEmpty(), qPrintable(bloc->state().failure));
    QCOMPARE(bloc->state().params->voucherID, voucher->voucherID);
    QVERIFY(screen->headingLabel()->text().contains(QString::number(voucher->voucherNumber)));
    const auto& records = bloc->state().records;
    QVERIFY(records.size() >= 2);
    for (const auto& record : records) QCOMPARE(record->voucherID, voucher->voucherID);
    // The newest step comes first: when the voucher began certified it was taken back and then
    // certified, so certify heads the list.
    const QString first = wasCertified ? u"voucher.certify"_s : u"voucher.uncertify"_s;
    const QString second = wasCertified ? u"voucher.uncertify"_s : u"voucher.certify"_s;
    QCOMPARE(records[0]->kind, first);
    QCOMPARE(records[1]->kind, second);
    QTableWidget* table = screen->recordsTable();
    QCOMPARE(table->rowCount(), int(records.size()));
    // Columns: 0 the time, 1 the user, 2 the step, 3 the voucher.
    QCOMPARE(table->item(0, 2)->text(), AuditTrailScreen::kindText(first));
    QCOMPARE(table->item(0, 1)->text(), server.demoUser());
    QVERIFY(table->item(0, 0)->text().startsWith(u"14"_s));  // a Jalali year

    // The step picked: the certification's time on one side only, as a Jalali date.
    table->setCurrentCell(0, 0);
    // Picking row 0 fills the changes table with the single field that changed.
    QTableWidget* changes = screen->changesTable();
    QCOMPARE(changes->rowCount(), 1);
    QCOMPARE(changes->item(0, 0)->text(), t(AuditTrailTexts::fieldCertified));
    const QString certifiedBefore = changes->item(0, 1)->text();
    const QString certifiedAfter = changes->item(0, 2)->text();
    // A certify step has no time before and has one after; an uncertify step is the reverse.
    QCOMPARE(certifiedBefore.isEmpty(), wasCertified);
    QCOMPARE(certifiedAfter.isEmpty(), !wasCertified);
    // Exactly one side is filled, so the joined text is that Jalali date.
    QVERIFY((certifiedBefore + certifiedAfter).startsWith(u"14"_s));
    window.resize(1200, 760);
    saveScreenshot(&window, u"voucher_history.png"_s);
    QCOMPARE(table->item(0, 3)->text(),
             t(AuditTrailTexts::voucherNumberPrefix) + QString::number(voucher->voucherNumber));

    // Enter on a step opens its voucher; back returns to the trail.
    table->setFocus();
    // Enter on the focused table opens the picked step's voucher.
    QTest::keyClick(table, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"accounting_voucher"_s, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!voucherBloc->state().isLoading && voucherBloc->state().data &&
                                 voucherBloc->state().data->voucherID == voucher->voucherID,
                             15000);
    navigator->pop();
    QCOMPARE(navigator->currentRoute(), u"voucher_history"_s);

    // The menu's entry: the whole trail, then only the vouchers' changes.
    navigator->pop();
    navigator->push(u"audit_trail"_s);
    auto* whole = screenOf<AuditTrailScreen>(navigator);
    QVERIFY(whole);
    QTRY_VERIFY_WITH_TIMEOUT(!bloc->state().isLoading && bloc->state().params, 15000);
    // No voucher id in the params means the trail is not narrowed to one voucher.
    QVERIFY(!bloc->state().params->voucherID);
    QVERIFY(bloc->state().records.size() >= 2);
    whole->subjectBox()->setCurrentIndex(whole->subjectBox()->findData(u"voucher"_s));
    whole->showButton()->click();
    // Waits for params naming the voucher subject, so the records checked come from the filtered
    // request.
    QTRY_VERIFY_WITH_TIMEOUT(!bloc->state().isLoading && bloc->state().params &&
                                 bloc->state().params->entity == std::optional<QString>(u"voucher"_s),
                             15000);
    QVERIFY(!bloc->state().records.isEmpty());
    for (const auto& record : bloc->state().records) QCOMPARE(record->entity, u"voucher"_s);
    saveScreenshot(&window, u"audit_trail.png"_s);
}

// Signs in afresh, so this session's own sign-in is among the listed events.
void AuditTrailE2eTest::theSecurityDialogListsTheUsersOwnSignIns() {
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    QMainWindow window;
    AppNavigator* navigator = signInDemo(shell, server, window);
    QVERIFY(navigator);
    auto* layout = screenOf<MainLayout>(navigator);
    QVERIFY(layout);
    SecurityDataDialog* dialog = layout->openSecurityData();
    QVERIFY(dialog);
    const auto bloc = shell.app().get<SecurityDataBloc>();
    // Waits for a finished load that has at least one event.
    QTRY_VERIFY_WITH_TIMEOUT(!bloc->state().eventsLoading && !bloc->state().events.isEmpty(), 15000);
    QVERIFY2(bloc->state().eventsFailure.isEmpty(), qPrintable(bloc->state().eventsFailure));
    // This session's sign-in is the newest.
    QCOMPARE(bloc->state().events.first()->kind, u"user.signin"_s);
    QTableWidget* table = dialog->eventsTable();
    QCOMPARE(table->rowCount(), int(bloc->state().events.size()));
    // Column 1 shows the sign-in text, column 0 a Jalali date and column 2 a non-empty value.
    QCOMPARE(table->item(0, 1)->text(), t(ShellTexts::eventSignIn));
    QVERIFY(table->item(0, 0)->text().startsWith(u"14"_s));
    QVERIFY(!table->item(0, 2)->text().isEmpty());
    saveScreenshot(dialog, u"security_own_events.png"_s);
    dialog->close();
}

QTEST_MAIN(AuditTrailE2eTest)
#include "audit_trail_e2e_test.moc"
