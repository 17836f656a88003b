// The voucher journal screen over a scripted server: the range checks that
// send nothing, a book-less request that is never sent, a refused or
// unreachable server shown as a failure (never as a sent print), and a
// preview that opens the journal of the vouchers the server answered.

#include "blocs/accounting_voucher_report/accounting_voucher_report_form.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include "accounting_app.h"
#include "blocs/session/session_cubit.h"
#include "components/widgets/app_snack.h"
#include "components/widgets/persian_date_controller.h"
#include "datamodel/accounting_fiscal_year.h"
#include "report_readback.h"
#include "reports/report_texts.h"
#include "reports/report_written_notice.h"
#include "reports/voucher_report_texts.h"
#include "repository/jalali_calendar.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

namespace {

// Turns the UTF-16 text constants of the screen's text tables into QString, so expected texts are
// compared with the very constants the screen uses.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The key under which the fixture scripts replies and counts requests; every "nothing was sent"
// check counts calls on this route.
const QString route = u"GET /api/accvoucherreport/monthlytaxfile"_s;

// One certified voucher of Farvardin 1403 and two of Ordibehesht, out of date order, as the
// server answers them.
const QByteArray answer = R"({"succeded":true,"message":"","obj":[
 {"voucherID":1,"voucherNumber":1,"tenantID":1,"fiscalYearID":3,"description":"افتتاحیه","voucherDateTime":"2024-03-20T09:00:00.000",
  "certainedDateTime":"2024-03-21T09:00:00.000","accountingVoucherLinesCount":2,"sumDebit":500,"sumCredit":500,
  "accountingVoucherLines":[
   {"voucherLineID":1,"voucherID":1,"lineNumber":1,"accountID":4,"lineDescription":"آورده نقدی","debit":500,"credit":0},
   {"voucherLineID":2,"voucherID":1,"lineNumber":2,"accountID":5,"lineDescription":"سرمایه","debit":0,"credit":500}]},
 {"voucherID":2,"voucherNumber":2,"tenantID":1,"fiscalYearID":3,"description":"فروش","voucherDateTime":"2024-04-25T23:30:00.000",
  "certainedDateTime":"2024-04-26T09:00:00.000","accountingVoucherLinesCount":2,"sumDebit":70,"sumCredit":70,
  "accountingVoucherLines":[
   {"voucherLineID":3,"voucherID":2,"lineNumber":1,"accountID":4,"lineDescription":"دریافت","debit":70,"credit":0},
   {"voucherLineID":4,"voucherID":2,"lineNumber":2,"accountID":6,"lineDescription":"درآمد","debit":0,"credit":70}]},
 {"voucherID":3,"voucherNumber":3,"tenantID":1,"fiscalYearID":3,"description":"هزینه","voucherDateTime":"2024-04-21T10:00:00.000",
  "certainedDateTime":"2024-04-21T11:00:00.000","accountingVoucherLinesCount":1,"sumDebit":30,"sumCredit":0,
  "accountingVoucherLines":[
   {"voucherLineID":5,"voucherID":3,"lineNumber":1,"accountID":7,"lineDescription":"اجاره","debit":30,"credit":0}]}]})";

using ReportReadback::comparable;

// Holds one shell and one form, and records what the form asks of the outside world: paths it
// opens, folders it opens and printer dialogs it raises. Tests steer those calls through
// viewerOpens and acceptPrinter.
struct Screen {
    ShellFixture shell;
    QStringList opened;
    // What the opener reports back; false stands for no viewer taking the written file.
    bool viewerOpens = true;
    QStringList foldersOpened;
    int printDialogs = 0;
    // What the printer chooser reports back; false stands for the user declining the dialog.
    bool acceptPrinter = true;
    // The PDF file the chosen printer writes to, so a print can be checked on disk.
    QString printedTo;
    std::unique_ptr<AccountingVoucherReportForm> form;

