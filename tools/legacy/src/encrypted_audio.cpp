/*
 * Stores 16-bit mono PCM as a file of separately sealed AES-256-GCM records, reads it back, and
 * seals a recording's manifest as text. A file starts with a clear prefix and random bytes,
 * followed by a sealed WAV header and then the audio records. The associated data ties a record to
 * its file, offset and recording, so it opens only where it was written. The writer seals a header
 * on construction, appends records, and seals the header again in finish() with the final byte
 * count. The reader authenticates a record before handing its audio on.
 */
#include "corvane/recordings/encrypted_audio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "corvane/core/base64.h"
#include "corvane/core/crypto_library.h"
#include "corvane/core/secure_bytes.h"
#include "corvane/core/shared_library.h"

namespace corvane::recordings {

namespace {

using core::Bytes;
using core::ByteView;

[[noreturn]] void corrupt(const std::string& what) {
  throw EncryptedAudioError(EncryptedAudioError::corrupt, "encrypted audio: " + what);
}

// Turns a library that cannot be loaded into this module's own `unavailable` error, so callers
// have one exception type to handle.
const core::CryptoLibrary& crypto() {
  try {
    return core::cryptoLibrary();
  } catch (const core::LibraryUnavailable& e) {
    throw EncryptedAudioError(EncryptedAudioError::unavailable, e.what());
  }
}

// Looked up once, on the first call, and kept for the life of the process. If the fetch finds
// nothing, the library's built-in cipher object is used instead.
const EVP_CIPHER* aesGcm(const core::CryptoLibrary& c) {
  static const EVP_CIPHER* const cipher = [&c] {
    const EVP_CIPHER* fetched = c.cipherFetch(nullptr, "AES-256-GCM", nullptr);
    return fetched != nullptr ? fetched : c.aes256Gcm();
  }();
  return cipher;
}

// Carries the free function with it, because the library's functions are reached through a
// CryptoLibrary object and not linked by name.
struct ContextDeleter {
  decltype(core::CryptoLibrary::cipherContextFree) free;
  void operator()(EVP_CIPHER_CTX* ctx) const noexcept { free(ctx); }
};

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void putLE32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putLE16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit. The caller must make sure that four bytes exist at `at`.
std::uint32_t le32(ByteView b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t le16(ByteView b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
void append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// Fills the whole buffer or throws. A short read is continued, and reaching the end of the file
// first counts as corruption, not as an I/O error.
void readExactlyAt(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EncryptedAudioError(EncryptedAudioError::io, std::string("read failed: ") + std::strerror(errno));
    if (n == 0) corrupt("the file ends early");
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

Bytes makeWAVHeader(std::uint32_t sampleRate, std::uint64_t dataBytes) {
  // WAV sizes are 32 bits wide, so larger totals are held at the maximum and do not wrap to a
  // small number.
  const auto data = static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes, 0xFFFFFFFFull));
  // The RIFF size covers everything after its own 8 bytes, so it is the 44-byte header less 8,
  // plus the audio: 32000 bytes of audio give 32036.
  const auto riff = static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes + 36, 0xFFFFFFFFull));
  Bytes out;
  out.reserve(kWAVHeaderSize);
  append(out, "RIFF");
  putLE32(out, riff);
  append(out, "WAVEfmt ");
  // The length of the format fields that follow, 2 + 2 + 4 + 4 + 2 + 2 bytes.
  putLE32(out, 16);
  putLE16(out, 1);
  putLE16(out, 1);
  putLE32(out, sampleRate);
  // Bytes per second: one channel of 2-byte samples, so 16000 Hz gives 32000.
  putLE32(out, sampleRate * 2);
  putLE16(out, 2);
  putLE16(out, 16);
  append(out, "data");
  putLE32(out, data);
  return out;
}

// Accepts only the fixed layout that makeWAVHeader writes; a header with extra chunks before
// "data" is refused. The returned data size is the header's own claim and is not checked here
// against any audio.
WAVHeaderInfo parseWAVHeader(ByteView h) {
  if (h.size() < kWAVHeaderSize) corrupt("the WAV header is short");
  const auto text = core::charView(h);
  if (text.substr(0, 4) != "RIFF" || text.substr(8, 8) != "WAVEfmt " || text.substr(36, 4) != "data") {
    corrupt("not a plain WAV header");
  }
  if (le16(h, 20) != 1 || le16(h, 22) != 1 || le16(h, 34) != 16) corrupt("not 16-bit mono PCM");
  const std::uint32_t rate = le32(h, 24);
  if (rate < 8000 || rate > 192000) corrupt("sample rate out of range");
  return WAVHeaderInfo{rate, le32(h, 40)};
}

// Encrypts `plaintext` and authenticates it together with `ad`, which is not stored in the box and
// must be rebuilt identically to open it. Sizes are passed to the library as int, so neither input
// may exceed 2^31 - 1 bytes.
GCMBox gcmSeal(const core::SymmetricKey& key, ByteView plaintext, ByteView ad) {
  const auto& c = crypto();
  GCMBox box;
  // A nonce must not repeat under the same key, since GCM loses its protection then; a fresh one
  // is drawn for each call.
  if (!core::fillSecureRandom(box.nonce)) throw EncryptedAudioError(EncryptedAudioError::unavailable, "no random");
  std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter> ctx(c.cipherContextNew(), ContextDeleter{c.cipherContextFree});
  box.ciphertext.resize(plaintext.size());
  int n = 0;
  bool ok = ctx && c.encryptInit(ctx.get(), aesGcm(c), key.bytes().data(), box.nonce.data(), nullptr) == 1;
  // A null output pointer tells the library that these bytes are associated data. They have to go
  // in before any plaintext.
  ok = ok && (ad.empty() || c.encryptUpdate(ctx.get(), nullptr, &n, ad.data(), static_cast<int>(ad.size())) == 1);
  ok = ok && (plaintext.empty() || c.encryptUpdate(ctx.get(), box.ciphertext.data(), &n, plaintext.data(),
                                                   static_cast<int>(plaintext.size())) == 1);
  // GCM has no padding, so this step writes nothing and the pointer past the end is not written
  // through. The tag can be read only after it.
  ok = ok && c.encryptFinal(ctx.get(), box.ciphertext.data() + box.ciphertext.size(), &n) == 1;
  ok = ok && c.cipherContextControl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, box.tag.data()) == 1;
  if (!ok) throw EncryptedAudioError(EncryptedAudioError::unavailable, "sealing failed");
  return box;
}

