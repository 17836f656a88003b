/*
 * UTF-16 texts for the month-end report, ledger card, profit and loss, and book screens, turned
 * into QString by their users. The bloc file, for instance, reads failedPrefix through
 * QString::fromUtf16. Each constant is an inline constexpr pointer to a literal, so the header can
 * be included anywhere without duplicate definitions.
 */
#pragma once

// Texts of the month-end report screens, in the terms of the account review.
namespace MonthReportTexts {
inline constexpr const char16_t* trialTitle = u"تراز آزمایشی";
inline constexpr const char16_t* ledgerTitle = u"دفتر معین";
inline constexpr const char16_t* profitLossTitle = u"صورت سود و زیان";
// Ends with a space, because failureText appends describeFailure's text straight after it.
inline constexpr const char16_t* failedPrefix = u"گزارش دریافت نشد: ";
inline constexpr const char16_t* refresh = u"نمایش گزارش";
inline constexpr const char16_t* level = u"سطح";
inline constexpr const char16_t* levelGroup = u"گروه";
inline constexpr const char16_t* level1 = u"کل";
inline constexpr const char16_t* level2 = u"معین";
inline constexpr const char16_t* level3 = u"تفصیل";
inline constexpr const char16_t* level4 = u"تفصیل سطح چندم";
inline constexpr const char16_t* columns = u"ستون ها";
inline constexpr const char16_t* columnsSuffix = u" ستونی";
inline constexpr const char16_t* code = u"کد حساب";
inline constexpr const char16_t* name = u"نام حساب";
inline constexpr const char16_t* openingDebit = u"بدهکار ابتدای دوره";
inline constexpr const char16_t* openingCredit = u"بستانکار ابتدای دوره";
inline constexpr const char16_t* turnoverDebit = u"گردش بدهکار";
inline constexpr const char16_t* turnoverCredit = u"گردش بستانکار";
inline constexpr const char16_t* cumulativeDebit = u"جمع بدهکار";
inline constexpr const char16_t* cumulativeCredit = u"جمع بستانکار";
inline constexpr const char16_t* balanceDebit = u"مانده بدهکار";
inline constexpr const char16_t* balanceCredit = u"مانده بستانکار";
inline constexpr const char16_t* total = u"جمع";
// Also ends with a space, leaving room for the debit–credit difference written after it.
inline constexpr const char16_t* unbalancedPrefix = u"تراز نیست؛ اختلاف بدهکار و بستانکار: ";
inline constexpr const char16_t* openLedger = u"دفتر معین حساب";
inline constexpr const char16_t* excel = u"اکسل";
inline constexpr const char16_t* print = u"چاپ";
// Colon and space placed between a filter's label and its value.
inline constexpr const char16_t* filterSeparator = u": ";
// The ledger card.
inline constexpr const char16_t* account = u"حساب";
inline constexpr const char16_t* date = u"تاریخ";
inline constexpr const char16_t* voucherNumber = u"شماره سند";
inline constexpr const char16_t* voucherType = u"نوع سند";
inline constexpr const char16_t* description = u"شرح";
inline constexpr const char16_t* debit = u"بدهکار";
inline constexpr const char16_t* credit = u"بستانکار";
inline constexpr const char16_t* balance = u"مانده";
inline constexpr const char16_t* side = u"تشخیص";
// A plain dash, shown in the side column in place of a word.
inline constexpr const char16_t* sideNone = u"-";
inline constexpr const char16_t* openingRow = u"مانده از قبل";
inline constexpr const char16_t* totalsRow = u"جمع گردش";
inline constexpr const char16_t* noAccount = u"حسابی برای دفتر معین انتخاب نشده است.";
inline constexpr const char16_t* moreLines = u"در حال دریافت ردیف های بعدی...";
// The profit and loss statement.
inline constexpr const char16_t* income = u"درآمدها";
inline constexpr const char16_t* expense = u"هزینه ها";
inline constexpr const char16_t* incomeTotal = u"جمع درآمدها";
inline constexpr const char16_t* expenseTotal = u"جمع هزینه ها";
inline constexpr const char16_t* amount = u"مبلغ";
inline constexpr const char16_t* netProfit = u"سود خالص";
inline constexpr const char16_t* netLoss = u"زیان خالص";
// The journal and general ledger books.
inline constexpr const char16_t* booksTitle = u"دفترهای قانونی";
inline constexpr const char16_t* byVoucher = u"به تفکیک سند";
inline constexpr const char16_t* byDay = u"به تفکیک روز";
inline constexpr const char16_t* grouping = u"گردش";
// One literal split over two source lines; the adjacent pieces are joined at compile time.
inline constexpr const char16_t* journalAbout =
    u"همه ردیف های اسناد بازه به ترتیب تاریخ و شماره سند، با جمع هر صفحه که به صفحه بعد نقل می شود.";
inline constexpr const char16_t* generalLedgerAbout =
    u"گردش هر حساب کل با مانده از قبل، جمع روز یا سند و مانده پس از هر گردش.";
// %1 is a placeholder for the running row count, matching AccountBookState::rowsWritten.
inline constexpr const char16_t* rowsWritten = u"%1 ردیف نوشته شد...";
// %1 is a placeholder for the written file's path, matching AccountBookState::writtenPath.
inline constexpr const char16_t* bookWritten = u"دفتر در این مسیر نوشته شد: %1";
}  // namespace MonthReportTexts
