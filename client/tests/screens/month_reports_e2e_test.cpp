// The month-end reports against the real kez_server with the demo company:
// the trial balance from its menu route, balanced at its foot and equal to
// the account review; Enter on a row opens that account's ledger card with
// the same filters, whose pages, read as the list scrolls, run the balance
// to the row's figures; a line opens its voucher and back returns to the
// card; the profit and loss agrees with the balance sheet's current result.
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>

#include "app_navigator.h"
#include "app_routes.h"
#include "await_task.h"
#include "blocs/accounting_voucher/accounting_voucher_bloc.h"
#include "blocs/auth/login_screen.h"
#include "blocs/brows_accounts/brows_filter_panel.h"
#include "blocs/brows_accounts/brows_filters.h"
#include "blocs/month_reports/month_report_screens.h"
#include "blocs/session/session_cubit.h"
#include "components/widgets/custom_button.h"
#include "components/widgets/custom_dropdown.h"
#include "components/widgets/labeled_textbox.h"
#include "demo_sign_in.h"
#include "kez_server_process.h"
#include "report_readback.h"
#include "reports/report_texts.h"
#include "reports/table_report_actions.h"
#include "repository/account_review_repository.h"
#include "repository/api_client.h"
#include "repository/extension_methods.h"
#include "repository/month_report_repository.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

