#include "corvane/core/http_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>

#include "corvane/core/curl_library.h"

namespace corvane::core {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Upper bound for one wait inside the transfer loop; curl shortens it to its
// own timers, the stop callback wakes it at once.
constexpr std::chrono::milliseconds kMaxPollWait{1000};
// A server that sends endless headers must not grow memory without bound.
constexpr std::size_t kMaxHeaderBytes = 1u << 20;

// libcurl, loaded with the first request or URL (HttpError when it cannot
// be: the request fails with that reason).
const CurlLibrary& curl() { return curlLibrary(); }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool isToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Header values travel verbatim; a line break in one would let a caller's
// input add headers or split the request.
bool isSafeHeaderValue(std::string_view text) {
  return text.find_first_of("\r\n", 0) == std::string_view::npos &&
         text.find('\0') == std::string_view::npos;
}

bool hasHeader(const HttpHeaders& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return equalsIgnoringCase(h.first, name); });
}

// The URL as errors show it: query, fragment and user information can carry
// keys or tokens, so they are left out.
std::string describeUrl(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return std::string(url);
  const auto authorityStart = schemeEnd + 3;
  const auto authorityEnd = std::min(url.find('/', authorityStart), url.size());
  const auto at = url.substr(0, authorityEnd).rfind('@');
  std::string out(url.substr(0, authorityStart));
  if (at != std::string_view::npos && at >= authorityStart) {
    out.append(url.substr(at + 1));
  } else {
    out.append(url.substr(authorityStart));
  }
  return out;
}

// For a URL that does not parse, where its parts lie is a guess: only the
// scheme and the host are shown, and the host is taken after the last "@",
// so user information with a "/" in it ("https://user:pa/ss@host") stays out.
std::string describeInvalidUrl(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return "(not a URL)";
  const std::string_view scheme = url.substr(0, schemeEnd);
  const bool plainScheme = std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '+' || c == '-' || c == '.';
  });
  if (!plainScheme) return "(not a URL)";
  std::string_view rest = url.substr(schemeEnd + 3);
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  rest = rest.substr(0, rest.find_first_of("/\\ \t\r\n"));
  return std::string(scheme) + "://" + std::string(rest);
}

struct UrlDeleter {
  void operator()(CURLU* url) const noexcept { curl().urlCleanup(url); }
};

// Only http and https are reachable; anything else (file, ftp, a typo) is the
// caller's mistake and is refused before a connection is made.
void checkUrl(const std::string& url) {
  const std::unique_ptr<CURLU, UrlDeleter> parsed(curl().url());
  if (!parsed) throw std::bad_alloc();
  char* scheme = nullptr;
  const bool valid = !url.empty() && url.find_first_of(" \r\n\t", 0) == std::string::npos &&
                     curl().urlSet(parsed.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                     curl().urlGet(parsed.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
  const std::string schemeText = scheme != nullptr ? scheme : "";
  curl().free(scheme);
  if (!valid)
    throw HttpError(HttpErrorCode::invalidRequest,
                    "invalid URL \"" + describeInvalidUrl(url) + "\"");
  if (schemeText != "http" && schemeText != "https") {
    throw HttpError(HttpErrorCode::invalidRequest,
                    "unsupported URL scheme in \"" + describeUrl(url) + "\"");
  }
}

struct SlistDeleter {
  void operator()(curl_slist* list) const noexcept { curl().slistFreeAll(list); }
};
struct EasyDeleter {
  void operator()(CURL* easy) const noexcept { curl().easyCleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const noexcept { curl().multiCleanup(multi); }
};
struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens a body file for reading. Opening a FIFO or a device blocks until a
// writer shows up (forever, past every time-out and the stop token), so the
// open never waits and anything but a regular file is refused before a byte
// is read.
FileHandle openRegularFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    throw HttpError(HttpErrorCode::invalidRequest,
                    "cannot open body file " + path.string() + ": " + std::strerror(errno));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw HttpError(HttpErrorCode::invalidRequest,
                    "body file is not a regular file: " + path.string());
  }
  // Regular files never block; the flag only mattered for the open.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FileHandle file(::fdopen(fd, "rb"));
  if (!file) {
    ::close(fd);
    throw HttpError(HttpErrorCode::invalidRequest, "cannot open body file " + path.string());
  }
  return file;
}

// Loopback never goes through a proxy: the local model server gets prompts
// and files in clear text, which a proxy from http_proxy must not see. The
// user's own no_proxy entries are kept.
std::string noProxyList() {
  std::string list = "localhost,127.0.0.0/8,::1";
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view entries(value);
    // "*" turns the proxy off for every host; curl only honours it alone.
    if (trim(entries) == "*") return "*";
    list += ',';
    list += entries;
    break;
  }
  return list;
}

