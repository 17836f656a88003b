#include "datamodel/month_report.h"

#include <cmath>

namespace {

// Whole rials arrive as JSON numbers; every amount of a book fits a double
// exactly (below 2^53).
qint64 rials(const JsonValue& o, const char* key) {
    return std::llround(kjson::requiredReal(o, key));
}

ReportSums readSums(const JsonValue& o, const char* debit, const char* credit) {
    return {rials(o, debit), rials(o, credit)};
}

std::optional<ReportSums> optionalSums(const JsonValue& o, const char* key) {
    const JsonValue* v = kjson::find(o, key);
    if (!v || kjson::isNull(*v)) return std::nullopt;
    return readSums(kjson::requireObject(*v, key), "debit", "credit");
}

// A net amount on its side: (debit, credit).
std::pair<qint64, qint64> onItsSide(qint64 net) {
    return net >= 0 ? std::pair{net, qint64{0}} : std::pair{qint64{0}, -net};
}

}  // namespace

void MonthReportParams::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("fromDate").value(fromDate);
    out.key("toDate").value(toDate);
    out.key("fromNumber").value(fromNumber);
    out.key("toNumber").value(toNumber);
    out.key("voucherType").value(voucherType);
    out.key("voucherState").value(voucherState);
    out.key("tenantID").value(tenantID);
    out.key("level").value(level);
    out.key("includeEmptyCodes").value(includeEmptyCodes);
    out.key("accountID").value(accountID);
    out.key("groupCode").value(groupCode);
    out.key("cursor").value(cursor);
    out.key("pageSize").value(pageSize);
    if (by) out.key("by").value(*by);
    out.endObject();
}

MonthReportParams MonthReportParams::fromBrowse(const AccountBrowsPayloadParams& browse) {
    MonthReportParams params;
    params.fromDate = browse.fromDate;
    params.toDate = browse.toDate;
    params.fromNumber = browse.fromNumber;
    params.toNumber = browse.toNumber;
    params.voucherType = browse.voucherType;
    params.voucherState = browse.voucherState;
    params.tenantID = browse.tenantID;
    params.includeEmptyCodes = browse.includeEmptyCodes;
    return params;
}

TrialBalanceRow TrialBalanceRow::read(const JsonValue& o) {
    TrialBalanceRow r;
    r.level = kjson::requiredInt(o, "level");
    r.id = kjson::requiredInt(o, "id");
    r.parentID = kjson::intOr(o, "parentID", 0);
    r.code = kjson::requiredText(o, "code");
    r.fullCode = kjson::requiredText(o, "fullCode");
    r.name = kjson::requiredText(o, "name");
    r.fullName = kjson::requiredText(o, "fullName");
    r.groupCode = kjson::intOr(o, "groupCode", 0);
    r.entityType = kjson::intOr(o, "entityType", 0);
    r.hasChild = kjson::boolOr(o, "hasChild", false);
    r.opening = readSums(o, "openingDebit", "openingCredit");
    r.turnover = readSums(o, "debit", "credit");
    return r;
}

void TrialBalanceRow::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("level").value(level);
    out.key("id").value(id);
    out.key("parentID").value(parentID);
    out.key("code").value(code);
    out.key("fullCode").value(fullCode);
    out.key("name").value(name);
    out.key("fullName").value(fullName);
    out.key("groupCode").value(groupCode);
    out.key("entityType").value(entityType);
    out.key("hasChild").value(hasChild);
    out.key("openingDebit").value(opening.debit);
    out.key("openingCredit").value(opening.credit);
    out.key("debit").value(turnover.debit);
    out.key("credit").value(turnover.credit);
    out.endObject();
}

bool TrialForms::isForm(int columns) {
    return columns == 2 || columns == 4 || columns == 6 || columns == 8;
}

QList<qint64> TrialForms::columns(const TrialBalanceRow& row, int form) {
    const auto [openD, openC] = onItsSide(row.opening.debit - row.opening.credit);
    const qint64 cumD = openD + row.turnover.debit;
    const qint64 cumC = openC + row.turnover.credit;
    const auto [balD, balC] = onItsSide(cumD - cumC);
    switch (form) {
        case 2:
            return {balD, balC};
        case 4:
            return {row.turnover.debit, row.turnover.credit, balD, balC};
        case 6:
            return {openD, openC, row.turnover.debit, row.turnover.credit, balD, balC};
        default:
            return {openD, openC, row.turnover.debit, row.turnover.credit, cumD, cumC, balD, balC};
    }
}