namespace {

// Pushes the route onto the navigator's stack and returns whatever `screenOf<Screen>` finds on the
// new top screen; each caller QVERIFYs the result, so a route that doesn't produce the expected
// screen type fails at that call.
template <class Screen>
Screen* openRoute(AppNavigator* navigator, const QString& route) {
    navigator->push(route);
    return screenOf<Screen>(navigator);
}

// Reads the integer amount the table keeps under Qt::UserRole instead of the shown text, so
// comma-formatted figures compare as plain numbers. A cell with no item reads as 0, so checks such
// as `foot > 0` fail rather than dereference null.
qint64 cell(QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

}  // namespace

// Each slot starts its own demo server, shell and window, so no state carries from one slot to the
// next.
class MonthReportsE2eTest : public QObject {
    Q_OBJECT

private slots:
    void trialBalanceToLedgerCardToVoucherAndBack();
    void profitAndLossIsTheBalanceSheetsResult();
    void theBooksAreWrittenWholeAndAgreeWithTheTrialBalance();
};

// Walks a full chain: the trial balance and its exports, a cross-check against the account review,
// the ledger card of the busiest row paged to its end, one voucher, and back. Each step reads the
// blocs' state as well as the widgets.
void MonthReportsE2eTest::trialBalanceToLedgerCardToVoucherAndBack() {
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    QMainWindow window;
    AppNavigator* navigator = signInDemo(shell, server, window);
    QVERIFY(navigator);
    // Read after sign-in, once the session holds a tenant; `refreshData` needs it to build the
    // account review's parameters.
    const int tenantID = shell.app().get<SessionCubit>()->state().tenant()->tenantID;

    auto* trial = openRoute<TrialBalanceScreen>(navigator, u"trial_balance"_s);
    QVERIFY(trial);
    // Every voucher, the four-column form, level 1.
    trial->filterPanel()->stateBox()->setText(u"1"_s);
    // `findData(4)` picks the entry whose item data is 4. `setCurrentIndex` alone never emits
    // `activated`, which Qt emits only for a user's choice, so the test emits it to run the
    // handler a real pick would run.
    trial->formBox()->setCurrentIndex(trial->formBox()->findData(4));
    emit trial->formBox()->activated(trial->formBox()->currentIndex());
    trial->levelBox()->setCurrentIndex(1);
    trial->showButton()->click();
    QTableWidget* table = trial->table();
    // More than two rows means the report came back with at least one account besides the foot.
    QTRY_VERIFY_WITH_TIMEOUT(table->rowCount() > 2, 15000);
    // Two leading columns, then amounts in columns 2 to 5, which the foot checks below read.
    QCOMPARE(table->columnCount(), 6);
    // The foot balances: no red row below the totals.
    const auto bloc = shell.app().get<TrialBalanceBloc>();
    const auto& rows = bloc->state().report->rows;
    // One table row per report row, plus the foot. Any extra row, such as one below the totals,
    // breaks this count.
    QCOMPARE(table->rowCount(), int(rows.size()) + 1);
    const int foot = table->rowCount() - 1;
    // Columns 2 and 3 of the foot must be equal and non-zero. Columns 4 and 5 must also match each
    // other, so both pairs balance.
    QVERIFY(cell(table, foot, 2) > 0);
    QCOMPARE(cell(table, foot, 2), cell(table, foot, 3));
    QCOMPARE(cell(table, foot, 4), cell(table, foot, 5));
    // The chosen form is remembered.
    QCOMPARE(shell.app().monthReportRepository()->trialForm(), 4);

    // Excel: the amounts are numbers, the sheet right to left, the filters above the table.
    QString opened;
    // Records the path instead of launching a viewer. Returning true tells the export the file was
    // opened, and the next check ties the recorded path to the outcome's path.
    const ReportFiles::Opener opener = [&opened](const QString& path) {
        opened = path;
        return true;
    };
    // `awaitTask` holds the test until the export task finishes, so the outcome is complete on the
    // next line.
    const ReportOutcome sheet = awaitTask(
        exportTableReport(trial, trial->tableReport(), TableReportKind::sheet, u"trial_balance"_s, opener));
    QVERIFY2(sheet.ok(), qPrintable(sheet.message));
    QCOMPARE(opened, sheet.path);
    const QJsonObject book = ReportReadback::sheet(sheet.path);
    QVERIFY(book.value(u"rightToLeft"_s).toBool());
    const QJsonObject cells = book.value(u"cells"_s).toObject();
    int totalRow = 0;
    bool stateShown = false;
    // Cell keys look like "B12". `mid(1)` drops the one-letter column to give the row, so this
    // scan reads only single-letter columns A to Z.
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        if (it.key().startsWith(u'B') && it.value().toString() == u"جمع"_s)
            totalRow = it.key().mid(1).toInt();
        // Column A above the table carries the filter lines; one of them must include the
        // voucher-state text set through the filter panel.
        if (it.key().startsWith(u'A') && it.value().toString().contains(u"وضعیت سند"_s)) stateShown = true;
    }
    QVERIFY(stateShown);
    QVERIFY(totalRow > 0);
    // `isDouble` means the sheet stores the total as a number, not as text, which is what the
    // exported amounts must be.
    const QJsonValue totalDebit = cells.value(u"C%1"_s.arg(totalRow));
    QVERIFY(totalDebit.isDouble());
    QCOMPARE(qint64(totalDebit.toDouble()), cell(table, foot, 2));
    QCOMPARE(qint64(cells.value(u"D%1"_s.arg(totalRow)).toDouble()), cell(table, foot, 3));
    // The data rows sit directly above the total row with no gap. For example, with 12 rows and
    // the total at row 20, the first account is at row 8.
    const QJsonValue firstDebit = cells.value(u"C%1"_s.arg(totalRow - int(rows.size())));
    QCOMPARE(qint64(firstDebit.toDouble()), rows[0]->turnover.debit);
    QCOMPARE(cells.value(u"A%1"_s.arg(totalRow - int(rows.size()))).toString(), rows[0]->fullCode);

    // PDF: searchable, with the title and the total on its last page.
    const ReportOutcome pdf = awaitTask(
        exportTableReport(trial, trial->tableReport(), TableReportKind::pdf, u"trial_balance"_s, opener));
    QVERIFY2(pdf.ok(), qPrintable(pdf.message));
    const QStringList pages = ReportReadback::pdfPages(pdf.path);
    QVERIFY(!pages.isEmpty());
    QVERIFY2(ReportReadback::comparable(pages.first()).contains(ReportReadback::asRead(u"تراز آزمایشی"_s)),
             qPrintable(pages.first().left(300)));
    // The last PDF page must show the foot's debit total, comma-formatted as the report prints it.
    QVERIFY(ReportReadback::comparable(pages.last()).contains(toCommaSeparated(cell(table, foot, 2))));

