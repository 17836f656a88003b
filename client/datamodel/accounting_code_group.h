#pragma once

// An account group: classifies accounts by the statement they belong to.
// Equality is identity: hold it in a std::shared_ptr and compare pointers.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class AccountingCode;

class AccountingCodeGroup : public Mapable {
public:
    int code = 0;
    int tenantID = 0;
    QString accountGroupName;
    int entityType = 0;
    QString description;
    std::optional<QList<std::shared_ptr<AccountingCode>>> accountingCodes =
        QList<std::shared_ptr<AccountingCode>>{};  // written as one JSON text

    KEZ_JSON_READERS(AccountingCodeGroup)
    void writeJson(JsonWriter& out) const override;

    // The same group with another entity type (none keeps it) and no accounts.
    AccountingCodeGroup copyWith(std::optional<int> newEntityType = std::nullopt) const;
};
