/*
 * Talks to an Ollama server over HTTP, with short calls that give one JSON answer and long ones
 * that give a stream of JSON lines. status, listModels and modelInfo go through request,
 * chatStream and pull through streamJSONLines; both paths build on makeRequest and report a
 * server's refusal with ollamaError. listModels adds details by calling modelInfo from several
 * threads, which share the capability cache behind its lock. Once the caller's stop token is set,
 * transfer failures become abortedError, though status and modelInfo catch standard exceptions
 * from request and answer with what they have.
 */
#include "corvane/agent/model/ollama_client.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <thread>

#include "corvane/core/cancellation.h"
#include "corvane/core/unicode.h"
#include "model_errors.h"

namespace corvane::agent {

using core::JSONValue;

namespace {

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The host part of an absolute URL, brackets of an IPv6 literal kept.
std::string hostOf(std::string_view url) {
  auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  if (!rest.empty() && rest.front() == '[') {
    auto close = rest.find(']');
    return std::string(close == std::string_view::npos ? rest : rest.substr(0, close + 1));
  }
  return std::string(rest.substr(0, rest.find(':')));
}

std::string joinPath(const std::string& base, std::string_view path) {
  std::string url = base;
  if (url.empty() || url.back() != '/') url += '/';
  url += path;
  return url;
}

std::optional<std::int64_t> integerMember(const JSONValue& value, std::string_view key) {
  const JSONValue* member = value.member(key);
  return member ? member->intValue() : std::nullopt;
}

// Cuts a readable error text to `limit` bytes without splitting a UTF-8
// sequence, so a server's full error page never becomes a message.
std::string capText(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte cut off. If it is a continuation byte, end moves back to the start
  // of that character, which is dropped whole: with limit 1000, a two-byte character at 999 and
  // 1000 is cut at 999. The ellipsis comes on top of limit.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  text += "…";
  return text;
}

std::string trimmed(std::string_view text) {
  auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

bool isBlank(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::optional<std::string> errorMember(std::string_view text) {
  auto parsed = JSONValue::tryParse(text);
  if (!parsed || !parsed->isObject()) return std::nullopt;
  const JSONValue* error = parsed->member("error");
  if (!error || !error->stringValue()) return std::nullopt;
  return *error->stringValue();
}

bool isHTML(const core::HttpResponse& response) {
  auto type = response.header("Content-Type");
  return type && lowerAscii(*type).find("text/html") != std::string::npos;
}

// Detail of a failed single-answer request: the server's "error" text, else
// its body; an HTML page or an empty body is named by its status instead.
std::string singleAnswerDetail(const core::HttpResponse& response) {
  // A body that is not valid UTF-8 is treated as empty, so it is named by its status and no broken
  // bytes enter a message.
  std::string text = core::isValidUTF8(response.body) ? response.body : std::string();
  if (auto error = errorMember(text)) return *error;
  std::string body = trimmed(text);
  if (body.empty() || isHTML(response)) return "HTTP " + std::to_string(response.status);
  return capText(std::move(body), 1000);
}

// Detail of a failed streamed answer: the joined lines' "error" text, else
// the status.
std::string streamedAnswerDetail(const core::HttpResponse& response) {
  // Line breaks are dropped so that an error object printed over several lines is parsed as one
  // value, which reading line by line could not do.
  std::string joined;
  joined.reserve(response.body.size());
  for (char c : response.body) {
    if (c != '\n' && c != '\r') joined += c;
  }
  if (auto error = errorMember(joined)) return *error;
  return "HTTP " + std::to_string(response.status);
}

bool isCancellation(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const core::HttpError& e) {
    return e.code() == core::HttpErrorCode::cancelled;
  } catch (const core::CancelledError&) {
    return true;
  } catch (...) {
    return false;
  }
}

// Every failure after the caller gave up is reported as a stop.
[[noreturn]] void rethrowFailure(std::exception_ptr error, const std::stop_token& stop) {
  // The stop token is asked first because a stop may surface as some other transfer error.
  if (stop.stop_requested() || isCancellation(error)) throw abortedError();
  std::rethrow_exception(error);
}

}  // namespace

// --- OllamaModelInfo, OllamaStatus ----------------------------------------

JSONValue OllamaModelInfo::jsonValue() const {
  JSONValue out = JSONValue::object({{"name", name},
                                     {"supportsTools", supportsTools},
                                     {"supportsVision", supportsVision},
                                     {"supportsThinking", supportsThinking},
                                     {"remote", remote}});
  // Unset optionals are left out rather than written as null, and fromJSONValue reads an absent
  // key back as unset.
  if (size) out["size"] = *size;
  if (modifiedAt) out["modifiedAt"] = *modifiedAt;
  if (contextLength) out["contextLength"] = *contextLength;
  return out;
}

std::optional<OllamaModelInfo> OllamaModelInfo::fromJSONValue(const JSONValue& value) {
  auto name = value.string("name");
  auto tools = value.flag("supportsTools");
  auto vision = value.flag("supportsVision");
  auto thinking = value.flag("supportsThinking");
  auto remote = value.flag("remote");
  // The name and the four flags are required, and one that cannot be read gives no record at all;
  // the three remaining fields may be absent.
  if (!name || !tools || !vision || !thinking || !remote) return std::nullopt;
  OllamaModelInfo info;
  info.name = *name;
  info.supportsTools = *tools;
  info.supportsVision = *vision;
  info.supportsThinking = *thinking;
  info.remote = *remote;
  info.size = integerMember(value, "size");
  info.modifiedAt = value.string("modifiedAt");
  info.contextLength = integerMember(value, "contextLength");
  return info;
}

JSONValue OllamaStatus::jsonValue() const {
  JSONValue out = JSONValue::object({{"connected", connected}});
  if (version) out["version"] = *version;
  if (error) out["error"] = *error;
  return out;
}

std::optional<OllamaStatus> OllamaStatus::fromJSONValue(const JSONValue& value) {
  auto connected = value.flag("connected");
  if (!connected) return std::nullopt;
  return OllamaStatus{*connected, value.string("version"), value.string("error")};
}

// --- CapabilityCache ---------------------------------------------------------

std::optional<OllamaModelInfo> CapabilityCache::lookup(const std::string& name) const {
  auto now = clock_.steadyNow();
  std::lock_guard guard(lock_);
  auto it = entries_.find(name);
  // An entry is stale from exactly kFreshFor on. It is not erased here; the next store under that
  // name replaces it and restarts its age.
  if (it == entries_.end() || now - it->second.second >= kFreshFor) return std::nullopt;
  return it->second.first;
}

void CapabilityCache::store(const OllamaModelInfo& info, const std::string& name) {
  auto now = clock_.steadyNow();
  std::lock_guard guard(lock_);
  entries_.insert_or_assign(name, std::make_pair(info, now));
}

// --- OllamaClient --------------------------------------------------------------

OllamaClient::OllamaClient(std::string baseURL) : OllamaClient(std::move(baseURL), Options{}) {}

OllamaClient::OllamaClient(std::string baseURL, Options options)
    : baseURL_(std::move(baseURL)),
      options_(options),
      clock_(options.clock ? *options.clock : core::Clock::system()),
      http_(std::make_unique<core::HttpClient>()),
      capabilityCache_(clock_) {}

OllamaClient::~OllamaClient() = default;

bool OllamaClient::isLocal() const {
  std::string host = lowerAscii(hostOf(baseURL_));
  return host == "localhost" || host == "127.0.0.1" || host == "::1" || host == "[::1]";
}

bool OllamaClient::isCloudName(std::string_view bareName) {
  std::string name = lowerAscii(bareName);
  constexpr std::string_view kCloud = "cloud";
  // The word must stand alone or follow a dash or a colon: m:7b-cloud, m:cloud and cloud count,
  // mycloud does not.
  if (!name.ends_with(kCloud)) return false;
  if (name.size() == kCloud.size()) return true;
  char before = name[name.size() - kCloud.size() - 1];
  return before == '-' || before == ':';
}

std::string OllamaClient::bareName(std::string_view name) {
  constexpr std::string_view kPrefix = "ollama:";
  if (name.starts_with(kPrefix)) name.remove_prefix(kPrefix.size());
  return std::string(name);
}

core::HttpRequest OllamaClient::makeRequest(std::string_view path,
                                            const std::optional<JSONValue>& body,
                                            std::chrono::milliseconds idleTimeout) const {
  core::HttpRequest request;
  request.url = joinPath(baseURL_, path);
  if (body) {
    request.method = "POST";
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = body->jsonString();
  } else {
    request.method = "GET";
  }
  // The total time comes from the options and only the idle time from the caller, which lets a
  // stream run long while data keeps arriving.
  request.timeout = options_.resourceTimeout;
  request.idleTimeout = idleTimeout;
  request.maxResponseBytes = options_.maxResponseBytes;
  request.maxLineBytes = options_.maxLineBytes;
  request.maxErrorBodyBytes = options_.maxErrorBodyBytes;
  return request;
}

JSONValue OllamaClient::request(std::string_view path, const std::optional<JSONValue>& body,
                                std::chrono::milliseconds timeout, std::stop_token stop) const {
  core::HttpRequest call = makeRequest(path, body, timeout);
  // A short call is bounded as a whole, not only between bytes: a server
  // that trickles a byte now and then would otherwise hold it for as long
  // as it likes.
  call.timeout = std::min(call.timeout, timeout);
  core::HttpResponse response;
  try {
    response = http_->send(call, stop);
  } catch (...) {
    rethrowFailure(std::current_exception(), stop);
  }
  // An error status is reported before the body is parsed as an answer, since an error page need
  // not be JSON.
  if (!response.ok()) throw ollamaError(singleAnswerDetail(response));
  return JSONValue::parse(response.body);
}

OllamaStatus OllamaClient::status(std::stop_token stop) const {
  try {
    JSONValue answer = request("api/version", std::nullopt, options_.shortTimeout, stop);
    return OllamaStatus{true, answer.string("version"), std::nullopt};
  } catch (const std::exception& e) {
    // A failed request is a result here: its text goes into error with connected false, so a
    // caller can show it without a handler of its own.
    return OllamaStatus{false, std::nullopt, std::string(e.what())};
  }
}

OllamaModelInfo OllamaClient::entryWithoutDetails(const JSONValue& entry) const {
  OllamaModelInfo info;
  info.name = entry.string("name").value_or(std::string());
  info.size = integerMember(entry, "size");
  info.modifiedAt = entry.string("modified_at");
  // Judged by its name even without details, so a cloud model is never
  // taken for one that runs here.
  info.remote = isCloudName(bareName(info.name));
  return info;
}

std::vector<OllamaModelInfo> OllamaClient::listModels(std::stop_token stop) {
  JSONValue answer = request("api/tags", std::nullopt, options_.shortTimeout, stop);
  JSONValue::Array entries;
  if (const JSONValue* models = answer.member("models"); models && models->arrayValue()) {
    entries = *models->arrayValue();
  }

  // Bounds the extra lookups as a whole. It is tested before each one, so a lookup already running
  // is held only by its own timeout, and entries reached later keep just what the list said.
  const auto deadline = clock_.steadyNow() + options_.listDeadline;
  std::vector<OllamaModelInfo> results(entries.size());
  // Hands out indexes: each increment gives a distinct i, so no two threads write the same slot,
  // and results keeps the server's order without a lock.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < entries.size(); i = next++) {
      OllamaModelInfo info = entryWithoutDetails(entries[i]);
      if (clock_.steadyNow() < deadline && !stop.stop_requested()) {
        OllamaModelInfo details = modelInfo(info.name, stop);
        // modelInfo gives back the bare name and never sets size or date, so these three are
        // restored from the list entry.
        details.name = info.name;
        details.size = info.size;
        details.modifiedAt = info.modifiedAt;
        info = std::move(details);
      }
      results[i] = std::move(info);
    }
  };
  {
    constexpr std::size_t kParallelDetails = 4;
    std::vector<std::jthread> helpers;
    // The calling thread works too, hence k starts at 1: ten models use three helpers plus the
    // caller, one model uses no helper. The jthreads join when this block ends, so results is
    // complete before it is returned and the captured locals outlive their users.
    std::size_t helperCount = std::min(kParallelDetails, entries.size());
    for (std::size_t k = 1; k < helperCount; ++k) helpers.emplace_back(work);
    work();
  }
  if (stop.stop_requested()) throw abortedError();
  return results;
}