    // Returns false when the shell does not start, so QVERIFY(open()) stops the test before the
    // form is used.
    bool open(bool withBook = true) {
        if (!shell.start()) return false;
        if (withBook) {
            auto book = std::make_shared<AccountingFiscalYear>();
            // Fiscal year 3 and tenant 1 match the ids of the vouchers in answer.
            book->fiscalYearID = 3;
            book->tenantID = 1;
            book->name = u"1403"_s;
            shell.app().get<SessionCubit>()->changeBook(book);
        }
        form = std::make_unique<AccountingVoucherReportForm>(AccountingVoucherReportForm::Services{
            .bloc = std::make_shared<AccountingVoucherReportBloc>(shell.app().voucherReportRepository()),
            .session = shell.app().get<SessionCubit>(),
            .opener =
                [this](const QString& path) {
                    opened << path;
                    return viewerOpens;
                },
            .openFolder =
                [this](const QString& folder) {
                    foldersOpened << folder;
                    return true;
                },
            .choosePrinter =
                [this](QPrinter& printer, QWidget*) {
                    ++printDialogs;
                    // A PDF output format with a file name sends the print into printedTo instead
                    // of a device.
                    printer.setOutputFormat(QPrinter::PdfFormat);
                    printer.setOutputFileName(printedTo);
                    return acceptPrinter;
                },
        });
        // Shown, because isVisible on the progress bar and the notice only holds inside a shown
        // window.
        form->show();
        return true;
    }
    // An empty optional clears the date field, which is how the incomplete-range rows leave one
    // end blank.
    void range(std::optional<JalaliDate> from, std::optional<JalaliDate> to) {
        form->startDate()->setDateTime(from ? std::optional(from->toDateTime()) : std::nullopt);
        form->endDate()->setDateTime(to ? std::optional(to->toDateTime()) : std::nullopt);
    }
    // Gathers the notice on show plus those still queued behind it, so a later notice is not
    // missed.
    QStringList notices() {
        auto* snacks = SnackHost::of(form.get());
        QStringList said{snacks->currentText()};
        said += snacks->queuedTexts();
        // An empty current text means no notice is on show, and is dropped so that no notices
        // gives an empty list.
        said.removeAll(QString());
        return said;
    }
};

}  // namespace

class AccountingVoucherReportFormTest : public QObject {
    Q_OBJECT

private slots:
    void anIncompleteOrReversedRangeSendsNothing_data() {
        QTest::addColumn<std::optional<JalaliDate>>("from");
        QTest::addColumn<std::optional<JalaliDate>>("to");
        QTest::addColumn<QString>("message");
        // Each row gives a range and the error text expected, with no request made.
        QTest::newRow("only the start")
            << std::optional(JalaliDate{1403, 1, 1}) << std::optional<JalaliDate>()
            << t(VoucherReportTexts::incompleteRange);
        QTest::newRow("only the end") << std::optional<JalaliDate>() << std::optional(JalaliDate{1403, 1, 1})
                                      << t(VoucherReportTexts::incompleteRange);
        // For example, 1403/2/2 to 1403/2/1 is reversed by one day, which is enough to be refused.
        QTest::newRow("start a day after the end")
            << std::optional(JalaliDate{1403, 2, 2}) << std::optional(JalaliDate{1403, 2, 1})
            << t(VoucherReportTexts::startAfterEnd);
    }
    void anIncompleteOrReversedRangeSendsNothing() {
        QFETCH(std::optional<JalaliDate>, from);
        QFETCH(std::optional<JalaliDate>, to);
        QFETCH(QString, message);
        Screen screen;
        QVERIFY(screen.open());
        screen.range(from, to);
        screen.form->printButton()->click();
        QVERIFY(screen.form->errorDialog());
        QCOMPARE(screen.form->errorDialog()->windowTitle(), t(VoucherReportTexts::errorTitle));
        QCOMPARE(screen.form->errorDialog()->text(), message);
        // The error dialog offers one button only, the OK text.
        QCOMPARE(screen.form->errorDialog()->buttons().size(), 1);
        QCOMPARE(screen.form->errorDialog()->buttons().first()->text(), t(VoucherReportTexts::ok));
        // Gives a request that was wrongly queued time to reach the fixture, so a count of zero
        // means something.
        QTest::qWait(50);
        QCOMPARE(screen.shell.count(route), 0);
        // The refused range must not leave the form busy, or its buttons would stay off.
        QVERIFY(!screen.form->isBusy());
    }

