/*
 * Gives Platform a default package file that writes through an OutputFile at a path and expands
 * the archive from that same path. It also supplies the current Unix time in seconds.
 */
#include "updater/platform.h"

namespace kez::updater {

namespace {

class PathPackageFile final : public PackageFile {
public:
    PathPackageFile(Platform& platform, std::filesystem::path path, std::unique_ptr<OutputFile> out)
        : platform_(platform), path_(std::move(path)), out_(std::move(out)) {}
    bool write(std::span<const std::byte> bytes) override { return out_->write(bytes); }
    bool close() override { return out_->close(); }
    OpResult expandInto(const std::filesystem::path& targetDir) override {
        return platform_.expandArchive(path_, targetDir);
    }

private:
    Platform& platform_;
    std::filesystem::path path_;
    std::unique_ptr<OutputFile> out_;
};

}  // namespace

std::unique_ptr<PackageFile> Platform::createPackageFile(const std::filesystem::path& path,
                                                         std::string& error) {
    // On failure createFile fills error, and no package object is made.
    auto out = createFile(path, error);
    if (!out) return nullptr;
    return std::make_unique<PathPackageFile>(*this, path, std::move(out));
}

std::int64_t Platform::unixTime() {
    // system_clock counts from the Unix epoch, and the count is truncated to whole seconds.
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace kez::updater
