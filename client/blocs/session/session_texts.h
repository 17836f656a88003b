#pragma once

// Texts of the session's own failures.
namespace SessionTexts {
inline constexpr const char16_t* notAssigned = u"کاربر هنوز انتصاب نشده!";
}  // namespace SessionTexts
