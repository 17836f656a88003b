/*
 * Reads and writes an account group's JSON and derives a copy of it with another entity type. The
 * account list may arrive either as a JSON array or as one JSON text, and writeJson always sends
 * it back as text, so a group that is read and written again carries its accounts in text form.
 */
#include "datamodel/accounting_code_group.h"

#include "datamodel/accounting_code.h"

AccountingCodeGroup AccountingCodeGroup::read(const JsonValue& o) {
    AccountingCodeGroup r;
    r.code = kjson::requiredInt(o, "code");
    r.tenantID = kjson::requiredInt(o, "tenantID");
    r.accountGroupName = kjson::textOr(o, "accountGroupName");
    r.entityType = kjson::requiredInt(o, "entityType");
    r.description = kjson::textOr(o, "description");
    r.accountingCodes =
        kjson::optionalList<AccountingCode>(o, "accountingCodes", true, kjson::ListForm::arrayOrText);
    return r;
}

void AccountingCodeGroup::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("code").value(code);
    out.key("tenantID").value(tenantID);
    out.key("accountGroupName").value(accountGroupName);
    out.key("entityType").value(entityType);
    out.key("description").value(description);
    out.key("accountingCodes").recordsAsText(accountingCodes);
    out.endObject();
}

AccountingCodeGroup AccountingCodeGroup::copyWith(std::optional<int> newEntityType) const {
    AccountingCodeGroup r;
    r.code = code;
    r.tenantID = tenantID;
    r.accountGroupName = accountGroupName;
    r.entityType = newEntityType.value_or(entityType);
    r.description = description;
    // A default-built group holds an empty list, but the copy holds no list at all.
    r.accountingCodes = std::nullopt;
    return r;
}
