// The Firebase backend against an in-process fake of the platform's wire
// formats: the shared behaviour suite, then the protocol edge cases.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "backend_test_support.h"
#include "corvane/backend/firebase/firebase_options.h"
#include "corvane/backend/functions.h"
#include "firebase/callable_protocol.h"
#include "firebase/firebase_auth.h"
#include "firebase/firestore_codec.h"
#include "firebase/firestore_database.h"
#include "firebase/wire_encoding.h"
#include "firebase_fake_server.h"

namespace corvane::backend::testing {
namespace {

using core::JSONValue;
using corvane::testing::LoopbackRequest;
using corvane::testing::LoopbackResponseWriter;
using corvane::testing::LoopbackServer;
using namespace std::chrono_literals;

// The keyring's part, kept in memory across restarts of the backend.
class MemoryCredentials final : public CredentialStore {
 public:
  // An unknown key gives an empty optional, which differs from a stored empty secret. The secret
  // is copied out while the lock is held.
  std::optional<std::string> load(const std::string& key) override {
    std::lock_guard lock(mutex_);
    const auto it = items_.find(key);
    return it == items_.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  // Saving under an existing key replaces the old secret, so a key has at most one.
  void save(const std::string& key, const std::string& secret) override {
    std::lock_guard lock(mutex_);
    items_[key] = secret;
  }
  // Erasing a key that is not there does nothing.
  void erase(const std::string& key) override {
    std::lock_guard lock(mutex_);
    items_.erase(key);
  }
  // Returns a copy, so a test can walk through the items without holding the lock while the
  // backend goes on saving.
  std::map<std::string, std::string> items() {
    std::lock_guard lock(mutex_);
    return items_;
  }

 private:
  // Guards items_; the four methods take it, since the backend may call from a thread other than
  // the test's.
  std::mutex mutex_;
  std::map<std::string, std::string> items_;
};

// Options shared by the tests in this file. A 300,000 byte file is above the threshold and is cut
// into 262,144 and 37,856 bytes.
firebase::FirebaseOptions testOptions() {
  firebase::FirebaseOptions options;
  // Small enough that the suite's 300 kB file goes through a resumable
  // session in more than one chunk (the protocol's 256 KiB unit).
  options.resumableThreshold = 100'000;
  options.chunkSize = firebase::kChunkGranularity;
  // The base wait between two polls of a listener, kept short so that listener tests see changes
  // quickly.
  options.pollInterval = 200ms;
  return options;
}

// Owns the fake server and the credential store next to the backend that uses them. Those two live
// as long as the harness, while backend_ is thrown away and rebuilt by restart(); accounts,
// documents and the saved sign-in therefore outlast a restart.
class FirebaseHarness final : public BackendHarness {
 public:
  explicit FirebaseHarness(std::filesystem::path folder) : folder_(std::move(folder)) {
    // Named databases have to exist on the fake before use, since it answers notFound for others.
    // They are made before start(), so the first backend already finds them.
    fake_.createDatabase("tenant-a");
    fake_.createDatabase("tenant-b");
    start();
  }
  // Ends the backend while the server it talks to and the store it points at are still there.
  ~FirebaseHarness() override { backend_.reset(); }

  Backend& backend() override { return *backend_; }
  // The handler is kept by the fake, not by the backend, so it stays callable after restart().
  void registerCallable(const std::string& name, TestCallable handler) override {
    fake_.registerCallable(name, std::move(handler));
  }
  std::string customToken(const std::string& uid, const JSONValue& claims) override {
    return fake_.customToken(uid, claims);
  }
  // The old backend is gone before the new one is made, so the two are not open on the same folder
  // and credentials at once. References taken from backend() before this call dangle afterwards.
  void restart() override {
    backend_.reset();
    start();
  }

  FakeFirebase& fake() { return fake_; }
  MemoryCredentials& credentials() { return credentials_; }

 private:
  // Used by the constructor and by restart(), so both build the backend from the same folder,
  // store and server address.
  void start() {
    BackendConfig config;
    config.dataFolder = folder_;
    // A plain pointer without ownership: credentials_ has to outlive backend_.
    config.credentials = &credentials_;
    config.firebase = fake_.config();
    backend_ = firebase::makeFirebaseBackend(*config.firebase, config, testOptions());
  }

  std::filesystem::path folder_;
  FakeFirebase fake_;
  MemoryCredentials credentials_;
  // Declared last, so it is also destroyed first, before the store and the fake it depends on.
  std::unique_ptr<Backend> backend_;
};

// The lambda captures nothing and makes a new harness with its own fake server per call, so suite
// tests share no state through the factory.
BackendFactory firebaseFactory() {
  return BackendFactory{"Firebase", [](const std::filesystem::path& folder) -> std::unique_ptr<BackendHarness> {
                          return std::make_unique<FirebaseHarness>(folder);
                        }};
}

}  // namespace

// Runs the shared suite's parameterised tests with this one factory. The factory's name ends the
// test name, as in Firebase/BackendBehaviourTest.SomeTest/Firebase, so it may hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Firebase, BackendBehaviourTest, ::testing::Values(firebaseFactory()), backendFactoryName);

namespace {

// ---- the wire, with a scripted server -------------------------------------

TEST(FirebaseAuthTest, ReloadReadsTheVerifiedFlag) {
  TempFolder folder;
  FirebaseHarness harness(folder.path());
  auto& auth = harness.backend().auth();
  auth.createUser("ada@example.org", "first-secret");
  // A new account starts out unverified, which gives the later checks a change to see.
  EXPECT_FALSE(auth.reload().emailVerified);
  // Changes the account on the server side; the client learns of it through the reload() that
  // follows.
  harness.fake().verifyEmail("ada@example.org");
  EXPECT_TRUE(auth.reload().emailVerified);
  // reload() also updates the stored current user, not just its own return value.
  EXPECT_TRUE(auth.currentUser()->emailVerified);
  // A restart keeps the user known; the flag is read again on reload.
  harness.restart();
  // `auth` refers into the backend that restart() destroyed, so the object is fetched anew here.
  EXPECT_TRUE(harness.backend().auth().reload().emailVerified);
}

// Fixture for tests that script the server's answers themselves and then look at the raw requests.
// Storage, functions, database and sign-in traffic all go to one loopback server, so requests()
// shows what the client sent and in which order.
class FirebaseProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_.projectId = "demo-project";
    config_.apiKey = "key";
    config_.storageBucket = "bucket";
    config_.firestoreBaseUrl = server_.baseUrl();
    config_.functionsBaseUrl = server_.baseUrl();
    config_.storageBaseUrl = server_.baseUrl();
    // The service's host name becomes the first path segment, which keeps the two sign-in services
    // apart on the one server.
    config_.identityToolkitBaseUrl = server_.baseUrl() + "/identitytoolkit.googleapis.com";
    config_.secureTokenBaseUrl = server_.baseUrl() + "/securetoken.googleapis.com";
    BackendConfig backendConfig;
    backendConfig.dataFolder = folder_.path();
    backendConfig.credentials = &credentials_;
    backend_ = firebase::makeFirebaseBackend(config_, backendConfig, testOptions());
  }
  // Stops the backend before the members it uses are destroyed.
  void TearDown() override { backend_.reset(); }

  // Runs body and hands back the FunctionsError it throws. Other exception types are not caught
  // and fail the test.
  FunctionsError callError(const std::function<void()>& body) {
    try {
      body();
    } catch (const FunctionsError& e) {
      return e;
    }
    // Marks the test as failed but goes on: the caller still needs an error object to compare, and
    // this stand-by one carries a status and message of its own.
    ADD_FAILURE() << "no FunctionsError";
    return FunctionsError(FunctionsErrorCode::unknown, "none");
  }

