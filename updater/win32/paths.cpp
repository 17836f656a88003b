// clang-format off
#include <windows.h>  // first: the other system headers need it
// clang-format on

#include "paths.h"

#include <optional>
#include <string_view>

#include "error.h"
#include "handles.h"

namespace kez::win32 {
namespace {

// Two calls: the first returns the needed size with the terminator, the second the length without
// it, e.g. 11 then 10 for C:\x\a.exe. A failure, or a result that no longer fits, returns the path
// unchanged.
std::wstring fullPath(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return full;
}

// Volume serial plus the 64-bit file index: equal values mean the same file even when it is
// reached by different names.
struct FileIdentity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
    bool operator==(const FileIdentity&) const = default;
};

// Empty when the file can't be opened or queried, e.g. it does not exist.
std::optional<FileIdentity> identity(const std::wstring& path) {
    // No access asked: enough to read the identity of a file another program has open.
    FileHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

std::wstring_view fileName(const std::wstring& path) {
    const auto separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring_view(path)
                                           : std::wstring_view(path).substr(separator + 1);
}

}  // namespace

// GetModuleFileNameW fills the whole buffer when the path is cut short, so a length equal to the
// size means retry: 260, then 520, and so on.
std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) throwLastError("GetModuleFileNameW");
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // cut short: try a larger buffer
    }
    const auto separator = path.find_last_of(L"\\/");
    // A path with no separator gives the current folder.
    return separator == std::wstring::npos ? std::wstring(L".") : path.substr(0, separator);
}

bool samePath(const std::wstring& a, const std::wstring& b) {
    // An empty path never matches, not even another empty one.
    if (a.empty() || b.empty()) return false;
    // Most programs differ by name already: no need to open their files.
    const std::wstring_view nameA = fileName(a);
    const std::wstring_view nameB = fileName(b);
    if (CompareStringOrdinal(nameA.data(), static_cast<int>(nameA.size()), nameB.data(),
                             static_cast<int>(nameB.size()), TRUE) != CSTR_EQUAL)
        return false;
    const auto first = identity(a);
    const auto second = identity(b);
    // The identity decides whenever both files can be opened; only otherwise are the full
    // spellings compared.
    if (first && second) return *first == *second;
    const std::wstring fullA = fullPath(a);
    const std::wstring fullB = fullPath(b);
    return CompareStringOrdinal(fullA.c_str(), static_cast<int>(fullA.size()), fullB.c_str(),
                                static_cast<int>(fullB.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace kez::win32
