/*
 * Follows queued usage estimates through the model's resending: a NativeVoiceModel made over a
 * prefilled preference map reads the queue, calls the reportGeminiLiveUsage handler of a local
 * backend and writes back what is left. The handler fails as many times as `failures` says, and
 * the retry timers wait in RetryTimers until a test fires them, so the five seconds between passes
 * cost no real time. The queue has to be in `preferences` before the model is made, because making
 * it starts the first pass. Calls finish later, so the tests wait for their effects with qWaitFor.
 */
#include "corvane/backend/local_backend.h"

#include <mutex>

#include <QDateTime>
#include <QTest>
#include <gtest/gtest.h>

#include "corvane/backend/functions.h"
#include "corvane/testing/temp_dir.h"
#include "voice/native_voice_model.h"
#include "voice/protocol/usage_queue.h"

namespace corvane::voice {
namespace {

using core::JSONValue;

// Timers the test fires by hand.
class RetryTimers {
 public:
  // The returned handle is the only owner of the callback; `armed` keeps a weak reference. Letting
  // go of the handle therefore cancels the timer, and the test can see that. The lambda holds
  // `this`, so the RetryTimers must outlive whoever arms timers with it.
  DeadlineFactory factory() {
    return [this](std::chrono::milliseconds delay, std::function<void()> fire) -> DeadlineHandle {
      auto handle = std::make_shared<std::function<void()>>(std::move(fire));
      armed.push_back({delay, handle});
      return handle;
    };
  }
  // Fires the timers still held, once; returns how many fired.
  int fireAll() {
    // The list is emptied before the callbacks run, because a pass may arm its next timer while it
    // is being fired. That one lands in the fresh list and waits for the next fireAll(), and the
    // loop does not run over a vector that grows under it.
    auto now = std::exchange(armed, {});
    int fired = 0;
    for (auto& [delay, weak] : now) {
      // A timer whose handle is gone is neither run nor counted. The locked pointer also keeps the
      // callback alive while it runs, should it drop its own handle.
      if (auto fire = weak.lock()) {
        (*fire)();
        ++fired;
      }
    }
    return fired;
  }
  std::vector<std::pair<std::chrono::milliseconds, std::weak_ptr<std::function<void()>>>> armed;
};

// The model is given no clock here and judges age by the real one, so a fixed date would sooner or
// later fall outside the one-day limit. UTC in ISO form ends in Z, which gives the parser the zone
// it requires.
std::string hoursAgo(int hours) {
  return QDateTime::currentDateTimeUtc().addSecs(-3600LL * hours).toString(Qt::ISODate).toStdString();
}

JSONValue estimate(const std::string& session, std::optional<std::string> startedAt) {
  JSONValue e = JSONValue::object({{"model", "gemini-3.8-live"}, {"inputAudioSeconds", 4.0}, {"sessionId", session},
                                   {"chatId", "chat-1"}, {"locale", "school1"}});
  if (startedAt) e["startedAt"] = *startedAt;
  return e;
}

class UsageRetryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = folder.path() / "backend";
    local = backend::LocalBackend::open(config);
    local->localFunctions().registerHandler(
        "reportGeminiLiveUsage", [this](const JSONValue& data, const backend::CallContext&) {
          // The report is recorded before the failure is thrown, so reportCount() counts attempts
          // and not acceptances.
          std::lock_guard lock(mutex);
          reports.push_back(data);
          if (failures > 0) {
            --failures;
            throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "backend away");
          }
          return JSONValue::object({{"ok", true}});
        });
    services = std::make_shared<NativeVoiceServices>();
    backend::Backend* backendPtr = local.get();
    services->call = [backendPtr](const std::string& name, const JSONValue& payload, std::stop_token stop) {
      return backendPtr->functions().call(name, payload, {}, stop);
    };
    services->backend = local.get();
    services->uid = "u1";
    services->tenant = "school1";
    services->tenantId = "default";
    services->ownerSignedIn = [this] { return signedIn; };
    services->usageTimers = timers.factory();
    services->loadPreference = [this](const std::string& key) -> std::optional<JSONValue> {
      auto found = preferences.find(key);
      return found == preferences.end() ? std::nullopt : std::optional<JSONValue>(found->second);
    };
    services->storePreference = [this](const std::string& key, const JSONValue& value) {
      preferences[key] = value;
      ++stores;
    };
  }

  std::size_t reportCount() {
    std::lock_guard lock(mutex);
    return reports.size();
  }
  JSONValue::Array queue() { return usage_queue::entries(preferences[kKey]); }

  static constexpr const char* kKey = "native.gemini.usage.default.u1";
  // What the backend handler writes outlives the model.
  std::mutex mutex;
  std::vector<JSONValue> reports;
  // Once a model exists this is touched under `mutex`, like `reports`; the tests set it without
  // the lock only before they make the model.
  int failures = 0;
  corvane::testing::TempDir folder;
  std::unique_ptr<backend::LocalBackend> local;
  RetryTimers timers;
  std::map<std::string, JSONValue> preferences;
  // Counts the writes, so a test can show that nothing was written back, which the stored content
  // alone would not tell.
  int stores = 0;
  bool signedIn = true;
  std::shared_ptr<NativeVoiceServices> services;
  // Declared last and so destroyed first, while the backend, the timers and the preferences that
  // the service callbacks reach into still exist.
  std::unique_ptr<NativeVoiceModel> model;
};

