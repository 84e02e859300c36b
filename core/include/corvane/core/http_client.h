#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/core/error.h"

namespace corvane::core {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// One outbound HTTP(S) request.
struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  // Request body; ignored when `bodyFile` is set.
  std::string body;
  // Streams the body from this file instead (uploads).
  std::optional<std::filesystem::path> bodyFile;

  // Whole-request limit; zero means none.
  std::chrono::milliseconds timeout{0};
  // Fails with idleTimeout when no byte arrives for this long; zero means none.
  std::chrono::milliseconds idleTimeout{0};
  std::chrono::milliseconds connectTimeout{10'000};

  // Body bytes kept by send() (and by the streaming calls for a non-2xx
  // answer); more fails with responseTooLarge.
  std::size_t maxResponseBytes = 64u << 20;
  // Decoded body bytes stream() and download() take in all; more fails with
  // responseTooLarge (a small compressed body can unpack to gigabytes).
  std::uint64_t maxStreamBytes = std::uint64_t{1} << 30;
  // The body size known beforehand (a stored object's metadata): more fails
  // with responseTooLarge, and download() fails when fewer arrive.
  std::optional<std::uint64_t> expectedBytes;
  // The streaming line reader refuses longer lines with lineTooLong.
  std::size_t maxLineBytes = 1u << 20;
  // Error bodies (non-2xx) of the streaming calls are cut to this size.
  std::size_t maxErrorBodyBytes = 64u << 10;

  // Upload progress: bytes sent so far and the total (0 when unknown).
  std::function<void(std::uint64_t sent, std::uint64_t total)> onUploadProgress;

  // Addresses to connect to instead of asking the resolver, as
  // "host:port:address[,address...]" entries: a caller that checked where a
  // name points pins those addresses, so a second lookup cannot answer
  // differently (DNS rebinding).
  std::vector<std::string> pinnedAddresses;
  // False sends the request directly even when the environment names a proxy.
  bool useProxy = true;
  // The schemes the URL may have, comma-separated, as libcurl spells them.
  std::string allowedSchemes = "http,https";
};

struct HttpResponse {
  long status = 0;
  HttpHeaders headers;  // names as the server sent them
  std::string body;

  // Case-insensitive header lookup (first match).
  std::optional<std::string> header(std::string_view name) const;
  bool ok() const noexcept { return status >= 200 && status < 300; }
};

enum class HttpErrorCode {
  cancelled,           // the stop token was triggered
  timedOut,            // the whole-request time-out passed
  idleTimeout,         // no data for idleTimeout
  connectFailed,       // could not resolve or connect
  responseTooLarge,    // body over maxResponseBytes
  lineTooLong,         // a streamed line over maxLineBytes
  invalidRequest,      // bad URL, unreadable body file, ...
  transport,           // any other transport failure (TLS, reset, ...)
};

class HttpError : public TypedError<HttpErrorCode> {
 public:
  using TypedError::TypedError;
};

// Receives a streamed response. `onHead` is called once, before any body
// data, with status and headers (body empty). `onData` gets the raw body in
// pieces for a 2xx answer; returning false ends the transfer early without an
// error. A non-2xx body is not streamed: it is collected (up to
// maxErrorBodyBytes) into the returned response.
struct HttpBodySink {
  std::function<void(const HttpResponse& head)> onHead;
  std::function<bool(std::string_view chunk)> onData;
};

// The one HTTP client of the non-UI modules, on libcurl. Every call blocks
// the calling (worker) thread; cancellation comes from the stop token and
// ends the transfer promptly. Thread-safe: calls on different threads run in
// parallel.
class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends the request and returns the whole response. Any HTTP status is a
  // response, not an error; transport failures throw HttpError.
  HttpResponse send(const HttpRequest& request, std::stop_token stop = {});

  // Streams the body to `sink`; returns the head (and the error body of a
  // non-2xx answer).
  HttpResponse stream(const HttpRequest& request, const HttpBodySink& sink,
                      std::stop_token stop = {});

  // Streams a 2xx body line by line ("\n" or "\r\n" end a line; the ending is
  // not passed; a last line without ending is passed too). Returning false
  // from `onLine` ends the transfer early without an error.
  HttpResponse streamLines(const HttpRequest& request,
                           const std::function<void(const HttpResponse& head)>& onHead,
                           const std::function<bool(std::string_view line)>& onLine,
                           std::stop_token stop = {});

  // Downloads a 2xx body into `destination` (created 0600; replaced only
  // when the transfer succeeds). Asks for the body uncompressed
  // ("Accept-Encoding: identity") and stores it undecoded, at most
  // maxStreamBytes and, when known, exactly expectedBytes. Returns the
  // response without body.
  HttpResponse download(const HttpRequest& request, const std::filesystem::path& destination,
                        std::stop_token stop = {},
                        const std::function<void(std::uint64_t received, std::uint64_t total)>&
                            onProgress = {});

  // Percent-encodes every byte outside the URL-unreserved set.
  static std::string percentEncode(std::string_view text);
};

// Splits streamed bytes into lines with a length cap (shared by the HTTP
// client and anything else that reads line-delimited streams).
class LineSplitter {
 public:
  explicit LineSplitter(std::size_t maxLineBytes);
  // Calls onLine for each complete line in `chunk`; throws
  // HttpError(lineTooLong) when a line grows past the cap. Returns false
  // when onLine asked to stop.
  bool feed(std::string_view chunk, const std::function<bool(std::string_view)>& onLine);
  // Passes a pending last line without ending, if any.
  bool finish(const std::function<bool(std::string_view)>& onLine);

 private:
  std::size_t maxLineBytes_;
  std::string pending_;
};

// One server-sent event.
struct ServerSentEvent {
  std::string event;  // "message" when the stream names none
  std::string data;   // data lines joined by "\n"
  std::string id;
};

// Turns the lines of a text/event-stream body into events.
class ServerSentEventParser {
 public:
  static constexpr std::size_t kDefaultMaxEventBytes = 8u << 20;

  // An event whose data (all its "data:" lines together) grows past
  // `maxEventBytes` throws HttpError(responseTooLarge): each line is capped
  // by the line reader, but an event of many lines is not.
  explicit ServerSentEventParser(std::size_t maxEventBytes = kDefaultMaxEventBytes)
      : maxEventBytes_(maxEventBytes) {}

  // Feeds one line (without its ending); returns an event when the line
  // completes one (a blank line after data).
  std::optional<ServerSentEvent> feedLine(std::string_view line);
  // An event still pending when the stream ends without a blank line.
  std::optional<ServerSentEvent> finish();

 private:
  std::size_t maxEventBytes_;
  ServerSentEvent current_;
  bool hasData_ = false;
  bool atStart_ = true;
};

}  // namespace corvane::core
