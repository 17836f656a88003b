/*
 * Names each AccountingVoucherEventSource value as text; its only value, none, gives
 * "AccountingVoucherEventSource.none".
 */
#include "blocs/accounting_voucher/accounting_voucher_state.h"

using namespace Qt::StringLiterals;

QString toString(AccountingVoucherEventSource source) {
    switch (source) {
        case AccountingVoucherEventSource::none:
            break;
    }
    return u"AccountingVoucherEventSource.none"_s;
}
