// Arbitrary bytes as sealed blobs: opening must end in plaintext or a typed
// error, never a crash, an untyped exception or a plaintext of the wrong
// size. The input is also sealed and opened back, so the JSON path behind a
// valid tag sees arbitrary plaintext too.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "corvane/core/data_protection.h"
#include "corvane/core/json_value.h"

namespace {

using corvane::core::Bytes;
using corvane::core::ByteView;
using corvane::core::DataProtection;
using corvane::core::DataProtectionError;
using corvane::core::JSONError;
using corvane::core::SymmetricKey;

// A fixed key, so that crashes reproduce from the saved input alone.
const DataProtection& protection() {
  static const DataProtection instance = [] {
    Bytes bytes(SymmetricKey::kSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0xa5 ^ i);
    return DataProtection(*SymmetricKey::fromBytes(bytes));
  }();
  return instance;
}

void openAll(ByteView blob) {
  try {
    const Bytes plaintext = protection().open(blob);
    if (plaintext.size() + DataProtection::kOverhead != blob.size()) std::abort();
  } catch (const DataProtectionError&) {
  }
  try {
    (void)protection().openString(blob);
  } catch (const DataProtectionError&) {
  }
  try {
    (void)protection().openJSON(blob);
  } catch (const DataProtectionError&) {
  } catch (const JSONError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView input(data, size);
  openAll(input);

  const Bytes sealed = protection().seal(input);
  if (sealed.size() != size + DataProtection::kOverhead) std::abort();
  if (protection().open(sealed) != Bytes(input.begin(), input.end())) std::abort();
  openAll(sealed);
  return 0;
}