OllamaModelInfo OllamaClient::modelInfo(std::string_view name, std::stop_token stop) {
  std::string bare = bareName(name);
  // Looked up and stored under the bare name, so a name with and without the ollama: prefix shares
  // one entry.
  if (auto cached = capabilityCache_.lookup(bare)) return *cached;

  OllamaModelInfo info;
  info.name = bare;
  info.remote = isCloudName(bare);

  JSONValue answer;
  try {
    answer = request("api/show", JSONValue::object({{"name", bare}}), options_.shortTimeout, stop);
  } catch (const std::exception&) {
    // A failed lookup gives the name alone, with remote judged from it. It is not cached, so the
    // next call asks again.
    return info;
  }

  if (const JSONValue* capabilities = answer.member("capabilities");
      capabilities && capabilities->arrayValue()) {
    for (const JSONValue& capability : *capabilities->arrayValue()) {
      const std::string* text = capability.stringValue();
      if (!text) continue;
      if (*text == "tools") info.supportsTools = true;
      if (*text == "vision") info.supportsVision = true;
      if (*text == "thinking") info.supportsThinking = true;
    }
  }
  if (const JSONValue* modelInfoMember = answer.member("model_info");
      modelInfoMember && modelInfoMember->objectValue()) {
    for (const auto& [key, value] : *modelInfoMember->objectValue()) {
      // The part before the dot differs between model families, so only the ending is matched; the
      // first such key holding an integer wins.
      if (!key.ends_with(".context_length")) continue;
      if (auto length = value.intValue()) {
        info.contextLength = length;
        break;
      }
    }
  }
  // This can only raise remote, so a model already judged remote by its name stays so.
  if (answer.member("remote_host") || answer.member("remote_model")) info.remote = true;

  capabilityCache_.store(info, bare);
  return info;
}

