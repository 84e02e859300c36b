/*
 * Holds the path rules for stored objects, a helper that turns a flat list of paths into one
 * folder level, and the default methods of ObjectStorage for stores that do not supply their own.
 * The default putBytes and getBytes are built on the store's simpler putBytes, metadata and
 * downloadToFile, while downloadUrl and list end in failedPrecondition.
 */
#include "corvane/backend/object_storage.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "corvane/core/private_cache_folder.h"
#include "corvane/core/unicode.h"

namespace corvane::backend {
namespace {

// Returns the end of an error sentence, or null for a valid path, so that isValidObjectPath and
// validateObjectPath cannot disagree. The first problem found wins.
const char* objectPathProblem(std::string_view path) noexcept {
  if (path.empty()) return "is empty";
  if (path.size() > kMaxObjectPathBytes) return "is longer than 1024 bytes";
  if (path.front() == '/') return "starts with '/'";
  if (!core::isValidUTF8(path)) return "is not valid UTF-8";
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view segment =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // Catches "a//b" and also a trailing slash: for "a/" the last round starts at the end of the
    // string and finds an empty segment.
    if (segment.empty()) return "has an empty segment";
    if (segment == "." || segment == "..") return "has a \".\" or \"..\" segment";
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  for (char c : path) {
    if (c == '\\') return "contains a backslash";
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "contains a control character";
  }
  return nullptr;
}

}  // namespace

bool isValidObjectPath(std::string_view path) noexcept { return objectPathProblem(path) == nullptr; }

void validateObjectPath(std::string_view path) {
  if (const char* problem = objectPathProblem(path)) {
    std::string shown;
    // The message shows at most the first 80 bytes, with bytes below 0x20 as '?', so a bad path
    // cannot break up a log line.
    for (char c : path.substr(0, 80)) shown += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    throw BackendError(BackendErrorCode::invalidPath, "object path \"" + shown + "\" " + problem);
  }
}

// Groups full paths into the items and subfolders directly under folder. With folder "a", the
// paths "a/1", "a/b/2" and "a/b/3" give the item "a/1" and the single prefix "a/b/". The sorted
// map removes the duplicate prefix and fixes the order that paging relies on.
ListResult listLevel(const std::vector<std::string>& paths, const std::string& folder, const ListOptions& options) {
  if (!folder.empty()) validateObjectPath(folder);
  if (options.maxResults && (*options.maxResults < 1 || *options.maxResults > 1000))
    throw BackendError(BackendErrorCode::invalidArgument, "maxResults must be in 1..1000");
  const std::string prefix = folder.empty() ? std::string() : folder + "/";
  // Name -> is a prefix.
  std::map<std::string, bool> entries;
  for (const auto& path : paths) {
    if (!path.starts_with(prefix)) continue;
    const auto slash = path.find('/', prefix.size());
    if (slash == std::string::npos) entries.emplace(path, false);
    else entries.emplace(path.substr(0, slash + 1), true);
  }
  ListResult out;
  // The token is the last name of the previous page, so the page starts at the first name after
  // it, even if that entry has since been removed.
  auto it = options.pageToken ? entries.upper_bound(*options.pageToken) : entries.begin();
  int taken = 0;
  for (; it != entries.end(); ++it) {
    // Checked before taking an entry, so a token is set only when at least one more entry exists.
    // maxResults is at least 1, so an entry has been taken by now and std::prev is valid. With
    // maxResults 1 in the example above, the first page has "a/1" as its token and the second
    // starts at "a/b/".
    if (options.maxResults && taken == *options.maxResults) {
      out.nextPageToken = std::prev(it)->first;
      break;
    }
    (it->second ? out.prefixes : out.items).push_back(it->first);
    ++taken;
  }
  return out;
}

// Reports only the start and the end, as the plain putBytes gives no steps between; if it throws,
// the final report is not made.
ObjectMetadata ObjectStorage::putBytes(const std::string& objectPath, core::ByteView bytes, const UploadOptions& options,
                                       const TransferProgress& progress, std::stop_token stop) {
  const auto total = static_cast<std::int64_t>(bytes.size());
  if (progress) progress(0, total);
  ObjectMetadata meta = putBytes(objectPath, bytes, options, stop);
  if (progress) progress(total, total);
  return meta;
}

core::Bytes ObjectStorage::getBytes(const std::string& objectPath, std::int64_t maxBytes, std::stop_token stop) {
  if (maxBytes < 0) throw BackendError(BackendErrorCode::invalidArgument, "maxBytes is negative");
  const auto tooLarge = [&] {
    return BackendError(BackendErrorCode::resourceExhausted,
                        "object " + objectPath + " is larger than " + std::to_string(maxBytes) + " bytes");
  };
  // Refuses by the stated size first, so an object known to be too large is not downloaded. An
  // object of exactly maxBytes is accepted.
  if (metadata(objectPath, stop).size > maxBytes) throw tooLarge();
  // Through a 0600 temporary file of a unique name in the user's own cache
  // folder (not the shared /tmp, where another user could read it), removed
  // whatever happens.
  std::filesystem::path root;
  try {
    root = core::privateTemporaryRoot();
  } catch (const std::filesystem::filesystem_error&) {
    throw BackendError(BackendErrorCode::internal, "cannot make a temporary file");
  }
  std::string pattern = (root / "corvane-object-XXXXXX").string();
  // mkstemp replaces the X's in pattern itself, so pattern holds the real file name afterwards.
  // The descriptor is not needed, as the download goes by name.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw BackendError(BackendErrorCode::internal, "cannot make a temporary file");
  ::close(fd);
  // Its destructor runs on return and on every throw below; the error_code form of remove keeps it
  // from throwing during unwinding.
  struct Remove {
    std::filesystem::path file;
    ~Remove() {
      std::error_code ignored;
      std::filesystem::remove(file, ignored);
    }
  } cleanup{pattern};
  // The download takes the size the metadata gave; an object that grew in
  // between is refused below.
  downloadToFile(objectPath, cleanup.file, {}, stop);
  std::ifstream in(cleanup.file, std::ios::binary);
  core::Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (static_cast<std::int64_t>(out.size()) > maxBytes) throw tooLarge();
  return out;
}

std::string ObjectStorage::downloadUrl(const std::string& objectPath, std::stop_token stop) {
  // Called for its errors only: whatever it throws for this object comes before the general answer
  // below.
  metadata(objectPath, stop);
  throw BackendError(BackendErrorCode::failedPrecondition, "this store gives no download URLs");
}

ListResult ObjectStorage::list(const std::string&, const ListOptions&, std::stop_token) {
  throw BackendError(BackendErrorCode::failedPrecondition, "this store cannot list its objects");
}

}  // namespace corvane::backend
