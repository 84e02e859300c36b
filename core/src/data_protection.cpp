/*
 * Seals bytes into self-contained blobs with AES-256-GCM and opens them again, under a key held in
 * memory. A blob is laid out as prefix, nonce, ciphertext and tag; seal writes that order and open
 * takes it apart after checking prefix and length. The string and JSON forms are thin layers over
 * these two. Without a key both throw unavailable, and the crypto library is asked for only after
 * the key and layout checks have passed. Every failure of the cipher wipes the output buffer
 * before the error leaves.
 */
#include "corvane/core/data_protection.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "corvane/core/crypto_library.h"
#include "corvane/core/secure_bytes.h"
#include "corvane/core/shared_library.h"
#include "corvane/core/unicode.h"

namespace corvane::core {
namespace {

const char* defaultMessage(DataProtectionErrorCode code) {
  switch (code) {
    case DataProtectionErrorCode::keychain:
      return "the secret store failed";
    case DataProtectionErrorCode::unavailable:
      return "no data key: sealed data is unavailable";
    case DataProtectionErrorCode::corrupt:
      return "the sealed data is corrupt";
    case DataProtectionErrorCode::incorrectParameterSize:
      return "the sealed data is too short for its nonce and tag";
    case DataProtectionErrorCode::authenticationFailure:
      return "the sealed data does not authenticate under the data key";
  }
  // Reached only for a value outside the cases above. Leaving out a default lets the compiler warn
  // when a new enumerator has no message.
  return "data protection failed";
}

// The crypto library, or the error sealing and opening give without it:
// the data stays as it is, unreadable until the library is there.
const CryptoLibrary& crypto() {
  try {
    return cryptoLibrary();
  } catch (const LibraryUnavailable& e) {
    throw DataProtectionError(DataProtectionErrorCode::unavailable, 0, e.what());
  }
}

// Carries the free function as a value because it comes from the table loaded at run time.
// unique_ptr does not call its deleter for a null context, so a failed allocation is harmless
// here.
struct CipherContextDeleter {
  decltype(CryptoLibrary::cipherContextFree) free;
  void operator()(EVP_CIPHER_CTX* ctx) const noexcept { free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// Fetched once: the implicit fetch behind EVP_aes_256_gcm() costs a provider
// lookup on every init, which shows on small blobs.
const EVP_CIPHER* aes256Gcm(const CryptoLibrary& c) {
  // A static local is initialised once even when threads race, so all of them share one cipher for
  // the life of the process. If the explicit fetch gives null, the library's own AES-256-GCM
  // getter stands in.
  static const EVP_CIPHER* const cipher = [&c] {
    const EVP_CIPHER* fetched = c.cipherFetch(nullptr, "AES-256-GCM", nullptr);
    return fetched != nullptr ? fetched : c.aes256Gcm();
  }();
  return cipher;
}

CipherContext newContext(const CryptoLibrary& c) {
  CipherContext ctx(c.cipherContextNew(), CipherContextDeleter{c.cipherContextFree});
  if (!ctx) {
    throw DataProtectionError(DataProtectionErrorCode::corrupt, 0,
                              "the sealed box could not be formed: no cipher context");
  }
  return ctx;
}

// EVP takes int lengths; larger buffers go through in slices.
constexpr std::size_t kSliceSize = std::size_t{1} << 30;

// Returns false at the first slice that fails, leaving earlier output in place for the caller to
// wipe. Empty input never enters the loop and succeeds without touching either pointer.
bool cipherUpdate(const CryptoLibrary& c, bool encrypt, EVP_CIPHER_CTX* ctx, std::uint8_t* out,
                  const std::uint8_t* in, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    // The cast cannot overflow, as a slice is at most 2^30 and int holds up to 2^31 - 1. An input
    // of 2.5 GiB goes through as 1 GiB, 1 GiB and 0.5 GiB.
    const int slice = static_cast<int>(std::min(size - done, kSliceSize));
    int written = 0;
    const int ok = encrypt ? c.encryptUpdate(ctx, out + done, &written, in + done, slice)
                           : c.decryptUpdate(ctx, out + done, &written, in + done, slice);
    // GCM is a stream mode: every input byte comes out at once.
    if (ok != 1 || written != slice) return false;
    done += static_cast<std::size_t>(slice);
  }
  return true;
}

}  // namespace

DataProtectionError::DataProtectionError(DataProtectionErrorCode code)
    : DataProtectionError(code, 0, defaultMessage(code)) {}

DataProtectionError::DataProtectionError(DataProtectionErrorCode code, std::int32_t status,
                                         const std::string& message)
    : TypedError(code, message.empty() ? std::string(defaultMessage(code)) : message),
      status_(status) {}

// Status 5 with the detail "locked" reads "secret store status 5: locked"; without a detail the
// colon is left out too. The number also stays in status_, so callers need not parse the text.
DataProtectionError DataProtectionError::keychain(std::int32_t status, const std::string& detail) {
  std::string message = "secret store status " + std::to_string(status);
  if (!detail.empty()) message += ": " + detail;
  return DataProtectionError(DataProtectionErrorCode::keychain, status, message);
}

SymmetricKey SymmetricKey::random() {
  SymmetricKey key;
  // A failed fill must throw: the buffer could otherwise pass for a key while holding predictable
  // bytes.
  if (!fillSecureRandom(key.bytes_)) {
    throw DataProtectionError(DataProtectionErrorCode::unavailable, 0,
                              "the secure random source failed; no key was made");
  }
  return key;
}

std::optional<SymmetricKey> SymmetricKey::fromBytes(ByteView bytes) {
  // The size must match exactly; nothing is padded or cut to fit. load relies on the nullopt to
  // report a damaged item.
  if (bytes.size() != kSize) return std::nullopt;
  SymmetricKey key;
  std::copy(bytes.begin(), bytes.end(), key.bytes_.begin());
  return key;
}

SymmetricKey::SymmetricKey(const SymmetricKey& other) noexcept : bytes_(other.bytes_) {}

SymmetricKey& SymmetricKey::operator=(const SymmetricKey& other) noexcept {
  bytes_ = other.bytes_;
  return *this;
}

// Each copy wipes its own bytes, so temporaries and keys returned by value do not leave the secret
// behind in freed memory.
SymmetricKey::~SymmetricKey() { wipeSecret(bytes_.data(), bytes_.size()); }

bool operator==(const SymmetricKey& a, const SymmetricKey& b) noexcept {
  return equalInConstantTime(a.bytes_, b.bytes_);
}

DataProtection::DataProtection(SymmetricKey key)
    : key_(std::make_shared<const SymmetricKey>(std::move(key))) {}

DataProtection::DataProtection(std::optional<SymmetricKey> key) {
  // An empty optional leaves key_ null. That is the keyless state, in which seal and open throw
  // unavailable.
  if (key) key_ = std::make_shared<const SymmetricKey>(std::move(*key));
}

const DataProtection& DataProtection::keyless() noexcept {
  static const DataProtection instance;
  return instance;
}

Bytes DataProtection::seal(ByteView plaintext) const {
  if (!key_) throw DataProtectionError(DataProtectionErrorCode::unavailable);

  // kOverhead has to equal the prefix, nonce and tag sizes together: the pointers below split this
  // one buffer, and the tag written last must end exactly at its end.
  Bytes blob(kOverhead + plaintext.size());
  std::memcpy(blob.data(), kPrefix.data(), kPrefix.size());
  std::uint8_t* nonce = blob.data() + kPrefix.size();
  std::uint8_t* ciphertext = nonce + kNonceSize;
  std::uint8_t* tag = ciphertext + plaintext.size();

  const CryptoLibrary& c = crypto();
  // Each seal needs a fresh nonce, since GCM loses its protection when one repeats under the same
  // key. It is no secret and travels in the blob for open to read.
  if (!fillSecureRandom({nonce, kNonceSize})) {
    throw DataProtectionError(DataProtectionErrorCode::corrupt, 0,
                              "the sealed box could not be formed: no random nonce");
  }
  CipherContext ctx = newContext(c);
  int finalLength = 0;
  // The order is fixed: the tag can be fetched only after encryptFinal. GCM has no padding, so the
  // final call must add zero bytes; it is handed the tag's place only as a valid output pointer.
  if (c.encryptInit(ctx.get(), aes256Gcm(c), key_->bytes().data(), nonce, nullptr) != 1 ||
      !cipherUpdate(c, true, ctx.get(), ciphertext, plaintext.data(), plaintext.size()) ||
      c.encryptFinal(ctx.get(), tag, &finalLength) != 1 || finalLength != 0 ||
      c.cipherContextControl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) != 1) {
    wipeSecret(blob.data(), blob.size());
    throw DataProtectionError(DataProtectionErrorCode::corrupt, 0,
                              "the sealed box could not be formed: the cipher failed");
  }
  return blob;
}

// Loads the library and fetches the cipher ahead of time, so the first seal or open does not pay
// for it. Calling it is optional.
void DataProtection::prepare() noexcept {
  try {
    (void)aes256Gcm(crypto());
  } catch (const std::exception&) {
    // The first seal or open reports it.
  }
}

Bytes DataProtection::open(ByteView blob) const {
  if (!key_) throw DataProtectionError(DataProtectionErrorCode::unavailable);
  // The length is tested first so that memcmp cannot read past a blob shorter than the prefix.
  if (blob.size() < kPrefix.size() ||
      std::memcmp(blob.data(), kPrefix.data(), kPrefix.size()) != 0) {
    throw DataProtectionError(DataProtectionErrorCode::corrupt);
  }
  const ByteView box = blob.subspan(kPrefix.size());
  // Keeps the subtraction for size below from wrapping around. A box of exactly nonce plus tag
  // passes: it is a sealed empty plaintext.
  if (box.size() < kNonceSize + kTagSize) {
    throw DataProtectionError(DataProtectionErrorCode::incorrectParameterSize);
  }
  const std::uint8_t* nonce = box.data();
  const std::size_t size = box.size() - kNonceSize - kTagSize;
  const std::uint8_t* ciphertext = nonce + kNonceSize;
  // Copied out because the control call takes a pointer to mutable data, while the blob is
  // read-only.
  std::array<std::uint8_t, kTagSize> tag{};
  std::memcpy(tag.data(), ciphertext + size, kTagSize);

  const CryptoLibrary& c = crypto();
  Bytes plaintext(size);
  CipherContext ctx = newContext(c);
  // The expected tag must be set before decryptFinal, which does the comparing. A failure up to
  // here is the cipher's own and says nothing about whether the data is genuine.
  if (c.decryptInit(ctx.get(), aes256Gcm(c), key_->bytes().data(), nonce, nullptr) != 1 ||
      !cipherUpdate(c, false, ctx.get(), plaintext.data(), ciphertext, size) ||
      c.cipherContextControl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize),
                          tag.data()) != 1) {
    wipeSecret(plaintext.data(), plaintext.size());
    throw DataProtectionError(DataProtectionErrorCode::corrupt, 0,
                              "the sealed box could not be opened: the cipher failed");
  }
  int finalLength = 0;
  // A wrong key or a changed nonce, ciphertext or tag shows only here, after the whole plaintext
  // has been written. Nothing may be returned before this check.
  if (c.decryptFinal(ctx.get(), plaintext.data() + size, &finalLength) != 1) {
    // Unauthenticated plaintext must not linger in memory.
    wipeSecret(plaintext.data(), plaintext.size());
    throw DataProtectionError(DataProtectionErrorCode::authenticationFailure);
  }
  return plaintext;
}

Bytes DataProtection::sealString(std::string_view text) const { return seal(byteView(text)); }

std::string DataProtection::openString(ByteView blob) const {
  Bytes plaintext = open(blob);
  // Authentic bytes need not be text: a blob made by seal from the single byte 0xFF opens well but
  // is refused here.
  if (!isValidUTF8(charView(plaintext))) {
    throw DataProtectionError(DataProtectionErrorCode::corrupt, 0,
                              "the sealed text is not valid UTF-8");
  }
  return toString(plaintext);
}

Bytes DataProtection::sealJSON(const JSONValue& value) const {
  // seal would throw the same error, but only after the whole value had been turned into text.
  if (!key_) throw DataProtectionError(DataProtectionErrorCode::unavailable);
  return sealString(value.jsonString(false));
}

JSONValue DataProtection::openJSON(ByteView blob) const {
  const Bytes plaintext = open(blob);
  // Nothing is caught here, so an error from parse reaches the caller as it is.
  return JSONValue::parse(charView(plaintext));
}

}  // namespace corvane::core
