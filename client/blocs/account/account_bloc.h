#pragma once

#include <memory>

#include "blocs/account/account_event.h"
#include "blocs/account/accounting_code_state.h"
#include "blocs/bloc.h"
#include "blocs/save_guard.h"
#include "repository/account_repository.h"

// The account form's state: the account on show, its mode, the picked level
// and parent, and the message of the last call. One store runs at a time:
// a store sent while another runs is dropped, so a double click on save
// sends one request.
class AccountBloc : public Bloc<AccountingCodeState> {
public:
    explicit AccountBloc(std::shared_ptr<AccountApi> api);

    bool isStoring() const { return saves_.isSaving(); }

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

    std::shared_ptr<AccountApi> api_;
    // Counts the refreshes: the reply of one that a later one followed is dropped.
    quint64 refreshes_ = 0;
    // Inserts and updates: one at a time.
    SaveGuard saves_;
};
