#pragma once
// A failed system call becomes a Win32Error: the call's name, the error code
// and the system's own text for it, so that whoever catches it can say what
// went wrong without another call to GetLastError().

// clang-format off
#include <windows.h>  // first: the other system headers need it
// clang-format on

#include <stdexcept>
#include <string>

namespace kez::win32 {

class Win32Error : public std::runtime_error {
public:
    Win32Error(const char* call, DWORD code);

    DWORD code() const noexcept { return code_; }
    // The system's text for the code, in the user's language.
    const std::wstring& systemText() const noexcept { return systemText_; }

    Win32Error(const char* call, DWORD code, std::wstring text);

private:
    DWORD code_;
    std::wstring systemText_;
};

// Throws Win32Error for the calling thread's last error.
[[noreturn]] void throwLastError(const char* call);

// Throws for `code` unless it is ERROR_SUCCESS: for the APIs that return their
// error instead of setting the thread's last error.
void throwIfFailed(const char* call, DWORD code);

// Throws for an NTSTATUS of the BCrypt functions that is not a success.
void throwIfNtFailed(const char* call, LONG status);

// The system's text for an error code (also finds WinHTTP's own codes).
std::wstring systemMessage(DWORD code);

}  // namespace kez::win32