  // Project, region and function name make up the path. The region is the one used when the
  // configuration sets none, so a changed default would show up as unanswered routes.
  static constexpr const char* kCallablePath = "/demo-project/europe-west1/fn";

  TempFolder folder_;
  LoopbackServer server_;
  MemoryCredentials credentials_;
  FirebaseConfig config_;
  // Declared after the server and the credentials, so it would be destroyed before them even
  // without TearDown().
  std::unique_ptr<Backend> backend_;
};

// One scripted answer and the error it must turn into: `status` is compared with error.status(),
// `message` with error.what().
struct StatusCase {
  int httpStatus;
  std::string body;
  const char* status;
  const char* message;
};

TEST_F(FirebaseProtocolTest, CallableFailuresMapToThePlatformsStatusNames) {
  // A known status name in the body wins over the HTTP code, so a 200 can still be a failure. An
  // unknown name becomes internal and its message "x" is dropped. Without a usable error body the
  // HTTP code decides and the status name doubles as the message; 418 has no mapping and gives
  // unknown. A 200 needs a JSON object with a result.
  const std::vector<StatusCase> cases = {
      {400, R"({"error":{"status":"INVALID_ARGUMENT","message":"Ongeldig.","details":{"f":1}}})",
       "invalid-argument", "Ongeldig."},
      {200, R"({"error":{"status":"FAILED_PRECONDITION","message":"nope"}})", "failed-precondition", "nope"},
      {500, R"({"error":{"status":"NO_SUCH_STATUS","message":"x"}})", "internal", "internal"},
      {400, "", "invalid-argument", "invalid-argument"},
      {401, "", "unauthenticated", "unauthenticated"},
      {403, "", "permission-denied", "permission-denied"},
      {404, "<html>gone</html>", "not-found", "not-found"},
      {409, "", "aborted", "aborted"},
      {429, "", "resource-exhausted", "resource-exhausted"},
      {499, "", "cancelled", "cancelled"},
      {500, "", "internal", "internal"},
      {501, "", "unimplemented", "unimplemented"},
      {503, "", "unavailable", "unavailable"},
      {504, "", "deadline-exceeded", "deadline-exceeded"},
      {418, "", "unknown", "unknown"},
      {200, "not json", "internal", "Response is not valid JSON object."},
      {200, R"({"other":1})", "internal", "Response is missing data field."},
  };
  for (const auto& c : cases) {
    // Setting the route again replaces the previous round's answer for the same method and path.
    server_.route("POST", kCallablePath, LoopbackServer::respond(c.httpStatus, c.body, {{"Content-Type", "application/json"}}));
    const auto error = callError([&] { backend_->functions().call("fn", JSONValue::object()); });
    EXPECT_EQ(error.status(), c.status) << c.httpStatus << " " << c.body;
    EXPECT_STREQ(error.what(), c.message) << c.httpStatus << " " << c.body;
  }
}

// The callables alone, for a caller holding its own ID token: the token is
// the bearer of each request and shows in no error.
TEST_F(FirebaseProtocolTest, StandaloneCallablesCarryTheGivenToken) {
  std::optional<std::string> token = "id-token-1";
  // The provider captures `token` by reference and is asked again for later calls, so the reset
  // further down takes effect without building a new object. `token` must therefore outlive
  // `functions`.
  const auto functions = firebase::makeCallableFunctions(config_, [&token](std::stop_token) { return token; });
  EXPECT_EQ(functions->region(), "europe-west1");
  server_.route("POST", kCallablePath, LoopbackServer::respond(200, R"({"result":{"ok":1}})"));
  EXPECT_EQ(functions->call("fn", JSONValue::object({{"q", "x"}})), JSONValue::object({{"ok", 1}}));
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].header("Authorization"), "Bearer id-token-1");
  // The argument travels inside a "data" member, not as the body itself.
  EXPECT_EQ(JSONValue::parse(server_.requests()[0].body), JSONValue::object({{"data", JSONValue::object({{"q", "x"}})}}));

  server_.route("POST", kCallablePath,
                LoopbackServer::respond(401, R"({"error":{"status":"UNAUTHENTICATED","message":"Token verlopen."}})"));
  const auto error = callError([&] { functions->call("fn", JSONValue::object()); });
  EXPECT_EQ(error.status(), "unauthenticated");
  // The message may be shown or logged, so the bearer token must not be part of it.
  EXPECT_EQ(std::string(error.what()).find("id-token-1"), std::string::npos);

  // With no token the header is left out altogether, rather than sent as "Bearer" with nothing
  // behind it. back() picks the latest of the three requests.
  token.reset();
  server_.route("POST", kCallablePath, LoopbackServer::respond(200, R"({"result":null})"));
  functions->call("fn", JSONValue::object());
  EXPECT_FALSE(server_.requests().back().header("Authorization").has_value());
}

TEST_F(FirebaseProtocolTest, CallSendsDataEnvelopeAndReadsResult) {
  // The answer holds a 64-bit integer in the protocol's wrapper object. 42 fits a double exactly,
  // so it is unwrapped to a plain number in the result.
  server_.route("POST", kCallablePath,
                LoopbackServer::respond(200, R"({"result":{"ok":true,"big":{"@type":"type.googleapis.com/google.protobuf.Int64Value","value":"42"}}})"));
  EXPECT_EQ(backend_->functions().call("fn", JSONValue::object({{"q", "x"}})),
            JSONValue::object({{"ok", true}, {"big", 42}}));
  const auto request = server_.requests().at(0);
  EXPECT_EQ(JSONValue::parse(request.body), JSONValue::object({{"data", JSONValue::object({{"q", "x"}})}}));
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_FALSE(request.header("Authorization").has_value());  // signed out
}

TEST_F(FirebaseProtocolTest, Int64WrapperBeyondDoublePrecisionKeepsItsDigits) {
  // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992. The wrapper is
  // then handed back unchanged, digits as text, instead of a number that is off by one.
  const JSONValue wrapped = JSONValue::object(
      {{"@type", "type.googleapis.com/google.protobuf.Int64Value"}, {"value", "9007199254740993"}});
  EXPECT_EQ(firebase::decodeCallableValue(wrapped), wrapped);
}

TEST_F(FirebaseProtocolTest, StreamCutOffMidEventIsAnErrorNotSuccess) {
  // Sends one whole event, then half of a result event, and drops the connection without finishing
  // the chunked body.
  server_.route("POST", kCallablePath, [](const LoopbackRequest&, LoopbackResponseWriter& out) {
    out.startChunked(200, {{"Content-Type", "text/event-stream"}});
    out.writeChunk("data: {\"message\":1}\n\n");
    out.writeChunk("data: {\"result\":{\"par");
    out.closeConnection();
  });
  std::vector<JSONValue> messages;
  const auto error = callError([&] {
    backend_->functions().stream("fn", JSONValue::object(), [&](const JSONValue& m) { messages.push_back(m); });
  });
  // Both answers are right: the client may notice the broken connection first, or the missing
  // result.
  EXPECT_TRUE(error.status() == "unavailable" || error.status() == "internal") << error.status();
  // A message that arrived whole before the break has already been delivered; the failure does not
  // take it back.
  EXPECT_EQ(messages, std::vector<JSONValue>{JSONValue(1)});
}

