// The local backend refuses what the real service refuses (field names,
// write counts, document sizes, token lifetimes), reports bad input as the
// backend's own error, checks the caller's ID token for callables, and keeps
// what it creates private whatever the umask.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

#include "../src/local/local_auth.h"
#include "../src/local/local_sealing.h"
#include "backend_test_support.h"
#include "corvane/backend/local_backend.h"
#include "corvane/core/clock.h"

namespace corvane::backend::testing {
namespace {

using core::JSONValue;

// Each test gets a fresh folder and a clock that moves only when the test moves it, so token
// lifetimes can be checked without waiting.
class LocalLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BackendConfig config;
    config.dataFolder = folder_.path();
    config.clock = &clock_;
    backend_ = LocalBackend::open(config);
  }
  DocumentDatabase& db() { return backend_->database(); }

  // Passes only when the write throws a BackendError with invalidArgument. Any other standard
  // exception is turned into a failure carrying the label, so one bad case does not end the loop
  // over the rest.
  void expectRefused(const std::function<void()>& write, const std::string& label) {
    try {
      write();
      ADD_FAILURE() << label << ": accepted";
    } catch (const BackendError& error) {
      EXPECT_EQ(error.code(), BackendErrorCode::invalidArgument) << label << ": " << error.what();
    } catch (const std::exception& error) {
      ADD_FAILURE() << label << ": not a BackendError: " << error.what();
    }
  }

  // The backend is declared last and so destroyed first, while the folder it writes to and the
  // clock it points at still exist.
  TempFolder folder_;
  core::ManualClock clock_;
  std::unique_ptr<LocalBackend> backend_;
};

struct BadData {
  const char* label;
  DocumentData data;
};

TEST_F(LocalLimitsTest, BadFieldNamesAndValuesAreRefusedAsBackendErrors) {
  // The first name is one byte over the limit. The second is allowed by itself, but nested in
  // itself it makes a path of at least 2000 bytes, so only the check on whole paths can refuse it.
  const std::string longName(1501, 'n');
  const std::string nestedLong(1000, 'n');
  // The byte c3 needs a continuation byte, which 28 is not, and e2 82 is a three-byte character
  // cut short. Four underscores are the shortest name that both begins and ends with a separate
  // pair.
  const std::vector<BadData> cases = {
      {"invalid UTF-8 name", {{"bad\xff", DocumentValue(1)}}},
      {"invalid UTF-8 value", {{"ok", DocumentValue("\xc3\x28")}}},
      {"invalid UTF-8 nested name", {{"m", DocumentValue(DocumentData{{"\xe2\x82", DocumentValue(1)}})}}},
      {"invalid UTF-8 in an array", {{"a", DocumentValue(DocumentValue::Array{DocumentValue("\xff")})}}},
      {"reserved name", {{"__name__", DocumentValue(1)}}},
      {"reserved short name", {{"____", DocumentValue(1)}}},
      {"reserved nested name", {{"m", DocumentValue(DocumentData{{"__x__", DocumentValue(1)}})}}},
      {"name over 1500 bytes", {{longName, DocumentValue(1)}}},
      {"geo point out of range", {{"g", DocumentValue(GeoPoint{91, 0})}}},
      {"geo point not a number", {{"g", DocumentValue(GeoPoint{std::nan(""), 0})}}},
      {"field path over 1500 bytes",
       {{nestedLong, DocumentValue(DocumentData{{nestedLong, DocumentValue(1)}})}}},
  };
  const DocumentPath path("checks/d");
  // Both ways of writing must refuse the same data, since a check made in only one of them would
  // let the other store it.
  for (const auto& c : cases) {
    expectRefused([&] { db().commit(WriteBatch().set(path, c.data)); }, c.label);
    expectRefused([&] { db().runTransaction([&](Transaction& t) { t.set(path, c.data); }); }, c.label);
  }
  // The updates below need a known document to aim at, so that the last comparison can show that
  // none of them changed it.
  db().commit(WriteBatch().set(path, {{"keep", DocumentValue(1)}}));
  expectRefused([&] { db().commit(WriteBatch().update(path, {{FieldPath("x.__y__"), DocumentValue(1)}})); },
                "reserved name in an update");
  expectRefused([&] { db().commit(WriteBatch().update(path, {{FieldPath("x"), DocumentValue("\xff")}})); },
                "invalid UTF-8 in an update");
  expectRefused(
      [&] { db().commit(WriteBatch().update(path, {{FieldPath::fromSegments({"\xff"}), DocumentValue(1)}})); },
      "invalid UTF-8 field path in an update");
  EXPECT_EQ(*db().get(path).data, (DocumentData{{"keep", DocumentValue(1)}}));
}

