#pragma once

#include <memory>

#include "blocs/bloc.h"
#include "blocs/brows_accounts/brows_accounts_event.h"
#include "blocs/brows_accounts/brows_accounts_state.h"

class AccountReviewRepository;

// The account browse lists. Only the reply of the latest request of each
// list is shown: a slower earlier reply (the selection moved on) is dropped.
class BrowsAccountsBloc : public Bloc<BrowsAccountsState> {
public:
    explicit BrowsAccountsBloc(std::shared_ptr<AccountReviewRepository> repository);

private:
    QCoro::Task<> _onBrowsStarted(BrowsStarted event);
    QCoro::Task<> _onBrowsMasterCodeRequested(BrowsMasterCodeRequested event);

    std::shared_ptr<AccountReviewRepository> repository_;
    quint64 masterRequest_ = 0;
    quint64 slaveRequest_ = 0;
};
