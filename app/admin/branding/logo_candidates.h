#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/bytes.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The logo proposals of a branding ("logoCandidates"): what a row shows of
// one entry, the use of an entry as a logo, the request that prepares its
// variants and the checks of a downloaded logo. Plain C++.

struct LogoCandidateRow {
  std::string originKey;     // "BRANDING.LOGO_ORIGIN_" + origin as stored
  std::string treatmentKey;  // "BRANDING.LOGO_TREATMENT_" + treatment as stored
  std::vector<std::string> warningKeys;
  std::optional<std::string> url;
  bool selectedLight = false;
  bool selectedDark = false;
  bool useEnabled = true;  // not while a warning says "empty"
  bool canPrepare = false;  // only an original
};
LogoCandidateRow logoCandidateRow(const core::JSONValue& entry, const core::JSONValue& values);

// The entries of `values`' "logoCandidates" that are maps.
std::vector<core::JSONValue> logoCandidateList(const core::JSONValue& values);

// Writes the entry's address into the slot ("light", "dark" or "both") and
// returns the keys changed; nothing for an entry without an address.
std::vector<std::string> applyLogoCandidate(core::JSONValue& values, const core::JSONValue& entry,
                                            std::string_view slot);

// {"url", "origin"} for "prepareBrandingLogo": an automatic or unnamed
// origin is sent as "existing".
core::JSONValue logoPrepareRequest(const core::JSONValue& entry);
// The non-empty "candidates" list of its answer; unavailable() otherwise.
core::JSONValue preparedLogoCandidates(const core::JSONValue& answer);

inline constexpr std::size_t kMaxLogoBase64 = 7'340'032;
inline constexpr std::size_t kMaxLogoBytes = 5'242'880;

struct DownloadedLogo {
  core::Bytes bytes;
  std::string extension;  // "png", "jpg", "svg" or "webp"
};
// The image of a "downloadBrandingLogo" answer, within both size limits;
// unavailable() otherwise.
DownloadedLogo downloadedLogo(const core::JSONValue& answer);
std::string logoExtension(const core::JSONValue* contentType);

// A chosen logo file's bytes, read with one bounded read of one byte more
// than the limit: unavailable() for an empty file or one above
// kMaxLogoBytes; std::filesystem::filesystem_error when it cannot be read.
core::Bytes readLogoFile(const std::filesystem::path& file);
// The proposal an "uploadBrandingLogo" answer names: {"id" and "url" the
// stored address, "origin" "upload", "treatment" "original", no warnings};
// unavailable() without a string "url".
core::JSONValue uploadedLogoCandidate(const core::JSONValue& answer);

}  // namespace corvane::app::admin
