/*
 * Reads and writes an accounting book's JSON and fills in a missing start or end date when asked.
 * read takes lockDate as a plain day and treats a missing closed flag as false. writeJson sends
 * neither of those fields back.
 */
#include "datamodel/accounting_fiscal_year.h"

AccountingFiscalYear AccountingFiscalYear::read(const JsonValue& o) {
    AccountingFiscalYear r;
    r.fiscalYearID = kjson::requiredInt(o, "fiscalYearID");
    r.tenantID = kjson::requiredInt(o, "tenantID");
    r.name = kjson::textOr(o, "name");
    r.description = kjson::textOr(o, "description");
    r.startDate = kjson::optionalDate(o, "startDate");
    r.endDate = kjson::optionalDate(o, "endDate");
    r.lockDate = kjson::optionalDay(o, "lockDate");
    r.closed = kjson::boolOr(o, "closed", false);
    return r;
}

void AccountingFiscalYear::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("fiscalYearID").value(fiscalYearID);
    out.key("tenantID").value(tenantID);
    out.key("name").value(name);
    out.key("description").value(description);
    out.key("startDate").value(startDate);
    out.key("endDate").value(endDate);
    out.endObject();
}

// Not const, because it writes the field. With neither date set, asking for the start and then the
// end gives a start a moment before the end.
QDateTime AccountingFiscalYear::startDateOrNow() {
    if (!startDate) startDate = QDateTime::currentDateTime();
    return *startDate;
}

QDateTime AccountingFiscalYear::endDateOrNow() {
    if (!endDate) endDate = QDateTime::currentDateTime();
    return *endDate;
}
