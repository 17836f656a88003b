#pragma once

// An accounting book: a named span of dates of one tenant.
// Equality is identity: hold it in a std::shared_ptr and compare pointers.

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

    KEZ_JSON_READERS(AccountingFiscalYear)
    void writeJson(JsonWriter& out) const override;

    // The start and end dates; a record without one takes the current local
    // date-time the first time it is asked, and keeps it.
    QDateTime startDateOrNow();
    QDateTime endDateOrNow();
};
