/*
 * Uploads, downloads, lists and removes the objects of one storage bucket over REST. Operations
 * build their requests through a shared helper that adds the token, then turn a non-ok status into
 * a BackendError. Uploads choose their route by size: up to the threshold the content travels in a
 * single multipart body, above it through a resumable session that sends one chunk after another.
 * putBytes and putFile feed the same chunk loop through a read callback, so the loop does not
 * depend on the source. A download reads the metadata first and uses its size as the expected
 * length.
 */
#include "firebase/firebase_storage.h"

#include <cstring>
#include <fstream>
#include <system_error>

#include "corvane/backend/firebase/firebase_options.h"
#include "corvane/core/uuid.h"
#include "firebase/firebase_auth.h"
#include "firebase/rest_support.h"
#include "firebase/wire_encoding.h"

namespace corvane::backend::firebase {
namespace {

using core::JSONValue;

constexpr std::string_view kStorageBase = "https://firebasestorage.googleapis.com";
constexpr std::string_view kDefaultContentType = "application/octet-stream";
// Applies per request, so each chunk of a resumable upload has ten minutes of its own.
constexpr auto kStorageRequestTimeout = std::chrono::minutes(10);

std::string contentTypeOf(const UploadOptions& options) {
  return options.contentType.empty() ? std::string(kDefaultContentType) : options.contentType;
}

JSONValue metadataJson(const std::string& objectPath, const UploadOptions& options) {
  JSONValue meta = JSONValue::object({{"name", objectPath}, {"contentType", contentTypeOf(options)}});
  // Custom entries go into a nested "metadata" object, which is left out when there are none.
  if (!options.customMetadata.empty()) {
    JSONValue custom = JSONValue::object();
    for (const auto& [k, v] : options.customMetadata) custom[k] = v;
    meta["metadata"] = std::move(custom);
  }
  return meta;
}

// Header values travel in one line; refuse anything that would break it.
void checkHeaderValue(std::string_view value) {
  if (value.find_first_of("\r\n") != std::string_view::npos)
    throw BackendError(BackendErrorCode::invalidArgument, "The content type has a line break.");
}

}  // namespace

// Reads leniently: a missing name or content type becomes an empty string, and an absent or
// unparseable "updated" leaves that field at its default. A size text that stoll rejects is an
// error.
ObjectMetadata decodeObjectMetadata(const JSONValue& resource) {
  ObjectMetadata meta;
  meta.path = resource.string("name").value_or("");
  if (const auto* size = resource.member("size")) {
    // The size is accepted both as text, such as "1048576", and as a JSON number. A value of
    // another kind counts as 0.
    if (const auto* text = size->stringValue()) {
      try {
        // Text without a leading number and a number that overflows both throw here and end as the
        // same internal error.
        meta.size = std::stoll(*text);
      } catch (const std::exception&) {
        throw BackendError(BackendErrorCode::internal, "Object metadata with a bad size");
      }
    } else {
      meta.size = size->intValue().value_or(0);
    }
  }
  meta.contentType = resource.string("contentType").value_or("");
  if (const auto* custom = resource.member("metadata"); custom && custom->objectValue()) {
    // Custom entries whose value is not a string are skipped.
    for (const auto& [k, v] : *custom->objectValue())
      if (const auto* text = v.stringValue()) meta.customMetadata.emplace(k, *text);
  }
  if (const auto updated = resource.string("updated")) {
    if (const auto t = Timestamp::parseRfc3339(*updated)) meta.updated = t->toTimePoint();
  }
  return meta;
}

FirebaseStorage::FirebaseStorage(core::HttpClient& http, const FirebaseConfig& firebase, FirebaseAuth& auth,
                                 std::size_t resumableThreshold, std::size_t chunkSize)
    : http_(http),
      firebase_(firebase),
      auth_(auth),
      resumableThreshold_(resumableThreshold),
      chunkSize_(chunkSize) {
  // The upload protocol takes every chunk but the last in whole 256 KiB
  // units; anything else fails on the server half-way through a file.
  if (chunkSize_ == 0 || chunkSize_ % kChunkGranularity != 0)
    throw BackendError(BackendErrorCode::invalidArgument,
                       "The resumable upload chunk size must be a positive multiple of 256 KiB, not " +
                           std::to_string(chunkSize) + " bytes.");
}

std::string FirebaseStorage::bucketUrl() const {
  if (firebase_.storageBucket.empty())
    throw BackendError(BackendErrorCode::invalidArgument, "No storage bucket is configured.");
  // An empty storageBaseUrl selects the public service. For a bucket "b1" the path below the base
  // is "v0/b/b1/o".
  return joinUrl(firebase_.storageBaseUrl.empty() ? kStorageBase : firebase_.storageBaseUrl,
                 "v0/b/" + percentEncode(firebase_.storageBucket) + "/o");
}

std::string FirebaseStorage::objectUrl(const std::string& objectPath) const {
  validateObjectPath(objectPath);
  // The path is encoded as a whole, not segment by segment, because the REST API takes the object
  // name as one URL segment.
  return bucketUrl() + "/" + percentEncode(objectPath);
}

core::HttpRequest FirebaseStorage::request(std::string method, std::string url, std::stop_token stop) {
  core::HttpRequest request;
  request.method = std::move(method);
  request.url = std::move(url);
  // The token is asked for anew with every request, so a long chunked upload does not depend on
  // the one it started with. The scheme word here is "Firebase", not "Bearer", and without a token
  // the header is omitted.
  if (const auto token = auth_.bearerToken(stop)) request.headers.emplace_back("Authorization", "Firebase " + *token);
  addAppCheckHeader(request.headers, firebase_);
  request.timeout = kStorageRequestTimeout;
  return request;
}

ObjectMetadata FirebaseStorage::multipart(const std::string& objectPath, std::string_view bytes,
                                          const UploadOptions& options, std::stop_token stop) {
  validateObjectPath(objectPath);
  const auto contentType = contentTypeOf(options);
  // Has to come before the body is built, because the content type is pasted unescaped into a part
  // header below.
  checkHeaderValue(contentType);
  // The content is not searched for the boundary; a random UUID makes a clash practically
  // impossible.
  const std::string boundary = "corvane-" + core::randomUuid();
  auto req = request("POST", bucketUrl() + "?name=" + percentEncode(objectPath), stop);
  req.headers.emplace_back("Content-Type", "multipart/related; boundary=" + boundary);
  req.headers.emplace_back("X-Goog-Upload-Protocol", "multipart");
  std::string body;
  // The extra 512 bytes leave room for the framing and modest metadata. Longer metadata just makes
  // the string grow.
  body.reserve(bytes.size() + 512);
  // The order of the parts matters: JSON metadata first, then the content, then the boundary with
  // two trailing dashes that closes the body.
  body += "--" + boundary + "\r\nContent-Type: application/json; charset=utf-8\r\n\r\n";
  body += metadataJson(objectPath, options).jsonString();
  body += "\r\n--" + boundary + "\r\nContent-Type: " + contentType + "\r\n\r\n";
  body += bytes;
  body += "\r\n--" + boundary + "--";
  req.body = std::move(body);
  const auto response = sendRequest(http_, req, "Uploading " + objectPath, stop);
  if (!response.ok()) throw backendErrorFor(response, "Uploading " + objectPath);
  return decodeObjectMetadata(jsonBody(response, "Uploading"));
}

ObjectMetadata FirebaseStorage::putBytes(const std::string& objectPath, core::ByteView bytes,
                                         const UploadOptions& options, std::stop_token stop) {
  // The empty braces are an empty progress callback, which the other overload tests before
  // calling.
  return putBytes(objectPath, bytes, options, {}, stop);
}

ObjectMetadata FirebaseStorage::putBytes(const std::string& objectPath, core::ByteView bytes,
                                         const UploadOptions& options, const TransferProgress& progress,
                                         std::stop_token stop) {
  validateObjectPath(objectPath);
  const auto size = static_cast<std::int64_t>(bytes.size());
  // Content of exactly the threshold size still goes out as one multipart request; one byte more
  // starts a session.
  if (bytes.size() > resumableThreshold_) {
    // Captured by reference, which works because resumable has finished with the callback when it
    // returns. It asks for the chunks in order and for exactly bytes.size() bytes in total, so the
    // copy stays within the view.
    std::size_t offset = 0;
    return resumable(
        objectPath, bytes.size(),
        [&](char* buffer, std::size_t length) {
          std::memcpy(buffer, bytes.data() + offset, length);
          offset += length;
          return true;
        },
        "the bytes of " + objectPath, options, progress, stop);
  }
  // A stop requested beforehand ends the call before any progress is reported or any request is
  // built.
  if (stop.stop_requested()) throw BackendError(BackendErrorCode::cancelled, "Uploading " + objectPath + ": cancelled");
  // The multipart route reports just the start and the end, with nothing in between.
  if (progress) progress(0, size);
  auto meta = multipart(objectPath, core::charView(bytes), options, stop);
  if (progress) progress(size, size);
  return meta;
}

ObjectMetadata FirebaseStorage::putFile(const std::string& objectPath, const std::filesystem::path& file,
                                        const UploadOptions& options, const TransferProgress& progress,
                                        std::stop_token stop) {
  validateObjectPath(objectPath);
  std::error_code ec;
  // The error_code form turns an unreadable file into a BackendError instead of a
  // filesystem_error. The size is taken once: a file that shrinks later makes a read fail, and
  // bytes appended later are not uploaded.
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) throw BackendError(BackendErrorCode::notFound, "Cannot read " + file.string());
  std::ifstream in(file, std::ios::binary);
  if (size > resumableThreshold_) {
    if (!in) throw BackendError(BackendErrorCode::notFound, "Cannot read " + file.string());
    return resumable(
        objectPath, size,
        [&](char* buffer, std::size_t length) { return static_cast<bool>(in.read(buffer, static_cast<std::streamsize>(length))); },
        "the file " + file.string(), options, progress, stop);
  }
  // The whole file is held in memory here, which the threshold bounds.
  std::string bytes(size, '\0');
  // This read also fails when the open above failed, so that needs no check of its own. An empty
  // file reads zero bytes and passes.
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
    throw BackendError(BackendErrorCode::notFound, "Cannot read " + file.string());
  if (progress) progress(0, static_cast<std::int64_t>(size));
  auto meta = multipart(objectPath, bytes, options, stop);
  if (progress) progress(static_cast<std::int64_t>(size), static_cast<std::int64_t>(size));
  return meta;
}

