#pragma once

// One debit or credit line of a voucher.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class AccountingVoucher;
class AccountingCode;

class AccountingVoucherLine : public Mapable {
public:
    int voucherLineID = 0;
    int voucherID = 0;
    int lineNumber = 0;
    int accountID = 0;
    std::optional<QString> lineDescription;
    qint64 debit = 0;  // whole rials
    qint64 credit = 0;
    std::optional<QDateTime> lineDateTime;
    std::optional<int> referToLineGroup;
    std::optional<int> linePointId;
    std::shared_ptr<AccountingVoucher> accountingVoucher;
    std::shared_ptr<AccountingCode> accountingCode;

    KEZ_JSON_READERS(AccountingVoucherLine)
    void writeJson(JsonWriter& out) const override;

    // The JSON form with "accountName" added: the body of the line calls.
    void writeMap(JsonWriter& out) const;
    QByteArray toMapText() const;
    QJsonObject toMap() const;
    // A new line of a voucher.
    static AccountingVoucherLine getVoucherLine(int voucherID, int lineNumber);
};
