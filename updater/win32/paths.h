#pragma once

#include <string>

namespace kez::win32 {

// The folder of the running program, without a closing separator.
std::wstring programFolder();

// Whether two paths name the same file: the same file on the same volume when
// both can be opened (short names, other spellings), else the same full path
// ignoring case.
bool samePath(const std::wstring& a, const std::wstring& b);

}  // namespace kez::win32