// Opens a session with a "start" request, then posts the chunks in order to the address it
// returns. With 256 KiB chunks, 600 KiB go out as 256, 256 and 88 KiB at offsets 0, 262144 and
// 524288, and the third request also finalizes the object.
ObjectMetadata FirebaseStorage::resumable(const std::string& objectPath, std::uint64_t size, const ReadChunk& read,
                                          const std::string& source, const UploadOptions& options,
                                          const TransferProgress& progress, std::stop_token stop) {
  const auto contentType = contentTypeOf(options);
  checkHeaderValue(contentType);
  const std::string what = "Uploading " + objectPath;
  auto start = request("POST", bucketUrl() + "?name=" + percentEncode(objectPath), stop);
  start.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
  start.headers.emplace_back("X-Goog-Upload-Protocol", "resumable");
  start.headers.emplace_back("X-Goog-Upload-Command", "start");
  // The size and type of the object are announced in headers of their own, since this request's
  // Content-Type describes its JSON body.
  start.headers.emplace_back("X-Goog-Upload-Header-Content-Length", std::to_string(size));
  start.headers.emplace_back("X-Goog-Upload-Header-Content-Type", contentType);
  start.body = metadataJson(objectPath, options).jsonString();
  const auto started = sendRequest(http_, start, what, stop);
  if (!started.ok()) throw backendErrorFor(started, what);
  const auto uploadUrl = started.header("X-Goog-Upload-URL");
  if (!uploadUrl || uploadUrl->empty())
    throw BackendError(BackendErrorCode::internal, what + ": no upload session address");

  // Called when the upload is given up. It passes empty stop tokens because the caller's may
  // already be triggered and would then stop the cancel request too. Errors are swallowed so that
  // the original reason reaches the caller.
  const auto cancelSession = [&] {
    try {
      auto cancel = request("POST", *uploadUrl, {});
      cancel.headers.emplace_back("X-Goog-Upload-Protocol", "resumable");
      cancel.headers.emplace_back("X-Goog-Upload-Command", "cancel");
      sendRequest(http_, cancel, what, {});
    } catch (const std::exception&) {
      // An abandoned session expires on the server; nothing is stored.
    }
  };

  std::uint64_t offset = 0;
  if (progress) progress(0, static_cast<std::int64_t>(size));
  std::string chunk;
  while (true) {
    // Checked before each chunk, the first included, since the session is already open by then.
    if (stop.stop_requested()) {
      cancelSession();
      throw BackendError(BackendErrorCode::cancelled, what + ": cancelled");
    }
    // The minimum is taken in 64 bits and narrowed afterwards, so a large remainder is not
    // truncated where size_t is 32 bits wide.
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize_, size - offset));
    chunk.resize(length);
    if (length > 0 && !read(chunk.data(), length)) {
      cancelSession();
      throw BackendError(BackendErrorCode::internal, "Cannot read " + source + " while uploading it");
    }
    // The last chunk sends its data and closes the object in one request, so no separate finalize
    // follows.
    const bool last = offset + length >= size;
    auto upload = request("POST", *uploadUrl, stop);
    upload.headers.emplace_back("X-Goog-Upload-Protocol", "resumable");
    upload.headers.emplace_back("X-Goog-Upload-Command", last ? "upload, finalize" : "upload");
    upload.headers.emplace_back("X-Goog-Upload-Offset", std::to_string(offset));
    upload.body = chunk;
    // Copied because the callback reports positions in the whole upload: with base 262144 and 1000
    // bytes of this chunk sent, it reports 263144. The callback's second argument is ignored in
    // favour of the full size.
    const auto base = offset;
    if (progress) {
      upload.onUploadProgress = [&progress, base, size](std::uint64_t sent, std::uint64_t) {
        progress(static_cast<std::int64_t>(base + sent), static_cast<std::int64_t>(size));
      };
    }
    core::HttpResponse response;
    try {
      response = sendRequest(http_, upload, what, stop);
    } catch (const BackendError& e) {
      // A stop during the transfer surfaces here as a cancelled error and closes the session
      // before it is passed on.
      if (e.code() == BackendErrorCode::cancelled) cancelSession();
      throw;
    }
    // A rejected chunk is not retried; the upload as a whole fails.
    if (!response.ok()) {
      cancelSession();
      throw backendErrorFor(response, what);
    }
    // Moves on after the server has accepted the chunk, so the next offset matches what it holds.
    offset += length;
    if (progress) progress(static_cast<std::int64_t>(offset), static_cast<std::int64_t>(size));
    // The response to the finalizing chunk carries the object's metadata. Bodies of earlier
    // responses are not read.
    if (last) return decodeObjectMetadata(jsonBody(response, what));
  }
}

