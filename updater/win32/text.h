#pragma once
// UTF-8 <-> UTF-16 for the system's wide calls.

#include <string>
#include <string_view>

namespace kez::win32 {

std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

}  // namespace kez::win32
