#include "datamodel/account_brows.h"

AccountBrows AccountBrows::read(const JsonValue& o) {
    AccountBrows r;
    r.accountingCode = kjson::truncatedInt(o, "accountingCode");
    r.accountCode = kjson::requiredText(o, "accountCode");
    r.accountName = kjson::requiredText(o, "accountName");
    r.accountDescription = kjson::optionalText(o, "accountDescription");
    r.hasChild = kjson::requiredBool(o, "hasChild");
    r.fullAccountCode = kjson::requiredText(o, "fullAccountCode");
    r.fullAccountName = kjson::requiredText(o, "fullAccountName");
    r.parentTypeCode = kjson::optionalTruncatedInt(o, "parentTypeCode");
    r.parentAccountCode = kjson::optionalText(o, "parentAccountCode");
    r.parentAccountName = kjson::optionalText(o, "parentAccountName");
    r.sumDebit = kjson::requiredRials(o, "sumDebit");
    r.sumCredit = kjson::requiredRials(o, "sumCredit");
    return r;
}

void AccountBrows::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("accountingCode").value(accountingCode);
    out.key("accountCode").value(accountCode);
    out.key("accountName").value(accountName);
    out.key("accountDescription").value(accountDescription);
    out.key("hasChild").value(hasChild);
    out.key("fullAccountCode").value(fullAccountCode);
    out.key("fullAccountName").value(fullAccountName);
    out.key("parentTypeCode").value(parentTypeCode);
    out.key("parentAccountCode").value(parentAccountCode);
    out.key("parentAccountName").value(parentAccountName);
    out.key("sumDebit").value(sumDebit);
    out.key("sumCredit").value(sumCredit);
    out.endObject();
}
