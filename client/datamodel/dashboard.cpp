/*
 * Reads the dashboard figures from the server's JSON, and writes the two request bodies: one asks
 * for the figures, the other saves the company's chosen accounts. readDashboardFigures fills each
 * nested list through the row types' read methods. Only after that does it check the current-month
 * index against the months it has just read, so that order must stay. accountsOf filters the
 * accounts already read by kind, and its result shares the same shared_ptr objects as the accounts
 * list.
 */
#include "datamodel/dashboard.h"

#include "datamodel/json_write.h"

using namespace Qt::StringLiterals;

DashboardAccount DashboardAccount::read(const JsonValue& o) {
    DashboardAccount a;
    a.kind = kjson::requiredText(o, "kind");
    a.accountID = kjson::requiredInt(o, "accountID");
    a.fullCode = kjson::textOr(o, "fullCode");
    a.name = kjson::textOr(o, "name");
    return a;
}

void DashboardAccount::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("kind").value(kind);
    out.key("accountID").value(accountID);
    out.key("fullCode").value(fullCode);
    out.key("name").value(name);
    out.endObject();
}

DashboardMonth DashboardMonth::read(const JsonValue& o) {
    DashboardMonth m;
    m.year = kjson::requiredInt(o, "year");
    m.month = kjson::requiredInt(o, "month");
    // Range check after the read: 13 or 0 passes requiredInt but fails here, under the bare key
    // "month".
    if (m.month < 1 || m.month > 12) kjson::fail("month", "a month from 1 to 12 is required");
    m.fromDate = kjson::optionalDate(o, "fromDate");
    m.toDate = kjson::optionalDate(o, "toDate");
    m.income = kjson::requiredRials(o, "income");
    m.expense = kjson::requiredRials(o, "expense");
    // An absent or null cash stays none rather than 0, so a missing figure and a zero balance
    // remain different.
    m.cash = kjson::optionalRials(o, "cash");
    return m;
}

void DashboardMonth::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("year").value(year);
    out.key("month").value(month);
    out.key("fromDate").value(fromDate);
    out.key("toDate").value(toDate);
    out.key("income").value(income);
    out.key("expense").value(expense);
    out.key("cash").value(cash);
    out.endObject();
}

DashboardVoucher DashboardVoucher::read(const JsonValue& o) {
    DashboardVoucher v;
    v.voucherID = kjson::requiredInt(o, "voucherID");
    v.voucherNumber = kjson::requiredRials(o, "voucherNumber");
    v.voucherDateTime = kjson::optionalDate(o, "voucherDateTime");
    v.description = kjson::textOr(o, "description");
    v.total = kjson::requiredRials(o, "total");
    // An absent or null flag reads as false, while a non-boolean value still throws.
    v.certified = kjson::boolOr(o, "certified", false);
    return v;
}

void DashboardVoucher::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("voucherID").value(voucherID);
    out.key("voucherNumber").value(voucherNumber);
    out.key("voucherDateTime").value(voucherDateTime);
    out.key("description").value(description);
    out.key("total").value(total);
    out.key("certified").value(certified);
    out.endObject();
}

QList<std::shared_ptr<DashboardAccount>> DashboardFigures::accountsOf(const QString& kind) const {
    QList<std::shared_ptr<DashboardAccount>> out;
    // The kind must match exactly, since QString equality is case-sensitive. Matches keep their
    // order in accounts, and an unknown kind yields an empty list.
    for (const auto& a : accounts)
        if (a->kind == kind) out.append(a);
    return out;
}

DashboardFigures readDashboardFigures(const JsonValue& obj) {
    DashboardFigures f;
    f.accounts = kjson::listOrEmpty<DashboardAccount>(obj, "accounts");
    f.cash = kjson::optionalRials(obj, "cash");
    f.receivable = kjson::optionalRials(obj, "receivable");
    f.payable = kjson::optionalRials(obj, "payable");
    f.income = kjson::requiredRials(obj, "income");
    f.expense = kjson::requiredRials(obj, "expense");
    f.net = kjson::requiredRials(obj, "net");
    // An absent or null count of uncertified vouchers reads as 0 instead of failing the whole
    // read.
    f.uncertified = kjson::rialsOr(obj, "uncertified", 0);
    f.months = kjson::listOrEmpty<DashboardMonth>(obj, "months");
    // An absent index defaults to -1. A non-integer value still throws.
    f.currentMonth = kjson::intOr(obj, "currentMonth", -1);
    // An index that does not point into months is reset to -1 rather than failing the read. With
    // 12 months, 11 is kept, 12 becomes -1 and -5 becomes -1.
    if (f.currentMonth < -1 || f.currentMonth >= f.months.size()) f.currentMonth = -1;
    f.latest = kjson::listOrEmpty<DashboardVoucher>(obj, "latest");
    return f;
}

void DashboardParams::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("tenantID").value(tenantID);
    out.key("today").value(today);
    out.endObject();
}

void DashboardAccountsChoice::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("tenantID").value(tenantID);
    out.key("cash").value(cash);
    out.key("receivable").value(receivable);
    out.key("payable").value(payable);
    out.endObject();
}
