#include "corvane/core/data_protection.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "corvane/core/sha.h"

namespace corvane::core {
namespace {

using Code = DataProtectionErrorCode;

SymmetricKey keyOf(std::uint8_t seed) {
  Bytes bytes(SymmetricKey::kSize);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed + i);
  return *SymmetricKey::fromBytes(bytes);
}

Bytes patterned(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return bytes;
}

// The case of the DataProtectionError thrown by `call`; fails the test when
// nothing or something else is thrown.
std::optional<Code> errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const DataProtectionError& error) {
    EXPECT_EQ(error.status(), 0) << "only keychain errors carry a status";
    return error.code();
  } catch (const std::exception& other) {
    ADD_FAILURE() << "unexpected exception: " << other.what();
  }
  return std::nullopt;
}

// An independent AES-256-GCM open: nonce after the prefix, tag at the end,
// no associated data.
std::optional<Bytes> referenceOpen(const SymmetricKey& key, const Bytes& blob) {
  if (blob.size() < 32) return std::nullopt;
  const std::size_t size = blob.size() - 32;
  Bytes out(size + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int length = 0;
  bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.bytes().data(),
                               blob.data() + 4) == 1;
  ok = ok && EVP_DecryptUpdate(ctx, out.data(), &length, blob.data() + 16,
                               static_cast<int>(size)) == 1;
  Bytes tag(blob.end() - 16, blob.end());
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1;
  ok = ok && EVP_DecryptFinal_ex(ctx, out.data() + length, &length) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  out.resize(size);
  return out;
}

// An independent seal with a chosen nonce.
Bytes referenceSeal(const SymmetricKey& key, const std::array<std::uint8_t, 12>& nonce,
                    const Bytes& plaintext) {
  const std::size_t size = plaintext.size();
  Bytes blob(size + 32 + 16);  // room for the cipher's final block
  std::memcpy(blob.data(), "ZVK1", 4);
  std::memcpy(blob.data() + 4, nonce.data(), nonce.size());
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int length = 0;
  EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.bytes().data(), nonce.data()),
            1);
  EXPECT_EQ(EVP_EncryptUpdate(ctx, blob.data() + 16, &length, plaintext.data(),
                              static_cast<int>(size)),
            1);
  EXPECT_EQ(EVP_EncryptFinal_ex(ctx, blob.data() + 16 + length, &length), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, blob.data() + 16 + size), 1);
  EVP_CIPHER_CTX_free(ctx);
  blob.resize(size + 32);
  return blob;
}

class DataProtectionTest : public ::testing::Test {
 protected:
  SymmetricKey key_ = keyOf(1);
  DataProtection protection_{key_};
};

TEST_F(DataProtectionTest, SealedBlobIsPrefixNonceCiphertextTagAndOpensBack) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16},
                           std::size_t{17}, std::size_t{1000}, std::size_t{1} << 20}) {
    SCOPED_TRACE(size);
    const Bytes plaintext = patterned(size);
    const Bytes blob = protection_.seal(plaintext);
    ASSERT_EQ(blob.size(), size + 32);
    EXPECT_EQ(charView(ByteView(blob).first(4)), "ZVK1");
    EXPECT_EQ(protection_.open(blob), plaintext);
    EXPECT_EQ(referenceOpen(key_, blob), plaintext) << "layout or cipher differs from AES-GCM";
  }
}

TEST_F(DataProtectionTest, OpensBlobsSealedByAnotherImplementation) {
  const std::array<std::uint8_t, 12> nonce{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 12};
  const Bytes plaintext = toBytes("sealed elsewhere");
  EXPECT_EQ(protection_.open(referenceSeal(key_, nonce, plaintext)), plaintext);
}

TEST_F(DataProtectionTest, EmptyPlaintextSealsToThirtyTwoBytesAndOpensToEmpty) {
  const Bytes blob = protection_.seal({});
  ASSERT_EQ(blob.size(), 32u);
  // "ZVK1" and exactly 28 further bytes: nonce and a valid tag.
  EXPECT_TRUE(protection_.open(blob).empty());
}

