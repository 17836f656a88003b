#pragma once

#include <memory>

#include "blocs/account/account_event.h"
#include "blocs/account/accounting_code_state.h"
#include "blocs/bloc.h"
#include "repository/account_repository.h"

// The account form's state: the account on show, its mode, the picked level
// and parent, and the message of the last call. One store runs at a time:
// a store sent while another runs is refused with a notice, so a double
// click on save sends one request.
class AccountBloc : public Bloc<AccountingCodeState> {
public:
    explicit AccountBloc(std::shared_ptr<AccountApi> api);

    bool isStoring() const { return storing_; }

protected:
    void onHandlerError(const QString& description) override;

private:
    QCoro::Task<> _onParentChanged(ParentAccountChanged event);
    QCoro::Task<> _onTypeChanged(AccountTypeChanged event);
    QCoro::Task<> _onNew(NewAccount event);
    QCoro::Task<> _onInsert(InsertAccount event);
    QCoro::Task<> _onUpdate(UpdateAccount event);
    QCoro::Task<> _onRefresh(RefreshAccount event);

    void publishLoading();
    void publishFailure(const QString& message);
    void publishFresh();
    // Refuses a store while another runs; true when this one may go.
    bool beginStore();

    std::shared_ptr<AccountApi> api_;
    bool storing_ = false;
};
