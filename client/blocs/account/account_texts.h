#pragma once

// Texts the user reads.
namespace AccountTexts {
inline constexpr const char16_t* inserted = u"افزودن سرفصل جدید انجام شد";
inline constexpr const char16_t* updated = u"به روز رسانی سرفصل انجام شد";
// A successful update whose reply does not carry the stored account.
inline constexpr const char16_t* updateWithoutAccount =
    u"سرفصل ذخیره شد اما پاسخ سرور آن را نداشت؛ بازیابی کنید";
}  // namespace AccountTexts
