#pragma once

// Release keys and manifests for the tests: the RFC 8032 test keys, signed
// with the library the updater verifies with (libsodium, or libgcrypt in the
// Windows build), so that no test carries a real release key.

#include <cstdint>
#include <string>

#include "updater/manifest.h"

namespace kez::updater::testing {

struct TestKey {
    std::string seedHex;    // the private half
    std::string publicHex;  // the public half
    PublicKey publicKey() const { return *parsePublicKey(publicHex); }
};

// Three distinct keys: 0 current, 1 backup, 2 one the updater does not trust yet.
const TestKey& testKey(int index);

std::string sign(const TestKey& key, std::string_view message);

struct ManifestFields {
    std::string version = "1.0.1.0";
    std::uint64_t size = 1;
    std::string sha256 = std::string(64, '0');
    bool mandatory = false;
    std::string minVersion = "0";
    std::int64_t expires = 2'000'000'000;  // 2033
    std::string notes = "تازه";
};
std::string manifestText(const ManifestFields& fields);

}  // namespace kez::updater::testing
