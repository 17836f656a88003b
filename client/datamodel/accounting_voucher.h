#pragma once

// A voucher header with one page of its lines, the total line count and
// the debit and credit totals over all lines. Certified while
// certainedDateTime is present.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class PointSimpleData;
class AccountingVoucherLine;

class AccountingVoucher : public Mapable {
public:
    std::optional<int> voucherID;
    int voucherNumber = 0;
    int tenantID = 0;
    int fiscalYearID = 0;
    std::optional<bool> voucherCreatorType;
    std::optional<QString> description;
    std::optional<QString> longDescription;
    std::optional<int> voucherType;
    std::optional<bool> reality;
    std::optional<int> voucherOwner;
    std::optional<int> createdPointId;
    std::optional<int> certainedPointId;
    std::optional<int> deletedPointId;
    std::optional<QDateTime> voucherDateTime;
    std::optional<QDateTime> certainedDateTime;
    std::optional<QDateTime> createdDateTime;
    std::optional<QDateTime> deletedDateTime;
    std::shared_ptr<PointSimpleData> createdPointData;
    std::shared_ptr<PointSimpleData> certainedPointData;
    std::shared_ptr<PointSimpleData> deletedPointData;
    QList<std::shared_ptr<AccountingVoucherLine>> accountingVoucherLines;
    std::optional<int> accountingVoucherLinesCount;
    std::optional<qint64> sumCredit;  // whole rials; required when read, none in a voucher built by the form
    std::optional<qint64> sumDebit;
    // Read only: the lock day of its book that keeps it as it is.
    std::optional<QDate> lockDate;

    KEZ_JSON_READERS(AccountingVoucher)
    void writeJson(JsonWriter& out) const override;

    bool isCertained() const { return certainedDateTime.has_value(); }
    bool isLocked() const { return lockDate.has_value(); }
    // The empty voucher of a new, unsaved voucher (number 1, dated now).
    static AccountingVoucher getVoucher();
};