// Reading is more lenient than writing: bytes that could never be stored simply match nothing. The
// collection holds a document, so the empty results come from the filters.
TEST_F(LocalLimitsTest, QueryWithInvalidUtf8FindsNothingInsteadOfFailing) {
  db().commit(WriteBatch().set(DocumentPath("checks/q"), {{"s", DocumentValue("ok")}}));
  for (const Query& query : {Query(CollectionPath("checks")).whereEqualTo(FieldPath("s"), DocumentValue("\xff")),
                             Query(CollectionPath("checks")).whereEqualTo(FieldPath::fromSegments({"\xff"}),
                                                                          DocumentValue("ok"))}) {
    EXPECT_TRUE(db().query(query).empty());
    EXPECT_EQ(db().count(query), 0);
  }
}

TEST_F(LocalLimitsTest, NamesNearTheLimitsAreAccepted) {
  // The neighbours of the refused names: exactly 1500 bytes, underscores too few to form two
  // pairs, and names with a pair at one end only.
  const DocumentData data{{std::string(1500, 'n'), DocumentValue(1)},
                          {"__", DocumentValue(1)},
                          {"___", DocumentValue(1)},
                          {"__a", DocumentValue(1)},
                          {"a__", DocumentValue(1)},
                          {"_a_", DocumentValue(1)}};
  db().commit(WriteBatch().set(DocumentPath("checks/near"), data));
  EXPECT_EQ(*db().get(DocumentPath("checks/near")).data, data);
}

TEST_F(LocalLimitsTest, TransactionOfMoreThan500WritesIsRefusedLikeABatch) {
  expectRefused(
      [&] {
        db().runTransaction([&](Transaction& t) {
          // Every write names another document, d0 to d500, so the 501 cannot collapse into fewer.
          // The zero count afterwards shows that a refused transaction stores none of its writes.
          for (int i = 0; i < 501; ++i) t.set(CollectionPath("many").document("d" + std::to_string(i)), {});
        });
      },
      "501 writes");
  EXPECT_EQ(db().count(Query(CollectionPath("many"))), 0);
  db().runTransaction([&](Transaction& t) {
    for (int i = 0; i < 500; ++i) t.set(CollectionPath("many").document("d" + std::to_string(i)), {});
  });
  EXPECT_EQ(db().count(Query(CollectionPath("many"))), 500);
}