// What a transfer does with the body it receives.
enum class BodyMode {
  collect,  // send(): keep it all, up to maxResponseBytes
  stream,   // stream(): hand 2xx bytes to the sink
  file,     // download(): write 2xx bytes to a file
};

// The state of one request, shared with the curl callbacks. Callbacks never
// let an exception out: they store it and make curl abort; run() rethrows it.
class Transfer {
 public:
  Transfer(const HttpRequest& request, BodyMode mode) : request_(request), mode_(mode) {}

  const HttpBodySink* sink = nullptr;
  std::FILE* downloadFile = nullptr;
  const std::function<void(std::uint64_t, std::uint64_t)>* onDownloadProgress = nullptr;

  HttpResponse run(std::stop_token stop);
  std::uint64_t bodyBytes() const noexcept { return bodyBytes_; }

 private:
  static std::size_t headerCallback(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t writeCallback(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t readCallback(char* data, std::size_t size, std::size_t count, void* self);
  static int progressCallback(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                              curl_off_t ulNow);

  void configure(CURL* easy, curl_slist*& headerList);
  void onHeaderLine(std::string_view line);
  bool onBody(std::string_view chunk);
  void deliverHead();
  void reportProgress(std::uint64_t dlTotal, std::uint64_t dlNow, std::uint64_t ulTotal,
                      std::uint64_t ulNow);
  bool successStatus() const { return response_.status >= 200 && response_.status < 300; }
  void fail(HttpErrorCode code, const std::string& message) {
    if (!failure_) failure_ = std::make_exception_ptr(HttpError(code, message));
  }
  void touch() { lastActivity_ = SteadyClock::now(); }
  std::string subject() const { return "HTTP request to " + describeUrl(request_.url); }
  [[noreturn]] void throwForCurlCode(CURLcode code, const char* detail) const;

  const HttpRequest& request_;
  BodyMode mode_;
  std::string noProxy_ = noProxyList();
  // Decoded body bytes of a 2xx answer so far (streams and downloads).
  std::uint64_t bodyBytes_ = 0;
  std::stop_token stop_;
  HttpResponse response_;
  std::size_t headerBytes_ = 0;
  bool finalHeadSeen_ = false;
  bool headDelivered_ = false;
  // The receiver ended the transfer on purpose (sink said stop, error body
  // cut); curl reports that as a write error which is not one.
  bool stoppedByReceiver_ = false;
  std::exception_ptr failure_;
  FileHandle uploadFile_;
  std::uint64_t uploadSize_ = 0;
  std::uint64_t reportedUpload_ = 0;
  std::uint64_t reportedDownload_ = 0;
  SteadyClock::time_point lastActivity_ = SteadyClock::now();
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  // The pinned addresses; libcurl reads the list when the transfer starts.
  std::unique_ptr<curl_slist, SlistDeleter> pinned_;
};

void Transfer::configure(CURL* easy, curl_slist*& headerList) {
  const HttpRequest& r = request_;
  if (!isToken(r.method)) {
    throw HttpError(HttpErrorCode::invalidRequest, "invalid HTTP method \"" + r.method + "\"");
  }
  checkUrl(r.url);
  for (const auto& [name, value] : r.headers) {
    if (!isToken(name) || !isSafeHeaderValue(value)) {
      throw HttpError(HttpErrorCode::invalidRequest, "invalid HTTP header \"" + name + "\"");
    }
  }

  curl().easySetopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl().easySetopt(easy, CURLOPT_URL, r.url.c_str());
  curl().easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl().easySetopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl().easySetopt(easy, CURLOPT_PROTOCOLS_STR, r.allowedSchemes.c_str());
  curl().easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, r.allowedSchemes.c_str());
  if (r.useProxy) {
    curl().easySetopt(easy, CURLOPT_NOPROXY, noProxy_.c_str());
  } else {
    curl().easySetopt(easy, CURLOPT_PROXY, "");
  }
  for (const std::string& entry : r.pinnedAddresses) {
    if (entry.empty() || entry.front() == '-' || entry.find_first_of("\r\n") != std::string::npos) {
      throw HttpError(HttpErrorCode::invalidRequest, "invalid pinned address \"" + entry + "\"");
    }
    curl_slist* next = curl().slistAppend(pinned_.get(), entry.c_str());
    if (next == nullptr) throw std::bad_alloc();
    pinned_.release();
    pinned_.reset(next);
  }
  if (pinned_) curl().easySetopt(easy, CURLOPT_RESOLVE, pinned_.get());
  if (mode_ == BodyMode::file) {
    // A download is stored as it comes; a compressed body would be unpacked
    // to any size on disk, so only the plain form is asked for (and anything
    // else is stored undecoded, its size bounded by the bytes on the wire).
    if (!hasHeader(r.headers, "Accept-Encoding")) {
      curl_slist* next = curl().slistAppend(headerList, "Accept-Encoding: identity");
      if (next == nullptr) throw std::bad_alloc();
      headerList = next;
    }
  } else {
    curl().easySetopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  }
  curl().easySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl().easySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl().easySetopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  // A proxy's "200 Connection established" must not pass for the answer.
  curl().easySetopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (r.connectTimeout.count() > 0) {
    curl().easySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeout.count()));
  }
  // The whole-request and idle limits are enforced by run() so that they can
  // be told apart from a connect time-out.

  curl().easySetopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::headerCallback);
  curl().easySetopt(easy, CURLOPT_HEADERDATA, this);
  curl().easySetopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::writeCallback);
  curl().easySetopt(easy, CURLOPT_WRITEDATA, this);
  curl().easySetopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl().easySetopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::progressCallback);
  curl().easySetopt(easy, CURLOPT_XFERINFODATA, this);

  const bool hasBody = r.bodyFile.has_value() || !r.body.empty();
  if (r.bodyFile) {
    uploadFile_ = openRegularFile(*r.bodyFile);
    struct stat info {};
    if (::fstat(fileno(uploadFile_.get()), &info) != 0) {
      throw HttpError(HttpErrorCode::invalidRequest, "cannot read body file " + r.bodyFile->string());
    }
    uploadSize_ = static_cast<std::uint64_t>(info.st_size);
    curl().easySetopt(easy, CURLOPT_POST, 1L);
    curl().easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(uploadSize_));
    curl().easySetopt(easy, CURLOPT_READFUNCTION, &Transfer::readCallback);
    curl().easySetopt(easy, CURLOPT_READDATA, this);
  } else if (hasBody || r.method == "POST" || r.method == "PUT" || r.method == "PATCH") {
    uploadSize_ = r.body.size();
    curl().easySetopt(easy, CURLOPT_POST, 1L);
    curl().easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    curl().easySetopt(easy, CURLOPT_POSTFIELDS, r.body.data());
  }
  if (r.method == "HEAD") {
    curl().easySetopt(easy, CURLOPT_NOBODY, 1L);
  } else if (r.method == "GET" && !hasBody) {
    curl().easySetopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (r.method != "POST") {
    curl().easySetopt(easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  }

  for (const auto& [name, value] : r.headers) {
    // "Name;" is curl's way to send a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* next = curl().slistAppend(headerList, line.c_str());
    if (next == nullptr) throw std::bad_alloc();
    headerList = next;
  }
  // Servers that do not answer "100 Continue" would cost a second per upload.
  if (!hasHeader(r.headers, "Expect")) {
    curl_slist* next = curl().slistAppend(headerList, "Expect:");
    if (next == nullptr) throw std::bad_alloc();
    headerList = next;
  }
  curl().easySetopt(easy, CURLOPT_HTTPHEADER, headerList);
}

std::size_t Transfer::headerCallback(char* data, std::size_t size, std::size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const std::size_t n = size * count;
  try {
    t->touch();
    t->headerBytes_ += n;
    if (t->headerBytes_ > kMaxHeaderBytes) {
      t->fail(HttpErrorCode::responseTooLarge, "response headers too large");
      return 0;
    }
    t->onHeaderLine(std::string_view(data, n));
  } catch (...) {
    if (!t->failure_) t->failure_ = std::current_exception();
    return 0;
  }
  return n;
}

void Transfer::onHeaderLine(std::string_view line) {
  if (finalHeadSeen_) return;  // trailers
  if (line.starts_with("HTTP/")) {
    // A new head starts (after "100 Continue" for example).
    response_.headers.clear();
    const auto space = line.find(' ');
    long status = 0;
    if (space != std::string_view::npos) {
      for (std::size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        status = status * 10 + (line[i] - '0');
        if (status > 999) break;
      }
    }
    response_.status = status;
    return;
  }
  const std::string_view content = trim(line);
  if (content.empty()) {
    if (response_.status >= 200) {
      finalHeadSeen_ = true;
      deliverHead();
    }
    return;
  }
  if ((line.front() == ' ' || line.front() == '\t') && !response_.headers.empty()) {
    // Obsolete line folding continues the previous value.
    auto& value = response_.headers.back().second;
    value += ' ';
    value += content;
    return;
  }
  const auto colon = content.find(':');
  if (colon == std::string_view::npos) return;
  response_.headers.emplace_back(std::string(trim(content.substr(0, colon))),
                                 std::string(trim(content.substr(colon + 1))));
}

void Transfer::deliverHead() {
  if (headDelivered_) return;
  headDelivered_ = true;
  if (mode_ == BodyMode::stream && sink != nullptr && sink->onHead) {
    HttpResponse head;
    head.status = response_.status;
    head.headers = response_.headers;
    sink->onHead(head);
  }
}

std::size_t Transfer::writeCallback(char* data, std::size_t size, std::size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const std::size_t n = size * count;
  try {
    t->touch();
    if (!t->onBody(std::string_view(data, n))) return 0;
  } catch (...) {
    if (!t->failure_) t->failure_ = std::current_exception();
    return 0;
  }
  return n;
}

bool Transfer::onBody(std::string_view chunk) {
  deliverHead();
  if (mode_ == BodyMode::collect) {
    if (response_.body.size() + chunk.size() > request_.maxResponseBytes) {
      fail(HttpErrorCode::responseTooLarge,
           "response body larger than " + std::to_string(request_.maxResponseBytes) + " bytes");
      return false;
    }
    response_.body.append(chunk);
    return true;
  }
  if (!successStatus()) {
    // Error bodies are only kept for the message; the rest is not needed.
    const std::size_t room =
        request_.maxErrorBodyBytes - std::min(request_.maxErrorBodyBytes, response_.body.size());
    response_.body.append(chunk.substr(0, room));
    if (chunk.size() > room) {
      stoppedByReceiver_ = true;
      return false;
    }
    return true;
  }
  bodyBytes_ += chunk.size();
  if (bodyBytes_ > request_.maxStreamBytes) {
    fail(HttpErrorCode::responseTooLarge,
         "response body larger than " + std::to_string(request_.maxStreamBytes) + " bytes");
    return false;
  }
  if (request_.expectedBytes && bodyBytes_ > *request_.expectedBytes) {
    fail(HttpErrorCode::responseTooLarge, "response body larger than the expected " +
                                              std::to_string(*request_.expectedBytes) + " bytes");
    return false;
  }
  if (mode_ == BodyMode::stream) {
    if (sink != nullptr && sink->onData && !sink->onData(chunk)) {
      stoppedByReceiver_ = true;
      return false;
    }
    return true;
  }
  if (std::fwrite(chunk.data(), 1, chunk.size(), downloadFile) != chunk.size()) {
    fail(HttpErrorCode::transport,
         std::string("writing the download failed: ") + std::strerror(errno));
    return false;
  }
  return true;
}

std::size_t Transfer::readCallback(char* data, std::size_t size, std::size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const std::size_t got = std::fread(data, 1, size * count, t->uploadFile_.get());
  if (got == 0 && std::ferror(t->uploadFile_.get()) != 0) {
    t->fail(HttpErrorCode::invalidRequest, "reading the body file failed");
    return CURL_READFUNC_ABORT;
  }
  return got;
}

int Transfer::progressCallback(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                               curl_off_t ulNow) {
  auto* t = static_cast<Transfer*>(self);
  // The transfer loop reacts to the stop token at once; this covers a stop
  // that arrives while curl is busy inside one perform call.
  if (t->stop_.stop_requested()) return 1;
  try {
    auto u = [](curl_off_t v) { return v > 0 ? static_cast<std::uint64_t>(v) : std::uint64_t{0}; };
    t->reportProgress(u(dlTotal), u(dlNow), u(ulTotal), u(ulNow));
  } catch (...) {
    if (!t->failure_) t->failure_ = std::current_exception();
    return 1;
  }
  return 0;
}

void Transfer::reportProgress(std::uint64_t dlTotal, std::uint64_t dlNow, std::uint64_t ulTotal,
                              std::uint64_t ulNow) {
  if (ulNow != reportedUpload_) {
    reportedUpload_ = ulNow;
    touch();  // a long upload is not an idle connection
    if (request_.onUploadProgress) {
      request_.onUploadProgress(ulNow, ulTotal != 0 ? ulTotal : uploadSize_);
    }
  }
  if (dlNow != reportedDownload_ && successStatus()) {
    reportedDownload_ = dlNow;
    if (onDownloadProgress != nullptr && *onDownloadProgress) (*onDownloadProgress)(dlNow, dlTotal);
  }
}

void Transfer::throwForCurlCode(CURLcode code, const char* detail) const {
  std::string message = curl().easyStrerror(code);
  if (detail != nullptr && *detail != '\0') message = detail;
  message = subject() + " failed: " + message;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    // Only the connect time-out is left to curl.
    case CURLE_OPERATION_TIMEDOUT:
      throw HttpError(HttpErrorCode::connectFailed, message);
    case CURLE_URL_MALFORMAT:
    case CURLE_READ_ERROR:
      throw HttpError(HttpErrorCode::invalidRequest, message);
    case CURLE_ABORTED_BY_CALLBACK:
      throw HttpError(HttpErrorCode::cancelled, subject() + " cancelled");
    case CURLE_FILESIZE_EXCEEDED:
      throw HttpError(HttpErrorCode::responseTooLarge, message);
    default:
      throw HttpError(HttpErrorCode::transport, message);
  }
}

