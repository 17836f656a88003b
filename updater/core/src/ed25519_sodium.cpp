/*
 * Checks a detached Ed25519 signature with libsodium. The library is initialised once, on the
 * first call, and a failed initialisation or a wrong signature length rejects every signature.
 */
#include <sodium.h>

#include "updater/manifest.h"

namespace kez::updater {

bool ed25519Verify(const PublicKey& key, std::string_view message, std::string_view signature) {
    static const bool ready = sodium_init() >= 0;
    if (!ready || signature.size() != crypto_sign_BYTES) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                       key.data()) == 0;
}

}  // namespace kez::updater