TEST_F(LocalLimitsTest, DocumentSizeIsCountedAsTheServiceCountsIt) {
  // "big/d": name 4 + 2 + 16 bytes, plus 32; field "s" 2; the string its
  // length plus 1: the largest string that fits is 1 MiB - 57.
  const DocumentPath path("big/d");
  // The sum is 22 for the name, 32 fixed, 2 for the field name and 1 for the string, together 57,
  // which leaves 1,048,519 bytes.
  const std::size_t largest = 1'048'576 - 57;
  db().commit(WriteBatch().set(path, {{"s", DocumentValue(std::string(largest, 'x'))}}));
  expectRefused([&] { db().commit(WriteBatch().set(path, {{"s", DocumentValue(std::string(largest + 1, 'x'))}})); },
                "one byte over");
  // Characters stored escaped count once, not at their escaped length.
  const std::string controls(400'000, '\x01');
  // As JSON escapes of six characters each, these would come to 2,400,000 bytes, well over the
  // limit, while counted once they are 400,000.
  db().commit(WriteBatch().set(DocumentPath("big/escaped"), {{"s", DocumentValue(controls)}}));
  EXPECT_EQ(*db().get(DocumentPath("big/escaped")).get("s"), DocumentValue(controls));
}

TEST_F(LocalLimitsTest, CustomTokensLastAtMostOneHour) {
  expectRefused([&] { backend_->createCustomToken("u1", JSONValue::object(), std::chrono::hours(2)); },
                "two hours");
  // Exactly one hour is still allowed. This sign-in also sets the user that the last check expects
  // to find unchanged.
  backend_->auth().signInWithCustomToken(backend_->createCustomToken("u1", {}, std::chrono::hours(1)));
  // A token signed with this installation's secret but for ten years.
  const auto secret = local::loadOrCreateSecret(folder_.path() / "backend", core::DataProtection::keyless());
  // The time comes from the test's clock, which the backend was given too, so the token is issued
  // at the backend's present moment.
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(clock_.now().time_since_epoch()).count();
  const local::TokenSigner signer(secret);
  // Signing directly goes around the limit in createCustomToken. Signature and audience are right,
  // which leaves the lifetime of 315,360,000 seconds as the reason to refuse.
  const auto longLived = signer.sign(JSONValue::object({{"aud", std::string(local::LocalAuth::kCustomTokenAudience)},
                                                        {"uid", "u2"},
                                                        {"claims", JSONValue::object()},
                                                        {"iat", now},
                                                        {"exp", now + 10 * 365 * 86400}}));
  try {
    backend_->auth().signInWithCustomToken(longLived);
    ADD_FAILURE() << "accepted a ten-year token";
  } catch (const BackendError& error) {
    // A bad token is a failed sign-in and not a bad argument, so expectRefused, which wants
    // invalidArgument, does not fit here.
    EXPECT_EQ(error.code(), BackendErrorCode::unauthenticated);
  }
  EXPECT_EQ(backend_->auth().currentUser()->uid, "u1");
}

TEST_F(LocalLimitsTest, CallableSeesTheVerifiedCallerAndClaims) {
  // The handler returns what it was told about the caller, with JSON null for whatever is absent,
  // so calls with and without a user can be compared as whole objects.
  backend_->localFunctions().registerHandler("whoami", [](const JSONValue&, const CallContext& context) {
    return JSONValue::object({{"uid", context.user ? JSONValue(context.user->uid) : JSONValue()},
                              {"sub", context.claims.isNull() ? JSONValue() : *context.claims.member("sub")},
                              {"role", context.claims.member("role") ? *context.claims.member("role") : JSONValue()}});
  });
  EXPECT_EQ(backend_->functions().call("whoami", JSONValue()),
            JSONValue::object({{"uid", JSONValue()}, {"sub", JSONValue()}, {"role", JSONValue()}}));
  // The role travels from the custom token through the sign-in to the callable's claims, while sub
  // is expected to equal the uid.
  backend_->auth().signInWithCustomToken(
      backend_->createCustomToken("u7", JSONValue::object({{"role", "teacher"}})));
  EXPECT_EQ(backend_->functions().call("whoami", JSONValue()),
            JSONValue::object({{"uid", "u7"}, {"sub", "u7"}, {"role", "teacher"}}));
}

TEST_F(LocalLimitsTest, IdTokenVerificationRefusesForgedExpiredAndCustomTokens) {
  // The test needs verifyIdToken of the concrete class. A cast to a reference throws if the
  // backend uses another type, so it cannot go on with a null.
  local::LocalAuth& auth = dynamic_cast<local::LocalAuth&>(backend_->auth());
  auth.signInWithCustomToken(backend_->createCustomToken("u1", {}), {});
  const std::string token = auth.idToken(false, {}).token;
  ASSERT_TRUE(auth.verifyIdToken(token).has_value());
  EXPECT_EQ(auth.verifyIdToken(token)->string("sub"), "u1");
  std::string altered = token;
  // The new character depends on the old one, so the token is sure to differ: an A becomes B,
  // anything else becomes A.
  altered[altered.size() / 2] = altered[altered.size() / 2] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(auth.verifyIdToken(altered).has_value());
  // A token made by this very backend is still refused when it is of the wrong kind.
  EXPECT_FALSE(auth.verifyIdToken(backend_->createCustomToken("u1", {})).has_value());
  // The claims are those of a valid token and only the key differs, so the signature alone must
  // decide.
  const local::TokenSigner stranger(core::Bytes(32, 7));
  EXPECT_FALSE(auth.verifyIdToken(stranger.sign(auth.idToken(false, {}).claims)).has_value());
  // The same string that verified above must now fail, purely because time has passed.
  clock_.advance(std::chrono::hours(2));
  EXPECT_FALSE(auth.verifyIdToken(token).has_value());
}

// umask is per process; gtest runs each test of this binary in its own
// process under ctest, and the old mask is put back.
class PermissiveUmask {
 public:
  // The call sets the new mask and returns the previous one, so saving and clearing are one step.
  PermissiveUmask() : old_(::umask(0)) {}
  ~PermissiveUmask() { ::umask(old_); }
  PermissiveUmask(const PermissiveUmask&) = delete;
  PermissiveUmask& operator=(const PermissiveUmask&) = delete;

 private:
  mode_t old_;
};

TEST(LocalPrivacyTest, DataFolderAndDownloadsArePrivateWhateverTheUmask) {
  TempFolder root;
  // With an empty mask nothing is removed from the requested modes, so the private modes checked
  // below must come from the backend itself. It has to stand before the first folder is made.
  PermissiveUmask umask;
  BackendConfig config;
  config.dataFolder = root.path() / "new" / "data";
  auto backend = LocalBackend::open(config);
  // Neither level existed before, so the parent made on the way is checked as well as the data
  // folder.
  EXPECT_EQ(modeOf(root.path() / "new"), 0700u);
  EXPECT_EQ(modeOf(config.dataFolder), 0700u);
  EXPECT_EQ(modeOf(config.dataFolder / "backend"), 0700u);
  EXPECT_EQ(modeOf(config.dataFolder / "backend" / "objects"), 0700u);
  backend->storage().putBytes("a/b.txt", core::byteView("secret"));
  const auto target = root.path() / "downloads" / "deep" / "b.txt";
  backend->storage().downloadToFile("a/b.txt", target);
  EXPECT_EQ(modeOf(target), 0600u);
  EXPECT_EQ(modeOf(root.path() / "downloads"), 0700u);
  EXPECT_EQ(modeOf(root.path() / "downloads" / "deep"), 0700u);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(config.dataFolder))
    if (entry.is_regular_file()) {
      // Covers the regular files at every depth, without the test having to know their names.
      EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
    }
}

}  // namespace
}  // namespace corvane::backend::testing
