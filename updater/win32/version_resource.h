#pragma once

#include <string>

namespace kez::win32 {

// The ProductVersion text of a program's version resource, in the first
// language and code page of its translation table. Throws Win32Error when the
// file has no readable version resource.
std::wstring readProductVersion(const std::wstring& program);

}  // namespace kez::win32