Bytes gcmOpen(const core::SymmetricKey& key, const GCMBox& box, ByteView ad) {
  const auto& c = crypto();
  std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter> ctx(c.cipherContextNew(), ContextDeleter{c.cipherContextFree});
  Bytes plain(box.ciphertext.size());
  int n = 0;
  // The control call takes a pointer to non-const data, while `box` is const.
  auto tag = box.tag;
  bool ok = ctx && c.decryptInit(ctx.get(), aesGcm(c), key.bytes().data(), box.nonce.data(), nullptr) == 1;
  ok = ok && (ad.empty() || c.decryptUpdate(ctx.get(), nullptr, &n, ad.data(), static_cast<int>(ad.size())) == 1);
  ok = ok && (box.ciphertext.empty() || c.decryptUpdate(ctx.get(), plain.data(), &n, box.ciphertext.data(),
                                                        static_cast<int>(box.ciphertext.size())) == 1);
  ok = ok && c.cipherContextControl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1;
  if (!ok) throw EncryptedAudioError(EncryptedAudioError::unavailable, "opening failed");
  // The tag is checked here, and the plaintext leaves this function only if it matches. A wrong
  // key, altered bytes or different associated data give `authentication`; failures before this
  // point give `unavailable`.
  if (c.decryptFinal(ctx.get(), plain.data() + plain.size(), &n) != 1) {
    throw EncryptedAudioError(EncryptedAudioError::authentication, "the sealed data does not authenticate");
  }
  return plain;
}

// The layout is the prefix, the file's random bytes, the offset as 8 little-endian bytes, and then
// the text ["id","kind"]. The ID and kind go in unescaped, so they must not contain quotes; names
// accepted by isRecordingID cannot.
Bytes audioAssociatedData(ByteView fileRandom, std::uint64_t offset, std::string_view recordingID,
                          std::string_view kind) {
  Bytes ad;
  // The 7 counts the brackets, quotes and comma added around the two strings: 2 + 3 + 2.
  ad.reserve(kEncryptedAudioPrefix.size() + fileRandom.size() + 8 + recordingID.size() + kind.size() + 7);
  ad.insert(ad.end(), kEncryptedAudioPrefix.begin(), kEncryptedAudioPrefix.end());
  ad.insert(ad.end(), fileRandom.begin(), fileRandom.end());
  for (int i = 0; i < 8; ++i) ad.push_back(static_cast<std::uint8_t>(offset >> (8 * i)));
  append(ad, "[\"");
  append(ad, recordingID);
  append(ad, "\",\"");
  append(ad, kind);
  append(ad, "\"]");
  return ad;
}

