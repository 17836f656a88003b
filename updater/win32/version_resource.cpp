// clang-format off
#include <windows.h>  // first: the other system headers need it
// clang-format on

#include "version_resource.h"

#include <cwchar>
#include <vector>

#include "error.h"

namespace kez::win32 {

std::wstring readProductVersion(const std::wstring& program) {
    DWORD ignored = 0;
    // A size of 0 means the file is missing or has no version resource. The second output value is
    // not used.
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    if (size == 0) throwLastError("GetFileVersionInfoSizeW");
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(program.c_str(), 0, size, block.data())) throwLastError("GetFileVersionInfoW");

    struct Translation {
        WORD language;
        WORD codePage;
    };
    void* value = nullptr;
    UINT length = 0;
    // The translation table holds language and code page pairs, and only the first pair is used.
    // Fewer bytes than one pair counts as no table.
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
        length < sizeof(Translation))
        throw Win32Error("VerQueryValueW", ERROR_RESOURCE_TYPE_NOT_FOUND);
    const auto* translation = static_cast<const Translation*>(value);

    wchar_t key[64];
    // Builds the block name from 8 hex digits. For example, language 0x0409 with code page 0x04b0
    // gives \StringFileInfo\040904b0\ProductVersion.
    std::swprintf(key, sizeof key / sizeof key[0], L"\\StringFileInfo\\%04x%04x\\ProductVersion",
                  translation->language, translation->codePage);
    if (!VerQueryValueW(block.data(), key, &value, &length) || length == 0)
        throw Win32Error("VerQueryValueW", ERROR_RESOURCE_NAME_NOT_FOUND);
    // The length counts the closing null.
    std::wstring version(static_cast<const wchar_t*>(value), length);
    while (!version.empty() && version.back() == L'\0') version.pop_back();
    return version;
}

}  // namespace kez::win32