TEST_F(FirebaseProtocolTest, StreamEndingWithoutResultIsInternal) {
  // Both events are complete and the stream ends properly, so the missing result is the sole
  // reason to fail.
  server_.route("POST", kCallablePath, LoopbackServer::sse({{R"({"message":"a"})", "", ""}, {R"({"message":"b"})", "", ""}}));
  // The message callback is empty here although two messages arrive, so the client has to check it
  // before calling.
  const auto error = callError([&] { backend_->functions().stream("fn", JSONValue::object(), {}); });
  EXPECT_EQ(error.status(), "internal");
  // The Accept header is what asks the server for a stream instead of a single JSON answer.
  EXPECT_EQ(server_.requests().at(0).header("Accept"), "text/event-stream");
}

TEST_F(FirebaseProtocolTest, StreamDecoderHandlesSplitEventsAndErrors) {
  // Feeds the decoder line by line without a server. Each step tells what the line completed;
  // message() and failure() are read right after the step that announces them.
  firebase::CallableStreamDecoder decoder;
  using Step = firebase::CallableStreamDecoder::Step;
  // Neither line is a JSON object by itself, so both are held back. The blank line ends the event,
  // and the joined text {"message": 5} is then parsed.
  EXPECT_EQ(decoder.feedLine("data: {\"message\":"), Step::none);
  EXPECT_EQ(decoder.feedLine("data: 5}"), Step::none);
  EXPECT_EQ(decoder.feedLine(""), Step::message);
  EXPECT_EQ(decoder.message(), JSONValue(5));
  // A data line holding a whole JSON object is an event by itself (the
  // single-newline framing); the blank line after it then ends nothing.
  EXPECT_EQ(decoder.feedLine(R"(data: {"message":6})"), Step::message);
  EXPECT_EQ(decoder.message(), JSONValue(6));
  EXPECT_EQ(decoder.feedLine(""), Step::none);
  // An error event is a step, not an exception, and its status name is already translated from
  // RESOURCE_EXHAUSTED to the client's spelling.
  EXPECT_EQ(decoder.feedLine(R"(data: {"error":{"status":"RESOURCE_EXHAUSTED","message":"quota"}})"), Step::failure);
  EXPECT_EQ(decoder.failure()->code, "resource-exhausted");
  EXPECT_EQ(decoder.failure()->message, "quota");
}

TEST_F(FirebaseProtocolTest, SlowServerTimesOutAsDeadlineExceeded) {
  std::promise<void> stalled;
  // The server holds its answer for 10 seconds while the calls allow 100 ms, so the status can
  // only come from the client's own timeout.
  server_.route("POST", kCallablePath, LoopbackServer::stall(10s));
  const auto error = callError([&] { backend_->functions().call("fn", JSONValue::object(), CallOptions{100ms}); });
  EXPECT_EQ(error.status(), "deadline-exceeded");
  const auto streamError =
      callError([&] { backend_->functions().stream("fn", JSONValue::object(), {}, CallOptions{100ms}); });
  EXPECT_EQ(streamError.status(), "deadline-exceeded");
}

TEST_F(FirebaseProtocolTest, PathsAreEncodedAsTheOfficialClientsDo) {
  // Any path gets an empty result list, so the queries succeed and the test can look at the paths
  // that were asked for.
  server_.setFallback(LoopbackServer::respond(200, "[]"));
  // fromSegments takes the id as it is, so characters special in a URL reach the encoder. The
  // check mark becomes its three UTF-8 bytes, %E2%9C%93.
  const DocumentPath parent = DocumentPath::fromSegments({"chats", "a b ✓?#%(x)@+:;="});
  // The URL names the parent of the collection; the collection id itself goes into the body. A
  // top-level collection such as "x" has no parent document, so that path ends at "documents".
  backend_->database().query(Query(parent.collection("messages")));
  backend_->database("tenant-a").query(Query(CollectionPath("x")));
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  // RFC 3986 path characters stay literal ("(default)", "@", "+", ":"); "/",
  // "?", "#", "%", spaces and non-ASCII are escaped.
  EXPECT_EQ(requests[0].path,
            "/v1/projects/demo-project/databases/(default)/documents/chats/a%20b%20%E2%9C%93%3F%23%25(x)@+:;=:runQuery");
  EXPECT_EQ(requests[1].path, "/v1/projects/demo-project/databases/tenant-a/documents:runQuery");
}

TEST_F(FirebaseProtocolTest, QueriesTravelInTheStructuredQueryForm) {
  server_.setFallback(LoopbackServer::respond(200, "[]"));
  // limitToLast comes before orderBy on purpose of the check below: the reversal must be worked
  // out from the finished query, not at the moment limitToLast is called. The cursor has one value
  // more than the explicit order; the extra "a" belongs to the document name, which is the implied
  // last order.
  const Query query = Query(CollectionPath("items"))
                          .whereIn(FieldPath::documentId(), {DocumentValue("a"), DocumentValue("b")})
                          .whereGreaterThanOrEqualTo("n", DocumentValue(2))
                          .whereAnyOf({QueryFilter{FieldPath("env"), FilterOperator::notEqual, DocumentValue(nullptr)},
                                       QueryFilter{FieldPath("tags"), FilterOperator::arrayContainsAny,
                                                   DocumentValue(DocumentValue::Array{DocumentValue("x")})}})
                          .startAfter(std::vector<DocumentValue>{DocumentValue(5), DocumentValue("a")})
                          .limitToLast(3)
                          .orderBy("n");
  backend_->database("tenant-a").query(query);
  // Ids given as plain strings are sent as full resource names, in the filter and in the cursor
  // alike, and must carry the database the query runs on.
  const std::string a = "projects/demo-project/databases/tenant-a/documents/items/a";
  const std::string b = "projects/demo-project/databases/tenant-a/documents/items/b";
  // The last 3 are fetched as the first 3 in reverse: both orders turn DESCENDING and the start
  // cursor becomes an end cursor. startAfter excluded its position, so endAt has "before" true and
  // stops ahead of (5, a). A comparison with null has its own unaryFilter form, and the
  // alternatives nest as an OR inside the AND.
  const JSONValue expected = JSONValue::parse(R"({"structuredQuery":{
    "from":[{"collectionId":"items"}],
    "where":{"compositeFilter":{"op":"AND","filters":[
      {"fieldFilter":{"field":{"fieldPath":"__name__"},"op":"IN",
        "value":{"arrayValue":{"values":[{"referenceValue":")" + a + R"("},{"referenceValue":")" + b + R"("}]}}}},
      {"fieldFilter":{"field":{"fieldPath":"n"},"op":"GREATER_THAN_OR_EQUAL","value":{"integerValue":"2"}}},
      {"compositeFilter":{"op":"OR","filters":[
        {"unaryFilter":{"op":"IS_NOT_NULL","field":{"fieldPath":"env"}}},
        {"fieldFilter":{"field":{"fieldPath":"tags"},"op":"ARRAY_CONTAINS_ANY",
          "value":{"arrayValue":{"values":[{"stringValue":"x"}]}}}}]}}]}},
    "orderBy":[{"field":{"fieldPath":"n"},"direction":"DESCENDING"},{"field":{"fieldPath":"__name__"},"direction":"DESCENDING"}],
    "endAt":{"values":[{"integerValue":"5"},{"referenceValue":")" + a + R"("}],"before":true},
    "limit":3}})");
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(JSONValue::parse(server_.requests()[0].body), expected);
}

