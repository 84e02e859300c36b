// Arbitrary bytes as an update manifest. The first byte picks the build it
// is read for (architecture and platform); the rest is the manifest. What
// verify() accepts must be what it promises: a valid version, a package
// address inside the trusted folder, a 128-digit lower-case checksum and a
// size within the limit. Anything else is an UpdateError, never a crash.
//
// The version comparison is checked on the same bytes: the text before the
// first line break against the text after it must order the same both
// ways round, and every text equals itself.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "corvane/core/update_manifest.h"

namespace {

using corvane::core::UpdateError;
using corvane::core::UpdateManifest;

constexpr std::string_view kTrustedBase = "https://downloads.corvane.example/desktop/";

[[noreturn]] void broken(const char* what, std::string_view a, std::string_view b = {}) {
  std::fprintf(stderr, "update_manifest_fuzz: %s\n  [%.*s]\n  [%.*s]\n", what, static_cast<int>(a.size()), a.data(),
               static_cast<int>(b.size()), b.data());
  std::abort();
}

bool isLowerHex(std::string_view text) {
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

void checkComparison(std::string_view text) {
  const std::size_t newline = text.find('\n');
  const std::string_view a = text.substr(0, newline);
  const std::string_view b = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
  if (UpdateManifest::compareVersions(a, a) != 0) broken("a version differs from itself", a);
  const int forward = UpdateManifest::compareVersions(a, b);
  const int backward = UpdateManifest::compareVersions(b, a);
  if (forward < -1 || forward > 1 || forward != -backward) broken("the comparison is not antisymmetric", a, b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static constexpr std::string_view kArchitectures[] = {"arm64", "x64"};
  static constexpr std::string_view kPlatforms[] = {"darwin", "linux"};
  const std::string_view architecture = kArchitectures[data[0] & 1];
  const std::string_view platform = kPlatforms[(data[0] >> 1) & 1];
  const std::string_view manifest(reinterpret_cast<const char*>(data + 1), size - 1);

  checkComparison(manifest);
  try {
    const UpdateManifest verified = UpdateManifest::verify(manifest, kTrustedBase, architecture, platform);
    if (!verified.url().starts_with(kTrustedBase)) broken("an address outside the trusted folder", verified.url());
    if (verified.sha512().size() != 128 || !isLowerHex(verified.sha512()))
      broken("a checksum that is not 128 lower-case digits", verified.sha512());
    if (verified.size() && *verified.size() > UpdateManifest::kMaximumSize) broken("a size past the limit", manifest);
    if (UpdateManifest::compareVersions(verified.version(), verified.version()) != 0)
      broken("the offered version differs from itself", verified.version());
    // The same bytes read again give the same manifest.
    if (!(UpdateManifest::verify(manifest, kTrustedBase, architecture, platform) == verified))
      broken("a second reading differs", manifest);
  } catch (const UpdateError&) {
  }
  return 0;
}
