/*
 * UTF-16 string literals for the labels and messages of the search field and modal, turned into
 * QString with QString::fromUtf16 where they are used. Some begin or end with a space, which is
 * part of the text.
 */
#pragma once

// Texts the user reads.
namespace SearchTexts {
inline constexpr const char16_t* search = u"جستجو";
inline constexpr const char16_t* allCount = u"تعداد کل: ";
inline constexpr const char16_t* filtered = u" - فیلتر شده: ";
inline constexpr const char16_t* typeToSearch = u"برای جستجو تایپ کنید ...";
inline constexpr const char16_t* allEntries = u" همه موارد";
inline constexpr const char16_t* noResult = u"بدون نتیجه";
inline constexpr const char16_t* nothingFound = u"موردی پیدا نشد";
inline constexpr const char16_t* noAccountFound = u"سرفصلی پیدا نشد";
inline constexpr const char16_t* accountCode = u"کد حساب";
inline constexpr const char16_t* noAccountWithCode = u" سر فصلی با کد ";
inline constexpr const char16_t* doesNotExist = u" وجود ندارد.";
}  // namespace SearchTexts
