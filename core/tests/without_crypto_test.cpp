// Its own test program, run with a library path on which "libcrypto.so.3"
// is not libcrypto: what every caller sees when the system's libcrypto
// cannot be used. Nothing in this process may link libcrypto itself.

#include <gtest/gtest.h>

#include <string>

#include "corvane/core/crypto_library.h"
#include "corvane/core/data_protection.h"
#include "corvane/core/sha.h"
#include "corvane/core/shared_library.h"
#include "corvane/core/uuid.h"

namespace corvane::core {
namespace {

constexpr const char* kReason = "libcrypto.so.3 has no function OpenSSL_version_num";

void expectReason(const std::string& message) {
  EXPECT_NE(message.find("cryptography is unavailable"), std::string::npos) << message;
  EXPECT_NE(message.find(kReason), std::string::npos) << message;
}

TEST(WithoutCrypto, ADigestFailsWithTheReasonEachTime) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      sha256(std::string_view("abc"));
      ADD_FAILURE() << "a digest without libcrypto";
    } catch (const LibraryUnavailable& e) {
      expectReason(e.what());
    }
  }
  EXPECT_THROW(cryptoLibrary(), LibraryUnavailable);
}

// Sealed data stays as it is and is reported unavailable, never corrupt (a
// caller may drop corrupt data); also after the start's look-up of the
// cipher, which finds no library and leaves nothing behind.
TEST(WithoutCrypto, SealingAndOpeningAreUnavailableAndTheBlobIsLeftAlone) {
  DataProtection::prepare();
  DataProtection::prepare();
  const DataProtection protection(SymmetricKey::random());
  // Shaped like a sealed box (prefix, nonce, some ciphertext, tag).
  Bytes blob = toBytes(DataProtection::kPrefix);
  blob.resize(DataProtection::kOverhead + 5, 0x42);
  const Bytes copy = blob;
  for (const bool sealing : {true, false}) {
    try {
      if (sealing) {
        protection.sealString("secret");
      } else {
        protection.open(blob);
      }
      ADD_FAILURE() << "sealed data handled without libcrypto";
    } catch (const DataProtectionError& e) {
      EXPECT_EQ(e.code(), DataProtectionErrorCode::unavailable);
      expectReason(e.what());
    }
  }
  EXPECT_EQ(blob, copy);
}

// What needs only random bytes keeps working.
TEST(WithoutCrypto, IdsAndKeysAreStillMade) {
  EXPECT_TRUE(isUuidText(randomUuid()));
  EXPECT_NE(randomUuid(), randomUuid());
  EXPECT_FALSE(SymmetricKey::random() == SymmetricKey::random());
}

}  // namespace
}  // namespace corvane::core
