/*
 * Guards an object store with the access rules: methods that name one object pass through check,
 * which throws before inner_ is called, and then forward their arguments unchanged. Uploads and
 * removal ask for write access, while downloads, metadata and URLs ask for read access. Listing
 * differs, as it also filters what inner_ returns entry by entry.
 */
#include "ruled_object_storage.h"

#include <algorithm>

namespace corvane::backend::local {

void RuledObjectStorage::check(const std::string& objectPath, bool write) {
  // A malformed path gets the store's own answer, before any rule.
  validateObjectPath(objectPath);
  // Kept in a local because checkObject gets a pointer into it, or null when there is no caller.
  const auto caller = rules_.caller();
  rules_.checkObject(caller ? &*caller : nullptr, objectPath, write);
}

ObjectMetadata RuledObjectStorage::putFile(const std::string& objectPath, const std::filesystem::path& file,
                                           const UploadOptions& options, const TransferProgress& progress,
                                           std::stop_token stop) {
  check(objectPath, true);
  return inner_.putFile(objectPath, file, options, progress, stop);
}

ObjectMetadata RuledObjectStorage::putBytes(const std::string& objectPath, core::ByteView bytes,
                                            const UploadOptions& options, std::stop_token stop) {
  check(objectPath, true);
  return inner_.putBytes(objectPath, bytes, options, stop);
}

ObjectMetadata RuledObjectStorage::putBytes(const std::string& objectPath, core::ByteView bytes,
                                            const UploadOptions& options, const TransferProgress& progress,
                                            std::stop_token stop) {
  check(objectPath, true);
  return inner_.putBytes(objectPath, bytes, options, progress, stop);
}

ObjectMetadata RuledObjectStorage::downloadToFile(const std::string& objectPath, const std::filesystem::path& file,
                                                  const TransferProgress& progress, std::stop_token stop) {
  check(objectPath, false);
  return inner_.downloadToFile(objectPath, file, progress, stop);
}

ObjectMetadata RuledObjectStorage::metadata(const std::string& objectPath, std::stop_token stop) {
  check(objectPath, false);
  return inner_.metadata(objectPath, stop);
}

void RuledObjectStorage::remove(const std::string& objectPath, std::stop_token stop) {
  check(objectPath, true);
  inner_.remove(objectPath, stop);
}

core::Bytes RuledObjectStorage::getBytes(const std::string& objectPath, std::int64_t maxBytes, std::stop_token stop) {
  check(objectPath, false);
  return inner_.getBytes(objectPath, maxBytes, stop);
}

std::string RuledObjectStorage::downloadUrl(const std::string& objectPath, std::stop_token stop) {
  check(objectPath, false);
  return inner_.downloadUrl(objectPath, stop);
}

ListResult RuledObjectStorage::list(const std::string& folder, const ListOptions& options, std::stop_token stop) {
  // The empty folder means the top level. validateObjectPath refuses an empty path, so check would
  // throw for it; the filter below still applies to its entries.
  if (!folder.empty()) check(folder, false);
  ListResult listed = inner_.list(folder, options, stop);
  const auto caller = rules_.caller();
  const RuleCaller* who = caller ? &*caller : nullptr;
  // A prefix comes back with a trailing slash, which as a path would end in an empty segment, so
  // the rules are asked about "a/b" for the entry "a/b/". The view points into entry and is used
  // only within this call.
  const auto hidden = [&](const std::string& entry) {
    const std::string_view path =
        entry.ends_with('/') ? std::string_view(entry).substr(0, entry.size() - 1) : std::string_view(entry);
    return !rules_.mayReachObject(who, path, false);
  };
  // Filtering happens after inner_ has cut the page, so a page may hold fewer entries than
  // maxResults, or none, and still carry a nextPageToken. A caller must go on until the token is
  // missing rather than stop at a short page.
  std::erase_if(listed.items, hidden);
  std::erase_if(listed.prefixes, hidden);
  return listed;
}

}  // namespace corvane::backend::local
