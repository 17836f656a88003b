/*
 * Checks an Ed25519 signature with libgcrypt. The key, the signature and the message are each
 * wrapped in an S-expression owned by a Sexp, and gcry_pk_verify returns zero for a valid
 * signature. The library is set up once, on first use.
 */
#include <gcrypt.h>

#include <memory>

#include "updater/manifest.h"

namespace kez::updater {

namespace {

struct SexpFree {
    void operator()(gcry_sexp_t s) const { gcry_sexp_release(s); }
};
using Sexp = std::unique_ptr<std::remove_pointer_t<gcry_sexp_t>, SexpFree>;

bool ready() {
    // The static is initialised once, even across threads. gcry_check_version must come first, and
    // secure memory is switched off before initialisation is declared finished.
    static const bool done = [] {
        if (!gcry_check_version(GCRYPT_VERSION)) return false;
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    return done;
}

}  // namespace

bool ed25519Verify(const PublicKey& key, std::string_view message, std::string_view signature) {
    if (!ready() || signature.size() != kSignatureSize) return false;
    gcry_sexp_t raw = nullptr;
    if (gcry_sexp_build(&raw, nullptr, "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))",
                        static_cast<int>(key.size()), key.data()))
        return false;
    const Sexp publicKey(raw);
    // The 64-byte signature splits into its 32-byte r and s halves.
    if (gcry_sexp_build(&raw, nullptr, "(sig-val (eddsa (r %b) (s %b)))", 32, signature.data(), 32,
                        signature.data() + 32))
        return false;
    const Sexp sig(raw);
    if (gcry_sexp_build(&raw, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                        static_cast<int>(message.size()), message.data()))
        return false;
    const Sexp data(raw);
    return gcry_pk_verify(sig.get(), data.get(), publicKey.get()) == 0;
}

}  // namespace kez::updater
