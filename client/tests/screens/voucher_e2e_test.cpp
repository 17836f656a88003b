// Vouchers against the real kez_server, lines entered from the keyboard
// only: a 45-line voucher over three pages of 20, totals that equal the
// typed lines also after reopening, a balancing line, a delete that keeps
// the numbers without gaps, certification refusing line edits and a void,
// and two clients inserting into one book at once.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include "app_navigator.h"
#include "app_routes.h"
#include "app_style.h"
#include "await_task.h"
#include "blocs/accounting_voucher/accounting_row_edit_table.h"
#include "blocs/accounting_voucher/accounting_voucher_form.h"
#include "blocs/accounting_voucher/accounting_voucher_texts.h"
#include "blocs/accounting_voucher/paste_lines_dialog.h"
#include "blocs/auth/login_screen.h"
#include "blocs/session/session_cubit.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/form_toolbar.h"
#include "components/widgets/labeled_textbox.h"
#include "components/widgets/number_textfield.h"
#include "components/widgets/persian_confirm_dialog.h"
#include "components/widgets/persian_datetime_textbox.h"
#include "datamodel/accounting_code.h"
#include "datamodel/accounting_fiscal_year.h"
#include "kez_server_process.h"
#include "repository/accounting_voucher_repository.h"
#include "repository/api_client.h"
#include "shell_fixture.h"
#include "typing.h"

using namespace Qt::StringLiterals;

namespace {

// Turns the UTF-16 label constants, such as those in VoucherTexts, into QString so they can be
// compared with widget text.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// One voucher line as the test types it. A zero debit or credit means that field is left untyped,
// not typed as 0.
struct Typed {
    QString code;
    qint64 debit = 0;
    qint64 credit = 0;
};

// Drives the voucher form as a user would. form stays null until open() succeeds, and every helper
// that touches the form or its table needs it set.
class VoucherE2e {
public:
    ShellFixture& shell;
    AppNavigator* navigator;
    AccountingVoucherFormScreen* form = nullptr;

    AccountingVoucherBloc& bloc() { return *shell.app().get<AccountingVoucherBloc>(); }
    AccountingRowEditTable* table() { return form->lineTable(); }
    QWidget* focused() { return QApplication::focusWidget(); }

