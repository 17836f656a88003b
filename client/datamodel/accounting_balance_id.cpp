#include "datamodel/accounting_balance_id.h"

void AccountingBalanceId::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("tenantID").value(tenantID);
    out.key("fiscalYearID").value(fiscalYearID);
    out.endObject();
}
