/*
 * Writes and reads the backup format laid out in the header. BackupWriter sends database bytes
 * through zlib deflate and cuts the output into length-prefixed frames, sealed with libsodium
 * secretstream when a passphrase is given. Every written byte feeds a running SHA-256, which
 * finish() appends after a zero-length end marker. readBackup walks the same path backwards
 * through HashedReader, which hashes each byte it reads: it checks the magic, the JSON line, each
 * frame's bound and seal, the end of the inflate stream and finally the stored hash. A writer
 * needs write() calls and then one finish(), and its State carries the zlib, hash and secretstream
 * state across those calls.
 */
#include "backup_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <vector>

namespace kez::server {

namespace {

namespace fs = std::filesystem;

constexpr char kMagic[] = "KEZBACKUP\n";
// sizeof counts the terminating NUL, so the minus one keeps the NUL out of what is written and
// compared.
constexpr std::size_t kMagicSize = sizeof(kMagic) - 1;
// HashedReader::line throws once this many bytes pass without a newline, so a file with no newline
// cannot grow the header string without end.
constexpr std::size_t kMaxHeaderLine = 4096;
// Plain bytes per frame; a reader refuses frames much larger than this.
constexpr std::size_t kChunk = 64 * 1024;
// A sealed frame holds kChunk plain bytes plus the secretstream tag; the extra 1024 bytes leave
// margin above that tag. readFrame rejects any length above this before it resizes its buffer.
constexpr std::size_t kMaxFrame = kChunk + 1024;
// kFormat, kCipher and kKdf are written into the header, and parseHeader compares them exactly,
// refusing any other value.
constexpr int kFormat = 1;
constexpr const char* kCipher = "xchacha20poly1305-secretstream";
constexpr const char* kKdf = "argon2id13";

using Key = std::array<unsigned char, crypto_secretstream_xchacha20poly1305_KEYBYTES>;

// Argon2id through crypto_pwhash. The salt must hold crypto_pwhash_SALTBYTES bytes, which the
// writer and parseHeader both ensure. A nonzero return is reported as too little memory.
Key deriveKey(const std::string& passphrase, const std::vector<unsigned char>& salt, unsigned long long ops,
              std::size_t mem) {
  Key key{};
  if (crypto_pwhash(key.data(), key.size(), passphrase.data(), passphrase.size(), salt.data(), ops, mem,
                    crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("not enough memory to derive the backup key");
  }
  return key;
}

std::string toHex(const unsigned char* data, std::size_t size) {
  // sodium_bin2hex writes a NUL after the digits, so the buffer gets one extra byte that pop_back
  // then drops; 16 salt bytes give a 33-byte buffer and a 32-character string.
  std::string text(size * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), data, size);
  text.pop_back();
  return text;
}

// Little-endian: 66560 (0x00010400) becomes the bytes 00 04 01 00, and getLength reverses it.
void putLength(unsigned char out[4], std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t getLength(const unsigned char in[4]) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  return value;
}

}  // namespace

struct BackupWriter::State {
  z_stream zip{};
  // Tells the destructor whether deflateEnd is owed, since a throwing deflateInit leaves no stream
  // to end.
  bool zipOpen = false;
  crypto_hash_sha256_state hash{};
  // When set, flushChunks seals every piece, and the reader then expects an empty secretstream
  // header frame first.
  bool sealed = false;
  crypto_secretstream_xchacha20poly1305_state stream{};
  // Kept after it is written because the first sealed chunk binds these exact bytes, newline
  // included, as additional data.
  std::string headerLine;
  // Only the first chunk carries the header line as additional data; readBackup mirrors this flag.
  bool firstChunk = true;
  // Deflated bytes not yet framed.
  std::vector<unsigned char> pending;
};

BackupWriter::BackupWriter(fs::path file, BackupHeader header, const std::optional<std::string>& passphrase)
    : file_(std::move(file)), header_(std::move(header)), state_(std::make_unique<State>()) {
  // Whatever the caller set is overridden: the file is encrypted exactly when a passphrase is
  // given.
  header_.encrypted = passphrase.has_value();
  if (header_.createdAt.empty()) header_.createdAt = utcTime("%Y-%m-%dT%H:%M:%SZ");
  temporary_ = file_;
  temporary_ += ".partial";

  nlohmann::json line = {{"format", kFormat},
                         {"engine", header_.engine},
                         {"schemaVersion", header_.schemaVersion},
                         {"createdAt", header_.createdAt}};
  Key key{};
  if (passphrase) {
    // Refused before the temporary file is opened, so no partial file is left behind.
    if (passphrase->empty()) throw std::runtime_error("the backup passphrase is empty");
    std::vector<unsigned char> salt(crypto_pwhash_SALTBYTES);
    // Each backup gets a fresh random salt, stored in hex in the header so the reader can derive
    // the same key.
    randombytes_buf(salt.data(), salt.size());
    // These costs go into the header; the reader accepts any costs from the minimum up to
    // SENSITIVE, so the writer's choice can change without breaking older files.
    const auto ops = crypto_pwhash_OPSLIMIT_MODERATE;
    const auto mem = crypto_pwhash_MEMLIMIT_MODERATE;
    key = deriveKey(*passphrase, salt, ops, mem);
    line["encryption"] = {{"cipher", kCipher},
                          {"kdf", kKdf},
                          {"salt", toHex(salt.data(), salt.size())},
                          {"opslimit", ops},
                          {"memlimit", mem}};
  }
  // Compact dump puts no newline inside the JSON, so the single trailing newline ends the line
  // that HashedReader::line stops at.
  state_->headerLine = line.dump() + "\n";

  if (deflateInit(&state_->zip, 6) != Z_OK) throw std::runtime_error("zlib could not start");
  state_->zipOpen = true;
  crypto_hash_sha256_init(&state_->hash);

  out_.open(temporary_, std::ios::binary | std::ios::trunc);
  if (!out_) throw std::runtime_error("cannot write " + temporary_.string());
  // Owner-only permissions are set before any content goes in.
  fs::permissions(temporary_, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  // raw() both writes and hashes, so the magic and header line are covered by the trailing
  // SHA-256.
  raw(kMagic, kMagicSize);
  raw(state_->headerLine.data(), state_->headerLine.size());
  if (passphrase) {
    unsigned char streamHeader[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
    crypto_secretstream_xchacha20poly1305_init_push(&state_->stream, streamHeader, key.data());
    // The pushed stream state now holds what it needs, so the derived key is wiped at once.
    sodium_memzero(key.data(), key.size());
    state_->sealed = true;
    // The secretstream header is framed like a chunk, which makes it the first frame readBackup
    // reads when the file is encrypted.
    frame(streamHeader, sizeof streamHeader);
  }
}

// The error_code overload of remove keeps a failed delete from throwing out of the destructor; the
// stream state is wiped even when the file finished.
BackupWriter::~BackupWriter() {
  if (state_->zipOpen) deflateEnd(&state_->zip);
  sodium_memzero(&state_->stream, sizeof state_->stream);
  if (!finished_) {
    out_.close();
    std::error_code ignored;
    fs::remove(temporary_, ignored);
  }
}

// Every byte except the trailing digest passes here, so the hash matches what HashedReader
// computes on reading.
void BackupWriter::raw(const void* data, std::size_t size) {
  out_.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out_) throw std::runtime_error("cannot write " + temporary_.string());
  crypto_hash_sha256_update(&state_->hash, static_cast<const unsigned char*>(data), size);
}

void BackupWriter::frame(const unsigned char* data, std::size_t size) {
  unsigned char length[4];
  // Callers pass at most kChunk plus the secretstream tag, so the 32-bit cast never truncates.
  putLength(length, static_cast<std::uint32_t>(size));
  raw(length, 4);
  raw(data, size);
}

// Frames whole kChunk pieces and keeps a shorter tail for later. For example, 150000 pending bytes
// give two 65536-byte frames and keep 18928; with last set, the tail goes out as the final piece.
// With last set and nothing left, for example 131072 bytes taken as two whole pieces, one more
// pass runs with size 0: a sealed stream still gets an empty FINAL chunk, while plain mode writes
// nothing.
void BackupWriter::flushChunks(bool last) {
  auto& pending = state_->pending;
  std::size_t at = 0;
  std::vector<unsigned char> sealed;
  // The at <= size test lets a last call run once even when nothing remains, which guarantees a
  // FINAL tag in a sealed stream.
  while (pending.size() - at >= kChunk || (last && at <= pending.size())) {
    const std::size_t size = std::min(kChunk, pending.size() - at);
    const bool final = last && at + size == pending.size();
    if (state_->sealed) {
      sealed.resize(size + crypto_secretstream_xchacha20poly1305_ABYTES);
      // Binding the header line to the first chunk makes any change to the header fail the
      // reader's first pull.
      const auto* ad = state_->firstChunk ? reinterpret_cast<const unsigned char*>(state_->headerLine.data()) : nullptr;
      const std::size_t adSize = state_->firstChunk ? state_->headerLine.size() : 0;
      crypto_secretstream_xchacha20poly1305_push(&state_->stream, sealed.data(), nullptr, pending.data() + at, size, ad,
                                                 adSize, final ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
      frame(sealed.data(), sealed.size());
    } else if (size > 0) {
      frame(pending.data() + at, size);
    }
    state_->firstChunk = false;
    at += size;
    if (final) break;
  }
  // Only the framed prefix is dropped; after a call without last, less than kChunk stays pending.
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
}

// Deflates into a kChunk buffer and appends the output to pending. It loops while the buffer comes
// back full, since more output may wait, or, when finishing, until Z_STREAM_END.
void BackupWriter::compress(const char* data, std::size_t size, bool last) {
  auto& zip = state_->zip;
  zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  zip.avail_in = static_cast<uInt>(size);
  unsigned char out[kChunk];
  int result = Z_OK;
  do {
    zip.next_out = out;
    zip.avail_out = sizeof out;
    result = deflate(&zip, last ? Z_FINISH : Z_NO_FLUSH);
    if (result == Z_STREAM_ERROR) throw std::runtime_error("zlib failed");
    // The space deflate left unused is subtracted from the buffer size, giving the count of bytes
    // it produced.
    state_->pending.insert(state_->pending.end(), out, out + (sizeof out - zip.avail_out));
  } while (zip.avail_out == 0 || (last && result != Z_STREAM_END));
  flushChunks(last);
}

void BackupWriter::write(const char* data, std::size_t size) {
  // zlib takes at most 4 GiB at once.
  while (size > 0) {
    // Parts of 1u << 30 keep the uInt cast in compress exact; for example, 3 GiB goes in as three
    // compress calls.
    const std::size_t part = std::min<std::size_t>(size, 1u << 30);
    compress(data, part, false);
    data += part;
    size -= part;
  }
}

// The order matters. deflate finishes and frames its tail, then the hashed zero end marker is
// written, then the unhashed digest. Next comes close, fsync, rename and fsync of the folder, so
// the rename itself reaches the disk. finished_ is set last, so any throw before it leaves the
// destructor removing the partial file.
void BackupWriter::finish() {
  compress(nullptr, 0, true);
  const unsigned char end[4] = {0, 0, 0, 0};
  raw(end, 4);
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state_->hash, digest);
  // Written past raw() because the digest must not be hashed into itself.
  out_.write(reinterpret_cast<const char*>(digest), sizeof digest);
  out_.close();
  // close errors surface only through the stream state, which is checked here.
  if (!out_) throw std::runtime_error("cannot write " + temporary_.string());
  syncToDisk(temporary_);
  fs::rename(temporary_, file_);
  syncToDisk(file_.parent_path().empty() ? fs::path(".") : file_.parent_path());
  finished_ = true;
}

namespace {

// Reads the file while hashing every byte read.
class HashedReader {
 public:
  explicit HashedReader(const fs::path& file) : in_(file, std::ios::binary) {
    if (!in_) throw BackupError("cannot read " + file.string());
    crypto_hash_sha256_init(&hash_);
  }
  // Exactly `size` bytes, or a torn file.
  void read(void* data, std::size_t size) {
    in_.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
    // A short gcount means the file ended early. Bytes are hashed only after a full read.
    if (static_cast<std::size_t>(in_.gcount()) != size) throw BackupError("the backup file is cut short");
    crypto_hash_sha256_update(&hash_, static_cast<const unsigned char*>(data), size);
  }
  // Reads one byte at a time, so the stream stops exactly after the newline, which is left out of
  // the result. limit characters without a newline throw.
  std::string line(std::size_t limit) {
    std::string text;
    char c = 0;
    while (text.size() < limit) {
      read(&c, 1);
      if (c == '\n') return text;
      text += c;
    }
    throw BackupError("the backup file's header is damaged");
  }
  void finalHash(unsigned char digest[crypto_hash_sha256_BYTES]) { crypto_hash_sha256_final(&hash_, digest); }
  // Gives raw access for the trailing digest, which must be read without being hashed.
  std::ifstream& stream() { return in_; }

 private:
  std::ifstream in_;
  crypto_hash_sha256_state hash_{};
};

// line keeps its newline so it can match the writer's headerLine as additional data; salt and the
// costs are set only for encrypted files.
struct ParsedHeader {
  BackupHeader header;
  std::string line;
  std::vector<unsigned char> salt;
  unsigned long long opslimit = 0;
  std::size_t memlimit = 0;
};

ParsedHeader parseHeader(HashedReader& reader) {
  char magic[kMagicSize];
  reader.read(magic, kMagicSize);
  if (std::memcmp(magic, kMagic, kMagicSize) != 0) throw BackupError("the file is not a kez_server backup");
  ParsedHeader parsed;
  // Puts back the newline that line() dropped, so these bytes equal the writer's headerLine.
  parsed.line = reader.line(kMaxHeaderLine) + "\n";
  try {
    // Missing keys or wrong types make at() or get() throw json exceptions, mapped below.
    // BackupErrors thrown inside pass through untouched.
    const auto json = nlohmann::json::parse(parsed.line);
    if (json.at("format").get<int>() != kFormat) throw BackupError("the backup file is of an unknown format");
    parsed.header.engine = json.at("engine").get<std::string>();
    parsed.header.schemaVersion = json.at("schemaVersion").get<int>();
    parsed.header.createdAt = json.at("createdAt").get<std::string>();
    if (json.contains("encryption")) {
      const auto& e = json.at("encryption");
      if (e.at("cipher").get<std::string>() != kCipher || e.at("kdf").get<std::string>() != kKdf) {
        throw BackupError("the backup file is sealed in an unknown way");
      }
      const auto saltHex = e.at("salt").get<std::string>();
      parsed.salt.resize(crypto_pwhash_SALTBYTES);
      std::size_t saltSize = 0;
      // hex2bin fails on bad hex or too much data, and the size check rejects a salt that is too
      // short.
      if (sodium_hex2bin(parsed.salt.data(), parsed.salt.size(), saltHex.data(), saltHex.size(), nullptr, &saltSize,
                         nullptr) != 0 ||
          saltSize != crypto_pwhash_SALTBYTES) {
        throw BackupError("the backup file's header is damaged");
      }
      parsed.opslimit = e.at("opslimit").get<unsigned long long>();
      parsed.memlimit = e.at("memlimit").get<std::size_t>();
      // Costs beyond libsodium's strongest would only let a file make us spin.
      if (parsed.opslimit < crypto_pwhash_OPSLIMIT_MIN || parsed.opslimit > crypto_pwhash_OPSLIMIT_SENSITIVE ||
          parsed.memlimit < crypto_pwhash_MEMLIMIT_MIN || parsed.memlimit > crypto_pwhash_MEMLIMIT_SENSITIVE) {
        throw BackupError("the backup file's header is damaged");
      }
      parsed.header.encrypted = true;
    }
  } catch (const nlohmann::json::exception&) {
    throw BackupError("the backup file's header is damaged");
  }
  return parsed;
}

}  // namespace

// Reads only the magic and the header line; the hash and frames are not checked.
BackupHeader readBackupHeader(const fs::path& file) {
  HashedReader reader(file);
  return parseHeader(reader).header;
}

BackupHeader readBackup(const fs::path& file, const std::optional<std::string>& passphrase,
                        const std::function<void(const char*, std::size_t)>& sink) {
  HashedReader reader(file);
  const ParsedHeader parsed = parseHeader(reader);

  crypto_secretstream_xchacha20poly1305_state stream{};
  bool sealedDone = false;
  bool firstChunk = true;
  // Returns false on the zero-length end marker. The length is bounded by kMaxFrame before any
  // allocation.
  auto readFrame = [&reader](std::vector<unsigned char>& bytes) {
    unsigned char length[4];
    reader.read(length, 4);
    const std::uint32_t size = getLength(length);
    if (size > kMaxFrame) throw BackupError("the backup file is damaged");
    bytes.resize(size);
    if (size > 0) reader.read(bytes.data(), size);
    return size > 0;
  };

  std::vector<unsigned char> bytes;
  if (parsed.header.encrypted) {
    if (!passphrase) throw BackupError("the backup file is sealed with a passphrase; give it with --passphrase-file");
    // Uses the file's own costs, which parseHeader has already bounded.
    Key key = deriveKey(*passphrase, parsed.salt, parsed.opslimit, parsed.memlimit);
    // The first frame must be exactly the secretstream header; the key is wiped on both paths.
    if (!readFrame(bytes) || bytes.size() != crypto_secretstream_xchacha20poly1305_HEADERBYTES ||
        crypto_secretstream_xchacha20poly1305_init_pull(&stream, bytes.data(), key.data()) != 0) {
      sodium_memzero(key.data(), key.size());
      throw BackupError("the backup file is damaged");
    }
    sodium_memzero(key.data(), key.size());
  }

  z_stream zip{};
  if (inflateInit(&zip) != Z_OK) throw std::runtime_error("zlib could not start");
  // inflateEnd then runs on every exit, throws included.
  struct Closer {
    z_stream* zip;
    ~Closer() { inflateEnd(zip); }
  } closer{&zip};
  bool inflated = false;
  std::vector<unsigned char> opened;
  unsigned char out[kChunk];
  // Output reaches sink as it is inflated. Once the deflate stream has ended, any further nonempty
  // data is damage; empty data, such as an empty final chunk, is ignored.
  auto inflateChunk = [&](const unsigned char* data, std::size_t size) {
    if (size == 0) return;
    if (inflated) throw BackupError("the backup file is damaged");
    zip.next_in = const_cast<Bytef*>(data);
    zip.avail_in = static_cast<uInt>(size);
    do {
      zip.next_out = out;
      zip.avail_out = sizeof out;
      const int result = inflate(&zip, Z_NO_FLUSH);
      // Z_BUF_ERROR means no progress: the input is used up while the output buffer still had
      // room.
      if (result == Z_BUF_ERROR) break;  // all taken; the rest comes with the next frame
      if (result != Z_OK && result != Z_STREAM_END) throw BackupError("the backup file is damaged");
      sink(reinterpret_cast<const char*>(out), sizeof out - zip.avail_out);
      if (result == Z_STREAM_END) {
        if (zip.avail_in > 0) throw BackupError("the backup file is damaged");
        inflated = true;
        break;
      }
    } while (zip.avail_out == 0 || zip.avail_in > 0);
  };

  while (readFrame(bytes)) {
    if (!parsed.header.encrypted) {
      inflateChunk(bytes.data(), bytes.size());
      continue;
    }
    // No sealed frame may follow the FINAL tag, and a frame shorter than the tag cannot hold a
    // chunk.
    if (sealedDone || bytes.size() < crypto_secretstream_xchacha20poly1305_ABYTES) {
      throw BackupError("the backup file is damaged");
    }
    opened.resize(bytes.size() - crypto_secretstream_xchacha20poly1305_ABYTES);
    unsigned char tag = 0;
    const auto* ad = firstChunk ? reinterpret_cast<const unsigned char*>(parsed.line.data()) : nullptr;
    const std::size_t adSize = firstChunk ? parsed.line.size() : 0;
    if (crypto_secretstream_xchacha20poly1305_pull(&stream, opened.data(), nullptr, &tag, bytes.data(), bytes.size(),
                                                   ad, adSize) != 0) {
      // A wrong key only shows at the first pull, so that failure names the passphrase.
      throw BackupError(firstChunk ? "the passphrase does not open this backup, or the file is damaged"
                                   : "the backup file is damaged");
    }
    firstChunk = false;
    if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) sealedDone = true;
    inflateChunk(opened.data(), opened.size());
  }
  // The computed hash covers everything read through the reader, up to and including the end
  // marker.
  unsigned char expected[crypto_hash_sha256_BYTES];
  reader.finalHash(expected);
  unsigned char stored[crypto_hash_sha256_BYTES];
  reader.stream().read(reinterpret_cast<char*>(stored), sizeof stored);
  if (static_cast<std::size_t>(reader.stream().gcount()) != sizeof stored) {
    throw BackupError("the backup file is cut short");
  }
  // Constant-time comparison.
  if (sodium_memcmp(expected, stored, sizeof stored) != 0) throw BackupError("the backup file has been changed");
  // Bytes after the digest are refused.
  if (reader.stream().peek() != std::char_traits<char>::eof()) throw BackupError("the backup file is damaged");
  // A file whose hash checks out still fails unless the sealed stream reached FINAL and deflate
  // reached its end. By then sink may already hold data, which the caller drops.
  if ((parsed.header.encrypted && !sealedDone) || !inflated) throw BackupError("the backup file is cut short");
  return parsed.header;
}

std::string utcTime(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  // gmtime_r writes into the local parts rather than shared static storage.
  gmtime_r(&now, &parts);
  char text[64];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

void syncToDisk(const fs::path& path) {
  // A read-only descriptor is enough for fsync and also opens a folder, as finish() needs for the
  // rename.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  // The descriptor is closed before the result is checked, so a failing fsync does not leak it.
  const int result = ::fsync(fd);
  ::close(fd);
  if (result != 0) throw std::runtime_error("cannot flush " + path.string() + " to the disk");
}

std::string readPassphraseFile(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) throw std::runtime_error("cannot read the passphrase file " + file.string());
  // Only the first line counts; a trailing CR from CRLF files is removed before the empty check.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) throw std::runtime_error("the passphrase file " + file.string() + " is empty");
  return line;
}

}  // namespace kez::server
