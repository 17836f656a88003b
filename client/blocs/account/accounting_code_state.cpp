/*
 * Turns an AccountingCodeEventSource into the fixed text "AccountingCodeEventSource.<value>". For
 * none, or for any value outside the enum, the switch breaks out and returns the none text.
 */
#include "blocs/account/accounting_code_state.h"

using namespace Qt::StringLiterals;

QString toString(AccountingCodeEventSource source) {
    switch (source) {
        case AccountingCodeEventSource::parentChanged:
            return u"AccountingCodeEventSource.parentChanged"_s;
        case AccountingCodeEventSource::typeChanged:
            return u"AccountingCodeEventSource.typeChanged"_s;
        case AccountingCodeEventSource::none:
            break;
    }
    return u"AccountingCodeEventSource.none"_s;
}
