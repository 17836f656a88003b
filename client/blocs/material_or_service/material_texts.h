#pragma once

// Texts the user reads.
namespace MaterialTexts {
inline constexpr const char16_t* creating = u"در حال ایجاد دفتر جدید";
inline constexpr const char16_t* inserted = u"افزودن دفتر حسابداری جدید انجام شد";
inline constexpr const char16_t* updated = u"به روز رسانی دفتر حسابداری انجام شد";
inline constexpr const char16_t* deleted = u"حذف انجام شد";
inline constexpr const char16_t* materialTitle = u"معرفی کالا";
inline constexpr const char16_t* serviceTitle = u"معرفی خدمات";
inline constexpr const char16_t* materialCode = u"کد کالا";
inline constexpr const char16_t* materialName = u"نام کالا";
inline constexpr const char16_t* materialGroup = u"گروه کالا";
inline constexpr const char16_t* packaging = u"الگوی بسته بندی";
inline constexpr const char16_t* technicalSpec = u"مشخصات فنی";
inline constexpr const char16_t* description = u"توضیحات";
inline constexpr const char16_t* serviceCode = u"کد خدمت";
inline constexpr const char16_t* serviceName = u"نام خدمت";
inline constexpr const char16_t* serviceGroup = u"گروه خدمات";
inline constexpr const char16_t* pick = u"انتخاب کنید";
inline constexpr const char16_t* from = u" از ";
// Between code and name in a search list, and in a picked row.
inline constexpr const char16_t* rowSeparator = u":";
inline constexpr const char16_t* pickedSeparator = u" : ";
inline constexpr const char16_t* deleteQuestion = u"آیا از حذف این سال مالی مطمئن هستید؟";
inline constexpr const char16_t* deleteConfirm = u"بله، حذف کن";
inline constexpr const char16_t* deleteTitle = u"حذف سال مالی";
inline constexpr const char16_t* materialOwner = u"مالک سامانه فروش : ";
inline constexpr const char16_t* serviceOwner = u"مالک سامانه : ";
inline constexpr const char16_t* materialNoOwner = u"شخص مالک سامانه فروش نامعلوم است!";
inline constexpr const char16_t* serviceNoOwner = u"شخص مالک سامانه نامعلوم است!";
}  // namespace MaterialTexts
