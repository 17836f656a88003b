#pragma once

// One account with its summed debit and credit, a row of a browse reply.
// Rows compare by identity: hold them in std::shared_ptr.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class AccountBrows : public Mapable {
public:
    int accountingCode = 0;
    QString accountCode;
    QString accountName;
    std::optional<QString> accountDescription;
    bool hasChild = false;
    QString fullAccountCode;
    QString fullAccountName;
    std::optional<int> parentTypeCode;
    std::optional<QString> parentAccountCode;
    std::optional<QString> parentAccountName;
    qint64 sumDebit = 0;  // whole rials
    qint64 sumCredit = 0;

    KEZ_JSON_READERS(AccountBrows)
    void writeJson(JsonWriter& out) const override;
};
