/*
 * Tracks one working session in memory and mirrors it to the database as queued writes. start()
 * creates the entry and the checkpoint thread; hidden(), shown() and the checkpoint loop change
 * lifecycle_ under mutex_, copy what they need, release it and then queue a write. One writer
 * thread performs the queue in order, so a record's opening is attempted before its end times.
 * stop() ends the checkpoint thread, queues the final end and waits a bounded time before it
 * clears the state.
 */
#include "session/session_service.h"

#include <algorithm>
#include <iostream>

#include "corvane/backend/write_batch.h"

namespace corvane::app::session {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;

std::string upper(std::string text) {
  // toupper is undefined for negative values, hence the unsigned char parameter.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

DocumentPath recordPath(const std::string& uid, const std::string& id) {
  return DocumentPath("accounts/" + uid + "/sessies/" + id);
}

}  // namespace

SessionService::SessionService(backend::DocumentDatabase& database, core::Clock& clock, core::UuidSource& uuids,
                               std::function<void(const std::string&)> log)
    : database_(database), clock_(clock), uuids_(uuids), log_(std::move(log)) {
  // Must be set before the writer starts, because guarded() calls log_ on that thread.
  if (!log_) log_ = [](const std::string& line) { std::cerr << "Session: " << line << '\n'; };
  writer_ = std::jthread([this](std::stop_token stop) { writerLoop(stop); });
}

SessionService::~SessionService() {
  // Assigning an empty jthread requests a stop and joins. The checkpoint thread goes first, since
  // it may still queue a write that the writer has to perform.
  checkpoint_ = {};
  writer_ = {};
}

std::string SessionService::newID() { return upper(uuids_.next()); }

void SessionService::enqueue(std::function<void()> body, std::function<void()> done) {
  {
    std::lock_guard lock(writesMutex_);
    writes_.push_back({std::move(body), std::move(done)});
    ++queued_;
  }
  writesChanged_.notify_all();
}

void SessionService::writerLoop(std::stop_token stop) {
  while (true) {
    Write write;
    {
      std::unique_lock lock(writesMutex_);
      // After a stop request this still returns true while writes remain, so the queue is drained
      // before the thread ends.
      if (!writesChanged_.wait(lock, stop, [&] { return !writes_.empty(); })) return;
      write = std::move(writes_.front());
      writes_.pop_front();
    }
    guarded(write.body);
    // Runs after a failed write too, because guarded() swallows the exception; stop() is therefore
    // released by a failure as well.
    if (write.done) write.done();
    {
      std::lock_guard lock(writesMutex_);
      ++finished_;
    }
    writesChanged_.notify_all();
  }
}

void SessionService::flushWrites() {
  std::unique_lock lock(writesMutex_);
  // Fixed on entry, so later writes do not prolong the wait: with 7 queued and 5 finished it waits
  // for 7, even when an eighth arrives. Counting also covers the write in progress, which has
  // already left the queue.
  const auto target = queued_;
  writesChanged_.wait(lock, [&] { return finished_ >= target; });
}

// An exception that left the writer thread would end the process, so it is reduced to a log line
// here.
void SessionService::guarded(const std::function<void()>& write) {
  try {
    write();
  } catch (const backend::BackendError& error) {
    log_("Session write failed: domain=corvane.backend code=" + std::to_string(static_cast<long>(error.code())));
  } catch (const std::exception&) {
    log_("Session write failed: domain=corvane code=-1");
  }
}

void SessionService::openRecord(const SessionLifecycle::Entry& entry, const std::string& uid,
                                const std::string& tenant, const std::optional<std::string>& school) {
  backend::DocumentData data{{"userId", DocumentValue(uid)},
                             {"tenantId", DocumentValue(tenant)},
                             {"start", DocumentValue(entry.start)}};
  if (school) data["schoolId"] = DocumentValue(*school);
  enqueue([this, path = recordPath(uid, entry.id), data = std::move(data)] {
    backend::WriteBatch batch;
    batch.setMerge(path, data);
    database_.commit(batch);
  });
}

// Serves checkpoints and hiding as well as the final close. Each call overwrites the end and the
// duration, so the record has a recent end even if the application never reaches stop().
void SessionService::closeRecord(const std::string& uid, const std::string& entryID, SessionLifecycle::Time end,
                                 std::int64_t duration, std::function<void()> done) {
  backend::DocumentData data{{"einde", DocumentValue(end)}, {"duur", DocumentValue(duration)}};
  enqueue(
      [this, path = recordPath(uid, entryID), data = std::move(data)] {
        backend::WriteBatch batch;
        batch.setMerge(path, data);
        database_.commit(batch);
      },
      std::move(done));
}

void SessionService::start(const std::string& uid, const std::string& tenant, const std::optional<std::string>& school) {
  // Joins an earlier checkpoint thread before its state is replaced. mutex_ must not be held here:
  // that thread takes it each round, and the join would deadlock.
  checkpoint_ = {};
  SessionLifecycle::Entry entry;
  {
    std::lock_guard lock(mutex_);
    uid_ = uid;
    tenant_ = tenant;
    school_ = school;
    const auto now = clock_.now();
    entry = SessionLifecycle::Entry{newID(), now};
    lifecycle_ = SessionLifecycle{entry, std::nullopt, now};
    lastCheckpointSteady_ = clock_.steadyNow();
  }
  openRecord(entry, uid, tenant, school);
  // A batch of its own, so a failure here leaves the record's opening untouched, and the reverse.
  enqueue([this, path = DocumentPath("accounts/" + uid)] {
    backend::WriteBatch batch;
    batch.update(path, {{backend::FieldPath("laatsteInlog"), DocumentValue::serverTimestamp()}});
    database_.commit(batch);
  });
  checkpoint_ = std::jthread([this](std::stop_token stop) { checkpointLoop(stop); });
}

void SessionService::checkpointLoop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    if (!clock_.sleepFor(kCheckpointInterval, stop)) return;
    std::optional<std::tuple<std::string, std::string, SessionLifecycle::Time, std::int64_t>> write;
    {
      std::lock_guard lock(mutex_);
      const auto now = clock_.now();
      // Wall time goes into the record, steady time decides whether a checkpoint is due; adjusting
      // the system clock thus neither skips nor forces one.
      const auto steady = clock_.steadyNow();
      // Due from 295 s: a wake-up after 296 s writes. A record that shown() opened 100 s before
      // the wake-up is not due and waits for the next round.
      if (lifecycle_.entry && !lifecycle_.hiddenAt && lifecycle_.lastCheckpoint &&
          steady - lastCheckpointSteady_ >= kCheckpointInterval - kCheckpointTolerance) {
        lifecycle_.lastCheckpoint = now;
        lastCheckpointSteady_ = steady;
        if (uid_) write.emplace(*uid_, lifecycle_.entry->id, now, lifecycle_.elapsedSeconds(now));
      }
    }
    if (write) closeRecord(std::get<0>(*write), std::get<1>(*write), std::get<2>(*write), std::get<3>(*write));
    {
      std::lock_guard lock(mutex_);
      // Counts every wake-up, with or without a write, and only after the write is queued, so
      // flushWrites() called after the wait covers it.
      ++checkpointRounds_;
    }
    roundsChanged_.notify_all();
  }
}

