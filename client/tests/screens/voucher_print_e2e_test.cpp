// "چاپ" and "اکسل" of the voucher form against the real kez_server with its
// demo books: the 2,000-line demo voucher is fetched page by page and comes
// out whole, as a PDF whose every page starts with the header and as a sheet
// of 2,000 line rows; with the server gone, the print says so and writes
// nothing. The voucher journal of the demo year comes whole through the
// server's streamed reply.

#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "app_navigator.h"
#include "await_task.h"
#include "blocs/accounting_voucher/accounting_voucher_bloc.h"
#include "blocs/accounting_voucher/accounting_voucher_event.h"
#include "blocs/accounting_voucher/accounting_voucher_form.h"
#include "blocs/accounting_voucher/accounting_voucher_texts.h"
#include "blocs/accounting_voucher_report/accounting_voucher_report_form.h"
#include "blocs/auth/login_screen.h"
#include "blocs/session/session_cubit.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/form_toolbar.h"
#include "components/widgets/labeled_textbox.h"
#include "components/widgets/persian_date_controller.h"
#include "datamodel/accounting_voucher.h"
#include "datamodel/accounting_voucher_line.h"
#include "demo_sign_in.h"
#include "kez_server_process.h"
#include "opened_files.h"
#include "report_readback.h"
#include "reports/report_texts.h"
#include "repository/api_request.h"
#include "repository/extension_methods.h"
#include "repository/search_data.h"
#include "repository/voucher_report_repository.h"
#include "screenshot.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

using ReportReadback::asRead;
using ReportReadback::comparable;

}  // namespace

