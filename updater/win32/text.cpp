// clang-format off
#include <windows.h>  // first: the other system headers need it
// clang-format on

#include "text.h"

#include <climits>

#include "error.h"

namespace kez::win32 {

// Uses two passes: the first call, with no buffer, returns the UTF-16 length needed, and the
// second fills a string of exactly that length. For example, "é" is 2 bytes in and 1 unit out.
std::wstring toWide(std::string_view utf8) {
    if (utf8.empty()) return {};
    // The system call takes an int length, so longer input is refused rather than cut short.
    if (utf8.size() > INT_MAX) throw std::length_error("text too long");
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (length <= 0) throwLastError("MultiByteToWideChar");
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string toUtf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    // This works the same way as toWide, except that a failed conversion returns empty text
    // instead of throwing.
    if (wide.size() > INT_MAX) throw std::length_error("text too long");
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};  // also used while describing an error: never throw here
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

}  // namespace kez::win32
