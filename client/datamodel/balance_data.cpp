/*
 * Reads and writes one balance sheet row. The numeric ids and codes go through truncatedInt, and
 * the two sums are read as whole rials into 64-bit values. The code, names and leaf flag use the
 * required readers, and only the description may be absent. writeJson sends back exactly the
 * twelve keys it reads.
 */
#include "datamodel/balance_data.h"

BalanceData BalanceData::read(const JsonValue& o) {
    BalanceData r;
    r.accountID = kjson::truncatedInt(o, "accountID");
    r.accountCode = kjson::requiredText(o, "accountCode");
    r.accountName = kjson::requiredText(o, "accountName");
    r.accountDescription = kjson::optionalText(o, "accountDescription");
    r.sumDebit = kjson::requiredRials(o, "sumDebit");
    r.sumCredit = kjson::requiredRials(o, "sumCredit");
    r.fiscalYearID = kjson::truncatedInt(o, "fiscalYearID");
    r.tenantID = kjson::truncatedInt(o, "tenantID");
    r.groupEntityType = kjson::truncatedInt(o, "groupEntityType");
    r.accountGroupCode = kjson::truncatedInt(o, "accountGroupCode");
    r.accountGroupName = kjson::requiredText(o, "accountGroupName");
    r.isLeaf = kjson::requiredBool(o, "isLeaf");
    return r;
}

void BalanceData::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("accountID").value(accountID);
    out.key("accountCode").value(accountCode);
    out.key("accountName").value(accountName);
    out.key("accountDescription").value(accountDescription);
    out.key("sumDebit").value(sumDebit);
    out.key("sumCredit").value(sumCredit);
    out.key("fiscalYearID").value(fiscalYearID);
    out.key("tenantID").value(tenantID);
    out.key("groupEntityType").value(groupEntityType);
    out.key("accountGroupCode").value(accountGroupCode);
    out.key("accountGroupName").value(accountGroupName);
    out.key("isLeaf").value(isLeaf);
    out.endObject();
}
