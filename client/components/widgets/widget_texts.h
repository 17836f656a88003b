#pragma once

#include <array>

// Texts the shared controls show.
namespace WidgetTexts {
inline constexpr std::array<const char16_t*, 12> pickerMonthNames = {
    u"فروردين", u"ارديبهشت", u"خرداد", u"تیر", u"مرداد", u"شهريور",
    u"مهر",     u"آبان",     u"آذر",   u"دي",  u"بهمن",  u"اسفند"};
// Saturday first.
inline constexpr std::array<const char16_t*, 7> pickerWeekdayLetters = {u"ش", u"ی", u"د", u"س",
                                                                        u"چ", u"پ", u"ج"};
inline constexpr const char16_t* pickerCancel = u"لغو";
inline constexpr const char16_t* attachedCodeLabel = u"کد حساب";
// %1: the date as typed.
inline constexpr const char16_t* impossibleDate =
    u"تاریخ %1 وجود ندارد؛ تاریخ را به شکل سال/ماه/روز وارد کنید";
}  // namespace WidgetTexts