QList<qint64> TrialForms::totals(const QList<std::shared_ptr<TrialBalanceRow>>& rows, int form) {
    QList<qint64> out(form == 2 || form == 4 || form == 6 ? form : 8, 0);
    for (const auto& row : rows) {
        const auto c = columns(*row, form);
        for (qsizetype i = 0; i < c.size(); ++i) out[i] += c[i];
    }
    return out;
}

qint64 TrialForms::difference(const QList<qint64>& totals) {
    for (qsizetype i = 0; i + 1 < totals.size(); i += 2) {
        if (totals[i] != totals[i + 1]) return totals[i] - totals[i + 1];
    }
    return 0;
}

LedgerLine LedgerLine::read(const JsonValue& o) {
    LedgerLine r;
    r.voucherID = kjson::requiredInt(o, "voucherID");
    r.voucherNumber = rials(o, "voucherNumber");
    r.voucherType = kjson::intOr(o, "voucherType", 0);
    r.fiscalYearID = kjson::intOr(o, "fiscalYearID", 0);
    r.voucherDateTime = kjson::optionalDate(o, "voucherDateTime");
    r.voucherDescription = kjson::textOr(o, "voucherDescription");
    r.voucherLineID = kjson::requiredInt(o, "voucherLineID");
    r.lineNumber = kjson::intOr(o, "lineNumber", 0);
    r.lineDescription = kjson::textOr(o, "lineDescription");
    r.accountID = kjson::intOr(o, "accountID", 0);
    r.accountCode = kjson::textOr(o, "accountCode");
    r.accountName = kjson::textOr(o, "accountName");
    r.accountFullCode = kjson::textOr(o, "accountFullCode", r.accountCode);
    r.accountFullName = kjson::textOr(o, "accountFullName", r.accountName);
    r.debit = rials(o, "debit");
    r.credit = rials(o, "credit");
    r.balance = kjson::find(o, "balance") ? rials(o, "balance") : 0;
    return r;
}

void LedgerLine::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("voucherID").value(voucherID);
    out.key("voucherNumber").value(voucherNumber);
    out.key("voucherType").value(voucherType);
    out.key("fiscalYearID").value(fiscalYearID);
    out.key("voucherDateTime").value(voucherDateTime);
    out.key("voucherDescription").value(voucherDescription);
    out.key("voucherLineID").value(voucherLineID);
    out.key("lineNumber").value(lineNumber);
    out.key("lineDescription").value(lineDescription);
    out.key("accountID").value(accountID);
    out.key("accountCode").value(accountCode);
    out.key("accountName").value(accountName);
    out.key("accountFullCode").value(accountFullCode);
    out.key("accountFullName").value(accountFullName);
    out.key("debit").value(debit);
    out.key("credit").value(credit);
    out.key("balance").value(balance);
    out.endObject();
}

namespace {
constexpr std::pair<GeneralLedgerRow::Kind, const char*> kRowKinds[] = {
    {GeneralLedgerRow::Kind::opening, "opening"},
    {GeneralLedgerRow::Kind::movement, "movement"},
    {GeneralLedgerRow::Kind::closing, "closing"},
};
}  // namespace

GeneralLedgerRow GeneralLedgerRow::read(const JsonValue& o) {
    GeneralLedgerRow r;
    const QString kind = kjson::requiredText(o, "kind");
    bool known = false;
    for (const auto& [value, name] : kRowKinds) {
        if (kind == QLatin1String(name)) {
            r.kind = value;
            known = true;
        }
    }
    if (!known) kjson::fail("kind", "opening, movement or closing is required");
    r.accountID = kjson::requiredInt(o, "accountID");
    r.accountCode = kjson::textOr(o, "accountCode");
    r.accountName = kjson::textOr(o, "accountName");
    r.voucherID = kjson::intOr(o, "voucherID", 0);
    r.voucherNumber = kjson::find(o, "voucherNumber") ? rials(o, "voucherNumber") : 0;
    r.voucherType = kjson::intOr(o, "voucherType", 0);
    r.voucherDateTime = kjson::optionalDate(o, "voucherDateTime");
    r.description = kjson::textOr(o, "description");
    r.debit = rials(o, "debit");
    r.credit = rials(o, "credit");
    r.balance = rials(o, "balance");
    return r;
}