TEST_F(DataProtectionTest, SealingTwiceGivesDifferentBlobsThatBothOpen) {
  const Bytes plaintext = toBytes("same text");
  const Bytes first = protection_.seal(plaintext);
  const Bytes second = protection_.seal(plaintext);
  EXPECT_NE(first, second);
  EXPECT_NE(Bytes(first.begin() + 4, first.begin() + 16),
            Bytes(second.begin() + 4, second.begin() + 16))
      << "every blob needs a fresh nonce";
  EXPECT_EQ(protection_.open(first), plaintext);
  EXPECT_EQ(protection_.open(second), plaintext);
}

TEST_F(DataProtectionTest, ChangedPrefixByteIsCorrupt) {
  const Bytes blob = protection_.seal(toBytes("payload"));
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    Bytes altered = blob;
    altered[i] ^= 0x01;
    EXPECT_EQ(errorOf([&] { protection_.open(altered); }), Code::corrupt);
  }
}

TEST_F(DataProtectionTest, ChangedByteAfterPrefixFailsAuthentication) {
  const Bytes blob = protection_.seal(toBytes("ten bytes!"));
  for (std::size_t i = 4; i < blob.size(); ++i) {
    SCOPED_TRACE(i);
    for (std::uint8_t flip : {std::uint8_t{0x01}, std::uint8_t{0x80}}) {
      Bytes altered = blob;
      altered[i] ^= flip;
      EXPECT_EQ(errorOf([&] { protection_.open(altered); }), Code::authenticationFailure);
    }
  }
}

TEST_F(DataProtectionTest, PrefixWithFewerThanTwentyEightBytesIsParameterSizeError) {
  for (std::size_t extra = 0; extra <= 27; ++extra) {
    SCOPED_TRACE(extra);
    Bytes blob = toBytes("ZVK1");
    blob.resize(4 + extra, 0xab);
    EXPECT_EQ(errorOf([&] { protection_.open(blob); }), Code::incorrectParameterSize);
  }
  Bytes twentyEight = toBytes("ZVK1");
  twentyEight.resize(32, 0xab);
  EXPECT_EQ(errorOf([&] { protection_.open(twentyEight); }), Code::authenticationFailure);
}

TEST_F(DataProtectionTest, UnsealedBytesAreCorruptNeverReturned) {
  const std::vector<std::string> inputs = {
      "", "Z", "ZV", "ZVK", "zvk1" + std::string(40, 'x'), "ZVK0" + std::string(40, 'x'),
      "{\"plain\":\"json\"}", std::string(64, '\0')};
  for (const auto& input : inputs) {
    SCOPED_TRACE(input);
    EXPECT_EQ(errorOf([&] { protection_.open(byteView(input)); }), Code::corrupt);
    EXPECT_EQ(errorOf([&] { protection_.openString(byteView(input)); }), Code::corrupt);
    EXPECT_EQ(errorOf([&] { protection_.openJSON(byteView(input)); }), Code::corrupt);
  }
}

TEST_F(DataProtectionTest, AnotherKeyFailsAuthentication) {
  const Bytes blob = protection_.seal(toBytes("secret"));
  const DataProtection other(keyOf(2));
  EXPECT_EQ(errorOf([&] { other.open(blob); }), Code::authenticationFailure);
}

TEST_F(DataProtectionTest, StringsRoundTripAndInvalidUtf8IsCorrupt) {
  const std::string text = "Grüße, 世界 🌍";
  const Bytes blob = protection_.sealString(text);
  EXPECT_EQ(blob.size(), text.size() + 32);
  EXPECT_EQ(protection_.openString(blob), text);
  EXPECT_EQ(toString(protection_.open(blob)), text);

  for (const Bytes& invalid : {Bytes{0xff}, Bytes{'a', 0xc3}, Bytes{0xed, 0xa0, 0x80},
                               Bytes{0xc0, 0xaf}}) {
    const Bytes sealed = protection_.seal(invalid);
    EXPECT_EQ(errorOf([&] { protection_.openString(sealed); }), Code::corrupt);
    EXPECT_EQ(protection_.open(sealed), invalid) << "the bytes themselves still open";
  }
}

TEST_F(DataProtectionTest, JsonSealsItsCompactTextAndOpensBack) {
  const JSONValue value =
      JSONValue::object({{"b", JSONValue::array({1, "two", nullptr})}, {"a", "x/y"}, {"c", true}});
  const Bytes blob = protection_.sealJSON(value);
  EXPECT_EQ(toString(protection_.open(blob)), value.jsonString(false));
  EXPECT_EQ(protection_.openJSON(blob), value);
}

