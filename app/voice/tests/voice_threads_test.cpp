// The window's voice controller and its session run their backend calls on
// threads of their own and hear the answers on the GUI thread. One that goes
// while an answer is on its way waits for the call, hears nothing, and the
// answer's hand-over is one the thread checker can follow.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "voice/live_voice_controller.h"
#include "voice/native_voice_model.h"

namespace corvane::voice {
namespace {

using core::JSONValue;

// Holds the backend's answers until the test lets them go.
class Gate {
 public:
  void enterAndWait() {
    std::unique_lock lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  void waitForEntered(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_ >= count; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int entered_ = 0;
  bool open_ = false;
};

std::shared_ptr<NativeVoiceServices> servicesAnsweringThrough(const std::shared_ptr<Gate>& gate, bool allowed) {
  auto voice = std::make_shared<NativeVoiceServices>();
  voice->tenant = "school1";
  voice->call = [gate, allowed](const std::string& name, const JSONValue&, std::stop_token) {
    gate->enterAndWait();
    return name == "checkRealtimeAccess" ? JSONValue::object({{"allowed", allowed}}) : JSONValue::object();
  };
  voice->text = [](const std::string& key) { return QString::fromStdString("text:" + key); };
  return voice;
}

std::unique_ptr<LiveVoiceController> controllerAnsweringThrough(const std::shared_ptr<Gate>& gate) {
  LiveVoiceController::Services services;
  services.voice = servicesAnsweringThrough(gate, true);
  services.providers = std::vector<std::string>{"openai"};
  return std::make_unique<LiveVoiceController>(std::move(services));
}

NativeVoiceConfiguration realtimeConfiguration() {
  return NativeVoiceConfiguration::decode(JSONValue::parse(R"({"model":"gpt-realtime"})"), "Wees kort.", {}, "nl",
                                          JSONValue(core::JSONObject{}), std::nullopt);
}

void settlePool() {
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

// Until `answered` holds (the answer handed over to the GUI thread), then the
// rest of what was posted.
void settleWhen(const std::function<bool()>& answered) {
  (void)QTest::qWaitFor(answered, 10000);
  settlePool();
}

TEST(VoiceThreads, AnAccessAnswerReachesTheControllerOnTheGuiThread) {
  auto gate = std::make_shared<Gate>();
  auto controller = controllerAnsweringThrough(gate);
  int heard = 0;
  QObject::connect(controller.get(), &LiveVoiceController::changed, [&heard] { ++heard; });
  controller->refreshAccess(true);
  gate->waitForEntered(1);
  gate->open();
  settleWhen([&heard] { return heard > 0; });
  EXPECT_EQ(heard, 1);
  EXPECT_TRUE(controller->available());
}

TEST(VoiceThreads, ARefusedAccessReachesTheSessionOnTheGuiThread) {
  auto gate = std::make_shared<Gate>();
  NativeVoiceModel session(servicesAnsweringThrough(gate, false));
  session.start(realtimeConfiguration(), "chat-1", {}, std::nullopt, "nl");
  ASSERT_TRUE(session.connecting());
  gate->waitForEntered(1);
  gate->open();
  settleWhen([&session] { return !session.connecting(); });
  EXPECT_FALSE(session.connecting());
  EXPECT_FALSE(session.error().isEmpty());
}

// What starts backend calls on the pool and hears their answers: the
// object, how many calls it starts at once, and how it starts them.
struct Owner {
  const char* name;
  int calls;
  std::function<std::unique_ptr<QObject>(const std::shared_ptr<Gate>&, int& heard)> begin;
};

// The answers are let go as their owner is destroyed, so their posts meet
// the destruction; round after round, none may reach the gone owner (nor
// crash in the post itself).
TEST(VoiceThreads, AnOwnerDestroyedWhileItsAnswersArriveHearsNone) {
  // Each call holds a thread of its owner until the gate opens.
  const int threads = QThreadPool::globalInstance()->maxThreadCount();
  const Owner owners[] = {
      {"controller", std::min(4, threads),
       [threads](const std::shared_ptr<Gate>& gate, int& heard) -> std::unique_ptr<QObject> {
         auto controller = controllerAnsweringThrough(gate);
         QObject::connect(controller.get(), &LiveVoiceController::changed, [&heard] { ++heard; });
         for (int i = 0; i < std::min(4, threads); ++i) controller->refreshAccess(true);
         return controller;
       }},
      {"session", 1,
       [](const std::shared_ptr<Gate>& gate, int& heard) -> std::unique_ptr<QObject> {
         auto session = std::make_unique<NativeVoiceModel>(servicesAnsweringThrough(gate, false));
         session->start(realtimeConfiguration(), "chat-1", {}, std::nullopt, "nl");
         QObject::connect(session.get(), &NativeVoiceModel::changed, [&heard] { ++heard; });
         return session;
       }},
  };
  constexpr int rounds = 200;
  for (const Owner& owner : owners) {
    for (int round = 0; round < rounds; ++round) {
      auto gate = std::make_shared<Gate>();
      int heard = 0;
      std::unique_ptr<QObject> object = owner.begin(gate, heard);
      gate->waitForEntered(owner.calls);
      gate->open();
      object.reset();
      settlePool();
      ASSERT_EQ(heard, 0) << owner.name << ", round " << round;
    }
  }
}

}  // namespace
}  // namespace corvane::voice