HttpResponse Transfer::run(std::stop_token stop) {
  stop_ = stop;
  if (stop.stop_requested()) {
    throw HttpError(HttpErrorCode::cancelled, subject() + " cancelled");
  }
  EasyHandle easy(curl().easyInit());
  MultiHandle multi(curl().multiInit());
  if (!easy || !multi)
    throw HttpError(HttpErrorCode::transport, "libcurl handle allocation failed");
  curl_slist* rawHeaders = nullptr;
  struct HeaderGuard {
    curl_slist*& list;
    ~HeaderGuard() { curl().slistFreeAll(list); }
  } headerGuard{rawHeaders};
  configure(easy.get(), rawHeaders);

  if (curl().multiAddHandle(multi.get(), easy.get()) != CURLM_OK) {
    throw HttpError(HttpErrorCode::transport, "libcurl could not start the transfer");
  }
  struct Attached {
    CURLM* multi;
    CURL* easy;
    ~Attached() { curl().multiRemoveHandle(multi, easy); }
  } attached{multi.get(), easy.get()};

  // Declared after the handles so it is gone before they are freed.
  CURLM* multiPtr = multi.get();
  std::stop_callback wake(stop, [multiPtr] { curl().multiWakeup(multiPtr); });

  const auto start = SteadyClock::now();
  lastActivity_ = start;
  const bool hasDeadline = request_.timeout.count() > 0;
  const auto deadline = start + request_.timeout;
  const bool hasIdle = request_.idleTimeout.count() > 0;

  int running = 1;
  while (true) {
    if (curl().multiPerform(multi.get(), &running) != CURLM_OK) {
      throw HttpError(HttpErrorCode::transport, "libcurl transfer loop failed");
    }
    if (running == 0) break;
    const auto now = SteadyClock::now();
    if (stop.stop_requested()) {
      throw HttpError(HttpErrorCode::cancelled, subject() + " cancelled");
    }
    if (hasDeadline && now >= deadline) {
      throw HttpError(HttpErrorCode::timedOut, subject() + " timed out");
    }
    if (hasIdle && now - lastActivity_ >= request_.idleTimeout) {
      throw HttpError(HttpErrorCode::idleTimeout, subject() + " received no data for " +
                                                      std::to_string(request_.idleTimeout.count()) +
                                                      " ms");
    }
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kMaxPollWait);
    auto until = [&](SteadyClock::time_point when) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(when - now);
      wait = std::min(wait, std::max(left, std::chrono::milliseconds{1}));
    };
    if (hasDeadline) until(deadline);
    if (hasIdle) until(lastActivity_ + request_.idleTimeout);
    if (curl().multiPoll(multi.get(), nullptr, 0, static_cast<int>(wait.count()), nullptr) !=
        CURLM_OK) {
      throw HttpError(HttpErrorCode::transport, "libcurl wait failed");
    }
  }

  CURLcode result = CURLE_OK;
  int queued = 0;
  while (CURLMsg* message = curl().multiInfoRead(multi.get(), &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy.get()) {
      result = message->data.result;
    }
  }
  if (failure_) std::rethrow_exception(failure_);
  if (result != CURLE_OK && !(stoppedByReceiver_ && result == CURLE_WRITE_ERROR)) {
    if (result == CURLE_ABORTED_BY_CALLBACK && stop.stop_requested()) {
      throw HttpError(HttpErrorCode::cancelled, subject() + " cancelled");
    }
    throwForCurlCode(result, errorBuffer_);
  }

  long status = 0;
  if (curl().easyGetinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status != 0) {
    response_.status = status;
  }
  if (!stoppedByReceiver_) {
    // The last progress call may come before the final bytes were counted.
    curl_off_t uploaded = 0;
    curl_off_t downloaded = 0;
    curl_off_t downloadTotal = 0;
    curl().easyGetinfo(easy.get(), CURLINFO_SIZE_UPLOAD_T, &uploaded);
    curl().easyGetinfo(easy.get(), CURLINFO_SIZE_DOWNLOAD_T, &downloaded);
    curl().easyGetinfo(easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &downloadTotal);
    auto u = [](curl_off_t v) { return v > 0 ? static_cast<std::uint64_t>(v) : std::uint64_t{0}; };
    reportProgress(u(downloadTotal), u(downloaded), uploadSize_, u(uploaded));
  }
  deliverHead();
  return std::move(response_);
}

