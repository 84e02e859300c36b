#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/bytes.h"
#include "corvane/core/error.h"
#include "corvane/core/json_value.h"

namespace corvane::core {

// Why sealing, opening or loading the data key failed. The first three cases
// are the error's own; the last two are the cipher's errors, kept as cases so
// callers can tell a truncated blob from one that does not authenticate.
enum class DataProtectionErrorCode {
  keychain,                // a secret-store call failed, or the key item is unusable
  unavailable,             // seal or open without a key, or without the crypto library
  corrupt,                 // no "ZVK1" prefix, or text that is not UTF-8
  incorrectParameterSize,  // prefix present but too short for nonce and tag
  authenticationFailure,   // the tag does not verify (wrong key, altered byte)
};

// Status codes of the secret stores, in the keychain's numbering so that a
// `keychain` error means the same thing on every platform.
namespace secret_status {
inline constexpr std::int32_t kSuccess = 0;
inline constexpr std::int32_t kIO = -36;                        // file system failure
inline constexpr std::int32_t kParam = -50;                     // unusable argument
inline constexpr std::int32_t kNotAvailable = -25291;           // no keyring reachable
inline constexpr std::int32_t kNoSuchKeychain = -25294;         // collection missing
inline constexpr std::int32_t kDuplicateItem = -25299;          // add over an existing item
inline constexpr std::int32_t kItemNotFound = -25300;           // no such item
inline constexpr std::int32_t kInteractionNotAllowed = -25308;  // keyring locked
inline constexpr std::int32_t kDecode = -26275;                 // stored item unreadable
inline constexpr std::int32_t kInternal = -26276;               // any other failure
}  // namespace secret_status

// A sealing or key failure. `status()` is the secret store's status for the
// `keychain` case (0 when the stored key item is unusable) and 0 otherwise.
// The message is a diagnostic for logs, never a user text.
class DataProtectionError : public TypedError<DataProtectionErrorCode> {
 public:
  explicit DataProtectionError(DataProtectionErrorCode code);
  DataProtectionError(DataProtectionErrorCode code, std::int32_t status, const std::string& message);

  static DataProtectionError keychain(std::int32_t status, const std::string& detail = {});

  std::int32_t status() const noexcept { return status_; }

 private:
  std::int32_t status_ = 0;
};

// A 256-bit AES key. The bytes are wiped when the key is destroyed, so hold
// keys by value or share one instance rather than copying the raw bytes out.
class SymmetricKey {
 public:
  static constexpr std::size_t kSize = 32;

  // A fresh key from the system's secure random source.
  static SymmetricKey random();
  // A key holding exactly these bytes; absent when there are not kSize of them.
  static std::optional<SymmetricKey> fromBytes(ByteView bytes);

  SymmetricKey(const SymmetricKey& other) noexcept;
  SymmetricKey& operator=(const SymmetricKey& other) noexcept;
  ~SymmetricKey();

  ByteView bytes() const noexcept { return bytes_; }

  // Constant-time comparison.
  friend bool operator==(const SymmetricKey& a, const SymmetricKey& b) noexcept;

 private:
  SymmetricKey() noexcept = default;
  std::array<std::uint8_t, kSize> bytes_{};
};

// Seals and opens local data with AES-256-GCM under the data key.
//
// Sealed blob layout, shared by every store that keeps sealed data:
//   "ZVK1" | 12-byte random nonce | ciphertext (plaintext length) | 16-byte tag
// No associated data; the prefix is the only version mark. A blob is always
// kOverhead bytes longer than its plaintext.
//
// An immutable value, safe to use from any number of threads at once. Copies
// share the one key instance.
class DataProtection {
 public:
  static constexpr std::string_view kPrefix = "ZVK1";
  static constexpr std::size_t kNonceSize = 12;
  static constexpr std::size_t kTagSize = 16;
  static constexpr std::size_t kOverhead = 4 + kNonceSize + kTagSize;

  // A keyless protection: see keyless().
  DataProtection() noexcept = default;
  explicit DataProtection(SymmetricKey key);
  explicit DataProtection(std::optional<SymmetricKey> key);

  // The process-wide protection without a key: usable as a value, but every
  // seal and open through it fails with `unavailable`. The runtime host falls
  // back to it when it cannot use the data key.
  static const DataProtection& keyless() noexcept;

  bool isKeyless() const noexcept { return key_ == nullptr; }

  // Loads the crypto library and looks its cipher up, which the first seal
  // or open does otherwise (the library's provider set-up, about a
  // millisecond): for a thread that is free while the first sealed record
  // is still far off. Without the library it does nothing.
  static void prepare() noexcept;

  // Throws DataProtectionError: unavailable, or corrupt should the cipher not
  // produce the sealed form.
  Bytes seal(ByteView plaintext) const;
  // Throws DataProtectionError: unavailable, corrupt (no prefix),
  // incorrectParameterSize (too short), authenticationFailure.
  Bytes open(ByteView blob) const;

  // The text's UTF-8 bytes, sealed.
  Bytes sealString(std::string_view text) const;
  // As open(); also `corrupt` when the plaintext is not valid UTF-8.
  std::string openString(ByteView blob) const;

  // The value's compact JSON text, sealed. A value that cannot be written
  // (a non-finite number) throws JSONError.
  Bytes sealJSON(const JSONValue& value) const;
  // As open(), then the plaintext parsed as JSON; the parser's JSONError when
  // it is not JSON.
  JSONValue openJSON(ByteView blob) const;

 private:
  std::shared_ptr<const SymmetricKey> key_;
};

}  // namespace corvane::core
