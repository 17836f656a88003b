// Pictures of the voucher form as the demo user keys in a voucher: a page
// half filled, the account-code type-ahead open in the code column, the
// balance question, a refused line still showing what was typed, the
// question asked before a typed line would be lost, and a voided voucher. Written to KEZ_SCREENSHOT_DIR;
// skipped without it. Run under Xvfb.
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QtTest>

#include "app_navigator.h"
#include "app_style.h"
#include "await_task.h"
#include "blocs/accounting_voucher/accounting_row_edit_table.h"
#include "blocs/accounting_voucher/accounting_voucher_form.h"
#include "blocs/accounting_voucher/accounting_voucher_texts.h"
#include "blocs/auth/login_screen.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/form_toolbar.h"
#include "components/widgets/labeled_textbox.h"
#include "components/widgets/persian_confirm_dialog.h"
#include "datamodel/accounting_code.h"
#include "kez_server_process.h"
#include "main_window.h"
#include "shell_fixture.h"
#include "typing.h"

using namespace Qt::StringLiterals;

namespace {
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}
}  // namespace

class VoucherScreenshots : public QObject {
    Q_OBJECT

private slots:
    void takePictures();
};

void VoucherScreenshots::takePictures() {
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
    window.activateWindow();  // no window manager under Xvfb gives it the keyboard
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"login page"_s, 10000);
    auto* login = qobject_cast<LoginScreen*>(navigator->currentScreen());
    QTRY_VERIFY(login->savedLoginIsLoaded());
    login->signInUserName()->setText(server.demoUser());
    login->signInPassword()->setText(server.demoPassword());
    login->signInButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"dashboar"_s, 15000);

    // Accounts to type: postable ones whose code finds only themselves.
    QStringList codes;
    const auto found =
        awaitTask(shell.app().searchData()->getSearchData(QString(), 1, u"accountingCodeVoucher"_s));
    QString partial;  // a code prefix that several accounts share
    for (const auto& record : found.results) {
        const QString typed =
            std::dynamic_pointer_cast<AccountingCode>(record)->accountFullCode().remove(u'/');
        if (awaitTask(shell.app().searchData()->getSearchData(typed, 1, u"accountingCodeVoucher"_s))
                .filteredCount == 1)
            codes.append(typed);
        if (partial.isEmpty() && typed.size() > 2) partial = typed.left(2);
    }
    QVERIFY(codes.size() >= 2);

    navigator->replace(u"accounting_voucher"_s);
    QTRY_VERIFY_WITH_TIMEOUT(navigator->currentScreen()->findChild<AccountingVoucherFormScreen*>(), 10000);
    auto* form = navigator->currentScreen()->findChild<AccountingVoucherFormScreen*>();
    auto bloc = shell.app().get<AccountingVoucherBloc>();
    const auto idle = [&] {
        return QTest::qWaitFor(
            [&] {
                return !bloc->state().isLoading && !form->toolbar()->isLoading() &&
                       !form->lineTable()->isBusy();
            },
            15000);
    };
    QVERIFY(idle());
    if (bloc->state().showState == FormShowState::update)
        form->toolbar()->button(t(VoucherTexts::newVoucher))->click();
    QVERIFY(idle());
    form->descriptionBox()->setText(u"خرید اثاثیه اداری و پرداخت از حساب جاری"_s);
    form->toolbar()->button(t(VoucherTexts::save))->click();
    QTRY_VERIFY_WITH_TIMEOUT(form->lineTable()->isVisible(), 15000);
    QVERIFY(idle());
    AccountingRowEditTable* table = form->lineTable();
    const int at = table->pageSizeBox()->findData(20);
    table->pageSizeBox()->setCurrentIndex(at);
    emit table->pageSizeBox()->activated(at);
    QVERIFY(idle());
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QStringList descriptions{u"میز و صندلی"_s,    u"کمد بایگانی"_s, u"رایانه"_s,    u"چاپگر"_s,
                                   u"پرداخت چک ۱۲۴۵"_s, u"پرداخت نقدی"_s, u"هزینه حمل"_s, u"کارمزد بانک"_s};
    for (int i = 0; i < descriptions.size(); ++i) {
        QTRY_VERIFY_WITH_TIMEOUT(
            table->codeInput() && QApplication::focusWidget() == table->codeInput()->lineEdit(), 10000);
        QWidget* field = QApplication::focusWidget();
        typeText(field, codes[i % 2]);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == table->descriptionInput(), 10000);
        typeText(QApplication::focusWidget(), descriptions[i]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (i < 4) typeText(QApplication::focusWidget(), QString::number(12500000 * (i + 1)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (i >= 4) typeText(QApplication::focusWidget(), QString::number(20000000 + 1000000 * i));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(table->state().rowCount == i + 1, 10000);
        QVERIFY(idle());
    }
    // The next row half typed.
    QTRY_VERIFY_WITH_TIMEOUT(
        table->codeInput() && QApplication::focusWidget() == table->codeInput()->lineEdit(), 10000);
    QTest::qWait(600);
    QVERIFY(window.grab().save(QDir(folder).filePath(u"voucher-form.png"_s)));

    // Several accounts share the prefix: the list opens under the code input.
    typeText(QApplication::focusWidget(), partial);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(table->codeInput()->isOpen() && !table->codeInput()->isLoading(), 10000);
    QTest::qWait(600);
    QVERIFY(window.grab().save(QDir(folder).filePath(u"voucher-type-ahead.png"_s)));
    table->codeInput()->closeList();
    table->bloc()->add(CancelVoucherLine{});

    // The totals differ: the red mark asks whether to balance.
    QVERIFY(table->shownDebit() != table->shownCredit());
    table->balanceMark()->click();
    QTRY_VERIFY(table->balanceDialog() && table->balanceDialog()->isVisible());
    QTest::qWait(600);
    // The dialog is a window of its own: drawn where it stands over the form.
    QPixmap picture = window.grab();
    {
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 60));
        QDialog* dialog = table->balanceDialog();
        painter.drawPixmap(dialog->geometry().topLeft() - window.geometry().topLeft(), dialog->grab());
    }
    QVERIFY(picture.save(QDir(folder).filePath(u"voucher-balance-dialog.png"_s)));
    table->balanceDialog()->reject();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // A credit typed into a debit line: the server refuses it, and the row
    // keeps what was typed with the server's word under the table.
    table->bloc()->add(EditVoucherLine{1});
    QTRY_VERIFY(table->editingIndex() == 1 && table->creditInput());
    table->creditInput()->lineEdit()->setFocus();
    table->creditInput()->lineEdit()->selectAll();
    typeText(table->creditInput()->lineEdit(), u"4000000"_s);
    QTest::keyClick(table->creditInput()->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!table->notice()->text().isEmpty(), 10000);
    QVERIFY(idle());
    QCOMPARE(table->creditInput()->text(), u"4,000,000"_s);
    QTest::qWait(600);
    QVERIFY(window.grab().save(QDir(folder).filePath(u"voucher-line-refused.png"_s)));

    // "ذخیره" of the header with that line still typed: asked first.
    form->toolbar()->button(t(VoucherTexts::save))->click();
    QTRY_VERIFY(form->lineQuestion() && form->lineQuestion()->isVisible());
    QTest::qWait(600);
    picture = window.grab();
    {
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 60));
        QDialog* dialog = form->lineQuestion();
        painter.drawPixmap(dialog->geometry().topLeft() - window.geometry().topLeft(), dialog->grab());
    }
    QVERIFY(picture.save(QDir(folder).filePath(u"voucher-unsaved-line-question.png"_s)));
    for (auto* button : form->lineQuestion()->findChildren<QPushButton*>())
        if (button->text() == t(VoucherTexts::discardLine)) button->click();
    QTRY_VERIFY(!form->lineQuestion());
    QVERIFY(idle());

    // Voided: the band says when and by whom; no line can be edited.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    form->toolbar()->button(t(VoucherTexts::voidVoucher))->click();
    QPushButton* confirm = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<PersianConfirmDialog*>(top); dialog && dialog->isVisible())
                    confirm = dialog->findChild<QPushButton*>(u"confirm"_s);
            for (auto* dialog : window.findChildren<PersianConfirmDialog*>())
                if (dialog->isVisible()) confirm = dialog->findChild<QPushButton*>(u"confirm"_s);
            return confirm != nullptr;
        }(),
        10000);
    confirm->click();
    QTRY_VERIFY_WITH_TIMEOUT(form->voidBand()->isVisible(), 10000);
    QVERIFY(idle());
    window.activateWindow();
    QTest::qWait(3600);  // the notices of the steps before have gone
    QVERIFY(window.grab().save(QDir(folder).filePath(u"voucher-voided.png"_s)));
}

QTEST_MAIN(VoucherScreenshots)
#include "voucher_screenshots.moc"
