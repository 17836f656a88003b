#pragma once

// Texts the user reads.
namespace AccountTreeTexts {
inline constexpr const char16_t* debit = u" بد: ";
inline constexpr const char16_t* credit = u"  بس: ";
inline constexpr const char16_t* remainedDebit = u"مانده بد: ";
inline constexpr const char16_t* remainedCredit = u" مانده بس: ";
inline constexpr const char16_t* title = u"مرور درختی حساب ها";
inline constexpr const char16_t* close = u"بستن";
// A level that did not come: the tap opens it again.
inline constexpr const char16_t* failedPrefix = u"بارگیری نشد: ";
inline constexpr const char16_t* retry = u"تلاش دوباره";
}  // namespace AccountTreeTexts
