#pragma once

// The records of closing a book's year: what the closing would write (each
// account's balance before and after, the three vouchers' counts and totals,
// what stands in the way), what it wrote, and the request of the closing,
// reopening and lock calls. Money is whole rials, debit minus credit.

#include <QDate>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/accounting_fiscal_year.h"
#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class ClosingBalanceRow : public Mapable {
public:
    int accountID = 0;
    QString fullCode;
    QString fullName;
    bool temporary = false;  // income or expense: closed into the result account
    qint64 before = 0;       // its balance in the book
    qint64 after = 0;        // once income and expense are closed: what the next book opens with

    KEZ_JSON_READERS(ClosingBalanceRow)
    void writeJson(JsonWriter& out) const override;
};

// A voucher in the way of the closing: neither certified nor voided.
class UncertifiedVoucher : public Mapable {
public:
    int voucherID = 0;
    qint64 voucherNumber = 0;

    KEZ_JSON_READERS(UncertifiedVoucher)
    void writeJson(JsonWriter& out) const override;
};

class ClosingResultAccount : public Mapable {
public:
    int accountID = 0;
    QString fullCode;
    QString fullName;

    KEZ_JSON_READERS(ClosingResultAccount)
    void writeJson(JsonWriter& out) const override;
};

// One of the vouchers the closing makes.
class PlannedVoucher : public Mapable {
public:
    int voucherType = 0;  // 5 closing of accounts, 7 final closing, 2 opening
    std::optional<QDateTime> voucherDateTime;
    QString description;
    int lineCount = 0;
    qint64 debit = 0;
    qint64 credit = 0;

    KEZ_JSON_READERS(PlannedVoucher)
    void writeJson(JsonWriter& out) const override;
};

struct BookClosingPreview {
    std::shared_ptr<AccountingFiscalYear> fiscalYear;
    std::shared_ptr<AccountingFiscalYear> nextFiscalYear;            // fiscalYearID 0: made by the closing
    QList<std::shared_ptr<UncertifiedVoucher>> uncertifiedVouchers;  // the first of them, by number
    qint64 uncertifiedCount = 0;
    QList<std::shared_ptr<ClosingResultAccount>> resultAccounts;
    std::optional<int> resultAccountID;
    QList<std::shared_ptr<ClosingBalanceRow>> balances;
    QList<std::shared_ptr<PlannedVoucher>> vouchers;  // none while nothing can be closed into

    bool canClose() const { return uncertifiedCount == 0 && !vouchers.isEmpty(); }
};
BookClosingPreview readBookClosingPreview(const JsonValue& obj);

struct BookClosingDone {
    std::shared_ptr<AccountingFiscalYear> fiscalYear;
    std::shared_ptr<AccountingFiscalYear> nextFiscalYear;
    std::optional<int> closingVoucherID;
    std::optional<int> finalVoucherID;
    std::optional<int> openingVoucherID;
};
BookClosingDone readBookClosingDone(const JsonValue& obj);

// The body of the closing preview, close, reopen and lock calls.
class BookClosingRequest : public Mapable {
public:
    int tenantID = 0;
    int fiscalYearID = 0;
    std::optional<int> resultAccountID;
    std::optional<QDate> lockDate;  // none: unlock

    void writeJson(JsonWriter& out) const override;
};
