// The dashboard against the real kez_server with the demo company: its
// figures agree with the ledger card and the profit and loss statement for
// the same accounts and dates; each tile opens the report behind it; a
// voucher opened from the latest list and certified (or taken back) changes
// the count of vouchers waiting once the dashboard is shown again; the
// choice of accounts is stored and read back, and a refused one keeps the
// dialog and its picks; a role without the right to
// read the profit and loss sees the greeting alone.
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QtTest>

#include "app_navigator.h"
#include "await_task.h"
#include "blocs/accounting_voucher/accounting_voucher_bloc.h"
#include "blocs/accounting_voucher/accounting_voucher_form.h"
#include "blocs/brows_accounts/brows_filter_panel.h"
#include "blocs/dashboard/dashboard_accounts_dialog.h"
#include "blocs/dashboard/dashboard_texts.h"
#include "blocs/month_reports/month_report_screens.h"
#include "blocs/month_reports/month_reports_bloc.h"
#include "blocs/session/session_cubit.h"
#include "components/search/kezsearch_controller.h"
#include "components/search/kezsearch_modal.h"
#include "components/search/kezsearch_screen.h"
#include "components/widgets/month_chart.h"
#include "datamodel/text_runs.h"
#include "demo_sign_in.h"
#include "kez_server_process.h"
#include "repository/api_client.h"
#include "repository/extension_methods.h"
#include "repository/month_report_repository.h"
#include "screens/dashboard_screen.h"
#include "screenshot.h"
#include "shell_fixture.h"

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The filters every figure of the dashboard counts by: the whole book, every voucher.
MonthReportParams wholeBook(int tenantID) {
    MonthReportParams params;
    params.tenantID = tenantID;
    params.voucherType = {2, 3, 5, 7};
    params.voucherState = false;
    return params;
}

}  // namespace

class DashboardE2eTest : public QObject {
    Q_OBJECT

private slots:
    void theDashboardShowsTheBooksFiguresAndOpensTheReportsBehindThem();
};