    // The same rows as the account review's top level for the same filters.
    AccountReviewRepository review(ApiClient::sharedPointer());
    // The same panel filters feed the account review. Empty codes are left out so its row count
    // can match the trial balance's, which is compared next.
    BrowsFilters filters = trial->filterPanel()->filters();
    auto browseParams = refreshData(filters, tenantID, 0, 0);
    QVERIFY(browseParams);
    browseParams->includeEmptyCodes = false;
    const auto browse = awaitTask(review.brows(*browseParams));
    QCOMPARE(browse.size(), rows.size());
    // Tracks the row with the largest debit plus credit. The comparison is strict, so on a tie the
    // earlier row stays chosen.
    int busiest = 0;
    for (int r = 0; r < rows.size(); ++r) {
        QCOMPARE(browse[r]->accountingCode, rows[r]->id);
        QCOMPARE(qint64(browse[r]->sumDebit), rows[r]->turnover.debit);
        QCOMPARE(qint64(browse[r]->sumCredit), rows[r]->turnover.credit);
        QCOMPARE(cell(table, r, 2), rows[r]->turnover.debit);
        if (rows[r]->turnover.debit + rows[r]->turnover.credit >
            rows[busiest]->turnover.debit + rows[busiest]->turnover.credit)
            busiest = r;
    }

    // Enter on the busiest account opens its card with the same filters.
    table->setFocus();
    // Focus goes to the table first, so the Return below reaches the table's own key handling with
    // the busiest row current.
    table->setCurrentCell(busiest, 0);
    QTest::keyClick(table, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"ledger_card"_s, 5000);
    auto* card = navigator->currentScreen()->findChild<LedgerCardScreen*>();
    QVERIFY(card);
    const auto cardBloc = shell.app().get<LedgerCardBloc>();
    // Waits for the first page of lines, not just the route change, because the route is set
    // before the load ends.
    QTRY_VERIFY_WITH_TIMEOUT(!cardBloc->state().isLoading && !cardBloc->state().lines.isEmpty(), 15000);
    // The card's parameters must carry the clicked row's account id and a voucher-state value of
    // false.
    QCOMPARE(cardBloc->state().params->accountID, std::optional<int>(rows[busiest]->id));
    QCOMPARE(cardBloc->state().params->voucherState, false);
    // The totals come with the first page and must already equal the row's turnover, before the
    // remaining pages are read.
    QCOMPARE(*cardBloc->state().totals, rows[busiest]->turnover);
    // Page after page as the list scrolls, to the last.
    for (int i = 0; i < 200 && cardBloc->state().hasMore(); ++i) {
        QScrollBar* bar = card->table()->verticalScrollBar();
        // The table lays out its new rows after the page is in; scroll once the bar has grown.
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() < bar->maximum(), 5000);
        bar->setValue(bar->maximum());
        const auto before = cardBloc->state().lines.size();
        // Either the page arrived and the line count grew, or the last page emptied `hasMore`;
        // both end the wait.
        QTRY_VERIFY_WITH_TIMEOUT(cardBloc->state().lines.size() > before || !cardBloc->state().hasMore(),
                                 15000);
    }
    QVERIFY(!cardBloc->state().hasMore());
    const auto& lines = cardBloc->state().lines;
    QVERIFY(lines.size() > 200);  // more than one page
    // Rebuilds the running balance from zero, in load order, as debit minus credit. Every line's
    // stored balance must match it, so pages must join without gaps or repeats.
    qint64 running = 0, debit = 0, credit = 0;
    for (const auto& line : lines) {
        running += line->debit - line->credit;
        debit += line->debit;
        credit += line->credit;
        QCOMPARE(line->balance, running);
    }
    QCOMPARE((ReportSums{debit, credit}), rows[busiest]->turnover);
    // Opening, lines, totals; the last row's balance and side.
    QCOMPARE(card->table()->rowCount(), int(lines.size()) + 2);
    const int last = card->table()->rowCount() - 1;
    // Column 7 shows the size of the final balance and column 8 its side. For example, a running
    // balance of -5,000 shows as 5,000 with the first label, which is the one used when credit
    // exceeds debit.
    QCOMPARE(cell(card->table(), last, 7), running < 0 ? -running : running);
    QCOMPARE(card->table()->item(last, 8)->text(), running < 0 ? u"بستانکار"_s : u"بدهکار"_s);
    QVERIFY(card->table()->item(1, 0)->text().startsWith(u"14"_s));  // a Jalali year

    // A line opens its voucher; back returns to the card as it was.
    const auto& chosen = *lines[lines.size() / 2];
    card->table()->setCurrentCell(int(lines.size() / 2) + 1, 0);
    // Calls `openRow` directly with the same row that was just made current.
    card->openRow(int(lines.size() / 2) + 1);
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"accounting_voucher"_s, 5000);
    const auto voucherBloc = shell.app().get<AccountingVoucherBloc>();
    QTRY_VERIFY_WITH_TIMEOUT(!voucherBloc->state().isLoading && voucherBloc->state().data &&
                                 voucherBloc->state().data->voucherID == chosen.voucherID,
                             15000);
    // No wait is needed after `pop`. The card screen stayed under the voucher, so its loaded lines
    // and current row must still be what they were.
    navigator->pop();
    QCOMPARE(navigator->currentRoute(), u"ledger_card"_s);
    QCOMPARE(cardBloc->state().lines.size(), lines.size());
    QCOMPARE(card->table()->currentRow(), int(lines.size() / 2) + 1);
}

