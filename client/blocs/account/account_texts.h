/*
 * UTF-16 texts of the chart of accounts form: the messages after an insert or an update, the field
 * labels and hints, the titles of the search filters and of the tree view, the words named for
 * account levels 1 to 4, and the reasons a save sends nothing. Each is a plain constant reached by
 * name, and a reader turns it into a QString itself.
 */
#pragma once

// Texts the user reads.
namespace AccountTexts {
inline constexpr const char16_t* inserted = u"افزودن سرفصل جدید انجام شد";
inline constexpr const char16_t* updated = u"به روز رسانی سرفصل انجام شد";
// A successful update whose reply does not carry the stored account.
inline constexpr const char16_t* updateWithoutAccount =
    u"سرفصل ذخیره شد اما پاسخ سرور آن را نداشت؛ بازیابی کنید";
inline constexpr const char16_t* title = u"تعاریف حساب ها";
inline constexpr const char16_t* level = u"سطح حساب";
inline constexpr const char16_t* levelHint = u"سطح حساب را انتخاب کنید";
inline constexpr const char16_t* parent = u"ذیل سرفصل";
inline constexpr const char16_t* fullCode = u"کد کامل حساب";
inline constexpr const char16_t* name = u"نام حساب";
inline constexpr const char16_t* nature = u"ماهیت حساب";
inline constexpr const char16_t* natureHint = u"ماهیت حساب را انتخاب کنید";
inline constexpr const char16_t* group = u"گروه حساب";
inline constexpr const char16_t* description = u"توضیحات";
inline constexpr const char16_t* pick = u"انتخاب کنید";
inline constexpr const char16_t* balanceFilter = u"مانده حساب";
inline constexpr const char16_t* groupTypeFilter = u"نوع گروه حساب";
inline constexpr const char16_t* stateFilter = u"وضعیت حساب";
inline constexpr const char16_t* tree = u"مرور درختی";
inline constexpr const char16_t* treeTitle = u"مرور درختی حساب ها";
inline constexpr const char16_t* close = u"بستن";
// The level words are separate constants rather than an array, so code that maps a level code to
// its word has to name each constant, whatever order they are declared in.
inline constexpr const char16_t* level2Word = u"حساب معین";
inline constexpr const char16_t* level3Word = u"حساب تفصیل";
inline constexpr const char16_t* level4Word = u"حساب تفصیل سطح چندم";
inline constexpr const char16_t* level1Word = u"حساب کل";
// Why a save sent nothing.
inline constexpr const char16_t* levelOrNatureNotNumber = u"سطح و ماهیت حساب باید عدد باشند؛ چیزی ذخیره نشد";
inline constexpr const char16_t* parentMissing = u"برای این سطح، ذیل سرفصل را انتخاب کنید؛ چیزی ذخیره نشد";
inline constexpr const char16_t* natureMissing = u"ماهیت حساب را انتخاب کنید؛ چیزی ذخیره نشد";
}  // namespace AccountTexts
