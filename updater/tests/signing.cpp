/*
 * Produces Ed25519 signatures and manifest text for the updater tests from the fixed hex test
 * keys. On Windows libgcrypt signs from an s-expression that holds both the public point and the
 * seed, and the signature's r and s values are joined into one string. Elsewhere libsodium derives
 * the key pair from the seed and signs detached. Both paths return the raw 64-byte signature, and
 * manifestText lays ManifestFields out as newline-separated key=value lines after kManifestHeader.
 */
#include "signing.h"

#include <array>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <gcrypt.h>
#else
#include <sodium.h>
#endif

namespace kez::updater::testing {

namespace {

// Reads the hex two digits at a time, so an odd final digit is dropped: "0a1" gives the single
// byte 0x0a.
std::vector<unsigned char> bytes(const std::string& hex) {
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace

const TestKey& testKey(int index) {
    // RFC 8032, section 7.1, tests 1 to 3.
    static const std::array<TestKey, 3> keys{{
        {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
         "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"},
        {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
         "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"},
        {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
         "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025"},
    }};
    // at() throws std::out_of_range for any index outside 0 to 2; a negative index becomes a huge
    // size_t after the cast and throws too.
    return keys.at(static_cast<std::size_t>(index));
}

#ifdef _WIN32
std::string sign(const TestKey& key, std::string_view message) {
    // libgcrypt has to be initialised by this call before the key and signing calls below.
    gcry_check_version(nullptr);
    const auto seed = bytes(key.seedHex), pub = bytes(key.publicHex);
    gcry_sexp_t secret = nullptr, data = nullptr, signature = nullptr;
    // The eddsa flags with sha512 make libgcrypt sign the message bytes themselves, as Ed25519
    // does; any failure in building either expression or in signing throws.
    if (gcry_sexp_build(&secret, nullptr, "(private-key (ecc (curve Ed25519) (flags eddsa) (q %b) (d %b)))",
                        static_cast<int>(pub.size()), pub.data(), static_cast<int>(seed.size()),
                        seed.data()) ||
        gcry_sexp_build(&data, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                        static_cast<int>(message.size()), message.data()) ||
        gcry_pk_sign(&signature, data, secret))
        throw std::runtime_error("cannot sign");
    std::string out;
    // r and then s, each exactly 32 bytes, are appended in that order, which gives the 64-byte
    // signature layout that libsodium's detached signature also has.
    for (const char* part : {"r", "s"}) {
        gcry_sexp_t token = gcry_sexp_find_token(signature, part, 0);
        std::size_t length = 0;
        const char* value = token ? gcry_sexp_nth_data(token, 1, &length) : nullptr;
        if (!value || length != 32) throw std::runtime_error("unexpected signature");
        out.append(value, length);
        gcry_sexp_release(token);
    }
    gcry_sexp_release(signature);
    gcry_sexp_release(data);
    gcry_sexp_release(secret);
    return out;
}
#else
std::string sign(const TestKey& key, std::string_view message) {
    if (sodium_init() < 0) throw std::runtime_error("no libsodium");
    const auto seed = bytes(key.seedHex);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    // The secret key built from the 32-byte seed already holds the public key, so publicHex is not
    // read on this path.
    crypto_sign_seed_keypair(pk, sk, seed.data());
    std::string out(crypto_sign_BYTES, '\0');
    // The length output is passed as nullptr because a detached signature always fills all
    // crypto_sign_BYTES reserved in out.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(out.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk);
    return out;
}
#endif

std::string manifestText(const ManifestFields& f) {
    // The keys come in fixed order with no trailing newline; mandatory is written as "1" or "0"
    // and numbers in decimal, so the defaults give "size=1" and "mandatory=0".
    return std::string(kManifestHeader) + "\nproduct=KEZ_ACC\nversion=" + f.version +
           "\nsize=" + std::to_string(f.size) + "\nsha256=" + f.sha256 +
           "\nmandatory=" + (f.mandatory ? "1" : "0") + "\nmin-version=" + f.minVersion +
           "\nexpires=" + std::to_string(f.expires) + "\nnotes=" + f.notes;
}

}  // namespace kez::updater::testing