TEST_F(UsageRetryTest, AFailedReportStaysQueuedAndIsSentOnceLater) {
  preferences[kKey] = JSONValue::array({estimate("s-old", hoursAgo(25)), estimate("s-a", hoursAgo(1)),
                                        estimate("s-none", std::nullopt), estimate("s-b", hoursAgo(2))});
  // A failure does not end the pass: s-a is refused, s-b is still sent after it, and one timer is
  // then armed for what is left.
  failures = 1;
  model = std::make_unique<NativeVoiceModel>(services);
  // Both conditions are needed. The handler counts the second report before the model has its
  // answer, so the count alone could be reached while the queue still holds s-b and no timer is
  // armed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return reportCount() == 2 && !timers.armed.empty(); }, 10000));
  // The old and the undated estimate went without a report; the failed one
  // waits, the second one was accepted.
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(reports[0].string("sessionId"), "s-a");
    EXPECT_EQ(reports[1].string("sessionId"), "s-b");
    EXPECT_EQ(reports[0].string("chatId"), "chat-1");
    EXPECT_EQ(reports[0].number("inputAudioSeconds"), 4.0);
  }
  ASSERT_EQ(queue().size(), 1u);
  EXPECT_EQ(queue()[0].string("sessionId"), "s-a");
  ASSERT_EQ(timers.armed.size(), 1u);
  EXPECT_EQ(timers.armed[0].first, std::chrono::seconds(5));
  EXPECT_TRUE(model->usageRetryRunning());

  // Five seconds later the queued one goes again, and is accepted.
  ASSERT_EQ(timers.fireAll(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return reportCount() == 3 && queue().empty(); }, 10000));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(reports[2].string("sessionId"), "s-a");
  }
  // Nothing left: the next pass ends the retry, and nothing is sent twice.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !timers.armed.empty(); }, 10000));
  timers.fireAll();
  EXPECT_FALSE(model->usageRetryRunning());
  EXPECT_TRUE(timers.armed.empty());
  // Leaves time for a wrongly repeated report to come in; without the wait the count would be read
  // before it could show.
  QTest::qWait(50);
  EXPECT_EQ(reportCount(), 3u);
}

TEST_F(UsageRetryTest, AStopStartsTheRetryAgainForWhatAFailureLeft) {
  preferences[kKey] = JSONValue::array({estimate("s-a", hoursAgo(1))});
  // Far more failures than this test makes calls, so the backend stays away until the count is set
  // back to zero below.
  failures = 100;
  model = std::make_unique<NativeVoiceModel>(services);
  ASSERT_TRUE(QTest::qWaitFor([&] { return reportCount() == 1 && !timers.armed.empty(); }, 10000));
  // The user signs out: the next pass ends and sends nothing.
  signedIn = false;
  timers.fireAll();
  EXPECT_FALSE(model->usageRetryRunning());
  EXPECT_EQ(queue().size(), 1u);  // kept for when the user is back
  // Back, the backend answers again; a stop starts a new retry.
  signedIn = true;
  {
    std::lock_guard lock(mutex);
    failures = 0;
  }
  // The retry has ended, so nothing would send the entry by itself. stop() begins a pass at once:
  // the second report arrives without a timer being fired.
  model->stop();
  EXPECT_TRUE(model->usageRetryRunning());
  ASSERT_TRUE(QTest::qWaitFor([&] { return reportCount() == 2 && queue().empty(); }, 10000));
}

TEST_F(UsageRetryTest, AnotherUsersQueueIsNeverRead) {
  // The model runs as u1 in tenant "default". Each of these keys differs from its own in one part
  // only, first the user and then the tenant.
  preferences["native.gemini.usage.default.u2"] = JSONValue::array({estimate("s-x", hoursAgo(1))});
  preferences["native.gemini.usage.t9.u1"] = JSONValue::array({estimate("s-y", hoursAgo(1))});
  model = std::make_unique<NativeVoiceModel>(services);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->usageRetryRunning(); }, 10000));
  EXPECT_EQ(reportCount(), 0u);
  // Not even an empty queue is written back when there was nothing to read.
  EXPECT_EQ(stores, 0);
}

TEST_F(UsageRetryTest, AQueueOfTheWrongFormSendsNothing) {
  // s-a is recent enough to be sent, so it is the string in front of it that keeps the whole queue
  // from going out.
  preferences[kKey] = JSONValue::array({JSONValue("x"), estimate("s-a", hoursAgo(1))});
  model = std::make_unique<NativeVoiceModel>(services);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->usageRetryRunning(); }, 10000));
  EXPECT_EQ(reportCount(), 0u);
}

}  // namespace
}  // namespace corvane::voice