void SessionService::hidden() {
  std::optional<std::tuple<std::string, std::string, SessionLifecycle::Time, std::int64_t>> write;
  {
    std::lock_guard lock(mutex_);
    const auto now = clock_.now();
    // Hiding and then going to sleep writes once: the second call gets nothing back, and the first
    // moment stands as the end.
    if (const auto at = lifecycle_.markHidden(now); at && lifecycle_.entry && uid_)
      write.emplace(*uid_, lifecycle_.entry->id, *at, lifecycle_.elapsedSeconds(*at));
  }
  if (write) closeRecord(std::get<0>(*write), std::get<1>(*write), std::get<2>(*write), std::get<3>(*write));
}

void SessionService::shown() {
  std::optional<SessionLifecycle::Entry> fresh;
  std::string uid;
  std::string tenant;
  std::optional<std::string> school;
  {
    std::lock_guard lock(mutex_);
    // newID() may be called with mutex_ held here, so it must not lock it.
    fresh = lifecycle_.markVisible(clock_.now(), [this] { return newID(); });
    if (fresh) lastCheckpointSteady_ = clock_.steadyNow();
    // Back after 299 s the same record goes on and nothing is written; after 300 s a new one
    // opens. The old record needs no closing, as hidden() already queued its end.
    if (!fresh || !uid_ || !tenant_) return;
    uid = *uid_;
    tenant = *tenant_;
    school = school_;
  }
  openRecord(*fresh, uid, tenant, school);
}

void SessionService::stop() {
  // Joined first, so no later checkpoint can overwrite the final end time.
  checkpoint_ = {};
  std::optional<SessionLifecycle::Entry> remembered;
  std::string uid;
  SessionLifecycle::Time end;
  std::int64_t duration = 0;
  {
    std::lock_guard lock(mutex_);
    if (!lifecycle_.entry || !uid_) {
      lifecycle_ = {};
      uid_.reset();
      tenant_.reset();
      school_.reset();
      return;
    }
    // Time away does not count: hidden after 600 s and signed out at 720 s, the duration is 600.
    end = lifecycle_.hiddenAt.value_or(clock_.now());
    remembered = lifecycle_.entry;
    uid = *uid_;
    duration = lifecycle_.elapsedSeconds(end);
  }
  // Whichever comes first, the confirmed write or the guard's three
  // seconds, ends the wait.
  struct Completion {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    void resume() {
      {
        std::lock_guard lock(mutex);
        done = true;
      }
      cv.notify_all();
    }
  };
  // Shared, because the write may finish after the guard has already let stop() return.
  auto completion = std::make_shared<Completion>();
  closeRecord(uid, remembered->id, end, duration, [completion] { completion->resume(); });
  {
    std::jthread guard([this, completion](std::stop_token stop) {
      if (clock_.sleepFor(kStopWait, stop)) completion->resume();
    });
    // Declared after `guard` and so released before it: the guard's destructor joins a thread that
    // may still need this mutex in resume(). That destructor also requests the stop, which cuts
    // the remaining sleep short.
    std::unique_lock lock(completion->mutex);
    completion->cv.wait(lock, [&] { return completion->done; });
  }
  std::lock_guard lock(mutex_);
  // mutex_ was free during the wait, so start() or shown() may have set a new entry, which must
  // survive.
  if (lifecycle_.entry == remembered) {
    lifecycle_ = {};
    uid_.reset();
    tenant_.reset();
    school_.reset();
  }
}

void SessionService::waitForCheckpointRounds(std::uint64_t rounds) {
  std::unique_lock lock(mutex_);
  roundsChanged_.wait(lock, [&] { return checkpointRounds_ >= rounds; });
}

SessionLifecycle SessionService::lifecycle() const {
  std::lock_guard lock(mutex_);
  return lifecycle_;
}

}  // namespace corvane::app::session
