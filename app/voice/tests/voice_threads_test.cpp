// The window's voice controller runs its backend calls on the thread pool
// and hears their answers on the GUI thread. A controller that goes while
// an answer is on its way hears nothing, and the answer's hand-over is one
// the thread checker can follow.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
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

std::unique_ptr<LiveVoiceController> controllerAnsweringThrough(const std::shared_ptr<Gate>& gate) {
  LiveVoiceController::Services services;
  services.voice = std::make_shared<NativeVoiceServices>();
  services.voice->tenant = "school1";
  services.voice->call = [gate](const std::string& name, const JSONValue&, std::stop_token) {
    gate->enterAndWait();
    return name == "checkRealtimeAccess" ? JSONValue::object({{"allowed", true}}) : JSONValue::object();
  };
  services.providers = std::vector<std::string>{"openai"};
  return std::make_unique<LiveVoiceController>(std::move(services));
}

void settlePool() {
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

TEST(VoiceThreads, AnAccessAnswerReachesTheControllerOnTheGuiThread) {
  auto gate = std::make_shared<Gate>();
  auto controller = controllerAnsweringThrough(gate);
  int heard = 0;
  QObject::connect(controller.get(), &LiveVoiceController::changed, [&heard] { ++heard; });
  controller->refreshAccess(true);
  gate->waitForEntered(1);
  gate->open();
  settlePool();
  EXPECT_EQ(heard, 1);
  EXPECT_TRUE(controller->available());
}

// The answers are let go as the controller is destroyed, so their posts
// meet the destruction; round after round, none may reach the gone
// controller (nor crash in the post itself).
TEST(VoiceThreads, AControllerDestroyedWhileItsAnswersArriveHearsNone) {
  constexpr int rounds = 200;
  // Each check holds a pool thread until the gate opens.
  const int checks = std::min(4, QThreadPool::globalInstance()->maxThreadCount());
  for (int round = 0; round < rounds; ++round) {
    auto gate = std::make_shared<Gate>();
    auto controller = controllerAnsweringThrough(gate);
    int heard = 0;
    QObject::connect(controller.get(), &LiveVoiceController::changed, [&heard] { ++heard; });
    for (int i = 0; i < checks; ++i) controller->refreshAccess(true);
    gate->waitForEntered(checks);
    gate->open();
    controller.reset();
    settlePool();
    ASSERT_EQ(heard, 0) << "round " << round;
  }
}

}  // namespace
}  // namespace corvane::voice
