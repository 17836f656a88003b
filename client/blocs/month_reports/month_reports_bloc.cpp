/*
 * Four blocs turn month-report events into published states by awaiting MonthReportRepository
 * coroutines. Each handler follows the same pattern: it publishes a loading state, awaits the
 * repository, and turns any exception into a failure text. A counter taken before the await is
 * compared with its member afterwards, so a reply that arrives after a newer request, card or job
 * is dropped. The ledger card reads kLedgerPage lines at a time through a cursor and appends each
 * page. The account book streams pages into a sink until the cursor runs out, then finishes the
 * sink, or abandons it on failure or cancel.
 */
#include "blocs/month_reports/month_reports_bloc.h"

#include <QCoroFuture>

#include "blocs/month_reports/month_reports_texts.h"
#include "repository/month_report_repository.h"

namespace {

// Joins the screens' failure prefix with describeFailure's text for the caught exception; every
// catch in this file goes through it.
QString failureText(const std::exception_ptr& failure) {
    return QString::fromUtf16(MonthReportTexts::failedPrefix) + describeFailure(failure);
}

// Sized for a screenful and some: the list asks for more as it scrolls.
constexpr int kLedgerPage = 200;

}  // namespace

// The first state takes its column form from the repository, so a form chosen earlier shows before
// any load.
TrialBalanceBloc::TrialBalanceBloc(std::shared_ptr<MonthReportRepository> repository)
    : Bloc<TrialBalanceState>(TrialBalanceState{.form = repository->trialForm()}),
      repository_(std::move(repository)) {
    on<LoadTrialBalance>([this](LoadTrialBalance event) { return _onLoad(std::move(event)); });
    on<ChooseTrialForm>([this](ChooseTrialForm event) { return _onChooseForm(event); });
}

