#pragma once

// Texts of the voucher journal request.
namespace AccountingVoucherReportTexts {
// Asked without a chosen book.
inline constexpr const char16_t* noBook = u"سال مالی جاری را تعیین کنید!";
}  // namespace AccountingVoucherReportTexts