// A record is a 4-byte length, a 12-byte nonce, a 16-byte tag and the ciphertext. The length does
// not count itself: 3200 bytes of audio give a length of 3228 and a record of 3232 bytes.
Bytes sealAudioRecord(ByteView plaintext, const core::SymmetricKey& key, ByteView ad) {
  const GCMBox box = gcmSeal(key, plaintext, ad);
  Bytes out;
  out.reserve(4 + kRecordOverhead + box.ciphertext.size());
  putLE32(out, static_cast<std::uint32_t>(kRecordOverhead + box.ciphertext.size()));
  out.insert(out.end(), box.nonce.begin(), box.nonce.end());
  out.insert(out.end(), box.tag.begin(), box.tag.end());
  out.insert(out.end(), box.ciphertext.begin(), box.ciphertext.end());
  return out;
}

// Takes the record without its length field. The size check comes first because the fixed copies
// below read 28 bytes; exactly 28 is valid and means an empty plaintext.
Bytes openAudioRecord(ByteView body, const core::SymmetricKey& key, ByteView ad) {
  if (body.size() < kRecordOverhead) corrupt("a record is shorter than its nonce and tag");
  GCMBox box;
  std::copy_n(body.begin(), 12, box.nonce.begin());
  std::copy_n(body.begin() + 12, 16, box.tag.begin());
  box.ciphertext.assign(body.begin() + kRecordOverhead, body.end());
  return gcmOpen(key, box, ad);
}

EncryptedAudioWriter::EncryptedAudioWriter(const std::filesystem::path& path, core::SymmetricKey key,
                                           std::string recordingID, std::uint32_t sampleRate)
    : key_(std::move(key)), recordingID_(std::move(recordingID)), sampleRate_(sampleRate) {
  // O_EXCL refuses an existing file, so a recording is never written over another one.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) corrupt("the destination cannot be created: " + std::string(std::strerror(errno)));
  if (!core::fillSecureRandom(random_)) throw EncryptedAudioError(EncryptedAudioError::unavailable, "no random");
  Bytes start(kEncryptedAudioPrefix.size() + random_.size());
  std::copy(kEncryptedAudioPrefix.begin(), kEncryptedAudioPrefix.end(), start.begin());
  std::copy(random_.begin(), random_.end(), start.begin() + kEncryptedAudioPrefix.size());
  // The random bytes stay in the clear because a reader needs them to rebuild the associated data
  // before it can open anything.
  writeAt(0, start);
  writeHeader();
  // Audio starts behind the space of the header record, which finish() writes again.
  end_ = kFirstDataRecordOffset;
}