QCoro::Task<> TrialBalanceBloc::_onLoad(LoadTrialBalance event) {
    // Numbered before the await: a LoadTrialBalance arriving while this one waits moves request_
    // on, and this reply is then discarded.
    const quint64 request = ++request_;
    // Held as a shared_ptr to const so the defaulted state equality compares it by pointer, not by
    // its fields.
    auto params = std::make_shared<const MonthReportParams>(std::move(event.params));
    TrialBalanceState loading = state();
    loading.isLoading = true;
    loading.failure.clear();
    publish(loading);
    std::shared_ptr<const TrialBalance> report;
    QString failure;
    try {
        report = std::make_shared<const TrialBalance>(co_await repository_->trialBalance(*params));
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (request != request_) co_return;
    TrialBalanceState next = state();
    next.isLoading = false;
    next.failure = failure;
    // On failure the previous report and its params stay on show, with the failure text beside
    // them.
    if (report) {
        next.report = report;
        next.params = params;
    }
    publish(next);
}

QCoro::Task<> TrialBalanceBloc::_onChooseForm(ChooseTrialForm event) {
    // A column count that TrialForms rejects is ignored: nothing is stored or published.
    if (!TrialForms::isForm(event.columns)) co_return;
    // Stored in the repository first, so a bloc built later starts on this form through its
    // constructor.
    repository_->setTrialForm(event.columns);
    TrialBalanceState next = state();
    next.form = event.columns;
    publish(next);
}

LedgerCardBloc::LedgerCardBloc(std::shared_ptr<MonthReportRepository> repository)
    : Bloc<LedgerCardState>(LedgerCardState{}), repository_(std::move(repository)) {
    on<OpenLedgerCard>([this](OpenLedgerCard event) { return _onOpen(std::move(event)); });
    on<LoadMoreLedgerLines>([this](LoadMoreLedgerLines event) { return _onMore(event); });
    on<LoadWholeLedgerCard>([this](LoadWholeLedgerCard event) { return _onWhole(event); });
}

QCoro::Task<> LedgerCardBloc::_onOpen(OpenLedgerCard event) {
    // Bumping card_ makes every _onOpen or nextPage still awaiting a page of the previous card
    // return without publishing.
    const quint64 card = ++card_;
    MonthReportParams first = std::move(event.params);
    // Whatever the caller passed, the card starts from its first page at kLedgerPage lines.
    first.cursor.reset();
    first.pageSize = kLedgerPage;
    auto params = std::make_shared<const MonthReportParams>(first);
    // A fresh state rather than a copy: the previous card's lines, totals, cursor and failure
    // vanish at once.
    publish(LedgerCardState{.isLoading = true, .params = params, .title = event.title});
    LedgerPage page;
    QString failure;
    try {
        page = co_await repository_->ledgerCard(*params);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (card != card_) co_return;
    LedgerCardState next = state();
    next.isLoading = false;
    next.failure = failure;
    // On failure the lines stay empty and nextCursor stays unset, so hasMore() is false and no
    // further page is asked for.
    if (failure.isEmpty()) {
        next.opening = page.opening;
        next.totals = page.totals;
        next.lines = page.lines;
        next.nextCursor = page.nextCursor;
    }
    publish(next);
}

QCoro::Task<> LedgerCardBloc::_onMore(LoadMoreLedgerLines) {
    // A scroll that comes while a page is already being read is dropped.
    if (state().isLoadingMore) co_return;
    co_await nextPage();
}

QCoro::Task<> LedgerCardBloc::_onWhole(LoadWholeLedgerCard) {
    if (state().isLoadingMore) co_return;
    // Ends when the last page leaves nextCursor unset, or when nextPage returns false.
    while (state().hasMore()) {
        // Kept as a named result: built by GCC 12, `if (!co_await nextPage())` in this loop crashed on
        // resuming whenever a scroll started a page of its own while this one was on its way.
        const bool read = co_await nextPage();
        // False covers a changed card, a failed page, and a page that could not be asked for (no
        // card opened, or its first page still loading).
        if (!read) co_return;
    }
}

QCoro::Task<bool> LedgerCardBloc::nextPage() {
    // Nothing to read when no card is open, the last page is already in, or the first page has not
    // arrived.
    if (!state().params || !state().nextCursor || state().isLoading) co_return false;
    // Read but not bumped: pages of one card share its number, and only _onOpen changes it.
    const quint64 card = card_;
    MonthReportParams params = *state().params;
    params.cursor = state().nextCursor;
    LedgerCardState loading = state();
    loading.isLoadingMore = true;
    loading.failure.clear();
    // isLoadingMore is the flag that _onMore and _onWhole check before starting a page.
    publish(loading);
    LedgerPage page;
    QString failure;
    try {
        page = co_await repository_->ledgerCard(params);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // The card was reopened while this page was on its way; its lines belong to the card before.
    if (card != card_) co_return false;
    // A scroll and a whole-card load may both ask for the page at the same end; only the first one in is
    // kept.
    if (failure.isEmpty() && state().nextCursor != params.cursor) co_return true;
    LedgerCardState next = state();
    next.isLoadingMore = false;
    next.failure = failure;
    if (failure.isEmpty()) {
        // Pages are appended in the order they complete, each continuing from the cursor it was
        // read with.
        next.lines.append(page.lines);
        next.nextCursor = page.nextCursor;
    }
    publish(next);
    co_return failure.isEmpty();
}

ProfitLossBloc::ProfitLossBloc(std::shared_ptr<MonthReportRepository> repository)
    : Bloc<ProfitLossState>(ProfitLossState{}), repository_(std::move(repository)) {
    on<LoadProfitLoss>([this](LoadProfitLoss event) { return _onLoad(std::move(event)); });
}

// Same flow as the trial balance: the latest request wins, and a failure keeps the previous
// report.
QCoro::Task<> ProfitLossBloc::_onLoad(LoadProfitLoss event) {
    const quint64 request = ++request_;
    auto params = std::make_shared<const MonthReportParams>(std::move(event.params));
    ProfitLossState loading = state();
    loading.isLoading = true;
    loading.failure.clear();
    publish(loading);
    std::shared_ptr<const ProfitLoss> report;
    QString failure;
    try {
        report = std::make_shared<const ProfitLoss>(co_await repository_->profitAndLoss(*params));
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (request != request_) co_return;
    ProfitLossState next = state();
    next.isLoading = false;
    next.failure = failure;
    if (report) {
        next.report = report;
        next.params = params;
    }
    publish(next);
}

AccountBookBloc::AccountBookBloc(std::shared_ptr<MonthReportRepository> repository)
    : Bloc<AccountBookState>(AccountBookState{}), repository_(std::move(repository)) {
    on<WriteAccountBook>([this](WriteAccountBook event) { return _onWrite(std::move(event)); });
    on<CancelAccountBook>([this](CancelAccountBook event) { return _onCancel(event); });
}

QCoro::Task<> AccountBookBloc::_onWrite(WriteAccountBook event) {
    // Bumped before the sink check, so even an event without a sink stops an earlier write, which
    // then abandons its own sink.
    const quint64 job = ++job_;
    const std::shared_ptr<AccountBookSink> sink = std::move(event.sink);
    if (!sink) co_return;
    // A fresh state: rowsWritten, totals, writtenPath, failure and cancelled of the previous book
    // are reset.
    publish(AccountBookState{.isWriting = true});
    MonthReportParams params = std::move(event.params);
    params.cursor.reset();
    params.pageSize = pageSize;
    std::optional<ReportSums> totals;
    QString failure;
    try {
        do {
            QString written;
            qint64 rows = 0;
            // Both branches read one page, move params.cursor to the page's nextCursor, and hand
            // the rows to the sink. A non-empty string from the sink is taken as its failure.
            if (event.book == AccountBook::journal) {
                JournalPage page = co_await repository_->journal(params);
                // Checked after every await, so a cancelled or replaced job stops before handing
                // another page to the sink.
                if (job != job_) break;
                // The cursor is still unset only on the first journal page, so only that page's
                // totals are kept and published. The general ledger leaves totals empty.
                if (!params.cursor) {
                    totals = page.totals;
                    AccountBookState first = state();
                    first.totals = page.totals;
                    publish(first);
                }
                rows = page.lines.size();
                params.cursor = page.nextCursor;
                written = co_await sink->addJournalLines(std::move(page.lines));
            } else {
                GeneralLedgerPage page = co_await repository_->generalLedger(params);
                if (job != job_) break;
                rows = page.rows.size();
                params.cursor = page.nextCursor;
                written = co_await sink->addLedgerRows(std::move(page.rows));
            }
            if (job != job_) break;
            if (!written.isEmpty()) {
                failure = written;
                break;
            }
            AccountBookState progress = state();
            // Example: pages of 1000, 1000 and 350 rows publish 1000, then 2000, then 2350.
            progress.rowsWritten += rows;
            publish(progress);
        } while (params.cursor);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // Any ending other than reading the last page abandons the sink, so its partial file goes.
    if (job != job_ || !failure.isEmpty()) {
        sink->abandon();
        // Nothing is published here: the cancel or the newer write has already published its own
        // state.
        if (job != job_) co_return;  // cancelled, or replaced by another book
        AccountBookState failed = state();
        failed.isWriting = false;
        failed.failure = failure;
        publish(failed);
        co_return;
    }
    // Passes the journal's first-page sums, or nothing for the general ledger.
    const AccountBookSink::Finished finished = co_await sink->finish(totals);
    if (job != job_) co_return;
    AccountBookState done = state();
    done.isWriting = false;
    done.writtenPath = finished.path;
    done.failure = finished.failure;
    publish(done);
}

QCoro::Task<> AccountBookBloc::_onCancel(CancelAccountBook) {
    // Only a write in progress can be cancelled. Bumping job_ makes _onWrite stop at its next
    // check.
    if (!state().isWriting) co_return;
    ++job_;
    AccountBookState cancelled = state();
    cancelled.isWriting = false;
    cancelled.cancelled = true;
    publish(cancelled);
}
