// The access rules judge a write by the stored state its commit changes:
// a write that races the change taking its right away either lands before
// that change or is refused, never after it. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "corvane/backend/backend_error.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"

namespace corvane::backend {
namespace {

using core::JSONValue;

// A private folder of its own, removed with what it holds.
class RaceFolder {
 public:
  RaceFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-rules-race-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = pattern;
  }
  ~RaceFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

DocumentValue metaOf(const char* maker) {
  return DocumentValue(DocumentValue::Map{{"locale", DocumentValue("lokaal")}, {"createdBy", DocumentValue(maker)},
                                          {"env", DocumentValue("production")}});
}

// How the student's write reaches the backend.
enum class WriteRoad { single, batch, transaction };

// What takes the student's right away while the write is on its way.
enum class Revocation {
  // The chat the student changes is made another user's.
  chatChangesMaker,
  // The student's account moves to another tenant: their own tenant's
  // database is no longer theirs.
  accountChangesTenant,
  // The student's account is disabled: it reaches no tenant.
  accountDisabled,
};

struct RaceCase {
  const char* name;
  Revocation revocation;
  WriteRoad road;
};

class RulesRaceTest : public ::testing::TestWithParam<RaceCase> {
 protected:
  void SetUp() override {
    BackendConfig config;
    config.dataFolder = folder_.path();
    backend_ = LocalBackend::open(config);
    backend_->trustedDatabase().commit(WriteBatch()
                                           .set(DocumentPath("accounts/student"), {{"tenant", DocumentValue("lokaal")}})
                                           .set(DocumentPath("localUsers/student"),
                                                {{"naam", DocumentValue("student")},
                                                 {"claims", DocumentValue::fromJSON(studentClaims())}}));
    backend_->auth().signInWithCustomToken(backend_->createCustomToken("student", studentClaims()));
  }

  static JSONValue studentClaims() { return JSONValue::object({{"leerling", true}}); }

  // Gives the right (`permitted`) or takes it away; the commit's time. A
  // chat that changes maker is looked at first, in the same transaction:
  // `violations` counts the states in which the student's change sat on a
  // chat that was not the student's.
  // A transaction that loses to the student's writes too often is given up
  // as aborted, as the cloud's are; the flip is then made again.
  Timestamp flip(Revocation revocation, bool permitted, int& violations) {
    for (;;) {
      try {
        return flipOnce(revocation, permitted, violations);
      } catch (const BackendError& error) {
        if (error.code() != BackendErrorCode::aborted) throw;
      }
    }
  }

  Timestamp flipOnce(Revocation revocation, bool permitted, int& violations) {
    if (revocation == Revocation::accountChangesTenant)
      return backend_->trustedDatabase()
          .commit(WriteBatch().setMerge(DocumentPath("accounts/student"),
                                        {{"tenant", DocumentValue(permitted ? "lokaal" : "andere")}}))
          .commitTime;
    if (revocation == Revocation::accountDisabled)
      return backend_->trustedDatabase()
          .commit(WriteBatch().setMerge(DocumentPath("accounts/student"),
                                        {{"enabled", DocumentValue(permitted ? "Yes" : "No")}}))
          .commitTime;
    return backend_->trustedDatabase("lokaal")
        .runTransaction([&](Transaction& transaction) {
          const auto stored = transaction.get(DocumentPath("chats/c"));
          if (stored.exists() && stored.get(FieldPath("touched")) != nullptr &&
              *stored.get(FieldPath("_fl_meta_.createdBy")) != DocumentValue("student"))
            ++violations;
          transaction.set(DocumentPath("chats/c"),
                          {{"_fl_meta_", metaOf(permitted ? "student" : "admin")}, {"titel", DocumentValue("C")}});
        })
        .commitTime;
  }