    // Returns false if the form screen does not appear within 10 s, or if its toolbar is still
    // loading after 15 s. form is set between the two waits so that the second wait can read it.
    bool open() {
        navigator->replace(u"accounting_voucher"_s);
        if (!QTest::qWaitFor(
                [&] { return navigator->currentScreen()->findChild<AccountingVoucherFormScreen*>(); }, 10000))
            return false;
        form = navigator->currentScreen()->findChild<AccountingVoucherFormScreen*>();
        return QTest::qWaitFor([&] { return !form->toolbar()->isLoading(); }, 15000);
    }
    // A missing button fails the test with the comma-joined labels the toolbar does offer, which
    // shows what state the form was in.
    void press(const char16_t* label) {
        QPushButton* button = form->toolbar()->button(t(label));
        QVERIFY2(button, qPrintable(form->toolbar()->labels().join(u',')));
        button->click();
    }
    // True once the bloc, the toolbar and the line table all report no work in flight; false after
    // 15 s. Steps that read state call this first, so they never see a half-finished reload.
    bool idle() {
        return QTest::qWaitFor(
            [&] { return !bloc().state().isLoading && !form->toolbar()->isLoading() && !table()->isBusy(); },
            15000);
    }
    // Types one line from the code input on: four Enters, nothing else.
    void typeLine(const Typed& line, const QString& description) {
        // The code input must hold focus before typing starts. Every keystroke goes to the focused
        // widget, so a wrong focus would put the code into another field.
        QTRY_VERIFY_WITH_TIMEOUT(table()->codeInput() && focused() == table()->codeInput()->lineEdit(),
                                 10000);
        typeText(focused(), line.code);
        QTest::keyClick(focused(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(focused() == table()->descriptionInput(), 10000);
        typeText(focused(), description);
        QTest::keyClick(focused(), Qt::Key_Return);
        // Each Enter moves one field on: code to description, description to debit, debit to
        // credit. A zero amount is not typed, so that field stays as the table left it.
        if (line.debit) typeText(focused(), QString::number(line.debit));
        QTest::keyClick(focused(), Qt::Key_Return);
        if (line.credit) typeText(focused(), QString::number(line.credit));
        // The row count before the last Enter is the baseline. The line counts as stored when the
        // count grows by one, or as refused when the table shows a notice, and that notice's text
        // then fails the test.
        const int before = table()->state().rowCount;
        QTest::keyClick(focused(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(
            table()->state().rowCount == before + 1 || !table()->notice()->text().isEmpty(), 10000);
        QVERIFY2(table()->notice()->text().isEmpty(), qPrintable(table()->notice()->text()));
        QVERIFY(idle());
    }
    // A new voucher stored from its header.
    void newVoucher(const QString& description) {
        // Only a voucher in update state needs the new-voucher button. In insert state the form is
        // already blank, and the line table stays hidden until a header is stored.
        if (bloc().state().showState == FormShowState::update) press(VoucherTexts::newVoucher);
        QVERIFY(idle());
        QCOMPARE(bloc().state().showState, FormShowState::insert);
        QVERIFY(!table()->isVisible());
        // The date as typed: the prepared one, retyped.
        const QString date = form->dateController()->text();
        QVERIFY(!date.isEmpty());
        // Selecting all first makes the typed date replace the prepared one instead of being added
        // to it.
        form->dateField()->lineEdit()->selectAll();
        typeText(form->dateField()->lineEdit(), date);
        QTest::keyClick(form->dateField()->lineEdit(), Qt::Key_Return);
        typeText(form->descriptionBox()->textEdit(), description);
        press(VoucherTexts::save);
        // Saving is done once the form turns to update and shows the line table. The stored
        // description and date are then checked against what was typed.
        QTRY_VERIFY_WITH_TIMEOUT(bloc().state().showState == FormShowState::update && table()->isVisible(),
                                 15000);
        QVERIFY(idle());
        QCOMPARE(bloc().state().data->description.value_or(QString()), description);
        // The stored date is formatted back through a Persian date controller so it can be
        // compared as text with the date that was typed.
        QCOMPARE(toPersianDateReverseOf(*bloc().state().data->voucherDateTime), date);
    }
    static QString toPersianDateReverseOf(const QDateTime& dateTime) {
        PersianDateController controller;
        controller.setDateTime(dateTime);
        return controller.text();
    }
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // the signal is emitted by hand to make the table react as to a pick. A size missing from the
    // box gives index -1.
    void choosePageSize(int size) {
        const int at = table()->pageSizeBox()->findData(size);
        table()->pageSizeBox()->setCurrentIndex(at);
        emit table()->pageSizeBox()->activated(at);
        QVERIFY(idle());
    }
    // Confirms the dialog a toolbar button opened.
    void confirm(const char16_t* label) { answer(t(label)); }
    // Declines it.
    void decline() { answer(PersianConfirmDialog::cancelLabel); }
    // The confirmation dialog may be a top-level window or a child of the form's window, so both
    // places are searched. The expression is re-evaluated on each poll, and the last visible
    // button whose text matches is the one clicked.
    void answer(const QString& label) {
        QPushButton* yes = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* dialog = qobject_cast<PersianConfirmDialog*>(top);
                        dialog && dialog->isVisible())
                        for (auto* button : dialog->findChildren<QPushButton*>())
                            if (button->text() == label) yes = button;
                for (auto* dialog : form->window()->findChildren<PersianConfirmDialog*>())
                    if (dialog->isVisible())
                        for (auto* button : dialog->findChildren<QPushButton*>())
                            if (button->text() == label) yes = button;
                return yes != nullptr;
            }(),
            10000);
        yes->click();
    }
    // Answers the question asked before a typed line would be lost.
    void answerLineQuestion(const char16_t* label) {
        // Waits up to 10 s for the question, clicks the button whose text equals the label, then
        // waits until the form has dropped its question.
        QTRY_VERIFY_WITH_TIMEOUT(form->lineQuestion() && form->lineQuestion()->isVisible(), 10000);
        QPushButton* chosen = nullptr;
        for (auto* button : form->lineQuestion()->findChildren<QPushButton*>())
            if (button->text() == t(label)) chosen = button;
        QVERIFY(chosen);
        chosen->click();
        QTRY_VERIFY(!form->lineQuestion());
        // The window manager gives the window back its activation once the
        // question is gone; the offscreen platform leaves that to us.
        form->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form->window()));
    }
};

// Signs the demo user in on `window`; the navigator, or none.
AppNavigator* signIn(ShellFixture& shell, const KezServerProcess& server, QMainWindow& window) {
    // Same steps as a user signing in, with the client pointed at the server before run(). Any
    // wait that times out returns null, so a caller needs to check only the result.
    ShellFixture::pointClientAt(server.baseUrl(), server.caCertificate());
    AppNavigator* navigator = shell.app().run();
    window.setCentralWidget(navigator);
    window.resize(1366, 768);
    window.show();
    if (!QTest::qWaitForWindowActive(&window)) return nullptr;
    if (!QTest::qWaitFor([&] { return navigator->currentRoute() == u"login page"_s; }, 10000)) return nullptr;
    auto* login = qobject_cast<LoginScreen*>(navigator->currentScreen());
    if (!login || !QTest::qWaitFor([&] { return login->savedLoginIsLoaded(); }, 10000)) return nullptr;
    login->signInUserName()->setText(server.demoUser());
    login->signInPassword()->setText(server.demoPassword());
    login->signInButton()->click();
    // Signed in means the navigator has reached the dashboar route and the session holds both a
    // fiscal year and a tenant.
    if (!QTest::qWaitFor([&] { return navigator->currentRoute() == u"dashboar"_s; }, 15000)) return nullptr;
    const auto session = shell.app().get<SessionCubit>();
    if (!QTest::qWaitFor([&] { return session->state().year && session->state().tenant(); }, 10000))
        return nullptr;
    return navigator;
}

// A postable account whose typed code finds only itself.
QStringList uniqueCodes(ShellFixture& shell, int wanted) {
    QStringList codes;
    // An empty search on page 1 lists candidate accounts. Each full code, with its slashes
    // removed, is searched again as typed and kept only when that search finds exactly one record.
    const auto found =
        awaitTask(shell.app().searchData()->getSearchData(QString(), 1, u"accountingCodeVoucher"_s));
    for (const auto& record : found.results) {
        const auto account = std::dynamic_pointer_cast<AccountingCode>(record);
        const QString typed = account->accountFullCode().remove(u'/');
        const auto matches =
            awaitTask(shell.app().searchData()->getSearchData(typed, 1, u"accountingCodeVoucher"_s));
        if (matches.filteredCount == 1) codes.append(typed);
        // Stops as soon as it has wanted codes. Fewer are returned when page 1 holds too few such
        // accounts, so callers compare the count.
        if (codes.size() == wanted) break;
    }
    return codes;
}

}  // namespace

