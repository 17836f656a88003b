/*
 * Turns Windows error codes into Win32Error exceptions that carry the failed call's name, the code
 * and the system's text for it. formatFrom asks FormatMessageW for the text, systemMessage also
 * searches WinHTTP's own module for codes in its range, and the throw helpers take the code from
 * GetLastError, from a returned code or from an NTSTATUS whose text is looked up in ntdll.
 */
#include "error.h"

#include <winhttp.h>

#include "text.h"

namespace kez::win32 {
namespace {

std::wstring formatFrom(DWORD flags, HMODULE module, DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and writes its address into buffer, so it
    // must be freed with LocalFree afterwards.
    const DWORD length =
        FormatMessageW(flags | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, module, code,
                       0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (length != 0 && buffer != nullptr) {
        text.assign(buffer, length);
        // Trailing CR, LF and spaces are trimmed, so "Access is denied.\r\n" becomes "Access is
        // denied.".
        while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
            text.pop_back();
    }
    if (buffer != nullptr) LocalFree(buffer);
    return text;
}

std::string describe(const char* call, DWORD code, const std::wstring& text) {
    // For example "CreateFileW failed (5): Access is denied."; when no text is found the colon and
    // text are left out.
    std::string what = std::string(call) + " failed (" + std::to_string(code) + ")";
    if (!text.empty()) what += ": " + toUtf8(text);
    return what;
}

}  // namespace

std::wstring systemMessage(DWORD code) {
    std::wstring text = formatFrom(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code);
    if (text.empty() && code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST) {
        // WinHTTP keeps the texts of its own codes in its module.
        if (HMODULE winhttp = GetModuleHandleW(L"winhttp.dll"))
            text = formatFrom(FORMAT_MESSAGE_FROM_HMODULE, winhttp, code);
    }
    return text;
}

Win32Error::Win32Error(const char* call, DWORD code) : Win32Error(call, code, systemMessage(code)) {}

Win32Error::Win32Error(const char* call, DWORD code, std::wstring text)
    : std::runtime_error(describe(call, code, text)), code_(code), systemText_(std::move(text)) {}

void throwLastError(const char* call) {
    throw Win32Error(call, GetLastError());
}

void throwIfFailed(const char* call, DWORD code) {
    if (code != ERROR_SUCCESS) throw Win32Error(call, code);
}

void throwIfNtFailed(const char* call, LONG status) {
    // Every non-negative NTSTATUS, whether success or informational, counts as success.
    if (status >= 0) return;
    // RtlNtStatusToDosError lives in ntdll; the NTSTATUS itself is kept as the code.
    throw Win32Error(
        call, static_cast<DWORD>(status),
        formatFrom(FORMAT_MESSAGE_FROM_HMODULE, GetModuleHandleW(L"ntdll.dll"), static_cast<DWORD>(status)));
}

}  // namespace kez::win32
