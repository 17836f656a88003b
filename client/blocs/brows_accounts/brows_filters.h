#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "datamodel/account_brows_payload_params.h"

// The filter inputs of the browse screen (and of the balance sheet's panel).
struct BrowsFilters {
    std::optional<QDateTime> fromDate;
    std::optional<QDateTime> toDate;
    QString fromNumber;  // digits as typed, "" for none
    QString toNumber;
    int stateIndex = 0;  // 0: certified vouchers only, 1: every voucher
    bool showEmptyItems = true;
    QList<int> voucherTypes{2, 3, 5, 7};  // ticked types in the order ticked

    // Ticks or clears one voucher type; a newly ticked type goes last.
    void toggleType(int code);
};

// The voucher types offered, in display order.
inline constexpr int kVoucherTypeCodes[] = {2, 3, 5, 7};

// The request body for these filters, or none when a voucher number does not
// fit a 64-bit integer (nothing can be sent for it). An end date counts with
// its whole day; the server reads it so.
std::optional<AccountBrowsPayloadParams> refreshData(const BrowsFilters& filters, int tenantID,
                                                     int masterLevel, int masterCode);
