/*
 * Parses and writes the audit-trail records, the user's own events and the trail query, and reads
 * one page of the trail. Record reading turns each changed field's before and after values into
 * text through fieldValue and scalarText, so records hold no JSON values. readAuditTrailPage
 * builds on AuditRecord::read for its records and also collects the id-to-name table for the
 * accounts those records mention. AuditTrailParams is only ever written.
 */
#include "datamodel/audit_trail.h"

#include <rapidjson/document.h>

#include "datamodel/json_write.h"

using namespace Qt::StringLiterals;

namespace {

// A field's value as text; none for null. Values are never records or lists.
std::optional<QString> scalarText(const JsonValue& v, const char* key) {
    // Order matters: a whole number that fits a signed 64-bit value is taken by IsInt64 first, and
    // only larger positive numbers fall through to IsUint64. A double is written with no decimals,
    // so 12.7 becomes "13". Arrays and objects throw an error naming the key.
    if (v.IsNull()) return std::nullopt;
    if (v.IsString()) return QString::fromUtf8(v.GetString(), v.GetStringLength());
    if (v.IsBool()) return v.GetBool() ? u"true"_s : u"false"_s;
    if (v.IsInt64()) return QString::number(v.GetInt64());
    if (v.IsUint64()) return QString::number(v.GetUint64());
    if (v.IsDouble()) return QString::number(v.GetDouble(), 'f', 0);
    throw JsonFormatError(QString::fromUtf8(key), u"a text, number, true, false or null is required"_s);
}

// An absent key and an explicit null both give none, so the record cannot tell them apart.
std::optional<QString> fieldValue(const JsonValue& change, const char* key) {
    const JsonValue* v = kjson::find(change, key);
    return v ? scalarText(*v, key) : std::nullopt;
}

}  // namespace

AuditRecord AuditRecord::read(const JsonValue& o) {
    AuditRecord r;
    r.recordID = kjson::requiredRials(o, "recordID");
    r.recordedAt = kjson::optionalDate(o, "recordedAt");
    r.userID = kjson::optionalInt(o, "userID");
    r.username = kjson::textOr(o, "username");
    r.address = kjson::textOr(o, "address");
    r.kind = kjson::requiredText(o, "kind");
    r.entity = kjson::requiredText(o, "entity");
    r.entityID = kjson::optionalRials(o, "entityID");
    r.voucherID = kjson::optionalInt(o, "voucherID");
    r.voucherNumber = kjson::optionalRials(o, "voucherNumber");
    r.fiscalYearID = kjson::optionalInt(o, "fiscalYearID");
    // A missing or null changes entry leaves the list empty. Anything else must be an array of
    // objects, each with a field name, or reading the whole record throws.
    if (const JsonValue* list = kjson::find(o, "changes"); list && !kjson::isNull(*list)) {
        if (!kjson::isArray(*list))
            throw JsonFormatError(u"changes"_s, u"a list of changed fields is required"_s);
        for (qsizetype i = 0; i < kjson::arraySize(*list); ++i) {
            const JsonValue& change = kjson::arrayAt(*list, i);
            if (!kjson::isObject(change))
                throw JsonFormatError(u"changes"_s, u"a list of changed fields is required"_s);
            r.changes.append({kjson::requiredText(change, "field"), fieldValue(change, "before"),
                              fieldValue(change, "after")});
        }
    }
    return r;
}

void AuditRecord::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("recordID").value(recordID);
    out.key("recordedAt").value(recordedAt);
    out.key("userID").value(userID);
    out.key("username").value(username);
    out.key("address").value(address);
    out.key("kind").value(kind);
    out.key("entity").value(entity);
    out.key("entityID").value(entityID);
    out.key("voucherID").value(voucherID);
    out.key("voucherNumber").value(voucherNumber);
    out.key("fiscalYearID").value(fiscalYearID);
    // Changes are always written as an array, empty when there are none. A record written and read
    // back therefore gets the same empty list as one whose changes were missing.
    out.key("changes").beginArray();
    for (const auto& change : changes) {
        out.beginObject();
        out.key("field").value(change.field);
        out.key("before").value(change.before);
        out.key("after").value(change.after);
        out.endObject();
    }
    out.endArray();
    out.endObject();
}

AuditTrailPage readAuditTrailPage(const JsonValue& obj) {
    AuditTrailPage page;
    page.records = kjson::listOrEmpty<AuditRecord>(obj, "records");
    page.nextCursor = kjson::optionalText(obj, "nextCursor");
    // Keys are account ids as decimal text. A key that does not parse as a number, or a value that
    // is not text, is skipped without error, and an accounts entry that is not an object is
    // ignored. Keys such as "5" and "05" parse to the same id, so the later one replaces the
    // earlier.
    if (const JsonValue* names = kjson::find(obj, "accounts"); names && kjson::isObject(*names)) {
        for (auto it = names->MemberBegin(); it != names->MemberEnd(); ++it) {
            bool isId = false;
            const qint64 id =
                QString::fromUtf8(it->name.GetString(), it->name.GetStringLength()).toLongLong(&isId);
            if (isId && it->value.IsString())
                page.accounts.insert(id,
                                     QString::fromUtf8(it->value.GetString(), it->value.GetStringLength()));
        }
    }
    return page;
}

UserEvent UserEvent::read(const JsonValue& o) {
    UserEvent e;
    e.recordedAt = kjson::optionalDate(o, "recordedAt");
    e.kind = kjson::requiredText(o, "kind");
    e.address = kjson::textOr(o, "address");
    return e;
}

void UserEvent::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("recordedAt").value(recordedAt);
    out.key("kind").value(kind);
    out.key("address").value(address);
    out.endObject();
}

void AuditTrailParams::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("tenantID").value(tenantID);
    out.key("fromDate").value(fromDate);
    out.key("toDate").value(toDate);
    out.key("entity").value(entity);
    out.key("entityID").value(entityID);
    out.key("voucherID").value(voucherID);
    out.key("cursor").value(cursor);
    out.key("pageSize").value(pageSize);
    out.endObject();
}