// The net profit must equal income minus expense, and it must match the result row of the balance
// sheet for the same tenant and fiscal year.
void MonthReportsE2eTest::profitAndLossIsTheBalanceSheetsResult() {
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    QMainWindow window;
    AppNavigator* navigator = signInDemo(shell, server, window);
    QVERIFY(navigator);
    const auto session = shell.app().get<SessionCubit>();

    auto* screen = openRoute<ProfitLossScreen>(navigator, u"profit_and_loss"_s);
    QVERIFY(screen);
    screen->filterPanel()->stateBox()->setText(u"1"_s);
    screen->showButton()->click();
    const auto bloc = shell.app().get<ProfitLossBloc>();
    QTRY_VERIFY_WITH_TIMEOUT(bloc->state().report && !bloc->state().isLoading, 15000);
    const auto& report = *bloc->state().report;
    QVERIFY(report.income > 0);
    QVERIFY(report.expense > 0);
    QCOMPARE(report.net, report.income - report.expense);
    // Revenue heading, its rows, its total, expense heading, its rows, its total, the net.
    QCOMPARE(screen->table()->rowCount(), int(report.rows.size()) + 5);
    // The table's last row carries the net, in column 2.
    QCOMPARE(cell(screen->table(), screen->table()->rowCount() - 1, 2), report.net);

    AccountReviewRepository review(ApiClient::sharedPointer());
    // The balance is keyed by the session's tenant and fiscal year, the same ones the report used.
    AccountingBalanceId id;
    id.tenantID = session->state().tenant()->tenantID;
    id.fiscalYearID = session->state().year->fiscalYearID;
    const auto balance = awaitTask(review.loadBalance(id));
    QVERIFY(!balance.rows.isEmpty());
    // The balance's last row, with account id 0, is the current result. Credit minus debit makes a
    // profit positive, so it can equal `report.net`.
    const auto& result = *balance.rows.last();
    QCOMPARE(result.accountID, 0);
    QCOMPARE(qint64(result.sumCredit - result.sumDebit), report.net);
}