class VoucherE2eTest : public QObject {
    Q_OBJECT

private slots:
    void vouchersAreKeyedInPagedBalancedAndCertified();
    void typedLinesAreNeverDroppedAndAVoidedVoucherIsReadOnly();
    void aBatchOfLinesIsStoredInOneRequestOrNotAtAll();
    void linesPastedFromASheetAreCheckedThenStoredInOneRequest();
};

void VoucherE2eTest::vouchersAreKeyedInPagedBalancedAndCertified() {
    // Signs in step by step rather than through signIn(), then waits for a fiscal year and tenant
    // in the session before any voucher work.
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    ShellFixture::pointClientAt(server.baseUrl(), server.caCertificate());
    QMainWindow window;
    AppNavigator* navigator = shell.app().run();
    window.setCentralWidget(navigator);
    window.resize(1366, 768);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"login page"_s, 10000);
    auto* login = qobject_cast<LoginScreen*>(navigator->currentScreen());
    QTRY_VERIFY(login->savedLoginIsLoaded());
    login->signInUserName()->setText(server.demoUser());
    login->signInPassword()->setText(server.demoPassword());
    login->signInButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"dashboar"_s, 15000);
    const auto session = shell.app().get<SessionCubit>();
    QTRY_VERIFY_WITH_TIMEOUT(session->state().year && session->state().tenant(), 10000);

    // Two postable accounts whose typed code finds only themselves.
    QStringList codes;
    // The same search as uniqueCodes, stopping at two codes so that alternate lines can use
    // different accounts.
    const auto found =
        awaitTask(shell.app().searchData()->getSearchData(QString(), 1, u"accountingCodeVoucher"_s));
    for (const auto& record : found.results) {
        const auto account = std::dynamic_pointer_cast<AccountingCode>(record);
        const QString typed = account->accountFullCode().remove(u'/');
        const auto matches =
            awaitTask(shell.app().searchData()->getSearchData(typed, 1, u"accountingCodeVoucher"_s));
        if (matches.filteredCount == 1) codes.append(typed);
        if (codes.size() == 2) break;
    }
    QCOMPARE(codes.size(), 2);

    VoucherE2e e2e{shell, navigator};
    QVERIFY(e2e.open());

    // 45 lines, page size 20.
    e2e.newVoucher(u"سند آزمایشی ۴۵ ردیفی"_s);
    // With 45 lines at 20 a page, the pages hold 20, 20 and 5. After the last typed line the table
    // is on page 3, hence the label 3 of 3, three page buttons and a disabled next button.
    e2e.choosePageSize(20);
    qint64 debit = 0;
    qint64 credit = 0;
    for (int i = 1; i <= 45; ++i) {
        // Odd lines debit 1000×i on codes[1]; even lines credit 1000×i+7 on codes[0]. Debits total
        // 1000×(1+3+…+45) = 529000. Credits total 1000×(2+4+…+44) + 22×7 = 506154, so the voucher
        // stays unbalanced.
        const Typed line{codes[i % 2], i % 2 ? 1000 * i : 0, i % 2 ? 0 : 1000 * i + 7};
        debit += line.debit;
        credit += line.credit;
        e2e.typeLine(line, u"ردیف %1"_s.arg(i));
    }
    AccountingRowEditTable* table = e2e.table();
    // Kept so the test can check that reopening the form brings back this same voucher.
    const int voucherID = e2e.form->currentVoucherID();
    QCOMPARE(table->rowCountLabel()->text(), t(VoucherTexts::rowCount) + u"45"_s);
    QCOMPARE(table->pageLabel()->text(), t(VoucherTexts::page) + u"3"_s + t(VoucherTexts::of) + u"3"_s);
    QCOMPARE(table->pageButtons().size(), 3);
    QVERIFY(!table->nextButton()->isEnabled());
    QCOMPARE(table->shownDebit(), debit);
    QCOMPARE(table->shownCredit(), credit);
    QCOMPARE(table->balanceMark()->toolTip(), t(VoucherTexts::unbalanced));

    // Reopened: the same voucher, the same counts and totals.
    navigator->replace(u"dashboar"_s);
    QVERIFY(e2e.open());
    QVERIFY(e2e.idle());
    QCOMPARE(e2e.form->currentVoucherID(), voucherID);
    table = e2e.table();
    QCOMPARE(table->rowCountLabel()->text(), t(VoucherTexts::rowCount) + u"45"_s);
    QCOMPARE(table->shownDebit(), debit);
    QCOMPARE(table->shownCredit(), credit);

    // The first row of page 2 deleted from the keyboard: numbers stay 1..44.
    table->bloc()->add(GoToVoucherLinesPage{2});
    QVERIFY(e2e.idle());
    QCOMPARE(table->model()->index(0, VoucherLinesModel::number).data().toInt(), 21);
    table->bloc()->add(EditVoucherLine{0});
    QTRY_VERIFY(table->codeInput() && e2e.focused() == table->codeInput()->lineEdit());
    QTest::keyClick(e2e.focused(), Qt::Key_Delete, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(table->state().rowCount, 44, 10000);
    QVERIFY(e2e.idle());
    QCOMPARE(table->model()->index(0, VoucherLinesModel::number).data().toInt(), 21);
    // The stored voucher confirms numbers 1 to 44 with no gap. Index 20 is now the line typed
    // 22nd, as its description shows.
    const auto whole = awaitTask(e2e.bloc().wholeVoucher(voucherID, session->state().year->fiscalYearID));
    QCOMPARE(whole->accountingVoucherLines.size(), 44);
    for (int i = 0; i < 44; ++i) QCOMPARE(whole->accountingVoucherLines[i]->lineNumber, i + 1);
    QCOMPARE(whole->accountingVoucherLines[20]->lineDescription.value_or(QString()), u"ردیف 22"_s);

    // Debit 1,000 against credit 600: red; "بله" adds a credit of 400.
    // A new voucher keeps the page size chosen, and its footer and rows agree:
    // no stored line, and the first line open to be typed.
    e2e.choosePageSize(50);
    e2e.newVoucher(u"سند ناتراز"_s);
    table = e2e.table();
    QCOMPARE(table->state().pageSize, 50);
    QCOMPARE(table->pageSizeBox()->currentText(), u"50"_s);
    QCOMPARE(table->rowCountLabel()->text(), t(VoucherTexts::rowCount) + u"0"_s);
    QCOMPARE(table->lines().size(), 1);
    QCOMPARE(table->editingIndex(), 0);
    e2e.typeLine({codes[0], 1000, 0}, u"بدهکار"_s);
    e2e.typeLine({codes[1], 0, 600}, u"بستانکار"_s);
    QCOMPARE(table->balanceMark()->toolTip(), t(VoucherTexts::unbalanced));
    table->balanceMark()->click();
    QTRY_VERIFY(table->balanceDialog());
    for (auto* button : table->balanceDialog()->findChildren<QPushButton*>())
        if (button->text() == t(VoucherTexts::yes)) button->click();
    window.activateWindow();  // the window manager's part when a dialog closes
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(table->editingIndex() >= 0 && table->lines().at(table->editingIndex())->credit == 400.0);
    QCOMPARE(table->lines().at(table->editingIndex())->lineNumber, 3);
    QCOMPARE(table->balanceMark()->toolTip(), t(VoucherTexts::unbalanced));
    // Typing only the code and description on that line stores the 400 already in it, which brings
    // credits to 1000 and turns the mark to balanced.
    e2e.typeLine({codes[1], 0, 0}, u"تراز"_s);  // the 400 is in the line already
    QCOMPARE(table->shownCredit(), qint64(1000));
    QCOMPARE(table->balanceMark()->toolTip(), t(VoucherTexts::balanced));

    // Declined, nothing changes; confirmed, the voucher is certified.
    e2e.press(VoucherTexts::certified);
    e2e.decline();
    QTest::qWait(200);
    QVERIFY(e2e.idle());
    QVERIFY(!e2e.bloc().state().data->isCertained());
    // Certified: "غیر قطعی" offered, the certification line shown, no line edits.
    e2e.press(VoucherTexts::certified);
    e2e.confirm(VoucherTexts::certifyConfirm);
    QTRY_VERIFY_WITH_TIMEOUT(e2e.bloc().state().data && e2e.bloc().state().data->isCertained(), 10000);
    QVERIFY(e2e.idle());
    const QStringList labels = e2e.form->toolbar()->labels();
    QVERIFY(labels.contains(t(VoucherTexts::uncertified)));
    QVERIFY(!labels.contains(t(VoucherTexts::voidVoucher)));
    QVERIFY(!labels.contains(t(VoucherTexts::certified)));
    QVERIFY(!labels.contains(t(VoucherTexts::save)));  // the server refuses a certified header
    QVERIFY(e2e.form->certifiedLine()->text().startsWith(t(VoucherTexts::certifiedState) +
                                                         t(VoucherTexts::certifiedAt)));
    QVERIFY(e2e.form->certifiedByLine()->text().startsWith(t(VoucherTexts::by)));
    table = e2e.table();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(table->state().readOnly);
    // Read-only must hold against both an edit event and a mouse click on row 1: neither opens an
    // editor, and the add button stays hidden.
    table->bloc()->add(EditVoucherLine{0});
    const QRect cell = table->view()->visualRect(table->model()->index(1, VoucherLinesModel::number));
    QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::qWait(100);
    QCOMPARE(table->editingIndex(), -1);
    QVERIFY(!table->codeInput());
    QVERIFY(!table->addButton()->isVisible());
    // Declining to uncertify keeps it certified.
    e2e.press(VoucherTexts::uncertified);
    e2e.decline();
    QTest::qWait(200);
    QVERIFY(e2e.idle());
    QVERIFY(e2e.bloc().state().data->isCertained());

    // A refused void keeps the certified voucher on show.
    const int certifiedID = e2e.form->currentVoucherID();
    // The server refuses to void a certified voucher. The form must show an error message yet stay
    // in update state on the same certified voucher.
    e2e.form->voidVoucher();
    e2e.confirm(VoucherTexts::voidConfirm);
    QTRY_VERIFY_WITH_TIMEOUT(
        !e2e.bloc().state().isLoading && e2e.bloc().state().messageType == MessageType::error, 10000);
    QVERIFY(!e2e.bloc().state().message.isEmpty());
    QCOMPARE(e2e.bloc().state().showState, FormShowState::update);
    QCOMPARE(e2e.form->currentVoucherID(), certifiedID);
    QVERIFY(e2e.bloc().state().data->isCertained());

    // Two clients storing into the same book at once get distinct numbers.
    auto header = std::make_shared<AccountingVoucher>(*e2e.bloc().state().data);
    header->voucherID = 0;
    header->accountingVoucherLines.clear();
    AccountingVoucherBloc first(shell.app().accountingVoucherRepository());
    AccountingVoucherBloc second(shell.app().accountingVoucherRepository());
    first.add(InsertAccountingVoucher{header});
    second.add(InsertAccountingVoucher{header});
    // Both must succeed and receive different voucher numbers and IDs, even though they started
    // from the same header.
    QTRY_VERIFY_WITH_TIMEOUT(
        first.state().data && second.state().data && !first.state().isLoading && !second.state().isLoading,
        15000);
    QCOMPARE(first.state().messageType, MessageType::success);
    QCOMPARE(second.state().messageType, MessageType::success);
    QVERIFY(first.state().data->voucherNumber != second.state().data->voucherNumber);
    QVERIFY(first.state().data->voucherID != second.state().data->voucherID);
}

