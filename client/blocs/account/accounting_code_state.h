#pragma once

#include <QString>

#include "blocs/base_state.h"
#include "datamodel/accounting_code.h"

// Which change produced an account form state.
enum class AccountingCodeEventSource { none, parentChanged, typeChanged };

// "AccountingCodeEventSource.<value>".
QString toString(AccountingCodeEventSource source);

// The account form's state: a form state plus the change that produced it.
// The change takes no part in equality.
struct AccountingCodeState : BaseState<AccountingCode> {
    AccountingCodeEventSource eventType = AccountingCodeEventSource::none;

    // Fields to change; an absent field, or a null record, keeps the old value.
    struct Patch {
        std::optional<bool> isLoading;
        std::optional<bool> mustSetData;
        std::shared_ptr<const AccountingCode> data;
        std::optional<FormShowState> showState;
        std::optional<MessageType> messageType;
        std::optional<QString> message;
        std::optional<AccountingCodeEventSource> eventType;
    };

    AccountingCodeState copyWith(Patch patch = {}) const {
        AccountingCodeState next = *this;
        static_cast<BaseState<AccountingCode>&>(next) = BaseState<AccountingCode>::copyWith(
            {patch.isLoading, patch.mustSetData, std::move(patch.data), patch.showState, patch.messageType,
             std::move(patch.message)});
        if (patch.eventType) next.eventType = *patch.eventType;
        return next;
    }

    friend bool operator==(const AccountingCodeState& a, const AccountingCodeState& b) {
        return static_cast<const BaseState<AccountingCode>&>(a) ==
               static_cast<const BaseState<AccountingCode>&>(b);
    }
};
