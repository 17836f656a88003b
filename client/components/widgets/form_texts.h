#pragma once

// Texts the user reads.
namespace FormTexts {
inline constexpr const char16_t* save = u"ذخیره";
inline constexpr const char16_t* refresh = u"بازیابی";
inline constexpr const char16_t* cancel = u"لغو";
inline constexpr const char16_t* newRecord = u"جدید";
inline constexpr const char16_t* saveNew = u"ذخیره جدید";
inline constexpr const char16_t* remove = u"حذف";
}  // namespace FormTexts
