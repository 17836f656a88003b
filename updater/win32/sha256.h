#pragma once
// SHA-256 through the system's CNG provider, for the package digest and the
// server key pin.

#include <cstddef>

#include "handles.h"
#include "updater/sha256.h"

namespace kez::win32 {

class BcryptSha256 final : public updater::Sha256Hasher {
public:
    BcryptSha256();
    void update(std::span<const std::byte> bytes) override;
    updater::Sha256Digest finish() override;

private:
    AlgorithmHandle algorithm_;
    HashHandle hash_;
};

updater::Sha256Digest sha256(std::span<const std::byte> bytes);

}  // namespace kez::win32
