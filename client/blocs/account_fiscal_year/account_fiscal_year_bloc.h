#pragma once

#include <memory>

#include "blocs/account_fiscal_year/account_fiscal_year_event.h"
#include "blocs/bloc.h"
#include "blocs/save_guard.h"
#include "repository/fiscal_year_repository.h"

// The fiscal year form's state: the book on show, its mode and the message
// of the last call.
class AccountFiscalYearBloc : public FormBloc<AccountingFiscalYear> {
public:
    explicit AccountFiscalYearBloc(std::shared_ptr<FiscalYearRepository> repository);

private:
    QCoro::Task<> _onNew(NewAccountFiscalYear event);
    QCoro::Task<> _onInsert(InsertAccountFiscalYear event);
    QCoro::Task<> _onUpdate(UpdateAccountFiscalYear event);
    QCoro::Task<> _onDelete(DeleteAccountFiscalYear event);
    QCoro::Task<> _onRefresh(RefreshAccountFiscalYear event);

    // Loading; the inputs keep what the user typed while the call runs.
    void publishLoading();
    void publishFailure(const QString& message, bool toInsert = false);

    std::shared_ptr<FiscalYearRepository> repository_;
    // Counts the refreshes: the reply of one that a later one followed is dropped.
    quint64 refreshes_ = 0;
    // Inserts and updates: one at a time.
    SaveGuard saves_;
};