// Removes a download's temporary file unless it was moved into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& destination) {
    std::string pattern = destination.string() + ".part-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkostemp(buffer.data(), O_CLOEXEC);  // creates the file 0600
    if (fd < 0) {
      throw HttpError(
          HttpErrorCode::invalidRequest,
          "cannot create a file next to " + destination.string() + ": " + std::strerror(errno));
    }
    path_ = buffer.data();
    file_.reset(fdopen(fd, "wb"));
    if (!file_) {
      ::close(fd);
      std::remove(path_.c_str());
      throw HttpError(HttpErrorCode::transport, "cannot open the download file");
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    file_.reset();
    if (!committed_) std::remove(path_.c_str());
  }

  std::FILE* file() const { return file_.get(); }

  // Flushes to disk and moves the file over the destination, so a reader
  // never sees a half-written file.
  void commit(const std::filesystem::path& destination) {
    std::FILE* f = file_.get();
    if (std::fflush(f) != 0 || fsync(fileno(f)) != 0) {
      throw HttpError(HttpErrorCode::transport,
                      std::string("writing the download failed: ") + std::strerror(errno));
    }
    file_.reset();
    if (std::rename(path_.c_str(), destination.c_str()) != 0) {
      throw HttpError(
          HttpErrorCode::transport,
          "cannot move the download to " + destination.string() + ": " + std::strerror(errno));
    }
    committed_ = true;
  }

 private:
  std::string path_;
  FileHandle file_;
  bool committed_ = false;
};

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringCase(key, name)) return value;
  }
  return std::nullopt;
}

