/*
 * Converts one voucher line between JSON and its record, adds a variant of that JSON which also
 * carries the account's name, and builds a blank line for a voucher. writeMap reuses writeJson's
 * output instead of listing the keys again. toMapText and toMap wrap writeMap to give that object
 * as text or as a parsed QJsonObject.
 */
#include "datamodel/accounting_voucher_line.h"

#include "datamodel/accounting_code.h"
#include "datamodel/accounting_voucher.h"

AccountingVoucherLine AccountingVoucherLine::read(const JsonValue& o) {
    AccountingVoucherLine r;
    r.voucherLineID = kjson::requiredInt(o, "voucherLineID");
    r.voucherID = kjson::requiredInt(o, "voucherID");
    r.lineNumber = kjson::requiredInt(o, "lineNumber");
    r.accountID = kjson::requiredInt(o, "accountID");
    r.lineDescription = kjson::optionalText(o, "lineDescription");
    r.debit = kjson::rialsOr(o, "debit", 0);
    r.credit = kjson::rialsOr(o, "credit", 0);
    r.lineDateTime = kjson::optionalDate(o, "lineDateTime");
    r.referToLineGroup = kjson::optionalInt(o, "referToLineGroup");
    r.linePointId = kjson::optionalInt(o, "linePointId");
    r.accountingVoucher = kjson::optionalRecord<AccountingVoucher>(o, "accountingVoucher");
    r.accountingCode = kjson::optionalRecord<AccountingCode>(o, "accountingCode");
    return r;
}

void AccountingVoucherLine::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("voucherLineID").value(voucherLineID);
    out.key("voucherID").value(voucherID);
    out.key("lineNumber").value(lineNumber);
    out.key("accountID").value(accountID);
    out.key("lineDescription").value(lineDescription);
    out.key("debit").value(debit);
    out.key("credit").value(credit);
    out.key("lineDateTime").value(lineDateTime);
    out.key("referToLineGroup").value(referToLineGroup);
    out.key("linePointId").value(linePointId);
    out.key("accountingVoucher").record(accountingVoucher);
    out.key("accountingCode").record(accountingCode);
    out.endObject();
}

void AccountingVoucherLine::writeMap(JsonWriter& out) const {
    // The twelve keys, then the account's name before the object closes.
    JsonWriter inner;
    // Splices into the finished text: chop drops writeJson's closing '}', then the extra key and a
    // new '}' are appended. For example, {…,"accountingCode":{…}} becomes
    // {…,"accountingCode":{…},"accountName":"X"}. This relies on writeJson's text ending in
    // exactly that one '}' byte.
    writeJson(inner);
    QByteArray text = inner.take();
    text.chop(1);
    // The name goes through its own writer so that quotes and other special characters are escaped
    // as JSON. A line with no account gets an empty name.
    JsonWriter name;
    name.value(accountingCode ? accountingCode->accountName : QString());
    out.rawValue(text + ",\"accountName\":" + name.text() + '}');
}

QByteArray AccountingVoucherLine::toMapText() const {
    JsonWriter out;
    writeMap(out);
    return out.take();
}

QJsonObject AccountingVoucherLine::toMap() const {
    return jsonObjectOf(toMapText());
}

// Ids, account, debit and credit (0) and the line date keep their defaults; only the fields set
// below differ.
AccountingVoucherLine AccountingVoucherLine::getVoucherLine(int voucherID, int lineNumber) {
    AccountingVoucherLine l;
    l.voucherID = voucherID;
    l.lineNumber = lineNumber;
    l.lineDescription = QString();
    l.referToLineGroup = 0;
    l.linePointId = 0;
    return l;
}
