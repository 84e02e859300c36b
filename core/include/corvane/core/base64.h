#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/bytes.h"

namespace corvane::core {

// Which 64 characters carry the value: "+/" at the end of the standard
// alphabet, "-_" in the URL- and file-name-safe one.
enum class Base64Alphabet { standard, urlSafe };

// Whether the text is filled to a multiple of four characters with "=".
enum class Base64Padding { padded, unpadded };

// Base64 text of `data`.
std::string base64Encode(ByteView data, Base64Alphabet alphabet = Base64Alphabet::standard,
                         Base64Padding padding = Base64Padding::padded);
std::string base64Encode(std::string_view data, Base64Alphabet alphabet = Base64Alphabet::standard,
                         Base64Padding padding = Base64Padding::padded);

// The bytes of base64 `text`, decoded strictly: nullopt for any character
// outside the chosen alphabet (whitespace and line breaks included), for
// padding that is missing, misplaced or present when `unpadded` is asked for,
// for a length no encoder produces, and for a last character whose unused
// low bits are not zero. Rejecting the latter keeps one text per byte string,
// so a signature or digest compared as text cannot be forged by a second
// spelling. Malformed input is an ordinary outcome for data from outside,
// hence an absent result rather than an exception.
std::optional<Bytes> base64Decode(std::string_view text,
                                  Base64Alphabet alphabet = Base64Alphabet::standard,
                                  Base64Padding padding = Base64Padding::padded);

}  // namespace corvane::core
