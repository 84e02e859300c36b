#include "corvane/core/sha.h"

#include <climits>

#include "corvane/core/crypto_library.h"
#include "corvane/core/error.h"

namespace corvane::core {
namespace {

template <std::size_t N>
std::array<std::uint8_t, N> digest(const CryptoLibrary& crypto, const EVP_MD* md, ByteView data) {
  std::array<std::uint8_t, N> out{};
  unsigned int length = 0;
  // EVP_Digest only fails on allocation failure or a broken provider; a wrong
  // digest must never be returned in its place.
  if (md == nullptr || crypto.digest(data.data(), data.size(), out.data(), &length, md, nullptr) != 1 ||
      length != N) {
    throw Error("the SHA digest could not be computed");
  }
  return out;
}

}  // namespace

Sha1Digest sha1(ByteView data) {
  const CryptoLibrary& crypto = cryptoLibrary();
  return digest<20>(crypto, crypto.sha1(), data);
}

Bytes pbkdf2HmacSha1(ByteView password, ByteView salt, std::uint32_t iterations, std::size_t length) {
  if (iterations == 0 || iterations > static_cast<std::uint32_t>(INT_MAX) || length > static_cast<std::size_t>(INT_MAX))
    throw Error("PBKDF2 needs at least one iteration and a key length the crypto library takes");
  const CryptoLibrary& crypto = cryptoLibrary();
  Bytes out(length);
  // An empty password or salt is a valid input; the library wants a
  // pointer all the same.
  static const unsigned char kNothing = 0;
  if (crypto.pbkdf2Hmac(password.empty() ? reinterpret_cast<const char*>(&kNothing)
                                         : reinterpret_cast<const char*>(password.data()),
                        static_cast<int>(password.size()), salt.empty() ? &kNothing : salt.data(),
                        static_cast<int>(salt.size()), static_cast<int>(iterations), crypto.sha1(),
                        static_cast<int>(length), out.data()) != 1)
    throw Error("the PBKDF2 key could not be derived");
  return out;
}

Sha256Digest sha256(ByteView data) {
  const CryptoLibrary& crypto = cryptoLibrary();
  return digest<32>(crypto, crypto.sha256(), data);
}
Sha256Digest sha256(std::string_view text) { return sha256(byteView(text)); }
Sha512Digest sha512(ByteView data) {
  const CryptoLibrary& crypto = cryptoLibrary();
  return digest<64>(crypto, crypto.sha512(), data);
}
Sha512Digest sha512(std::string_view text) { return sha512(byteView(text)); }

std::string hexString(ByteView data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(data.size() * 2, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) {
    out[2 * i] = kDigits[data[i] >> 4];
    out[2 * i + 1] = kDigits[data[i] & 0x0f];
  }
  return out;
}

std::string sha256Hex(std::string_view text) { return hexString(sha256(text)); }
std::string sha256Hex(ByteView data) { return hexString(sha256(data)); }
std::string sha512Hex(std::string_view text) { return hexString(sha512(text)); }
std::string sha512Hex(ByteView data) { return hexString(sha512(data)); }

}  // namespace corvane::core