// libcurl itself is loaded with the first request; only the environment is
// settled here, where a client is made, before other threads may read it.
HttpClient::HttpClient() { dropTlsKeyLogVariable(); }

HttpClient::~HttpClient() = default;

HttpResponse HttpClient::send(const HttpRequest& request, std::stop_token stop) {
  Transfer transfer(request, BodyMode::collect);
  return transfer.run(std::move(stop));
}

HttpResponse HttpClient::stream(const HttpRequest& request, const HttpBodySink& sink,
                                std::stop_token stop) {
  Transfer transfer(request, BodyMode::stream);
  transfer.sink = &sink;
  return transfer.run(std::move(stop));
}

HttpResponse HttpClient::streamLines(const HttpRequest& request,
                                     const std::function<void(const HttpResponse& head)>& onHead,
                                     const std::function<bool(std::string_view line)>& onLine,
                                     std::stop_token stop) {
  LineSplitter splitter(request.maxLineBytes);
  bool stopped = false;
  HttpBodySink sink;
  sink.onHead = [&](const HttpResponse& head) {
    if (onHead) onHead(head);
  };
  sink.onData = [&](std::string_view chunk) {
    if (!splitter.feed(chunk, onLine)) stopped = true;
    return !stopped;
  };
  HttpResponse response = stream(request, sink, std::move(stop));
  if (response.ok() && !stopped) splitter.finish(onLine);
  return response;
}

HttpResponse HttpClient::download(
    const HttpRequest& request, const std::filesystem::path& destination, std::stop_token stop,
    const std::function<void(std::uint64_t received, std::uint64_t total)>& onProgress) {
  if (destination.empty() || !destination.has_filename()) {
    throw HttpError(HttpErrorCode::invalidRequest, "invalid download destination");
  }
  TemporaryFile temporary(destination);
  Transfer transfer(request, BodyMode::file);
  transfer.downloadFile = temporary.file();
  transfer.onDownloadProgress = &onProgress;
  HttpResponse response = transfer.run(std::move(stop));
  if (response.ok()) {
    if (request.expectedBytes && transfer.bodyBytes() != *request.expectedBytes) {
      throw HttpError(HttpErrorCode::transport,
                      "download from " + describeUrl(request.url) + " ended after " +
                          std::to_string(transfer.bodyBytes()) + " of " +
                          std::to_string(*request.expectedBytes) + " bytes");
    }
    temporary.commit(destination);
    response.body.clear();
  }
  return response;
}

std::string HttpClient::percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                            byte == '_' || byte == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  return out;
}

}  // namespace corvane::core
