/*
 * Lets tests decide when and how uploads and speech requests end. An upload blocks its calling
 * thread until finish() leaves an outcome for its file name or its stop token fires; one mutex
 * guards the waiting list, outcomes and logs that uploads share with the test. On the speech side,
 * recognizers made by the same engines share a mutex and a request counter, so scripts are dealt
 * out in order across recognizers.
 */
#include "composer/tests/composer_fakes.h"

#include "corvane/core/error.h"

namespace corvane::composer::fakes {

UploadRecord FakeAttachmentStore::upload(const std::filesystem::path& file,
                                         const foundation::CloudFileStore::Progress& progress, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  waiting_.push_back(file);
  changed_.notify_all();
  // Runs with mutex_ held, so a callback that calls waiting() or finish() on this thread would
  // deadlock.
  if (progress) progress(0.5);
  const auto name = file.filename().string();
  // An outcome set before the upload starts counts too, and it wins over a stop request, since the
  // wait returns what the predicate says.
  const bool ready = changed_.wait(lock, stop, [&] { return outcomes_.contains(name); });
  std::erase(waiting_, file);
  if (!ready) {
    ++cancelled_;
    throw Error("upload cancelled");
  }
  const bool succeed = outcomes_[name];
  // Used up here, so a retry of the same name waits for another finish().
  outcomes_.erase(name);
  if (!succeed) throw Error("storage refused the file");
  UploadRecord record;
  // For /data/a.pdf the id is file-a and fileName is file-a.pdf.
  record.id = "file-" + file.stem().string();
  record.fileName = record.id + file.extension().string();
  record.storagePath = "uploads/user/";
  record.mimeType = "application/octet-stream";
  record.isImage = false;
  return record;
}

UploadRecord FakeAttachmentStore::resumeUpload(const std::filesystem::path& file,
                                               const foundation::CloudFileStore::Progress& progress,
                                               foundation::CloudFileStore::UploadSteps& steps, std::stop_token stop) {
  steps.id = "file-" + file.stem().string();
  try {
    return upload(file, progress, stop);
  } catch (const Error& error) {
    // Must match the text upload() throws. A cancelled upload leaves steps.uploaded as it was.
    if (std::string_view(error.what()) == "storage refused the file") steps.uploaded = true;
    throw;
  }
}

void FakeAttachmentStore::discardSteps(const std::filesystem::path&, const foundation::CloudFileStore::UploadSteps& steps) {
  std::lock_guard lock(mutex_);
  if (steps.uploaded) discarded_.push_back("steps:" + steps.id);
}

void FakeAttachmentStore::discard(const UploadRecord& record) {
  std::lock_guard lock(mutex_);
  discarded_.push_back(record.id);
}

void FakeAttachmentStore::finish(const std::string& fileName, bool succeed) {
  std::lock_guard lock(mutex_);
  outcomes_[fileName] = succeed;
  // Uploads of different names wait on the same variable, so all are woken and each checks its own
  // name.
  changed_.notify_all();
}

int FakeAttachmentStore::waiting() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(waiting_.size());
}

std::vector<std::string> FakeAttachmentStore::discarded() const {
  std::lock_guard lock(mutex_);
  return discarded_;
}

int FakeAttachmentStore::cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

namespace {

class ScriptedRequest : public RecognitionRequest {
 public:
  ScriptedRequest(std::vector<RecognitionResult> script, std::shared_ptr<std::mutex> mutex)
      : script_(std::move(script)), mutex_(std::move(mutex)) {}
  std::optional<RecognitionResult> append(std::span<const std::int16_t>) override {
    std::lock_guard lock(*mutex_);
    if (next_ >= script_.size()) return std::nullopt;
    return script_[next_++];
  }
  RecognitionResult finish() override { return {}; }

 private:
  std::vector<RecognitionResult> script_;
  std::size_t next_ = 0;
  std::shared_ptr<std::mutex> mutex_;
};

class ScriptedRecognizer : public SpeechRecognizer {
 public:
  ScriptedRecognizer(std::vector<std::vector<RecognitionResult>> requests, std::shared_ptr<std::mutex> mutex,
                     std::shared_ptr<int> begun)
      : requests_(std::move(requests)), mutex_(std::move(mutex)), begun_(std::move(begun)) {}
  bool onDevice() const override { return true; }
  std::unique_ptr<RecognitionRequest> beginRequest() override {
    std::lock_guard lock(*mutex_);
    // The counter outlives one recognizer: if the first began one request, the next starts with
    // requests_[1]. Past the end the script is empty and append() gives nothing.
    const auto index = static_cast<std::size_t>((*begun_)++);
    return std::make_unique<ScriptedRequest>(index < requests_.size() ? requests_[index] : std::vector<RecognitionResult>{},
                                             mutex_);
  }

 private:
  std::vector<std::vector<RecognitionResult>> requests_;
  std::shared_ptr<std::mutex> mutex_;
  std::shared_ptr<int> begun_;
};

}  // namespace

std::unique_ptr<SpeechRecognizer> ScriptedSpeechEngines::recognizerFor(std::string_view) {
  ++made;
  if (!available) return nullptr;
  return std::make_unique<ScriptedRecognizer>(requests, mutex, begun);
}

}  // namespace corvane::composer::fakes
