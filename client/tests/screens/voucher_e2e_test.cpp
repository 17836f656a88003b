// Vouchers against the real kez_server, lines entered from the keyboard
// only: a 45-line voucher over three pages of 20, totals that equal the
// typed lines also after reopening, a balancing line, a delete that keeps
// the numbers without gaps, certification refusing line edits and a void,
// and two clients inserting into one book at once.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include "app_navigator.h"
#include "await_task.h"
#include "blocs/accounting_voucher/accounting_row_edit_table.h"
#include "blocs/accounting_voucher/accounting_voucher_form.h"
#include "blocs/accounting_voucher/accounting_voucher_texts.h"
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
#include "shell_fixture.h"
#include "typing.h"

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

struct Typed {
    QString code;
    qint64 debit = 0;
    qint64 credit = 0;
};

class VoucherE2e {
public:
    ShellFixture& shell;
    AppNavigator* navigator;
    AccountingVoucherFormScreen* form = nullptr;

    AccountingVoucherBloc& bloc() { return *shell.app().get<AccountingVoucherBloc>(); }
    AccountingRowEditTable* table() { return form->lineTable(); }
    QWidget* focused() { return QApplication::focusWidget(); }

    bool open() {
        navigator->replace(u"accounting_voucher"_s);
        if (!QTest::qWaitFor(
                [&] { return navigator->currentScreen()->findChild<AccountingVoucherFormScreen*>(); }, 10000))
            return false;
        form = navigator->currentScreen()->findChild<AccountingVoucherFormScreen*>();
        return QTest::qWaitFor([&] { return !form->toolbar()->isLoading(); }, 15000);
    }
    void press(const char16_t* label) {
        QPushButton* button = form->toolbar()->button(t(label));
        QVERIFY2(button, qPrintable(form->toolbar()->labels().join(u',')));
        button->click();
    }
    bool idle() {
        return QTest::qWaitFor(
            [&] { return !bloc().state().isLoading && !form->toolbar()->isLoading() && !table()->isBusy(); },
            15000);
    }
    // Types one line from the code input on: four Enters, nothing else.
    void typeLine(const Typed& line, const QString& description) {
        QTRY_VERIFY_WITH_TIMEOUT(table()->codeInput() && focused() == table()->codeInput()->lineEdit(),
                                 10000);
        typeText(focused(), line.code);
        QTest::keyClick(focused(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(focused() == table()->descriptionInput(), 10000);
        typeText(focused(), description);
        QTest::keyClick(focused(), Qt::Key_Return);
        if (line.debit) typeText(focused(), QString::number(line.debit));
        QTest::keyClick(focused(), Qt::Key_Return);
        if (line.credit) typeText(focused(), QString::number(line.credit));
        const int before = table()->state().rowCount;
        QTest::keyClick(focused(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(
            table()->state().rowCount == before + 1 || !table()->notice()->text().isEmpty(), 10000);
        QVERIFY2(table()->notice()->text().isEmpty(), qPrintable(table()->notice()->text()));
        QVERIFY(idle());
    }
    // A new voucher stored from its header.
    void newVoucher(const QString& description) {
        if (bloc().state().showState == FormShowState::update) press(VoucherTexts::newVoucher);
        QVERIFY(idle());
        QCOMPARE(bloc().state().showState, FormShowState::insert);
        QVERIFY(!table()->isVisible());
        // The date as typed: the prepared one, retyped.
        const QString date = form->dateController()->text();
        QVERIFY(!date.isEmpty());
        form->dateField()->lineEdit()->selectAll();
        typeText(form->dateField()->lineEdit(), date);
        QTest::keyClick(form->dateField()->lineEdit(), Qt::Key_Return);
        typeText(form->descriptionBox()->textEdit(), description);
        press(VoucherTexts::save);
        QTRY_VERIFY_WITH_TIMEOUT(bloc().state().showState == FormShowState::update && table()->isVisible(),
                                 15000);
        QVERIFY(idle());
        QCOMPARE(bloc().state().data->description.value_or(QString()), description);
        QCOMPARE(toPersianDateReverseOf(*bloc().state().data->voucherDateTime), date);
    }
    static QString toPersianDateReverseOf(const QDateTime& dateTime) {
        PersianDateController controller;
        controller.setDateTime(dateTime);
        return controller.text();
    }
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
        QTRY_VERIFY_WITH_TIMEOUT(form->lineQuestion() && form->lineQuestion()->isVisible(), 10000);
        QPushButton* chosen = nullptr;
        for (auto* button : form->lineQuestion()->findChildren<QPushButton*>())
            if (button->text() == t(label)) chosen = button;
        QVERIFY(chosen);
        chosen->click();
        QTRY_VERIFY(!form->lineQuestion());
    }
};

}  // namespace

class VoucherE2eTest : public QObject {
    Q_OBJECT

private slots:
    void vouchersAreKeyedInPagedBalancedAndCertified();
};

void VoucherE2eTest::vouchersAreKeyedInPagedBalancedAndCertified() {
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
    e2e.choosePageSize(20);
    qint64 debit = 0;
    qint64 credit = 0;
    for (int i = 1; i <= 45; ++i) {
        const Typed line{codes[i % 2], i % 2 ? 1000 * i : 0, i % 2 ? 0 : 1000 * i + 7};
        debit += line.debit;
        credit += line.credit;
        e2e.typeLine(line, u"ردیف %1"_s.arg(i));
    }
    AccountingRowEditTable* table = e2e.table();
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
    QTRY_VERIFY_WITH_TIMEOUT(
        first.state().data && second.state().data && !first.state().isLoading && !second.state().isLoading,
        15000);
    QCOMPARE(first.state().messageType, MessageType::success);
    QCOMPARE(second.state().messageType, MessageType::success);
    QVERIFY(first.state().data->voucherNumber != second.state().data->voucherNumber);
    QVERIFY(first.state().data->voucherID != second.state().data->voucherID);
}

QTEST_MAIN(VoucherE2eTest)
#include "voucher_e2e_test.moc"
