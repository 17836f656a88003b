// The Win32 platform as the updater's core uses it, on the real system calls
// (under Wine in CI).

// clang-format off
#include <windows.h>  // first: the other system headers need it
// clang-format on

#include "platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kez_version.h"
#include "paths.h"
#include "sha256.h"

namespace kez::win32 {
namespace {

namespace fs = std::filesystem;

class Win32PlatformTest : public ::testing::Test {
protected:
    // Each test gets its own folder under the temp folder, such as
    // kez-platform-4120-SmallFilesAreReplacedWhole, so tests do not share files. remove_all first
    // clears anything an interrupted earlier run left behind.
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
        root_ = fs::path(temp) / ("kez-platform-" + std::to_string(GetCurrentProcessId()) + "-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        // This overload does not throw, so a tree that cannot be removed does not raise an
        // exception from TearDown.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    void write(const fs::path& path, const std::string& content) {
        // Parent folders are created first, and binary mode writes the content byte for byte with
        // no line-end translation.
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The stub client sits in a smoke folder beside the folder that programFolder() names.
    fs::path stubClient() { return fs::path(programFolder()) / ".." / "smoke" / "kez_acc_stub.exe"; }

    Win32Platform platform_;
    fs::path root_;
};

TEST_F(Win32PlatformTest, RenameMovesAFolderAndNeverReplacesOne) {
    write(root_ / "KEZ" / "kez_acc.exe", "old");
    write(root_ / "update" / "kez_acc.exe", "new");

    // The swap depends on a move that fails rather than replace or merge.
    const updater::OpResult refused = platform_.rename(root_ / "update", root_ / "KEZ");
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.error.empty());
    // Both trees keep their own content after the refusal, so nothing was merged or overwritten.
    EXPECT_EQ(read(root_ / "KEZ" / "kez_acc.exe"), "old");
    EXPECT_EQ(read(root_ / "update" / "kez_acc.exe"), "new");

    // This is the real swap order: the old folder moves aside first, then the new one takes its
    // name.
    ASSERT_TRUE(platform_.rename(root_ / "KEZ", root_ / "KEZ.bak").ok);
    ASSERT_TRUE(platform_.rename(root_ / "update", root_ / "KEZ").ok);
    EXPECT_EQ(read(root_ / "KEZ" / "kez_acc.exe"), "new");
    EXPECT_EQ(read(root_ / "KEZ.bak" / "kez_acc.exe"), "old");
    EXPECT_FALSE(platform_.exists(root_ / "update"));

