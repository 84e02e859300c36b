#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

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
  std::string customToken(const std::string& uid, const core::JSONValue& claims) const;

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
  };
  struct Account {
    std::string uid;
    std::optional<std::string> email;
    std::optional<std::string> password;
    core::JSONValue claims;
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
  std::mutex mutex_;
  std::map<std::string, Database> databases_;
  std::map<std::string, std::map<std::string, std::optional<Timestamp>>> transactions_;
  std::map<std::string, StoredObject> objects_;
  std::map<std::string, UploadSession> uploads_;
  std::map<std::string, Account> refreshTokens_;
  std::map<std::string, Account> accountsByEmail_;
  std::map<std::string, TestCallable> callables_;
  std::int64_t counter_ = 0;
  Timestamp lastTime_;
  corvane::testing::LoopbackServer server_;
};

}  // namespace corvane::backend::testing
