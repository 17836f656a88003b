/*
 * Holds the wording of the balance sheet screen and its layout dialog as UTF-16 literals that the
 * screens turn into QString with QString::fromUtf16. The texts live together in one namespace, so
 * every screen that includes the header reads the same wording and nothing here holds state.
 */
#pragma once

// Texts the user reads on the balance sheet.
namespace AccountingBalanceTexts {
// Being inline constexpr, each text has a single definition shared by every file that includes
// this header, and it costs no run-time setup.
inline constexpr const char16_t* title = u"تراز نامه";
inline constexpr const char16_t* currentAssets = u"داراییهای جاری";
inline constexpr const char16_t* nonCurrentAssets = u"داراییهای غیر جاری";
inline constexpr const char16_t* depreciation = u"(کسر می شود) استهلاک انباشته";
inline constexpr const char16_t* currentLiabilities = u"بدهیهای جاری";
inline constexpr const char16_t* nonCurrentLiabilities = u"بدهیهای غیر جاری";
inline constexpr const char16_t* equity = u"حقوق صاحبان سهام";
inline constexpr const char16_t* reload = u"بازیابی";
inline constexpr const char16_t* save = u"ذخیره تراز نامه";
// The three row labels each have a space at both ends, so a figure joined on either side stays
// apart from the word.
inline constexpr const char16_t* rowBalance = u" مانده: ";
inline constexpr const char16_t* rowDebit = u" بدهکار: ";
inline constexpr const char16_t* rowCredit = u" بستانکار: ";
inline constexpr const char16_t* assetsHeading = u"داراییها(شامل داراییهای جاری و داراییهای غیرجاری)";
inline constexpr const char16_t* liabilitiesHeading =
    u"بدهیها و حقوق صاحبان سهام (شامل بدهیهای جاری، بدهیهای بلندمدت، سرمایه و سود و زیان انباشته)";
// The totals labels end in a colon and a space, ready for a figure to follow.
inline constexpr const char16_t* totalCurrentAssets = u"جمع داراییهای جاری: ";
inline constexpr const char16_t* totalNonCurrentAssets = u"جمع داراییهای غیرجاری: ";
// Unlike the others, this label ends in an open parenthesis, which closingParen can close after
// the figure.
inline constexpr const char16_t* totalDepreciation = u"(کسر می شود) جمع استهلاک انباشته: (";
inline constexpr const char16_t* totalAssets = u"جمع دارایی ها: ";
inline constexpr const char16_t* totalLiabilitiesAndEquity = u"جمع بدهی ها و حقوق صاحبان سهام: ";
inline constexpr const char16_t* totalCurrentLiabilities = u"جمع بدهیهای جاری: ";
inline constexpr const char16_t* totalNonCurrentLiabilities = u"جمع بدهیهای غیر جاری: ";
inline constexpr const char16_t* totalEquity = u"جمع حقوق صاحبان سهام: ";
inline constexpr const char16_t* recalculate = u"محاسبه مجدد";
inline constexpr const char16_t* noTenant = u"شخص صاحب دفتر نامعلوم است!";
inline constexpr const char16_t* settingsTitle = u"تنظیمات مرور حساب ها";
inline constexpr const char16_t* close = u"بستن";
// Texts of this screen beyond the ones above.
inline constexpr const char16_t* closingParen = u")";
inline constexpr const char16_t* failedPrefix = u"دریافت تراز نامه انجام نشد: ";
inline constexpr const char16_t* retry = u"تلاش دوباره";
// The two adjacent literals are joined by the compiler into one string.
inline constexpr const char16_t* nothingToSave =
    u"هیچ حسابی برای سطرهای تراز نامه انتخاب نشده است. برای دست کم یک سطر حساب‌های آن را با جستجو "
    u"انتخاب کنید، سپس «ذخیره» را بزنید.";
// The layout dialog: the accounts of each line of the two columns.
inline constexpr const char16_t* layoutTitle = u"چیدمان تراز نامه";
inline constexpr const char16_t* layoutHint =
    u"برای هر سطر تراز نامه حساب‌های آن را به ترتیب انتخاب کنید؛ هر حساب تنها در یک سطر می‌آید.";
// Both end in a space because the dialog appends the line number to them, as in firstColumnLine
// followed by "3".
inline constexpr const char16_t* firstColumnLine = u"ستون اول، سطر ";
inline constexpr const char16_t* secondColumnLine = u"ستون دوم، سطر ";
inline constexpr const char16_t* pickAccount = u"جستجوی حساب";
inline constexpr const char16_t* layoutSave = u"ذخیره";
}  // namespace AccountingBalanceTexts