    EXPECT_FALSE(platform_.rename(root_ / "missing", root_ / "elsewhere").ok);
}

TEST_F(Win32PlatformTest, RemoveAllTakesAWholeTreeWithReadOnlyFiles) {
    write(root_ / "KEZ.bak" / "kez_acc.exe", "x");
    write(root_ / "KEZ.bak" / "plugins" / "deep" / "a.dll", "y");
    // A read-only file deep in the tree must not stop the whole tree from going.
    SetFileAttributesW((root_ / "KEZ.bak" / "plugins" / "deep" / "a.dll").c_str(), FILE_ATTRIBUTE_READONLY);

    EXPECT_TRUE(platform_.removeAll(root_ / "KEZ.bak").ok);
    EXPECT_FALSE(platform_.exists(root_ / "KEZ.bak"));
    EXPECT_TRUE(platform_.removeAll(root_ / "KEZ.bak").ok) << "nothing there is no failure";

    // removeAll also removes a single file, not only folders.
    write(root_ / "kez.zip", "z");
    EXPECT_TRUE(platform_.removeAll(root_ / "kez.zip").ok);
    EXPECT_FALSE(platform_.exists(root_ / "kez.zip"));
}

TEST_F(Win32PlatformTest, RemoveAllFailsOnAFileInUse) {
    write(root_ / "KEZ" / "kez_acc.exe", "x");
    // Share mode 0 keeps every other opener out. Removal must fail while this handle is open and
    // succeed once it is closed.
    HANDLE held = CreateFileW((root_ / "KEZ" / "kez_acc.exe").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(platform_.removeAll(root_ / "KEZ").ok);
    CloseHandle(held);
    EXPECT_TRUE(platform_.removeAll(root_ / "KEZ").ok);
}

TEST_F(Win32PlatformTest, SmallFilesAreReplacedWhole) {
    const fs::path journal = root_ / "update.journal";
    // A file that does not exist reads as no value, which is distinct from empty content.
    EXPECT_FALSE(platform_.readSmallFile(journal).has_value());
    ASSERT_TRUE(platform_.writeFileDurably(journal, "step=prepared\n").ok);
    ASSERT_TRUE(platform_.writeFileDurably(journal, "step=old-moved\n").ok);
    // The second write replaces the first whole, so only its content reads back.
    EXPECT_EQ(platform_.readSmallFile(journal).value_or(""), "step=old-moved\n");
    EXPECT_FALSE(platform_.exists(root_ / "update.journal.new")) << "no copy left beside it";
}

TEST_F(Win32PlatformTest, WrittenFilesReadBackAndAreNotShared) {
    std::string error;
    auto out = platform_.createFile(root_ / "kez.zip", error);
    ASSERT_NE(out, nullptr) << error;
    // The 300000 bytes come from a fixed seed, so every run uses the same data. That is more than
    // one 65536-byte piece, so the read loop fills 4 whole pieces and then 37856 bytes.
    std::vector<std::byte> bytes(300000);
    std::mt19937 random(7);
    for (auto& b : bytes) b = static_cast<std::byte>(random());
    ASSERT_TRUE(out->write(bytes));

    // While it is being written nobody else opens it.
    std::string secondError;
    EXPECT_EQ(platform_.createFile(root_ / "kez.zip", secondError), nullptr);
    EXPECT_FALSE(secondError.empty());
    ASSERT_TRUE(out->close());

    auto in = platform_.openFile(root_ / "kez.zip");
    ASSERT_NE(in, nullptr);
    std::vector<std::byte> back;
    std::byte piece[65536];
    // Reading continues until read returns 0 or less. Each n is the count of bytes filled in
    // piece.
    for (std::ptrdiff_t n; (n = in->read(piece)) > 0;) back.insert(back.end(), piece, piece + n);
    EXPECT_EQ(back, bytes);
    // A missing file gives a null reader rather than an exception.
    EXPECT_EQ(platform_.openFile(root_ / "missing.zip"), nullptr);
    EXPECT_TRUE(platform_.isRegularFile(root_ / "kez.zip"));
    // The test folder is a directory, so it is not a regular file.
    EXPECT_FALSE(platform_.isRegularFile(root_));
}

TEST_F(Win32PlatformTest, Sha256MatchesTheKnownDigestAndThePortableOne) {
    auto hash = platform_.newSha256();
    const char* abc = "abc";
    hash->update(std::as_bytes(std::span(abc, 3)));
    EXPECT_EQ(updater::toHex(hash->finish()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    std::vector<std::byte> data(1 << 20);
    std::mt19937 random(11);
    for (auto& b : data) b = static_cast<std::byte>(random());
    auto pieces = platform_.newSha256();
    // 1 MiB is fed in 1000-byte pieces, which is 1048 whole pieces and a last one of 576 bytes.
    // The min keeps that last subspan in range. The result must match the portable hasher fed
    // everything at once.
    for (std::size_t at = 0; at < data.size(); at += 1000)
        pieces->update(std::span(data).subspan(at, std::min<std::size_t>(1000, data.size() - at)));
    updater::PortableSha256 portable;
    portable.update(data);
    EXPECT_EQ(pieces->finish(), portable.finish());
}

TEST_F(Win32PlatformTest, ProductVersionComesFromTheVersionResource) {
    const updater::VersionRead installed = platform_.readProductVersion(stubClient());
    EXPECT_EQ(installed.kind, updater::VersionRead::Kind::Read);
    EXPECT_EQ(installed.text, "1.0.0+5");

    // A missing file reports Missing, while an existing file with no version resource reports
    // Unreadable. These are separate from Read.
    EXPECT_EQ(platform_.readProductVersion(root_ / "KEZ" / "kez_acc.exe").kind,
              updater::VersionRead::Kind::Missing);
    write(root_ / "KEZ" / "kez_acc.exe", "not a program");
    EXPECT_EQ(platform_.readProductVersion(root_ / "KEZ" / "kez_acc.exe").kind,
              updater::VersionRead::Kind::Unreadable);
}

TEST_F(Win32PlatformTest, TheUpdaterCarriesTheProductVersion) {
    // The updater program one folder up must carry the same version text that KEZ_VERSION_TEXT
    // gives this test.
    const updater::VersionRead own =
        platform_.readProductVersion(fs::path(programFolder()) / ".." / "KEZUpdater.exe");
    EXPECT_EQ(own.kind, updater::VersionRead::Kind::Read);
    EXPECT_EQ(own.text, KEZ_VERSION_TEXT);
}

TEST_F(Win32PlatformTest, SamePathKnowsOneFileUnderOtherSpellings) {
    write(root_ / "KEZ" / "kez_acc.exe", "x");
    write(root_ / "other" / "KEZ" / "kez_acc.exe", "x");
    const fs::path client = root_ / "KEZ" / "kez_acc.exe";
    // samePath ignores letter case and resolves ".." segments. It still tells apart another real
    // location, another name and an empty path.
    EXPECT_TRUE(platform_.samePath(client, root_ / "kez" / "KEZ_ACC.EXE"));
    EXPECT_TRUE(platform_.samePath(client, root_ / "other" / ".." / "KEZ" / "kez_acc.exe"));
    EXPECT_FALSE(platform_.samePath(client, root_ / "other" / "KEZ" / "kez_acc.exe"));
    EXPECT_FALSE(platform_.samePath(client, root_ / "KEZ" / "kez_acc2.exe"));
    EXPECT_FALSE(platform_.samePath(client, fs::path()));
}

TEST_F(Win32PlatformTest, ProcessListShowsThisProgramInThisSession) {
    const auto processes = platform_.listProcesses();
    // The test finds its own entry by process id.
    const auto self = std::find_if(processes.begin(), processes.end(), [](const updater::ProcessEntry& p) {
        return p.id == GetCurrentProcessId();
    });
    ASSERT_NE(self, processes.end());
    EXPECT_TRUE(self->sameSession);
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    // The image is compared through samePath, so differences in spelling or case do not fail the
    // check.
    EXPECT_TRUE(platform_.samePath(self->image, program));
}

TEST_F(Win32PlatformTest, StartedProgramRunsInTheFolderGiven) {
    const fs::path client = root_ / "KEZ" / "kez_acc.exe";
    fs::create_directories(client.parent_path());
    // The stub started without options writes started.txt beside itself, naming its working
    // folder. That folder must be the one given here.
    fs::copy_file(stubClient(), client);
    ASSERT_TRUE(platform_.startProgram(client, client.parent_path()).ok);
    const fs::path marker = root_ / "KEZ" / "started.txt";
    // Polls for up to 200 × 50 ms, which is 10 s.
    for (int i = 0; i < 200 && !platform_.exists(marker); ++i) Sleep(50);
    ASSERT_TRUE(platform_.exists(marker));
    Sleep(200);  // let it finish writing
    const std::string text = read(marker);
    // The stub writes UTF-16 with no byte order mark, so the bytes are read back as wchar_t. The
    // division drops a stray odd byte.
    const std::wstring written(reinterpret_cast<const wchar_t*>(text.data()), text.size() / sizeof(wchar_t));
    EXPECT_NE(written.find(client.parent_path().wstring()), std::wstring::npos);

    // A program that does not exist comes back as a failed result rather than an exception.
    EXPECT_FALSE(platform_.startProgram(root_ / "missing.exe", root_).ok);
}

}  // namespace
}  // namespace kez::win32