TEST_F(FirebaseProtocolTest, AggregationsTravelWithTheirAliases) {
  // One answer with an integer, a double and a null, keyed by the aliases of the request. The null
  // stands for an average over no numbers.
  server_.setFallback(LoopbackServer::respond(
      200, R"([{"result":{"aggregateFields":{"c":{"integerValue":"4"},"s":{"doubleValue":2.5},"m":{"nullValue":null}}}}])"));
  const auto result = backend_->database().aggregate(
      Query(CollectionPath("items")).whereLessThan("n", DocumentValue(9)),
      {AggregateField::count("c"), AggregateField::sum("n", "s"), AggregateField::average("x.y", "m")});
  EXPECT_EQ(result.at("c"), DocumentValue(4));
  EXPECT_EQ(result.at("s"), DocumentValue(2.5));
  // The null average is present in the result as a null value; a missing key would make at()
  // throw.
  EXPECT_TRUE(result.at("m").isNull());
  // Just the aggregation list is compared here. count takes no field, and the dotted path x.y is
  // sent as one string.
  const JSONValue body = JSONValue::parse(server_.requests().at(0).body);
  EXPECT_EQ(*body.member("structuredAggregationQuery")->member("aggregations"), JSONValue::parse(R"([
    {"alias":"c","count":{}},
    {"alias":"s","sum":{"field":{"fieldPath":"n"}}},
    {"alias":"m","avg":{"field":{"fieldPath":"x.y"}}}])"));
}

TEST_F(FirebaseProtocolTest, FieldTransformsTravelAsUpdateTransformsAndMask) {
  // The answer holds one write result for each of the two writes in the batch.
  server_.setFallback(LoopbackServer::respond(200, R"({"commitTime":"2024-05-01T12:00:00Z","writeResults":[{},{}]})"));
  // One batch with an update and a merge, so the differences between the two show in a single
  // request.
  backend_->database().commit(
      WriteBatch()
          .update(DocumentPath("c/a"), {{FieldPath("x"), DocumentValue(1)}},
                  {FieldTransform::increment("n", DocumentValue(2)), FieldTransform::deleteField("old"),
                   FieldTransform::arrayUnion("t", {DocumentValue("u")}), FieldTransform::arrayRemove("t2", {DocumentValue(1.5)})})
          .setMerge(DocumentPath("c/b"), {{"y", DocumentValue::serverTimestamp()}}, {FieldTransform::deleteField("z")}));
  const std::string a = "projects/demo-project/databases/(default)/documents/c/a";
  const std::string b = "projects/demo-project/databases/(default)/documents/c/b";
  // "old" and "z" are in the mask but not in the fields, which is how a field is deleted. The
  // other transforms stay out of the mask and travel in updateTransforms, and so does the server
  // timestamp, leaving "fields" empty for c/b. update demands an existing document; setMerge has
  // no such condition and may create it.
  const JSONValue expected = JSONValue::parse(R"({"writes":[
    {"update":{"name":")" + a + R"(","fields":{"x":{"integerValue":"1"}}},
     "updateMask":{"fieldPaths":["x","old"]},
     "updateTransforms":[
       {"fieldPath":"n","increment":{"integerValue":"2"}},
       {"fieldPath":"t","appendMissingElements":{"values":[{"stringValue":"u"}]}},
       {"fieldPath":"t2","removeAllFromArray":{"values":[{"doubleValue":1.5}]}}],
     "currentDocument":{"exists":true}},
    {"update":{"name":")" + b + R"(","fields":{}},
     "updateMask":{"fieldPaths":["z"]},
     "updateTransforms":[{"fieldPath":"y","setToServerValue":"REQUEST_TIME"}]}]})");
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(JSONValue::parse(server_.requests()[0].body), expected);
}

TEST_F(FirebaseProtocolTest, DownloadUrlCarriesTheFirstTokenAndListingsTheFolder) {
  // An object's whole path is one URL segment, so its slash is sent as %2F and the space as %20.
  server_.route("GET", "/v0/b/bucket/o/a%2Fb%20c.txt",
                LoopbackServer::respond(200, R"({"name":"a/b c.txt","size":"3","downloadTokens":"t1,t2"})"));
  // The server lists tokens separated by commas; "t1,t2" gives t1.
  EXPECT_EQ(backend_->storage().downloadUrl("a/b c.txt"), server_.baseUrl() + "/v0/b/bucket/o/a%2Fb%20c.txt?alt=media&token=t1");
  server_.route("GET", "/v0/b/bucket/o",
                LoopbackServer::respond(200, R"({"prefixes":["a/s/"],"items":[{"name":"a/x"}],"nextPageToken":"n1"})"));
  // The folder "a" is asked for as prefix "a/", so an object such as "ab" is not matched. With the
  // delimiter, deeper objects come back as the folder "a/s/" instead of as items.
  const ListResult level = backend_->storage().list("a", ListOptions{5, std::string("p 0")});
  EXPECT_EQ(level.items, std::vector<std::string>{"a/x"});
  EXPECT_EQ(level.prefixes, std::vector<std::string>{"a/s/"});
  EXPECT_EQ(level.nextPageToken, "n1");
  // Shows the page token being escaped as a query value: "p 0" is sent as p%200.
  EXPECT_EQ(server_.requests().back().query, "prefix=a%2F&delimiter=%2F&maxResults=5&pageToken=p%200");
}

TEST_F(FirebaseProtocolTest, NamedDatabasesCarryTheRoutingHeader) {
  // The same query goes to both databases, so the header is the difference under test.
  server_.setFallback(LoopbackServer::respond(200, "[]"));
  backend_->database().query(Query(CollectionPath("x")));
  backend_->database("tenant-a").query(Query(CollectionPath("x")));
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The default database is sent without the header.
  EXPECT_FALSE(requests[0].header("x-goog-request-params").has_value());
  EXPECT_EQ(requests[1].header("x-goog-request-params"), "project_id=demo-project&database_id=tenant-a");
}