void VoucherE2eTest::typedLinesAreNeverDroppedAndAVoidedVoucherIsReadOnly() {
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    QMainWindow window;
    // signIn gives a null navigator at whichever step timed out, and that fails the test here.
    AppNavigator* navigator = signIn(shell, server, window);
    QVERIFY(navigator);
    const int year = shell.app().get<SessionCubit>()->state().year->fiscalYearID;
    const QStringList codes = uniqueCodes(shell, 1);
    QCOMPARE(codes.size(), 1);
    VoucherE2e e2e{shell, navigator};
    QVERIFY(e2e.open());
    // Reads the voucher number that refresh returns for voucher ID 0 in this year, or 0 when
    // nothing comes back. Comparing it before and after an action shows whether a voucher was
    // stored.
    const auto latestNumber = [&] {
        const auto latest = awaitTask(shell.app().accountingVoucherRepository()->refresh(0, year, 20, 1));
        return latest ? latest->voucherNumber : 0;
    };

    // The header warnings stop an insert: no date, no description.
    QString preparedDate;
    // Each pass blanks one header field, keeps the other and presses save. It then expects that
    // field's warning on the snack bar, current or queued, with the form still in insert and no
    // new number.
    for (const char16_t* warning : {VoucherTexts::dateMissing, VoucherTexts::descriptionMissing}) {
        if (e2e.bloc().state().showState == FormShowState::update) e2e.press(VoucherTexts::newVoucher);
        QVERIFY(e2e.idle());
        // The prepared date is captured on the first pass only. That pass clears the date, and the
        // second pass has to type it back.
        if (preparedDate.isEmpty()) preparedDate = e2e.form->dateController()->text();
        QVERIFY(!preparedDate.isEmpty());
        QCOMPARE(e2e.bloc().state().showState, FormShowState::insert);
        const int before = latestNumber();
        if (warning == VoucherTexts::dateMissing) {
            typeText(e2e.form->descriptionBox()->textEdit(), u"بی تاریخ"_s);
            e2e.form->dateController()->clear();
        } else {
            // The date typed back, so that only the description is missing.
            e2e.form->dateField()->lineEdit()->selectAll();
            typeText(e2e.form->dateField()->lineEdit(), preparedDate);
            QTest::keyClick(e2e.form->dateField()->lineEdit(), Qt::Key_Return);
            e2e.form->descriptionBox()->textEdit()->clear();
        }
        e2e.press(VoucherTexts::save);
        QTRY_VERIFY2(SnackHost::of(e2e.form)->currentText() == t(warning) ||
                         SnackHost::of(e2e.form)->queuedTexts().contains(t(warning)),
                     qPrintable(SnackHost::of(e2e.form)->currentText() + u" | "_s + t(warning) + u" | "_s +
                                e2e.form->dateField()->lineEdit()->text()));
        // A short wait, so a save that went through anyway would have time to change the form or
        // the latest number.
        QTest::qWait(200);
        QCOMPARE(e2e.bloc().state().showState, FormShowState::insert);
        QCOMPARE(latestNumber(), before);
    }

    e2e.newVoucher(u"سند با ردیف تایپ شده"_s);
    const int voucherID = e2e.form->currentVoucherID();
    AccountingRowEditTable* table = e2e.table();
    QTRY_VERIFY(table->descriptionInput());

    // A typed line and "ذخیره": asked; "ماندن در ردیف" keeps it, sends nothing.
    typeText(table->descriptionInput(), u"تایپ شده"_s);
    QVERIFY(table->state().hasUnsavedLine());
    e2e.press(VoucherTexts::save);
    e2e.answerLineQuestion(VoucherTexts::stayOnLine);
    QVERIFY(e2e.idle());
    QCOMPARE(table->descriptionInput()->text(), u"تایپ شده"_s);
    QVERIFY(table->state().hasUnsavedLine());
    // "بازیابی": "رها کردن ردیف" lets it go and the voucher is read anew.
    e2e.press(VoucherTexts::refresh);
    e2e.answerLineQuestion(VoucherTexts::discardLine);
    QVERIFY(e2e.idle());
    QVERIFY(!table->state().hasUnsavedLine());
    QCOMPARE(table->state().rowCount, 0);
    // "جدید" with a line typed up to its credit: "ذخیره ردیف" stores it first.
    QTRY_VERIFY2(table->codeInput() && e2e.focused() == table->codeInput()->lineEdit(),
                 qPrintable(u"%1 %2 %3"_s.arg(table->codeInput() != nullptr)
                                .arg(e2e.focused() ? e2e.focused()->metaObject()->className() : "none")
                                .arg(table->editingIndex())));
    typeText(e2e.focused(), codes[0]);
    QTest::keyClick(e2e.focused(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(e2e.focused() == table->descriptionInput(), 10000);
    typeText(e2e.focused(), u"پیش از جدید"_s);
    QTest::keyClick(e2e.focused(), Qt::Key_Return);
    // The debit is typed but the credit field is never reached before new voucher is pressed.
    // Answering store line saves this line before the form turns blank, and the stored voucher
    // read afterwards has one line with a debit of 500.
    typeText(e2e.focused(), u"500"_s);
    e2e.press(VoucherTexts::newVoucher);
    e2e.answerLineQuestion(VoucherTexts::storeLine);
    QTRY_VERIFY_WITH_TIMEOUT(e2e.bloc().state().showState == FormShowState::insert, 10000);
    QVERIFY(e2e.idle());
    const auto stored = awaitTask(e2e.bloc().wholeVoucher(voucherID, year));
    QCOMPARE(stored->accountingVoucherLines.size(), 1);
    QCOMPARE(qint64(stored->accountingVoucherLines.first()->debit), qint64(500));
    QCOMPARE(stored->accountingVoucherLines.first()->lineDescription.value_or(QString()), u"پیش از جدید"_s);

    // Back to it: declining the void changes nothing; confirming voids it, and
    // the voided voucher shows its band, read-only, with no refused button.
    e2e.bloc().add(RefreshAccountingVoucher{voucherID, 1, 20, year});
    QTRY_VERIFY_WITH_TIMEOUT(e2e.form->currentVoucherID() == voucherID && table->isVisible(), 10000);
    QVERIFY(e2e.idle());
    QVERIFY(!e2e.form->voidBand()->isVisible());
    e2e.press(VoucherTexts::voidVoucher);
    e2e.decline();
    QTest::qWait(200);
    QVERIFY(e2e.idle());
    // A declined void must leave deletedDateTime unset. A confirmed one sets it, and the form
    // stays on the same voucher.
    QVERIFY(!e2e.bloc().state().data->deletedDateTime);
    e2e.press(VoucherTexts::voidVoucher);
    e2e.confirm(VoucherTexts::voidConfirm);
    QTRY_VERIFY_WITH_TIMEOUT(e2e.bloc().state().data && e2e.bloc().state().data->deletedDateTime, 10000);
    QVERIFY(e2e.idle());
    QCOMPARE(e2e.form->currentVoucherID(), voucherID);
    QVERIFY(e2e.form->voidBand()->isVisible());
    QVERIFY(e2e.form->voidBand()->text().startsWith(t(VoucherTexts::voidedAt)));
    QVERIFY(e2e.form->voidBand()->text().contains(t(VoucherTexts::by)));
    const QStringList labels = e2e.form->toolbar()->labels();
    // A voided voucher offers none of void, certify, uncertify or save. Its line table is
    // read-only, nothing is being edited, and its one line is still listed.
    for (const char16_t* refused :
         {VoucherTexts::voidVoucher, VoucherTexts::certified, VoucherTexts::uncertified, VoucherTexts::save})
        QVERIFY2(!labels.contains(t(refused)), qPrintable(labels.join(u',')));
    QTRY_VERIFY(table->state().readOnly);
    QCOMPARE(table->editingIndex(), -1);
    QVERIFY(!table->addButton()->isVisible());
    QCOMPARE(table->lines().size(), 1);

    // Two quick clicks on "ذخیره جدید" store one voucher.
    const int before = latestNumber();
    QStringList announced;
    QObject listening;
    e2e.bloc().subscribe(&listening,
                         [&](const AccountingVoucherState& previous, const AccountingVoucherState& next) {
                             if (next.messageType == MessageType::success && !next.message.isEmpty() &&
                                 next.message != previous.message)
                                 announced.append(next.message);
                         });
    QPointer<QPushButton> saveNew = e2e.form->toolbar()->button(t(VoucherTexts::saveNew));
    QVERIFY(saveNew);
    saveNew->click();
    // The button survives its first click, so the second click lands on the same button, as in a
    // quick double click.
    QVERIFY(saveNew);  // deleted later, not now
    saveNew->click();
    QTRY_VERIFY_WITH_TIMEOUT(e2e.form->currentVoucherID() != voucherID, 10000);
    QVERIFY(e2e.idle());
    QTest::qWait(300);
    // Exactly one new voucher: the latest number moved up by one, and the form shows that number.
    QCOMPARE(latestNumber(), before + 1);
    QCOMPARE(e2e.bloc().state().data->voucherNumber, before + 1);
    // Announced once, as a voucher.
    QCOMPARE(announced, QStringList{t(VoucherTexts::inserted)});

    // Another book chosen while a voucher of this one is open: the voucher is
    // closed with a notice, and the new book's (none yet) is shown.
    const auto session = shell.app().get<SessionCubit>();
    const auto current = session->state().year;
    // The server prepares a second fiscal year for the same tenant. It is set to start the day
    // after the current year ends and to end a year after that end date, then inserted and chosen
    // while a voucher is still open.
    const auto prepared = awaitTask(shell.app().fiscalYearRepository()->create(current->tenantID));
    QVERIFY2(prepared.succeded && prepared.obj, qPrintable(prepared.message));
    auto next = std::make_shared<AccountingFiscalYear>(*prepared.obj);
    next->tenantID = current->tenantID;
    next->name = u"دفتر آزمایشی دوم"_s;
    next->startDate = current->endDate->addDays(1);
    next->endDate = current->endDate->addYears(1);
    const auto inserted = awaitTask(shell.app().fiscalYearRepository()->insert(next));
    QVERIFY2(inserted.succeded && inserted.obj, qPrintable(inserted.message));
    QVERIFY(e2e.form->currentVoucherID() != 0);
    session->changeBook(inserted.obj);
    // The form must announce the change, close the open voucher back to insert state with ID 0,
    // hide the line table and show the new book's name.
    QTRY_VERIFY_WITH_TIMEOUT(
        SnackHost::of(e2e.form)->currentText() == t(VoucherTexts::bookChanged) ||
            SnackHost::of(e2e.form)->queuedTexts().contains(t(VoucherTexts::bookChanged)),
        10000);
    QTRY_VERIFY_WITH_TIMEOUT(e2e.bloc().state().showState == FormShowState::insert, 10000);
    QVERIFY(e2e.idle());
    QCOMPARE(e2e.form->currentVoucherID(), 0);
    QVERIFY(!table->isVisible());
    QCOMPARE(table->state().voucherID, 0);
    QVERIFY(e2e.form->bookCard()->text().contains(u"دفتر آزمایشی دوم"_s));
}

void VoucherE2eTest::aBatchOfLinesIsStoredInOneRequestOrNotAtAll() {
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    ShellFixture::pointClientAt(server.baseUrl(), server.caCertificate());
    QMainWindow window;
    AppNavigator* navigator = shell.app().run();
    window.setCentralWidget(navigator);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"login page"_s, 10000);
    auto* login = qobject_cast<LoginScreen*>(navigator->currentScreen());
    QTRY_VERIFY(login->savedLoginIsLoaded());
    login->signInUserName()->setText(server.demoUser());
    login->signInPassword()->setText(server.demoPassword());
    login->signInButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"dashboar"_s, 15000);
    const auto session = shell.app().get<SessionCubit>();
    QTRY_VERIFY_WITH_TIMEOUT(session->state().year && session->state().tenant(), 10000);
    const int book = session->state().year->fiscalYearID;

    // Uses the first two accounts found, without a uniqueness check, since these lines carry
    // account IDs and no code is typed.
    const auto found =
        awaitTask(shell.app().searchData()->getSearchData(QString(), 1, u"accountingCodeVoucher"_s));
    QVERIFY(found.results.size() >= 2);
    const auto first = std::dynamic_pointer_cast<AccountingCode>(found.results[0]);
    const auto second = std::dynamic_pointer_cast<AccountingCode>(found.results[1]);

    // A repository of its own on the shared API client sends requests directly, with no form or
    // bloc in between.
    AccountingVoucherRepository repository(ApiClient::sharedPointer());
    const auto prepared = awaitTask(repository.create(book));
    QVERIFY(prepared);
    AccountingVoucher header = *prepared;
    header.description = u"سند چند ردیفی"_s;
    const auto stored = awaitTask(repository.insert(header));
    QVERIFY2(stored.succeded && stored.obj, qPrintable(stored.message));
    const int voucherID = stored.obj->voucherID.value_or(0);
    auto lineOf = [&](const std::shared_ptr<AccountingCode>& account, qint64 debit, qint64 credit) {
        // Each line starts from getVoucherLine for this voucher, then gets an account, a
        // description and its amounts.
        AccountingVoucherLine line = AccountingVoucherLine::getVoucherLine(voucherID, 0);
        line.accountID = account->accountID;
        line.lineDescription = u"ردیف گروهی"_s;
        line.debit = debit;
        line.credit = credit;
        return line;
    };

    // Three lines in one request: the reply is the last page with them all.
    const auto batch = awaitTask(repository.insertLines(
        voucherID, book, {lineOf(first, 700, 0), lineOf(second, 0, 500), lineOf(second, 0, 200)}, 20, -1));
    QVERIFY2(batch.succeded && batch.obj, qPrintable(batch.message));
    QCOMPARE(batch.obj->accountingVoucherLinesCount, std::optional<int>(3));
    QCOMPARE(batch.obj->accountingVoucherLines.size(), 3);
    QCOMPARE(batch.obj->sumDebit, std::optional<qint64>(700));
    QCOMPARE(batch.obj->sumCredit, std::optional<qint64>(700));
    QCOMPARE(batch.obj->accountingVoucherLines[2]->lineNumber, 3);

    // A batch whose second line has both sides stores nothing and names that row.
    const auto refused = awaitTask(
        repository.insertLines(voucherID, book, {lineOf(first, 10, 0), lineOf(second, 10, 10)}, 20, -1));
    QVERIFY(!refused.succeded);
    QVERIFY2(refused.message.startsWith(u"ردیف 2: "_s), qPrintable(refused.message));
    const auto after = awaitTask(repository.refresh(voucherID, book, 20, 1));
    QVERIFY(after);
    QCOMPARE(after->accountingVoucherLinesCount, std::optional<int>(3));
    QCOMPARE(after->sumDebit, std::optional<qint64>(700));
}

