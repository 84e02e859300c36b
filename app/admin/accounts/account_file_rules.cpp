/*
 * Decides which export formats, addresses and stored files the administration accepts. An address
 * for a preview is tried first as https on the storage host and then, with an embedded store, as a
 * file inside that store. The address checks answer a refusal with an empty optional, while the
 * readers of backend answers and records throw unavailable. Nothing is kept between calls but the
 * fixed format list, and only the store file check touches the file system.
 */
#include "admin/accounts/account_file_rules.h"

#include "chatmodel/native_file_service.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "admin/model/admin_types.h"
#include "corvane/backend/object_storage.h"
#include "admin/model/native_admin_model.h"

namespace corvane::app::admin {
namespace {

namespace fs = std::filesystem;

// Null stands both for a missing field and for one that holds no text, so callers need a single
// check.
const std::string* textAt(const backend::DocumentData& record, std::string_view key) {
  const auto found = record.find(std::string(key));
  return found == record.end() ? nullptr : found->second.stringValue();
}

// The bytes go through unsigned char because std::tolower is undefined for negative values.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The unsigned type matters: as signed char, the bytes of UTF-8 letters from 0x80 up would be
// negative and count as control characters.
bool hasBlankOrControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a file:// address, its escapes decoded; none for another
// host, a query or fragment, an escaped NUL or a bad escape.
std::optional<std::string> fileURLPath(std::string_view url) {
  constexpr std::string_view scheme = "file://";
  if (url.size() <= scheme.size() || lower(url.substr(0, scheme.size())) != scheme) return std::nullopt;
  std::string_view rest = url.substr(scheme.size());
  // Removes the nine letters of the host and keeps the slash: "localhost/tmp/a" becomes "/tmp/a".
  // With any other host the rest does not start with a slash and is refused below.
  if (rest.starts_with("localhost/")) rest.remove_prefix(9);
  if (!rest.starts_with('/') || rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // An escape needs two more characters: "%4" at the end is refused, while "%41" gives 4 * 16 +
    // 1 = 65, the letter "A". Decoding is a single pass, so "%2541" becomes "%41" and stays so.
    if (i + 2 >= rest.size()) return std::nullopt;
    const int high = hexValue(rest[i + 1]);
    const int low = hexValue(rest[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return path;
}

// The embedded store's own content file: a regular file (not a link)
// directly inside the store's folder, both compared as the file system
// resolves them.
std::optional<fs::path> storeFile(const std::string& path, const fs::path& store) {
  std::error_code error;
  const fs::path given(path);
  // Has to look at the path as given: canonical() below follows links, and after it a link could
  // no longer be told from its target.
  const auto status = fs::symlink_status(given, error);
  if (error || !fs::is_regular_file(status)) return std::nullopt;
  const fs::path file = fs::canonical(given, error);
  if (error) return std::nullopt;
  const fs::path folder = fs::canonical(store, error);
  // Resolving both sides first removes ".." and linked folders. With the store "/data/objects",
  // the path "/data/objects/../other/f" resolves to the parent "/data/other" and is refused, as is
  // a file in a subfolder of the store.
  if (error || file.parent_path() != folder) return std::nullopt;
  return file;
}

// Expects lower case, which httpsAddress() provides. The dot in the suffix makes sure that a
// longer name merely ending in the host's letters does not pass; "eu." before the host does,
// whereas "a..b." fails on its empty label.
bool isStorageHost(std::string_view host) {
  if (host == kStorageDownloadHost) return true;
  const std::string suffix = "." + std::string(kStorageDownloadHost);
  if (host.size() <= suffix.size() || !host.ends_with(suffix)) return false;
  const std::string_view label = host.substr(0, host.size() - suffix.size());
  return !label.starts_with('.') && !label.ends_with('.') && label.find("..") == std::string_view::npos;
}

std::optional<std::string> httpsAddress(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size() || lower(url.substr(0, scheme.size())) != scheme) return std::nullopt;
  const std::string_view rest = url.substr(scheme.size());
  // Without a path, query or fragment this is npos, and substr() then takes the whole rest as the
  // authority.
  const std::size_t end = rest.find_first_of("/?#");
  std::string authority = lower(rest.substr(0, end));
  // Checked before the port, because in front of an "@" a colon separates user name and password,
  // not host and port.
  if (authority.find('@') != std::string::npos) return std::nullopt;
  if (const auto colon = authority.find(':'); colon != std::string::npos) {
    // The port is compared as text, so "0443" and an empty port after the colon are refused as
    // well.
    if (authority.substr(colon + 1) != "443") return std::nullopt;
    authority.resize(colon);
  }
  const bool plain = !authority.empty() && std::all_of(authority.begin(), authority.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.';
  });
  if (!plain || !isStorageHost(authority)) return std::nullopt;
  // Gives back the address as it came, with its own letter case and port; the lowered copy serves
  // only the checks.
  return std::string(url);
}

}  // namespace

// The picker and both format checks read this one list, so a format added here is offered and
// accepted at once. The value is what gets stored and sent, and it can differ from the label, as
// "excel" does from "XLSX".
const std::vector<AccountExportFormat>& accountExportFormats() {
  static const std::vector<AccountExportFormat> formats{
      {"CSV", "csv"}, {"XLSX", "excel"}, {"Word", "word"}, {"PDF", "pdf"}, {"PowerPoint", "powerpoint"},
  };
  return formats;
}

bool isAccountExportFormat(std::string_view value) {
  const auto& formats = accountExportFormats();
  return std::any_of(formats.begin(), formats.end(), [&](const AccountExportFormat& f) { return value == f.value; });
}

bool isBackendExportFormat(std::string_view value) { return value != "csv" && isAccountExportFormat(value); }

std::string accountExportFolderName(std::string_view uuid) {
  std::string name = "native-account-export-";
  for (const char c : uuid) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

std::optional<PreviewSource> acceptedPreviewSource(std::string_view url, const std::optional<fs::path>& embeddedStore) {
  if (url.empty() || hasBlankOrControl(url)) return std::nullopt;
  if (auto address = httpsAddress(url)) return PreviewSource{std::move(*address), {}};
  if (!embeddedStore) return std::nullopt;
  const auto path = fileURLPath(url);
  if (!path) return std::nullopt;
  if (auto file = storeFile(*path, *embeddedStore)) return PreviewSource{{}, std::move(*file)};
  return std::nullopt;
}

// Checks the form only: the address needs a "://", but its scheme and host are not judged here,
// and an empty name passes.
InspectionFileAddress inspectionFileAddress(const core::JSONValue& answer) {
  const core::JSONValue* url = answer.isObject() ? answer.member("url") : nullptr;
  const core::JSONValue* name = answer.isObject() ? answer.member("name") : nullptr;
  if (url == nullptr || url->stringValue() == nullptr || name == nullptr || name->stringValue() == nullptr)
    throw unavailable("the file answer lacks a text url or name");
  const std::string& address = *url->stringValue();
  if (address.empty() || hasBlankOrControl(address) || address.find("://") == std::string::npos)
    throw unavailable("the file answer's url is not an address");
  return {address, *name->stringValue()};
}

AccountAttachment accountAttachment(const std::string& fileId, const backend::DocumentData& record,
                                    std::string_view owner, std::string_view tenant) {
  // The one rule of a user's stored file (owner, tenant, the tenant's
  // folders), then the administrator's own folder on top.
  const chatmodel::NativeAttachment stored = chatmodel::fileRecordAttachment(fileId, record, owner, tenant);
  // The closing slash keeps owners apart whose ids begin alike: the folder of "u1" must not match
  // that of "u12".
  const std::string own = "tenantDocs/" + std::string(tenant) + "/userDocs/" + std::string(owner) + "/";
  if (!stored.storagePath.starts_with(own))
    throw unavailable("the stored object lies outside the administrator's own folder");
  // A missing or empty original name falls back to the stored one, and an empty type to the
  // general type for binary data.
  const std::string* original = textAt(record, "originalFileName");
  return {fileId, original != nullptr && !original->empty() ? *original : stored.fileName,
          stored.mimeType.empty() ? std::string("application/octet-stream") : stored.mimeType, stored.storagePath};
}

}  // namespace corvane::app::admin
