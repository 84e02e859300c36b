/*
 * Answers a Firebase client's HTTP requests from memory, so that tests can run Firestore, Auth,
 * Storage and callable functions against a loopback server. The server's fallback passes requests
 * to handle(), which picks a service handler by path prefix; handlers parse the wire form
 * themselves and refuse requests a real service would not accept. Documents, accounts, objects,
 * upload sessions and transactions live in maps guarded by mutex_, which the setup methods and the
 * handlers lock, while helpers such as runQuery, nextTime and issueTokens expect their caller to
 * hold it. Multi-step work depends on order: a transaction begins before its reads and commit, and
 * an upload session starts before its chunks. Commits change a copy of the databases and publish
 * it only when the last write has passed.
 */
#include "firebase_fake_server.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "corvane/backend/functions.h"
#include "corvane/core/sha.h"
#include "firebase/wire_encoding.h"

namespace corvane::backend::testing {
namespace {

using core::JSONValue;
using corvane::testing::LoopbackRequest;
using corvane::testing::LoopbackResponseWriter;

const core::HttpHeaders kJson{{"Content-Type", "application/json"}};
// Goes into the hash that customToken appends and that signInWithCustomToken computes again, so
// both must use the same value.
constexpr const char* kTokenSecret = "fake-signing-secret";

// Decodes form encoding: "a%20b+c" becomes "a b c". A "%" with fewer than two characters after it
// is kept as it stands, while two characters that do not start a hex number make std::stoi throw.
std::string percentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // For "%41" the size is 3 and i is 0, so 0 + 2 < 3 holds and both digits are there to read.
    // The loop's own ++i then steps past the second digit.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else if (text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

// Paths take "+" literally; only the query's form encoding reads it as a space.
std::string percentDecodePath(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Keeps empty pieces, so callers can count on positions: "/p/r/n" gives "", "p", "r", "n", and an
// empty text gives one empty string rather than an empty list.
std::vector<std::string> split(std::string_view text, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find(sep, start);
    // At the last piece the count is npos, which substr reads as "to the end".
    out.emplace_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// Returns the first pair with this key, its value decoded but the key compared as sent. A pair
// without "=" is passed over. Only the first "=" splits, so a value ending in base64 padding stays
// whole. The token endpoint also uses this on its form-encoded body.
std::optional<std::string> queryParam(std::string_view query, std::string_view key) {
  for (const auto& pair : split(query, '&')) {
    const auto eq = pair.find('=');
    if (eq != std::string::npos && pair.substr(0, eq) == key) return percentDecode(pair.substr(eq + 1));
  }
  return std::nullopt;
}

void sendError(LoopbackResponseWriter& out, int status, const std::string& name, const std::string& message) {
  out.sendResponse(status, kJson,
                   JSONValue::object({{"error", JSONValue::object({{"code", status},
                                                                   {"status", name},
                                                                   {"message", message}})}})
                       .jsonString());
}

// Parses "a.`b.c`.d" into its segments.
FieldPath parseFieldPath(const std::string& text) {
  // The reserved name has to be caught before the general parsing, which would make it an ordinary
  // field with one segment.
  if (text == "__name__") return FieldPath::documentId();
  std::vector<std::string> segments;
  std::string current;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside backquotes a backslash takes the next character literally, so an escaped backquote
      // does not end the quoting. Dots in there do not split either: "a.`b.c`.d" gives the three
      // segments a, b.c and d.
      if (c == '\\' && i + 1 < text.size()) {
        current += text[++i];
      } else if (c == '`') {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == '`') {
      quoted = true;
    } else if (c == '.') {
      segments.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before the next segment is
      // collected.
      current.clear();
    } else {
      current += c;
    }
  }
  segments.push_back(std::move(current));
  return FieldPath::fromSegments(std::move(segments));
}

// Walks one map per segment and returns null when a segment is missing or a value on the way is
// not a map. The pointer leads into data itself, so a caller must be done with it before changing
// data.
const DocumentValue* valueAt(const DocumentData& data, const FieldPath& field) {
  const DocumentData* map = &data;
  const DocumentValue* value = nullptr;
  for (const auto& s : field.segments()) {
    if (!map) return nullptr;
    const auto it = map->find(s);
    if (it == map->end()) return nullptr;
    value = &it->second;
    // Becomes null when the value is no map. That matters only if another segment follows: "a" may
    // end on a number, but "a.b" then stops at the next turn.
    map = value->mapValue();
  }
  return value;
}

// Sets the field when a value is given and erases it when there is none, which is how a commit
// expresses a masked field that its update leaves out.
void setAt(DocumentData& data, const FieldPath& field, std::optional<DocumentValue> value) {
  DocumentData* map = &data;
  const auto& segs = field.segments();
  for (std::size_t i = 0; i + 1 < segs.size(); ++i) {
    auto& slot = (*map)[segs[i]];
    // When writing, a parent that is missing or holds something other than a map is replaced by an
    // empty map. Writing a.b = 1 over {a: 5} gives {a: {b: 1}}.
    if (!slot.mapValue()) {
      if (!value) return;
      slot = DocumentValue(DocumentData{});
    }
    map = slot.mutableMap();
  }
  if (value)
    (*map)[segs.back()] = std::move(*value);
  else
    map->erase(segs.back());
}

// Several codes share one HTTP status, so the status alone does not identify the error; the body's
// "status" from callableErrorJson does. Codes without a case here answer 500.
int httpStatusFor(FunctionsErrorCode code) {
  switch (code) {
    case FunctionsErrorCode::invalidArgument:
    case FunctionsErrorCode::failedPrecondition:
    case FunctionsErrorCode::outOfRange: return 400;
    case FunctionsErrorCode::unauthenticated: return 401;
    case FunctionsErrorCode::permissionDenied: return 403;
    case FunctionsErrorCode::notFound: return 404;
    case FunctionsErrorCode::alreadyExists:
    case FunctionsErrorCode::aborted: return 409;
    case FunctionsErrorCode::resourceExhausted: return 429;
    case FunctionsErrorCode::cancelled: return 499;
    case FunctionsErrorCode::unimplemented: return 501;
    case FunctionsErrorCode::unavailable: return 503;
    case FunctionsErrorCode::deadlineExceeded: return 504;
    default: return 500;
  }
}

JSONValue callableErrorJson(const FunctionsError& error) {
  std::string status(error.status());
  // Turns the client's spelling into the wire's: "permission-denied" becomes "PERMISSION_DENIED".
  // The cast to unsigned char is needed because std::toupper is undefined for negative values.
  std::transform(status.begin(), status.end(), status.begin(),
                 [](char c) { return c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  JSONValue body = JSONValue::object({{"status", status}, {"message", error.what()}});
  // The "details" key is left out altogether when there are none, so a client sees absence rather
  // than a null.
  if (!error.details().isNull()) body["details"] = error.details();
  return JSONValue::object({{"error", body}});
}

// Converts standard base64 to the URL alphabet without padding, as JWT parts use it. The result
// holds no ".", so tokens can be joined and split on dots.
std::string base64Url(std::string_view text) {
  std::string out = firebase::base64Encode(text);
  for (auto& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!out.empty() && out.back() == '=') out.pop_back();
  return out;
}

}  // namespace

// The fallback captures this, so the object has to stay at its address for as long as server_ can
// call it.
FakeFirebase::FakeFirebase() : names_(kProject) {
  server_.setFallback([this](const LoopbackRequest& r, LoopbackResponseWriter& w) { handle(r, w); });
}

FirebaseConfig FakeFirebase::config() const {
  FirebaseConfig config;
  config.projectId = kProject;
  config.apiKey = kApiKey;
  config.storageBucket = kBucket;
  // One server plays all the services. Firestore, Functions and Storage are told apart by their
  // own path shapes, while the two Auth services get their host name as a path prefix, which
  // handle() matches on.
  const auto base = server_.baseUrl();
  config.firestoreBaseUrl = base;
  config.functionsBaseUrl = base;
  config.storageBaseUrl = base;
  config.identityToolkitBaseUrl = base + "/identitytoolkit.googleapis.com";
  config.secureTokenBaseUrl = base + "/securetoken.googleapis.com";
  return config;
}

// Registering a name again replaces its handler. A call already running goes on with the copy it
// took in handleCallable.
void FakeFirebase::registerCallable(const std::string& name, TestCallable handler) {
  std::lock_guard lock(mutex_);
  callables_[name] = std::move(handler);
}

// Firestore requests that name an unknown database get a 404, so a named database has to be
// created here first unless createDatabasesOnDemand is on.
void FakeFirebase::createDatabase(const std::string& name) {
  std::lock_guard lock(mutex_);
  knownDatabases_.insert(name);
}

void FakeFirebase::createDatabasesOnDemand() {
  std::lock_guard lock(mutex_);
  databasesOnDemand_ = true;
}

void FakeFirebase::requireAppCheck(std::string token) {
  std::lock_guard lock(mutex_);
  appCheckToken_ = std::move(token);
}

// handleCallable reads this once per request, so a change affects later streams and not one whose
// framing is already chosen.
void FakeFirebase::useSingleNewlineFraming(bool on) {
  std::lock_guard lock(mutex_);
  singleNewlineFraming_ = on;
}

std::string FakeFirebase::lastCallableRegion() const {
  std::lock_guard lock(mutex_);
  return lastCallableRegion_;
}

// Returns a copy taken under the lock, so a test can inspect it while the server goes on
// recording.
std::vector<JSONValue> FakeFirebase::oobRequests() const {
  std::lock_guard lock(mutex_);
  return oobRequests_;
}

// Returns true if the request may go on. On false the 401 has already been sent, so the caller
// must return without writing another answer.
bool FakeFirebase::appCheckAccepted(const LoopbackRequest& request, LoopbackResponseWriter& out) {
  std::optional<std::string> required;
  {
    // Held only for the copy: the handler that handle() calls next locks mutex_ itself.
    std::lock_guard lock(mutex_);
    required = appCheckToken_;
  }
  // With no token configured the check passes whatever the header says. Once one is set, a missing
  // header compares unequal to it and is refused like a wrong one.
  if (!required || request.header("X-Firebase-AppCheck") == *required) return true;
  sendError(out, 401, "UNAUTHENTICATED", "Missing or invalid App Check token.");
  return false;
}

// The account must have been made through signUp before; for an unknown email, at() throws
// std::out_of_range.
void FakeFirebase::verifyEmail(const std::string& email) {
  std::lock_guard lock(mutex_);
  accountsByEmail_.at(email).emailVerified = true;
}

// Builds "<payload>.<hash>", where the hash covers the secret followed by the encoded payload, not
// the raw JSON. signInWithCustomToken hashes the text before the dot in the same way. No lock is
// needed, as no changing member is read.
std::string FakeFirebase::customToken(const std::string& uid, const JSONValue& claims) const {
  const std::string payload = base64Url(JSONValue::object({{"uid", uid}, {"claims", claims}}).jsonString());
  return payload + "." + core::sha256Hex(std::string(kTokenSecret) + payload);
}

// Returns the current time, but strictly later than the one it returned before, even if the clock
// stands still or steps back. Transactions rely on this: they detect a changed document by its
// updateTime, so two commits must not share one. The caller holds mutex_, which guards lastTime_.
Timestamp FakeFirebase::nextTime() {
  auto now = Timestamp::fromTimePoint(std::chrono::system_clock::now());
  // Cuts to whole microseconds: 123456789 ns becomes 123456000. Steps below are therefore 1000 ns,
  // the smallest that stays visible at this precision.
  now.nanos = now.nanos / 1000 * 1000;
  if (!(lastTime_ < now)) {
    now = lastTime_;
    now.nanos += 1000;
    // Carries into the seconds: 999999000 + 1000 reaches 1000000000, which becomes 0 ns of the
    // next second.
    if (now.nanos >= 1'000'000'000) {
      now.nanos -= 1'000'000'000;
      ++now.seconds;
    }
  }
  lastTime_ = now;
  return now;
}

void FakeFirebase::handle(const LoopbackRequest& request, LoopbackResponseWriter& out) {
  const std::string& path = request.path;
  // Auth is routed before the App Check test, so sign-in works without an App Check token even
  // when one is required elsewhere.
  if (path.rfind("/identitytoolkit.googleapis.com/", 0) == 0 || path.rfind("/securetoken.googleapis.com/", 0) == 0)
    return handleAuth(request, out);
  if (!appCheckAccepted(request, out)) return;
  if (path.rfind("/v1/projects/", 0) == 0) return handleFirestore(request, out);
  if (path.rfind("/v0/b/", 0) == 0) return handleStorage(request, out);
  if (path.rfind("/upload/", 0) == 0) return handleUpload(request, out);
  const auto parts = split(path, '/');  // "", project, region, name
  // The leading slash makes the first part empty, hence four parts for /project/region/name. This
  // shape is tried after the fixed prefixes.
  if (parts.size() == 4 && parts[1] == kProject && request.method == "POST") {
    {
      std::lock_guard lock(mutex_);
      // Recorded before the handler is looked up, so a call to an unregistered name also updates
      // the region.
      lastCallableRegion_ = parts[2];
    }
    return handleCallable(request, out, parts[3]);
  }
  // The body is HTML on purpose of the route's meaning: a path no service owns gives the client an
  // error answer that does not parse as JSON.
  out.sendResponse(404, {{"Content-Type", "text/html"}}, "<html>Not Found</html>");
}

// ---- Firestore ------------------------------------------------------------

JSONValue FakeFirebase::documentJson(const std::string& database, const DocumentPath& path,
                                     const StoredDocument& doc) const {
  // The name is the full resource name, project and database included, because that is the form
  // clients send back in commits and batchGet.
  return JSONValue::object({{"name", names_.document(database, path)},
                            {"fields", firebase::encodeFirestoreFields(doc.data, names_)},
                            {"createTime", doc.createTime.rfc3339()},
                            {"updateTime", doc.updateTime.rfc3339()}});
}

namespace {

// The fake reads a structured query as the service does, from its wire
// form: anything our own client would not send it, or the service would
// refuse, is a 400 here (thrown as invalidArgument and answered by the
// caller), so a client bug shows as a failed test rather than a quiet
// re-reading through our own types.
[[noreturn]] void refuse(const std::string& message) { throw BackendError(BackendErrorCode::invalidArgument, message); }

// Refuses a value that is not an object and any key outside the allowed set. It does not ask for
// keys to be present: {"limit": 5} passes for a structured query here, and the missing "from" is
// refused later by runQuery.
void onlyKeys(const JSONValue& object, std::initializer_list<std::string_view> allowed, const char* what) {
  const auto* members = object.objectValue();
  if (!members) refuse(std::string(what) + " is not an object");
  for (const auto& [key, value] : *members)
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
      refuse(std::string("unknown field \"") + key + "\" in " + what);
}

// One candidate document during a query. The data pointer leads into databases_, so rows are valid
// only while the lock is held and that document stays unchanged.
struct WireRow {
  DocumentPath path;
  DocumentValue name;  // the document's __name__ value
  const DocumentData* data;
};

// Gives no value for a missing field, which differs from a field holding null: IS_NULL matches the
// second and not the first.
std::optional<DocumentValue> wireField(const WireRow& row, const FieldPath& field) {
  if (field.isDocumentId()) return row.name;
  const DocumentValue* value = valueAt(*row.data, field);
  return value ? std::optional<DocumentValue>(*value) : std::nullopt;
}

// The kind is tested first, so numberValue() is dereferenced only for a double.
bool wireNaN(const DocumentValue& v) { return v.kind() == DocumentValue::Kind::doubleValue && std::isnan(*v.numberValue()); }

// Returns a reference into the given value, so that value has to outlive the use of the list. A
// missing, non-array or empty list is refused, as is one longer than the operator's limit.
const DocumentValue::Array& wireList(const DocumentValue& value, std::size_t most, const std::string& op) {
  const auto* list = value.arrayValue();
  if (!list || list->empty()) refuse(op + " needs a non-empty array value");
  if (list->size() > most) refuse(op + " takes at most " + std::to_string(most) + " values");
  return *list;
}

// Decides whether one row passes a filter, calling itself for the parts of a composite. Malformed
// filters do not count as "no match" but throw through refuse(), which handleFirestore turns into
// a 400.
bool wireHolds(const JSONValue& filter, const WireRow& row, const firebase::FirestoreNames& names) {
  if (const auto* composite = filter.member("compositeFilter")) {
    onlyKeys(*composite, {"op", "filters"}, "compositeFilter");
    const auto op = composite->string("op");
    const auto* list = composite->member("filters") ? composite->member("filters")->arrayValue() : nullptr;
    if (!list || list->empty() || (op != "AND" && op != "OR")) refuse("bad compositeFilter");
    for (const auto& f : *list) {
      const bool h = wireHolds(f, row, names);
      // The first part that settles the result ends the loop. Reaching the end means that no part
      // failed an AND, or that none held for an OR, so the return below is true for AND and false
      // for OR.
      if (op == "AND" && !h) return false;
      if (op == "OR" && h) return true;
    }
    return op == "AND";
  }
  if (const auto* unary = filter.member("unaryFilter")) {
    onlyKeys(*unary, {"op", "field"}, "unaryFilter");
    const auto value = wireField(row, parseFieldPath(*unary->member("field")->string("fieldPath")));
    const auto op = unary->string("op").value_or("");
    if (op == "IS_NULL") return value && value->isNull();
    if (op == "IS_NAN") return value && wireNaN(*value);
    // Each unary test, the negative ones included, needs the field to exist: a document without
    // the field matches neither IS_NULL nor IS_NOT_NULL.
    if (op == "IS_NOT_NULL") return value && !value->isNull();
    if (op == "IS_NOT_NAN") return value && !wireNaN(*value);
    refuse("bad unary op " + op);
  }
  const auto* field = filter.member("fieldFilter");
  if (!field) refuse("unknown filter " + filter.jsonString());
  onlyKeys(*field, {"field", "op", "value"}, "fieldFilter");
  const FieldPath path = parseFieldPath(*field->member("field")->string("fieldPath"));
  const DocumentValue operand = firebase::decodeFirestoreValue(*field->member("value"), names);
  const std::string op = field->string("op").value_or("");
  if (path.isDocumentId()) {
    // Document names compare as references, so a plain string such as an id is refused instead of
    // quietly matching nothing.
    const auto check = [&](const DocumentValue& v) {
      if (!v.referenceValue()) refuse("__name__ filter value must be a reference");
    };
    if (op == "IN" || op == "NOT_IN") {
      // The limit of 30 here serves both operators; for NOT_IN the tighter limit of 10 follows
      // when the operator itself is evaluated.
      for (const auto& v : wireList(operand, 30, op)) check(v);
    } else {
      check(operand);
    }
  }
  const auto value = wireField(row, path);
  const auto equal = [](const DocumentValue& a, const DocumentValue& b) { return compareDocumentValues(a, b) == 0; };
  // Range operators match only within one type. Integers and doubles count as one class, so 3 >
  // 2.5 holds, but the string "5" is neither below nor above 10. A missing field or a NaN on
  // either side gives false too, whatever the test.
  const auto range = [&](auto test) {
    if (!value) return false;
    const bool sameClass = (value->isNumber() && operand.isNumber()) || value->kind() == operand.kind();
    if (!sameClass || wireNaN(*value) || wireNaN(operand)) return false;
    return test(compareDocumentValues(*value, operand));
  };
  if (op == "EQUAL") return value && equal(*value, operand);
  // A document whose field is missing or null does not match an inequality, so x != 5 leaves out
  // {x: null} and {}. NOT_IN follows the same rule.
  if (op == "NOT_EQUAL") return value && !value->isNull() && !equal(*value, operand);
  if (op == "LESS_THAN") return range([](int c) { return c < 0; });
  if (op == "LESS_THAN_OR_EQUAL") return range([](int c) { return c <= 0; });
  if (op == "GREATER_THAN") return range([](int c) { return c > 0; });
  if (op == "GREATER_THAN_OR_EQUAL") return range([](int c) { return c >= 0; });
  if (op == "IN" || op == "NOT_IN") {
    const auto& list = wireList(operand, op == "IN" ? 30 : 10, op);
    const bool found = value && std::any_of(list.begin(), list.end(), [&](const DocumentValue& v) { return equal(*value, v); });
    return op == "IN" ? found : (value && !value->isNull() && !found);
  }
  if (op == "ARRAY_CONTAINS" || op == "ARRAY_CONTAINS_ANY") {
    const auto* array = value ? value->arrayValue() : nullptr;
    if (!array) {
      // The list is checked even though the row cannot match, so a bad operand is refused whether
      // or not this document holds an array.
      if (op == "ARRAY_CONTAINS_ANY") wireList(operand, 30, op);
      return false;
    }
    if (op == "ARRAY_CONTAINS")
      return std::any_of(array->begin(), array->end(), [&](const DocumentValue& e) { return equal(e, operand); });
    const auto& list = wireList(operand, 30, op);
    // Matches if the two lists share at least one element: [1, 2] against [2, 3] holds through 2.
    return std::any_of(array->begin(), array->end(), [&](const DocumentValue& e) {
      return std::any_of(list.begin(), list.end(), [&](const DocumentValue& v) { return equal(e, v); });
    });
  }
  refuse("bad field filter op " + op);
}

struct WireOrder {
  FieldPath field;
  bool descending;
};

}  // namespace

// Runs a structured query in stages: scope and filter, drop rows without the ordered fields, sort,
// apply cursors, then offset, then limit. Besides the answer it leaves the matched paths, in
// order, in lastMatches_, which handleFirestore reads straight afterwards for transactions and
// aggregations. The caller must hold mutex_ across both. A non-null count receives the number of
// matches.
JSONValue FakeFirebase::runQuery(const std::string& database, const std::optional<DocumentPath>& parent,
                                 const JSONValue& structured, std::size_t* count) {
  onlyKeys(structured, {"from", "where", "orderBy", "startAt", "endAt", "limit", "offset"}, "structuredQuery");
  const auto* from = structured.member("from");
  const auto collectionId = from && from->element(0) ? from->element(0)->string("collectionId") : std::nullopt;
  if (!collectionId) throw BackendError(BackendErrorCode::invalidArgument, "no from");
  onlyKeys(*from->element(0), {"collectionId", "allDescendants"}, "collection selector");
  const bool allDescendants = from->element(0)->flag("allDescendants").value_or(false);
  // Without a parent the collection is at the root; with one it lies directly below that document.
  const CollectionPath collection = parent ? parent->collection(*collectionId) : CollectionPath(*collectionId);
  // Directly in the collection, or (all descendants) in any collection of
  // the id below the parent.
  const auto inScope = [&](const DocumentPath& path) {
    if (!allDescendants) return path.parent() == collection;
    if (path.parent().id() != *collectionId) return false;
    if (!parent) return true;
    const auto& mine = parent->segments();
    const auto& theirs = path.segments();
    // The parent's segments must be a true prefix of the path. For parent rooms/a, rooms/a/msgs/1
    // is inside and rooms/b/msgs/1 is not; the greater length keeps the parent document itself
    // out.
    return theirs.size() > mine.size() && std::equal(mine.begin(), mine.end(), theirs.begin());
  };

  std::vector<WireOrder> orders;
  if (const auto* list = structured.member("orderBy")) {
    for (const auto& o : *list->arrayValue()) {
      onlyKeys(o, {"field", "direction"}, "order");
      // An order without a direction is ascending; any other spelling than the two names is
      // refused.
      const auto direction = o.string("direction").value_or("ASCENDING");
      if (direction != "ASCENDING" && direction != "DESCENDING") refuse("bad direction " + direction);
      orders.push_back({parseFieldPath(*o.member("field")->string("fieldPath")), direction == "DESCENDING"});
    }
  }
  // The service orders by name last, in the direction of the last order.
  if (orders.empty() || !orders.back().field.isDocumentId())
    orders.push_back({FieldPath::documentId(), !orders.empty() && orders.back().descending});

  std::vector<WireRow> rows;
  // Indexing creates an empty database entry when nothing was written yet, so querying a new
  // database gives no rows instead of failing.
  for (const auto& [path, doc] : databases_[database]) {
    if (!inScope(path)) continue;
    WireRow row{path, DocumentValue(DocumentReference{database, path.string()}), &doc.data};
    if (const auto* where = structured.member("where"); where && !wireHolds(*where, row, names_)) continue;
    // A document lacking any ordered field is left out of the result. The later code depends on
    // it: compareRows and cursorOrder dereference wireField for the same orders without checking.
    if (std::all_of(orders.begin(), orders.end(), [&](const WireOrder& o) { return wireField(row, o.field).has_value(); }))
      rows.push_back(std::move(row));
  }
  // Gives a negative, zero or positive result in query order. A descending order flips the sign of
  // its own field only, so mixed directions work.
  const auto compareRows = [&](const WireRow& a, const WireRow& b) {
    for (const auto& o : orders) {
      const int c = compareDocumentValues(*wireField(a, o.field), *wireField(b, o.field));
      if (c != 0) return o.descending ? -c : c;
    }
    return 0;
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const WireRow& a, const WireRow& b) { return compareRows(a, b) < 0; });

  // Places a row against a cursor: negative if the row comes before it, zero if level, positive if
  // after. Only as many orders are compared as the cursor has values. With age descending and a
  // cursor value of 30, age 40 compares as 1, flips to -1 and so lies before the cursor.
  const auto cursorOrder = [&](const WireRow& row, const JSONValue& cursor) {
    onlyKeys(cursor, {"values", "before"}, "cursor");
    const auto* values = cursor.member("values") ? cursor.member("values")->arrayValue() : nullptr;
    if (!values || values->empty()) refuse("a cursor needs values");
    if (values->size() > orders.size()) refuse("too many cursor values for the orders");
    for (std::size_t i = 0; i < values->size(); ++i) {
      const DocumentValue v = firebase::decodeFirestoreValue((*values)[i], names_);
      if (orders[i].field.isDocumentId()) {
        const auto* ref = v.referenceValue();
        // A reference of the right form but to another database or outside the queried scope is
        // refused, as comparing it would give a position without meaning.
        if (!ref || ref->database != database || !inScope(DocumentPath(ref->path)))
          refuse("a cursor's __name__ value must be a reference into the queried collection");
      }
      const int c = compareDocumentValues(*wireField(row, orders[i].field), v);
      if (c != 0) return orders[i].descending ? -c : c;
    }
    return 0;
  };
  std::vector<const WireRow*> matches;
  for (const auto& row : rows) {
    if (const auto* start = structured.member("startAt")) {
      const int c = cursorOrder(row, *start);
      // With "before" set the cursor sits ahead of level rows, so they are kept and only c < 0 is
      // skipped; without it the level rows are skipped as well. Over the values 1, 2, 3 and a
      // cursor at 2, that gives 2, 3 or just 3.
      if (start->flag("before").value_or(false) ? c < 0 : c <= 0) continue;
    }
    if (const auto* end = structured.member("endAt")) {
      const int c = cursorOrder(row, *end);
      // The mirror case: here "before" drops the level rows, so over 1, 2, 3 an end at 2 gives
      // only 1, and without the flag 1, 2.
      if (end->flag("before").value_or(false) ? c >= 0 : c > 0) continue;
    }
    matches.push_back(&row);
  }
  const auto offset = static_cast<std::size_t>(std::max<std::int64_t>(0, structured.integer("offset").value_or(0)));
  // Capped at the number of matches, so an offset past the end empties the list rather than
  // erasing beyond it. A negative offset has been raised to 0 above.
  matches.erase(matches.begin(), matches.begin() + static_cast<std::ptrdiff_t>(std::min(offset, matches.size())));
  // The limit applies to what the offset left: 10 matches with offset 3 and limit 5 leave 5. No
  // limit keeps the rest, and a limit of 0 keeps nothing.
  if (const auto limit = structured.integer("limit")) {
    if (*limit < 0) refuse("negative limit");
    if (matches.size() > static_cast<std::size_t>(*limit)) matches.resize(static_cast<std::size_t>(*limit));
  }
  // Taken after offset and limit, so a count aggregation over a limited query counts at most the
  // limit.
  if (count) *count = matches.size();
  lastMatches_.clear();
  JSONValue::Array out;
  for (const WireRow* m : matches) {
    const auto& doc = databases_[database].at(m->path);
    lastMatches_.push_back(m->path);
    out.push_back(JSONValue::object({{"document", documentJson(database, m->path, doc)}, {"readTime", lastTime_.rfc3339()}}));
  }
  // An empty result is still one element, with a readTime and no document, so clients must accept
  // elements that carry no document.
  if (out.empty()) out.push_back(JSONValue::object({{"readTime", lastTime_.rfc3339()}}));
  return JSONValue(std::move(out));
}

void FakeFirebase::handleFirestore(const LoopbackRequest& request, LoopbackResponseWriter& out) {
  // /v1/projects/<p>/databases/<db>/documents[/...][:op]
  auto raw = split(std::string_view(request.path).substr(4), '/');
  std::string op;
  // Only the last segment can carry an operation: "documents:commit" becomes the segment
  // "documents" and the operation "commit". Without a colon op stays empty, which marks a plain
  // document request.
  if (const auto colon = raw.back().find(':'); colon != std::string::npos) {
    op = raw.back().substr(colon + 1);
    raw.back() = raw.back().substr(0, colon);
  }
  std::vector<std::string> segments;
  for (const auto& s : raw) {
    // The official clients leave RFC 3986 path characters as they are
    // ("(default)", not "%28default%29"); a path in any other spelling is
    // not what the service sees from them.
    const std::string decoded = percentDecodePath(s);
    // Encoding the decoded text again must give back exactly what was sent. A segment that decodes
    // well but is spelled differently therefore fails.
    if (firebase::percentEncodePathSegment(decoded) != s)
      return sendError(out, 400, "INVALID_ARGUMENT", "path segment not in the clients' encoding: " + s);
    segments.push_back(decoded);
  }
  if (segments.size() < 5 || segments[0] != "projects" || segments[1] != kProject || segments[2] != "databases" ||
      segments[4] != "documents" || !isValidDatabaseName(segments[3]))
    return sendError(out, 400, "INVALID_ARGUMENT", "bad resource name " + request.path);
  const std::string database = segments[3];
  {
    std::lock_guard lock(mutex_);
    // Comes before the lookup, so that in on-demand mode the first request to a database already
    // finds it.
    if (databasesOnDemand_) knownDatabases_.insert(database);
    if (!knownDatabases_.count(database))
      return sendError(out, 404, "NOT_FOUND",
                       "The database (" + database + ") does not exist for project " + kProject +
                           " Please visit the console to add a Cloud Firestore database.");
  }
  if (database != "(default)") {
    // Named databases need the routing header in exactly this form and order; requests to
    // "(default)" are not checked for it.
    const std::string expected = std::string("project_id=") + kProject + "&database_id=" + database;
    if (request.header("x-goog-request-params") != expected)
      return sendError(out, 400, "INVALID_ARGUMENT", "missing or wrong x-goog-request-params routing header");
  }
  std::vector<std::string> rest(segments.begin() + 5, segments.end());
  for (const auto& s : rest)
    if (!isValidId(s)) return sendError(out, 400, "INVALID_ARGUMENT", "bad id");

  // Held to the end of the request, answers included. This makes a commit's conflict check and its
  // writes one step, and keeps lastMatches_ belonging to the query just run.
  std::lock_guard lock(mutex_);
  // Whatever is thrown below, be it refuse(), a JSON error or a bad path, becomes a 400 in the
  // catch. Answers are sent as the last step of a branch, so a failure while computing one has not
  // sent anything yet.
  try {
    if (request.method == "GET" && op.empty()) {
      const DocumentPath path = DocumentPath::fromSegments(rest);
      auto& db = databases_[database];
      const auto it = db.find(path);
      if (const auto txn = queryParam(request.query, "transaction")) {
        // The version read is stored before the 404 below, with no value for a missing document.
        // That makes absence a read too: if another client creates the document meanwhile, the
        // commit finds a conflict.
        transactions_[*txn][database + "|" + path.string()] =
            it == db.end() ? std::nullopt : std::optional<Timestamp>(it->second.updateTime);
      }
      if (it == db.end()) return sendError(out, 404, "NOT_FOUND", "No document " + path.string());
      out.sendResponse(200, kJson, documentJson(database, path, it->second).jsonString());
      return;
    }
    const JSONValue body = request.body.empty() ? JSONValue::object() : JSONValue::parse(request.body);
    if (op == "batchGet") {
      if (!rest.empty()) return sendError(out, 400, "INVALID_ARGUMENT", "batchGet on a document");
      auto& db = databases_[database];
      const auto txn = body.string("transaction");
      if (txn && !transactions_.count(*txn)) return sendError(out, 400, "INVALID_ARGUMENT", "unknown transaction");
      JSONValue::Array answers;
      for (const auto& name : *body.member("documents")->arrayValue()) {
        // Names are full resource names and carry their own database, which must be the one in the
        // URL.
        auto [named, path] = names_.parseDocument(*name.stringValue());
        if (named != database) return sendError(out, 400, "INVALID_ARGUMENT", "document of another database");
        const auto it = db.find(path);
        if (txn)
          transactions_[*txn][database + "|" + path.string()] =
              it == db.end() ? std::nullopt : std::optional<Timestamp>(it->second.updateTime);
        if (it == db.end()) {
          // A missing document is an entry of its own in a successful answer, unlike the single
          // GET with its 404. Answers keep the order of the request.
          answers.push_back(JSONValue::object({{"missing", *name.stringValue()}, {"readTime", lastTime_.rfc3339()}}));
        } else {
          answers.push_back(
              JSONValue::object({{"found", documentJson(database, path, it->second)}, {"readTime", lastTime_.rfc3339()}}));
        }
      }
      out.sendResponse(200, kJson, JSONValue(std::move(answers)).jsonString());
      return;
    }
    if (op == "runQuery" || op == "runAggregationQuery") {
      std::optional<DocumentPath> parent;
      if (!rest.empty()) parent = DocumentPath::fromSegments(rest);
      if (op == "runQuery") {
        onlyKeys(body, {"structuredQuery", "transaction"}, "runQuery");
        const auto txn = body.string("transaction");
        // Unlike a lookup with [], count() does not create the transaction, so an id that was
        // never begun, or is already spent, is refused before the query runs.
        if (txn && !transactions_.count(*txn)) return sendError(out, 400, "INVALID_ARGUMENT", "unknown transaction");
        const JSONValue answer = runQuery(database, parent, *body.member("structuredQuery"), nullptr);
        // A query in a transaction reads its documents as batchGet does.
        if (txn)
          for (const auto& path : lastMatches_)
            transactions_[*txn][database + "|" + path.string()] = databases_[database].at(path).updateTime;
        out.sendResponse(200, kJson, answer.jsonString());
      } else {
        const JSONValue& aggregation = *body.member("structuredAggregationQuery");
        onlyKeys(aggregation, {"structuredQuery", "aggregations"}, "structuredAggregationQuery");
        std::size_t n = 0;
        // The returned documents are not used: only n and the paths left in lastMatches_ matter
        // for the aggregations.
        runQuery(database, parent, *aggregation.member("structuredQuery"), &n);
        JSONValue fields = JSONValue::object();
        for (const auto& a : *aggregation.member("aggregations")->arrayValue()) {
          onlyKeys(a, {"alias", "count", "sum", "avg"}, "aggregation");
          const auto alias = a.string("alias");
          if (!alias) refuse("an aggregation needs an alias");
          if (a.member("count")) {
            // 64-bit integers travel as decimal strings in this JSON form, since a JSON number may
            // lose digits.
            fields[*alias] = JSONValue::object({{"integerValue", std::to_string(n)}});
            continue;
          }
          const JSONValue* spec = a.member("sum") ? a.member("sum") : a.member("avg");
          if (!spec) refuse("unknown aggregation");
          const FieldPath field = parseFieldPath(*spec->member("field")->string("fieldPath"));
          // Two totals run side by side because the result's type depends on the values. Integers
          // alone give an exact integer sum, while a single double makes the sum a double: 1 and 2
          // give "3", 1 and 2.5 give 3.5.
          std::int64_t integers = 0;
          double total = 0;
          bool anyDouble = false;
          std::size_t numbers = 0;
          for (const auto& path : lastMatches_) {
            const DocumentValue* v = valueAt(databases_[database].at(path).data, field);
            // Documents where the field is missing or not a number are passed over and do not
            // enter the average's divisor: 4, "x" and 2 average to 3.
            if (!v || !v->isNumber()) continue;
            ++numbers;
            total += *v->numberValue();
            if (const auto i = v->integerValue()) integers += *i;
            else anyDouble = true;
          }
          // With no numeric value at all, the sum is the integer 0 but the average is null, as
          // there is nothing to divide by.
          if (a.member("sum"))
            fields[*alias] = anyDouble ? JSONValue::object({{"doubleValue", total}})
                                       : JSONValue::object({{"integerValue", std::to_string(integers)}});
          else
            fields[*alias] = numbers ? JSONValue::object({{"doubleValue", total / static_cast<double>(numbers)}})
                                     : JSONValue::object({{"nullValue", nullptr}});
        }
        const JSONValue answer = JSONValue::array(
            {JSONValue::object({{"result", JSONValue::object({{"aggregateFields", fields}})}, {"readTime", lastTime_.rfc3339()}})});
        out.sendResponse(200, kJson, answer.jsonString());
      }
      return;
    }
    if (op == "beginTransaction") {
      const std::string id = firebase::base64Encode("txn-" + std::to_string(++counter_));
      // The bare lookup creates an entry with no reads yet. It has to exist because batchGet,
      // runQuery and commit refuse an id they cannot find.
      transactions_[id];
      out.sendResponse(200, kJson, JSONValue::object({{"transaction", id}}).jsonString());
      return;
    }
    if (op == "rollback") {
      // Erasing an unknown or missing id does nothing, so a rollback succeeds also after the
      // transaction is gone.
      transactions_.erase(body.string("transaction").value_or(""));
      out.sendResponse(200, kJson, "{}");
      return;
    }
    if (op != "commit") return sendError(out, 404, "NOT_FOUND", "unknown operation " + op);

    if (const auto txn = body.string("transaction")) {
      const auto it = transactions_.find(*txn);
      if (it == transactions_.end()) return sendError(out, 400, "INVALID_ARGUMENT", "unknown transaction");
      // The reads are copied and the entry erased before the check, so the id is spent whichever
      // way the commit ends. After a conflict the client has to begin a new transaction, as the
      // old id is now unknown.
      const auto reads = it->second;
      transactions_.erase(it);
      for (const auto& [key, version] : reads) {
        // Keys are "database|path". Cutting at the first bar leaves any later bar to the document
        // path.
        const auto bar = key.find('|');
        auto& db = databases_[key.substr(0, bar)];
        const auto doc = db.find(DocumentPath(key.substr(bar + 1)));
        const std::optional<Timestamp> now =
            doc == db.end() ? std::nullopt : std::optional<Timestamp>(doc->second.updateTime);
        // Versions are optional times, so still missing equals missing, while created, deleted or
        // rewritten since the read counts as a conflict. Each is found because nextTime never
        // repeats a time.
        if (now != version) return sendError(out, 409, "ABORTED", "Transaction lost a conflict.");
      }
    }
    // Writes go to this copy. An early return or an exception in a later write drops it, so a
    // commit takes effect as a whole or not at all.
    auto staged = databases_;
    // One time serves the entire commit: it becomes the updateTime of the documents written and
    // the value of REQUEST_TIME transforms.
    const Timestamp commitTime = nextTime();
    JSONValue::Array results;
    for (const auto& write : *body.member("writes")->arrayValue()) {
      if (const auto name = write.string("delete")) {
        auto [db, path] = names_.parseDocument(*name);
        // Deleting a document that does not exist changes nothing and still reports a result,
        // which keeps one result per write.
        staged[db].erase(path);
        results.push_back(JSONValue::object({{"updateTime", commitTime.rfc3339()}}));
        continue;
      }
      const JSONValue& update = *write.member("update");
      auto [db, path] = names_.parseDocument(*update.string("name"));
      auto& docs = staged[db];
      const auto existing = docs.find(path);
      // The lookup was made in the staged copy, so a condition sees the commit's earlier writes: a
      // second create of one path in the same commit fails with ALREADY_EXISTS.
      if (const auto* pre = write.member("currentDocument")) {
        const bool mustExist = *pre->flag("exists");
        if (mustExist && existing == docs.end()) return sendError(out, 404, "NOT_FOUND", "No document to update: " + path.string());
        if (!mustExist && existing != docs.end()) return sendError(out, 409, "ALREADY_EXISTS", "Document already exists: " + path.string());
      }
      const DocumentData fields = firebase::decodeFirestoreFields(update.member("fields"), names_);
      // A new document gets the commit time as its createTime; an existing one keeps its own, even
      // when its content is replaced completely.
      StoredDocument doc = existing == docs.end() ? StoredDocument{{}, commitTime, commitTime} : existing->second;
      if (const auto* mask = write.member("updateMask")) {
        if (const auto* paths = mask->member("fieldPaths")) {
          // With a mask only the listed fields change, and a listed field absent from the update
          // is deleted. Take {a: 1, b: 2}, the mask a, b and the update {a: 5}: the result is {a:
          // 5}. A mask without paths changes no field, which leaves the work to the transforms.
          for (const auto& p : *paths->arrayValue()) {
            const FieldPath field = parseFieldPath(*p.stringValue());
            const DocumentValue* v = valueAt(fields, field);
            setAt(doc.data, field, v ? std::optional<DocumentValue>(*v) : std::nullopt);
          }
        }
      } else {
        // Without a mask the update is the whole new content, and fields it does not name
        // disappear.
        doc.data = fields;
      }
      // The mask's paths, then apart the transforms' (which run after the
      // update, also on a field inside one the mask writes).
      std::vector<FieldPath> written;
      std::vector<FieldPath> transformed;
      if (const auto* mask = write.member("updateMask"); mask && mask->member("fieldPaths"))
        for (const auto& p : *mask->member("fieldPaths")->arrayValue()) written.push_back(parseFieldPath(*p.stringValue()));
      if (const auto* transforms = write.member("updateTransforms")) {
        for (const auto& t : *transforms->arrayValue()) {
          onlyKeys(t, {"fieldPath", "setToServerValue", "increment", "appendMissingElements", "removeAllFromArray"},
                   "fieldTransform");
          // The two members are the field's path and one operation. onlyKeys has limited the
          // names, so the branches below can test for the operation one after another.
          if (t.objectValue()->size() != 2) refuse("a field transform names one change");
          const FieldPath field = parseFieldPath(*t.string("fieldPath"));
          transformed.push_back(field);
          // Read from doc.data after the update and earlier transforms, so each transform builds
          // on the result so far. The pointer leads into doc.data, hence the branches finish their
          // result before calling setAt.
          const DocumentValue* current = valueAt(doc.data, field);
          const auto equal = [](const DocumentValue& a, const DocumentValue& b) { return compareDocumentValues(a, b) == 0; };
          if (t.member("setToServerValue")) {
            if (t.string("setToServerValue") != "REQUEST_TIME") refuse("unsupported server value");
            setAt(doc.data, field, DocumentValue(commitTime));
          } else if (const auto* by = t.member("increment")) {
            const DocumentValue operand = firebase::decodeFirestoreValue(*by, names_);
            if (!operand.isNumber()) refuse("increment needs a number");
            // If the field is missing or holds no number, the operand itself becomes the value:
            // incrementing "x" by 3 gives 3.
            DocumentValue result = operand;
            if (current && current->isNumber()) {
              // Two integers add as integers and stop at the 64-bit limits instead of wrapping:
              // the maximum plus 1 stays the maximum. Overflow needs both operands of the same
              // sign, so the operand's sign tells which limit applies. If either side is a double,
              // the result is a double.
              std::int64_t sum = 0;
              if (current->integerValue() && operand.integerValue())
                result = __builtin_add_overflow(*current->integerValue(), *operand.integerValue(), &sum)
                             ? DocumentValue(*operand.integerValue() > 0 ? std::numeric_limits<std::int64_t>::max()
                                                                         : std::numeric_limits<std::int64_t>::min())
                             : DocumentValue(sum);
              else
                result = DocumentValue(*current->numberValue() + *operand.numberValue());
            }
            setAt(doc.data, field, result);
          } else {
            const bool append = t.member("appendMissingElements") != nullptr;
            const JSONValue& list = *(append ? t.member("appendMissingElements") : t.member("removeAllFromArray"));
            onlyKeys(list, {"values"}, "array transform");
            // The transform sends a bare list of values; wrapping it as an arrayValue lets the
            // ordinary decoder read it.
            const DocumentValue elements = firebase::decodeFirestoreValue(JSONValue::object({{"arrayValue", list}}), names_);
            // Starts from a copy of the current array, or from an empty one if the field is
            // missing or of another type.
            DocumentValue::Array result = current && current->arrayValue() ? *current->arrayValue() : DocumentValue::Array{};
            for (const auto& e : *elements.arrayValue()) {
              // Checked anew for each element against the growing result, so [1, 2] with 2, 3, 3
              // appended gives [1, 2, 3]. Removal takes out every equal element, not just the
              // first: [1, 2, 2] without 2 leaves [1].
              const bool present = std::any_of(result.begin(), result.end(), [&](const DocumentValue& r) { return equal(r, e); });
              if (append && !present) result.push_back(e);
              if (!append) std::erase_if(result, [&](const DocumentValue& r) { return equal(r, e); });
            }
            setAt(doc.data, field, DocumentValue(std::move(result)));
          }
        }
      }
      // The service refuses one path named twice, or inside another, in the
      // mask or among the transforms.
      for (const auto* paths : {&written, &transformed})
        for (std::size_t i = 0; i < paths->size(); ++i)
          for (std::size_t j = 0; j < i; ++j) {
            // Two paths conflict if they agree over the length of the shorter one. a.b and a.b.c
            // agree in both of two segments and conflict; a.b and a.c do not. Running this after
            // the changes does no harm, because refuse() abandons the staged copy.
            const auto& x = (*paths)[i].segments();
            const auto& y = (*paths)[j].segments();
            const std::size_t n = std::min(x.size(), y.size());
            if (std::equal(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n), y.begin()))
              refuse("Field paths " + (*paths)[j].string() + " and " + (*paths)[i].string() + " conflict.");
          }
      doc.updateTime = commitTime;
      docs[path] = std::move(doc);
      results.push_back(JSONValue::object({{"updateTime", commitTime.rfc3339()}}));
    }
    // The one place where a commit becomes visible, reached only after the last write has passed
    // its checks.
    databases_ = std::move(staged);
    out.sendResponse(200, kJson,
                     JSONValue::object({{"writeResults", JSONValue(std::move(results))}, {"commitTime", commitTime.rfc3339()}})
                         .jsonString());
  } catch (const std::exception& e) {
    sendError(out, 400, "INVALID_ARGUMENT", e.what());
  }
}

// ---- Auth -----------------------------------------------------------------

JSONValue FakeFirebase::issueTokens(const Account& account) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // Custom claims go in first and the standard ones are written over them, so a custom "sub"
  // cannot replace the account's uid.
  JSONValue claims = account.claims.isObject() ? account.claims : JSONValue::object();
  claims["iss"] = std::string("https://securetoken.google.com/") + kProject;
  claims["aud"] = kProject;
  claims["sub"] = account.uid;
  claims["user_id"] = account.uid;
  claims["iat"] = now;
  claims["exp"] = now + 3600;
  if (account.email) {
    claims["email"] = *account.email;
    claims["email_verified"] = account.emailVerified;
  }
  // Three parts joined by dots, as in a JWT. handleAuth takes the middle one as the claims and
  // does not use the last, so the shape matters: both dots must be there.
  const std::string idToken = base64Url(R"({"alg":"none","typ":"JWT"})") + "." + base64Url(claims.jsonString()) + ".fake";
  const std::string refreshToken = "rt-" + std::to_string(++counter_);
  // The token endpoint finds the account through this entry. Refreshing adds a new entry and
  // leaves the old one, so an earlier refresh token goes on working.
  refreshTokens_[refreshToken] = account;
  JSONValue answer = JSONValue::object(
      {{"idToken", idToken}, {"refreshToken", refreshToken}, {"expiresIn", "3600"}, {"localId", account.uid}});
  if (account.email) answer["email"] = *account.email;
  return answer;
}

void FakeFirebase::handleAuth(const LoopbackRequest& request, LoopbackResponseWriter& out) {
  if (queryParam(request.query, "key") != std::string(kApiKey))
    return sendError(out, 400, "INVALID_ARGUMENT", "API key not valid.");
  std::lock_guard lock(mutex_);
  const auto fail = [&](const char* message) { sendError(out, 400, "INVALID_ARGUMENT", message); };
  if (request.path == "/securetoken.googleapis.com/v1/token") {
    // This endpoint takes a form-encoded body, not JSON, so it is handled before the JSON parsing
    // below. Its answer also uses names with underscores, where the others use idToken and
    // refreshToken.
    const auto token = queryParam(request.body, "refresh_token");
    const auto it = token ? refreshTokens_.find(*token) : refreshTokens_.end();
    if (queryParam(request.body, "grant_type") != "refresh_token" || it == refreshTokens_.end())
      return fail("INVALID_REFRESH_TOKEN");
    const auto issued = issueTokens(it->second);
    out.sendResponse(200, kJson,
                     JSONValue::object({{"id_token", *issued.string("idToken")},
                                        {"refresh_token", *issued.string("refreshToken")},
                                        {"expires_in", "3600"},
                                        {"user_id", it->second.uid}})
                         .jsonString());
    return;
  }
  const auto body = JSONValue::tryParse(request.body);
  if (!body) return fail("INVALID_JSON");
  // Keeps what follows "accounts:", nine characters long. If that text is absent, npos + 9 wraps
  // to 8, and the rest of the path from there matches no endpoint and ends in the 404.
  const std::string endpoint = request.path.substr(request.path.find("accounts:") + 9);
  if (endpoint == "signInWithCustomToken") {
    const auto token = body->string("token").value_or("");
    const auto dot = token.find('.');
    // The dot is tested first because the substr calls need its position. Only a token whose hash
    // matches reaches the decoding below, so the payload has the members customToken wrote and
    // they are dereferenced unchecked.
    if (dot == std::string::npos || core::sha256Hex(std::string(kTokenSecret) + token.substr(0, dot)) != token.substr(dot + 1))
      return fail("INVALID_CUSTOM_TOKEN");
    const auto payload = JSONValue::parse(*firebase::base64Decode(token.substr(0, dot)));
    // The account goes into the issued tokens but not into accountsByEmail_. A later lookup
    // therefore finds just the uid from the ID token, with no email and no providers.
    Account account{*payload.string("uid"), std::nullopt, std::nullopt, *payload.member("claims")};
    out.sendResponse(200, kJson, issueTokens(account).jsonString());
  } else if (endpoint == "signUp") {
    const auto email = body->string("email").value_or("");
    const auto password = body->string("password").value_or("");
    if (email.find('@') == std::string::npos) return fail("INVALID_EMAIL");
    if (password.size() < 6) return fail("WEAK_PASSWORD : Password should be at least 6 characters");
    if (accountsByEmail_.count(email)) return fail("EMAIL_EXISTS");
    // The number comes from the counter also used for transactions, refresh tokens and uploads, so
    // uids are unique but not consecutive: the sign-up's own refresh token takes the next number.
    Account account{"user-" + std::to_string(++counter_), email, password, JSONValue::object()};
    accountsByEmail_[email] = account;
    out.sendResponse(200, kJson, issueTokens(account).jsonString());
  } else if (endpoint == "sendOobCode") {
    // Recorded before any check, so tests see refused requests as well.
    oobRequests_.push_back(*body);
    const auto type = body->string("requestType").value_or("");
    if (type == "PASSWORD_RESET") {
      const auto email = body->string("email").value_or("");
      if (email.empty()) return fail("MISSING_EMAIL");
      out.sendResponse(200, kJson, JSONValue::object({{"email", email}}).jsonString());
    } else if (type == "VERIFY_EMAIL") {
      if (body->string("idToken").value_or("").empty()) return fail("INVALID_ID_TOKEN");
      out.sendResponse(200, kJson, JSONValue::object({{"email", "someone@example.org"}}).jsonString());
    } else {
      fail("INVALID_REQ_TYPE");
    }
  } else if (endpoint == "lookup" || endpoint == "update") {
    // The caller is the subject of its ID token.
    const auto idToken = body->string("idToken").value_or("");
    const auto first = idToken.find('.'), second = idToken.rfind('.');
    // The claims lie between the first and the last dot. With one dot both positions are equal,
    // and with none both are npos, so such a token yields no payload and ends as INVALID_ID_TOKEN.
    const auto payload = first != second ? firebase::base64Decode(idToken.substr(first + 1, second - first - 1)) : std::nullopt;
    const auto claims = payload ? JSONValue::tryParse(*payload) : std::nullopt;
    const auto uid = claims ? claims->string("sub") : std::nullopt;
    if (!uid) return fail("INVALID_ID_TOKEN");
    Account* account = nullptr;
    // The map is keyed by email, so finding a uid takes a scan. The pointer stays null for users
    // who signed in with a custom token.
    for (auto& [email, a] : accountsByEmail_)
      if (a.uid == *uid) account = &a;
    if (endpoint == "update") {
      // Fields beyond these four are refused, so a client that sends something unexpected gets an
      // error instead of having it ignored.
      for (const auto& [key, value] : *body->objectValue())
        if (key != "idToken" && key != "password" && key != "deleteProvider" && key != "returnSecureToken")
          return fail("INVALID_ARGUMENT : unknown field");
      if (!account) return fail(body->member("deleteProvider") ? "NO_SUCH_PROVIDER" : "USER_NOT_FOUND");
      if (const auto password = body->string("password")) {
        if (password->size() < 6) return fail("WEAK_PASSWORD : Password should be at least 6 characters");
        account->password = *password;
      }
      if (const auto* providers = body->member("deleteProvider")) {
        for (const auto& p : *providers->arrayValue()) {
          // "password" is the one provider an account can have here, and only while its password
          // is set. Unlinking it a second time therefore fails with NO_SUCH_PROVIDER.
          if (p.stringValue() && *p.stringValue() == "password" && account->password) account->password.reset();
          else return fail("NO_SUCH_PROVIDER");
        }
      }
      JSONValue answer = body->flag("returnSecureToken").value_or(false) ? issueTokens(*account) : JSONValue::object();
      answer["localId"] = account->uid;
      out.sendResponse(200, kJson, answer.jsonString());
      return;
    }
    // The answer starts from the token's uid alone, so a user without a stored account still gets
    // a valid record with an empty provider list.
    JSONValue user = JSONValue::object({{"localId", *uid}, {"providerUserInfo", JSONValue::array()}});
    if (account) {
      user["email"] = *account->email;
      user["emailVerified"] = account->emailVerified;
      // The provider is listed only while a password exists, so a lookup after deleteProvider
      // shows it gone.
      if (account->password)
        user["providerUserInfo"] = JSONValue::array(
            {JSONValue::object({{"providerId", "password"}, {"rawId", *account->email}, {"email", *account->email}})});
    }
    out.sendResponse(200, kJson, JSONValue::object({{"users", JSONValue::array({user})}}).jsonString());
  } else if (endpoint == "signInWithPassword") {
    const auto it = accountsByEmail_.find(body->string("email").value_or(""));
    if (it == accountsByEmail_.end() || it->second.password != body->string("password"))
      return fail("INVALID_LOGIN_CREDENTIALS");
    out.sendResponse(200, kJson, issueTokens(it->second).jsonString());
  } else {
    sendError(out, 404, "NOT_FOUND", "unknown endpoint");
  }
}

// ---- Storage --------------------------------------------------------------

JSONValue FakeFirebase::objectJson(const std::string& name, const StoredObject& object) const {
  // The size is a string, like other 64-bit values in this JSON. downloadTokens is a
  // comma-separated list of two, so a client has to pick one; the first comes from the object's
  // name and thus stays the same when the content is replaced.
  JSONValue meta = JSONValue::object({{"name", name},
                                      {"bucket", kBucket},
                                      {"size", std::to_string(object.bytes.size())},
                                      {"contentType", object.contentType},
                                      {"updated", object.updated.rfc3339()},
                                      {"downloadTokens", "tok-" + core::sha256Hex(name).substr(0, 12) + ",second"}});
  // Custom metadata is left out when none was given, as the stored value is then not an object.
  if (object.metadata.isObject()) meta["metadata"] = object.metadata;
  return meta;
}

void FakeFirebase::handleStorage(const LoopbackRequest& request, LoopbackResponseWriter& out) {
  const std::string prefix = std::string("/v0/b/") + kBucket + "/o";
  if (request.path.rfind(prefix, 0) != 0) return sendError(out, 404, "NOT_FOUND", "no bucket");
  std::lock_guard lock(mutex_);
  if (request.method == "POST" && request.path == prefix) {
    const auto name = queryParam(request.query, "name");
    if (!name || !isValidObjectPath(*name)) return sendError(out, 400, "INVALID_ARGUMENT", "bad name");
    const auto protocol = request.header("X-Goog-Upload-Protocol").value_or("");
    if (protocol == "resumable") {
      if (request.header("X-Goog-Upload-Command") != "start") return sendError(out, 400, "INVALID_ARGUMENT", "no start");
      if (!request.header("Content-Type").value_or("").starts_with("application/json"))
        return sendError(out, 400, "INVALID_ARGUMENT", "the start request carries the metadata as JSON");
      const auto declared = request.header("X-Goog-Upload-Header-Content-Length").value_or("");
      // Checked for digits only because std::stoull would also accept leading spaces or a sign.
      if (declared.empty() || declared.find_first_not_of("0123456789") != std::string::npos)
        return sendError(out, 400, "INVALID_ARGUMENT", "no X-Goog-Upload-Header-Content-Length");
      const auto meta = JSONValue::parse(request.body);
      if (meta.string("name") != *name) return sendError(out, 400, "INVALID_ARGUMENT", "metadata names another object");
      const std::string id = "s" + std::to_string(++counter_);
      // The session keeps the name, type, metadata and declared length, since the later chunk
      // requests carry only bytes and an offset. The path /upload/s<n> returned below leads back
      // to it through handleUpload.
      uploads_[id] = UploadSession{*name, request.header("X-Goog-Upload-Header-Content-Type").value_or(""),
                                   meta.member("metadata") ? *meta.member("metadata") : JSONValue(), "",
                                   static_cast<std::size_t>(std::stoull(declared))};
      out.sendResponse(200, {{"X-Goog-Upload-URL", server_.url("/upload/" + id)}, {"X-Goog-Upload-Status", "active"}});
      return;
    }
    // multipart/related; boundary=...
    const auto type = request.header("Content-Type").value_or("");
    const auto at = type.find("boundary=");
    if (protocol != "multipart" || at == std::string::npos) return sendError(out, 400, "INVALID_ARGUMENT", "not multipart");
    // Takes the rest of the header as the boundary, so it has to be the last parameter and written
    // without quotes.
    const std::string delimiter = "--" + type.substr(at + 9);
    const auto& body = request.body;
    // The body is two parts: delimiter, headers, blank line, JSON metadata, then delimiter,
    // headers, blank line, bytes, then the closing delimiter. Each "+ 4" steps over the blank
    // line's CR LF CR LF.
    const auto metaStart = body.find("\r\n\r\n") + 4;
    const auto metaEnd = body.find("\r\n" + delimiter, metaStart);
    // Steps over the line break before the delimiter, the delimiter and the line break after it, 2
    // + its length + 2, to reach the second part's headers.
    const auto dataHead = metaEnd + 2 + delimiter.size() + 2;
    const auto dataStart = body.find("\r\n\r\n", dataHead) + 4;
    // Searched from the end, so the same characters inside the uploaded bytes do not cut the
    // object short.
    const auto dataEnd = body.rfind("\r\n" + delimiter + "--");
    const auto meta = JSONValue::parse(body.substr(metaStart, metaEnd - metaStart));
    StoredObject object{body.substr(dataStart, dataEnd - dataStart), meta.string("contentType").value_or(""),
                        meta.member("metadata") ? *meta.member("metadata") : JSONValue(), nextTime()};
    objects_[*name] = object;
    out.sendResponse(200, kJson, objectJson(*name, object).jsonString());
    return;
  }
  if (request.method == "GET" && request.path == prefix) {
    // A listing, as the service pages it: prefixes and items by name.
    std::vector<std::string> paths;
    for (const auto& [path, object] : objects_) paths.push_back(path);
    const std::string folderPrefix = queryParam(request.query, "prefix").value_or("");
    if (queryParam(request.query, "delimiter") != "/" || (!folderPrefix.empty() && !folderPrefix.ends_with('/')))
      return sendError(out, 400, "INVALID_ARGUMENT", "a listing needs delimiter=/ and a folder prefix");
    ListOptions options;
    if (const auto most = queryParam(request.query, "maxResults")) options.maxResults = std::stoi(*most);
    if (const auto token = queryParam(request.query, "pageToken")) options.pageToken = *token;
    // The wire's prefix ends in a slash and listLevel is given the folder without it: "photos/"
    // becomes "photos", and the root stays empty.
    const auto level = listLevel(paths, folderPrefix.empty() ? "" : folderPrefix.substr(0, folderPrefix.size() - 1), options);
    JSONValue::Array items, prefixes;
    for (const auto& item : level.items) items.push_back(JSONValue::object({{"name", item}, {"bucket", kBucket}}));
    for (const auto& p : level.prefixes) prefixes.emplace_back(p);
    JSONValue answer = JSONValue::object({{"prefixes", JSONValue(std::move(prefixes))}, {"items", JSONValue(std::move(items))}});
    // Present only when more pages follow, so its absence ends a client's paging loop.
    if (level.nextPageToken) answer["nextPageToken"] = *level.nextPageToken;
    out.sendResponse(200, kJson, answer.jsonString());
    return;
  }
  const std::string name = percentDecode(std::string_view(request.path).substr(prefix.size() + 1));
  const auto it = objects_.find(name);
  if (it == objects_.end()) return sendError(out, 404, "NOT_FOUND", "No such object: " + name);
  if (request.method == "DELETE") {
    objects_.erase(it);
    out.sendResponse(204);
  } else if (queryParam(request.query, "alt") == "media") {
    out.sendResponse(200, {{"Content-Type", it->second.contentType}}, it->second.bytes);
  } else {
    out.sendResponse(200, kJson, objectJson(name, it->second).jsonString());
  }
}

// Counts sessions that were started but neither finalized nor cancelled, so a test can see whether
// a client left one behind. A refused chunk does not close its session.
std::size_t FakeFirebase::openUploads() const {
  std::lock_guard lock(mutex_);
  return uploads_.size();
}

void FakeFirebase::handleUpload(const LoopbackRequest& request, LoopbackResponseWriter& out) {
  std::lock_guard lock(mutex_);
  // "/upload/" is eight characters long; the rest is the id handed out when the session started.
  const std::string id = request.path.substr(8);
  const auto it = uploads_.find(id);
  if (it == uploads_.end()) return sendError(out, 404, "NOT_FOUND", "no such upload");
  const auto command = request.header("X-Goog-Upload-Command").value_or("");
  // Handled before the header checks, so a cancel needs neither the protocol nor an offset header.
  if (command == "cancel") {
    uploads_.erase(it);
    out.sendResponse(200);
    return;
  }
  if (request.header("X-Goog-Upload-Protocol") != "resumable")
    return sendError(out, 400, "INVALID_ARGUMENT", "not a resumable upload request");
  if (command != "upload" && command != "upload, finalize")
    return sendError(out, 400, "INVALID_ARGUMENT", "unknown upload command");
  // The offset must equal the bytes received so far, so a chunk sent twice or one that skips ahead
  // is refused.
  if (request.header("X-Goog-Upload-Offset") != std::to_string(it->second.bytes.size()))
    return sendError(out, 400, "INVALID_ARGUMENT", "wrong offset");
  // The service takes every chunk but the last in whole 256 KiB units.
  constexpr std::size_t kUnit = 256u << 10;
  if (command == "upload" && (request.body.empty() || request.body.size() % kUnit != 0))
    return sendError(out, 400, "INVALID_ARGUMENT", "a chunk before the last is not a multiple of 256 KiB");
  it->second.bytes += request.body;
  if (it->second.bytes.size() > it->second.declaredLength ||
      (command == "upload, finalize" && it->second.bytes.size() != it->second.declaredLength))
    return sendError(out, 400, "INVALID_ARGUMENT", "the upload's length differs from the length declared at its start");
  if (command == "upload, finalize") {
    StoredObject object{it->second.bytes, it->second.contentType, it->second.metadata, nextTime()};
    // Copied because erasing the session destroys the string that the iterator leads to.
    const std::string name = it->second.name;
    uploads_.erase(it);
    objects_[name] = object;
    out.sendResponse(200, {{"Content-Type", "application/json"}, {"X-Goog-Upload-Status", "final"}},
                     objectJson(name, object).jsonString());
    return;
  }
  out.sendResponse(200, {{"X-Goog-Upload-Status", "active"}});
}

// ---- Callables ------------------------------------------------------------

void FakeFirebase::handleCallable(const LoopbackRequest& request, LoopbackResponseWriter& out,
                                  const std::string& name) {
  // The handler is copied out under the lock and called without it, so it can run for long or use
  // this object's locking methods without blocking on mutex_.
  TestCallable handler;
  {
    std::lock_guard lock(mutex_);
    const auto it = callables_.find(name);
    if (it != callables_.end()) handler = it->second;
  }
  const bool streaming = request.header("Accept").value_or("").find("text/event-stream") != std::string::npos;
  const auto body = JSONValue::tryParse(request.body);
  // Checked before any stream starts, so these errors go out as plain JSON with their own HTTP
  // status, even to a client that asked for events.
  if (!handler || !body || !body->member("data")) {
    const FunctionsError error = !handler ? FunctionsError(FunctionsErrorCode::unimplemented,
                                                           "No callable function named \"" + name + "\".")
                                          : FunctionsError(FunctionsErrorCode::invalidArgument, "Bad request.");
    out.sendResponse(httpStatusFor(error.code()), kJson, callableErrorJson(error).jsonString());
    return;
  }
  // From here on the status 200 is already sent. A later error can reach a streaming client only
  // as an event, as the catch below does.
  if (streaming) out.startChunked(200, {{"Content-Type", "text/event-stream"}});
  std::string end = "\n\n";
  {
    std::lock_guard lock(mutex_);
    if (singleNewlineFraming_) end = "\n";
  }
  // Handlers can call this whether or not the client streams; for a plain request the intermediate
  // messages are dropped and only the result is sent.
  const auto emit = [&](const JSONValue& message) {
    if (streaming) out.writeChunk("data: " + JSONValue::object({{"message", message}}).jsonString() + end);
  };
  try {
    // A handler reports failure by throwing FunctionsError. Either way a stream ends with one last
    // event, a result or an error, and then finishChunked().
    const JSONValue result = handler(*body->member("data"), emit);
    if (streaming) {
      out.writeChunk("data: " + JSONValue::object({{"result", result}}).jsonString() + end);
      out.finishChunked();
    } else {
      out.sendResponse(200, kJson, JSONValue::object({{"result", result}}).jsonString());
    }
  } catch (const FunctionsError& error) {
    if (streaming) {
      out.writeChunk("data: " + callableErrorJson(error).jsonString() + end);
      out.finishChunked();
    } else {
      out.sendResponse(httpStatusFor(error.code()), kJson, callableErrorJson(error).jsonString());
    }
  }
}

}  // namespace corvane::backend::testing
