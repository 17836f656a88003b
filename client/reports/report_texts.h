/*
 * Holds the reports' Persian user-facing texts as UTF-16 literals, grouped by the report or the
 * step that shows them. In the shown code each one becomes a QString through QString::fromUtf16
 * where it is used. Labels that precede a value carry their own colon, and some also carry a
 * trailing space, so a value can be appended to them directly.
 */
#pragma once

// Texts of the voucher print and the voucher sheet.
namespace ReportTexts {
inline constexpr const char16_t* pdfTitle = u"چاپ سند حسابداری";
inline constexpr const char16_t* pdfDate = u"تاریخ سند: ";
inline constexpr const char16_t* pdfDescription = u"توضیحات: ";
inline constexpr const char16_t* accountCode = u"کد حساب";
inline constexpr const char16_t* accountName = u"نام حساب";
inline constexpr const char16_t* lineDescription = u"شرح";
inline constexpr const char16_t* debit = u"بدهکار";
inline constexpr const char16_t* credit = u"بستانکار";
inline constexpr const char16_t* sumDebitLabel = u"جمع بدهکار: ";
inline constexpr const char16_t* sumCreditLabel = u"جمع بستانکار: ";
// Unlike pdfDate, this label ends at the colon with no trailing space, and so does
// sheetDescription. sheetNumber and sheetID keep the space.
inline constexpr const char16_t* sheetDate = u"تاریخ سند:";
inline constexpr const char16_t* sheetNumber = u"شماره سند: ";
inline constexpr const char16_t* sheetID = u"شناسه سند: ";
inline constexpr const char16_t* sheetDescription = u"توضیحات سند:";
inline constexpr const char16_t* rowCount = u"تعداد ردیف";
inline constexpr const char16_t* sumDebit = u"جمع بدهکار";
inline constexpr const char16_t* sumCredit = u"جمع بستانکار";
inline constexpr const char16_t* row = u"ردیف";
inline constexpr const char16_t* description = u"توضیحات";
}  // namespace ReportTexts

// Texts of the generation itself: progress and what failed.
namespace ReportRunTexts {
inline constexpr const char16_t* preparingPdf = u"در حال آماده کردن چاپ سند";
inline constexpr const char16_t* preparingSheet = u"در حال آماده کردن فایل اکسل سند";
inline constexpr const char16_t* preparingJournal = u"در حال آماده کردن گزارش اسناد";
inline constexpr const char16_t* preparingReportPdf = u"در حال آماده کردن چاپ گزارش";
inline constexpr const char16_t* preparingReportSheet = u"در حال آماده کردن فایل اکسل گزارش";
inline constexpr const char16_t* cancel = u"انصراف";
// This error prefix, like writeFailed, openFailed and printFailed, ends in a colon and a space,
// ready for the failure's detail to follow.
inline constexpr const char16_t* fetchFailed = u"دریافت سند از سرور ممکن نشد: ";
inline constexpr const char16_t* noVoucher = u"سند یافت نشد";
inline constexpr const char16_t* changed = u"سند در حین دریافت تغییر کرد؛ دوباره تلاش کنید";
inline constexpr const char16_t* writeFailed = u"ساختن فایل ممکن نشد: ";
// The literal continues on the next source line. Like the other prefixes, it ends in a colon and a
// space.
inline constexpr const char16_t* openFailed =
    u"فایل ساخته شد ولی برنامه‌ای برای باز کردن آن پیدا نشد: ";
inline constexpr const char16_t* cancelled = u"ساختن فایل لغو شد";
inline constexpr const char16_t* busy = u"فایل دیگری در حال ساخته شدن است";
inline constexpr const char16_t* printFailed = u"چاپ ممکن نشد: ";
// The file is written but no viewer opened it.
inline constexpr const char16_t* writtenTitle = u"فایل ساخته شد";
// ReportWrittenNotice shows this sentence with the written file's path on a line of its own below
// it.
inline constexpr const char16_t* writtenTo =
    u"برنامه‌ای فایل را باز نکرد. فایل در این مسیر نوشته شد:";
// This and closeNotice are the labels of ReportWrittenNotice's two buttons. This one opens the
// file's folder, and closeNotice closes the notice.
inline constexpr const char16_t* openFolder = u"باز کردن پوشه";
inline constexpr const char16_t* closeNotice = u"بستن";
}  // namespace ReportRunTexts

// Texts of the voucher journal of a date range.
namespace JournalTexts {
// voucherNumber has a trailing space, and onDate and separator have spaces at both ends. Texts
// joined with them therefore keep their word breaks.
inline constexpr const char16_t* voucherNumber = u"سند شماره ";
inline constexpr const char16_t* onDate = u" به تاریخ ";
inline constexpr const char16_t* separator = u" - ";
inline constexpr const char16_t* monthDebit = u"جمع بدهکار ماه: ";
inline constexpr const char16_t* monthCredit = u"جمع بستانکار ماه: ";
inline constexpr const char16_t* none = u"در این بازه سند قطعی شده‌ای نیست";
}  // namespace JournalTexts

// Texts of the table reports' pages.
namespace TableReportTexts {
// TablePdfWriter puts carriedFrom in the sums row under the column titles on each page after the
// first. carriedTo goes in the footer row of each page the table goes on from.
inline constexpr const char16_t* carriedFrom = u"نقل از صفحه قبل";
inline constexpr const char16_t* carriedTo = u"نقل به صفحه بعد";
}  // namespace TableReportTexts

// Texts of the journal and general ledger books.
namespace AccountBookTexts {
inline constexpr const char16_t* journalTitle = u"دفتر روزنامه";
inline constexpr const char16_t* generalLedgerTitle = u"دفتر کل";
inline constexpr const char16_t* date = u"تاریخ";
// This constant has no trailing space and is separate from JournalTexts::voucherNumber, which has
// one, so the two cannot be swapped without changing the spacing.
inline constexpr const char16_t* voucherNumber = u"شماره سند";
inline constexpr const char16_t* balance = u"مانده";
inline constexpr const char16_t* side = u"تشخیص";
inline constexpr const char16_t* noSide = u"-";
inline constexpr const char16_t* openingRow = u"مانده از قبل";
inline constexpr const char16_t* closingRow = u"جمع گردش و مانده";
inline constexpr const char16_t* grandTotal = u"جمع کل";
inline constexpr const char16_t* changed = u"دفتر در حین دریافت تغییر کرد؛ دوباره تلاش کنید";
}  // namespace AccountBookTexts
