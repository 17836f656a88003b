#include "datamodel/accounting_code.h"

#include <QStringList>

#include "datamodel/accounting_code_group.h"

AccountingCode AccountingCode::read(const JsonValue& o) {
    AccountingCode r;
    r.accountID = kjson::requiredInt(o, "accountID");
    r.accountCode = kjson::textOr(o, "accountCode");
    r.accountName = kjson::textOr(o, "accountName");
    r.accountTypeCode = kjson::requiredInt(o, "accountTypeCode");
    r.tenantID = kjson::requiredInt(o, "tenantID");
    r.parentAccountID = kjson::optionalInt(o, "parentAccountID");
    r.formalType = kjson::optionalInt(o, "formalType");
    r.relatedObjCode = kjson::optionalInt(o, "relatedObjCode");
    r.description = kjson::textOr(o, "description");
    r.accountGroupCode = kjson::optionalInt(o, "accountGroupCode");
    r.accountStateCode = kjson::optionalInt(o, "accountStateCode");
    r.parentAccountingCode = kjson::optionalRecord<AccountingCode>(o, "parentAccountingCode", true);
    r.accountingCodeGroup = kjson::optionalRecord<AccountingCodeGroup>(o, "accountingCodeGroup", true);
    return r;
}

void AccountingCode::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("accountID").value(accountID);
    out.key("accountCode").value(accountCode);
    out.key("accountName").value(accountName);
    out.key("accountTypeCode").value(accountTypeCode);
    out.key("tenantID").value(tenantID);
    out.key("parentAccountID").value(parentAccountID);
    out.key("formalType").value(formalType);
    out.key("relatedObjCode").value(relatedObjCode);
    out.key("description").value(description);
    out.key("accountGroupCode").value(accountGroupCode);
    out.key("accountStateCode").value(accountStateCode);
    out.key("parentAccountingCode").record(parentAccountingCode);
    out.key("accountingCodeGroup").record(accountingCodeGroup);
    out.endObject();
}

namespace {
// The chain is walked iteratively; its depth is bounded by the reader.
template <class Part>
QString joinChain(const AccountingCode& leaf, QStringView joint, Part part) {
    QStringList parts;
    for (const AccountingCode* a = &leaf; a; a = a->parentAccountingCode.get()) parts.prepend(part(*a));
    return parts.join(joint);
}
}  // namespace

QString AccountingCode::accountFullCode() const {
    return joinChain(*this, u"/", [](const AccountingCode& a) { return a.accountCode; });
}

QString AccountingCode::accountFullName() const {
    return joinChain(*this, u" - ", [](const AccountingCode& a) { return a.accountName; });
}

void AccountingCode::getAccount() {
    *this = AccountingCode{};
    parentAccountID = 0;
    formalType = 0;
    relatedObjCode = 0;
    accountGroupCode = 0;
    accountStateCode = 0;
}

AccountingCode AccountingCode::copyWith(std::optional<int> newAccountTypeCode,
                                        std::shared_ptr<AccountingCode> newParent) const {
    AccountingCode r = *this;
    if (newAccountTypeCode) r.accountTypeCode = *newAccountTypeCode;
    if (newParent) r.parentAccountingCode = std::move(newParent);
    return r;
}
