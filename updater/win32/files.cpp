/*
 * Windows file helpers for the updater: a write-through rename, a recursive delete that leaves
 * link targets alone, a durable write through a ".new" file, a size-bounded read, and OutputFile
 * and InputFile adapters over owned handles. Reads and writes are capped at 1 GiB per call because
 * WriteFile and ReadFile take DWORD lengths.
 */
#include "files.h"

#include <climits>

#include "error.h"
#include "handles.h"

namespace kez::win32 {
namespace {

// 1 MiB; readSmallFile gives up once its content grows past this.
constexpr std::size_t smallFileLimit = 1 << 20;

bool isMissing(DWORD code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

void writeAll(HANDLE file, std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        // A zero-byte write is treated as a failure, since the loop would otherwise spin forever
        // without progress.
        const DWORD piece = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), piece, &written, nullptr)) throwLastError("WriteFile");
        if (written == 0) throw Win32Error("WriteFile", ERROR_WRITE_FAULT);
        bytes = bytes.subspan(written);
    }
}

class OutputFile final : public updater::OutputFile {
public:
    explicit OutputFile(FileHandle file) : file_(std::move(file)) {}
    // Converts a failed write into false for the caller instead of letting the exception out.
    bool write(std::span<const std::byte> bytes) override {
        try {
            writeAll(file_.get(), bytes);
            return true;
        } catch (const Win32Error&) {
            return false;
        }
    }
    bool close() override {
        // release() leaves file_ empty, so a second close() returns false; the file must both
        // flush and close for true.
        if (!file_) return false;
        const bool flushed = FlushFileBuffers(file_.get()) != FALSE;
        const bool closed = CloseHandle(file_.release()) != FALSE;
        return flushed && closed;
    }

private:
    FileHandle file_;
};

class InputFile final : public updater::InputFile {
public:
    explicit InputFile(FileHandle file) : file_(std::move(file)) {}
    std::ptrdiff_t read(std::span<std::byte> into) override {
        // Returns the bytes read, 0 at end of file and -1 on failure; a span over 1 GiB is filled
        // only partly per call.
        const DWORD wanted = into.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(into.size());
        DWORD read = 0;
        if (!ReadFile(file_.get(), into.data(), wanted, &read, nullptr)) return -1;
        return static_cast<std::ptrdiff_t>(read);
    }

private:
    FileHandle file_;
};

}  // namespace

void renamePath(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the rename fails if the target exists.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) throwLastError("MoveFileExW");
}

// A missing path counts as already removed. The read-only bit is cleared first because DeleteFileW
// and RemoveDirectoryW refuse read-only entries.
void removeTree(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (isMissing(GetLastError())) return;
        throwLastError("GetFileAttributesW");
    }
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (!DeleteFileW(path.c_str()) && !isMissing(GetLastError())) throwLastError("DeleteFileW");
        return;
    }
    // A junction or a folder link is removed itself; what it points to stays.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW entry{};
        FindHandle search(FindFirstFileExW((path / L"*").c_str(), FindExInfoBasic, &entry,
                                           FindExSearchNameMatch, nullptr, 0));
        if (search) {
            do {
                const std::wstring_view name(entry.cFileName);
                if (name != L"." && name != L"..") removeTree(path / entry.cFileName);
            } while (FindNextFileW(search.get(), &entry));
            // The loop ends when FindNextFileW fails, and only ERROR_NO_MORE_FILES means the
            // listing is complete.
            if (GetLastError() != ERROR_NO_MORE_FILES) throwLastError("FindNextFileW");
        }
    }
    // A path that disappeared meanwhile is not an error.
    if (!RemoveDirectoryW(path.c_str()) && !isMissing(GetLastError())) throwLastError("RemoveDirectoryW");
}

void writeFileDurably(const std::filesystem::path& path, std::string_view content) {
    // The content goes to path plus ".new" first and is flushed, and the handle is closed at the
    // end of the block before the rename. A crash therefore leaves the old file or the complete
    // new one, and CREATE_ALWAYS overwrites any leftover copy next time.
    std::filesystem::path copy = path;
    copy += L".new";
    {
        FileHandle file(CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
        if (!file) throwLastError("CreateFileW");
        writeAll(file.get(), std::as_bytes(std::span(content.data(), content.size())));
        if (!FlushFileBuffers(file.get())) throwLastError("FlushFileBuffers");
    }
    if (!MoveFileExW(copy.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throwLastError("MoveFileExW");
}

// Gives nullopt for a file that cannot be opened or read or that is larger than 1 MiB; an empty
// file gives an empty string.
std::optional<std::string> readSmallFile(const std::filesystem::path& path) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    std::string content;
    char buffer[4096];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) return std::nullopt;
        if (read == 0) return content;
        content.append(buffer, read);
        if (content.size() > smallFileLimit) return std::nullopt;
    }
}

// Unlike openInputFile, which returns nullptr when the file cannot be opened, this throws
// Win32Error; CREATE_ALWAYS truncates any existing file.
std::unique_ptr<updater::OutputFile> createOutputFile(const std::filesystem::path& path) {
    FileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throwLastError("CreateFileW");
    return std::make_unique<OutputFile>(std::move(file));
}

std::unique_ptr<updater::InputFile> openInputFile(const std::filesystem::path& path) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return nullptr;
    return std::make_unique<InputFile>(std::move(file));
}

}  // namespace kez::win32