TEST_F(DataProtectionTest, OpenJsonOfNonJsonPlaintextIsTheParsersError) {
  const Bytes blob = protection_.sealString("{not json");
  EXPECT_THROW(protection_.openJSON(blob), JSONError);
  const Bytes empty = protection_.seal({});
  EXPECT_THROW(protection_.openJSON(empty), JSONError);
}

TEST(DataProtectionKeylessTest, EveryOperationIsUnavailable) {
  const DataProtection& keyless = DataProtection::keyless();
  EXPECT_TRUE(keyless.isKeyless());
  EXPECT_EQ(&keyless, &DataProtection::keyless()) << "one shared instance";
  EXPECT_TRUE(DataProtection().isKeyless());
  EXPECT_TRUE(DataProtection(std::optional<SymmetricKey>()).isKeyless());
  EXPECT_FALSE(DataProtection(keyOf(3)).isKeyless());

  const Bytes blob = DataProtection(keyOf(3)).seal(toBytes("x"));
  const std::vector<std::function<void()>> calls = {
      [&] { keyless.seal(toBytes("x")); },
      [&] { keyless.open(blob); },
      [&] { keyless.open(toBytes("no prefix")); },
      [&] { keyless.sealString("x"); },
      [&] { keyless.openString(blob); },
      [&] { keyless.sealJSON(JSONValue(1)); },
      [&] { keyless.openJSON(blob); },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(errorOf(calls[i]), Code::unavailable);
  }
}

TEST(DataProtectionConcurrencyTest, OneValueSealsAndOpensOnManyThreads) {
  const DataProtection protection(keyOf(4));
  std::vector<std::thread> threads;
  std::array<bool, 4> ok{};
  for (std::size_t t = 0; t < ok.size(); ++t) {
    threads.emplace_back([&, t] {
      bool all = true;
      for (int i = 0; i < 200; ++i) {
        const Bytes plaintext = patterned(t * 100 + static_cast<std::size_t>(i));
        all = all && protection.open(protection.seal(plaintext)) == plaintext;
      }
      ok[t] = all;
    });
  }
  for (auto& thread : threads) thread.join();
  for (bool each : ok) EXPECT_TRUE(each);
}

TEST(SymmetricKeyTest, RandomKeysDifferAndFromBytesNeedsExactlyThirtyTwo) {
  EXPECT_FALSE(SymmetricKey::random() == SymmetricKey::random());
  EXPECT_FALSE(SymmetricKey::fromBytes(Bytes(31)).has_value());
  EXPECT_FALSE(SymmetricKey::fromBytes(Bytes(33)).has_value());
  EXPECT_FALSE(SymmetricKey::fromBytes({}).has_value());
  const auto key = SymmetricKey::fromBytes(patterned(32));
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(Bytes(key->bytes().begin(), key->bytes().end()), patterned(32));
  EXPECT_TRUE(*key == *SymmetricKey::fromBytes(patterned(32)));
}

TEST(DataProtectionErrorTest, KeychainCarriesItsStatus) {
  const DataProtectionError error = DataProtectionError::keychain(-25308, "locked");
  EXPECT_EQ(error.code(), Code::keychain);
  EXPECT_EQ(error.status(), -25308);
  EXPECT_NE(std::string(error.what()).find("locked"), std::string::npos);
  EXPECT_EQ(DataProtectionError(Code::corrupt).status(), 0);
}

struct DigestCase {
  std::string input;
  std::string sha256;
  std::string sha512;
};

TEST(ShaTest, HexDigestsMatchKnownAnswers) {
  const std::vector<DigestCase> cases = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
       "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
       "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
       "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c335"
       "96fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70354ec631238ca3445"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(sha256Hex(c.input), c.sha256);
    EXPECT_EQ(sha256Hex(toBytes(c.input)), c.sha256);
    EXPECT_EQ(sha512Hex(c.input), c.sha512);
    EXPECT_EQ(sha512Hex(toBytes(c.input)), c.sha512);
    EXPECT_EQ(hexString(sha256(c.input)), c.sha256);
  }
  EXPECT_EQ(sha256Hex("Grüße"), sha256Hex(toBytes("Grüße"))) << "text hashes as its UTF-8 bytes";
  EXPECT_EQ(hexString(Bytes{0x00, 0x0f, 0xa0, 0xff}), "000fa0ff");
}

}  // namespace
}  // namespace corvane::core
