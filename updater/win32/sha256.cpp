/*
 * Computes SHA-256 through the system's CNG provider. The constructor opens the SHA-256 algorithm
 * provider and then a hash object on it. update feeds bytes and may be called any number of times
 * before finish, which writes the digest. sha256() runs all three steps for a single span. Each
 * failing call throws through throwIfNtFailed.
 */
#include "sha256.h"

#include <algorithm>
#include <climits>

#include "error.h"

namespace kez::win32 {

BcryptSha256::BcryptSha256() {
    throwIfNtFailed("BCryptOpenAlgorithmProvider",
                    BCryptOpenAlgorithmProvider(algorithm_.receive(), BCRYPT_SHA256_ALGORITHM, nullptr, 0));
    throwIfNtFailed("BCryptCreateHash",
                    BCryptCreateHash(algorithm_.get(), hash_.receive(), nullptr, 0, nullptr, 0, 0));
}

void BcryptSha256::update(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        // BCryptHashData takes a ULONG length, so a longer span is fed in pieces of at most
        // ULONG_MAX bytes. For example, 5 GiB goes in as 4294967295 bytes and then 1073741825.
        const std::size_t piece = std::min<std::size_t>(bytes.size(), ULONG_MAX);
        // BCryptHashData does not write to its input; its parameter just lacks the const.
        auto* data = reinterpret_cast<PUCHAR>(const_cast<std::byte*>(bytes.data()));
        throwIfNtFailed("BCryptHashData", BCryptHashData(hash_.get(), data, static_cast<ULONG>(piece), 0));
        bytes = bytes.subspan(piece);
    }
}

updater::Sha256Digest BcryptSha256::finish() {
    updater::Sha256Digest digest{};
    throwIfNtFailed("BCryptFinishHash", BCryptFinishHash(hash_.get(), digest.data(), digest.size(), 0));
    return digest;
}

updater::Sha256Digest sha256(std::span<const std::byte> bytes) {
    BcryptSha256 hash;
    hash.update(bytes);
    return hash.finish();
}

}  // namespace kez::win32
