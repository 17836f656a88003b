#pragma once

// The business that owns the books.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class Person;
class AccountingFiscalYear;

class Tenant : public Mapable {
public:
    int tenantID = 0;
    std::optional<QString> name;
    std::optional<QDateTime> startDateTime;
    std::optional<QDateTime> endDateTime;
    std::optional<QString> description;
    std::shared_ptr<Person> person;
    std::optional<QList<std::shared_ptr<AccountingFiscalYear>>> accountingFiscalYears;

    KEZ_JSON_READERS(Tenant)
    void writeJson(JsonWriter& out) const override;
};
