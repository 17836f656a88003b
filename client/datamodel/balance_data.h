/*
 * Holds one balance sheet row and derives the row's net position from its two sums.
 */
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
    qint64 sumDebit = 0;  // whole rials
    qint64 sumCredit = 0;
    int fiscalYearID = 0;
    int tenantID = 0;
    int groupEntityType = 0;
    int accountGroupCode = 0;
    QString accountGroupName;
    bool isLeaf = false;

    KEZ_JSON_READERS(BalanceData)
    void writeJson(JsonWriter& out) const override;

    // At most one remainder is nonzero: debit 500 and credit 200 give 300 and 0, so balance() is
    // 300. The reverse gives balance() -300, and equal sums give 0 throughout.
    qint64 remainingDebit() const { return sumDebit > sumCredit ? sumDebit - sumCredit : 0; }
    qint64 remainingCredit() const { return sumCredit > sumDebit ? sumCredit - sumDebit : 0; }
    qint64 balance() const { return remainingDebit() - remainingCredit(); }
};
