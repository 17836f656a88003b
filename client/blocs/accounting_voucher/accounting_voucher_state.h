/*
 * Holds the voucher form's state: a BaseState over AccountingVoucher plus an event source whose
 * only value is none. A new state is made through copyWith from a Patch, and equality compares
 * just the base part.
 */
#pragma once

#include <QString>

#include "blocs/base_state.h"
#include "datamodel/accounting_voucher.h"

// One value only, so every voucher state carries the same source.
enum class AccountingVoucherEventSource { none };

// "AccountingVoucherEventSource.<value>".
QString toString(AccountingVoucherEventSource source);

// The voucher form's state. The event source takes no part in equality.
struct AccountingVoucherState : BaseState<AccountingVoucher> {
    // Stays none in every state copyWith makes.
    AccountingVoucherEventSource eventType = AccountingVoucherEventSource::none;

    // Its first six fields are handed, in this order, to BaseState::copyWith; eventType is never
    // handed on.
    struct Patch {
        std::optional<bool> isLoading;
        std::optional<bool> mustSetData;
        std::shared_ptr<const AccountingVoucher> data;
        std::optional<FormShowState> showState;
        std::optional<MessageType> messageType;
        std::optional<QString> message;
        // Accepted and ignored: every voucher state has the source none.
        std::optional<AccountingVoucherEventSource> eventType;
    };

    // Builds a default state, overwrites its base part with the base copyWith of this state and
    // then pins the source to none.
    AccountingVoucherState copyWith(Patch patch = {}) const {
        AccountingVoucherState next;
        // The braced list must follow the field order of the base patch, since it is built by
        // position; data and message are moved out of the patch taken by value.
        static_cast<BaseState<AccountingVoucher>&>(next) = BaseState<AccountingVoucher>::copyWith(
            {patch.isLoading, patch.mustSetData, std::move(patch.data), patch.showState, patch.messageType,
             std::move(patch.message)});
        // Whatever eventType the patch carries is dropped here.
        next.eventType = AccountingVoucherEventSource::none;
        return next;
    }

    // Two states that differ only in eventType compare equal, so a change of source alone does not
    // count as a new state.
    friend bool operator==(const AccountingVoucherState& a, const AccountingVoucherState& b) {
        return static_cast<const BaseState<AccountingVoucher>&>(a) ==
               static_cast<const BaseState<AccountingVoucher>&>(b);
    }
};
