#pragma once

// How the renderers match patterns in a package's parts. RE2, not
// std::regex: the parts are outside input, and std::regex recurses once per
// character it repeats over, so one long attribute overflows the stack. RE2
// runs in linear time without recursion; Latin-1 makes it read the part's
// bytes, as the patterns are written for.

#include <re2/re2.h>

namespace corvane::office::renderers {

inline const RE2::Options& packagePatternOptions() {
  static const RE2::Options options = [] {
    RE2::Options bytes;
    bytes.set_encoding(RE2::Options::EncodingLatin1);
    bytes.set_log_errors(false);
    return bytes;
  }();
  return options;
}

}  // namespace corvane::office::renderers
