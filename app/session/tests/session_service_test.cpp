/*
 * Runs the session service against a real embedded backend and reads the stored records back. The
 * service writes in the background and has a checkpoint thread sleeping on the manual clock, so
 * tests flush before reading and move time in step with that thread. Ids are counted, which makes
 * each record's path predictable.
 */
#include "session/session_service.h"

#include <gtest/gtest.h>

#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::app::session {
namespace {

using namespace std::chrono_literals;
using backend::DocumentPath;
using backend::FieldPath;

class CountingIds final : public core::UuidSource {
 public:
  // Gives id-1, id-2 and so on; the records are found under ID-1 and ID-2, so the letters are
  // upper-cased on the way.
  std::string next() override { return "id-" + std::to_string(++n_); }

 private:
  int n_ = 0;
};

class SessionServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path();
    config.clock = &clock_;
    backend_ = backend::LocalBackend::open(config);
    backend::WriteBatch batch;
    // start() stamps the last sign-in on this account, and that write fails when the account does
    // not exist.
    batch.set(DocumentPath("accounts/u1"), {{"email", backend::DocumentValue("a@b")}});
    backend_->database().commit(batch);
    service_ = std::make_unique<SessionService>(backend_->database(), clock_, ids_,
                                                [this](const std::string& line) { log_.push_back(line); });
  }

  backend::DocumentSnapshot record(const std::string& id) {
    // Writes are queued, so a read without the flush could miss the latest one.
    service_->flushWrites();
    return backend_->database().get(DocumentPath("accounts/u1/sessies/" + id));
  }
  std::int64_t duration(const std::string& id) { return *record(id).get(FieldPath("duur"))->integerValue(); }
  core::Clock::SystemTime end(const std::string& id) {
    return record(id).get(FieldPath("einde"))->timestampValue()->toTimePoint();
  }
  // Lets the checkpoint thread run one round after time moved.
  void passCheckpoint(std::chrono::seconds by) {
    // The thread must be asleep before time moves; otherwise it could set its deadline from the
    // advanced time and sleep through this round.
    clock_.waitForSleepers(1);
    clock_.advance(by);
    // The service counts rounds from its start, so the wait takes the running total: 1 on the
    // first call, 2 on the second.
    service_->waitForCheckpointRounds(++rounds_);
  }
  std::uint64_t rounds_ = 0;

  core::ManualClock clock_;
  CountingIds ids_;
  corvane::testing::TempDir dir_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::vector<std::string> log_;
  // Declared last so it is destroyed first, while the backend, clock, ids and log it uses still
  // exist.
  std::unique_ptr<SessionService> service_;
};

TEST_F(SessionServiceTest, StartOpensTheRecordAndStampsTheAccount) {
  const auto start = clock_.now();
  service_->start("u1", "lokaal", std::string("school-1"));
  const auto opened = record("ID-1");
  ASSERT_TRUE(opened.exists());
  EXPECT_EQ(*opened.get(FieldPath("userId"))->stringValue(), "u1");
  EXPECT_EQ(*opened.get(FieldPath("tenantId"))->stringValue(), "lokaal");
  EXPECT_EQ(*opened.get(FieldPath("schoolId"))->stringValue(), "school-1");
  EXPECT_EQ(opened.get(FieldPath("start"))->timestampValue()->toTimePoint(), start);
  EXPECT_NE(backend_->database().get(DocumentPath("accounts/u1")).get(FieldPath("laatsteInlog")), nullptr);
  // A record that has just opened has no end yet.
  EXPECT_EQ(opened.get(FieldPath("einde")), nullptr);
  service_->stop();
}

TEST_F(SessionServiceTest, ChecksPointEveryFiveMinutesButNotWhileAway) {
  service_->start("u1", "lokaal", std::nullopt);
  EXPECT_EQ(record("ID-1").get(FieldPath("schoolId")), nullptr);
  passCheckpoint(300s);
  EXPECT_EQ(duration("ID-1"), 300);
  service_->hidden();
  EXPECT_EQ(duration("ID-1"), 300);
  // The clock now stands at 600 s, yet the duration must stay at the 300 s reached when hiding.
  passCheckpoint(300s);
  EXPECT_EQ(duration("ID-1"), 300) << "a checkpoint while away writes nothing";
  service_->stop();
  EXPECT_EQ(duration("ID-1"), 300) << "stop while away ends at the moment of hiding";
  EXPECT_FALSE(service_->lifecycle().entry);
}

TEST_F(SessionServiceTest, AShortAbsenceKeepsTheRecordALongOneStartsANewOne) {
  service_->start("u1", "lokaal", std::nullopt);
  clock_.advance(10s);
  const auto hiddenAt = clock_.now();
  service_->hidden();
  service_->hidden();  // the machine sleeps right after: no second closing
  EXPECT_EQ(end("ID-1"), hiddenAt);
  clock_.advance(299s);
  // Back after 299 s, one second under the limit, so ID-1 goes on; the next absence of exactly 300
  // s opens ID-2.
  service_->shown();
  EXPECT_EQ(service_->lifecycle().entry->id, "ID-1");
  service_->hidden();
  clock_.advance(300s);
  service_->shown();
  ASSERT_EQ(service_->lifecycle().entry->id, "ID-2");
  EXPECT_TRUE(record("ID-2").exists());
  EXPECT_EQ(record("ID-2").get(FieldPath("start"))->timestampValue()->toTimePoint(), clock_.now());
  service_->stop();
  // No time passed between the opening of ID-2 and the stop, so its duration is 0.
  EXPECT_EQ(duration("ID-2"), 0);
}

TEST_F(SessionServiceTest, StopWithoutSessionWritesNothingAndFailedWritesAreLogged) {
  // Neither call has an entry to work on, and shown() must not create one.
  service_->stop();
  service_->shown();
  EXPECT_FALSE(service_->lifecycle().entry);
  service_->start("nobody", "lokaal", std::nullopt);  // no account record: the stamp fails
  // The failure is reported from the background write, so the log is complete only after the
  // flush.
  service_->flushWrites();
  ASSERT_FALSE(log_.empty());
  EXPECT_EQ(log_.front().rfind("Session write failed: domain=", 0), 0u) << log_.front();
  service_->stop();
}

}  // namespace
}  // namespace corvane::app::session
