#pragma once

// One account row of a balance sheet reply.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class BalanceData : public Mapable {
public:
    int accountID = 0;
    QString accountCode;
    QString accountName;
    std::optional<QString> accountDescription;
    double sumDebit = 0.0;
    double sumCredit = 0.0;
    int fiscalYearID = 0;
    int tenantID = 0;
    int groupEntityType = 0;
    int accountGroupCode = 0;
    QString accountGroupName;
    bool isLeaf = false;

    KEZ_JSON_READERS(BalanceData)
    void writeJson(JsonWriter& out) const override;

    double remainingDebit() const { return sumDebit > sumCredit ? sumDebit - sumCredit : 0.0; }
    double remainingCredit() const { return sumCredit > sumDebit ? sumCredit - sumDebit : 0.0; }
    double balance() const { return remainingDebit() - remainingCredit(); }
};
