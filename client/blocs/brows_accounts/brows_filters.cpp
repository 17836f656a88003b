/*
 * Turns the browse screen's filter inputs into a request body. Voucher numbers typed as text are
 * parsed, with a blank one meaning no bound, and the other fields are copied across.
 */
#include "blocs/brows_accounts/brows_filters.h"

void BrowsFilters::toggleType(int code) {
    // removeOne reports whether the code was there, so one call either clears it or appends it.
    // From {2, 3, 5, 7}, toggling 3 gives {2, 5, 7}, and toggling it again gives {2, 5, 7, 3}.
    if (!voucherTypes.removeOne(code)) voucherTypes.append(code);
}

namespace {

// "" is no bound; digits beyond a 64-bit integer are no number at all.
bool readNumber(const QString& text, std::optional<qint64>& out) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        out.reset();
        return true;
    }
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    if (!ok) return false;
    out = value;
    return true;
}

}  // namespace

std::optional<AccountBrowsPayloadParams> refreshData(const BrowsFilters& filters, int tenantID,
                                                     int masterLevel, int masterCode) {
    AccountBrowsPayloadParams params;
    if (!readNumber(filters.fromNumber, params.fromNumber) || !readNumber(filters.toNumber, params.toNumber))
        return std::nullopt;
    params.fromDate = filters.fromDate;
    params.toDate = filters.toDate;
    params.voucherType = filters.voucherTypes;
    // Index 0 asks for certified vouchers only, so only it sends true.
    params.voucherState = filters.stateIndex == 0;
    params.tenantID = tenantID;
    params.masterCode = masterCode;
    params.masterLevel = masterLevel;
    params.includeEmptyCodes = filters.showEmptyItems;
    return params;
}
