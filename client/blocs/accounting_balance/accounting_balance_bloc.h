#pragma once

#include <memory>

#include "blocs/accounting_balance/accounting_balance_event.h"
#include "blocs/accounting_balance/accounting_balance_state.h"
#include "blocs/bloc.h"

class AccountReviewRepository;

// The balance sheet rows of one tenant's book. A layout that names no
// account is not sent: it would erase the stored one.
class AccountingBalanceBloc : public Bloc<AccountingBalanceState> {
public:
    explicit AccountingBalanceBloc(std::shared_ptr<AccountReviewRepository> repository);

private:
    QCoro::Task<> _onLoadAccountingBalance(LoadAccountingBalance event);
    QCoro::Task<> _onSaveAccountingBalance(SaveAccountingBalance event);

    std::shared_ptr<AccountReviewRepository> repository_;
    quint64 request_ = 0;
};
