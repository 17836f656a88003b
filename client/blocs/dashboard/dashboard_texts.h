/*
 * Holds the fixed UTF-16 texts the dashboard shows, one named constant per label, each kept as a
 * constexpr pointer that the view turns into a QString through QString::fromUtf16. Being inline,
 * each constant has one definition however many files include the header.
 */
#pragma once

// Texts of the dashboard's figures, in the terms of the reports and the
// voucher screens.
namespace DashboardTexts {
inline constexpr const char16_t* cashAndBank = u"موجودی صندوق و بانک";
inline constexpr const char16_t* receivables = u"حساب‌های دریافتنی";
inline constexpr const char16_t* payables = u"حساب‌های پرداختنی";
inline constexpr const char16_t* monthIncome = u"درآمد این ماه";
inline constexpr const char16_t* monthExpense = u"هزینه این ماه";
// Ends in a colon and a space because redraw adds the earlier month's amount straight after it to
// make the note under a month tile.
inline constexpr const char16_t* previousMonth = u"ماه قبل: ";
inline constexpr const char16_t* result = u"سود (زیان) دوره جاری";
inline constexpr const char16_t* uncertified = u"اسناد غیر قطعی";
inline constexpr const char16_t* notChosen = u"حسابی انتخاب نشده است";
inline constexpr const char16_t* noMonth = u"امروز در این دفتر نیست";
// Starts with a space because rials() appends it right after the comma-separated number run.
inline constexpr const char16_t* rials = u" ریال";
// Starts with a space because redraw appends it right after the number of uncertified vouchers.
inline constexpr const char16_t* vouchersUnit = u" سند";
inline constexpr const char16_t* chartTitle = u"درآمد و هزینه ماه‌های دفتر";
inline constexpr const char16_t* income = u"درآمد";
inline constexpr const char16_t* expense = u"هزینه";
inline constexpr const char16_t* cashLine = u"مانده صندوق و بانک در پایان ماه";
inline constexpr const char16_t* currentMonth = u"ماه جاری";
inline constexpr const char16_t* latest = u"آخرین اسناد";
inline constexpr const char16_t* number = u"شماره";
inline constexpr const char16_t* date = u"تاریخ";
inline constexpr const char16_t* description = u"شرح";
inline constexpr const char16_t* total = u"مبلغ";
inline constexpr const char16_t* state = u"وضعیت";
inline constexpr const char16_t* certified = u"قطعی";
inline constexpr const char16_t* notCertified = u"غیر قطعی";
inline constexpr const char16_t* refresh = u"بازیابی";
inline constexpr const char16_t* chooseAccounts = u"حساب‌های داشبورد";
// Ends in a colon and a space so that further text can follow it on the same line.
inline constexpr const char16_t* failedPrefix = u"ارقام داشبورد دریافت نشد: ";
inline constexpr const char16_t* saveFailedPrefix = u"حساب‌های داشبورد ذخیره نشد: ";
inline constexpr const char16_t* retry = u"تلاش دوباره";
inline constexpr const char16_t* noBook = u"برای دیدن ارقام، دفتر حسابداری را انتخاب کنید.";
// The two adjacent literals are joined into one string at compile time, so the first piece keeps
// the space where the sentence is split.
inline constexpr const char16_t* dialogHint =
    u"حساب‌هایی را که مانده آن‌ها در داشبورد نشان داده می‌شود انتخاب کنید؛ هر حساب با همه حساب‌های زیر آن حساب "
    u"می‌شود.";
inline constexpr const char16_t* pickAccount = u"انتخاب حساب";
inline constexpr const char16_t* save = u"ذخیره";
inline constexpr const char16_t* close = u"بستن";
}  // namespace DashboardTexts
