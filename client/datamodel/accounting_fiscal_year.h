#pragma once

// An accounting book: a named span of dates of one tenant.
// Equality is identity: hold it in a std::shared_ptr and compare pointers.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class AccountingFiscalYear : public Mapable {
public:
    int fiscalYearID = 0;
    int tenantID = 0;
    QString name;
    QString description;
    std::optional<QDateTime> startDate;  // none until set; startDateOrNow() fixes it
    std::optional<QDateTime> endDate;
    // Read only (a save does not send them): the day up to which its
    // vouchers are locked, and whether a year-end closing closed it.
    std::optional<QDate> lockDate;
    bool closed = false;

    KEZ_JSON_READERS(AccountingFiscalYear)
    void writeJson(JsonWriter& out) const override;

    // The start and end dates; a record without one takes the current local
    // date-time the first time it is asked, and keeps it.
    QDateTime startDateOrNow();
    QDateTime endDateOrNow();
};
