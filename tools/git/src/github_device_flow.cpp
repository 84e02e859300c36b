/*
 * Signs a user in to GitHub with the OAuth device flow and keeps the resulting credential.
 * connect() fetches a user code, publishes it as flow_ and starts a thread in runPoll(), which
 * calls poll() until GitHub grants, refuses or lets the code expire, then saves the record. mutex_
 * guards flow_, stored_, lastError_ and poller_; it is released for network requests, waits and
 * thread joins, but held while onState_ runs. A poll owns the outcome only while flow_ still
 * carries its id, which is how cancel(), disconnect() and a later connect() shut out an older
 * thread.
 */
#include "corvane/git/github_device_flow.h"

#include <re2/re2.h>

#include <algorithm>

#include "corvane/core/bytes.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/clock.h"
#include "corvane/core/uuid.h"
#include "git_text.h"

namespace corvane::git {

using core::JSONValue;

std::string_view rawText(GitHubAuthError error) noexcept {
  switch (error) {
    case GitHubAuthError::notConfigured: return "not_configured";
    case GitHubAuthError::storageUnavailable: return "storage_unavailable";
    case GitHubAuthError::expired: return "expired";
    case GitHubAuthError::denied: return "denied";
    case GitHubAuthError::failed: return "failed";
  }
  // Reached only for a value outside the enumerators, which a cast can produce.
  return "failed";
}

std::string GitHubStoredCredential::encode() const {
  JSONValue o = JSONValue::object({{"login", login}, {"scopes", scopes}, {"token", token}, {"version", version}});
  // An absent id is left out rather than written as null; decode() accepts a record without it.
  if (id) o["id"] = *id;
  return o.jsonString();  // keys sorted
}

// Returns nothing unless the bytes are a JSON object of version 1 with a non-empty token and
// login. The scopes string must be present but may be empty, while an id that is not a number is
// ignored instead of failing the record.
std::optional<GitHubStoredCredential> GitHubStoredCredential::decode(const std::string& bytes) {
  const auto v = JSONValue::tryParse(bytes);
  if (!v || !v->isObject()) return std::nullopt;
  const auto* version = v->member("version");
  if (version == nullptr || !version->isNumber() || version->intValue() != 1) return std::nullopt;
  GitHubStoredCredential c;
  const auto token = v->string("token");
  const auto login = v->string("login");
  const auto scopes = v->string("scopes");
  if (!token || !login || !scopes || token->empty() || login->empty()) return std::nullopt;
  c.token = *token;
  c.login = *login;
  c.scopes = *scopes;
  if (const auto* id = v->member("id"); id != nullptr && id->isNumber()) c.id = id->intValue();
  return c;
}

std::optional<std::string> KeychainGitHubCredentialStore::load() {
  const auto data = core::KeychainSecrets::read(store_, service_, account_);
  if (!data) return std::nullopt;
  return std::string(data->begin(), data->end());
}

// Failures are left to propagate, because runPoll() turns them into storageUnavailable. The
// accessibility class makes the item readable once the device has been unlocked after a restart,
// and keeps it from moving to another device.
void KeychainGitHubCredentialStore::save(const std::string& bytes) {
  core::KeychainSecrets::save(store_, core::byteView(bytes), service_, account_,
                              core::SecretAccessibility::afterFirstUnlockThisDeviceOnly);
}

// Errors are swallowed so that disconnect() can go on to clear its state in memory.
void KeychainGitHubCredentialStore::remove() noexcept {
  try {
    core::KeychainSecrets::remove(store_, service_, account_);
  } catch (...) {
  }
}

namespace {

using detail::trimSpaces;

// Reads an integer given either as a JSON number or as decimal text, so 5 and "5" agree. Zero,
// other text and a value too large for stoll() come back empty, which lets callers apply their
// default through value_or().
std::optional<std::int64_t> nonZeroInteger(const JSONValue* v) {
  if (v == nullptr) return std::nullopt;
  std::optional<std::int64_t> n;
  if (v->isNumber()) {
    n = v->intValue();
  } else if (const auto* s = v->stringValue()) {
    static const RE2 integer("[+-]?[0-9]+");
    if (RE2::FullMatch(*s, integer)) {
      try {
        n = std::stoll(*s);
      } catch (const std::exception&) {
        n = std::nullopt;
      }
    }
  }
  if (n && *n == 0) return std::nullopt;
  return n;
}

std::string formEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters for bytes above 127: a negative char would be invalid for isalnum()
  // and would index outside hex. A colon, 0x3A, becomes %3A, and a space becomes %20 rather than a
  // plus sign.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '*') {
      out.push_back(static_cast<char>(c));
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string GitHubDeviceFlow::resolveClientID(const std::optional<std::string>& configured,
                                              const std::map<std::string, std::string>& environment,
                                              bool ignoreEnvironment) {
  const std::string explicitValue = configured ? trimSpaces(*configured) : std::string();
  std::string envValue;
  if (!ignoreEnvironment && !environment.empty()) {
    if (const auto it = environment.find("VELMORA_GITHUB_CLIENT_ID"); it != environment.end()) envValue = trimSpaces(it->second);
  }
  // The environment wins over the configured value, which wins over the built-in one. Only the
  // winner is validated, so a malformed environment value yields an empty ID instead of falling
  // back, and an empty ID means notConfigured to the rest of the class.
  const std::string candidate = !envValue.empty() ? envValue : !explicitValue.empty() ? explicitValue : kBuiltInClientID;
  // 8 to 64 of [A-Za-z0-9._-]. Checked by hand: the pattern's bounded
  // repetition made the regex's compile a third of a millisecond of the
  // sign-in's hand-over, where the settings first ask for the flow.
  const bool valid = candidate.size() >= 8 && candidate.size() <= 64 &&
                     std::all_of(candidate.begin(), candidate.end(), [](char c) {
                       return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                              c == '_' || c == '-';
                     });
  return valid ? candidate : std::string();
}

GitHubDeviceFlow::GitHubDeviceFlow(std::string clientID, GitHubCredentialStore& store,
                                   std::function<void(const std::string&)> openURL,
                                   std::function<void(const GitHubAuthState&)> onState, Endpoints endpoints,
                                   Transport transport, Wait wait, Now now)
    : clientID_(std::move(clientID)), store_(store), openURL_(std::move(openURL)), onState_(std::move(onState)),
      endpoints_(std::move(endpoints)), transport_(std::move(transport)), wait_(std::move(wait)), now_(std::move(now)) {
  // An empty function selects the real implementation. The static client is created on the first
  // request and shared by the flows that use this default.
  if (!transport_) {
    transport_ = [](const core::HttpRequest& r, std::stop_token stop) {
      static core::HttpClient client;
      return client.send(r, stop);
    };
  }
  // The result must be false when the wait was cut short, since poll() treats that as
  // cancellation.
  if (!wait_) {
    wait_ = [](std::chrono::seconds d, std::stop_token stop) { return core::Clock::system().sleepFor(d, stop); };
  }
  if (!now_) now_ = [] { return std::chrono::system_clock::now(); };
}

// The thread is moved out under the lock but stopped and joined by the jthread destructor after
// the lock is released. runPoll() needs mutex_ to finish, so joining with it held would deadlock.
GitHubDeviceFlow::~GitHubDeviceFlow() {
  std::jthread poller;
  {
    std::lock_guard lock(mutex_);
    poller = std::move(poller_);
  }
}

// Unlike cancel(), this requests no stop and lets the sign-in run to its end. The join is outside
// the lock because runPoll() takes mutex_ for its last step.
void GitHubDeviceFlow::waitForPoll() {
  std::jthread poller;
  {
    std::lock_guard lock(mutex_);
    poller = std::move(poller_);
  }
  if (poller.joinable()) poller.join();
}

// The caller must hold mutex_. The store is read at most once: the flag is set before load(), so a
// missing, oversized or undecodable record, or a load that throws, is not tried again on each
// state query.
std::optional<GitHubStoredCredential> GitHubDeviceFlow::loadLocked() {
  if (!storedRead_) {
    storedRead_ = true;
    const auto bytes = store_.load();
    stored_ = bytes && bytes->size() <= 16384 ? GitHubStoredCredential::decode(*bytes) : std::nullopt;
  }
  return stored_;
}

// The caller must hold mutex_. The order of the tests is the precedence: a stored credential
// outranks a flow in progress, and lastError_ shows only when there is neither.
GitHubAuthState GitHubDeviceFlow::stateLocked() {
  GitHubAuthState s;
  if (clientID_.empty()) {
    s.kind = GitHubAuthState::Kind::notConfigured;
  } else if (const auto c = loadLocked()) {
    s.kind = GitHubAuthState::Kind::connected;
    s.login = c->login;
  } else if (flow_) {
    s.kind = GitHubAuthState::Kind::pending;
    s.userCode = flow_->userCode;
    s.verificationURI = flow_->verificationURI;
    s.expiresAt = flow_->expiresAt;
  } else {
    s.kind = GitHubAuthState::Kind::disconnected;
    s.error = lastError_;
  }
  return s;
}

GitHubAuthState GitHubDeviceFlow::state() {
  std::lock_guard lock(mutex_);
  return stateLocked();
}

std::optional<GitHubAccount> GitHubDeviceFlow::account() {
  std::lock_guard lock(mutex_);
  // Without a client ID a stored credential is not even looked up, which agrees with the
  // notConfigured state.
  if (clientID_.empty()) return std::nullopt;
  const auto c = loadLocked();
  if (!c) return std::nullopt;
  return GitHubAccount{c->token, c->login, c->id};
}

JSONValue GitHubDeviceFlow::postForm(const std::string& url, const std::map<std::string, std::string>& fields,
                                     std::stop_token stop) {
  core::HttpRequest r;
  r.method = "POST";
  r.url = url;
  r.timeout = std::chrono::seconds(60);
  r.headers = {{"Accept", "application/json"}, {"Content-Type", "application/x-www-form-urlencoded"}};
  for (const auto& [name, value] : fields) {  // a std::map: sorted by name
    if (!r.body.empty()) r.body += "&";
    r.body += formEncode(name) + "=" + formEncode(value);
  }
  const auto response = transport_(r, stop);
  auto answer = JSONValue::tryParse(response.body).value_or(JSONValue::object());
  if (!answer.isObject()) answer = JSONValue::object();
  // An HTTP failure is passed on as an answer if its body has an error member, because poll() and
  // connect() act on those codes. A body that is not a JSON object has already become an empty
  // one, so with a success status callers just find their fields missing.
  if (!response.ok() && answer.member("error") == nullptr) throw Error("bad server response");
  return answer;
}

GitHubAuthState GitHubDeviceFlow::connect() {
  {
    std::lock_guard lock(mutex_);
    if (clientID_.empty()) throw GitHubAuthFailure(GitHubAuthError::notConfigured);
    // flow_ is not set until the server has answered, so connecting_ covers the gap in which the
    // lock is released. A second call meanwhile gets the present state and starts nothing.
    if (flow_ || connecting_) return stateLocked();
    connecting_ = true;
    lastError_.reset();
  }
  // Each failure after connecting_ is set must go through here; a flag left true would make later
  // calls return early.
  const auto fail = [this](GitHubAuthError e) {
    std::lock_guard lock(mutex_);
    connecting_ = false;
    return GitHubAuthFailure(e);
  };
  JSONValue answer;
  try {
    answer = postForm(endpoints_.deviceCodeURL, {{"client_id", clientID_}, {"scope", "repo"}}, {});
  } catch (const std::exception&) {
    throw fail(GitHubAuthError::failed);
  }
  const auto deviceCode = answer.string("device_code");
  const auto userCode = answer.string("user_code");
  const auto uri = answer.string("verification_uri");
  static const RE2 accepted("([a-z]+)://([^/@:?#]+)(?:[/?#].*)?");
  std::string scheme, host;
  const bool uriOk = uri && uri->find('@') == std::string::npos && RE2::FullMatch(*uri, accepted, &scheme, &host) &&
                     scheme == endpoints_.verificationScheme && host == endpoints_.webHost;
  if (!deviceCode || !userCode || !uriOk) {
    throw fail(answer.string("error") == "device_flow_disabled" ? GitHubAuthError::notConfigured
                                                                  : GitHubAuthError::failed);
  }
  Flow flow;
  flow.id = core::randomUuid();
  flow.deviceCode = *deviceCode;
  flow.userCode = *userCode;
  flow.verificationURI = *uri;
  // Five seconds is both the default and the floor: 1 becomes 5, and 10 stays.
  flow.interval = std::max<std::int64_t>(5, nonZeroInteger(answer.member("interval")).value_or(5));
  const auto lifetime = nonZeroInteger(answer.member("expires_in"));
  // A missing or zero lifetime gives 900 seconds, and one of 30 is raised to 60.
  flow.expiresAt = now_() + std::chrono::seconds(lifetime ? std::max<std::int64_t>(60, *lifetime) : 900);
  std::jthread previous;
  {
    std::lock_guard lock(mutex_);
    // flow_ must be in place before the thread starts, because poll() gives up once current()
    // fails.
    flow_ = flow;
    if (onState_) onState_(stateLocked());
    // A finished thread stays joinable, and assigning over it would join under the lock. Moving it
    // out first delays the join until this function returns, after the last lock is released.
    previous = std::move(poller_);
    poller_ = std::jthread([this, flow](std::stop_token stop) { runPoll(flow, stop); });
  }
  if (previous.joinable()) previous.request_stop();
  if (openURL_) openURL_(flow.verificationURI);
  std::lock_guard lock(mutex_);
  // The state is read again since the flow may have been cancelled or finished while openURL_ ran.
  auto result = stateLocked();
  connecting_ = false;
  return result;
}

bool GitHubDeviceFlow::current(const Flow& flow) {
  std::lock_guard lock(mutex_);
  return flow_ && flow_->id == flow.id;
}

// Returns the credential on success and nothing if the flow is no longer current; expiry, refusal,
// failure and cancellation leave as exceptions. It runs without the lock, so current() is asked
// again after each wait.
std::optional<GitHubStoredCredential> GitHubDeviceFlow::poll(const Flow& flow, std::stop_token stop) {
  std::int64_t interval = flow.interval;
  int failures = 0;
  // Set after a failed request, whose handler has already waited, so the next round does not wait
  // twice.
  bool skipWait = false;
  for (;;) {
    if (!skipWait) {
      if (!current(flow)) return std::nullopt;
      if (!wait_(std::chrono::seconds(interval), stop)) throw core::CancelledError();
    }
    skipWait = false;
    if (stop.stop_requested()) throw core::CancelledError();
    if (!current(flow)) return std::nullopt;
    if (now_() >= flow.expiresAt) throw GitHubAuthFailure(GitHubAuthError::expired);
    JSONValue answer;
    try {
      answer = postForm(endpoints_.accessTokenURL,
                        {{"client_id", clientID_}, {"device_code", flow.deviceCode},
                         {"grant_type", "urn:ietf:params:oauth:grant-type:device_code"}},
                        stop);
    } catch (const std::exception&) {
      // A stop can surface as a transport exception, so it is checked first and not counted as a
      // network failure.
      if (stop.stop_requested()) throw core::CancelledError();
      // Five failures in a row are retried and the sixth ends the flow. A pending or slow_down
      // answer resets the count.
      if (failures >= 5) throw GitHubAuthFailure(GitHubAuthError::failed);
      ++failures;
      if (!current(flow)) return std::nullopt;
      if (!wait_(std::chrono::seconds(interval), stop)) throw core::CancelledError();
      skipWait = true;
      continue;
    }
    if (const auto error = answer.string("error")) {
      if (*error == "authorization_pending") {
        failures = 0;
        continue;
      }
      if (*error == "slow_down") {
        // If the server names no new interval, five seconds are added: 5 becomes 10, then 15 on
        // the next slow_down.
        interval = nonZeroInteger(answer.member("interval")).value_or(interval + 5);
        failures = 0;
        continue;
      }
      if (*error == "expired_token") throw GitHubAuthFailure(GitHubAuthError::expired);
      if (*error == "access_denied") throw GitHubAuthFailure(GitHubAuthError::denied);
      throw GitHubAuthFailure(GitHubAuthError::failed);
    }
    const auto token = answer.string("access_token");
    if (!token || token->empty()) throw GitHubAuthFailure(GitHubAuthError::failed);
    // The token alone is not enough, because the stored record needs a login. This request is
    // outside the retry handler, so one failure here ends the sign-in.
    core::HttpRequest r;
    r.url = endpoints_.userURL;
    r.timeout = std::chrono::seconds(60);
    r.headers = {{"Accept", "application/vnd.github+json"}, {"Authorization", "Bearer " + *token},
                 {"X-GitHub-Api-Version", "2022-11-28"}};
    const auto response = transport_(r, stop);
    auto user = JSONValue::tryParse(response.body).value_or(JSONValue::object());
    const auto login = user.isObject() ? user.string("login") : std::nullopt;
    if (!response.ok() || !login) throw GitHubAuthFailure(GitHubAuthError::failed);
    GitHubStoredCredential c;
    c.token = *token;
    c.login = *login;
    // The comparison drops a fractional id: 12.5 equals neither a truncated 12 nor the fallback 0.
    // The credential is then kept without an id.
    if (const auto* id = user.member("id"); id != nullptr && id->isNumber() && id->numberValue() == static_cast<double>(id->intValue().value_or(0))) {
      c.id = id->intValue();
    }
    // A scope that is not a string is kept as its JSON text.
    if (const auto* scope = answer.member("scope")) c.scopes = scope->stringValue() ? *scope->stringValue() : scope->jsonString();
    return c;
  }
}

// Body of the poll thread. It reduces the outcome of poll() to a record, an error or, after
// cancellation, neither, and then applies it under the lock.
void GitHubDeviceFlow::runPoll(Flow flow, std::stop_token stop) {
  std::optional<GitHubAuthError> error;
  std::optional<GitHubStoredCredential> record;
  try {
    record = poll(flow, stop);
  } catch (const GitHubAuthFailure& e) {
    error = e.code() == GitHubAuthError::expired || e.code() == GitHubAuthError::denied ||
                    e.code() == GitHubAuthError::storageUnavailable
                ? e.code()
                : GitHubAuthError::failed;
  } catch (const core::CancelledError&) {
  } catch (const std::exception&) {
    error = GitHubAuthError::failed;
  }
  std::lock_guard lock(mutex_);
  // The flow may have been cancelled or replaced after poll() returned, so ownership is decided
  // again here, where it cannot change until the lock is released.
  const bool isCurrent = flow_ && flow_->id == flow.id;
  const bool cancelled = stop.stop_requested();
  if (record && isCurrent && !cancelled) {
    try {
      store_.save(record->encode());
      // Memory is updated only after the save succeeds. If it throws, stored_ keeps its value and
      // lastError_ carries the reason.
      stored_ = record;
      storedRead_ = true;
    } catch (const std::exception&) {
      lastError_ = GitHubAuthError::storageUnavailable;
    }
  } else if (error && isCurrent && !cancelled) {
    lastError_ = error;
  }
  // Clearing without this test would end a newer flow started by another connect().
  if (isCurrent) flow_.reset();
  // A stopped thread stays silent, as the call that stopped it deals with the state itself.
  if (!cancelled && onState_) onState_(stateLocked());
}

// Ends a pending flow and leaves any stored credential alone. With no flow pending, neither the
// thread nor the listener is touched.
GitHubAuthState GitHubDeviceFlow::cancel() {
  std::jthread poller;
  GitHubAuthState s;
  {
    std::lock_guard lock(mutex_);
    if (flow_) {
      poller = std::move(poller_);
      poller.request_stop();
      flow_.reset();
      if (onState_) onState_(stateLocked());
    }
    s = stateLocked();
  }
  return s;  // the poll thread is joined here, outside the lock
}

GitHubAuthState GitHubDeviceFlow::disconnect() {
  std::jthread poller;
  GitHubAuthState s;
  {
    std::lock_guard lock(mutex_);
    poller = std::move(poller_);
    // Stop request, flow reset and removal share one lock. A poll waiting to store its record then
    // finds itself cancelled, and one that has just saved has its record removed.
    poller.request_stop();
    flow_.reset();
    store_.remove();
    stored_.reset();
    // Marking the store as read keeps loadLocked() from bringing the credential back if remove()
    // failed silently.
    storedRead_ = true;
    lastError_.reset();
    s = stateLocked();
    if (onState_) onState_(s);
  }
  return s;  // the poll thread is joined here, outside the lock
}

}  // namespace corvane::git