void GeneralLedgerRow::writeJson(JsonWriter& out) const {
    out.beginObject();
    for (const auto& [value, name] : kRowKinds)
        if (value == kind) out.key("kind").value(QString::fromLatin1(name));
    out.key("accountID").value(accountID);
    out.key("accountCode").value(accountCode);
    out.key("accountName").value(accountName);
    out.key("voucherID").value(voucherID);
    out.key("voucherNumber").value(voucherNumber);
    out.key("voucherType").value(voucherType);
    out.key("voucherDateTime").value(voucherDateTime);
    out.key("description").value(description);
    out.key("debit").value(debit);
    out.key("credit").value(credit);
    out.key("balance").value(balance);
    out.endObject();
}

ProfitLossRow ProfitLossRow::read(const JsonValue& o) {
    ProfitLossRow r;
    r.id = kjson::requiredInt(o, "id");
    r.level = kjson::intOr(o, "level", 1);
    r.parentID = kjson::intOr(o, "parentID", 0);
    r.code = kjson::requiredText(o, "code");
    r.fullCode = kjson::requiredText(o, "fullCode");
    r.name = kjson::requiredText(o, "name");
    r.fullName = kjson::requiredText(o, "fullName");
    r.entityType = kjson::requiredInt(o, "entityType");
    r.sums = readSums(o, "debit", "credit");
    r.amount = rials(o, "amount");
    return r;
}

void ProfitLossRow::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("id").value(id);
    out.key("level").value(level);
    out.key("parentID").value(parentID);
    out.key("code").value(code);
    out.key("fullCode").value(fullCode);
    out.key("name").value(name);
    out.key("fullName").value(fullName);
    out.key("entityType").value(entityType);
    out.key("debit").value(sums.debit);
    out.key("credit").value(sums.credit);
    out.key("amount").value(amount);
    out.endObject();
}

TrialBalance readTrialBalance(const JsonValue& obj) {
    TrialBalance t;
    t.level = kjson::intOr(obj, "level", 1);
    t.rows = kjson::listOrEmpty<TrialBalanceRow>(obj, "rows");
    t.opening = optionalSums(obj, "opening").value_or(ReportSums{});
    t.turnover = optionalSums(obj, "turnover").value_or(ReportSums{});
    return t;
}

LedgerPage readLedgerPage(const JsonValue& obj) {
    LedgerPage p;
    p.lines = kjson::listOrEmpty<LedgerLine>(obj, "lines");
    p.nextCursor = kjson::optionalText(obj, "nextCursor");
    p.opening = optionalSums(obj, "opening");
    p.totals = optionalSums(obj, "totals");
    return p;
}

JournalPage readJournalPage(const JsonValue& obj) {
    JournalPage p;
    p.lines = kjson::listOrEmpty<LedgerLine>(obj, "lines");
    p.nextCursor = kjson::optionalText(obj, "nextCursor");
    p.totals = optionalSums(obj, "totals");
    if (const JsonValue* count = kjson::find(obj, "voucherCount"); count && !kjson::isNull(*count))
        p.voucherCount = rials(obj, "voucherCount");
    return p;
}

GeneralLedgerPage readGeneralLedgerPage(const JsonValue& obj) {
    GeneralLedgerPage p;
    p.rows = kjson::listOrEmpty<GeneralLedgerRow>(obj, "rows");
    p.nextCursor = kjson::optionalText(obj, "nextCursor");
    return p;
}

ProfitLoss readProfitLoss(const JsonValue& obj) {
    ProfitLoss p;
    p.level = kjson::intOr(obj, "level", 1);
    p.rows = kjson::listOrEmpty<ProfitLossRow>(obj, "rows");
    p.income = rials(obj, "income");
    p.expense = rials(obj, "expense");
    p.net = rials(obj, "net");
    return p;
}
