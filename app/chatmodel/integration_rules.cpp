/*
 * Turns loosely typed connector settings and typed-in addresses into values the rest of the app
 * can use. Connector records become entries of one uniform shape, Google types are filtered by
 * tenant, permission values become Booleans, and server addresses are parsed and checked before
 * they come back in normalised form. The functions do not call one another, apart from the shared
 * trimming helpers and the Google type set. The one piece of state that spans calls is the `seen`
 * set, which the caller owns and passes along from record to record.
 */
#include "chatmodel/integration_rules.h"

#include <algorithm>
#include <memory>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "corvane/core/curl_library.h"

namespace corvane::chatmodel {

using core::JSONValue;

namespace {

std::string trimSpacesAndTabs(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// Trims by Unicode's White_Space property, so a no-break space pasted around an address goes too.
// Indices count UTF-16 units but move by whole code points, so a surrogate pair is not cut in
// half.
std::string trimWhitespace(std::string_view text) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  int32_t begin = 0;
  int32_t end = s.length();
  while (begin < end && u_isUWhiteSpace(s.char32At(begin))) begin = s.moveIndex32(begin, 1);
  while (end > begin && u_isUWhiteSpace(s.char32At(s.moveIndex32(end, -1)))) end = s.moveIndex32(end, -1);
  std::string out;
  icu::UnicodeString(s, begin, end - begin).toUTF8String(out);
  return out;
}

struct UrlDeleter {
  void operator()(CURLU* u) const { core::curlLibrary().urlCleanup(u); }
};
// Owns a string that urlGet allocates, so each early return in secureRemoteURL releases what was
// read up to then.
struct CurlText {
  char* text = nullptr;
  ~CurlText() { core::curlLibrary().free(text); }
};

}  // namespace

const std::set<std::string, std::less<>>& googleConnectorTypes() {
  static const std::set<std::string, std::less<>> types{"google_calendar", "google_drive", "google_mail"};
  return types;
}

std::optional<JSONValue> organizationConnectorEntry(const JSONValue& record, std::set<std::string, std::less<>>& seen) {
  // Only an explicit false rejects: a record without the flag passes and is written out as
  // enabled.
  if (const auto enabled = record.flag("enabled"); enabled && !*enabled) return std::nullopt;
  const auto transport = record.string("transport");
  if (transport == std::optional<std::string>("stdio")) return std::nullopt;
  const auto connectorId = record.string("connectorId");
  if (!connectorId || connectorId->empty() || connectorId->find('/') != std::string::npos) return std::nullopt;
  // The id is recorded only after the other checks have passed, so a disabled or stdio record does
  // not block a later usable record with the same connector id.
  if (!seen.insert(*connectorId).second) return std::nullopt;
  JSONValue entry = JSONValue::object({
      {"id", record.string("id").value_or(*connectorId)},
      {"connectorId", *connectorId},
      {"name", record.string("name").value_or("")},
      {"transport", transport == std::optional<std::string>("sse") ? "sse" : "http"},
      {"enabled", true},
  });
  if (const JSONValue* environments = record.member("environments")) {
    entry["environments"] = *environments;
  } else {
    entry["environments"] = JSONValue::object({{"school", true}, {"corporate", true}, {"public", true}});
  }
  // These settings are copied unchanged, and a key the record lacks stays absent from the entry
  // instead of getting a default.
  for (const char* key : {"description", "authType", "timeout", "maxRetries"}) {
    if (const JSONValue* value = record.member(key)) entry[key] = *value;
  }
  return entry;
}

std::vector<std::string> filterGoogleConnectors(const std::vector<std::string>& types, const std::optional<JSONValue>& tenant) {
  // A missing, non-object or empty tenant record falls through to the filter, as does a domain
  // made of blanks alone; the Google types are withheld unless a domain is actually there.
  if (tenant && tenant->isObject() && !tenant->objectValue()->empty()) {
    const auto domain = tenant->string("googleWorkspaceDomein");
    if (domain && !trimSpacesAndTabs(*domain).empty()) return types;
  }
  std::vector<std::string> out;
  std::copy_if(types.begin(), types.end(), std::back_inserter(out),
               [](const std::string& t) { return !googleConnectorTypes().contains(t); });
  return out;
}

bool permissionFlag(const JSONValue* value, bool fallback) {
  if (!value) return fallback;
  if (auto b = value->boolValue()) return *b;
  if (const std::string* s = value->stringValue()) {
    // The words must match exactly, including case: "Toegestaan" gives the fallback.
    if (*s == "toegestaan") return true;
    if (*s == "niet-toegestaan") return false;
  }
  return fallback;
}

std::optional<RemoteURL> secureRemoteURL(std::string_view text) {
  const std::string candidate = trimWhitespace(text);
  if (candidate.empty()) return std::nullopt;
  std::unique_ptr<CURLU, UrlDeleter> url(core::curlLibrary().url());
  if (!url) return std::nullopt;
  // No scheme guessing: an address without one is refused.
  if (core::curlLibrary().urlSet(url.get(), CURLUPART_URL, candidate.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  CurlText scheme;
  if (core::curlLibrary().urlGet(url.get(), CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK || !scheme.text) return std::nullopt;
  std::string lower(scheme.text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower != "https" && lower != "http") return std::nullopt;
  // The authority must follow the scheme: libcurl would read "https:///x"
  // as host "x".
  const std::size_t authority = lower.size() + 3;
  if (candidate.compare(lower.size(), 3, "://") != 0 || candidate.size() <= authority || candidate[authority] == '/') {
    return std::nullopt;
  }
  CurlText host;
  if (core::curlLibrary().urlGet(url.get(), CURLUPART_HOST, &host.text, 0) != CURLUE_OK || !host.text || !*host.text) return std::nullopt;
  if (lower == "http") {
    std::string name(host.text);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name != "localhost" && name != "127.0.0.1" && name != "[::1]") return std::nullopt;
  }
  CurlText part;
  // Only the explicit "no user" answer lets the address through; a user that is present and any
  // other result are both refused. The password and fragment checks work the same way.
  if (core::curlLibrary().urlGet(url.get(), CURLUPART_USER, &part.text, 0) != CURLUE_NO_USER) return std::nullopt;
  CurlText password;
  if (core::curlLibrary().urlGet(url.get(), CURLUPART_PASSWORD, &password.text, 0) != CURLUE_NO_PASSWORD) return std::nullopt;
  // libcurl drops an empty fragment ("https://a/#"), which still counts as one.
  if (candidate.find('#') != std::string::npos) return std::nullopt;
  CurlText fragment;
  if (core::curlLibrary().urlGet(url.get(), CURLUPART_FRAGMENT, &fragment.text, 0) != CURLUE_NO_FRAGMENT) return std::nullopt;
  CurlText whole;
  if (core::curlLibrary().urlGet(url.get(), CURLUPART_URL, &whole.text, 0) != CURLUE_OK || !whole.text) return std::nullopt;
  // The strings of RemoteURL copy both texts before the CurlText destructors free them.
  return RemoteURL{whole.text, host.text};
}

}  // namespace corvane::chatmodel