void VoucherE2eTest::linesPastedFromASheetAreCheckedThenStoredInOneRequest() {
    if (qEnvironmentVariableIsSet("KEZ_SCREENSHOT_DIR")) applyAppStyle(*qApp);  // the picture as users see it
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    QMainWindow window;
    AppNavigator* navigator = signIn(shell, server, window);
    QVERIFY(navigator);
    const int book = shell.app().get<SessionCubit>()->state().year->fiscalYearID;
    const auto found =
        awaitTask(shell.app().searchData()->getSearchData(QString(), 1, u"accountingCodeVoucher"_s));
    QVERIFY(found.results.size() >= 2);
    const auto first = std::dynamic_pointer_cast<AccountingCode>(found.results[0]);
    const auto second = std::dynamic_pointer_cast<AccountingCode>(found.results[1]);
    AccountingVoucherRepository repository(ApiClient::sharedPointer());
    // The header is created and inserted through the repository, not the form, so the form later
    // opens an existing voucher with no lines.
    AccountingVoucher header = *awaitTask(repository.create(book));
    header.description = u"سند چسبانده"_s;
    const int voucherID = awaitTask(repository.insert(header)).obj->voucherID.value_or(0);
    QVERIFY(voucherID > 0);

    // The wait ends when the bloc holds this voucher, is not loading, and the line table is
    // visible.
    openVoucher(shell.app(), voucherID, book);
    AccountingVoucherFormScreen* form = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(form = navigator->currentScreen()->findChild<AccountingVoucherFormScreen*>(),
                             10000);
    const auto bloc = shell.app().get<AccountingVoucherBloc>();
    QTRY_VERIFY_WITH_TIMEOUT(bloc->state().data && bloc->state().data->voucherID == voucherID &&
                                 !bloc->state().isLoading && form->lineTable()->isVisible(),
                             15000);

    // Copied from a sheet: the first account by its full code, an unknown
    // code, the second by its digits alone, amounts in Persian digits.
    const QString secondDigits = second->accountFullCode().remove(u'/');
    // Three tab-separated rows with CRLF endings: code, description, debit, credit. The first
    // row's debit and the third row's credit use Persian digits, and the middle row's code matches
    // no account.
    QGuiApplication::clipboard()->setText(first->accountFullCode() + u"\tفروش\t۷۰۰\t\r\n"_s +
                                          u"999/999\tناشناس\t10\t\r\n"_s + secondDigits +
                                          u"\tصندوق\t\t۷۰۰\r\n"_s);
    // Ctrl+V on the focused line view opens the paste dialog.
    form->lineTable()->view()->setFocus();
    QTest::keyClick(form->lineTable()->view(), Qt::Key_V, Qt::ControlModifier);
    PasteLinesDialog* dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(dialog = window.findChild<PasteLinesDialog*>(), 5000);
    // The dialog is ready when it has three rows and column 2 of the first row is filled. Column 6
    // holds each row's problem: empty for good rows, naming the unknown code for the middle one.
    // Column 1 of the third row shows the full code found from its digits.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->table()->rowCount() == 3 && dialog->table()->item(0, 2) &&
                                 !dialog->table()->item(0, 2)->text().isEmpty(),
                             10000);
    QVERIFY(dialog->table()->item(0, 6)->text().isEmpty());
    QVERIFY(dialog->table()->item(1, 6)->text().contains(u"999/999"_s));
    QVERIFY(dialog->table()->item(2, 6)->text().isEmpty());
    QCOMPARE(dialog->table()->item(2, 1)->text(), second->accountFullCode());
    // One refused row is enough to keep the store button disabled.
    QVERIFY(!dialog->storeButton()->isEnabled());
    if (const QString folder = qEnvironmentVariable("KEZ_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        QTest::qWait(300);
        dialog->grab().save(QDir(folder).filePath(u"voucher-paste-refused.png"_s));
    }
    // Closing the dialog without storing must leave the voucher with no lines on the server.
    dialog->reject();
    QTRY_VERIFY(!window.findChild<PasteLinesDialog*>());
    QCOMPARE(awaitTask(repository.refresh(voucherID, book, 20, 1))->accountingVoucherLinesCount,
             std::optional<int>(0));

    // Without the unknown row, the paste button stores both in one request.
    QGuiApplication::clipboard()->setText(first->accountFullCode() + u"\tفروش\t۷۰۰\t\n"_s + secondDigits +
                                          u"\tصندوق\t\t700\n"_s);
    form->lineTable()->pasteButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog = window.findChild<PasteLinesDialog*>(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->storeButton()->isEnabled(), 10000);
    dialog->storeButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<PasteLinesDialog*>(), 10000);
    // The bloc's reloaded voucher must show two lines and 700 on each side, and the table must
    // list both lines.
    QTRY_VERIFY_WITH_TIMEOUT(bloc->state().data && bloc->state().data->accountingVoucherLinesCount == 2 &&
                                 !bloc->state().isLoading,
                             10000);
    QCOMPARE(bloc->state().data->sumDebit, std::optional<qint64>(700));
    QCOMPARE(bloc->state().data->sumCredit, std::optional<qint64>(700));
    QTRY_COMPARE_WITH_TIMEOUT(form->lineTable()->lines().size(), 2, 10000);
}

QTEST_MAIN(VoucherE2eTest)
#include "voucher_e2e_test.moc"
