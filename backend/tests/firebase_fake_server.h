#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backend_test_support.h"
#include "corvane/backend/backend.h"
#include "corvane/testing/loopback_http_server.h"
#include "firebase/firestore_codec.h"

namespace corvane::backend::testing {

// An in-memory stand-in for the Firebase services on a loopback server,
// speaking their wire formats as far as the behaviour suite needs them:
// Firestore REST v1 (get, runQuery, runAggregationQuery, commit,
// transactions), callables (one-shot and event streams), Storage (multipart
// and resumable uploads, media, metadata) and Identity Toolkit with the
// secure-token refresh.
class FakeFirebase {
 public:
  FakeFirebase();

  // Points every service at this server.
  FirebaseConfig config() const;
  corvane::testing::LoopbackServer& server() { return server_; }

  void registerCallable(const std::string& name, TestCallable handler);

  // Databases other than "(default)" exist only once made; requests for any
  // other answer 404 as the service does.
  void createDatabase(const std::string& name);
  // For suites that test what sits above the backend: every valid database
  // name exists as soon as it is used.
  void createDatabasesOnDemand();
  // From now on Firestore, Functions and Storage requests without this
  // "X-Firebase-AppCheck" token are refused (401).
  void requireAppCheck(std::string token);
  // Streams callables with a single newline after each event, as some
  // server releases do, instead of a blank line.
  void useSingleNewlineFraming(bool on);
  // The region named by the last callable request.
  std::string lastCallableRegion() const;
  // The bodies of "accounts:sendOobCode" requests, in order.
  std::vector<core::JSONValue> oobRequests() const;
  std::string customToken(const std::string& uid, const core::JSONValue& claims) const;
  // Marks the e-mail account of `email` verified, as following the link does.
  void verifyEmail(const std::string& email);
  // Resumable upload sessions started and neither finalized nor cancelled.
  std::size_t openUploads() const;

  static constexpr const char* kProject = "demo-project";
  static constexpr const char* kBucket = "demo-project.appspot.com";
  static constexpr const char* kApiKey = "test-api-key";

 private:
  struct StoredDocument {
    DocumentData data;
    Timestamp createTime;
    Timestamp updateTime;
  };
  using Database = std::map<DocumentPath, StoredDocument>;
  struct StoredObject {
    std::string bytes;
    std::string contentType;
    core::JSONValue metadata;
    Timestamp updated;
  };
  struct UploadSession {
    std::string name;
    std::string contentType;
    core::JSONValue metadata;
    std::string bytes;
    // X-Goog-Upload-Header-Content-Length of the start request.
    std::size_t declaredLength = 0;
  };
  struct Account {
    std::string uid;
    std::optional<std::string> email;
    std::optional<std::string> password;
    core::JSONValue claims;
    bool emailVerified = false;
  };

  void handle(const corvane::testing::LoopbackRequest& request, corvane::testing::LoopbackResponseWriter& out);
  void handleFirestore(const corvane::testing::LoopbackRequest& request,
                       corvane::testing::LoopbackResponseWriter& out);
  void handleAuth(const corvane::testing::LoopbackRequest& request, corvane::testing::LoopbackResponseWriter& out);
  void handleStorage(const corvane::testing::LoopbackRequest& request,
                     corvane::testing::LoopbackResponseWriter& out);
  void handleUpload(const corvane::testing::LoopbackRequest& request,
                    corvane::testing::LoopbackResponseWriter& out);
  void handleCallable(const corvane::testing::LoopbackRequest& request,
                      corvane::testing::LoopbackResponseWriter& out, const std::string& name);

  core::JSONValue documentJson(const std::string& database, const DocumentPath& path, const StoredDocument& doc) const;
  core::JSONValue runQuery(const std::string& database, const std::optional<DocumentPath>& parent,
                           const core::JSONValue& structured, std::size_t* count);
  core::JSONValue issueTokens(const Account& account);
  core::JSONValue objectJson(const std::string& name, const StoredObject& object) const;
  Timestamp nextTime();

  firebase::FirestoreNames names_;
  bool appCheckAccepted(const corvane::testing::LoopbackRequest& request,
                        corvane::testing::LoopbackResponseWriter& out);

  mutable std::mutex mutex_;
  std::map<std::string, Database> databases_;
  std::set<std::string> knownDatabases_{"(default)"};
  bool databasesOnDemand_ = false;
  std::optional<std::string> appCheckToken_;
  bool singleNewlineFraming_ = false;
  std::string lastCallableRegion_;
  std::vector<core::JSONValue> oobRequests_;
  std::map<std::string, std::map<std::string, std::optional<Timestamp>>> transactions_;
  std::map<std::string, StoredObject> objects_;
  std::map<std::string, UploadSession> uploads_;
  std::map<std::string, Account> refreshTokens_;
  std::map<std::string, Account> accountsByEmail_;
  std::map<std::string, TestCallable> callables_;
  // The documents of the last query, for the aggregations.
  std::vector<DocumentPath> lastMatches_;
  std::int64_t counter_ = 0;
  Timestamp lastTime_;
  corvane::testing::LoopbackServer server_;
};

}  // namespace corvane::backend::testing