ObjectMetadata FirebaseStorage::metadata(const std::string& objectPath, std::stop_token stop) {
  auto req = request("GET", objectUrl(objectPath), stop);
  const auto response = sendRequest(http_, req, "Reading metadata of " + objectPath, stop);
  if (!response.ok()) throw backendErrorFor(response, "Reading metadata of " + objectPath);
  return decodeObjectMetadata(jsonBody(response, "Reading metadata"));
}

ObjectMetadata FirebaseStorage::downloadToFile(const std::string& objectPath, const std::filesystem::path& file,
                                               const TransferProgress& progress, std::stop_token stop) {
  // Runs first, so an object that cannot be read fails before a directory is created. The same
  // metadata is returned at the end and describes the object as it was before the transfer.
  auto meta = metadata(objectPath, stop);
  // A bare file name has no directory to create.
  if (file.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) throw BackendError(BackendErrorCode::internal, "Cannot create " + file.parent_path().string());
  }
  auto req = request("GET", objectUrl(objectPath) + "?alt=media", stop);
  // The metadata says how large the object is; anything else is not the
  // object (and a body that keeps coming must not fill the disk).
  if (meta.size >= 0) req.expectedBytes = static_cast<std::uint64_t>(meta.size);
  const std::string what = "Downloading " + objectPath;
  core::HttpResponse response;
  try {
    // A total of 0 is taken as unknown and reported as nullopt, so a progress display can tell it
    // from a real size.
    response = http_.download(req, file, stop, [&](std::uint64_t received, std::uint64_t total) {
      if (progress)
        progress(static_cast<std::int64_t>(received),
                 total > 0 ? std::optional<std::int64_t>(static_cast<std::int64_t>(total)) : std::nullopt);
    });
  } catch (const core::HttpError& e) {
    // The client is called directly here rather than through sendRequest, so its transport errors
    // are translated on the spot.
    throw backendErrorForTransport(e, what);
  }
  if (!response.ok()) throw backendErrorFor(response, what);
  return meta;
}