  // The student's write of round `round` through the ruled database.
  void studentWrites(const RaceCase& c, int round) {
    auto& database = backend_->database("lokaal");
    const std::string mark = std::to_string(round);
    const DocumentPath chat("chats/c");
    const DocumentPath note("notities/n" + mark);
    const DocumentPath second("notities/m" + mark);
    const DocumentData noteData{{"_fl_meta_", metaOf("student")}, {"round", DocumentValue(round)}};
    const bool onChat = c.revocation == Revocation::chatChangesMaker;
    switch (c.road) {
      case WriteRoad::single:
        if (onChat) {
          database.commit(WriteBatch().update(chat, {{FieldPath("touched"), DocumentValue(round)}}));
        } else {
          database.commit(WriteBatch().create(note, noteData));
        }
        return;
      case WriteRoad::batch:
        if (onChat) {
          database.commit(
              WriteBatch().set(second, noteData).update(chat, {{FieldPath("touched"), DocumentValue(round)}}));
        } else {
          database.commit(WriteBatch().create(note, noteData).create(second, noteData));
        }
        return;
      case WriteRoad::transaction:
        database.runTransaction([&](Transaction& transaction) {
          if (onChat) {
            (void)transaction.get(chat);
            transaction.update(chat, {{FieldPath("touched"), DocumentValue(round)}});
          } else {
            (void)transaction.get(note);
            transaction.create(note, noteData);
          }
        });
        return;
    }
  }

  RaceFolder folder_;
  std::unique_ptr<LocalBackend> backend_;
};

// The right is given and taken away over and over while the student
// writes: every write that landed did so while the right held.
TEST_P(RulesRaceTest, AWriteNeverLandsAfterTheChangeThatRefusesIt) {
  const RaceCase& c = GetParam();
  constexpr int kWrites = 1500;
  int violations = 0;
  // The flips' commit times and what each left.
  std::vector<std::pair<Timestamp, bool>> flips{{flip(c.revocation, true, violations), true}};
  std::atomic<bool> writing{true};
  int landed = 0;
  int refused = 0;
  int rounds = 0;
  std::vector<BackendErrorCode> unexpected;
  // Joined however the flips below end, so a failed one fails the test, not the program.
  // On a loaded machine every write may meet the right taken away; the
  // writer then goes on until one lands, so the check below has writes to
  // judge (within a bound: none at all is a failure).
  std::jthread writer([&] {
    for (int round = 0; round < kWrites || (landed == 0 && round < 20 * kWrites); ++round) {
      ++rounds;
      try {
        studentWrites(c, round);
        ++landed;
      } catch (const BackendError& error) {
        if (error.code() == BackendErrorCode::permissionDenied || error.code() == BackendErrorCode::aborted) ++refused;
        else unexpected.push_back(error.code());
      }
    }
    writing = false;
  });
  for (bool permitted = false; writing; permitted = !permitted)
    flips.emplace_back(flip(c.revocation, permitted, violations), permitted);
  writer.join();
  flips.emplace_back(flip(c.revocation, true, violations), true);
  EXPECT_TRUE(unexpected.empty());
  EXPECT_EQ(landed + refused, rounds);
  EXPECT_EQ(violations, 0) << "the student's change sat on another user's chat";

  if (c.revocation != Revocation::chatChangesMaker) {
    // The right in force when a document was written: what the last flip
    // before it left.
    const auto permittedAt = [&](Timestamp time) {
      bool permitted = false;
      for (const auto& [at, state] : flips)
        if (at < time) permitted = state;
      return permitted;
    };
    auto& trusted = backend_->trustedDatabase("lokaal");
    int written = 0;
    for (const auto& note : trusted.query(Query(CollectionPath("notities"))).documents) {
      ASSERT_TRUE(note.updateTime);
      EXPECT_TRUE(permittedAt(*note.updateTime)) << note.path.string() << " written while the account could not";
      ++written;
    }
    EXPECT_GE(written, landed);
    EXPECT_GT(landed, 0) << "no write was let through at all";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, RulesRaceTest,
    ::testing::Values(RaceCase{"ChatMakerSingleWrite", Revocation::chatChangesMaker, WriteRoad::single},
                      RaceCase{"ChatMakerBatch", Revocation::chatChangesMaker, WriteRoad::batch},
                      RaceCase{"ChatMakerTransaction", Revocation::chatChangesMaker, WriteRoad::transaction},
                      RaceCase{"TenantSingleWrite", Revocation::accountChangesTenant, WriteRoad::single},
                      RaceCase{"TenantBatch", Revocation::accountChangesTenant, WriteRoad::batch},
                      RaceCase{"TenantTransaction", Revocation::accountChangesTenant, WriteRoad::transaction},
                      RaceCase{"DisabledSingleWrite", Revocation::accountDisabled, WriteRoad::single},
                      RaceCase{"DisabledBatch", Revocation::accountDisabled, WriteRoad::batch},
                      RaceCase{"DisabledTransaction", Revocation::accountDisabled, WriteRoad::transaction}),
    [](const ::testing::TestParamInfo<RaceCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace corvane::backend
