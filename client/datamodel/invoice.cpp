/*
 * Writes an invoice and its lines as JSON. The due date is computed from date on every write
 * rather than stored, so it cannot fall out of step with date.
 */
#include "datamodel/invoice.h"

void InvoiceLine::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("description").value(description);
    out.key("quantity").value(quantity);
    out.key("unitPrice").value(unitPrice);
    out.key("accountId").value(accountId);
    out.endObject();
}

QDateTime Invoice::dueDate() const {
    // Converting before adding keeps the thirty days a UTC span, so a local clock change inside
    // the period does not shift the result.
    return date.toUTC().addDays(30);
}

void Invoice::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("date").value(date.toUTC());
    out.key("dueDate").value(dueDate());
    out.key("memo").value(memo);
    out.key("lines").beginArray();
    for (const InvoiceLine& line : lines) line.writeJson(out);
    out.endArray();
    out.endObject();
}
