#pragma once

// The signed release manifest: the one source of what the updater installs.
// The update server only stores it; it is signed offline by scripts/package
// with an Ed25519 key the server never sees.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kez::updater {

using PublicKey = std::array<std::uint8_t, 32>;
inline constexpr std::size_t kSignatureSize = 64;
inline constexpr std::size_t kManifestMaxSize = 64 * 1024;

// 64 hexadecimal digits, either case; empty when malformed.
std::optional<PublicKey> parsePublicKey(std::string_view hex);

// Ed25519 over the exact bytes of `message` (libsodium or libgcrypt, chosen
// by the build). A signature of the wrong length never verifies.
bool ed25519Verify(const PublicKey& key, std::string_view message, std::string_view signature);

struct Manifest {
    std::string version;  // dotted: 1.0.1.2
    std::uint64_t size = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits
    bool mandatory = false;
    std::string minVersion;    // the lowest installed version that may update to this one
    std::int64_t expires = 0;  // seconds since 1970-01-01 UTC
    std::string notes;
};

inline constexpr std::string_view kManifestHeader = "KEZ-RELEASE-MANIFEST 1";
inline constexpr std::string_view kManifestProduct = "KEZ_ACC";

// The manifest's lines in their fixed order:
//   KEZ-RELEASE-MANIFEST 1 / product=KEZ_ACC / version= / size= / sha256= /
//   mandatory=0|1 / min-version= / expires=<unix seconds> / notes=<rest of the file>
// Anything else (a missing, repeated or extra key, another product) is malformed.
std::optional<Manifest> parseManifest(std::string_view text);

enum class ManifestRefusal {
    None,
    BadSignature,  // missing, of the wrong length, or by no trusted key
    Malformed,
    Expired,
    Rollback,     // lower than a version this key signed and the updater already accepted
    TooOld,       // the installed version is below the manifest's min-version
    NotRecorded,  // the accepted version could not be remembered
};
const char* refusalText(ManifestRefusal refusal);

// The highest version accepted from each key (lower-case hex of the key ->
// dotted version), kept beside the updater as "key version" lines.
using AcceptedVersions = std::map<std::string, std::string>;
AcceptedVersions parseAcceptedVersions(std::string_view text);
std::string acceptedVersionsText(const AcceptedVersions& accepted);

struct ManifestCheck {
    ManifestRefusal refusal = ManifestRefusal::None;
    Manifest manifest;   // filled only when accepted
    std::string signer;  // lower-case hex of the key that signed it
};

// Checks the signature against each trusted key before a single field is
// read, then expiry, rollback (per signing key) and min-version.
ManifestCheck checkManifest(std::string_view text, std::string_view signature,
                            const std::vector<PublicKey>& keys, std::int64_t now,
                            const AcceptedVersions& accepted, std::string_view localVersion);

}  // namespace kez::updater
