// The media cache of published content over the embedded backend: public
// media become the store's download address, protected documents private
// local copies that go with the cache, and every refusal is the one failure.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "corvane/backend/local_backend.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/write_batch.h"
#include "corvane/testing/temp_dir.h"
#include "knowledge/model/content_media.h"

namespace corvane::knowledge {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

// A fixture with one signed-in user, a local backend in a temporary folder, and stubs for the two
// services that would otherwise need a server.
class ContentMediaTest : public ::testing::Test {
 protected:
  ContentMediaTest() {
    backend::BackendConfig config;
    config.dataFolder = temp.path() / "backend";
    local = backend::LocalBackend::open(config);
    (void)local->auth().createUser("anna@example.org", "geheim123");
    (void)local->auth().signInWithEmailAndPassword("anna@example.org", "geheim123");
  }

  std::unique_ptr<NativeContentMedia> media(int declaredSize = 5, std::string scheme = "https") {
    NativeContentMedia::Services services;
    services.backend = local.get();
    // The user signed in when the copy was made, as the window's guard sees it.
    const auto owner = local->auth().currentUser();
    // The uid is copied now and compared at each later call, so signing in as someone else, or
    // making the cache while signed out (empty uid), turns the guard to false.
    services.ownerSignedIn = [this, uid = owner ? owner->uid : std::string()] {
      const auto user = local->auth().currentUser();
      return !uid.empty() && user && user->uid == uid;
    };
    services.temporaryFolder = temp.path() / "tmp";
    services.call = [this, declaredSize, scheme](const std::string& name, const JSONValue& payload, std::stop_token) {
      calls.push_back(name + ":" + *payload.member("fileId")->stringValue());
      // The colon in the file name is there to be replaced in the local copy, and the declared
      // size is what the arriving bytes have to match.
      return JSONValue::object(
          {{"url", scheme + "://files.example.org/m"}, {"fileName", "Plan: 2026.pdf"}, {"size", declaredSize}});
    };
    services.download = [this](const std::string&, const std::filesystem::path& file, std::stop_token) {
      std::ofstream(file, std::ios::binary) << arriving;
      return 200;
    };
    return std::make_unique<NativeContentMedia>(std::move(services), "lokaal");
  }

  void record(const std::string& id, DocumentValue::Map fields) {
    local->database().commit(backend::WriteBatch().set(DocumentPath("bestanden/" + id), std::move(fields)));
  }

  // Declared before the backend and so destroyed after it, since the backend's data lies in this
  // folder.
  corvane::testing::TempDir temp;
  std::unique_ptr<backend::LocalBackend> local;
  std::vector<std::string> calls;
  std::string arriving = "hello";
  NativeContentItem item{"doc1", "lokaal", NativeContentItem::Kind::knowledge, {}, "nl"};
};

TEST_F(ContentMediaTest, PublicMediaResolveToTheStoresAddressAndForeignFoldersAreRefused) {
  local->storage().putBytes("openbaar/plaatjes/a.png", core::byteView("png"));
  // The slashes around the storage path must not matter: the object was stored as
  // openbaar/plaatjes/a.png.
  record("m1", {{"file", "a.png"}, {"storagePath", "/openbaar/plaatjes/"}});
  auto cache = media();
  const std::string address = cache->url("m1", item);
  EXPECT_TRUE(address.starts_with("file://")) << address;
  EXPECT_EQ(cache->url("m1", item), address);

  // m2 only begins like the public folder's name, m3 lies under another tenant than the cache's
  // "lokaal", and m4 leaves its folder through "..".
  for (const auto& [id, path] : std::vector<std::pair<std::string, std::string>>{
           {"m2", "openbaarx"}, {"m3", "tenantDocs/ander/x"}, {"m4", "flamelink/media/../geheim"}}) {
    record(id, {{"file", "a.png"}, {"storagePath", path}});
    EXPECT_THROW((void)cache->url(id, item), ContentUnavailable) << path;
  }
  record("m5", {{"file", "../a.png"}});
  EXPECT_THROW((void)cache->url("m5", item), ContentInvalidName);
  EXPECT_THROW((void)cache->url("bad/id", item), ContentUnavailable);
  // Neither the public file nor the refusals may reach the service; only the protected documents
  // below do.
  EXPECT_TRUE(calls.empty());
}

TEST_F(ContentMediaTest, ProtectedDocumentsAreCopiedPrivatelyAndRemovedWithTheCache) {
  record("p1", {{"file", "plan.pdf"}, {"storagePath", "tenantDocs/lokaal/sharedDocs/files/p1"}});
  // Declared outside the block, so the path can still be checked once the cache is gone.
  std::filesystem::path copy;
  {
    auto cache = media();
    copy = cache->url("p1", item);
    EXPECT_TRUE(std::filesystem::exists(copy));
    // The name comes from the service's answer, not from the record's plan.pdf, with the colon
    // turned into an underscore.
    EXPECT_EQ(copy.filename(), "Plan_ 2026.pdf");
    EXPECT_EQ(copy.parent_path().parent_path().filename(), "native-content");
    // A cached copy is authorised again before it is handed out.
    EXPECT_EQ(cache->url("p1", item), copy.string());
    EXPECT_EQ(calls.size(), 2u);
  }
  EXPECT_FALSE(std::filesystem::exists(copy.parent_path()));
}

TEST_F(ContentMediaTest, AProtectedCopyOfTheWrongSizeOrOverPlainHttpLeavesNothingBehind) {
  record("p1", {{"file", "plan.pdf"}, {"storagePath", "tenantDocs/lokaal/x"}});
  arriving = "hello!";  // six bytes where five were declared
  auto cache = media(5);
  EXPECT_THROW((void)cache->url("p1", item), ContentUnavailable);
  EXPECT_TRUE(cache->localDirectories().empty());
  // The shared parent folder stays, but nothing is left in it; is_empty would throw if the parent
  // itself were missing.
  EXPECT_TRUE(std::filesystem::is_empty(temp.path() / "tmp" / "native-content"));
  // The declared size now matches the six bytes that would arrive, so only the http address can be
  // the reason for the refusal.
  auto plain = media(6, "http");
  EXPECT_THROW((void)plain->url("p1", item), ContentUnavailable);
}

TEST_F(ContentMediaTest, ACacheMadeWhileNobodyWasSignedInRefusesEverything) {
  local->auth().signOut();
  // Made between sign-out and sign-in, so the copied uid is empty and the later sign-in does not
  // open this cache.
  auto cache = media();
  (void)local->auth().signInWithEmailAndPassword("anna@example.org", "geheim123");
  record("m1", {{"file", "a.png"}});
  EXPECT_THROW((void)cache->url("m1", item), ContentUnavailable);
}

}  // namespace
}  // namespace corvane::knowledge
