#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/balance_data.h"

using BalanceRows = QList<std::shared_ptr<BalanceData>>;

// The balance sheet rows on show, whether a request runs, and why the last
// one failed ("" when it did not). Rows compare by identity.
struct AccountingBalanceState {
    bool isLoading = false;
    BalanceRows balanceData;
    QString failure;
    // A request refused before it was sent, and a count that tells a repeated
    // refusal from the one already shown.
    QString notice;
    int noticeSerial = 0;

    struct Patch {
        std::optional<BalanceRows> balanceData;
        std::optional<QString> failure;
        std::optional<QString> notice;
    };
    AccountingBalanceState copyWith(bool loading, Patch patch = {}) const {
        AccountingBalanceState next = *this;
        next.isLoading = loading;
        if (patch.balanceData) next.balanceData = *patch.balanceData;
        if (patch.failure) next.failure = *patch.failure;
        if (patch.notice) {
            next.notice = *patch.notice;
            ++next.noticeSerial;
        }
        return next;
    }

    friend bool operator==(const AccountingBalanceState&, const AccountingBalanceState&) = default;
};
