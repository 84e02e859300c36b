#pragma once

#include <cstdint>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/document_value.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The formats the bulk page exports to, in the order the picker offers
// them: "csv" is written here; the others are made by the backend.
struct AccountExportFormat {
  const char* label;
  const char* value;
};
const std::vector<AccountExportFormat>& accountExportFormats();
bool isAccountExportFormat(std::string_view value);
bool isBackendExportFormat(std::string_view value);

// The folder of one CSV export: "native-account-export-" and the UUID in
// upper case. Its one file is kAccountExportFileName.
std::string accountExportFolderName(std::string_view uuid);
inline constexpr std::string_view kAccountExportFileName = "Accounts.csv";

// The host the cloud storage serves its downloads from.
inline constexpr std::string_view kStorageDownloadHost = "firebasestorage.googleapis.com";
// The largest file the administration copies for a preview.
inline constexpr std::uint64_t kPreviewMaxBytes = 512ull * 1024 * 1024;
// The largest file fetched from a download address for a preview (exactly
// 64 MiB passes).
inline constexpr std::uint64_t kAddressPreviewMaxBytes = 64ull * 1024 * 1024;

// Where an address from a backend answer may be fetched from for a
// preview: "https" on the storage download host or one of its sub-domains
// (no user name, no port but 443), or, on the embedded backend, a content
// file directly inside its own object folder (`embeddedStore`, the folder
// as the store names it). Anything else (another host or scheme, a
// file:// path elsewhere, a link, a folder) gives none.
struct PreviewSource {
  std::string url;                   // the https address, empty for a store file
  std::filesystem::path storeFile;   // the embedded store's file, empty for https
};
std::optional<PreviewSource> acceptedPreviewSource(std::string_view url,
                                                   const std::optional<std::filesystem::path>& embeddedStore);

// The text "url" and "name" of a "file-url" answer; FileFailure(unavailable)
// when either is missing or not text, or the address is empty or holds
// white space or control characters.
struct InspectionFileAddress {
  std::string url;
  std::string name;
};
InspectionFileAddress inspectionFileAddress(const core::JSONValue& answer);

// A stored file of "bestanden" that its owner may preview: the record must
// have been made by `owner` in `tenant` and lie in the owner's own storage
// folder ("tenantDocs/<tenant>/userDocs/<owner>/"); every refusal is
// FileFailure(unavailable).
struct AccountAttachment {
  std::string fileId;
  std::string fileName;  // the name to show: "originalFileName", else the stored name
  std::string mimeType;
  std::string objectPath;  // folder and stored name
};
AccountAttachment accountAttachment(const std::string& fileId, const backend::DocumentData& record,
                                    std::string_view owner, std::string_view tenant);

}  // namespace corvane::app::admin
