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
