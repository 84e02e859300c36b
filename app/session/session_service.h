#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "corvane/backend/document_database.h"
#include "corvane/core/clock.h"
#include "corvane/core/uuid.h"
#include "session/session_lifecycle.h"

namespace corvane::app::session {

// Keeps the record of the working session under accounts/<uid>/sessies/<id>
// in the default database: opened at sign-in (with "laatsteInlog" stamped on
// the account), extended every 300 s while in use, closed when the
// application hides or the machine sleeps, reopened as a new record after
// 300 s or more away, closed at sign-out.
//
// Writes go out on the service's own writer thread without waiting (a
// failed write is logged, never retried); the checkpoint runs on its own
// thread, sleeping on the injected clock. Give it a clock whose steady time
// runs through suspend (BootClock) so a checkpoint falls due after 300 s of
// real time, lid closed or not.
class SessionService {
 public:
  // The slack the checkpoint allows: a wake-up a little early still writes,
  // so timer jitter never skips a whole interval.
  static constexpr std::chrono::seconds kCheckpointInterval{300};
  static constexpr std::chrono::seconds kCheckpointTolerance{5};
  static constexpr std::chrono::seconds kStopWait{3};

  SessionService(backend::DocumentDatabase& database, core::Clock& clock, core::UuidSource& uuids,
                 std::function<void(const std::string&)> log = {});
  ~SessionService();
  SessionService(const SessionService&) = delete;
  SessionService& operator=(const SessionService&) = delete;

  void start(const std::string& uid, const std::string& tenant, const std::optional<std::string>& school);
  // Closes the record and waits for the write, at most kStopWait of clock time.
  void stop();
  // The application hid or the machine goes to sleep.
  void hidden();
  // The application is shown again or the machine woke.
  void shown();

  SessionLifecycle lifecycle() const;
  // Blocks until every write handed to the writer so far has finished.
  void flushWrites();
  // Blocks until the checkpoint thread has woken `rounds` times in all.
  void waitForCheckpointRounds(std::uint64_t rounds);

 private:
  struct Write {
    std::function<void()> body;
    std::function<void()> done;
  };
  void enqueue(std::function<void()> body, std::function<void()> done = {});
  void writerLoop(std::stop_token stop);
  void checkpointLoop(std::stop_token stop);
  void openRecord(const SessionLifecycle::Entry& entry, const std::string& uid, const std::string& tenant,
                  const std::optional<std::string>& school);
  void closeRecord(const std::string& uid, const std::string& entryID, SessionLifecycle::Time end,
                   std::int64_t duration, std::function<void()> done = {});
  void guarded(const std::function<void()>& write);
  std::string newID();

  backend::DocumentDatabase& database_;
  core::Clock& clock_;
  core::UuidSource& uuids_;
  std::function<void(const std::string&)> log_;

  mutable std::mutex mutex_;
  SessionLifecycle lifecycle_;
  std::optional<std::string> uid_;
  std::optional<std::string> tenant_;
  std::optional<std::string> school_;
  core::Clock::SteadyTime lastCheckpointSteady_{};
  std::uint64_t checkpointRounds_ = 0;
  std::condition_variable roundsChanged_;

  std::mutex writesMutex_;
  std::condition_variable_any writesChanged_;
  std::deque<Write> writes_;
  std::uint64_t queued_ = 0;
  std::uint64_t finished_ = 0;

  std::jthread checkpoint_;
  std::jthread writer_;
};

}  // namespace corvane::app::session
