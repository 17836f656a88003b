/*
 * Converts the book-closing records between their JSON form and the client's types. Each row type
 * has a static read that pulls its keys through the kjson helpers, and a writeJson that emits the
 * same key names. The preview and done results have a reader here and no writer, and the request
 * has a writer and no reader. The required helpers throw JsonFormatError naming the key when a
 * value is missing, null or of the wrong kind, so a read never yields a half-filled row. Amounts
 * and counts of type qint64 go through the rials readers, which accept only whole numbers.
 */
#include "datamodel/book_closing.h"

#include "datamodel/json_write.h"

ClosingBalanceRow ClosingBalanceRow::read(const JsonValue& o) {
    ClosingBalanceRow r;
    r.accountID = kjson::requiredInt(o, "accountID");
    r.fullCode = kjson::requiredText(o, "fullCode");
    r.fullName = kjson::requiredText(o, "fullName");
    r.temporary = kjson::requiredBool(o, "temporary");
    // Rials reading keeps every integer literal that fits in qint64 exactly. A number written with
    // a fraction or exponent is accepted only if it is whole and no larger than 2^53.
    r.before = kjson::requiredRials(o, "before");
    r.after = kjson::requiredRials(o, "after");
    return r;
}

void ClosingBalanceRow::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("accountID").value(accountID);
    out.key("fullCode").value(fullCode);
    out.key("fullName").value(fullName);
    out.key("temporary").value(temporary);
    out.key("before").value(before);
    out.key("after").value(after);
    out.endObject();
}

UncertifiedVoucher UncertifiedVoucher::read(const JsonValue& o) {
    UncertifiedVoucher r;
    r.voucherID = kjson::requiredInt(o, "voucherID");
    // The number is read as a whole-rials amount rather than with requiredInt. It is held as
    // qint64, so values beyond int's range still fit.
    r.voucherNumber = kjson::requiredRials(o, "voucherNumber");
    return r;
}

void UncertifiedVoucher::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("voucherID").value(voucherID);
    out.key("voucherNumber").value(voucherNumber);
    out.endObject();
}

ClosingResultAccount ClosingResultAccount::read(const JsonValue& o) {
    ClosingResultAccount r;
    r.accountID = kjson::requiredInt(o, "accountID");
    r.fullCode = kjson::requiredText(o, "fullCode");
    r.fullName = kjson::requiredText(o, "fullName");
    return r;
}

void ClosingResultAccount::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("accountID").value(accountID);
    out.key("fullCode").value(fullCode);
    out.key("fullName").value(fullName);
    out.endObject();
}

PlannedVoucher PlannedVoucher::read(const JsonValue& o) {
    PlannedVoucher r;
    r.voucherType = kjson::requiredInt(o, "voucherType");
    // An absent or null date gives none, but a present text that is not an ISO-8601 date-time
    // throws.
    r.voucherDateTime = kjson::optionalDate(o, "voucherDateTime");
    // An absent or null description takes textOr's default fallback, while a value of another JSON
    // kind still throws.
    r.description = kjson::textOr(o, "description");
    r.lineCount = kjson::requiredInt(o, "lineCount");
    r.debit = kjson::requiredRials(o, "debit");
    r.credit = kjson::requiredRials(o, "credit");
    return r;
}

void PlannedVoucher::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("voucherType").value(voucherType);
    out.key("voucherDateTime").value(voucherDateTime);
    out.key("description").value(description);
    out.key("lineCount").value(lineCount);
    out.key("debit").value(debit);
    out.key("credit").value(credit);
    out.endObject();
}

BookClosingPreview readBookClosingPreview(const JsonValue& obj) {
    BookClosingPreview p;
    p.fiscalYear = kjson::requiredRecord<AccountingFiscalYear>(obj, "fiscalYear");
    p.nextFiscalYear = kjson::requiredRecord<AccountingFiscalYear>(obj, "nextFiscalYear");
    p.uncertifiedVouchers = kjson::listOrEmpty<UncertifiedVoucher>(obj, "uncertifiedVouchers");
    // An absent or null count reads as 0. canClose treats 0 as nothing in the way, so then only
    // the planned vouchers decide.
    p.uncertifiedCount = kjson::rialsOr(obj, "uncertifiedCount", 0);
    p.resultAccounts = kjson::listOrEmpty<ClosingResultAccount>(obj, "resultAccounts");
    // Absent or null gives none. A whole number beyond int's range throws "the integer is out of
    // range", and a number with a fraction throws "an integer is required".
    p.resultAccountID = kjson::optionalInt(obj, "resultAccountID");
    p.balances = kjson::listOrEmpty<ClosingBalanceRow>(obj, "balances");
    p.vouchers = kjson::listOrEmpty<PlannedVoucher>(obj, "vouchers");
    return p;
}

BookClosingDone readBookClosingDone(const JsonValue& obj) {
    BookClosingDone d;
    d.fiscalYear = kjson::requiredRecord<AccountingFiscalYear>(obj, "fiscalYear");
    d.nextFiscalYear = kjson::requiredRecord<AccountingFiscalYear>(obj, "nextFiscalYear");
    d.closingVoucherID = kjson::optionalInt(obj, "closingVoucherID");
    d.finalVoucherID = kjson::optionalInt(obj, "finalVoucherID");
    d.openingVoucherID = kjson::optionalInt(obj, "openingVoucherID");
    return d;
}

void BookClosingRequest::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("tenantID").value(tenantID);
    out.key("fiscalYearID").value(fiscalYearID);
    out.key("resultAccountID").value(resultAccountID);
    // The key is always written. A set lock date goes out as ISO-8601 day text, and none goes out
    // as an explicit JSON null.
    if (lockDate)
        out.key("lockDate").value(lockDate->toString(Qt::ISODate));
    else
        out.key("lockDate").null();
    out.endObject();
}
