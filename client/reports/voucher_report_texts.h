/*
 * Holds UTF-16 string literals with static storage, so each pointer stays valid for the whole run
 * and can be made into a QString with QString::fromUtf16 where shown; being inline constexpr,
 * every file that includes them shares one definition.
 */
#pragma once

// Texts of the voucher journal screen and its document.
namespace VoucherReportTexts {
inline constexpr const char16_t* title = u"چاپ اسناد حسابداری";
inline constexpr const char16_t* noTenant = u"شخص صاحب دفتر نامعلوم است!";
inline constexpr const char16_t* from = u"از تاریخ";
inline constexpr const char16_t* to = u"تا تاریخ";
inline constexpr const char16_t* preview = u"پیشنمایش";
inline constexpr const char16_t* print = u"چاپ";
inline constexpr const char16_t* incompleteRange = u"بازه تاریخ را کامل وارد کنید";
inline constexpr const char16_t* startAfterEnd = u"تاریخ شروع نمیتواند بزرگتر از تاریخ پایان باشد";
inline constexpr const char16_t* errorTitle = u"خطا";
inline constexpr const char16_t* ok = u"باشه";
inline constexpr const char16_t* previewReady = u"پیش نمایش گزارش آماده شد";
inline constexpr const char16_t* printSent = u"دستور چاپ ارسال شد";
}  // namespace VoucherReportTexts
