#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include "composer/attachment_store.h"
#include "composer/composer_model.h"
#include "composer/dictation_controller.h"
#include "composer/model_controls.h"
#include <set>

namespace corvane::composer::fakes {

// Processes events until `done` or the time (5 s unless told) passed.
template <class Predicate>
bool waitFor(Predicate done, int milliseconds = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Uploads that the test lets finish (or fail) one by one.
class FakeAttachmentStore : public AttachmentStore {
 public:
  UploadRecord upload(const std::filesystem::path& file, const foundation::CloudFileStore::Progress& progress,
                      std::stop_token stop) override;
  // A failed upload has stored its object first (as a refused processing
  // leaves it): its steps say so.
  UploadRecord resumeUpload(const std::filesystem::path& file, const foundation::CloudFileStore::Progress& progress,
                            foundation::CloudFileStore::UploadSteps& steps, std::stop_token stop) override;
  void discard(const UploadRecord& record) override;
  // Kept in discarded() as "steps:" + the file id.
  void discardSteps(const std::filesystem::path& file, const foundation::CloudFileStore::UploadSteps& steps) override;
  // Writes "stored <fileName>" (a small picture for an image) to the file,
  // or fails when told.
  void download(const UploadRecord& record, const std::filesystem::path& file, std::stop_token stop) override {
    (void)stop;
    ++downloads;
    if (downloadFails) throw std::runtime_error("download failed");
    if (record.isImage) {
      QImage picture(4, 4, QImage::Format_RGB32);
      picture.fill(Qt::green);
      if (!picture.save(QString::fromStdString(file.string()), "PNG")) throw std::runtime_error("cannot write");
      return;
    }
    std::ofstream(file) << "stored " << record.fileName;
  }
  std::atomic<int> downloads = 0;
  std::atomic<bool> downloadFails = false;

  // Lets the upload of the file with this name finish with a record
  // ("file-" + its stem) or an error.
  void finish(const std::string& fileName, bool succeed = true);
  int waiting() const;
  std::vector<std::string> discarded() const;
  int cancelled() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<std::filesystem::path> waiting_;
  std::map<std::string, bool> outcomes_;
  std::vector<std::string> discarded_;
  int cancelled_ = 0;
  int count_ = 0;
};

class FakeDraftStore : public DraftStore {
 public:
  void save(const std::optional<std::string>& chatId, const agent::StoredDraft& draft) override {
    ++saves;
    if (fail) throw std::runtime_error("unavailable");
    drafts[chatId.value_or("__new__")] = draft;
  }
  std::optional<agent::StoredDraft> load(const std::optional<std::string>& chatId) override {
    const auto found = drafts.find(chatId.value_or("__new__"));
    if (found == drafts.end()) return std::nullopt;
    return found->second;
  }
  std::map<std::string, agent::StoredDraft> drafts;
  int saves = 0;
  bool fail = false;  // every save throws, as a store without its data key does
};

// The window as the composer's controls see it, set by hand.
class FakeControlsHost : public ComposerControlsHost {
 public:
  std::optional<chatmodel::DesktopModel> model(const std::optional<std::string>& chatId) const override {
    const auto found = choice.find(chatId.value_or("__new__"));
    if (found != choice.end()) return found->second;
    if (offline) return locals.empty() ? std::nullopt : std::optional(locals.front());
    return clouds.empty() ? std::nullopt : std::optional(clouds.front());
  }
  void chooseModel(const chatmodel::DesktopModel& chosen, const std::optional<std::string>& chatId) override {
    choice.insert_or_assign(chatId.value_or("__new__"), chosen);
  }
  std::vector<chatmodel::DesktopModel> localModels() const override { return locals; }
  bool localServerConnected() const override { return connected; }
  std::vector<chatmodel::DesktopModel> cloudModels() const override { return clouds; }
  bool offlineMode() const override { return offline; }
  void refreshLocalModels() override { ++refreshes; }
  std::vector<std::string> reasoningOptions(const chatmodel::DesktopModel& m) const override {
    if (m.isLocal) return {};
    const auto found = options.find(m.identifier);
    return found == options.end() ? std::vector<std::string>{} : found->second;
  }
  bool planMode(const std::string& key) const override { return plan.contains(key); }
  void setPlanMode(const std::string& key, bool on) override {
    if (on) {
      plan.insert(key);
    } else {
      plan.erase(key);
    }
  }
  std::string interfaceMode() const override { return mode; }

  std::map<std::string, chatmodel::DesktopModel> choice;
  std::vector<chatmodel::DesktopModel> locals;
  std::vector<chatmodel::DesktopModel> clouds;
  std::map<std::string, std::vector<std::string>> options;
  std::set<std::string> plan;
  std::string mode = "advanced";
  bool connected = true;
  bool offline = false;
  int refreshes = 0;
};

// A recogniser whose requests answer from a script: each appended buffer
// yields the next scripted result of the current request.
class ScriptedSpeechEngines : public SpeechEngines {
 public:
  std::vector<std::vector<RecognitionResult>> requests;  // per request, in order
  bool available = true;
  std::atomic<int> made = 0;
  std::unique_ptr<SpeechRecognizer> recognizerFor(std::string_view language) override;
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::shared_ptr<int> begun = std::make_shared<int>(0);
};

// The test drives the microphone by hand.
class FakeAudio : public AudioInput {
 public:
  bool start(Sink sink) override {
    std::lock_guard lock(mutex_);
    if (!present) return false;
    sink_ = std::move(sink);
    return true;
  }
  void stop() override {
    std::lock_guard lock(mutex_);
    sink_ = nullptr;
    changed_ = nullptr;
  }
  void onDeviceChange(std::function<void()> changed) override {
    std::lock_guard lock(mutex_);
    changed_ = std::move(changed);
  }
  // The microphone was unplugged (on the GUI thread, as Qt tells it).
  void unplug() {
    std::function<void()> changed;
    {
      std::lock_guard lock(mutex_);
      changed = changed_;
    }
    if (changed) changed();
  }
  bool running() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(sink_);
  }
  void speak(std::span<const std::int16_t> samples) {
    std::lock_guard lock(mutex_);
    if (sink_) sink_(samples);
  }
  void speak() {
    const std::vector<std::int16_t> silence(160, 0);
    speak(silence);
  }
  bool present = true;

 private:
  mutable std::mutex mutex_;
  Sink sink_;
  std::function<void()> changed_;
};

}  // namespace corvane::composer::fakes
