/*
 * Adapts the core base64 codec to input whose alphabet and padding vary, and percent-encodes text
 * byte by byte. Both percent encoders run the same loop and differ only in the predicate that says
 * which bytes stay.
 */
#include "firebase/wire_encoding.h"

#include "corvane/core/base64.h"

namespace corvane::backend::firebase {

std::string base64Encode(std::string_view bytes) { return core::base64Encode(bytes); }

std::optional<std::string> base64Decode(std::string_view text) {
  // Google sends both alphabets, and JWT segments come without the "=" fill.
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // Text with neither "-" nor "_" means the same in both alphabets, so standard serves for it too.
  const auto alphabet = text.find_first_of("-_") == std::string_view::npos
                            ? core::Base64Alphabet::standard
                            : core::Base64Alphabet::urlSafe;
  auto bytes = core::base64Decode(text, alphabet, core::Base64Padding::unpadded);
  if (!bytes) return std::nullopt;
  return core::toString(*bytes);
}

namespace {

bool isUnreserved(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
         b == '_' || b == '~';
}

// "%" isn't in the set, so encoding twice changes the text again: "%2F" becomes "%252F".
bool isPathCharacter(unsigned char b) {
  if (isUnreserved(b)) return true;
  switch (b) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';':
    case '=': case ':': case '@':
      return true;
    default:
      return false;
  }
}

template <class Keep>
std::string encodeExcept(std::string_view text, Keep keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and the shift below would
    // index before kHex. As unsigned it splits into 12 and 3, giving "%C3".
    const auto b = static_cast<unsigned char>(c);
    if (keep(b)) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace

std::string percentEncode(std::string_view text) { return encodeExcept(text, isUnreserved); }

std::string percentEncodePathSegment(std::string_view text) { return encodeExcept(text, isPathCharacter); }

}  // namespace corvane::backend::firebase
