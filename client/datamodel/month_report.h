#pragma once

// The records of the month-end reports: the request of each, the trial
// balance with its opening and turnover per row, the ledger card's pages and
// the profit and loss statement. Money is whole rials.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/account_brows_payload_params.h"
#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

struct ReportSums {
    qint64 debit = 0;
    qint64 credit = 0;
    friend bool operator==(const ReportSums&, const ReportSums&) = default;
};

// The body of a report request: the account review's filters, then what the
// report itself asks.
class MonthReportParams : public Mapable {
public:
    std::optional<QDateTime> fromDate;
    std::optional<QDateTime> toDate;
    std::optional<qint64> fromNumber;
    std::optional<qint64> toNumber;
    QList<int> voucherType;
    bool voucherState = false;
    int tenantID = 0;
    std::optional<int> level;
    bool includeEmptyCodes = false;
    std::optional<int> accountID;  // the ledger card of an account
    std::optional<int> groupCode;  // or of a group
    std::optional<QString> cursor;
    std::optional<int> pageSize;
    std::optional<QString> by;  // the general ledger: "day" or "voucher"

    void writeJson(JsonWriter& out) const override;
    friend bool operator==(const MonthReportParams&, const MonthReportParams&) = default;

    // The same filters as an account review request (its list and level aside).
    static MonthReportParams fromBrowse(const AccountBrowsPayloadParams& browse);
};

class TrialBalanceRow : public Mapable {
public:
    int level = 0;  // 0: an account group
    int id = 0;     // the account id, or the group code at level 0
    int parentID = 0;
    QString code;
    QString fullCode;
    QString name;
    QString fullName;
    int groupCode = 0;
    int entityType = 0;
    bool hasChild = false;
    ReportSums opening;
    ReportSums turnover;

    KEZ_JSON_READERS(TrialBalanceRow)
    void writeJson(JsonWriter& out) const override;
};

struct TrialBalance {
    int level = 1;
    QList<std::shared_ptr<TrialBalanceRow>> rows;
    ReportSums opening;
    ReportSums turnover;
};

// The column forms of the trial balance: 2 (balance), 4 (turnover, balance),
// 6 (opening, turnover, balance), 8 (opening, turnover, cumulative, balance).
// Each pair is debit then credit; an opening and a balance are shown on their
// side only.
namespace TrialForms {
inline constexpr int kForms[] = {2, 4, 6, 8};
bool isForm(int columns);
QList<qint64> columns(const TrialBalanceRow& row, int form);
// The column sums of the rows.
QList<qint64> totals(const QList<std::shared_ptr<TrialBalanceRow>>& rows, int form);
// Debit less credit of the first pair of totals that does not balance; 0
// when every pair does.
qint64 difference(const QList<qint64>& totals);
}  // namespace TrialForms

class LedgerLine : public Mapable {
public:
    int voucherID = 0;
    qint64 voucherNumber = 0;
    int voucherType = 0;
    int fiscalYearID = 0;
    std::optional<QDateTime> voucherDateTime;
    QString voucherDescription;
    int voucherLineID = 0;
    int lineNumber = 0;
    QString lineDescription;
    int accountID = 0;
    QString accountCode;
    QString accountName;
    QString accountFullCode;  // the journal: codes from level 1 down, "1/02/001"
    QString accountFullName;
    qint64 debit = 0;
    qint64 credit = 0;
    qint64 balance = 0;  // running, debit less credit (none in the journal)

    KEZ_JSON_READERS(LedgerLine)
    void writeJson(JsonWriter& out) const override;
};

struct LedgerPage {
    QList<std::shared_ptr<LedgerLine>> lines;
    std::optional<QString> nextCursor;
    std::optional<ReportSums> opening;  // first page only
    std::optional<ReportSums> totals;   // first page only
};

// A page of the journal book: counted lines in date and voucher order.
struct JournalPage {
    QList<std::shared_ptr<LedgerLine>> lines;
    std::optional<QString> nextCursor;
    std::optional<ReportSums> totals;    // first page only
    std::optional<qint64> voucherCount;  // first page only
};

// A row of the general ledger book: a level-1 account's opening, one of its
// movements summed by day or by voucher, or its closing.
class GeneralLedgerRow : public Mapable {
public:
    enum class Kind { opening, movement, closing };
    Kind kind = Kind::movement;
    int accountID = 0;
    QString accountCode;
    QString accountName;
    int voucherID = 0;  // 0 by day
    qint64 voucherNumber = 0;
    int voucherType = 0;
    std::optional<QDateTime> voucherDateTime;  // the voucher's, or the day's midnight
    QString description;
    qint64 debit = 0;
    qint64 credit = 0;
    qint64 balance = 0;  // running, debit less credit

    KEZ_JSON_READERS(GeneralLedgerRow)
    void writeJson(JsonWriter& out) const override;
};

struct GeneralLedgerPage {
    QList<std::shared_ptr<GeneralLedgerRow>> rows;
    std::optional<QString> nextCursor;
};

class ProfitLossRow : public Mapable {
public:
    int id = 0;
    int level = 1;
    int parentID = 0;
    QString code;
    QString fullCode;
    QString name;
    QString fullName;
    int entityType = 0;  // 31 revenue, 32 expense
    ReportSums sums;
    qint64 amount = 0;  // revenue: credit - debit; expense: debit - credit

    KEZ_JSON_READERS(ProfitLossRow)
    void writeJson(JsonWriter& out) const override;
};

struct ProfitLoss {
    int level = 1;
    QList<std::shared_ptr<ProfitLossRow>> rows;
    qint64 income = 0;
    qint64 expense = 0;
    qint64 net = 0;
};

// Readers of the replies' objects.
TrialBalance readTrialBalance(const JsonValue& obj);
LedgerPage readLedgerPage(const JsonValue& obj);
ProfitLoss readProfitLoss(const JsonValue& obj);
JournalPage readJournalPage(const JsonValue& obj);
GeneralLedgerPage readGeneralLedgerPage(const JsonValue& obj);
