// Wrong passwords for one address tried at the same moment, from several
// threads and through two connections of one file: each attempt is judged
// and counted in one write transaction, so they count exactly, and no more
// passwords are checked than the wait allows. Run under ThreadSanitizer in
// CI.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "corvane/backend/backend_error.h"
#include "corvane/backend/local_backend.h"
#include "corvane/core/clock.h"
#include "corvane/core/sqlite_database.h"

namespace corvane::backend {
namespace {

// A private folder of its own, removed with what it holds.
class SignInRaceFolder {
 public:
  SignInRaceFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-sign-in-race-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = pattern;
  }
  ~SignInRaceFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct SignInRace {
  const char* name;
  int attempts;
  // Backends opened on the one folder (each its own connections), the
  // attempts spread over them.
  int backends;
};

class LocalSignInRaceTest : public ::testing::TestWithParam<SignInRace> {};

TEST_P(LocalSignInRaceTest, ParallelWrongPasswordsCountExactly) {
  const SignInRace race = GetParam();
  SignInRaceFolder folder;
  // Time stands still: no wait runs out during the race.
  core::ManualClock clock;
  std::vector<std::unique_ptr<LocalBackend>> backends;
  for (int i = 0; i < race.backends; ++i) {
    BackendConfig config;
    config.dataFolder = folder.path();
    config.clock = &clock;
    backends.push_back(LocalBackend::open(config));
  }
  backends[0]->addPasswordUser("ada@example.org", "correct horse", core::JSONValue::object());

  std::atomic<int> wrong = 0;
  std::atomic<int> refused = 0;
  std::atomic<int> other = 0;
  std::latch start(race.attempts);
  std::vector<std::thread> threads;
  for (int i = 0; i < race.attempts; ++i) {
    threads.emplace_back([&, i] {
      LocalBackend& backend = *backends[static_cast<std::size_t>(i % race.backends)];
      start.arrive_and_wait();
      try {
        backend.auth().signInWithEmailAndPassword("ada@example.org", "guess " + std::to_string(i));
        ++other;
      } catch (const BackendError& error) {
        if (error.code() == BackendErrorCode::unauthenticated) {
          ++wrong;
        } else if (error.code() == BackendErrorCode::resourceExhausted) {
          ++refused;
        } else {
          ++other;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();

  // The free attempts and the one that starts the wait are checked (and
  // found wrong); every later one waits, its password unchecked.
  const int checked = std::min(race.attempts, kFreeSignInFailures + 1);
  EXPECT_EQ(other.load(), 0);
  EXPECT_EQ(wrong.load(), checked);
  EXPECT_EQ(refused.load(), race.attempts - checked);
  core::SQLiteDatabase sqlite(folder.path() / "backend" / "backend.sqlite");
  const auto row = sqlite.queryOne("SELECT failures, wait_until FROM backend_sign_in_failures WHERE login = ?",
                                   {std::string("ada@example.org")});
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->integer("failures"), checked) << "every checked password counted once";
  const std::int64_t now = core::toUnixMillis(clock.now());
  EXPECT_EQ(row->integer("wait_until"), race.attempts > kFreeSignInFailures ? now + 1000 : now);
}

INSTANTIATE_TEST_SUITE_P(
    Races, LocalSignInRaceTest,
    ::testing::Values(SignInRace{"AsManyAsAreFree", kFreeSignInFailures, 1},
                      SignInRace{"OneMoreThanFree", kFreeSignInFailures + 1, 2},
                      SignInRace{"ManyOnOneConnection", 12, 1}, SignInRace{"ManyOnTwoConnections", 12, 2}),
    [](const ::testing::TestParamInfo<SignInRace>& race) { return std::string(race.param.name); });

}  // namespace
}  // namespace corvane::backend
