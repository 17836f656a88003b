#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "datamodel/accounting_code.h"
#include "datamodel/balance_data.h"

using BalanceRows = QList<std::shared_ptr<BalanceData>>;
// The accounts of each line of one column of a layout, in order.
using BalanceLayoutColumn = QList<QList<std::shared_ptr<AccountingCode>>>;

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
    // The stored layout as the last load gave it, and a count of the loads
    // that gave one, so that a screen fills its pickers once per load.
    BalanceLayoutColumn firstColumn;
    BalanceLayoutColumn secondColumn;
    int layoutSerial = 0;

    struct Patch {
        std::optional<BalanceRows> balanceData;
        std::optional<QString> failure;
        std::optional<QString> notice;
        std::optional<std::pair<BalanceLayoutColumn, BalanceLayoutColumn>> layout;
    };
    AccountingBalanceState copyWith(bool loading, Patch patch = {}) const {
        AccountingBalanceState next = *this;
        next.isLoading = loading;
        if (patch.balanceData) next.balanceData = *patch.balanceData;
        if (patch.failure) next.failure = *patch.failure;
        if (patch.layout) {
            next.firstColumn = patch.layout->first;
            next.secondColumn = patch.layout->second;
            ++next.layoutSerial;
        }
        if (patch.notice) {
            next.notice = *patch.notice;
            ++next.noticeSerial;
        }
        return next;
    }

    friend bool operator==(const AccountingBalanceState&, const AccountingBalanceState&) = default;
};
