#pragma once

#include <memory>

#include "blocs/account_group/account_group_event.h"
#include "blocs/bloc.h"
#include "blocs/save_guard.h"
#include "repository/account_group_repository.h"

// The parent kind (1, 2 or 3) of an entity type, or 0 for none.
int parentEntityType(int entityType);

// The account group form's state: the group on show, its mode and the
// message of the last call.
class AccountGroupBloc : public FormBloc<AccountingCodeGroup> {
public:
    explicit AccountGroupBloc(std::shared_ptr<AccountGroupRepository> repository);

private:
    using State = BaseState<AccountingCodeGroup>;

    QCoro::Task<> _onNew(NewAccountGroup event);
    QCoro::Task<> _onInsert(InsertAccountGroup event);
    QCoro::Task<> _onUpdate(UpdateAccountGroup event);
    QCoro::Task<> _onDelete(DeleteAccountGroup event);
    QCoro::Task<> _onRefresh(RefreshAccountGroup event);
    QCoro::Task<> _onTypeChanged(AccountGroupTypeChanged event);

    // Loading; the inputs keep what the user typed while the call runs.
    void publishLoading();
    void publishFailure(const QString& message);
    // The group to show after a delete or refresh: none gives a fresh one to insert.
    void publishShown(std::shared_ptr<const AccountingCodeGroup> group);

    std::shared_ptr<AccountGroupRepository> repository_;
    // Counts the refreshes: the reply of one that a later one followed is dropped.
    quint64 refreshes_ = 0;
    // Inserts and updates: one at a time.
    SaveGuard saves_;
};