EncryptedAudioWriter::~EncryptedAudioWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void EncryptedAudioWriter::writeAt(std::uint64_t offset, ByteView bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EncryptedAudioError(EncryptedAudioError::io, std::string("write failed: ") + std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
}

// The WAV header has a fixed size and so does its sealed record, which is why it can be replaced
// in place without touching the audio after it. Sealing again draws a new nonce.
void EncryptedAudioWriter::writeHeader() {
  writeAt(kHeaderRecordOffset, sealAudioRecord(makeWAVHeader(sampleRate_, pcmBytes_), key_,
                                               audioAssociatedData(random_, kHeaderRecordOffset, recordingID_)));
}

// Each call makes one record, and an empty piece makes none. The offset goes into the associated
// data, so the record must be written exactly at `end_`.
void EncryptedAudioWriter::append(ByteView pcm) {
  if (pcm.empty()) return;
  const Bytes record = sealAudioRecord(pcm, key_, audioAssociatedData(random_, end_, recordingID_));
  writeAt(end_, record);
  // Moved on only after the write succeeded; after a failed write the next record starts at the
  // same offset and covers the partial one.
  end_ += record.size();
  pcmBytes_ += pcm.size();
}

// Call it after the last append: only then does the header carry the full byte count. The fsync
// comes after the header so that it covers both.
void EncryptedAudioWriter::finish() {
  writeHeader();
  if (::fsync(fd_) != 0) throw EncryptedAudioError(EncryptedAudioError::io, "sync failed");
}

// Calls `piece` once per audio record, in file order, with a view that is valid only during that
// call. A later record can still fail, so a caller must be ready to discard pieces it already
// received when this throws.
EncryptedAudioContents readEncryptedAudio(const std::filesystem::path& path, const core::SymmetricKey& key,
                                          std::string_view recordingID,
                                          const std::function<void(ByteView)>& piece) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) corrupt("the file cannot be opened");
  // Closes the descriptor on every way out, including exceptions thrown by `piece`.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) corrupt("not a regular file");
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size < kFirstDataRecordOffset) corrupt("the file is too short");
  Bytes start(kFirstDataRecordOffset);
  readExactlyAt(fd, 0, start.data(), start.size());
  if (!std::equal(kEncryptedAudioPrefix.begin(), kEncryptedAudioPrefix.end(), start.begin())) corrupt("no prefix");
  // A view into `start`, which therefore has to stay alive and unchanged until the loop ends.
  const ByteView random(start.data() + 8, kFileRandomSize);
  if (le32(start, kHeaderRecordOffset) != kRecordOverhead + kWAVHeaderSize) corrupt("bad header record");
  EncryptedAudioContents out;
  // The body begins 4 bytes after the header record's offset, behind the length just checked.
  out.header = parseWAVHeader(openAudioRecord(ByteView(start.data() + 28, kRecordOverhead + kWAVHeaderSize), key,
                                              audioAssociatedData(random, kHeaderRecordOffset, recordingID)));
  std::uint64_t at = kFirstDataRecordOffset;
  while (at < size) {
    std::array<std::uint8_t, 4> length{};
    readExactlyAt(fd, at, length.data(), 4);
    const std::uint32_t l = le32(length, 0);
    // Checked before the buffer is allocated, so a damaged length cannot ask for more memory than
    // the file has bytes. The sum is done in 64 bits and does not wrap at 4 GiB.
    if (l < kRecordOverhead || at + 4 + l > size) corrupt("bad record length");
    Bytes body(l);
    readExactlyAt(fd, at + 4, body.data(), l);
    const Bytes pcm = openAudioRecord(body, key, audioAssociatedData(random, at, recordingID));
    out.pcmBytes += pcm.size();
    if (piece) piece(pcm);
    at += 4 + l;
  }
  return out;
}

// The recording ID alone is the associated data, so a manifest copied to another recording does
// not open. The base64 part holds nonce, tag and ciphertext without a length field; 100 bytes of
// JSON make 128 bytes before encoding.
std::string sealManifest(std::string_view json, const core::SymmetricKey& key, std::string_view recordingID) {
  const GCMBox box = gcmSeal(key, core::byteView(json), core::byteView(recordingID));
  Bytes joined;
  joined.reserve(kRecordOverhead + box.ciphertext.size());
  joined.insert(joined.end(), box.nonce.begin(), box.nonce.end());
  joined.insert(joined.end(), box.tag.begin(), box.tag.end());
  joined.insert(joined.end(), box.ciphertext.begin(), box.ciphertext.end());
  return "AES1:" + core::base64Encode(joined);
}

std::string openManifest(std::string_view sealed, const core::SymmetricKey& key, std::string_view recordingID) {
  if (sealed.substr(0, 5) != "AES1:") corrupt("the manifest is not sealed");
  // Taking the text from position 5 cannot run past the end, since the prefix has just matched.
  const auto joined = core::base64Decode(sealed.substr(5));
  if (!joined || joined->size() < kRecordOverhead) corrupt("the sealed manifest is malformed");
  return core::toString(openAudioRecord(*joined, key, core::byteView(recordingID)));
}

// Needs 8 to 64 characters, starting with an ASCII letter or digit and continuing with those or
// hyphens. "a1b2-c3d4" passes and "-a1b2c3d4" does not; slashes, dots and quotes are ruled out.
// The length test also makes name[0] valid.
bool isRecordingID(std::string_view name) noexcept {
  if (name.size() < 8 || name.size() > 64) return false;
  const auto alnum = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  };
  if (!alnum(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(), [&](char c) { return alnum(c) || c == '-'; });
}

// Scales a sample count set for 16000 Hz to the given rate, then doubles it for 2-byte samples. At
// 16000 Hz the limit is 1072693204 bytes; at 96000 Hz it would be 6436159224 and is capped. The
// cap plus the 36 added by makeWAVHeader still fits in 32 bits.
std::uint64_t defaultMaxBytes(std::uint32_t sampleRate) noexcept {
  // Multiplied before dividing to keep precision; in 64 bits the product fits for any 32-bit rate.
  const std::uint64_t whole = static_cast<std::uint64_t>(sampleRate) * 536346602ull / 16000ull;
  return std::min<std::uint64_t>(2 * whole, 4294967250ull);
}

}  // namespace corvane::recordings
