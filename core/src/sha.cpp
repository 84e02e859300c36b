#include "corvane/core/sha.h"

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
