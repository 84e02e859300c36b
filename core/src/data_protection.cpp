#include "corvane/core/data_protection.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstring>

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
  return "data protection failed";
}

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const noexcept { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// Fetched once: the implicit fetch behind EVP_aes_256_gcm() costs a provider
// lookup on every init, which shows on small blobs.
const EVP_CIPHER* aes256Gcm() {
  static const EVP_CIPHER* const cipher = [] {
    const EVP_CIPHER* fetched = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    return fetched != nullptr ? fetched : EVP_aes_256_gcm();
  }();
  return cipher;
}

CipherContext newContext() {
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx) {
    throw DataProtectionError(DataProtectionErrorCode::corrupt, 0,
                              "the sealed box could not be formed: no cipher context");
  }
  return ctx;
}

// EVP takes int lengths; larger buffers go through in slices.
constexpr std::size_t kSliceSize = std::size_t{1} << 30;

bool cipherUpdate(bool encrypt, EVP_CIPHER_CTX* ctx, std::uint8_t* out, const std::uint8_t* in,
                  std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const int slice = static_cast<int>(std::min(size - done, kSliceSize));
    int written = 0;
    const int ok = encrypt ? EVP_EncryptUpdate(ctx, out + done, &written, in + done, slice)
                           : EVP_DecryptUpdate(ctx, out + done, &written, in + done, slice);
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

DataProtectionError DataProtectionError::keychain(std::int32_t status, const std::string& detail) {
  std::string message = "secret store status " + std::to_string(status);
  if (!detail.empty()) message += ": " + detail;
  return DataProtectionError(DataProtectionErrorCode::keychain, status, message);
}

SymmetricKey SymmetricKey::random() {
  SymmetricKey key;
  if (RAND_bytes(key.bytes_.data(), static_cast<int>(key.bytes_.size())) != 1) {
    throw DataProtectionError(DataProtectionErrorCode::unavailable, 0,
                              "the secure random source failed; no key was made");
  }
  return key;
}

std::optional<SymmetricKey> SymmetricKey::fromBytes(ByteView bytes) {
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

SymmetricKey::~SymmetricKey() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

bool operator==(const SymmetricKey& a, const SymmetricKey& b) noexcept {
  return CRYPTO_memcmp(a.bytes_.data(), b.bytes_.data(), SymmetricKey::kSize) == 0;
}

DataProtection::DataProtection(SymmetricKey key)
    : key_(std::make_shared<const SymmetricKey>(std::move(key))) {}

DataProtection::DataProtection(std::optional<SymmetricKey> key) {
  if (key) key_ = std::make_shared<const SymmetricKey>(std::move(*key));
}

const DataProtection& DataProtection::keyless() noexcept {
  static const DataProtection instance;
  return instance;
}

Bytes DataProtection::seal(ByteView plaintext) const {
  if (!key_) throw DataProtectionError(DataProtectionErrorCode::unavailable);

  Bytes blob(kOverhead + plaintext.size());
  std::memcpy(blob.data(), kPrefix.data(), kPrefix.size());
  std::uint8_t* nonce = blob.data() + kPrefix.size();
  std::uint8_t* ciphertext = nonce + kNonceSize;
  std::uint8_t* tag = ciphertext + plaintext.size();

  if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) {
    throw DataProtectionError(DataProtectionErrorCode::corrupt, 0,
                              "the sealed box could not be formed: no random nonce");
  }
  CipherContext ctx = newContext();
  int finalLength = 0;
  if (EVP_EncryptInit_ex2(ctx.get(), aes256Gcm(), key_->bytes().data(), nonce, nullptr) != 1 ||
      !cipherUpdate(true, ctx.get(), ciphertext, plaintext.data(), plaintext.size()) ||
      EVP_EncryptFinal_ex(ctx.get(), tag, &finalLength) != 1 || finalLength != 0 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) != 1) {
    OPENSSL_cleanse(blob.data(), blob.size());
    throw DataProtectionError(DataProtectionErrorCode::corrupt, 0,
                              "the sealed box could not be formed: the cipher failed");
  }
  return blob;
}

Bytes DataProtection::open(ByteView blob) const {
  if (!key_) throw DataProtectionError(DataProtectionErrorCode::unavailable);
  if (blob.size() < kPrefix.size() ||
      std::memcmp(blob.data(), kPrefix.data(), kPrefix.size()) != 0) {
    throw DataProtectionError(DataProtectionErrorCode::corrupt);
  }
  const ByteView box = blob.subspan(kPrefix.size());
  if (box.size() < kNonceSize + kTagSize) {
    throw DataProtectionError(DataProtectionErrorCode::incorrectParameterSize);
  }
  const std::uint8_t* nonce = box.data();
  const std::size_t size = box.size() - kNonceSize - kTagSize;
  const std::uint8_t* ciphertext = nonce + kNonceSize;
  std::array<std::uint8_t, kTagSize> tag{};
  std::memcpy(tag.data(), ciphertext + size, kTagSize);

  Bytes plaintext(size);
  CipherContext ctx = newContext();
  if (EVP_DecryptInit_ex2(ctx.get(), aes256Gcm(), key_->bytes().data(), nonce, nullptr) != 1 ||
      !cipherUpdate(false, ctx.get(), plaintext.data(), ciphertext, size) ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize),
                          tag.data()) != 1) {
    OPENSSL_cleanse(plaintext.data(), plaintext.size());
    throw DataProtectionError(DataProtectionErrorCode::corrupt, 0,
                              "the sealed box could not be opened: the cipher failed");
  }
  int finalLength = 0;
  if (EVP_DecryptFinal_ex(ctx.get(), plaintext.data() + size, &finalLength) != 1) {
    // Unauthenticated plaintext must not linger in memory.
    OPENSSL_cleanse(plaintext.data(), plaintext.size());
    throw DataProtectionError(DataProtectionErrorCode::authenticationFailure);
  }
  return plaintext;
}

Bytes DataProtection::sealString(std::string_view text) const { return seal(byteView(text)); }

std::string DataProtection::openString(ByteView blob) const {
  Bytes plaintext = open(blob);
  if (!isValidUTF8(charView(plaintext))) {
    throw DataProtectionError(DataProtectionErrorCode::corrupt, 0,
                              "the sealed text is not valid UTF-8");
  }
  return toString(plaintext);
}

Bytes DataProtection::sealJSON(const JSONValue& value) const {
  if (!key_) throw DataProtectionError(DataProtectionErrorCode::unavailable);
  return sealString(value.jsonString(false));
}

JSONValue DataProtection::openJSON(ByteView blob) const {
  const Bytes plaintext = open(blob);
  return JSONValue::parse(charView(plaintext));
}

}  // namespace corvane::core
