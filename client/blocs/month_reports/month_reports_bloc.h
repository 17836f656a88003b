#pragma once

#include <memory>

#include "blocs/bloc.h"
#include "blocs/month_reports/month_reports_event.h"
#include "blocs/month_reports/month_reports_state.h"

class MonthReportRepository;

// The trial balance: the rows of the level asked for, and the column form,
// which the repository keeps. Only the latest request's reply is shown.
class TrialBalanceBloc : public Bloc<TrialBalanceState> {
public:
    explicit TrialBalanceBloc(std::shared_ptr<MonthReportRepository> repository);

private:
    QCoro::Task<> _onLoad(LoadTrialBalance event);
    QCoro::Task<> _onChooseForm(ChooseTrialForm event);

    std::shared_ptr<MonthReportRepository> repository_;
    quint64 request_ = 0;
};

// The ledger card: the first page with the opening and the totals, then a
// page more each time the list reaches its end. A card opened anew drops
// the pages of the one before, even those still under way.
class LedgerCardBloc : public Bloc<LedgerCardState> {
public:
    explicit LedgerCardBloc(std::shared_ptr<MonthReportRepository> repository);

private:
    QCoro::Task<> _onOpen(OpenLedgerCard event);
    QCoro::Task<> _onMore(LoadMoreLedgerLines event);
    QCoro::Task<> _onWhole(LoadWholeLedgerCard event);
    // Reads the next page; false when the card changed or the page failed.
    QCoro::Task<bool> nextPage();

    std::shared_ptr<MonthReportRepository> repository_;
    quint64 card_ = 0;
};

class ProfitLossBloc : public Bloc<ProfitLossState> {
public:
    explicit ProfitLossBloc(std::shared_ptr<MonthReportRepository> repository);

private:
    QCoro::Task<> _onLoad(LoadProfitLoss event);

    std::shared_ptr<MonthReportRepository> repository_;
    quint64 request_ = 0;
};

// The journal and the general ledger books: read a page at a time from the
// server and handed to a sink that writes the file, so memory stays flat for
// a book of any length. The rows written so far are published as progress.
class AccountBookBloc : public Bloc<AccountBookState> {
public:
    explicit AccountBookBloc(std::shared_ptr<MonthReportRepository> repository);

    // Pages of the largest size the server gives: fewest round trips.
    static constexpr int pageSize = 1000;

private:
    QCoro::Task<> _onWrite(WriteAccountBook event);
    QCoro::Task<> _onCancel(CancelAccountBook event);

    std::shared_ptr<MonthReportRepository> repository_;
    quint64 job_ = 0;
};
