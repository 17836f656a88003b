#pragma once

// Texts the repositories put into their failures.
namespace RepositoryTexts {
// A reply with a status the call does not read.
inline constexpr const char16_t* connectionError = u"خطای ارتباط";
// A delete or refresh of a group or a book that the server did not answer
// with a message of its own.
inline constexpr const char16_t* accountGroupNotFound = u"خطا در یافتن گروه سر فصل";
inline constexpr const char16_t* accountNotFound = u"خطا در یافتن سر فصل";
inline constexpr const char16_t* fiscalYearNotFound = u"خطا در یافتن دفتر حسابداری";
// A voucher call the server refused or answered with a status it does not read.
inline constexpr const char16_t* voucherNotFound = u"خطا در یافتن سر فصل";
}  // namespace RepositoryTexts