std::string FirebaseStorage::downloadUrl(const std::string& objectPath, std::stop_token stop) {
  auto req = request("GET", objectUrl(objectPath), stop);
  const std::string what = "Reading the download URL of " + objectPath;
  const auto response = sendRequest(http_, req, what, stop);
  if (!response.ok()) throw backendErrorFor(response, what);
  // The object's download tokens, comma-separated; the first one is used,
  // as the official clients do.
  const auto tokens = jsonBody(response, what).string("downloadTokens").value_or("");
  // Without a comma find returns npos and substr keeps the whole text: "t1,t2" gives "t1", and
  // "t1" stays as it is.
  const std::string token = tokens.substr(0, tokens.find(','));
  if (token.empty()) throw BackendError(BackendErrorCode::failedPrecondition, "Object " + objectPath + " has no download URL.");
  return objectUrl(objectPath) + "?alt=media&token=" + percentEncode(token);
}

ListResult FirebaseStorage::list(const std::string& folder, const ListOptions& options, std::stop_token stop) {
  // An empty folder is allowed and means the top level of the bucket.
  if (!folder.empty()) validateObjectPath(folder);
  if (options.maxResults && (*options.maxResults < 1 || *options.maxResults > 1000))
    throw BackendError(BackendErrorCode::invalidArgument, "maxResults must be in 1..1000");
  // The trailing slash keeps folder "img" from matching "img2/x". With the delimiter, objects
  // "img/a" and "img/old/b" are listed as the item "img/a" and the prefix "img/old/".
  std::string url = bucketUrl() + "?prefix=" + percentEncode(folder.empty() ? std::string() : folder + "/") + "&delimiter=%2F";
  if (options.maxResults) url += "&maxResults=" + std::to_string(*options.maxResults);
  if (options.pageToken) url += "&pageToken=" + percentEncode(*options.pageToken);
  auto req = request("GET", url, stop);
  const std::string what = "Listing " + (folder.empty() ? std::string("the bucket") : folder);
  const auto response = sendRequest(http_, req, what, stop);
  if (!response.ok()) throw backendErrorFor(response, what);
  const auto answer = jsonBody(response, what);
  ListResult out;
  // A missing "prefixes" or "items" member leaves that list empty; it is not an error.
  if (const auto* prefixes = answer.member("prefixes"); prefixes && prefixes->arrayValue())
    for (const auto& p : *prefixes->arrayValue())
      if (const auto* text = p.stringValue()) out.prefixes.push_back(*text);
  if (const auto* items = answer.member("items"); items && items->arrayValue())
    for (const auto& item : *items->arrayValue())
      if (const auto name = item.string("name")) out.items.push_back(*name);
  // An empty token counts as no further page, so a caller looping on nextPageToken comes to an
  // end.
  if (const auto token = answer.string("nextPageToken"); token && !token->empty()) out.nextPageToken = *token;
  return out;
}

void FirebaseStorage::remove(const std::string& objectPath, std::stop_token stop) {
  auto req = request("DELETE", objectUrl(objectPath), stop);
  const auto response = sendRequest(http_, req, "Removing " + objectPath, stop);
  if (!response.ok()) throw backendErrorFor(response, "Removing " + objectPath);
}

}  // namespace corvane::backend::firebase
