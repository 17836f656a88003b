#pragma once

// Texts the user reads in the account browse table.
namespace BrowsTableTexts {
inline constexpr const char16_t* number = u"#";
inline constexpr const char16_t* accountCode = u"کد حساب";
inline constexpr const char16_t* accountName = u"نام حساب";
inline constexpr const char16_t* parentAccount = u"حساب والد";
inline constexpr const char16_t* debit = u"بدهکار";
inline constexpr const char16_t* credit = u"بستانکار";
inline constexpr const char16_t* remainingDebit = u"مانده بدهکار";
inline constexpr const char16_t* remainingCredit = u"مانده بستانکار";
inline constexpr const char16_t* actions = u"عملیات";
inline constexpr const char16_t* edit = u"ویرایش";
inline constexpr const char16_t* save = u"ذخیره";
inline constexpr const char16_t* cancel = u"لغو";
inline constexpr const char16_t* rowCount = u"تعداد ردیف: ";
inline constexpr const char16_t* sumDebit = u"جمع بدهکار:  ";
inline constexpr const char16_t* sumCredit = u"جمع بستانکار:  ";
inline constexpr const char16_t* page = u" صفحه ";
inline constexpr const char16_t* of = u" از ";
}  // namespace BrowsTableTexts