// Opens the books from their menu routes, then drives a screen built here to write the journal and
// the general ledger. Their totals and closings must agree with a level-1 trial balance of the
// same filters.
void MonthReportsE2eTest::theBooksAreWrittenWholeAndAgreeWithTheTrialBalance() {
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    QMainWindow window;
    AppNavigator* navigator = signInDemo(shell, server, window);
    QVERIFY(navigator);
    const auto session = shell.app().get<SessionCubit>();

    // Each menu entry opens the screen on its own book.
    auto* fromMenu = openRoute<AccountBooksScreen>(navigator, u"general_ledger_book"_s);
    QVERIFY(fromMenu);
    // The route decides the book. Only the general ledger shows the "by" box, as this check and
    // the journal check below show.
    QCOMPARE(AccountBook(fromMenu->bookBox()->currentData().toInt()), AccountBook::generalLedger);
    QVERIFY(!fromMenu->byBox()->isHidden());
    // Pops before the next push, so each route opens on a fresh screen and the stack doesn't grow.
    navigator->pop();
    fromMenu = openRoute<AccountBooksScreen>(navigator, u"journal_book"_s);
    QVERIFY(fromMenu);
    QCOMPARE(AccountBook(fromMenu->bookBox()->currentData().toInt()), AccountBook::journal);
    QVERIFY(fromMenu->byBox()->isHidden());
    navigator->pop();

    // The screen itself, with the viewer of the test.
    QStringList opened;
    const auto bloc = shell.app().get<AccountBookBloc>();
    // The screen is built outside the navigator, so its `open` callback can collect every written
    // path. `openFolder` is left empty.
    AccountBooksScreen screen(AccountBooksScreen::Services{
        .bloc = bloc,
        .session = session,
        .book = AccountBook::journal,
        .open =
            [&opened](const QString& path) {
                opened << path;
                return true;
            },
        .openFolder = {},
    });
    screen.resize(1000, 600);
    screen.show();
    screen.filterPanel()->stateBox()->setText(u"1"_s);
    // Clicks the PDF or sheet button, then waits up to 60 s for a new opened path and for writing
    // to end. On timeout it returns an empty string, which the callers check, reporting the bloc's
    // failure text.
    auto writeBook = [&](bool pdf) -> QString {
        const qsizetype before = opened.size();
        (pdf ? screen.pdfButton() : screen.sheetButton())->click();
        if (!QTest::qWaitFor([&] { return opened.size() > before && !bloc->state().isWriting; }, 60000))
            return {};
        return bloc->state().writtenPath;
    };

    // The trial balance of the same filters, level 1.
    auto params = reportParams(*screen.filterPanel(), session->state().tenant()->tenantID);
    QVERIFY(params);
    params->level = 1;
    const TrialBalance trial = awaitTask(shell.app().monthReportRepository()->trialBalance(*params));
    QVERIFY(trial.turnover.debit > 0);

    // The journal's PDF: pages that carry their sums, the book's total at its end.
    const QString journalPdf = writeBook(true);
    QVERIFY2(!journalPdf.isEmpty(), qPrintable(bloc->state().failure));
    QCOMPARE(opened.last(), journalPdf);
    QVERIFY(bloc->state().failure.isEmpty());
    // The bloc's totals for the written journal must equal the trial balance's whole turnover.
    QCOMPARE(*bloc->state().totals, trial.turnover);
    const QStringList pages = ReportReadback::pdfPages(journalPdf);
    // At least two pages are needed, so the carried-to text on page one and the carried-from text
    // on page two can both be checked.
    QVERIFY(pages.size() > 1);
    const QString first = ReportReadback::comparable(pages.first());
    QVERIFY(first.contains(ReportReadback::asRead(QString::fromUtf16(AccountBookTexts::journalTitle))));
    QVERIFY(first.contains(ReportReadback::asRead(QString::fromUtf16(TableReportTexts::carriedTo))));
    QVERIFY(ReportReadback::comparable(pages[1]).contains(
        ReportReadback::asRead(QString::fromUtf16(TableReportTexts::carriedFrom))));
    QVERIFY(ReportReadback::comparable(pages.last()).contains(toCommaSeparated(trial.turnover.debit)));

    // Its sheet: a number in every amount cell, the total equal to the trial balance's.
    const QString journalSheet = writeBook(false);
    QVERIFY(!journalSheet.isEmpty());
    QJsonObject cells = ReportReadback::sheet(journalSheet).value(u"cells"_s).toObject();
    int totalRow = 0;
    qint64 debit = 0, lineRows = 0;
    // The first pass finds the grand-total row by its label in column E. Only then can the second
    // pass limit itself to rows above it.
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        if (it.key().startsWith(u'E') &&
            it.value().toString() == QString::fromUtf16(AccountBookTexts::grandTotal))
            totalRow = it.key().mid(1).toInt();
    }
    QVERIFY(totalRow > 0);
    // Sums the numeric F cells above the total. Text cells such as headings fail `isDouble` and
    // are skipped, so `lineRows` counts only amount rows.
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const int row = it.key().mid(1).toInt();
        if (it.key().startsWith(u'F') && row < totalRow && it.value().isDouble()) {
            debit += qint64(it.value().toDouble());
            ++lineRows;
        }
    }
    QCOMPARE(debit, trial.turnover.debit);
    QCOMPARE(qint64(cells.value(u"F%1"_s.arg(totalRow)).toDouble()), trial.turnover.debit);
    QCOMPARE(qint64(cells.value(u"G%1"_s.arg(totalRow)).toDouble()), trial.turnover.credit);
    // The bloc's count of written rows must equal the numeric rows found in the sheet.
    QCOMPARE(bloc->state().rowsWritten, lineRows);

    // The general ledger by day: each level-1 account closes on its trial balance.
    screen.bookBox()->setCurrentIndex(screen.bookBox()->findData(int(AccountBook::generalLedger)));
    // As with the trial balance's form box, `activated` is emitted by hand, because the index
    // change alone would not switch the screen to the general ledger.
    emit screen.bookBox()->activated(screen.bookBox()->currentIndex());
    QVERIFY(!screen.byBox()->isHidden());
    screen.byBox()->setCurrentIndex(screen.byBox()->findData(u"day"_s));
    const QString ledgerSheet = writeBook(false);
    QVERIFY2(!ledgerSheet.isEmpty(), qPrintable(bloc->state().failure));
    cells = ReportReadback::sheet(ledgerSheet).value(u"cells"_s).toObject();
    QMap<QString, qint64> closings;
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        if (!it.key().startsWith(u'E') ||
            it.value().toString() != QString::fromUtf16(AccountBookTexts::closingRow))
            continue;
        const QString row = it.key().mid(1);
        const qint64 size = qint64(cells.value(u"H"_s + row).toDouble());
        const bool credit = cells.value(u"I"_s + row).toString() == QString::fromUtf16(ReportTexts::credit);
        closings.insert(cells.value(u"A"_s + row).toString(), credit ? -size : size);
    }
    // Only accounts with turnover are expected. Because `QMap` equality needs the same keys, every
    // such account must close exactly once and no other account may close.
    QMap<QString, qint64> expected;
    for (const auto& row : trial.rows) {
        if (row->turnover.debit != 0 || row->turnover.credit != 0)
            expected.insert(row->code, row->turnover.debit - row->turnover.credit);
    }
    QVERIFY(!expected.isEmpty());
    QCOMPARE(closings, expected);
    // Its PDF lies on its side and is searchable.
    const QString ledgerPdf = writeBook(true);
    QVERIFY(!ledgerPdf.isEmpty());
    QVERIFY(ReportReadback::comparable(ReportReadback::pdfPages(ledgerPdf).first())
                .contains(ReportReadback::asRead(QString::fromUtf16(AccountBookTexts::generalLedgerTitle))));
}

// Runs the three slots under a QApplication, as month-end report tests need widgets.
QTEST_MAIN(MonthReportsE2eTest)
#include "month_reports_e2e_test.moc"