TEST_F(FirebaseProtocolTest, DocumentReadsGoThroughBatchGetAndReadItsMissingAnswer) {
  const std::string name = "projects/demo-project/databases/(default)/documents/chats/c1";
  // A document that is not there is answered with 200 and a "missing" entry carrying its full
  // name, not with 404.
  server_.setFallback(LoopbackServer::respond(200, R"([{"missing":")" + name + R"(","readTime":"2026-01-01T00:00:00Z"}])"));
  EXPECT_FALSE(backend_->database().get(DocumentPath("chats/c1")).exists());
  const auto request = server_.requests().at(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/v1/projects/demo-project/databases/(default)/documents:batchGet");
  // A single get is a batch of one: the body lists one full resource name.
  EXPECT_EQ(JSONValue::parse(request.body), JSONValue::object({{"documents", JSONValue::array({JSONValue(name)})}}));
  // An answer that names neither the document nor its absence is not "absent".
  server_.setFallback(LoopbackServer::respond(200, R"([{"readTime":"2026-01-01T00:00:00Z"}])"));
  // Treating this answer as an absent document could make a caller overwrite data that does exist,
  // so it has to throw.
  EXPECT_THROW(backend_->database().get(DocumentPath("chats/c1")), BackendError);
}

TEST_F(FirebaseProtocolTest, BadPathsAreRefusedBeforeAnyRequest) {
  // Joined as text, these segments would point at another resource, so they are refused one by
  // one.
  EXPECT_THROW(backend_->database().get(DocumentPath::fromSegments({"chats", ".."})), BackendError);
  EXPECT_THROW(backend_->database().get(DocumentPath::fromSegments({"chats", "a/b"})), BackendError);
  EXPECT_THROW(backend_->database("../other"), BackendError);
  EXPECT_THROW(backend_->storage().metadata("a/../../b"), BackendError);
  // Function names are checked as well, but this part of the interface reports through
  // FunctionsError rather than BackendError.
  EXPECT_THROW(backend_->functions().call("../admin", JSONValue()), FunctionsError);
  // Proves that the refusals came from the client itself and no request left it.
  EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(FirebaseProtocolTest, DownloadThatDiffersFromTheStoredSizeFailsAndLeavesNoFile) {
  // The metadata says 5 bytes. The server sends one too few, one too many, and far too many, so
  // both directions of the size check are covered.
  for (const std::size_t served : {std::size_t{4}, std::size_t{6}, std::size_t{100'000}}) {
    // A new server per round, declared before the backend that uses it so that it is destroyed
    // after it.
    LoopbackServer storage;
    storage.setFallback([served](const corvane::testing::LoopbackRequest& request,
                                 corvane::testing::LoopbackResponseWriter& out) {
      // Content and metadata share one path; alt=media in the query marks the request for the
      // content.
      if (request.query.find("alt=media") != std::string::npos) {
        out.sendResponse(200, {{"Content-Type", "application/octet-stream"}}, std::string(served, 'b'));
      } else {
        out.sendResponse(200, {{"Content-Type", "application/json"}},
                         R"({"name":"files/a.bin","size":"5","contentType":"application/octet-stream"})");
      }
    });
    // A copy in which just the storage address differs; config_ stays as it is for the fixture's
    // own backend.
    auto config = config_;
    config.storageBaseUrl = storage.baseUrl();
    BackendConfig backendConfig;
    backendConfig.dataFolder = folder_.path();
    backendConfig.credentials = &credentials_;
    auto backend = firebase::makeFirebaseBackend(config, backendConfig, testOptions());
    const auto target = folder_.path() / "a.bin";
    EXPECT_THROW(backend->storage().downloadToFile("files/a.bin", target), BackendError) << served;
    // A caller who finds the target file may take it as complete, so a failed download must not
    // leave a partial one there.
    EXPECT_FALSE(std::filesystem::exists(target)) << served;
  }
}

TEST_F(FirebaseProtocolTest, RestErrorBodyBecomesTypedBackendError) {
  server_.setFallback(LoopbackServer::respond(
      403, R"({"error":{"code":403,"message":"Missing or insufficient permissions.","status":"PERMISSION_DENIED"}})"));
  try {
    backend_->database().get(DocumentPath("chats/c1"));
    FAIL() << "no error";
  } catch (const BackendError& e) {
    // The code comes from the status in the body, and the server's own message is kept in the text
    // of the exception.
    EXPECT_EQ(e.code(), BackendErrorCode::permissionDenied);
    EXPECT_NE(std::string(e.what()).find("insufficient permissions"), std::string::npos);
  }
  // Without a body the HTTP status alone has to give the code.
  server_.setFallback(LoopbackServer::respond(503, ""));
  try {
    backend_->database().get(DocumentPath("chats/c1"));
    FAIL() << "no error";
  } catch (const BackendError& e) {
    EXPECT_EQ(e.code(), BackendErrorCode::unavailable);
  }
}

// ---- against the strict fake ---------------------------------------------

BackendErrorCode codeOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const BackendError& e) {
    return e.code();
  }
  // The returned code is there to satisfy the compiler and the caller's comparison; the failure
  // has already been recorded at this point.
  ADD_FAILURE() << "no BackendError";
  return BackendErrorCode::internal;
}

TEST(FirebaseWireTest, AMissingDatabaseIsAnErrorNotAnEmptyDatabase) {
  TempFolder folder;
  FirebaseHarness harness(folder.path());
  // The name is well formed, so asking for the database succeeds. That it does not exist shows
  // with the first request.
  auto& missing = harness.backend().database("nowhere");
  EXPECT_EQ(codeOf([&] { missing.get(DocumentPath("chats/c1")); }), BackendErrorCode::notFound);
  EXPECT_EQ(codeOf([&] { missing.query(Query(CollectionPath("chats"))); }), BackendErrorCode::notFound);
  // Inside a transaction the same error has to come out of runTransaction with its code intact.
  EXPECT_EQ(codeOf([&] { missing.runTransaction([](Transaction& t) { t.get(DocumentPath("chats/c1")); }); }),
            BackendErrorCode::notFound);
  // A missing document of a database that exists is still just absent.
  EXPECT_FALSE(harness.backend().database("tenant-a").get(DocumentPath("chats/c1")).exists());
  std::promise<BackendErrorCode> failed;
  // The listener reports through its error callback instead of throwing. A promise can be set
  // once, so a second error report would make set_value throw.
  auto registration = missing.listenDocument(
      DocumentPath("chats/c1"), [](const DocumentSnapshot&) { ADD_FAILURE() << "a snapshot of nothing"; },
      [&](const BackendError& e) { failed.set_value(e.code()); });
  auto outcome = failed.get_future();
  // The bounded wait comes first because get() would block for good if the callback did not run.
  // ASSERT stops the test before reaching it.
  ASSERT_EQ(outcome.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(outcome.get(), BackendErrorCode::notFound);
}

TEST(FirebaseWireTest, IdsWithPathCharactersRoundTripThroughTheClientsEncoding) {
  TempFolder folder;
  FirebaseHarness harness(folder.path());
  auto& db = harness.backend().database("tenant-a");
  // The id mixes characters that stay literal in a URL path with a space and a non-ASCII one that
  // are escaped.
  const DocumentPath parent = DocumentPath::fromSegments({"chats", "a b(c)@+!$&'*,;=✓"});
  const DocumentPath child = parent.collection("berichten").document("m 1");
  // Here the names travel in the request body, while the query below puts the parent in the URL.
  // Both have to lead to the same stored document.
  db.commit(WriteBatch().set(parent, {{"v", DocumentValue(1)}}).set(child, {{"v", DocumentValue(2)}}));
  EXPECT_EQ(*db.get(parent).get("v"), DocumentValue(1));
  const auto children = db.query(Query(parent.collection("berichten")));
  ASSERT_EQ(children.documents.size(), 1u);
  EXPECT_EQ(children.documents[0].path, child);
  // Reads 1 and writes 1 + 1. The read comes before the write, and the new value is based on the
  // snapshot the transaction itself fetched.
  const auto result = db.runTransaction([&](Transaction& t) {
    const auto snapshot = t.get(parent);
    t.update(parent, {{FieldPath("v"), DocumentValue(*snapshot.get("v")->integerValue() + 1)}});
  });
  (void)result;
  EXPECT_EQ(*db.get(parent).get("v"), DocumentValue(2));
}

TEST(FirebaseWireTest, CallableStreamsReadBothEventFramings) {
  // Runs once with a blank line after each event and once with a single newline; the caller must
  // not notice a difference.
  for (const bool single : {false, true}) {
    TempFolder folder;
    FirebaseHarness harness(folder.path());
    harness.fake().useSingleNewlineFraming(single);
    // Emits two messages of different JSON types before returning, so the order and the separation
    // from the final result can be checked.
    harness.registerCallable("count", [](const JSONValue&, const auto& emit) {
      emit(JSONValue(1));
      emit(JSONValue::object({{"text", "twee"}}));
      return JSONValue("done");
    });
    std::vector<JSONValue> messages;
    const JSONValue result = harness.backend().functions().stream(
        "count", JSONValue::object(), [&](const JSONValue& m) { messages.push_back(m); });
    EXPECT_EQ(result, JSONValue("done")) << single;
    // The result is returned and does not appear among the messages.
    EXPECT_EQ(messages, (std::vector<JSONValue>{JSONValue(1), JSONValue::object({{"text", "twee"}})})) << single;
  }
}

TEST(FirebaseWireTest, AppCheckTokenIsSentWhenConfiguredAndOnlyThen) {
  for (const bool configured : {false, true}) {
    TempFolder folder;
    FakeFirebase fake;
    // From here on the fake refuses requests that do not carry this token.
    fake.requireAppCheck("attested-token");
    fake.registerCallable("ping", [](const JSONValue&, const auto&) { return JSONValue("pong"); });
    FirebaseConfig config = fake.config();
    // The two rounds differ in this one setting.
    if (configured) config.appCheckToken = "attested-token";
    MemoryCredentials credentials;
    BackendConfig backendConfig;
    backendConfig.dataFolder = folder.path();
    backendConfig.credentials = &credentials;
    auto backend = firebase::makeFirebaseBackend(config, backendConfig, testOptions());
    if (configured) {
      EXPECT_FALSE(backend->database().get(DocumentPath("chats/c1")).exists());
      EXPECT_EQ(backend->functions().call("ping", JSONValue()), JSONValue("pong"));
      // notFound is the good outcome: the request got past the token check and the object simply
      // is not there. Compare unauthenticated in the other branch.
      EXPECT_EQ(codeOf([&] { backend->storage().metadata("files/none"); }), BackendErrorCode::notFound);
    } else {
      // All three services are tried, because each has to attach the header to its own requests.
      EXPECT_EQ(codeOf([&] { backend->database().get(DocumentPath("chats/c1")); }), BackendErrorCode::unauthenticated);
      EXPECT_THROW(backend->functions().call("ping", JSONValue()), FunctionsError);
      EXPECT_EQ(codeOf([&] { backend->storage().metadata("files/none"); }), BackendErrorCode::unauthenticated);
    }
    // Looks at the recorded requests too, refused ones included, so the header is shown to be
    // absent and not merely ignored.
    for (const auto& request : fake.server().requests())
      EXPECT_EQ(request.header("X-Firebase-AppCheck").has_value(), configured) << request.path;
  }
}

TEST(FirebaseWireTest, ResumableChunkSizeMustBeAWholeNumberOf256KiB) {
  TempFolder folder;
  FakeFirebase fake;
  MemoryCredentials credentials;
  BackendConfig backendConfig;
  backendConfig.dataFolder = folder.path();
  backendConfig.credentials = &credentials;
  // Zero, one byte, 64 KiB and one byte over 256 KiB. Zero needs its own check, as it would pass a
  // plain remainder test while an upload with it could not advance.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{64} << 10, (std::size_t{256} << 10) + 1}) {
    auto options = testOptions();
    options.chunkSize = size;
    // The size is checked when the backend is made, so a bad value shows up before the first
    // upload.
    EXPECT_EQ(codeOf([&] { firebase::makeFirebaseBackend(fake.config(), backendConfig, options); }),
              BackendErrorCode::invalidArgument)
        << size;
  }
  auto options = testOptions();
  // 3 << 18 is 786,432, three times 262,144, so multiples above the unit are accepted as well.
  options.chunkSize = std::size_t{3} << 18;
  EXPECT_NO_THROW(firebase::makeFirebaseBackend(fake.config(), backendConfig, options));
}

TEST(FirebaseWireTest, LargeBytesGoThroughAResumableSessionInWholeChunks) {
  TempFolder folder;
  FirebaseHarness harness(folder.path());
  auto& fake = harness.fake();
  // 600,000 bytes are two chunks of 262,144, together 524,288, and a rest of 75,712.
  const std::string text(600'000, 'q');
  // Marks where this upload's requests begin in the fake's record, so earlier ones are not
  // counted.
  const std::size_t before = fake.server().requests().size();
  harness.backend().storage().putBytes("f/big.bin", core::byteView(text), UploadOptions{"text/plain", {{"k", "v"}}},
                                       [](std::int64_t, std::optional<std::int64_t>) {});
  std::vector<std::pair<std::string, std::string>> uploads;
  const auto requests = fake.server().requests();
  for (std::size_t i = before; i < requests.size(); ++i) {
    const auto& r = requests[i];
    // The start request has no offset header, so value_or records it as empty text, matching the
    // first expected pair.
    if (r.header("X-Goog-Upload-Protocol") == "resumable")
      uploads.emplace_back(r.header("X-Goog-Upload-Command").value_or(""), r.header("X-Goog-Upload-Offset").value_or(""));
  }
  // Two whole 256 KiB chunks and the rest with the finalize.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"start", ""}, {"upload", "0"}, {"upload", "262144"}, {"upload, finalize", "524288"}};
  // Compares order and offsets: a chunk's offset is the number of bytes sent before it, and the
  // last chunk carries the finalize with it instead of needing one more request.
  EXPECT_EQ(uploads, expected);
  const auto meta = harness.backend().storage().metadata("f/big.bin");
  EXPECT_EQ(meta.size, 600'000);
  EXPECT_EQ(meta.contentType, "text/plain");
  EXPECT_EQ(meta.customMetadata, (std::map<std::string, std::string>{{"k", "v"}}));
  // A finished upload leaves no session open on the server.
  EXPECT_EQ(fake.openUploads(), 0u);

  // A cancel between chunks closes the session on the server.
  std::stop_source stop;
  // The progress callback asks for the stop once bytes have been counted, so the session is open
  // and partly filled when the cancel is noticed. A stop before that would not test the closing of
  // a session.
  EXPECT_EQ(codeOf([&] {
              harness.backend().storage().putBytes("f/other.bin", core::byteView(text), UploadOptions{},
                                                   [&](std::int64_t done, std::optional<std::int64_t>) {
                                                     if (done > 0) stop.request_stop();
                                                   },
                                                   stop.get_token());
            }),
            BackendErrorCode::cancelled);
  // An abandoned session would still be counted here.
  EXPECT_EQ(fake.openUploads(), 0u);
  // Small bytes stay one multipart request.
  const std::size_t beforeSmall = fake.server().requests().size();
  // Five bytes are well below the 100,000 byte threshold, so metadata and content go together in
  // one request.
  harness.backend().storage().putBytes("f/small.bin", core::byteView("small"));
  ASSERT_EQ(fake.server().requests().size(), beforeSmall + 1);
  EXPECT_EQ(fake.server().requests().back().header("X-Goog-Upload-Protocol"), "multipart");
}

// A listener removed while its poll waits for the server hears nothing of
// that poll: once remove() returned, its owner may be gone.
TEST_F(FirebaseProtocolTest, ARemovedListenerHearsNothingOfAPollStillUnderWay) {
  // The gate that holds the server's answer until the listener is removed. The handler keeps its
  // own copy of the shared future, so several requests could wait on it.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  server_.setFallback([released](const LoopbackRequest& request, LoopbackResponseWriter& writer) {
    released.wait();
    LoopbackServer::respond(200, "[]")(request, writer);
  });
  // Shared by both callbacks and owned by them too, so even a late call would count into live
  // memory and fail the test properly. It is atomic because callbacks may run on another thread.
  auto heard = std::make_shared<std::atomic<int>>(0);
  auto registration = backend_->database("tenant-a").listenQuery(
      Query(CollectionPath("items")), [heard](const QuerySnapshot&) { ++*heard; },
      [heard](const BackendError&) { ++*heard; });
  ASSERT_TRUE(server_.waitForRequests(1));  // the first poll, held
  // The answer is still held at this point, so remove() must return without waiting for the poll
  // to finish; otherwise the release below would not be reached.
  registration.remove();
  release.set_value();
  // The held poll's answer arrives and is read; nothing may come of it.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // Counts snapshots and errors alike, so turning the dropped answer into an error would fail as
  // well.
  EXPECT_EQ(heard->load(), 0);
}

TEST(FirebaseListenerTest, QuietListenersPollLessOftenUpToAFixedFactor) {
  // The delay doubles with each quiet poll and stops at four times the base: 2000, 4000, 8000,
  // then 8000 again. The count of 1000 makes sure that a long quiet time does not overflow the
  // doubling.
  const struct {
    int quietPolls;
    std::chrono::milliseconds delay;
  } cases[] = {{0, 2000ms}, {1, 4000ms}, {2, 8000ms}, {3, 8000ms}, {1000, 8000ms}};
  for (const auto& c : cases)
    EXPECT_EQ(firebase::listenerPollDelay(2000ms, c.quietPolls), c.delay) << c.quietPolls;
}

TEST(FirebaseListenerTest, ResultsCompareByPathAndUpdateTime) {
  const auto at = [](std::int64_t seconds) { return Timestamp{seconds, 0}; };
  // Builds a snapshot with one field n. The update time is optional, so both ways of comparing can
  // be tried.
  const auto doc = [&](const char* path, std::optional<std::int64_t> updated, std::int64_t n) {
    return DocumentSnapshot{DocumentPath(path), DocumentData{{"n", DocumentValue(n)}}, at(1),
                            updated ? std::optional(at(*updated)) : std::nullopt};
  };
  // Wraps documents into a query result and leaves the other members at their defaults.
  const auto result = [](std::vector<DocumentSnapshot> documents) {
    QuerySnapshot snapshot;
    snapshot.documents = std::move(documents);
    return snapshot;
  };
  // The comparison decides whether two poll results are the same, so what counts as a difference
  // matters to listeners.
  const QuerySnapshot base = result({doc("c/a", 5, 1), doc("c/b", 6, 2)});
  EXPECT_TRUE(firebase::sameDocumentVersions(base, result({doc("c/a", 5, 1), doc("c/b", 6, 2)})));
  // Only the update time of c/b moves from 6 to 7 while n stays 2; the newer version alone counts
  // as a change.
  EXPECT_FALSE(firebase::sameDocumentVersions(base, result({doc("c/a", 5, 1), doc("c/b", 7, 2)})));
  // A document that left the result is a change although the remaining one is the same.
  EXPECT_FALSE(firebase::sameDocumentVersions(base, result({doc("c/a", 5, 1)})));
  // The same documents in another order differ too, since the order is part of a query's result.
  EXPECT_FALSE(firebase::sameDocumentVersions(base, result({doc("c/b", 6, 2), doc("c/a", 5, 1)})));
  // Without update times the fields decide.
  EXPECT_FALSE(firebase::sameDocumentVersions(result({doc("c/a", std::nullopt, 1)}), result({doc("c/a", std::nullopt, 2)})));
  EXPECT_TRUE(firebase::sameDocumentVersions(result({doc("c/a", std::nullopt, 1)}), result({doc("c/a", std::nullopt, 1)})));
}

TEST(FirebaseWireTest, CallablesGoToTheConfiguredRegion) {
  TempFolder folder;
  FakeFirebase fake;
  fake.registerCallable("ping", [](const JSONValue&, const auto&) { return JSONValue("pong"); });
  FirebaseConfig config = fake.config();
  // Replaces the default region before the backend is made.
  config.region = "us-central1";
  MemoryCredentials credentials;
  BackendConfig backendConfig;
  backendConfig.dataFolder = folder.path();
  backendConfig.credentials = &credentials;
  auto backend = firebase::makeFirebaseBackend(config, backendConfig, testOptions());
  EXPECT_EQ(backend->functions().region(), "us-central1");
  EXPECT_EQ(backend->functions().call("ping", JSONValue()), JSONValue("pong"));
  EXPECT_EQ(fake.lastCallableRegion(), "us-central1");
  // Naming a region for one functions object takes precedence over the configured one.
  backend->functions("europe-west3").call("ping", JSONValue());
  EXPECT_EQ(fake.lastCallableRegion(), "europe-west3");
}

TEST(FirebaseWireTest, PasswordResetAndVerificationMailsUseSendOobCode) {
  TempFolder folder;
  FirebaseHarness harness(folder.path());
  auto& auth = harness.backend().auth();
  // The spaces and the line break around the address are removed before sending; the recorded
  // request below holds the bare address.
  auth.sendPasswordResetEmail("  leraar@school.example\n");
  // Nothing is left after trimming, so the call is refused without a request.
  EXPECT_EQ(codeOf([&] { auth.sendPasswordResetEmail("   "); }), BackendErrorCode::invalidArgument);
  // The mail is sent for the signed-in user, identified by the ID token, and nobody is signed in
  // yet.
  EXPECT_EQ(codeOf([&] { auth.sendEmailVerification(); }), BackendErrorCode::unauthenticated);
  auth.signInWithCustomToken(harness.customToken("u5", JSONValue::object()));
  auth.sendEmailVerification();
  const auto sent = harness.fake().oobRequests();
  // Two calls were refused and two went through, so exactly two requests also proves that the
  // refused ones sent nothing.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], JSONValue::object({{"requestType", "PASSWORD_RESET"}, {"email", "leraar@school.example"}}));
  EXPECT_EQ(sent[1].string("requestType"), "VERIFY_EMAIL");
  // The account is named by the current ID token, not by an address as with the password reset.
  EXPECT_EQ(sent[1].string("idToken"), auth.idToken().token);
}

// ---- typed values ---------------------------------------------------------

TEST(FirestoreCodecTest, IntegersTravelAsDecimalTextAndKeepAll64Bits) {
  const firebase::FirestoreNames names("demo-project");
  // The largest int64. As a JSON number it could be read as a double and lose its low digits, so
  // the wire form is text.
  const DocumentValue big(std::int64_t{9'223'372'036'854'775'807});
  const JSONValue encoded = firebase::encodeFirestoreValue(big, names);
  EXPECT_EQ(encoded, JSONValue::object({{"integerValue", "9223372036854775807"}}));
  EXPECT_EQ(firebase::decodeFirestoreValue(JSONValue::parse(R"({"integerValue":"9007199254740993"})"), names),
            DocumentValue(std::int64_t{9'007'199'254'740'993}));
}

TEST(FirestoreCodecTest, EveryTypeHasItsWireForm) {
  const firebase::FirestoreNames names("demo-project");
  // Pairs used in both directions below. Infinity has no JSON number and travels as a string,
  // bytes travel as base64, and a reference carries the project and the database, here a named
  // one.
  const std::vector<std::pair<DocumentValue, std::string>> cases = {
      {DocumentValue(nullptr), R"({"nullValue":null})"},
      {DocumentValue(true), R"({"booleanValue":true})"},
      {DocumentValue(1.5), R"({"doubleValue":1.5})"},
      {DocumentValue(std::numeric_limits<double>::infinity()), R"({"doubleValue":"Infinity"})"},
      {DocumentValue(Timestamp{0, 5}), R"({"timestampValue":"1970-01-01T00:00:00.000000005Z"})"},
      {DocumentValue("t"), R"({"stringValue":"t"})"},
      {DocumentValue(core::Bytes{0, 255}), R"({"bytesValue":"AP8="})"},
      {DocumentValue(DocumentReference{"tenant-a", "chats/c1"}),
       R"({"referenceValue":"projects/demo-project/databases/tenant-a/documents/chats/c1"})"},
      {DocumentValue(GeoPoint{1.5, -2}), R"({"geoPointValue":{"latitude":1.5,"longitude":-2}})"},
      {DocumentValue(DocumentValue::Array{DocumentValue(1)}), R"({"arrayValue":{"values":[{"integerValue":"1"}]}})"},
      {DocumentValue(DocumentData{{"k", DocumentValue("v")}}), R"({"mapValue":{"fields":{"k":{"stringValue":"v"}}}})"},
  };
  // Encoding and decoding are each compared with the fixed wire text. A plain round trip would
  // miss a mistake made the same way on both sides.
  for (const auto& [value, wire] : cases) {
    EXPECT_EQ(firebase::encodeFirestoreValue(value, names), JSONValue::parse(wire)) << wire;
    EXPECT_EQ(firebase::decodeFirestoreValue(JSONValue::parse(wire), names), value) << wire;
  }
}

TEST(FirestoreCodecTest, MalformedWireValueIsAnError) {
  const firebase::FirestoreNames names("demo-project");
  // In turn: digits followed by a letter, a time that is no timestamp, text that is not base64, a
  // reference into another project than the one in `names`, and an unknown type key.
  for (const char* wire : {R"({"integerValue":"12x"})", R"({"timestampValue":"yesterday"})", R"({"bytesValue":"!!"})",
                           R"({"referenceValue":"projects/other/databases/(default)/documents/a/b"})", R"({"what":1})"}) {
    EXPECT_THROW(firebase::decodeFirestoreValue(JSONValue::parse(wire), names), BackendError) << wire;
  }
}

TEST(FirestoreCodecTest, WritesCarryMasksTransformsAndPreconditions) {
  const firebase::FirestoreNames names("demo-project");
  WriteBatch batch;
  // A merge reaches into nested maps: the mask lists the leaves a and m.y rather than m, so other
  // fields of m on the server are kept. The timestamp at m.x leaves the mask and becomes a
  // transform.
  batch.setMerge(DocumentPath("c/d"), {{"a", DocumentValue(1)},
                                       {"m", DocumentValue(DocumentData{{"x", DocumentValue::serverTimestamp()},
                                                                        {"y", DocumentValue(2)}})}});
  // A segment with a space is quoted with backticks on the wire, so its text cannot be mistaken
  // for path syntax.
  batch.update(DocumentPath("c/d"), {{FieldPath::fromSegments({"odd key", "n"}), DocumentValue(3)}});
  batch.create(DocumentPath("c/e"), {});
  batch.remove(DocumentPath("c/f"));
  // The array keeps the order of the batch, which is why the checks below can address the writes
  // by index.
  const JSONValue writes = firebase::encodeFirestoreWrites(batch, "(default)", names);
  const auto& merge = *writes.element(0);
  EXPECT_EQ(*merge.member("updateMask"), JSONValue::parse(R"({"fieldPaths":["a","m.y"]})"));
  EXPECT_EQ(*merge.member("updateTransforms"),
            JSONValue::parse(R"([{"fieldPath":"m.x","setToServerValue":"REQUEST_TIME"}])"));
  const auto& update = *writes.element(1);
  EXPECT_EQ(*update.member("updateMask"), JSONValue::parse(R"({"fieldPaths":["`odd key`.n"]})"));
  EXPECT_EQ(*update.member("currentDocument"), JSONValue::parse(R"({"exists":true})"));
  // create demands that the document does not exist yet, the opposite of update.
  EXPECT_EQ(*writes.element(2)->member("currentDocument"), JSONValue::parse(R"({"exists":false})"));
  EXPECT_EQ(*writes.element(3), JSONValue::parse(R"({"delete":"projects/demo-project/databases/(default)/documents/c/f"})"));
}

TEST(FirestoreCodecTest, LimitToLastFlipsEveryOrderIncludingTheName) {
  const firebase::FirestoreNames names("demo-project");
  // The order is ascending by default and is reversed to fetch from the end. The document name is
  // added as the last order and reversed with it; otherwise documents with equal n would come in
  // the wrong sequence.
  const Query query = Query(CollectionPath("items")).orderBy("n").limitToLast(2);
  const JSONValue structured = firebase::encodeStructuredQuery(query, "(default)", names);
  EXPECT_EQ(*structured.member("orderBy"),
            JSONValue::parse(R"([{"field":{"fieldPath":"n"},"direction":"DESCENDING"},
                                 {"field":{"fieldPath":"__name__"},"direction":"DESCENDING"}])"));
  EXPECT_EQ(structured.integer("limit"), 2);
}

// ---- auth -----------------------------------------------------------------

TEST(FirebaseAuthTest, JwtClaimsAreReadFromThePayload) {
  // Header, payload and signature are separated by dots. The last part is no real signature and
  // the claims are read all the same: decoding does not verify the token.
  const std::string token = "eyJhbGciOiJub25lIn0." + std::string("eyJ1c2VyX2lkIjoidTEiLCJyb2xlIjoiYWRtaW4ifQ") + ".sig";
  const auto claims = firebase::decodeJwtClaims(token);
  ASSERT_TRUE(claims.has_value());
  EXPECT_EQ(claims->string("user_id"), "u1");
  EXPECT_EQ(claims->string("role"), "admin");
  // Malformed tokens give an empty optional instead of an exception: first one without the dots,
  // then one whose payload is not base64url.
  EXPECT_FALSE(firebase::decodeJwtClaims("no-dots").has_value());
  EXPECT_FALSE(firebase::decodeJwtClaims("a.!!!.c").has_value());
}

TEST(FirebaseAuthTest, RefreshTokenGoesToTheKeyringAndNeverToTheUserFile) {
  TempFolder folder;
  FirebaseHarness harness(folder.path());
  harness.backend().auth().signInWithCustomToken(harness.customToken("u9", JSONValue::object()));
  // One entry is expected, so its value can be taken as the refresh token without knowing the key
  // it is stored under.
  const auto items = harness.credentials().items();
  ASSERT_EQ(items.size(), 1u);
  const std::string refreshToken = items.begin()->second;
  // An empty token would be found in any text, at position 0, and the search below would then say
  // nothing useful.
  EXPECT_FALSE(refreshToken.empty());
  // Goes through files and folders at every depth, so a new file written by the backend is covered
  // without changing the test.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    EXPECT_EQ(text.find(refreshToken), std::string::npos) << entry.path();
    // Applies to folders as well as files: the group must not be able to read either.
    EXPECT_EQ(std::filesystem::status(entry.path()).permissions() & std::filesystem::perms::group_read,
              std::filesystem::perms::none);
  }
  harness.backend().auth().signOut();
  // Signing out removes the secret from the store, not just the user from memory.
  EXPECT_TRUE(harness.credentials().items().empty());
}

TEST(FirebaseAuthTest, CallsCarryTheIdTokenWhenSignedIn) {
  TempFolder folder;
  FirebaseHarness harness(folder.path());
  // The handler ignores its input; this test is about the request header.
  harness.registerCallable("who", [](const JSONValue&, const auto&) { return JSONValue("me"); });
  harness.backend().auth().signInWithCustomToken(harness.customToken("u3", JSONValue::object()));
  harness.backend().functions().call("who", JSONValue());
  // Read after the call, yet still the token that was sent, as long as it was not renewed in
  // between.
  const auto token = harness.backend().auth().idToken().token;
  bool sawBearer = false;
  // Sign-in requests are in the record too, so the path picks out the callable. If that request
  // was not made, sawBearer stays false and the test fails.
  for (const auto& r : harness.fake().server().requests())
    if (r.path == "/demo-project/europe-west1/who") sawBearer = r.header("Authorization") == "Bearer " + token;
  EXPECT_TRUE(sawBearer);
}

}  // namespace
}  // namespace corvane::backend::testing
