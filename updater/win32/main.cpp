// KEZUpdater for Windows: checks the update server, offers or forces the
// update, installs it and starts the client.
//
// Two options run without a window, for scripts and diagnostics; each prints
// what it found on standard output and never installs or starts anything:
//   --check-only     reads the installed version and asks the server.
//   --download-only  also downloads and verifies the offered package.
// Exit codes of both: 0 no newer version, 10 a newer version was offered (and,
// with --download-only, downloaded and verified), 20 the check failed,
// 30 the download failed. "--silent" is accepted and changes nothing.

// clang-format off
#include <windows.h>  // first: the other system headers need it
// clang-format on

#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "error.h"
#include "platform.h"
#include "text.h"
#include "updater/check.h"
#include "updater/download.h"
#include "updater/flow.h"
#include "updater/layout.h"
#include "updater/settings.h"
#include "updater/texts.h"
#include "window.h"

namespace {

using namespace kez;

enum class Mode { Window, CheckOnly, DownloadOnly };

constexpr int exitNoUpdate = 0;
constexpr int exitUpdateOffered = 10;
constexpr int exitCheckFailed = 20;
constexpr int exitDownloadFailed = 30;

std::vector<std::wstring> arguments() {
    int count = 0;
    std::vector<std::wstring> list;
    if (wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) list.emplace_back(argv[i]);
        LocalFree(argv);
    }
    return list;
}

bool isOption(const std::wstring& argument, const wchar_t* option) {
    return CompareStringOrdinal(argument.c_str(), -1, option, -1, TRUE) == CSTR_EQUAL;
}

Mode modeOf(const std::vector<std::wstring>& arguments) {
    Mode mode = Mode::Window;
    for (const std::wstring& argument : arguments) {
        if (isOption(argument, L"--check-only") && mode == Mode::Window) mode = Mode::CheckOnly;
        if (isOption(argument, L"--download-only")) mode = Mode::DownloadOnly;
    }
    return mode;
}

// A program of the window subsystem has standard output only when its
// starter gave it one; otherwise it borrows the console it was started from.
void print(const std::string& line) {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) {
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
        output = GetStdHandle(STD_OUTPUT_HANDLE);
        if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
    }
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

int runWithoutWindow(Mode mode, updater::Platform& platform, const updater::InstallLayout& layout,
                     const updater::UpdateSettings& settings) {
    const updater::LocalVersion local = updater::readLocalVersion(platform, layout);
    print("local-version: " + local.text + (local.unreadable ? " (unreadable)" : ""));
    print("server: " + settings.host + ":" + std::to_string(settings.port));
    const updater::CheckResult check = updater::checkForUpdate(platform, settings, layout, local.text);
    if (!check.ok) {
        print("check: failed: " + check.error);
        return exitCheckFailed;
    }
    if (check.refusal != updater::ManifestRefusal::None) {
        print("check: refused: " + check.error);
        return exitCheckFailed;
    }
    print("check: ok");
    print("server-version: " + check.info.version);
    print("mandatory: " + std::string(check.info.mandatory ? "yes" : "no"));
    print("update-available: " + std::string(check.updateAvailable ? "yes" : "no"));
    if (!check.updateAvailable) return exitNoUpdate;
    if (mode == Mode::CheckOnly) return exitUpdateOffered;

    int reported = -1;
    const updater::DownloadResult download = updater::downloadPackage(
        platform, settings, {updater::packagePath(check.info.version), check.info.size, check.info.sha256},
        layout.package(), [&reported](int percent, const std::string&) { reported = percent; });
    if (download.outcome != updater::DownloadOutcome::Downloaded) {
        print("download: failed after " + std::to_string(download.attempts) +
              " attempt(s): " + download.error);
        return exitDownloadFailed;
    }
    print("download: ok, " + std::to_string(download.received) +
          " bytes, size and sha256 verified, last progress " + std::to_string(reported) + "%");
    return exitUpdateOffered;
}

int runWindow(HINSTANCE instance, int showCommand, updater::Platform& platform,
              const updater::InstallLayout& layout, const updater::UpdateSettings& settings) {
    std::unique_ptr<win32::MainWindow> window;
    try {
        window = std::make_unique<win32::MainWindow>(instance, showCommand);
    } catch (const std::exception&) {
        MessageBoxW(nullptr, win32::toWide(updater::texts::kWindowFailed).c_str(),
                    win32::toWide(updater::texts::kEnglishErrorTitle).c_str(), MB_ICONERROR | MB_RTLREADING);
        return 1;
    }
    updater::UpdaterFlow flow(platform, *window, layout, settings);
    window->attach(flow);
    flow.start();
    const int exitCode = window->run();
    // A worker may still be downloading (the window was closed): it ends with
    // the process, before anything it uses is taken down.
    ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // The one place where a failure nobody handled ends up on the UI thread.
    try {
        win32::Win32Platform platform;
        const updater::InstallLayout layout{platform.executableDir(), platform.clientExecutableName()};
        const updater::UpdateSettings settings =
            updater::loadSettings(platform, {KEZ_UPDATE_HOST_BUILT, KEZ_UPDATE_PIN_BUILT,
                                             KEZ_RELEASE_KEYS_BUILT, KEZ_UPDATER_OVERRIDES != 0});
        const Mode mode = modeOf(arguments());
        if (mode != Mode::Window) return runWithoutWindow(mode, platform, layout, settings);
        return runWindow(instance, showCommand, platform, layout, settings);
    } catch (const std::exception& error) {
        MessageBoxW(nullptr, win32::toWide(error.what()).c_str(),
                    win32::toWide(updater::texts::kEnglishErrorTitle).c_str(), MB_ICONERROR);
        return 1;
    } catch (...) {
        MessageBoxW(nullptr, L"unknown failure", win32::toWide(updater::texts::kEnglishErrorTitle).c_str(),
                    MB_ICONERROR);
        return 1;
    }
}
