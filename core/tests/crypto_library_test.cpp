/*
 * Checks the libcrypto that is loaded at run time and the helpers for hashing, key derivation,
 * random bytes, wiping and comparison. Unsuitable library names must be refused with a telling
 * message, while the process-wide library must be one object that computes a real HMAC. The hash
 * and key derivation results are compared as hex text with known vectors, and the byte helpers are
 * tried on empty input as well.
 */
#include "corvane/core/crypto_library.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "corvane/core/secure_bytes.h"
#include "corvane/core/sha.h"
#include "corvane/core/shared_library.h"
#include "corvane/testing/library_refusal.h"

namespace corvane::core {
namespace {

using testing::BadLibrary;

// Adapts the loader to the function type in BadLibrary; the returned library is of no interest
// when a refusal is expected.
void loadCrypto(const std::string& name) { (void)loadCryptoLibrary(name); }

class CryptoLibraryRefuses : public ::testing::TestWithParam<BadLibrary> {};

TEST_P(CryptoLibraryRefuses, WithAMessageThatNamesTheLibraryAndTheReason) {
  testing::expectRefused(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Names, CryptoLibraryRefuses,
    ::testing::Values(BadLibrary{"Missing", loadCrypto, "libcorvane-no-such-library.so.3", "could not be loaded"},
                      // A library that exists but is not libcrypto.
                      BadLibrary{"AnotherLibrary", loadCrypto, "libz.so.1", "has no function OpenSSL_version_num"},
                      // Only names, looked up where the dynamic linker looks.
                      BadLibrary{"APath", loadCrypto, "/usr/lib/x86_64-linux-gnu/libcrypto.so.3", "is not a library name"},
                      BadLibrary{"NoName", loadCrypto, "", "is not a library name"}),
    testing::badLibraryLabel);

TEST(CryptoLibrary, TheProcessLibraryIsAtLeastTheVersionBuiltAgainstAndComputesAnHmac) {
  const CryptoLibrary& crypto = cryptoLibrary();
  // Same address on both calls: the library is loaded once and then shared.
  EXPECT_EQ(&crypto, &cryptoLibrary());
  // The headers fix which functions and constants this code may rely on, so an older library at
  // run time would not do.
  EXPECT_GE(crypto.versionNumber(), static_cast<unsigned long>(OPENSSL_VERSION_NUMBER));
  // RFC 4231, test case 2.
  const std::string key = "Jefe";
  const std::string data = "what do ya want for nothing?";
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int length = 0;
  ASSERT_NE(crypto.hmac(crypto.sha256(), key.data(), static_cast<int>(key.size()),
                        reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(), &length),
            nullptr);
  // The buffer has room for the longest digest; hmac reports how much it used. SHA-256 fills 32
  // bytes, which makes the 64 hex digits below.
  EXPECT_EQ(hexString(ByteView(out.data(), length)),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Sha, SHA1AndPBKDF2GiveThePublishedVectors) {
  EXPECT_EQ(hexString(sha1(byteView(std::string_view("abc")))), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // Empty input is valid and has its own fixed digest.
  EXPECT_EQ(hexString(sha1(ByteView{})), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  // RFC 6070.
  struct Case {
    std::uint32_t iterations;
    const char* key;
  };
  for (const Case& c : {Case{1, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
                        Case{2, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
                        Case{4096, "4b007901b765489abead49d926f721d065a429c1"}}) {
    // The last argument is the number of bytes to derive; 20 bytes give the 40 hex digits in the
    // table.
    EXPECT_EQ(hexString(pbkdf2HmacSha1(byteView(std::string_view("password")), byteView(std::string_view("salt")),
                                       c.iterations, 20)),
              c.key)
        << c.iterations;
  }
  // An empty password and salt are accepted, and the output length follows the request even when
  // it is shorter than one 20-byte SHA-1 block.
  EXPECT_EQ(pbkdf2HmacSha1(ByteView{}, ByteView{}, 1, 16).size(), 16U);
  // Zero iterations would derive nothing, so they are refused with an exception.
  EXPECT_THROW(pbkdf2HmacSha1(byteView(std::string_view("password")), ByteView{}, 0, 16), Error);
}

TEST(SecureBytes, RandomBytesFillEveryByteAlsoPastOneKernelRequest) {
  // getrandom returns at most 256 bytes a call for small requests' guarantee;
  // a larger buffer is filled in several.
  std::vector<std::uint8_t> a(4096, 0), b(4096, 0);
  ASSERT_TRUE(fillSecureRandom(a));
  ASSERT_TRUE(fillSecureRandom(b));
  EXPECT_NE(a, b);
  // The last 256 bytes of a filled buffer being all zero has chance 2^-2048.
  EXPECT_NE(std::vector<std::uint8_t>(a.end() - 256, a.end()), std::vector<std::uint8_t>(256, 0));
  // A request for no bytes counts as success.
  std::array<std::uint8_t, 0> none{};
  EXPECT_TRUE(fillSecureRandom(none));
}

TEST(SecureBytes, WipingLeavesZeros) {
  std::array<std::uint8_t, 33> secret{};
  // Filled with a non-zero value first, since an array that was zero from the start would prove
  // nothing.
  secret.fill(0xa5);
  wipeSecret(secret.data(), secret.size());
  EXPECT_EQ(secret, (std::array<std::uint8_t, 33>{}));
  // A null pointer with length zero must be accepted.
  wipeSecret(nullptr, 0);
}

// The operands are std::string, so they carry their length and can hold zero bytes. With C
// strings, "a\0b" and "a\0c" would both end after "a" and look equal.
struct Comparison {
  const char* label;
  std::string a;
  std::string b;
  bool equal;
};

class EqualInConstantTime : public ::testing::TestWithParam<Comparison> {};

TEST_P(EqualInConstantTime, AnswersLikeAPlainComparison) {
  const auto& c = GetParam();
  // Both orders are tried, because a comparison that ran over the length of one side only could
  // accept "sign" against "signature" in one direction.
  EXPECT_EQ(equalInConstantTime(byteView(c.a), byteView(c.b)), c.equal);
  EXPECT_EQ(equalInConstantTime(byteView(c.b), byteView(c.a)), c.equal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EqualInConstantTime,
    ::testing::Values(Comparison{"Same", "signature", "signature", true},
                      Comparison{"BothEmpty", "", "", true},
                      Comparison{"FirstByte", "xignature", "signature", false},
                      Comparison{"LastByte", "signaturE", "signature", false},
                      Comparison{"OneBit", std::string("\x01\x00", 2), std::string("\x00\x00", 2), false},
                      Comparison{"Prefix", "sign", "signature", false},
                      Comparison{"EmbeddedZero", std::string("a\0b", 3), std::string("a\0c", 3), false}),
    [](const ::testing::TestParamInfo<Comparison>& named) { return std::string(named.param.label); });

}  // namespace
}  // namespace corvane::core