    void withoutABookNothingIsSent() {
        Screen screen;
        // Without a book the session has no fiscal year for the request to name.
        QVERIFY(screen.open(false));
        screen.range(JalaliDate{1403, 1, 1}, JalaliDate{1403, 1, 31});
        screen.form->previewButton()->click();
        // Polled, because the form may pass through its busy state before it stops.
        QTRY_VERIFY(!screen.form->isBusy());
        QCOMPARE(screen.shell.count(route), 0);
        QCOMPARE(screen.notices(), QStringList{u"سال مالی جاری را تعیین کنید!"_s});
        QVERIFY(screen.opened.isEmpty());
    }

    // A refusal or a missing server is a failure to see, never "sent".
    void aRefusedOrUnreachableServerIsShown_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        // The server's message is expected at the head of the notice.
        QTest::newRow("refused") << 400
                                 << QByteArray(R"({"succeded":false,"message":"دفتر نامعتبر","obj":null})")
                                 << u"دفتر نامعتبر"_s;
        // Status 0 means no reply is scripted; the client is sent to an address where no server is
        // expected, and no text is checked.
        QTest::newRow("server down") << 0 << QByteArray() << QString();
    }
    void aRefusedOrUnreachableServerIsShown() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        Screen screen;
        // Only a scripted failure sets a reply; the unreachable case relies on the address below.
        if (status) screen.shell.setReply(route, {status, body});
        QVERIFY(screen.open());
        if (!status) ShellFixture::pointClientAt(u"https://127.0.0.1:9"_s, QString());
        screen.range(JalaliDate{1403, 1, 1}, JalaliDate{1403, 1, 31});
        screen.form->printButton()->click();
        // Checked right after the click: while the request runs the form is busy, both buttons are
        // off and the progress bar shows.
        QVERIFY(screen.form->isBusy());
        QVERIFY(!screen.form->printButton()->isEnabled() && !screen.form->previewButton()->isEnabled());
        QVERIFY(screen.form->progress()->isVisible());
        // The long timeout covers a connection that has to fail before the form stops being busy.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.form->isBusy(), 20000);
        // Waits so that any second notice, such as a print-sent text, would have queued and be
        // caught by the count of one.
        QTest::qWait(1200);
        const QStringList said = screen.notices();
        QCOMPARE(said.size(), 1);
        // A server message shown on its own might be followed by more text, so only its start is
        // compared.
        if (!shown.isEmpty()) QVERIFY2(said.first().startsWith(shown), qPrintable(said.first()));
        QVERIFY(!said.contains(t(VoucherReportTexts::printSent)));
        // No printer dialog is raised when the vouchers never came.
        QCOMPARE(screen.printDialogs, 0);
    }

    void aPreviewOpensTheJournalOfTheAnswer() {
        Screen screen;
        screen.shell.setReply(route, {200, answer});
        QVERIFY(screen.open());
        // The range 1403/1/1 to 1403/2/31 covers both months of answer.
        screen.range(JalaliDate{1403, 1, 1}, JalaliDate{1403, 2, 31});
        screen.form->previewButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.form->isBusy(), 20000);
        QCOMPARE(screen.notices(), QStringList{t(VoucherReportTexts::previewReady)});
        QCOMPARE(screen.opened.size(), 1);

        // A preview asks the server once.
        QCOMPARE(screen.shell.count(route), 1);

        // One section per month, the vouchers by date, the month's totals.
        const QString text = comparable(ReportReadback::pdfPages(screen.opened.first()).join(u'\n'));
        // Worked example: voucher 3 of the 21st comes before voucher 2 of the 25th, though the
        // server sends 2 first. The second month's debit is 70 + 30 = 100 and its credit is 70,
        // because voucher 3 has no credit.
        const QStringList order = {u"فروردین ماه سال 1403"_s,
                                   u"سند شماره 1"_s,
                                   u"آورده نقدی"_s,
                                   t(JournalTexts::monthDebit) + u"500"_s,
                                   t(JournalTexts::monthCredit) + u"500"_s,
                                   u"اردیبهشت ماه سال 1403"_s,
                                   u"سند شماره 3"_s,
                                   u"اجاره"_s,
                                   u"سند شماره 2"_s,
                                   u"درآمد"_s,
                                   t(JournalTexts::monthDebit) + u"100"_s,
                                   t(JournalTexts::monthCredit) + u"70"_s};
        // Each search starts where the piece before was found, so the pieces must appear in this
        // order.
        qsizetype at = 0;
        for (const QString& piece : order) {
            const qsizetype found = text.indexOf(comparable(piece), at);
            QVERIFY2(found >= 0, qPrintable(piece));
            at = found;
        }
    }

    // No viewer took the journal: a notice says where it was written and
    // opens its folder; nothing claims a preview is on screen.
    void aPreviewNoViewerTookSaysWhereTheFileIs() {
        Screen screen;
        // The opener refuses, so the form has to fall back to telling where the file is.
        screen.viewerOpens = false;
        screen.shell.setReply(route, {200, answer});
        QVERIFY(screen.open());
        screen.range(JalaliDate{1403, 1, 1}, JalaliDate{1403, 2, 31});
        screen.form->previewButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.form->isBusy(), 20000);
        QCOMPARE(screen.opened.size(), 1);
        ReportWrittenNotice* notice = nullptr;
        // The notice is looked up under the window and polled until it is shown.
        QTRY_VERIFY((notice = screen.form->window()->findChild<ReportWrittenNotice*>()) &&
                    notice->isVisible());
        // The notice names the same file that was handed to the opener.
        QCOMPARE(notice->path(), screen.opened.first());
        QVERIFY(QFile::exists(notice->path()));
        // The path is shown with the platform's native separators.
        QVERIFY2(notice->text().contains(QDir::toNativeSeparators(notice->path())),
                 qPrintable(notice->text()));
        QVERIFY(!screen.notices().contains(t(VoucherReportTexts::previewReady)));
        // A picture of the notice is only taken when the folder variable is set.
        if (const QString folder = qEnvironmentVariable("KEZ_SCREENSHOT_DIR"); !folder.isEmpty()) {
            QTest::qWait(300);
            QVERIFY(notice->grab().save(QDir(folder).filePath(u"report-written-to.png"_s)));
        }
        // The QPointer turns null once the notice is destroyed, which shows that opening its
        // folder closes it.
        const QPointer<ReportWrittenNotice> alive(notice);
        notice->openFolderButton()->click();
        // The folder opened is the one holding the written journal.
        QCOMPARE(screen.foldersOpened, QStringList{QFileInfo(screen.opened.first()).absolutePath()});
        QTRY_VERIFY(!alive);
    }

    void aPrintGoesToTheChosenPrinterAndADeclinedOneSendsNothing() {
        // The printed file lives in a folder that is removed at the end of the test.
        QTemporaryDir dir;
        Screen screen;
        screen.printedTo = dir.filePath(u"printed.pdf"_s);
        screen.shell.setReply(route, {200, answer});
        QVERIFY(screen.open());
        screen.range(JalaliDate{1403, 1, 1}, JalaliDate{1403, 2, 31});
        screen.form->printButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.form->isBusy(), 20000);
        QCOMPARE(screen.printDialogs, 1);
        QCOMPARE(screen.notices(), QStringList{t(VoucherReportTexts::printSent)});
        // A non-empty file shows that the accepted printer received the journal.
        QVERIFY(QFileInfo(screen.printedTo).size() > 0);

        screen.acceptPrinter = false;
        // Removed so the next check can show that the declined dialog wrote nothing.
        QFile::remove(screen.printedTo);
        screen.form->printButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.form->isBusy(), 20000);
        // The dialog is raised again; declining it is what keeps the file from coming back.
        QCOMPARE(screen.printDialogs, 2);
        QVERIFY(!QFile::exists(screen.printedTo));
    }
};

int main(int argc, char** argv) {
    // The user's data folder of this run only: previews are written there.
    QTemporaryDir home;
    // Points the user's data location at a folder that is removed when main returns, keeping
    // previews out of the real one.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    AccountingVoucherReportFormTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "accounting_voucher_report_form_test.moc"
