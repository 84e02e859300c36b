/*
 * Turns a media id of a content item into an address a viewer can load: a storage download URL for
 * public folders, a temporary local file for the tenant's own documents. url() gets the file
 * record, from the database or else from the getContentMedia callable, and its folder decides
 * which of the two applies. Protected files go through localCopy() and download(), which check the
 * declared size. The caches are shared between threads under mutex_, which is not held during
 * backend calls or transfers; the signed-in user is checked again after these.
 */
#include "knowledge/model/content_media.h"

#include <cmath>
#include <system_error>

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/object_storage.h"
#include "corvane/core/http_client.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/private_cache_folder.h"

namespace corvane::knowledge {

using backend::DocumentValue;
using core::JSONValue;

namespace {

// Empty pieces are dropped: "a//b/" gives "a" and "b".
std::vector<std::string> pieces(std::string_view folder) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= folder.size()) {
    const std::size_t slash = folder.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? folder.size() : slash;
    if (end > start) out.emplace_back(folder.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

// url() compares folder prefixes, so "/openbaar/logo/" must first become "openbaar/logo" to match.
std::string trimmedSlashes(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

// Uses the error code overload because it runs in the destructor and while another exception is
// being handled, where a file system error must not be thrown.
void removeQuietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// The pointer refers into `answer`, which must outlive it.
const std::string* textOf(const JSONValue& answer, std::string_view key) {
  const JSONValue* value = answer.member(key);
  return value != nullptr ? value->stringValue() : nullptr;
}

}  // namespace

NativeContentMedia::NativeContentMedia(Services services, std::string tenant)
    : services_(std::move(services)), tenant_(std::move(tenant)) {
  if (!services_.download) {
    services_.download = [](const std::string& url, const std::filesystem::path& file, std::stop_token stop) {
      core::HttpClient client;
      core::HttpRequest request;
      request.url = url;
      request.allowedSchemes = "https";
      request.maxStreamBytes = static_cast<std::uint64_t>(kMaxProtectedMediaBytes);
      return static_cast<int>(client.download(request, file, stop).status);
    };
  }
}

// Local paths handed out by url() and localCopy() stop working here. The set is read without the
// mutex, so no call may still be running on another thread.
NativeContentMedia::~NativeContentMedia() {
  for (const auto& folder : localDirectories_) removeQuietly(folder);
}

std::set<std::filesystem::path> NativeContentMedia::localDirectories() const {
  std::lock_guard lock(mutex_);
  return localDirectories_;
}

// A missing backend or an unset check counts as no user. Callers repeat this after each wait,
// since the user may have changed meanwhile, and dereference services_.backend only once it has
// passed.
void NativeContentMedia::requireSameUser() const {
  if (services_.backend == nullptr || !services_.ownerSignedIn || !services_.ownerSignedIn()) throw ContentUnavailable();
}

// Includes the item's identity because access is asked for per item: the same file in two records
// gets two entries. files_, in contrast, is keyed by the media id alone.
std::string NativeContentMedia::key(const std::string& mediaID, const NativeContentItem& item) const {
  return item.id() + ":" + mediaID;
}

// Refuses a bad name instead of repairing it, as the name must match the stored object. The
// explicit length 3 keeps the NUL in the search set; without it the literal would end there.
std::string NativeContentMedia::validatedFileName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 1024 ||
      name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
    throw ContentInvalidName();
  return std::string(name);
}

// Makes a name usable on the local disk: " docs/a?.pdf " is trimmed, cut after the last separator
// and becomes "a_.pdf". A name ending in a separator leaves nothing and is refused.
std::string NativeContentMedia::sanitizedFileName(std::string_view name) {
  std::string_view rest = name;
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\n' || rest.front() == '\r'))
    rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\n' || rest.back() == '\r'))
    rest.remove_suffix(1);
  if (const std::size_t last = rest.find_last_of("/\\"); last != std::string_view::npos) rest = rest.substr(last + 1);
  std::string out;
  for (const char c : rest) {
    const auto byte = static_cast<unsigned char>(c);
    const bool reserved = byte < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
    out += reserved ? '_' : c;
  }
  // Counts UTF-16 units in the UTF-8 text: continuation bytes add nothing, a four-byte character
  // adds two. "é.pdf" is 6 bytes but 5 units.
  std::size_t units = 0;
  for (const char c : out)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) units += static_cast<unsigned char>(c) >= 0xF0 ? 2 : 1;
  if (out.empty() || out == "." || out == ".." || units > 240) throw ContentInvalidName();
  return out;
}

std::string NativeContentMedia::url(const std::string& mediaID, const NativeContentItem& item, std::stop_token stop) {
  requireSameUser();
  const std::string cacheKey = key(mediaID, item);
  {
    std::unique_lock lock(mutex_);
    if (const auto cached = cachedURLs_.find(cacheKey); cached != cachedURLs_.end()) {
      // Copied while locked, because the iterator must not be used after the unlock.
      const std::string address = cached->second;
      const bool local = localURLs_.contains(cacheKey);
      lock.unlock();
      if (local) (void)authorizedMedia(mediaID, item, stop);  // access may have been withdrawn since
      return address;
    }
  }
  const backend::DocumentData record = fileRecord(mediaID, item, stop);
  const std::string* stored = textField(record, "file");
  const std::string file = validatedFileName(stored != nullptr ? *stored : std::string());
  const std::string* storagePath = textField(record, "storagePath");
  const std::string folder = trimmedSlashes(storagePath != nullptr ? *storagePath : std::string("flamelink/media"));
  // Must precede the prefix tests: "flamelink/media/../x" would pass as public. Only a whole ".."
  // piece is refused, so "a..b" is accepted.
  for (const std::string& piece : pieces(folder))
    if (piece == "..") throw ContentUnavailable();
  // The closing slash keeps tenant "school1" from matching a folder of "school10".
  const std::string tenantDocs = "tenantDocs/" + tenant_ + "/";
  const bool isPublic = folder == "openbaar" || folder.starts_with("openbaar/") || folder == "flamelink/media" ||
                        folder.starts_with("flamelink/media/");
  if (folder.starts_with(tenantDocs)) return localCopy(mediaID, item, stop).string();
  if (!isPublic) throw ContentUnavailable();
  const std::string address = services_.backend->storage().downloadUrl(folder + "/" + file, stop);
  requireSameUser();
  std::lock_guard lock(mutex_);
  cachedURLs_[cacheKey] = address;
  return address;
}

backend::DocumentData NativeContentMedia::fileRecord(const std::string& mediaID, const NativeContentItem& item,
                                                     std::stop_token stop) {
  requireSameUser();
  // The id becomes part of a document path below, so its form is checked first.
  if (!isContentIdentifier(mediaID)) throw ContentUnavailable();
  {
    std::lock_guard lock(mutex_);
    if (const auto found = files_.find(mediaID); found != files_.end()) return found->second;
  }
  try {
    const auto snapshot = services_.backend->database().get(backend::DocumentPath("bestanden/" + mediaID),
                                                            backend::Source::server, stop);
    requireSameUser();
    if (snapshot.exists()) {
      std::lock_guard lock(mutex_);
      files_[mediaID] = *snapshot.data;
      return *snapshot.data;
    }
  } catch (const std::exception&) {
    // The backend may still grant it below.
  }
  const JSONValue answer = authorizedMedia(mediaID, item, stop);
  const std::string* fileName = textOf(answer, "fileName");
  if (fileName == nullptr) throw ContentUnavailable();
  // Builds the record the database did not give. Its folder lies under the tenant's prefix, which
  // sends url() on to localCopy().
  backend::DocumentData record{{"file", *fileName},
                               {"storagePath", "tenantDocs/" + tenant_ + "/sharedDocs/files/" + mediaID}};
  std::lock_guard lock(mutex_);
  files_[mediaID] = record;
  return record;
}

// Asks the backend anew on each call and caches nothing, so url() can use it purely as an access
// check and ignore the answer.
JSONValue NativeContentMedia::authorizedMedia(const std::string& mediaID, const NativeContentItem& item,
                                              std::stop_token stop) {
  requireSameUser();
  JSONValue payload = JSONValue::object({{"tenant", tenant_},
                                         {"sourceTenant", item.database},
                                         {"sourceId", item.sourceID},
                                         {"kind", std::string(rawValue(item.kind))},
                                         {"fileId", mediaID}});
  if (const std::string* course = textField(item.data, "_nativeCourseId")) payload["courseId"] = JSONValue(*course);
  if (!services_.call) throw ContentUnavailable();
  JSONValue answer = services_.call("getContentMedia", payload, stop);
  requireSameUser();
  if (!answer.isObject()) throw ContentUnavailable();
  return answer;
}

std::filesystem::path NativeContentMedia::localCopy(const std::string& mediaID, const NativeContentItem& item,
                                                    std::stop_token stop) {
  requireSameUser();
  const std::string cacheKey = key(mediaID, item);
  {
    std::lock_guard lock(mutex_);
    // cachedURLs_ also holds public web addresses; only keys in localURLs_ stand for file paths.
    if (const auto cached = cachedURLs_.find(cacheKey); cached != cachedURLs_.end() && localURLs_.contains(cacheKey))
      return cached->second;
  }
  const JSONValue answer = authorizedMedia(mediaID, item, stop);
  const std::string* address = textOf(answer, "url");
  const std::string* fileName = textOf(answer, "fileName");
  const JSONValue* size = answer.member("size");
  if (address == nullptr || !address->starts_with("https://") || address->size() <= 8 || fileName == nullptr ||
      size == nullptr || !size->isNumber())
    throw ContentUnavailable();
  const double declared = size->numberValue().value_or(0);
  // An unreadable number became 0 and fails here, as do 2.5 and NaN. The range must hold before
  // the conversion to an integer below.
  if (!std::isfinite(declared) || declared != std::floor(declared) || declared < 1 ||
      declared > static_cast<double>(kMaxProtectedMediaBytes))
    throw ContentUnavailable();
  const std::filesystem::path local = download(*address, *fileName, static_cast<std::int64_t>(declared), stop);
  // Written under one lock, so that no thread finds the path without its local mark and skips the
  // renewed access check in url().
  std::lock_guard lock(mutex_);
  files_[mediaID] = {{"file", *fileName}, {"storagePath", "tenantDocs/" + tenant_ + "/sharedDocs/files/" + mediaID}};
  cachedURLs_[cacheKey] = local.string();
  localURLs_.insert(cacheKey);
  return local;
}

std::filesystem::path NativeContentMedia::download(const std::string& url, const std::string& fileName,
                                                   std::int64_t size, std::stop_token stop) {
  const std::filesystem::path base =
      services_.temporaryFolder.empty() ? foundation::privateTemporaryRoot() : services_.temporaryFolder;
  // A fresh folder for each download keeps equal file names apart.
  const std::filesystem::path folder = base / "native-content" / core::randomUuid();
  std::filesystem::create_directories(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  {
    std::lock_guard lock(mutex_);
    // Registered before the transfer starts, so the destructor knows the folder.
    localDirectories_.insert(folder);
  }
  const auto forget = [&] {
    removeQuietly(folder);
    std::lock_guard lock(mutex_);
    localDirectories_.erase(folder);
  };
  const std::filesystem::path partial = folder / ".download";
  try {
    const int status = services_.download(url, partial, stop);
    requireSameUser();
    std::error_code failure;
    const auto received = std::filesystem::file_size(partial, failure);
    // The size must match exactly: 999 bytes for a declared 1000 are refused. `failure` is tested
    // before `received`, which means nothing after an error.
    if (status < 200 || status > 299 || failure || static_cast<std::int64_t>(received) != size ||
        static_cast<std::int64_t>(received) > kMaxProtectedMediaBytes)
      throw ContentUnavailable();
    const std::filesystem::path target = folder / sanitizedFileName(fileName);
    // Renaming within the folder gives the file its final name only once it has passed the checks.
    std::filesystem::rename(partial, target);
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    return target;
  } catch (...) {
    // Whatever failed, a cancelled transfer or a refused name included, the partial file goes and
    // the caller gets the original exception.
    forget();
    throw;
  }
}

}  // namespace corvane::knowledge
