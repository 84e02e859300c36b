/*
 * Lets administrators look up schools, employees and pupils of one tenant by part of a name or
 * detail. The searchAdminDirectoryFn handler checks the claims and the tenant, folds the query
 * once, then reads the tenant's published records collection by collection and compares them in
 * memory. Query and record texts go through the same case folding, so they can be compared
 * directly. The handler keeps a reference to the backend, which must therefore outlive the
 * registered functions.
 */
#include "corvane/foundation/local_handlers.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/query.h"

namespace corvane::foundation {
namespace {

using backend::FunctionsError;
using backend::FunctionsErrorCode;
using core::JSONValue;

// The query as searched: white space and line breaks around it cut, case
// folded.
std::string foldedQuery(std::string_view text) {
  icu::UnicodeString value = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  int32_t start = 0;
  // Both ends move by whole code points, so a character stored as a surrogate pair is never split.
  // A query of white space only ends with start equal to end and becomes an empty string.
  int32_t end = value.length();
  while (start < end && u_isUWhiteSpace(value.char32At(start))) start = value.moveIndex32(start, 1);
  while (end > start && u_isUWhiteSpace(value.char32At(value.moveIndex32(end, -1)))) end = value.moveIndex32(end, -1);
  icu::UnicodeString cut = value.tempSubStringBetween(start, end);
  cut.foldCase();
  std::string out;
  cut.toUTF8String(out);
  return out;
}

// Folds the text only: foldedPart must already come from foldedQuery, or a capital in it would
// never match. The text "NOORD" folds to "noord" and so contains "oor".
bool containsFolded(std::string_view text, std::string_view foldedPart) {
  icu::UnicodeString haystack = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  haystack.foldCase();
  const icu::UnicodeString needle =
      icu::UnicodeString::fromUTF8(icu::StringPiece(foldedPart.data(), static_cast<int32_t>(foldedPart.size())));
  return haystack.indexOf(needle) >= 0;
}

constexpr std::size_t kMaxDirectoryHits = 50;

std::optional<std::string> directoryText(const JSONValue& map, std::string_view key) {
  const auto* value = map.member(key);
  return value && value->isString() ? std::optional<std::string>(*value->stringValue()) : std::nullopt;
}

bool directoryClaim(const JSONValue& claims, std::string_view key) {
  const auto* value = claims.member(key);
  return value && value->boolValue() == true;
}

// Accepts 1 to 128 ASCII letters, digits, "-" and "_": the key goes on to name a database.
bool isDirectoryKey(std::string_view key) {
  if (key.empty() || key.size() > 128) return false;
  for (const char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
  return true;
}

std::string directoryField(const backend::DocumentSnapshot& document, std::string_view field) {
  const auto* value = document.get(backend::FieldPath(std::string(field)));
  return value && value->stringValue() ? *value->stringValue() : std::string();
}

JSONValue searchDirectory(backend::LocalBackend& local, const JSONValue& data, const backend::CallContext& context) {
  backend::requireCaller(context);
  const JSONValue& claims = context.claims;
  if (!directoryClaim(claims, "admin") && !directoryClaim(claims, "badmin") && !directoryClaim(claims, "super"))
    throw FunctionsError(FunctionsErrorCode::permissionDenied, "Only administrators search the directory.");
  const auto query = directoryText(data, "query");
  const auto tenant = directoryText(data, "tenant");
  if (!query || !tenant || !isDirectoryKey(*tenant))
    throw FunctionsError(FunctionsErrorCode::invalidArgument, "query and a valid tenant are required.");
  if (!directoryClaim(claims, "super")) {
    // An administrator searches the tenant of their own account only.
    const auto account = local.database().get(backend::DocumentPath::fromSegments({"accounts", context.user->uid}));
    // An account without a tenant text yields "", which cannot equal the tenant since
    // isDirectoryKey refuses an empty key, so such an administrator is turned away.
    if (directoryField(account, "tenant") != *tenant)
      throw FunctionsError(FunctionsErrorCode::permissionDenied, "This directory belongs to another tenant.");
  }
  const std::string wanted = foldedQuery(*query);
  JSONValue results = JSONValue::array();
  // The length is taken after trimming and in UTF-8 bytes: " a " shrinks to one byte and gets an
  // empty list, "ab" is searched.
  if (wanted.size() < 2 || *tenant == "default") return JSONValue::object({{"results", results}});
  auto& database = local.database(*tenant);
  struct Source {
    const char* collection;
    const char* type;
    const char* context;
  };
  for (const Source source : {Source{"scholen", "school", "brinNummer"}, Source{"medewerkers", "employee", "email"},
                              Source{"leerlingen", "person", "email"}}) {
    const auto found = database.query(backend::Query(backend::CollectionPath(source.collection))
                                          .whereEqualTo("_fl_meta_.locale", *tenant)
                                          .whereEqualTo("_fl_meta_.status", "publish"));
    for (const auto& document : found.documents) {
      const std::string name = directoryField(document, "naam");
      const std::string detail = directoryField(document, source.context);
      if (!containsFolded(name, wanted) && !containsFolded(detail, wanted)) continue;
      // A record without a name can still match by its detail. A nameless school with brinNummer
      // "12AB" shows its document id as label and puts "12AB" in searchValue.
      results.push_back(JSONValue::object({{"type", source.type},
                                           {"id", document.id()},
                                           {"label", name.empty() ? document.id() : name},
                                           {"context", detail},
                                           {"searchValue", name.empty() ? detail : name},
                                           {"targetTenant", JSONValue::object({{"tenant", *tenant}})}}));
      // The cap covers the three collections together: 50 matching schools end the search before
      // employees or pupils are read.
      if (results.arrayValue()->size() >= kMaxDirectoryHits) return JSONValue::object({{"results", results}});
    }
  }
  return JSONValue::object({{"results", results}});
}

}  // namespace

void registerLocalDirectorySearch(backend::LocalBackend& local) {
  local.localFunctions().registerHandler("searchAdminDirectoryFn",
                                         [&local](const JSONValue& data, const backend::CallContext& context) {
                                           return searchDirectory(local, data, context);
                                         });
}

}  // namespace corvane::foundation
