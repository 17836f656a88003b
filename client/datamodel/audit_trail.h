#pragma once

// The audit trail of a company as the server keeps it: who changed what and
// when, and each changed field's value before and after.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

// A changed field: its values as text (a number in digits, a date-time in ISO
// form, "true" or "false"); none where the field had no value (a record added
// has none before, one removed none after).
struct AuditFieldChange {
    QString field;
    std::optional<QString> before;
    std::optional<QString> after;
    friend bool operator==(const AuditFieldChange&, const AuditFieldChange&) = default;
};

class AuditRecord : public Mapable {
public:
    qint64 recordID = 0;
    std::optional<QDateTime> recordedAt;
    std::optional<int> userID;
    QString username;
    QString address;
    QString kind;    // "voucher.certify": the entity, a dot, what happened
    QString entity;  // "voucher", "line", "account", "group", "book", ...
    std::optional<qint64> entityID;
    std::optional<int> voucherID;         // the voucher of a voucher or line change
    std::optional<qint64> voucherNumber;  // and its number and book
    std::optional<int> fiscalYearID;
    QList<AuditFieldChange> changes;

    KEZ_JSON_READERS(AuditRecord)
    void writeJson(JsonWriter& out) const override;
    friend bool operator==(const AuditRecord&, const AuditRecord&) = default;
};

struct AuditTrailPage {
    QList<std::shared_ptr<AuditRecord>> records;
    // "1/01/001 صندوق" for every account id the records' changes name.
    QHash<qint64, QString> accounts;
    std::optional<QString> nextCursor;
};
AuditTrailPage readAuditTrailPage(const JsonValue& obj);

// One of the signed-in user's own events: a sign-in, a failed sign-in under
// the user's name, a password change.
class UserEvent : public Mapable {
public:
    std::optional<QDateTime> recordedAt;
    QString kind;  // "user.signin", "user.signin_failed", "user.password"
    QString address;

    KEZ_JSON_READERS(UserEvent)
    void writeJson(JsonWriter& out) const override;
    friend bool operator==(const UserEvent&, const UserEvent&) = default;
};

// What a page of the trail is asked for; every filter may be left out.
class AuditTrailParams : public Mapable {
public:
    int tenantID = 0;
    std::optional<QDateTime> fromDate;
    std::optional<QDateTime> toDate;
    std::optional<QString> entity;
    std::optional<qint64> entityID;
    std::optional<int> voucherID;
    std::optional<QString> cursor;
    int pageSize = 100;

    void writeJson(JsonWriter& out) const override;
    friend bool operator==(const AuditTrailParams&, const AuditTrailParams&) = default;
};
