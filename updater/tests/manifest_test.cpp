// The signed manifest: what is refused before anything is offered, the
// versions remembered per key, and a key rotation walked through as the
// README describes it.
#include "updater/manifest.h"

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "signing.h"
#include "updater/check.h"
#include "updater/settings.h"

namespace fs = std::filesystem;

namespace kez::updater {
namespace {

using testing::ManifestFields;
using testing::manifestText;
using testing::sign;
using testing::testKey;

// The fixed clock passed to every check. A manifest whose expiry equals it is already expired.
constexpr std::int64_t kNow = 1'800'000'000;

// Maps test key indexes to their public keys in the order given, both for the trusted list and for
// comparing settings.
std::vector<PublicKey> keys(std::initializer_list<int> indexes) {
    std::vector<PublicKey> out;
    for (int i : indexes) out.push_back(testKey(i).publicKey());
    return out;
}

TEST(Manifest, SignedByATrustedKeyIsReadWhole) {
    const std::string text = manifestText({.version = "1.0.2.3",
                                           .size = 4096,
                                           .sha256 = std::string(64, 'c'),
                                           .mandatory = true,
                                           .minVersion = "1.0.0.1",
                                           .notes = "خط ۱\nline 2"});
    // Signed by the backup key: both built-in keys are trusted.
    const auto check = checkManifest(text, sign(testKey(1), text), keys({0, 1}), kNow, {}, "1.0.0.5");
    ASSERT_EQ(check.refusal, ManifestRefusal::None) << refusalText(check.refusal);
    EXPECT_EQ(check.signer, testKey(1).publicHex);
    EXPECT_EQ(check.manifest.version, "1.0.2.3");
    EXPECT_EQ(check.manifest.size, 4096u);
    EXPECT_EQ(check.manifest.sha256, std::string(64, 'c'));
    EXPECT_TRUE(check.manifest.mandatory);
    EXPECT_EQ(check.manifest.minVersion, "1.0.0.1");
    EXPECT_EQ(check.manifest.notes, "خط ۱\nline 2");
}

TEST(Manifest, Refusals) {
    const ManifestFields good{.version = "1.0.1.0", .size = 10, .minVersion = "1.0.0.0"};
    const std::string text = manifestText(good);
    const std::string signature = sign(testKey(0), text);
    // The size is changed after signing, so only the signature check can catch it.
    std::string tampered = text;
    tampered.replace(tampered.find("size=10"), 7, "size=11");
    std::string flipped = signature;
    // Byte 5 of the signature is flipped, so the text is right and the signature is wrong.
    flipped[5] = static_cast<char>(flipped[5] ^ 1);
    // The expiry equals kNow exactly, so expiry counts the current second as expired.
    const std::string expired = manifestText({.version = "1.0.1.0", .size = 10, .expires = kNow});
    const std::string tooOld = manifestText({.version = "1.0.1.0", .size = 10, .minVersion = "1.0.0.6"});
    // The product name is swapped and the text signed again. A good signature must not rescue a
    // manifest for another product.
    const std::string otherProduct = [&] {
        std::string t = text;
        t.replace(t.find("KEZ_ACC"), 7, "KEZ_SRV");
        return t;
    }();
    // A line with an unknown key is put before the notes and the text signed again. It is refused
    // as malformed rather than ignored.
    const std::string extraKey =
        text.substr(0, text.find("notes=")) + "url=https://elsewhere/\n" + text.substr(text.find("notes="));
    struct Case {
        const char* name;
        std::string text, signature;
        AcceptedVersions accepted;
        ManifestRefusal expected;
    };
    const Case cases[] = {
        {"wrong key", text, sign(testKey(2), text), {}, ManifestRefusal::BadSignature},
        {"no signature", text, "", {}, ManifestRefusal::BadSignature},
        {"short signature", text, signature.substr(0, 63), {}, ManifestRefusal::BadSignature},
        {"flipped signature bit", text, flipped, {}, ManifestRefusal::BadSignature},
        {"tampered size", tampered, signature, {}, ManifestRefusal::BadSignature},
        {"signed text of another product",
         otherProduct,
         sign(testKey(0), otherProduct),
         {},
         ManifestRefusal::Malformed},
        {"signed text with an unknown key",
         extraKey,
         sign(testKey(0), extraKey),
         {},
         ManifestRefusal::Malformed},
        {"expired", expired, sign(testKey(0), expired), {}, ManifestRefusal::Expired},
        {"rollback", text, signature, {{testKey(0).publicHex, "1.0.2.0"}}, ManifestRefusal::Rollback},
        {"installed version below min-version",
         tooOld,
         sign(testKey(0), tooOld),
         {},
         ManifestRefusal::TooOld},
        {"accepted", text, signature, {{testKey(0).publicHex, "1.0.1.0"}}, ManifestRefusal::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkManifest(c.text, c.signature, keys({0, 1}), kNow, c.accepted, "1.0.0.5").refusal,
                  c.expected)
            << c.name;
}

TEST(Manifest, ParserTakesNothingOutOfPlace) {
    const std::string good = manifestText({});
    ASSERT_TRUE(parseManifest(good));
    // Each text breaks one field of an otherwise valid manifest: its header, a negative or zero
    // size, a mandatory flag that is not 0 or 1, a version holding a path, a digest that is not
    // hex, and no notes line.
    for (const std::string& bad : {
             good.substr(1),                                                // header
             std::string(good).replace(good.find("size=1"), 6, "size=-1"),  // sign
             std::string(good).replace(good.find("size=1"), 6, "size=0"),   // empty package
             std::string(good).replace(good.find("mandatory=0"), 11, "mandatory=yes"),
             std::string(good).replace(good.find("version=1"), 9, "version=1.0/../x"),
             std::string(good).replace(good.find("sha256=0"), 8, "sha256=G"),
             good.substr(0, good.find("notes=")),  // no notes line
         })
        EXPECT_FALSE(parseManifest(bad)) << bad;
}

TEST(Manifest, AcceptedVersionsRoundTripAndSkipJunk) {
    const AcceptedVersions accepted{{testKey(0).publicHex, "1.0.2.0"}, {testKey(1).publicHex, "2.0.0.0"}};
    EXPECT_EQ(parseAcceptedVersions(acceptedVersionsText(accepted)), accepted);
    // Lines without a space, with a short key, or with a 64-character key but no version are all
    // skipped, so no entry survives.
    EXPECT_TRUE(parseAcceptedVersions("junk\nabc 1.0\n" + std::string(64, 'a') + " x\n").empty());
}

TEST(Settings, ReleaseBuildIgnoresEnvironmentAndIni) {
    const std::string pinA(64, 'a'), pinB(64, 'b');
    const std::string builtKeys = testKey(0).publicHex + "," + testKey(1).publicHex;
    // The trailing comma leaves an empty pin entry, and it is dropped: only pinA remains.
    const std::string builtPins = pinA + ",";  // no backup pin configured
    // Host, pin and keys from the environment, followed by ini text. Where overrides are allowed,
    // the ini values are the ones expected.
    const SettingsOverrides overrides{
        "127.0.0.1:9000", pinB, testKey(2).publicHex,
        "host=localhost:9100\npin=" + pinB + "\nkeys=" + testKey(2).publicHex + "\n"};
    for (const bool allowed : {false, true}) {
        const UpdateSettings s = resolveSettings({"update.kez.ir", builtPins, builtKeys, allowed}, overrides);
        if (!allowed) {
            EXPECT_EQ(s.host, "update.kez.ir");
            EXPECT_EQ(s.port, 443);
            // The built-in host without a port resolves to 443.
            EXPECT_EQ(s.pins, std::vector<std::string>{pinA});
            EXPECT_EQ(s.releaseKeys, keys({0, 1}));
        } else {
            EXPECT_EQ(s.host, "localhost");
            EXPECT_EQ(s.port, 9100);
            EXPECT_EQ(s.pins, std::vector<std::string>{pinB});
            EXPECT_EQ(s.releaseKeys, keys({2}));
        }
    }
    // A release build does not even read them.
    testing::FakePlatform p(fs::temp_directory_path());
    p.env[kHostVariable] = "127.0.0.1:9000";
    const UpdateSettings s = loadSettings(p, {"update.kez.ir", builtPins, builtKeys, false});
    EXPECT_EQ(s.host, "update.kez.ir");
}

class Rotation : public ::testing::Test {
protected:
    void SetUp() override {
        dir =
            fs::temp_directory_path() /
            ("kez_rotation_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The server holds one release, signed by `signer`.
    void publish(testing::FakePlatform& p, const std::string& version, int signer) {
        // Only version and size are set. No package path is served, since these checks never
        // download.
        const std::string text = manifestText({.version = version, .size = 10});
        const std::string signature = sign(testKey(signer), text);
        p.server = [text, signature](const std::string& path) -> testing::FakeResponse {
            if (path == kManifestPath) return {.body = text};
            if (path == kSignaturePath) return {.body = signature};
            return {.status = 404};
        };
    }
    CheckResult check(testing::FakePlatform& p, std::initializer_list<int> trusted,
                      const std::string& local) {
        UpdateSettings settings{"update.kez.ir", 443, {std::string(64, 'a')}, keys(trusted)};
        // checkForUpdate keeps the versions it accepted per key in this test's folder, so the
        // steps below build on each other.
        return checkForUpdate(p, settings, {dir, "kez_acc"}, local);
    }
    fs::path dir;
};

TEST_F(Rotation, BackupKeyTakesOverAndTheOldKeyCanNeitherFastForwardNorRollBack) {
    testing::FakePlatform p(dir);
    // 1. Updater build 1 trusts key 0 (current) and key 1 (backup); releases are signed with key 0.
    publish(p, "1.0.1.0", 0);
    EXPECT_TRUE(check(p, {0, 1}, "1.0.0.0").updateAvailable);

    // 2. Key 0 leaks and is used to fast-forward: a signed 9.0 is accepted by
    // build 1 (it still trusts key 0) and remembered for key 0 only.
    publish(p, "9.0.0.0", 0);
    // At this step, key 0's remembered version becomes 9.0.0.0.
    EXPECT_EQ(check(p, {0, 1}, "1.0.1.0").refusal, ManifestRefusal::None);

    // 3. The publisher signs the next release with the backup key: build 1
    // takes it, since key 0's remembered 9.0 does not bind key 1.
    publish(p, "1.0.2.0", 1);
    const auto byBackup = check(p, {0, 1}, "1.0.1.0");
    EXPECT_EQ(byBackup.refusal, ManifestRefusal::None);
    EXPECT_TRUE(byBackup.updateAvailable);

    // ... and the leaked key cannot roll build 1 back below what it signed.
    publish(p, "1.0.1.0", 0);
    EXPECT_EQ(check(p, {0, 1}, "1.0.1.0").refusal, ManifestRefusal::Rollback);

    // 4. Updater build 2 ships with key 1 as current and a new backup, key 2:
    // nothing signed by key 0 is accepted any more, whatever its version.
    publish(p, "9.9.0.0", 0);
    // Key 0 is no longer trusted, so the signature fails before the version is looked at.
    EXPECT_EQ(check(p, {1, 2}, "1.0.2.0").refusal, ManifestRefusal::BadSignature);
    publish(p, "1.0.3.0", 1);
    EXPECT_TRUE(check(p, {1, 2}, "1.0.2.0").updateAvailable);
    // 5. The next rotation: build 2 already trusts key 2.
    publish(p, "1.0.4.0", 2);
    EXPECT_TRUE(check(p, {1, 2}, "1.0.3.0").updateAvailable);

    const auto remembered = parseAcceptedVersions(testing::readFile(dir / "KEZUpdater.accepted"));
    EXPECT_EQ(remembered.at(testKey(0).publicHex), "9.0.0.0");
    EXPECT_EQ(remembered.at(testKey(1).publicHex), "1.0.3.0");
    EXPECT_EQ(remembered.at(testKey(2).publicHex), "1.0.4.0");
}

}  // namespace
}  // namespace kez::updater
