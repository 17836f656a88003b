/*
 * The Persian texts this feature shows, in two groups. BookClosingTexts holds the four success
 * messages the bloc publishes after a closing, a reopening, a lock or an unlock. YearEndTexts
 * holds the labels, column headers, warnings and confirmations used by the panel and the closing
 * dialog.
 */
#pragma once

// Texts the user reads.
namespace BookClosingTexts {
inline constexpr const char16_t* closed = u"سال مالی بسته شد و سند افتتاحیه سال بعد ثبت شد.";
inline constexpr const char16_t* reopened = u"سال مالی بازگشایی شد و اسناد بستن آن باطل شدند.";
// The bloc picks between this text and the next by whether the answered year has a lock date.
inline constexpr const char16_t* locked = u"قفل اسناد سال مالی ثبت شد.";
inline constexpr const char16_t* unlocked = u"قفل اسناد سال مالی برداشته شد.";
}  // namespace BookClosingTexts

// The year-end part of the fiscal year form and the closing dialog.
namespace YearEndTexts {
inline constexpr const char16_t* heading = u"پایان سال مالی و قفل اسناد";
inline constexpr const char16_t* stateOpen = u"وضعیت سال مالی: باز";
inline constexpr const char16_t* stateClosed = u"وضعیت سال مالی: بسته شده";
inline constexpr const char16_t* lockedUntil = u"اسناد تا این تاریخ قفل هستند: ";
inline constexpr const char16_t* noLock = u"قفل اسناد: ندارد";
// The dialog's panel puts this before the Persian month and year of each month end in the lock
// combo.
inline constexpr const char16_t* monthEnd = u"پایان ";
inline constexpr const char16_t* lock = u"قفل تا پایان ماه";
inline constexpr const char16_t* unlock = u"برداشتن قفل";
inline constexpr const char16_t* close = u"بستن سال مالی";
inline constexpr const char16_t* reopen = u"بازگشایی سال مالی";
// Asked before ReopenBook is sent; the reopen is sent only if the user accepts.
inline constexpr const char16_t* reopenQuestion =
    u"اسناد بستن این سال مالی و سند افتتاحیه سال بعد باطل می‌شوند. آیا از بازگشایی مطمئن هستید؟";
inline constexpr const char16_t* reopenConfirm = u"بله، بازگشایی کن";
inline constexpr const char16_t* resultAccount = u"حساب نتیجه (سود و زیان انباشته از حقوق صاحبان سهام)";
inline constexpr const char16_t* noResultAccount =
    u"حسابی بدون زیرحساب در گروه‌های حقوق صاحبان سهام نیست؛ نخست حساب سود و زیان انباشته را تعریف کنید.";
// The dialog follows this with up to thirty voucher numbers joined by the Arabic comma.
inline constexpr const char16_t* uncertifiedPrefix =
    u"پیش از بستن سال مالی این اسناد غیر قطعی را قطعی یا باطل کنید: ";
// %1 takes the number of uncertified vouchers not listed, filled in through QString::arg.
inline constexpr const char16_t* andMore = u" و %1 سند دیگر";
inline constexpr const char16_t* nextBook = u"سال مالی بعد: ";
// Appended to the next year's line only when that year's id is 0.
inline constexpr const char16_t* nextBookMade = u" (با بستن این سال ساخته می‌شود)";
inline constexpr const char16_t* code = u"کد حساب";
inline constexpr const char16_t* name = u"نام حساب";
inline constexpr const char16_t* beforeDebit = u"مانده بدهکار پیش از بستن";
inline constexpr const char16_t* beforeCredit = u"مانده بستانکار پیش از بستن";
inline constexpr const char16_t* afterDebit = u"بدهکار افتتاحیه سال بعد";
inline constexpr const char16_t* afterCredit = u"بستانکار افتتاحیه سال بعد";
inline constexpr const char16_t* voucher = u"سند";
inline constexpr const char16_t* date = u"تاریخ";
inline constexpr const char16_t* lines = u"تعداد ردیف";
inline constexpr const char16_t* debit = u"جمع بدهکار";
inline constexpr const char16_t* credit = u"جمع بستانکار";
inline constexpr const char16_t* confirm = u"بستن سال مالی و ثبت اسناد";
inline constexpr const char16_t* cancel = u"انصراف";
// Shown as the progress bar's text while the closing runs.
inline constexpr const char16_t* working = u"در حال بستن سال مالی و ثبت اسناد...";
}  // namespace YearEndTexts
