/*
 * Writes the (account, tenant) pair as a two-key object, and builds the pair from an account using
 * only its two ids.
 */
#include "datamodel/accounting_code_id.h"

void AccountingCodeId::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("accountID").value(accountID);
    out.key("tenantID").value(tenantID);
    out.endObject();
}

AccountingCodeId AccountingCodeId::of(const AccountingCode& account) {
    return AccountingCodeId(account.accountID, account.tenantID);
}
