/*
 * Converts a voucher header between JSON and its record, and builds the empty voucher that a
 * new-voucher form starts from. read takes the header fields, the three optional point records,
 * one page of lines (an absent list becomes empty), the total line count and the debit and credit
 * totals. writeJson mirrors read key for key except lockDate, which it never sends. getVoucher
 * depends on neither and only sets defaults.
 */
#include "datamodel/accounting_voucher.h"

#include "datamodel/accounting_voucher_line.h"
#include "datamodel/point_simple_data.h"

AccountingVoucher AccountingVoucher::read(const JsonValue& o) {
    AccountingVoucher r;
    r.voucherID = kjson::optionalInt(o, "voucherID");
    r.voucherNumber = kjson::requiredInt(o, "voucherNumber");
    r.tenantID = kjson::requiredInt(o, "tenantID");
    r.fiscalYearID = kjson::requiredInt(o, "fiscalYearID");
    r.voucherCreatorType = kjson::optionalBool(o, "voucherCreatorType");
    r.description = kjson::optionalText(o, "description");
    r.longDescription = kjson::optionalText(o, "longDescription");
    r.voucherType = kjson::optionalInt(o, "voucherType");
    r.reality = kjson::optionalBool(o, "reality");
    r.voucherOwner = kjson::optionalInt(o, "voucherOwner");
    r.createdPointId = kjson::optionalInt(o, "createdPointId");
    r.certainedPointId = kjson::optionalInt(o, "certainedPointId");
    r.deletedPointId = kjson::optionalInt(o, "deletedPointId");
    r.voucherDateTime = kjson::optionalDate(o, "voucherDateTime");
    r.certainedDateTime = kjson::optionalDate(o, "certainedDateTime");
    r.createdDateTime = kjson::optionalDate(o, "createdDateTime");
    r.deletedDateTime = kjson::optionalDate(o, "deletedDateTime");
    r.createdPointData = kjson::optionalRecord<PointSimpleData>(o, "createdPointData");
    r.certainedPointData = kjson::optionalRecord<PointSimpleData>(o, "certainedPointData");
    r.deletedPointData = kjson::optionalRecord<PointSimpleData>(o, "deletedPointData");
    r.accountingVoucherLines = kjson::listOrEmpty<AccountingVoucherLine>(o, "accountingVoucherLines");
    r.accountingVoucherLinesCount = kjson::optionalInt(o, "accountingVoucherLinesCount");
    // The totals accept either a JSON number or a text, and are stored as whole rials.
    r.sumCredit = kjson::rialsFromNumberOrText(o, "sumCredit");
    r.sumDebit = kjson::rialsFromNumberOrText(o, "sumDebit");
    r.lockDate = kjson::optionalDay(o, "lockDate");
    return r;
}

void AccountingVoucher::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("voucherID").value(voucherID);
    out.key("voucherNumber").value(voucherNumber);
    out.key("tenantID").value(tenantID);
    out.key("fiscalYearID").value(fiscalYearID);
    out.key("voucherCreatorType").value(voucherCreatorType);
    out.key("description").value(description);
    out.key("longDescription").value(longDescription);
    out.key("voucherType").value(voucherType);
    out.key("reality").value(reality);
    out.key("voucherOwner").value(voucherOwner);
    out.key("createdPointId").value(createdPointId);
    out.key("certainedPointId").value(certainedPointId);
    out.key("deletedPointId").value(deletedPointId);
    out.key("voucherDateTime").value(voucherDateTime);
    out.key("certainedDateTime").value(certainedDateTime);
    out.key("createdDateTime").value(createdDateTime);
    out.key("deletedDateTime").value(deletedDateTime);
    out.key("createdPointData").record(createdPointData);
    out.key("certainedPointData").record(certainedPointData);
    out.key("deletedPointData").record(deletedPointData);
    out.key("accountingVoucherLines").records(accountingVoucherLines);
    out.key("accountingVoucherLinesCount").value(accountingVoucherLinesCount);
    out.key("sumCredit").value(sumCredit);
    out.key("sumDebit").value(sumDebit);
    out.endObject();
}

// Most optionals a form shows get a concrete value rather than none: voucherID 0, empty
// descriptions, false flags, and zero totals and line count. The certification, deletion and point
// fields stay none, so isCertained() and isLocked() are both false for the result.
AccountingVoucher AccountingVoucher::getVoucher() {
    // One timestamp feeds both dates, so the voucher date and the creation time are equal.
    const QDateTime now = QDateTime::currentDateTime();
    AccountingVoucher v;
    v.voucherID = 0;
    v.voucherNumber = 1;
    v.tenantID = 0;
    v.fiscalYearID = 1;
    v.voucherCreatorType = false;
    v.description = QString();
    v.longDescription = QString();
    v.voucherType = 1;
    v.reality = false;
    v.voucherOwner = 0;
    v.voucherDateTime = now;
    v.createdDateTime = now;
    v.accountingVoucherLinesCount = 0;
    v.sumCredit = 0;
    v.sumDebit = 0;
    return v;
}