class VoucherPrintE2eTest : public QObject {
    Q_OBJECT

private slots:
    void theLongDemoVoucherPrintsAndExportsWhole() {
        OpenedFiles viewer;
        auto server = std::make_unique<KezServerProcess>(KezServerProcess::Options{.demo = true});
        QVERIFY2(server->isRunning(), qPrintable(server->error()));
        ShellFixture shell;
        ShellFixture::pointClientAt(server->baseUrl(), server->caCertificate());
        QMainWindow window;
        AppNavigator* navigator = shell.app().run();
        window.setCentralWidget(navigator);
        window.resize(1366, 768);
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"login page"_s, 10000);
        auto* login = qobject_cast<LoginScreen*>(navigator->currentScreen());
        QTRY_VERIFY(login->savedLoginIsLoaded());
        login->signInUserName()->setText(server->demoUser());
        login->signInPassword()->setText(server->demoPassword());
        login->signInButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"dashboar"_s, 15000);
        const auto session = shell.app().get<SessionCubit>();
        QTRY_VERIFY_WITH_TIMEOUT(session->state().year && session->state().tenant(), 10000);
        const int book = session->state().year->fiscalYearID;

        // The demo voucher of 2,000 lines.
        std::shared_ptr<AccountingVoucher> longest;
        const auto found =
            awaitTask(shell.app().searchData()->getSearchData(u"150"_s, 1, u"accountingVoucher"_s));
        for (const auto& record : found.results) {
            const auto v = std::dynamic_pointer_cast<AccountingVoucher>(record);
            if (v && v->voucherNumber == 150) longest = v;
        }
        QVERIFY(longest);
        QCOMPARE(longest->accountingVoucherLinesCount.value_or(0), 2000);

        navigator->replace(u"accounting_voucher"_s);
        QTRY_VERIFY_WITH_TIMEOUT(navigator->currentScreen()->findChild<AccountingVoucherFormScreen*>(),
                                 10000);
        auto* form = navigator->currentScreen()->findChild<AccountingVoucherFormScreen*>();
        auto bloc = shell.app().get<AccountingVoucherBloc>();
        QTRY_VERIFY_WITH_TIMEOUT(!form->toolbar()->isLoading(), 15000);
        bloc->add(RefreshAccountingVoucher{*longest->voucherID, 1, 20, book});
        QTRY_VERIFY_WITH_TIMEOUT(form->currentVoucherID() == *longest->voucherID && !bloc->state().isLoading,
                                 15000);
        QTRY_VERIFY_WITH_TIMEOUT(form->toolbar()->button(t(VoucherTexts::print)), 10000);

        // "چاپ": the whole voucher, in pages of the server's size.
        form->toolbar()->button(t(VoucherTexts::print))->click();
        QTRY_VERIFY_WITH_TIMEOUT(viewer.paths.size() == 1, 120000);
        const QString pdf = viewer.paths.first();
        const QString header = asRead(
            t(ReportTexts::pdfTitle) + t(ReportTexts::sheetNumber) + QString::number(longest->voucherNumber) +
            t(ReportTexts::pdfDate) + toPersianDateReverse(*longest->voucherDateTime) +
            t(ReportTexts::pdfDescription) + longest->description.value_or(QString()));
        const QStringList pages = ReportReadback::pdfPages(pdf);
        QVERIFY(pages.size() > 50);
        for (const QString& page : pages)
            QVERIFY2(comparable(page).startsWith(header), qPrintable(page.left(200)));
        int rows = 0;
        for (const auto& pageRows : ReportReadback::pdfPageRows(pdf))
            for (const QStringList& row : pageRows)
                if (row.size() >= 4 && QRegularExpression(u"^[0-9,]+$"_s).match(row.last()).hasMatch() &&
                    QRegularExpression(u"^[0-9,]+$"_s).match(row[row.size() - 2]).hasMatch())
                    ++rows;
        QCOMPARE(rows, 2000);
        const QString sums = asRead(t(ReportTexts::sumDebitLabel) + toCommaSeparated(*longest->sumDebit) +
                                    t(ReportTexts::sumCreditLabel) + toCommaSeparated(*longest->sumCredit));
        QVERIFY2(comparable(pages.last()).endsWith(sums), qPrintable(comparable(pages.last()).right(150)));

        // "اکسل": the same voucher as a sheet.
        form->toolbar()->button(t(VoucherTexts::excel))->click();
        QTRY_VERIFY_WITH_TIMEOUT(viewer.paths.size() == 2, 120000);
        const QJsonObject sheet = ReportReadback::sheet(viewer.paths.last());
        QCOMPARE(sheet[u"maxRow"_s].toInt(), 2005);
        const QJsonObject cells = sheet[u"cells"_s].toObject();
        QCOMPARE(cells[u"D4"_s].toInt(), 2000);
        QCOMPARE(cells[u"E4"_s].toString(), toCommaSeparated(*longest->sumDebit));
        QCOMPARE(cells[u"A2005"_s].toInt(), 2000);

        // The server gone: the print says so and no file is added.
        const QString folder = QFileInfo(pdf).absolutePath();
        const QStringList before = QDir(folder).entryList(QDir::Files);
        server.reset();
        form->toolbar()->button(t(VoucherTexts::print))->click();
        auto* snacks = SnackHost::of(form);
        QTRY_VERIFY_WITH_TIMEOUT(
            snacks->currentText().startsWith(t(ReportRunTexts::fetchFailed)) ||
                snacks->queuedTexts().join(u'|').contains(t(ReportRunTexts::fetchFailed)),
            60000);
        QCOMPARE(viewer.paths.size(), 2);
        QCOMPARE(QDir(folder).entryList(QDir::Files), before);
    }

    // The voucher journal of the whole demo year, which the server writes as
    // the client reads it: every certified voucher whole, in date order, each
    // the record its own page sends; with the server gone, a failure.
    void theVoucherJournalOfTheDemoYearComesWhole() {
        OpenedFiles viewer;
        auto server = std::make_unique<KezServerProcess>(KezServerProcess::Options{.demo = true});
        QVERIFY2(server->isRunning(), qPrintable(server->error()));
        ShellFixture shell;
        QMainWindow window;
        AppNavigator* navigator = signInDemo(shell, *server, window);
        QVERIFY(navigator);
        const auto session = shell.app().get<SessionCubit>();
        const auto year = session->state().year;
        QVERIFY(year && year->startDate && year->endDate);
        const auto repository = shell.app().voucherReportRepository();
        // Local days, as the form's date fields give them.
        const MonthlyTaxFileRequest wholeYear{QDateTime(year->startDate->date(), QTime(0, 0)),
                                              QDateTime(year->endDate->date(), QTime(0, 0)),
                                              year->fiscalYearID, true};

        const auto vouchers = awaitTask(repository->monthlyTaxFile(wholeYear));
        QVERIFY(vouchers.size() > 10);
        QDateTime previous;
        for (const auto& voucher : vouchers) {
            QVERIFY(voucher->isCertained());
            QVERIFY(voucher->voucherDateTime && *voucher->voucherDateTime >= previous);
            previous = *voucher->voucherDateTime;
            QCOMPARE(voucher->accountingVoucherLines.size(),
                     voucher->accountingVoucherLinesCount.value_or(-1));
            qint64 debit = 0, credit = 0;
            for (const auto& line : voucher->accountingVoucherLines) {
                debit += line->debit;
                credit += line->credit;
            }
            QCOMPARE(debit, voucher->sumDebit.value_or(-1));
            QCOMPARE(credit, voucher->sumCredit.value_or(-1));
        }
        // The same year through its screen, from the menu's route: "پیشنمایش" opens the printed journal.
        navigator->replace(u"accounting_profit_and_loss"_s);
        QTRY_VERIFY_WITH_TIMEOUT(navigator->currentScreen()->findChild<AccountingVoucherReportForm*>(),
                                 10000);
        auto* form = navigator->currentScreen()->findChild<AccountingVoucherReportForm*>();
        form->startDate()->setDateTime(*year->startDate);
        form->endDate()->setDateTime(*year->endDate);
        form->previewButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form->isBusy() && viewer.paths.size() == 1, 60000);
        const QString journal = comparable(ReportReadback::pdfPages(viewer.paths.first()).join(u'\n'));
        QVERIFY(
            journal.contains(comparable(u"سند شماره "_s + QString::number(vouchers.last()->voucherNumber))));
        saveScreenshot(navigator, u"voucher-journal-demo-year.png"_s);

        const auto& last = vouchers.last();
        // The next requests after the journal's, as the client sends them: its body is not read as one of
        // them.
        const AccountingVoucher page =
            awaitTask(repository->linesPage(*last->voucherID, year->fiscalYearID, 100, 1));
        QCOMPARE(page.accountingVoucherLines.size(), last->accountingVoucherLines.size());
        for (qsizetype i = 0; i < page.accountingVoucherLines.size(); ++i) {
            QCOMPARE(last->accountingVoucherLines[i]->voucherLineID,
                     page.accountingVoucherLines[i]->voucherLineID);
            QCOMPARE(last->accountingVoucherLines[i]->accountID, page.accountingVoucherLines[i]->accountID);
        }

        server.reset();
        QVERIFY_THROWS_EXCEPTION(ApiFailure, awaitTask(repository->monthlyTaxFile(wholeYear)));
    }
};

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    VoucherPrintE2eTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "voucher_print_e2e_test.moc"
