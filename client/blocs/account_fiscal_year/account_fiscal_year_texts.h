/*
 * UTF-16 texts of the fiscal year form, read through QString::fromUtf16: snack messages, labels,
 * the delete dialog's title, question and button, and the pieces of a search row.
 */
#pragma once

// Texts the user reads.
namespace FiscalYearTexts {
// The form's notify compares messages to this text, so a success snack carrying it does not reload
// the session's roles.
inline constexpr const char16_t* creating = u"در حال ایجاد دفتر جدید";
inline constexpr const char16_t* inserted = u"افزودن دفتر حسابداری جدید انجام شد";
inline constexpr const char16_t* updated = u"به روز رسانی دفتر حسابداری انجام شد";
inline constexpr const char16_t* deleted = u"حذف انجام شد";
inline constexpr const char16_t* title = u"تعاریف دفاتر حسابداری";
// Followed directly by the tenant's name in the tenant label.
inline constexpr const char16_t* owner = u"صاحب دفاتر: ";
inline constexpr const char16_t* noTenant = u"شخص صاحب دفاتر نامعلوم است!";
inline constexpr const char16_t* name = u"عنوان سال مالی";
inline constexpr const char16_t* start = u"تاریخ شروع سال مالی";
inline constexpr const char16_t* end = u"تاریخ پایان سال مالی";
inline constexpr const char16_t* description = u"توضیحات";
inline constexpr const char16_t* deleteTitle = u"حذف سال مالی";
inline constexpr const char16_t* deleteQuestion = u"آیا از حذف این سال مالی مطمئن هستید؟";
inline constexpr const char16_t* deleteConfirm = u"بله، حذف کن";
inline constexpr const char16_t* pick = u"انتخاب کنید";
// from and to carry their own surrounding spaces because the search row joins them to the name and
// dates with no separators.
inline constexpr const char16_t* from = u" از ";
inline constexpr const char16_t* to = u" تا ";
}  // namespace FiscalYearTexts
