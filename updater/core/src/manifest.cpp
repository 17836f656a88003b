/*
 * Parses and checks signed update manifests. checkManifest first finds a trusted key whose Ed25519
 * signature covers the text, and only then parses the text with parseManifest. It then refuses the
 * manifest if it has expired, is older than the version last accepted from that key, or cannot be
 * used from the installed version. Accepted versions per key are kept as text lines, which
 * parseAcceptedVersions and acceptedVersionsText convert to and from a map. The small helpers
 * validate hex, dotted versions and plain decimal numbers.
 */
#include "updater/manifest.h"

#include <charconv>

#include "updater/sha256.h"
#include "updater/version.h"

namespace kez::updater {

namespace {

// Returns the value of one hex digit of either case, or -1.
int nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool dottedVersion(std::string_view v) {
    // Only digits and single dots, with no dot at either end, up to 64 characters: "1.2.10"
    // passes, while "1..2" and ".1" do not.
    if (v.empty() || v.size() > 64 || v.front() == '.' || v.back() == '.') return false;
    for (char c : v)
        if (!((c >= '0' && c <= '9') || c == '.')) return false;
    return v.find("..") == std::string_view::npos;
}

// Exact length and lowercase only, so an uppercase digest is refused.
bool lowerHex(std::string_view v, std::size_t size) {
    if (v.size() != size) return false;
    for (char c : v)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

template <typename Number>
std::optional<Number> number(std::string_view text) {
    Number value{};
    // Signs are refused up front, so size and expires are plain digits; from_chars then rejects
    // overflow and trailing characters.
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Takes "key=value\n" off the front of `text`; empty when the next line is another key.
std::optional<std::string_view> take(std::string_view& text, std::string_view key) {
    // The key must be followed directly by '=' and the line must end in a newline. On failure text
    // is left unchanged, so every later take fails too.
    if (!text.starts_with(key) || text.size() <= key.size() || text[key.size()] != '=') return std::nullopt;
    const auto eol = text.find('\n');
    if (eol == std::string_view::npos) return std::nullopt;
    // Example: for key "size" and text "size=42\nsha256=…", the value is "42" and text then starts
    // at "sha256=".
    const auto value = text.substr(key.size() + 1, eol - key.size() - 1);
    text.remove_prefix(eol + 1);
    return value;
}

}  // namespace

// Expects exactly 64 hex digits, two per byte with the high digit first: "a0" becomes 160.
std::optional<PublicKey> parsePublicKey(std::string_view hex) {
    if (hex.size() != 64) return std::nullopt;
    PublicKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        key[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return key;
}

std::optional<Manifest> parseManifest(std::string_view text) {
    // The header must be followed by a newline, and the whole text must stay within
    // kManifestMaxSize.
    if (text.size() > kManifestMaxSize || !text.starts_with(kManifestHeader) ||
        text.size() == kManifestHeader.size() || text[kManifestHeader.size()] != '\n')
        return std::nullopt;
    text.remove_prefix(kManifestHeader.size() + 1);
    Manifest m;
    // The keys must appear in exactly this order, one per line, followed by the notes.
    const auto product = take(text, "product");
    const auto version = take(text, "version");
    const auto size = take(text, "size");
    const auto sha = take(text, "sha256");
    const auto mandatory = take(text, "mandatory");
    const auto minVersion = take(text, "min-version");
    const auto expires = take(text, "expires");
    if (!product || *product != kManifestProduct || !version || !dottedVersion(*version) || !size || !sha ||
        !lowerHex(*sha, 64) || !mandatory || (*mandatory != "0" && *mandatory != "1") || !minVersion ||
        !dottedVersion(*minVersion) || !expires || !text.starts_with("notes="))
        return std::nullopt;
    const auto sizeValue = number<std::uint64_t>(*size);
    const auto expiresValue = number<std::int64_t>(*expires);
    // A zero size is refused, since the download would have nothing to check.
    if (!sizeValue || *sizeValue == 0 || !expiresValue) return std::nullopt;
    m.version = *version;
    m.size = *sizeValue;
    m.sha256 = *sha;
    m.mandatory = *mandatory == "1";
    m.minVersion = *minVersion;
    m.expires = *expiresValue;
    // Everything after "notes=", newlines included, is kept as the notes.
    m.notes = text.substr(6);
    return m;
}

const char* refusalText(ManifestRefusal refusal) {
    switch (refusal) {
        case ManifestRefusal::None:
            return "accepted";
        case ManifestRefusal::BadSignature:
            return "the manifest's signature is missing or not by a trusted key";
        case ManifestRefusal::Malformed:
            return "the manifest is malformed";
        case ManifestRefusal::Expired:
            return "the manifest has expired";
        case ManifestRefusal::Rollback:
            return "the manifest is older than one already accepted from its key";
        case ManifestRefusal::TooOld:
            return "the installed version is too old to update to this release";
        case ManifestRefusal::NotRecorded:
            return "the accepted version cannot be remembered";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

AcceptedVersions parseAcceptedVersions(std::string_view text) {
    AcceptedVersions accepted;
    // Lines without a space, or with a malformed key or version, are skipped; a key listed twice
    // keeps its last version.
    while (!text.empty()) {
        const auto eol = text.find('\n');
        const auto line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        const auto space = line.find(' ');
        if (space == std::string_view::npos) continue;
        const auto key = line.substr(0, space), version = line.substr(space + 1);
        if (lowerHex(key, 64) && dottedVersion(version)) accepted[std::string(key)] = std::string(version);
    }
    return accepted;
}

// Writes one "key version" line per entry, in the map's order, in the form parseAcceptedVersions
// reads back.
std::string acceptedVersionsText(const AcceptedVersions& accepted) {
    std::string text;
    for (const auto& [key, version] : accepted) text += key + " " + version + "\n";
    return text;
}

ManifestCheck checkManifest(std::string_view text, std::string_view signature,
                            const std::vector<PublicKey>& keys, std::int64_t now,
                            const AcceptedVersions& accepted, std::string_view localVersion) {
    ManifestCheck check;
    const PublicKey* signer = nullptr;
    // The first key whose signature check passes is the signer.
    for (const auto& key : keys)
        if (ed25519Verify(key, text, signature)) {
            signer = &key;
            break;
        }
    if (!signer) {
        check.refusal = ManifestRefusal::BadSignature;
        return check;
    }
    // Only now is the text read.
    auto manifest = parseManifest(text);
    if (!manifest) {
        check.refusal = ManifestRefusal::Malformed;
        return check;
    }
    check.signer = toHex(*signer);
    if (now >= manifest->expires) {
        check.refusal = ManifestRefusal::Expired;
        return check;
    }
    // Rollback is refused only when the version last accepted from this signer is newer, so the
    // same version passes again.
    if (const auto it = accepted.find(check.signer);
        it != accepted.end() && isNewerVersion(it->second, manifest->version)) {
        check.refusal = ManifestRefusal::Rollback;
        return check;
    }
    // TooOld applies only to a release newer than the installed one whose minimum version is also
    // newer than the installed one.
    if (isNewerVersion(manifest->version, localVersion) &&
        isNewerVersion(manifest->minVersion, localVersion)) {
        check.refusal = ManifestRefusal::TooOld;
        return check;
    }
    check.manifest = std::move(*manifest);
    return check;
}

}  // namespace kez::updater
