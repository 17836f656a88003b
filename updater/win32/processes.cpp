/*
 * Finds, closes and starts processes, and expands an archive by running the system's PowerShell.
 * listProcesses snapshots every process with its session and image path. requestClose and
 * terminate act on one such entry, and terminate first checks that the id still belongs to the
 * same image. expandArchive passes both folders through an environment block from environmentWith
 * and waits for PowerShell to end.
 */
#include "processes.h"

#include <tlhelp32.h>

#include <cwchar>

#include "error.h"
#include "handles.h"
#include "paths.h"

namespace kez::win32 {
namespace {

// 32768 wide characters cover the longest path Windows allows; size goes in as the buffer length
// and comes back as the name's length.
std::wstring imagePath(HANDLE process) {
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    if (!QueryFullProcessImageNameW(process, 0, path.data(), &size)) return {};
    path.resize(size);
    return path;
}

DWORD ownSession() {
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) throwLastError("ProcessIdToSessionId");
    return session;
}

// EnumWindows callback: posts WM_CLOSE to each top-level window of the process id and returns
// TRUE, so enumeration continues.
BOOL CALLBACK closeWindowOf(HWND window, LPARAM processId) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(processId)) PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

std::vector<updater::ProcessEntry> listProcesses() {
    const DWORD session = ownSession();
    FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) throwLastError("CreateToolhelp32Snapshot");
    std::vector<updater::ProcessEntry> processes;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        updater::ProcessEntry process;
        process.id = entry.th32ProcessID;
        DWORD processSession = 0;
        // A process whose session can't be read counts as another session.
        process.sameSession =
            ProcessIdToSessionId(entry.th32ProcessID, &processSession) && processSession == session;
        // A process that can't be opened for querying keeps an empty image.
        if (KernelHandle handle{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID)})
            process.image = imagePath(handle.get());
        processes.push_back(std::move(process));
    }
    return processes;
}

void requestClose(const updater::ProcessEntry& process) {
    // Only posts requests and returns at once; whether and when the program ends is up to it.
    EnumWindows(closeWindowOf, static_cast<LPARAM>(process.id));
}

// True means the process is gone or its id now belongs to another image; false means opening it or
// TerminateProcess failed.
bool terminate(const updater::ProcessEntry& process) {
    KernelHandle handle(OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                    static_cast<DWORD>(process.id)));
    if (!handle) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process: already gone
    const std::wstring image = imagePath(handle.get());
    // Comparing images guards against a reused process id, so the program that got the id is left
    // running.
    if (image.empty() || !samePath(image, process.image.wstring())) return true;  // another program now
    return TerminateProcess(handle.get(), 0) != FALSE;
}

void startProgram(const std::filesystem::path& program, const std::filesystem::path& folder) {
    // The program's quoted path, then a space; CreateProcessW may write into this buffer, so it is
    // a non-const string.
    std::wstring commandLine = L"\"" + program.wstring() + L"\" ";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &info))
        throwLastError("CreateProcessW");
    // The started program is not waited for: both handles are closed at once and it keeps running.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

namespace {

// Refuses an archive with an entry whose path leaves the target folder, then
// expands it. Both paths come in through the environment, so that no
// character of theirs can change what the command does.
constexpr wchar_t expandScript[] =
    L"$ErrorActionPreference = 'Stop'; "
    L"Add-Type -AssemblyName System.IO.Compression.FileSystem; "
    L"$target = [IO.Path]::GetFullPath($env:KEZ_EXPAND_TARGET).TrimEnd('\\') + '\\'; "
    L"$zip = [IO.Compression.ZipFile]::OpenRead($env:KEZ_EXPAND_ARCHIVE); "
    L"$outside = $false; "
    L"try { foreach ($entry in $zip.Entries) { "
    L"$path = [IO.Path]::GetFullPath([IO.Path]::Combine($target, $entry.FullName)); "
    L"if (-not $path.StartsWith($target, [StringComparison]::OrdinalIgnoreCase)) { $outside = $true } "
    L"} } finally { $zip.Dispose() }; "
    L"if ($outside) { exit 3 }; "
    L"Expand-Archive -Force -LiteralPath $env:KEZ_EXPAND_ARCHIVE -DestinationPath $env:KEZ_EXPAND_TARGET";

// The updater's environment with the given variables set, as a block for CreateProcessW.
std::vector<wchar_t> environmentWith(const std::vector<std::pair<std::wstring, std::wstring>>& variables) {
    std::vector<wchar_t> block;
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring_view text(entry);
            bool replaced = false;
            // An entry is dropped when its name, ignoring case, equals a given name followed by
            // '=', e.g. kez_expand_target=x, so each variable appears once.
            for (const auto& [name, value] : variables)
                replaced =
                    replaced || (text.size() > name.size() && text[name.size()] == L'=' &&
                                 CompareStringOrdinal(text.data(), static_cast<int>(name.size()), name.data(),
                                                      static_cast<int>(name.size()), TRUE) == CSTR_EQUAL);
            // end() + 1 also copies the entry's terminating null from the system block.
            if (!replaced) block.insert(block.end(), text.begin(), text.end() + 1);
        }
        FreeEnvironmentStringsW(strings);
    }
    for (const auto& [name, value] : variables) {
        const std::wstring entry = name + L"=" + value;
        block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    }
    // The block ends with an extra null after the last entry's own.
    block.push_back(L'\0');
    return block;
}

}  // namespace

bool expandArchive(const std::filesystem::path& archive, const std::filesystem::path& folder) {
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) throwLastError("GetSystemDirectoryW");
    // The system's PowerShell, never a program of that name found first on the search path.
    const std::wstring powershell = std::wstring(system) + L"\\WindowsPowerShell\\v1.0\\powershell.exe";
    std::wstring commandLine = L"\"" + powershell +
                               L"\" -NoLogo -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command \"" +
                               expandScript + L"\"";
    std::vector<wchar_t> environment = environmentWith(
        {{L"KEZ_EXPAND_ARCHIVE", archive.wstring()}, {L"KEZ_EXPAND_TARGET", folder.wstring()}});

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const std::wstring workingFolder = programFolder();
    // CREATE_UNICODE_ENVIRONMENT is needed because the block holds wide characters;
    // CREATE_NO_WINDOW keeps a console from appearing.
    if (!CreateProcessW(powershell.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, environment.data(),
                        workingFolder.c_str(), &startup, &info))
        throwLastError("CreateProcessW");
    // Owned from here, so both handles close even when a later wait or query throws.
    KernelHandle process(info.hProcess);
    KernelHandle thread(info.hThread);
    // Waits without a limit: a PowerShell that never ends blocks this thread.
    if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) throwLastError("WaitForSingleObject");
    DWORD exitCode = 1;
    if (!GetExitCodeProcess(process.get(), &exitCode)) throwLastError("GetExitCodeProcess");
    // The script exits with 3 when an entry would land outside the target, which shows here as
    // false.
    return exitCode == 0;
}

}  // namespace kez::win32
