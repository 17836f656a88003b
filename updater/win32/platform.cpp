// clang-format off
#include <windows.h>  // first: the other system headers need it
// clang-format on

#include "platform.h"

#include <thread>

#include "error.h"
#include "files.h"
#include "https.h"
#include "paths.h"
#include "processes.h"
#include "sha256.h"
#include "text.h"
#include "version_resource.h"

namespace kez::win32 {
namespace {

using updater::OpResult;

// Runs a call that reports failure by throwing, as the core's result.
template <typename Call>
OpResult attempt(Call&& call) {
    // Any std::exception becomes a failure carrying its message; other thrown types pass through
    // unchanged.
    try {
        call();
        return OpResult::success();
    } catch (const std::exception& error) {
        return OpResult::failure(error.what());
    }
}

// INVALID_FILE_ATTRIBUTES when the path is missing or its attributes can't be read.
DWORD attributesOf(const std::filesystem::path& path) {
    return GetFileAttributesW(path.c_str());
}

}  // namespace

// Derived from the running program's own path on each call.
std::filesystem::path Win32Platform::executableDir() {
    return std::filesystem::path(programFolder());
}

std::string Win32Platform::clientExecutableName() {
    return "kez_acc.exe";
}

// Size query first: 0 means the variable is unset, and the size counts the terminator, so "abc"
// gives 4 and then a length of 3.
std::optional<std::string> Win32Platform::environment(const char* name) {
    const std::wstring wideName = toWide(name);
    const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    if (length >= size) return std::nullopt;  // changed in between
    value.resize(length);
    return toUtf8(value);
}

// Any path whose attributes can be read counts, files and folders alike; an unreadable one counts
// as absent.
bool Win32Platform::exists(const std::filesystem::path& path) {
    return attributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

bool Win32Platform::isRegularFile(const std::filesystem::path& path) {
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

OpResult Win32Platform::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return attempt([&] { renamePath(from, to); });
}

OpResult Win32Platform::removeAll(const std::filesystem::path& path) {
    return attempt([&] { removeTree(path); });
}

// The error_code overload reports failure without throwing; a folder that already exists is
// success.
OpResult Win32Platform::createDirectories(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) return OpResult::failure(error.message());
    return OpResult::success();
}

OpResult Win32Platform::writeFileDurably(const std::filesystem::path& path, std::string_view content) {
    return attempt([&] { win32::writeFileDurably(path, content); });
}

std::optional<std::string> Win32Platform::readSmallFile(const std::filesystem::path& path) {
    return win32::readSmallFile(path);
}

// The failure's message goes back through error, together with a null file.
std::unique_ptr<updater::OutputFile> Win32Platform::createFile(const std::filesystem::path& path,
                                                               std::string& error) {
    try {
        return createOutputFile(path);
    } catch (const std::exception& failure) {
        error = failure.what();
        return nullptr;
    }
}

// Whatever openInputFile throws is not caught here.
std::unique_ptr<updater::InputFile> Win32Platform::openFile(const std::filesystem::path& path) {
    return openInputFile(path);
}

// The fallback runs only when constructing BcryptSha256 throws Win32Error; other exceptions pass
// to the caller.
std::unique_ptr<updater::Sha256Hasher> Win32Platform::newSha256() {
    try {
        return std::make_unique<BcryptSha256>();
    } catch (const Win32Error&) {
        return std::make_unique<updater::PortableSha256>();  // no CNG provider: the plain implementation
    }
}

// Three outcomes: Missing when no regular file is there, Read with the version as UTF-8, and
// Unreadable when reading it throws Win32Error.
updater::VersionRead Win32Platform::readProductVersion(const std::filesystem::path& executable) {
    if (!isRegularFile(executable)) return {updater::VersionRead::Kind::Missing, {}};
    try {
        return {updater::VersionRead::Kind::Read, toUtf8(win32::readProductVersion(executable.wstring()))};
    } catch (const Win32Error&) {
        return {updater::VersionRead::Kind::Unreadable, {}};
    }
}

OpResult Win32Platform::startProgram(const std::filesystem::path& executable,
                                     const std::filesystem::path& workingDir) {
    return attempt([&] { win32::startProgram(executable, workingDir); });
}

OpResult Win32Platform::expandArchive(const std::filesystem::path& archive,
                                      const std::filesystem::path& targetDir) {
    // A false return means the expansion process ended with a nonzero code; errors thrown while
    // starting it or waiting for it become failures with their message.
    try {
        if (!win32::expandArchive(archive, targetDir))
            return OpResult::failure("Expand-Archive did not end with exit code 0");
        return OpResult::success();
    } catch (const std::exception& error) {
        return OpResult::failure(error.what());
    }
}

// A failed snapshot gives an empty list, which callers see the same as no running processes.
std::vector<updater::ProcessEntry> Win32Platform::listProcesses() {
    try {
        return win32::listProcesses();
    } catch (const Win32Error&) {
        return {};
    }
}

bool Win32Platform::samePath(const std::filesystem::path& a, const std::filesystem::path& b) {
    return win32::samePath(a.wstring(), b.wstring());
}

void Win32Platform::requestClose(const updater::ProcessEntry& process) {
    win32::requestClose(process);
}

bool Win32Platform::terminate(const updater::ProcessEntry& process) {
    return win32::terminate(process);
}

// Steady clock: only differences between two readings mean anything, and it never goes back when
// the wall clock is changed.
std::chrono::nanoseconds Win32Platform::monotonicNow() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

// Blocks the calling thread for at least the duration.
void Win32Platform::sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

// Every request goes through the pinned-key check of pinnedGet.
updater::HttpResult Win32Platform::httpGet(const updater::HttpTarget& target, const std::string& path,
                                           const updater::HttpTimeouts& timeouts,
                                           updater::HttpReceiver& receiver) {
    return pinnedGet(target, path, timeouts, receiver);
}

}  // namespace kez::win32
