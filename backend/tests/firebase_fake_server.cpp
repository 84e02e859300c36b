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
constexpr const char* kTokenSecret = "fake-signing-secret";

std::string percentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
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

std::vector<std::string> split(std::string_view text, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find(sep, start);
    out.emplace_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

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
  if (text == "__name__") return FieldPath::documentId();
  std::vector<std::string> segments;
  std::string current;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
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
      current.clear();
    } else {
      current += c;
    }
  }
  segments.push_back(std::move(current));
  return FieldPath::fromSegments(std::move(segments));
}

const DocumentValue* valueAt(const DocumentData& data, const FieldPath& field) {
  const DocumentData* map = &data;
  const DocumentValue* value = nullptr;
  for (const auto& s : field.segments()) {
    if (!map) return nullptr;
    const auto it = map->find(s);
    if (it == map->end()) return nullptr;
    value = &it->second;
    map = value->mapValue();
  }
  return value;
}

void setAt(DocumentData& data, const FieldPath& field, std::optional<DocumentValue> value) {
  DocumentData* map = &data;
  const auto& segs = field.segments();
  for (std::size_t i = 0; i + 1 < segs.size(); ++i) {
    auto& slot = (*map)[segs[i]];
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
  std::transform(status.begin(), status.end(), status.begin(),
                 [](char c) { return c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  JSONValue body = JSONValue::object({{"status", status}, {"message", error.what()}});
  if (!error.details().isNull()) body["details"] = error.details();
  return JSONValue::object({{"error", body}});
}

std::string base64Url(std::string_view text) {
  std::string out = firebase::base64Encode(text);
  for (auto& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!out.empty() && out.back() == '=') out.pop_back();
  return out;
}

}  // namespace

FakeFirebase::FakeFirebase() : names_(kProject) {
  server_.setFallback([this](const LoopbackRequest& r, LoopbackResponseWriter& w) { handle(r, w); });
}

FirebaseConfig FakeFirebase::config() const {
  FirebaseConfig config;
  config.projectId = kProject;
  config.apiKey = kApiKey;
  config.storageBucket = kBucket;
  const auto base = server_.baseUrl();
  config.firestoreBaseUrl = base;
  config.functionsBaseUrl = base;
  config.storageBaseUrl = base;
  config.identityToolkitBaseUrl = base + "/identitytoolkit.googleapis.com";
  config.secureTokenBaseUrl = base + "/securetoken.googleapis.com";
  return config;
}

void FakeFirebase::registerCallable(const std::string& name, TestCallable handler) {
  std::lock_guard lock(mutex_);
  callables_[name] = std::move(handler);
}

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

void FakeFirebase::useSingleNewlineFraming(bool on) {
  std::lock_guard lock(mutex_);
  singleNewlineFraming_ = on;
}

std::string FakeFirebase::lastCallableRegion() const {
  std::lock_guard lock(mutex_);
  return lastCallableRegion_;
}

std::vector<JSONValue> FakeFirebase::oobRequests() const {
  std::lock_guard lock(mutex_);
  return oobRequests_;
}

bool FakeFirebase::appCheckAccepted(const LoopbackRequest& request, LoopbackResponseWriter& out) {
  std::optional<std::string> required;
  {
    std::lock_guard lock(mutex_);
    required = appCheckToken_;
  }
  if (!required || request.header("X-Firebase-AppCheck") == *required) return true;
  sendError(out, 401, "UNAUTHENTICATED", "Missing or invalid App Check token.");
  return false;
}

std::string FakeFirebase::customToken(const std::string& uid, const JSONValue& claims) const {
  const std::string payload = base64Url(JSONValue::object({{"uid", uid}, {"claims", claims}}).jsonString());
  return payload + "." + core::sha256Hex(std::string(kTokenSecret) + payload);
}

Timestamp FakeFirebase::nextTime() {
  auto now = Timestamp::fromTimePoint(std::chrono::system_clock::now());
  now.nanos = now.nanos / 1000 * 1000;
  if (!(lastTime_ < now)) {
    now = lastTime_;
    now.nanos += 1000;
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
  if (path.rfind("/identitytoolkit.googleapis.com/", 0) == 0 || path.rfind("/securetoken.googleapis.com/", 0) == 0)
    return handleAuth(request, out);
  if (!appCheckAccepted(request, out)) return;
  if (path.rfind("/v1/projects/", 0) == 0) return handleFirestore(request, out);
  if (path.rfind("/v0/b/", 0) == 0) return handleStorage(request, out);
  if (path.rfind("/upload/", 0) == 0) return handleUpload(request, out);
  const auto parts = split(path, '/');  // "", project, region, name
  if (parts.size() == 4 && parts[1] == kProject && request.method == "POST") {
    {
      std::lock_guard lock(mutex_);
      lastCallableRegion_ = parts[2];
    }
    return handleCallable(request, out, parts[3]);
  }
  out.sendResponse(404, {{"Content-Type", "text/html"}}, "<html>Not Found</html>");
}

// ---- Firestore ------------------------------------------------------------

JSONValue FakeFirebase::documentJson(const std::string& database, const DocumentPath& path,
                                     const StoredDocument& doc) const {
  return JSONValue::object({{"name", names_.document(database, path)},
                            {"fields", firebase::encodeFirestoreFields(doc.data, names_)},
                            {"createTime", doc.createTime.rfc3339()},
                            {"updateTime", doc.updateTime.rfc3339()}});
}

JSONValue FakeFirebase::runQuery(const std::string& database, const std::optional<DocumentPath>& parent,
                                 const JSONValue& structured, std::size_t* count) {
  const auto* from = structured.member("from");
  const auto collectionId = from && from->element(0) ? from->element(0)->string("collectionId") : std::nullopt;
  if (!collectionId) throw BackendError(BackendErrorCode::invalidArgument, "no from");
  Query query(parent ? parent->collection(*collectionId) : CollectionPath(*collectionId));
  std::function<void(const JSONValue&)> addFilter = [&](const JSONValue& filter) {
    if (const auto* composite = filter.member("compositeFilter")) {
      for (const auto& f : *composite->member("filters")->arrayValue()) addFilter(f);
    } else if (const auto* field = filter.member("fieldFilter")) {
      const FieldPath path = parseFieldPath(*field->member("field")->string("fieldPath"));
      const DocumentValue value = firebase::decodeFirestoreValue(*field->member("value"), names_);
      const auto op = field->string("op");
      query = *op == "EQUAL" ? query.whereEqualTo(path, value) : query.whereArrayContains(path, value);
    } else if (const auto* unary = filter.member("unaryFilter")) {
      const FieldPath path = parseFieldPath(*unary->member("field")->string("fieldPath"));
      query = unary->string("op") == "IS_NULL"
                  ? query.whereEqualTo(path, DocumentValue(nullptr))
                  : query.whereEqualTo(path, DocumentValue(std::numeric_limits<double>::quiet_NaN()));
    }
  };
  if (const auto* where = structured.member("where")) addFilter(*where);
  if (const auto* orders = structured.member("orderBy")) {
    for (const auto& o : *orders->arrayValue()) {
      query = query.orderBy(parseFieldPath(*o.member("field")->string("fieldPath")),
                            o.string("direction") == "DESCENDING" ? SortDirection::descending
                                                                  : SortDirection::ascending);
    }
  }
  if (const auto limit = structured.integer("limit")) query = query.limit(*limit);

  std::vector<DocumentSnapshot> matches;
  for (const auto& [path, doc] : databases_[database]) {
    if (query.matches(path, doc.data)) matches.push_back(DocumentSnapshot{path, doc.data, doc.createTime, doc.updateTime});
  }
  query.orderAndLimit(matches);
  if (count) *count = matches.size();
  JSONValue::Array out;
  for (const auto& m : matches) {
    out.push_back(JSONValue::object(
        {{"document", documentJson(database, m.path, StoredDocument{*m.data, *m.createTime, *m.updateTime})},
         {"readTime", lastTime_.rfc3339()}}));
  }
  if (out.empty()) out.push_back(JSONValue::object({{"readTime", lastTime_.rfc3339()}}));
  return JSONValue(std::move(out));
}

void FakeFirebase::handleFirestore(const LoopbackRequest& request, LoopbackResponseWriter& out) {
  // /v1/projects/<p>/databases/<db>/documents[/...][:op]
  auto raw = split(std::string_view(request.path).substr(4), '/');
  std::string op;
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
    if (databasesOnDemand_) knownDatabases_.insert(database);
    if (!knownDatabases_.count(database))
      return sendError(out, 404, "NOT_FOUND",
                       "The database (" + database + ") does not exist for project " + kProject +
                           " Please visit the console to add a Cloud Firestore database.");
  }
  if (database != "(default)") {
    const std::string expected = std::string("project_id=") + kProject + "&database_id=" + database;
    if (request.header("x-goog-request-params") != expected)
      return sendError(out, 400, "INVALID_ARGUMENT", "missing or wrong x-goog-request-params routing header");
  }
  std::vector<std::string> rest(segments.begin() + 5, segments.end());
  for (const auto& s : rest)
    if (!isValidId(s)) return sendError(out, 400, "INVALID_ARGUMENT", "bad id");

  std::lock_guard lock(mutex_);
  try {
    if (request.method == "GET" && op.empty()) {
      const DocumentPath path = DocumentPath::fromSegments(rest);
      auto& db = databases_[database];
      const auto it = db.find(path);
      if (const auto txn = queryParam(request.query, "transaction")) {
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
        auto [named, path] = names_.parseDocument(*name.stringValue());
        if (named != database) return sendError(out, 400, "INVALID_ARGUMENT", "document of another database");
        const auto it = db.find(path);
        if (txn)
          transactions_[*txn][database + "|" + path.string()] =
              it == db.end() ? std::nullopt : std::optional<Timestamp>(it->second.updateTime);
        if (it == db.end()) {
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
        out.sendResponse(200, kJson, runQuery(database, parent, *body.member("structuredQuery"), nullptr).jsonString());
      } else {
        std::size_t n = 0;
        runQuery(database, parent, *body.member("structuredAggregationQuery")->member("structuredQuery"), &n);
        const JSONValue answer = JSONValue::array({JSONValue::object(
            {{"result", JSONValue::object({{"aggregateFields",
                                            JSONValue::object({{"count", JSONValue::object({{"integerValue", std::to_string(n)}})}})}})},
             {"readTime", lastTime_.rfc3339()}})});
        out.sendResponse(200, kJson, answer.jsonString());
      }
      return;
    }
    if (op == "beginTransaction") {
      const std::string id = firebase::base64Encode("txn-" + std::to_string(++counter_));
      transactions_[id];
      out.sendResponse(200, kJson, JSONValue::object({{"transaction", id}}).jsonString());
      return;
    }
    if (op == "rollback") {
      transactions_.erase(body.string("transaction").value_or(""));
      out.sendResponse(200, kJson, "{}");
      return;
    }
    if (op != "commit") return sendError(out, 404, "NOT_FOUND", "unknown operation " + op);

    if (const auto txn = body.string("transaction")) {
      const auto it = transactions_.find(*txn);
      if (it == transactions_.end()) return sendError(out, 400, "INVALID_ARGUMENT", "unknown transaction");
      const auto reads = it->second;
      transactions_.erase(it);
      for (const auto& [key, version] : reads) {
        const auto bar = key.find('|');
        auto& db = databases_[key.substr(0, bar)];
        const auto doc = db.find(DocumentPath(key.substr(bar + 1)));
        const std::optional<Timestamp> now =
            doc == db.end() ? std::nullopt : std::optional<Timestamp>(doc->second.updateTime);
        if (now != version) return sendError(out, 409, "ABORTED", "Transaction lost a conflict.");
      }
    }
    auto staged = databases_;
    const Timestamp commitTime = nextTime();
    JSONValue::Array results;
    for (const auto& write : *body.member("writes")->arrayValue()) {
      if (const auto name = write.string("delete")) {
        auto [db, path] = names_.parseDocument(*name);
        staged[db].erase(path);
        results.push_back(JSONValue::object({{"updateTime", commitTime.rfc3339()}}));
        continue;
      }
      const JSONValue& update = *write.member("update");
      auto [db, path] = names_.parseDocument(*update.string("name"));
      auto& docs = staged[db];
      const auto existing = docs.find(path);
      if (const auto* pre = write.member("currentDocument")) {
        const bool mustExist = *pre->flag("exists");
        if (mustExist && existing == docs.end()) return sendError(out, 404, "NOT_FOUND", "No document to update: " + path.string());
        if (!mustExist && existing != docs.end()) return sendError(out, 409, "ALREADY_EXISTS", "Document already exists: " + path.string());
      }
      const DocumentData fields = firebase::decodeFirestoreFields(update.member("fields"), names_);
      StoredDocument doc = existing == docs.end() ? StoredDocument{{}, commitTime, commitTime} : existing->second;
      if (const auto* mask = write.member("updateMask")) {
        if (const auto* paths = mask->member("fieldPaths")) {
          for (const auto& p : *paths->arrayValue()) {
            const FieldPath field = parseFieldPath(*p.stringValue());
            const DocumentValue* v = valueAt(fields, field);
            setAt(doc.data, field, v ? std::optional<DocumentValue>(*v) : std::nullopt);
          }
        }
      } else {
        doc.data = fields;
      }
      if (const auto* transforms = write.member("updateTransforms")) {
        for (const auto& t : *transforms->arrayValue()) {
          if (t.string("setToServerValue") != "REQUEST_TIME")
            return sendError(out, 400, "INVALID_ARGUMENT", "unsupported transform");
          setAt(doc.data, parseFieldPath(*t.string("fieldPath")), DocumentValue(commitTime));
        }
      }
      doc.updateTime = commitTime;
      docs[path] = std::move(doc);
      results.push_back(JSONValue::object({{"updateTime", commitTime.rfc3339()}}));
    }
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
  JSONValue claims = account.claims.isObject() ? account.claims : JSONValue::object();
  claims["iss"] = std::string("https://securetoken.google.com/") + kProject;
  claims["aud"] = kProject;
  claims["sub"] = account.uid;
  claims["user_id"] = account.uid;
  claims["iat"] = now;
  claims["exp"] = now + 3600;
  if (account.email) claims["email"] = *account.email;
  const std::string idToken = base64Url(R"({"alg":"none","typ":"JWT"})") + "." + base64Url(claims.jsonString()) + ".fake";
  const std::string refreshToken = "rt-" + std::to_string(++counter_);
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
  const std::string endpoint = request.path.substr(request.path.find("accounts:") + 9);
  if (endpoint == "signInWithCustomToken") {
    const auto token = body->string("token").value_or("");
    const auto dot = token.find('.');
    if (dot == std::string::npos || core::sha256Hex(std::string(kTokenSecret) + token.substr(0, dot)) != token.substr(dot + 1))
      return fail("INVALID_CUSTOM_TOKEN");
    const auto payload = JSONValue::parse(*firebase::base64Decode(token.substr(0, dot)));
    Account account{*payload.string("uid"), std::nullopt, std::nullopt, *payload.member("claims")};
    out.sendResponse(200, kJson, issueTokens(account).jsonString());
  } else if (endpoint == "signUp") {
    const auto email = body->string("email").value_or("");
    const auto password = body->string("password").value_or("");
    if (email.find('@') == std::string::npos) return fail("INVALID_EMAIL");
    if (password.size() < 6) return fail("WEAK_PASSWORD : Password should be at least 6 characters");
    if (accountsByEmail_.count(email)) return fail("EMAIL_EXISTS");
    Account account{"user-" + std::to_string(++counter_), email, password, JSONValue::object()};
    accountsByEmail_[email] = account;
    out.sendResponse(200, kJson, issueTokens(account).jsonString());
  } else if (endpoint == "sendOobCode") {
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
  JSONValue meta = JSONValue::object({{"name", name},
                                      {"bucket", kBucket},
                                      {"size", std::to_string(object.bytes.size())},
                                      {"contentType", object.contentType},
                                      {"updated", object.updated.rfc3339()}});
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
      const auto meta = JSONValue::parse(request.body);
      const std::string id = "s" + std::to_string(++counter_);
      uploads_[id] = UploadSession{*name, request.header("X-Goog-Upload-Header-Content-Type").value_or(""),
                                   meta.member("metadata") ? *meta.member("metadata") : JSONValue(), ""};
      out.sendResponse(200, {{"X-Goog-Upload-URL", server_.url("/upload/" + id)}, {"X-Goog-Upload-Status", "active"}});
      return;
    }
    // multipart/related; boundary=...
    const auto type = request.header("Content-Type").value_or("");
    const auto at = type.find("boundary=");
    if (protocol != "multipart" || at == std::string::npos) return sendError(out, 400, "INVALID_ARGUMENT", "not multipart");
    const std::string delimiter = "--" + type.substr(at + 9);
    const auto& body = request.body;
    const auto metaStart = body.find("\r\n\r\n") + 4;
    const auto metaEnd = body.find("\r\n" + delimiter, metaStart);
    const auto dataHead = metaEnd + 2 + delimiter.size() + 2;
    const auto dataStart = body.find("\r\n\r\n", dataHead) + 4;
    const auto dataEnd = body.rfind("\r\n" + delimiter + "--");
    const auto meta = JSONValue::parse(body.substr(metaStart, metaEnd - metaStart));
    StoredObject object{body.substr(dataStart, dataEnd - dataStart), meta.string("contentType").value_or(""),
                        meta.member("metadata") ? *meta.member("metadata") : JSONValue(), nextTime()};
    objects_[*name] = object;
    out.sendResponse(200, kJson, objectJson(*name, object).jsonString());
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

void FakeFirebase::handleUpload(const LoopbackRequest& request, LoopbackResponseWriter& out) {
  std::lock_guard lock(mutex_);
  const std::string id = request.path.substr(8);
  const auto it = uploads_.find(id);
  if (it == uploads_.end()) return sendError(out, 404, "NOT_FOUND", "no such upload");
  const auto command = request.header("X-Goog-Upload-Command").value_or("");
  if (command == "cancel") {
    uploads_.erase(it);
    out.sendResponse(200);
    return;
  }
  if (request.header("X-Goog-Upload-Offset") != std::to_string(it->second.bytes.size()))
    return sendError(out, 400, "INVALID_ARGUMENT", "wrong offset");
  it->second.bytes += request.body;
  if (command == "upload, finalize") {
    StoredObject object{it->second.bytes, it->second.contentType, it->second.metadata, nextTime()};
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
  TestCallable handler;
  {
    std::lock_guard lock(mutex_);
    const auto it = callables_.find(name);
    if (it != callables_.end()) handler = it->second;
  }
  const bool streaming = request.header("Accept").value_or("").find("text/event-stream") != std::string::npos;
  const auto body = JSONValue::tryParse(request.body);
  if (!handler || !body || !body->member("data")) {
    const FunctionsError error = !handler ? FunctionsError(FunctionsErrorCode::unimplemented,
                                                           "No callable function named \"" + name + "\".")
                                          : FunctionsError(FunctionsErrorCode::invalidArgument, "Bad request.");
    out.sendResponse(httpStatusFor(error.code()), kJson, callableErrorJson(error).jsonString());
    return;
  }
  if (streaming) out.startChunked(200, {{"Content-Type", "text/event-stream"}});
  std::string end = "\n\n";
  {
    std::lock_guard lock(mutex_);
    if (singleNewlineFraming_) end = "\n";
  }
  const auto emit = [&](const JSONValue& message) {
    if (streaming) out.writeChunk("data: " + JSONValue::object({{"message", message}}).jsonString() + end);
  };
  try {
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
