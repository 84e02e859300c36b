// Reads arbitrary bytes as JSON. Whatever the reader accepts must write back
// and read again as an equal value, and writing that value must give the
// same text again: written text doubles as a key (hashes of settings), so a
// value whose text drifts between two writes is a bug. A scan must accept
// exactly what the parse accepts, and refuse the rest at the same byte.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace {

[[noreturn]] void mismatch(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "json_fuzz: %s\n  first:  %s\n  second: %s\n", what, a.c_str(), b.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvane::core::JSONError;
  using corvane::core::JSONValue;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<JSONError> scanned;
  try {
    corvane::core::JSONScanHandler ignoring;
    JSONValue::scan(text, ignoring);
  } catch (const JSONError& e) {
    scanned = e;
  }
  std::optional<JSONValue> value;
  try {
    value = JSONValue::parse(text);
  } catch (const JSONError& e) {
    if (!scanned) mismatch("scan accepted what parse refused", std::string(text), e.what());
    if (scanned->code() != e.code() || scanned->offset() != e.offset()) {
      mismatch("scan and parse refuse differently", scanned->what(), e.what());
    }
    return 0;  // refused input is fine; only a crash or a wrong value is not
  }
  if (scanned) mismatch("scan refused what parse accepted", std::string(text), scanned->what());
  if (JSONValue::tryParse(text) == std::nullopt) mismatch("tryParse refused what parse accepted", std::string(text), "");

  for (const bool pretty : {false, true}) {
    const std::string written = value->jsonString(pretty);
    const JSONValue reread = JSONValue::parse(written);
    if (!(reread == *value)) mismatch("reread value differs", written, reread.jsonString(pretty));
    if (reread.hash() != value->hash()) mismatch("equal values hash differently", written, reread.jsonString(pretty));
    const std::string rewritten = reread.jsonString(pretty);
    if (rewritten != written) mismatch("text changed on the second write", written, rewritten);
  }
  return 0;
}