void DashboardE2eTest::theDashboardShowsTheBooksFiguresAndOpensTheReportsBehindThem() {
    KezServerProcess server(KezServerProcess::Options{.demo = true});
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    ShellFixture shell;
    QMainWindow window;
    AppNavigator* navigator = signInDemo(shell, server, window);
    QVERIFY(navigator);
    const auto session = shell.app().get<SessionCubit>();
    const int tenantID = session->state().tenant()->tenantID;
    if (navigator->currentRoute() != u"dashboar"_s) navigator->replace(u"dashboar"_s);
    auto* screen = screenOf<DashboardScreen>(navigator);
    QVERIFY(screen);
    DashboardView* view = screen->figuresView();
    QVERIFY(view);
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), 10000);
    const auto bloc = shell.app().get<DashboardBloc>();
    QTRY_VERIFY_WITH_TIMEOUT(!bloc->state().isLoading && bloc->state().figures, 15000);
    QVERIFY2(bloc->state().failure.isEmpty(), qPrintable(bloc->state().failure));
    const auto figures = bloc->state().figures;

    // The demo company has its cash and bank, receivables and payables chosen.
    const auto cash = figures->accountsOf(u"cash"_s);
    QCOMPARE(cash.size(), 1);
    QVERIFY(figures->cash && figures->receivable && figures->payable);
    QCOMPARE(figures->months.size(), 12);
    // The book's months, from the month it starts in.
    QCOMPARE(figures->months.first()->fromDate->date(), session->state().year->startDate->date());
    QVERIFY(!figures->latest.isEmpty());

    // The same figures as the reports.
    MonthReportRepository reports(ApiClient::sharedPointer());
    auto card = wholeBook(tenantID);
    card.accountID = cash.first()->accountID;
    const LedgerPage page = awaitTask(reports.ledgerCard(card));
    QVERIFY(page.totals);
    const qint64 opening = page.opening ? page.opening->debit - page.opening->credit : 0;
    QCOMPARE(*figures->cash, opening + page.totals->debit - page.totals->credit);
    const ProfitLoss whole = awaitTask(reports.profitAndLoss(wholeBook(tenantID)));
    QCOMPARE(figures->net, whole.net);
    QCOMPARE(figures->income, whole.income);
    qint64 monthsIncome = 0;
    for (const auto& month : figures->months) monthsIncome += month->income;
    QVERIFY(monthsIncome <= figures->income);  // an undated voucher is in no month
    const int busiest =
        int(std::max_element(figures->months.begin(), figures->months.end(),
                             [](const auto& a, const auto& b) { return a->income < b->income; }) -
            figures->months.begin());
    auto monthParams = wholeBook(tenantID);
    monthParams.fromDate = figures->months[busiest]->fromDate;
    monthParams.toDate = figures->months[busiest]->toDate;
    const ProfitLoss month = awaitTask(reports.profitAndLoss(monthParams));
    QCOMPARE(figures->months[busiest]->income, month.income);
    QCOMPARE(figures->months[busiest]->expense, month.expense);

    // What the screen shows of them.
    QCOMPARE(view->tile(DashboardView::cash)->value(),
             leftToRightRun(toCommaSeparated(*figures->cash)) + t(DashboardTexts::rials));
    QVERIFY(view->tile(DashboardView::cash)->note().contains(cash.first()->name));
    QCOMPARE(view->tile(DashboardView::result)->value(),
             leftToRightRun(toCommaSeparated(figures->net)) + t(DashboardTexts::rials));
    QCOMPARE(view->tile(DashboardView::uncertified)->value(),
             QString::number(figures->uncertified) + t(DashboardTexts::vouchersUnit));
    const MonthChartData& chart = view->chart()->data();
    QCOMPARE(chart.labels.size(), 12);
    QCOMPARE(chart.labels.first(), jalaliMonthName(figures->months.first()->month));
    QCOMPARE(chart.first[busiest], figures->months[busiest]->income);
    QCOMPARE(chart.marked, figures->currentMonth);
    QTableWidget* latest = view->latestTable();
    QCOMPARE(latest->rowCount(), int(figures->latest.size()));
    QCOMPARE(latest->item(0, 0)->text(), QString::number(figures->latest.first()->voucherNumber));

    window.resize(1366, 768);
    QTest::qWait(200);
    saveScreenshot(&window, u"dashboard.png"_s);
    window.resize(900, 600);
    QTest::qWait(200);
    saveScreenshot(&window, u"dashboard_small.png"_s);
    window.resize(1366, 768);

    // The cash tile opens the ledger card of the cash account.
    QTest::keyClick(view->tile(DashboardView::cash), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"ledger_card"_s, 5000);
    const auto cardBloc = shell.app().get<LedgerCardBloc>();
    QTRY_VERIFY_WITH_TIMEOUT(cardBloc->state().params, 5000);
    QCOMPARE(cardBloc->state().params->accountID, std::optional<int>(cash.first()->accountID));
    navigator->pop();
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"dashboar"_s, 5000);

    // This month's income opens the trial balance of the month, over every voucher.
    QTest::mouseClick(view->tile(DashboardView::monthIncome), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"trial_balance"_s, 5000);
    auto* trial = screenOf<TrialBalanceScreen>(navigator);
    QVERIFY(trial);
    const BrowsFilters shown = trial->filterPanel()->filters();
    QCOMPARE(shown.stateIndex, 1);
    if (figures->currentMonth >= 0) {
        QCOMPARE(shown.fromDate->date(), figures->months[figures->currentMonth]->fromDate->date());
        QCOMPARE(shown.toDate->date(), figures->months[figures->currentMonth]->toDate->date());
    }
    const auto trialBloc = shell.app().get<TrialBalanceBloc>();
    QTRY_VERIFY_WITH_TIMEOUT(!trialBloc->state().isLoading && trialBloc->state().report, 15000);
    navigator->pop();

    // The count of vouchers waiting opens the voucher search on the uncertified ones.
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"dashboar"_s, 5000);
    QTest::keyClick(view->tile(DashboardView::uncertified), Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"accounting_voucher"_s, 5000);
    auto* form = screenOf<AccountingVoucherFormScreen>(navigator);
    QVERIFY(form);
    QTRY_VERIFY_WITH_TIMEOUT(form->voucherSearch()->modal() && form->voucherSearch()->modal()->isVisible(),
                             5000);
    KEZSearchModal* modal = form->voucherSearch()->modal();
    QVERIFY(modal->filterBoxes().size() >= 2);
    QTRY_COMPARE_WITH_TIMEOUT(modal->filterBoxes()[1]->currentData(), QVariant(0), 10000);
    modal->reject();
    navigator->pop();
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"dashboar"_s, 5000);

    // Enter on the latest voucher opens it; certifying it (or taking it back)
    // changes the count once the dashboard is back.
    QTRY_VERIFY_WITH_TIMEOUT(!bloc->state().isLoading, 15000);
    const qint64 waitingBefore = bloc->state().figures->uncertified;
    latest->setFocus();
    latest->setCurrentCell(0, 0);
    QTest::keyClick(latest, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"accounting_voucher"_s, 5000);
    const auto voucherBloc = shell.app().get<AccountingVoucherBloc>();
    const int latestID = figures->latest.first()->voucherID;
    QTRY_VERIFY_WITH_TIMEOUT(!voucherBloc->state().isLoading && voucherBloc->state().data &&
                                 voucherBloc->state().data->voucherID == std::optional<int>(latestID),
                             15000);
    const auto voucher = voucherBloc->state().data;
    const bool wasCertified = voucher->isCertained();
    voucherBloc->add(ChangeCertainedAccountingVoucher{latestID, voucher->fiscalYearID, 0, tenantID});
    QTRY_VERIFY_WITH_TIMEOUT(!voucherBloc->state().isLoading && voucherBloc->state().data &&
                                 voucherBloc->state().data->isCertained() != wasCertified,
                             15000);
    navigator->pop();
    QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), u"dashboar"_s, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(
        !bloc->state().isLoading && bloc->state().figures &&
            bloc->state().figures->uncertified == waitingBefore + (wasCertified ? 1 : -1),
        15000);

    // The choice of accounts: the dialog shows the stored one; saving it without
    // the payables leaves that tile without a figure.
    DashboardAccountsDialog* dialog = view->openAccountsDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->controllers().size(), 3);
    QCOMPARE(dialog->controllers()[0]->selectedItems().size(), 1);
    DashboardAccountsChoice expected = dialog->choice();
    QCOMPARE(expected.cash, (QList<int>{cash.first()->accountID}));
    // A refused choice (the cash account among the receivables too) keeps the
    // dialog open with the server's reason and every pick as it was.
    const SearchRecords receivables = dialog->controllers()[1]->selectedItems();
    SearchRecords twice = receivables;
    twice.append(dialog->controllers()[0]->selectedItems().first());
    dialog->controllers()[1]->setSelectedItems(twice);
    dialog->saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!bloc->state().isSaving && !bloc->state().saveFailure.isEmpty(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->failureLabel()->isVisible(), 5000);
    QVERIFY(dialog->failureLabel()->text().contains(bloc->state().saveFailure));
    QCOMPARE(view->accountsDialog(), dialog);
    QCOMPARE(dialog->controllers()[1]->selectedItems().size(), twice.size());
    QVERIFY(bloc->state().figures->payable);  // nothing stored
    dialog->controllers()[1]->setSelectedItems(receivables);
    dialog->controllers()[2]->setSelectedItems({});
    const quint64 savedBefore = bloc->state().saved;
    dialog->saveButton()->click();
    QTRY_VERIFY2_WITH_TIMEOUT(bloc->state().saved == savedBefore + 1, qPrintable(bloc->state().saveFailure),
                              15000);
    QTRY_VERIFY_WITH_TIMEOUT(view->accountsDialog() == nullptr, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(
        !bloc->state().isLoading && bloc->state().figures && !bloc->state().figures->payable, 15000);
    QCOMPARE(view->tile(DashboardView::payable)->note(), t(DashboardTexts::notChosen));

    // A role that may not read the profit and loss sees the greeting alone.
    session->changeRole(session->state().role, PermissionLevels{});
    QTRY_VERIFY_WITH_TIMEOUT(!view->isVisible(), 5000);
}

QTEST_MAIN(DashboardE2eTest)
#include "dashboard_e2e_test.moc"
