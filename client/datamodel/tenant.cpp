#include "datamodel/tenant.h"

#include "datamodel/accounting_fiscal_year.h"
#include "datamodel/person.h"

Tenant Tenant::read(const JsonValue& o) {
    Tenant r;
    r.tenantID = kjson::requiredInt(o, "tenantID");
    r.name = kjson::optionalText(o, "name");
    r.startDateTime = kjson::optionalDate(o, "startDateTime");
    r.endDateTime = kjson::optionalDate(o, "endDateTime");
    r.description = kjson::optionalText(o, "description");
    r.person = kjson::optionalRecord<Person>(o, "person");
    r.accountingFiscalYears = kjson::optionalList<AccountingFiscalYear>(o, "accountingFiscalYears");
    return r;
}

void Tenant::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("tenantID").value(tenantID);
    out.key("name").value(name);
    out.key("startDateTime").value(startDateTime);
    out.key("endDateTime").value(endDateTime);
    out.key("description").value(description);
    out.key("person").record(person);
    out.key("accountingFiscalYears").records(accountingFiscalYears);
    out.endObject();
}
