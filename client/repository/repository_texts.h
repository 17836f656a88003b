#pragma once

// Texts the repositories put into their failures.
namespace RepositoryTexts {
// A reply with a status the call does not read.
inline constexpr const char16_t* connectionError = u"خطای ارتباط";
}  // namespace RepositoryTexts