void OllamaClient::streamJSONLines(std::string_view path, const JSONValue& body,
                                   const std::function<bool(const JSONValue&)>& onValue,
                                   std::stop_token stop) const {
  // Nothing may escape through the HTTP client's callback: a failure is kept
  // here and the transfer is ended by returning false.
  std::exception_ptr failure;
  auto handlePiece = [&](std::string_view piece) -> bool {
    // Blank and unparsable pieces are skipped and the stream goes on, while an error member
    // holding text ends it with a failure.
    if (isBlank(piece)) return true;
    auto value = JSONValue::tryParse(piece);
    if (!value) return true;
    if (const JSONValue* error = value->member("error"); error && error->stringValue()) {
      throw ollamaError(*error->stringValue());
    }
    return onValue(*value);
  };
  auto onLine = [&](std::string_view line) -> bool {
    try {
      // The client splits at LF and CR LF; a lone CR ends a line too.
      for (;;) {
        auto cr = line.find('\r');
        // A line "a\rb" is handled as a, then b. When a line ends in a CR, the last piece is empty
        // and is skipped as blank.
        if (!handlePiece(line.substr(0, cr))) return false;
        if (cr == std::string_view::npos) return true;
        line.remove_prefix(cr + 1);
      }
    } catch (...) {
      failure = std::current_exception();
      return false;
    }
  };

  core::HttpResponse response;
  try {
    response = http_->streamLines(makeRequest(path, body, options_.longTimeout), {}, onLine, stop);
  } catch (...) {
    // The kept failure is the cause, so it is preferred to whatever the client throws after its
    // callback asked to end.
    rethrowFailure(failure ? failure : std::current_exception(), stop);
  }
  // A kept failure comes first, then a stop that the client ended without throwing, and the status
  // last, so neither of the first two is reported as an HTTP error.
  if (failure) rethrowFailure(failure, stop);
  if (stop.stop_requested()) throw abortedError();
  if (!response.ok()) throw ollamaError(streamedAnswerDetail(response));
}

void OllamaClient::chatStream(const JSONValue& body,
                              const std::function<void(const JSONValue&)>& onValue,
                              std::stop_token stop) {
  streamJSONLines(
      "api/chat", body,
      [&](const JSONValue& value) {
        // The closing value is delivered before the stream is ended. Until done is true, reading
        // goes on to the end of the response.
        onValue(value);
        return value.flag("done") != std::optional<bool>(true);
      },
      stop);
}

void OllamaClient::pull(const std::string& name, const PullProgress& onProgress,
                        std::stop_token stop) {
  // The status counts: an error page
  // from a proxy or an old server is a failed download, not a finished one.
  streamJSONLines(
      "api/pull", JSONValue::object({{"name", name}}),
      [&](const JSONValue& value) {
        if (onProgress) {
          onProgress(value.string("status").value_or(std::string()),
                     integerMember(value, "completed"), integerMember(value, "total"));
        }
        // This callback never ends the transfer itself: it runs to the end of the response, and a
        // failed download shows as an error line or a bad status.
        return true;
      },
      stop);
}

}  // namespace corvane::agent
