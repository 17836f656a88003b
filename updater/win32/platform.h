/*
 * Implements the updater core's Platform interface for Windows, with each override handing its
 * work to a free function of kez::win32 or a system call. Most failures those functions throw are
 * turned into OpResult failures, empty results or fallback values here, before they reach the
 * core.
 */
#pragma once
// The updater core's view of the system, with the Win32 calls.

#include "updater/platform.h"

namespace kez::win32 {

// Final, concrete Platform: wWinMain creates one and passes it by reference to the core.
class Win32Platform final : public updater::Platform {
public:
    std::filesystem::path executableDir() override;
    std::string clientExecutableName() override;
    std::optional<std::string> environment(const char* name) override;

    bool exists(const std::filesystem::path& path) override;
    bool isRegularFile(const std::filesystem::path& path) override;
    updater::OpResult rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    updater::OpResult removeAll(const std::filesystem::path& path) override;
    updater::OpResult createDirectories(const std::filesystem::path& path) override;
    updater::OpResult writeFileDurably(const std::filesystem::path& path, std::string_view content) override;
    std::optional<std::string> readSmallFile(const std::filesystem::path& path) override;
    std::unique_ptr<updater::OutputFile> createFile(const std::filesystem::path& path,
                                                    std::string& error) override;
    std::unique_ptr<updater::InputFile> openFile(const std::filesystem::path& path) override;
    std::unique_ptr<updater::Sha256Hasher> newSha256() override;

    updater::VersionRead readProductVersion(const std::filesystem::path& executable) override;
    updater::OpResult startProgram(const std::filesystem::path& executable,
                                   const std::filesystem::path& workingDir) override;
    updater::OpResult expandArchive(const std::filesystem::path& archive,
                                    const std::filesystem::path& targetDir) override;

    // Processes are listed with their id, session and image, so requestClose and terminate can act
    // on one entry later.
    std::vector<updater::ProcessEntry> listProcesses() override;
    bool samePath(const std::filesystem::path& a, const std::filesystem::path& b) override;
    void requestClose(const updater::ProcessEntry& process) override;
    bool terminate(const updater::ProcessEntry& process) override;

    std::chrono::nanoseconds monotonicNow() override;
    void sleep(std::chrono::milliseconds duration) override;

    // The core's only network access: pinned HTTPS GETs.
    updater::HttpResult httpGet(const updater::HttpTarget& target, const std::string& path,
                                const updater::HttpTimeouts& timeouts,
                                updater::HttpReceiver& receiver) override;
};

}  // namespace kez::win32
