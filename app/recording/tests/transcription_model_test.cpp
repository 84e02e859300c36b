#include "recording/transcription_model.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <mutex>

#include <gtest/gtest.h>

#include "composer/transcript_text.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/write_batch.h"
#include "corvane/testing/temp_dir.h"
#include "recording/synthetic_audio_input.h"

namespace corvane::recording_app {
namespace {

namespace fs = std::filesystem;
using core::JSONValue;

constexpr const char* kUid = "user-rec-1";
constexpr const char* kTenant = "school";

// Object storage whose next uploads fail, to try a retry.
class FlakyStorage final : public backend::ObjectStorage {
 public:
  using backend::ObjectStorage::putBytes;
  explicit FlakyStorage(backend::ObjectStorage& inner) : inner_(inner) {}
  std::atomic<int> failures{0};
  std::atomic<int> uploads{0};

  backend::ObjectMetadata putFile(const std::string& path, const fs::path& file, const backend::UploadOptions& options,
                                  const backend::TransferProgress& progress, std::stop_token stop) override {
    return inner_.putFile(path, file, options, progress, stop);
  }
  backend::ObjectMetadata putBytes(const std::string& path, core::ByteView bytes, const backend::UploadOptions& options,
                                   std::stop_token stop) override {
    return inner_.putBytes(path, bytes, options, stop);
  }
  backend::ObjectMetadata putBytes(const std::string& path, core::ByteView bytes, const backend::UploadOptions& options,
                                   const backend::TransferProgress& progress, std::stop_token stop) override {
    if (failures > 0) {
      --failures;
      throw backend::BackendError(backend::BackendErrorCode::unavailable, "the network is down");
    }
    ++uploads;
    return inner_.putBytes(path, bytes, options, progress, stop);
  }
  backend::ObjectMetadata downloadToFile(const std::string& path, const fs::path& file,
                                         const backend::TransferProgress& progress, std::stop_token stop) override {
    return inner_.downloadToFile(path, file, progress, stop);
  }
  backend::ObjectMetadata metadata(const std::string& path, std::stop_token stop) override {
    return inner_.metadata(path, stop);
  }
  void remove(const std::string& path, std::stop_token stop) override { inner_.remove(path, stop); }
  core::Bytes getBytes(const std::string& path, std::int64_t maxBytes, std::stop_token stop) override {
    return inner_.getBytes(path, maxBytes, stop);
  }
  std::string downloadUrl(const std::string& path, std::stop_token stop) override {
    return inner_.downloadUrl(path, stop);
  }
  backend::ListResult list(const std::string& folder, const backend::ListOptions& options,
                           std::stop_token stop) override {
    return inner_.list(folder, options, stop);
  }

 private:
  backend::ObjectStorage& inner_;
};

class FlakyBackend final : public backend::Backend {
 public:
  explicit FlakyBackend(backend::Backend& inner) : inner_(inner), storage_(inner.storage()) {}
  std::string_view kind() const noexcept override { return inner_.kind(); }
  backend::DocumentDatabase& database(std::string_view name) override { return inner_.database(name); }
  backend::Auth& auth() override { return inner_.auth(); }
  backend::Functions& functions(std::string_view region) override { return inner_.functions(region); }
  backend::ObjectStorage& storage() override { return storage_; }
  FlakyStorage& flaky() { return storage_; }

 private:
  backend::Backend& inner_;
  FlakyStorage storage_;
};

core::SymmetricKey testKey() { return *core::SymmetricKey::fromBytes(core::Bytes(32, 0x42)); }

class TranscriptionModelTest : public ::testing::Test {
 protected:
  TranscriptionModelTest() {
    backend::BackendConfig config;
    config.dataFolder = temp.path() / "backend";
    local = backend::LocalBackend::open(config);
    local->auth().signInWithCustomToken(local->createCustomToken(kUid));
    flaky = std::make_unique<FlakyBackend>(*local);
    gateway = std::make_unique<foundation::FunctionGateway>(*flaky);
    store = std::make_unique<recording::LocalRecordingStore>(temp.path() / "recordings", [] { return testKey(); });
    // The scripted transcription: the file record gets two speakers' turns.
    local->localFunctions().registerHandler(
        "verwerkBestand", [this](const JSONValue& data, const backend::CallContext&) {
          {
            std::lock_guard lock(mutex);
            processRequests.push_back(data);
          }
          const std::string fileId = data.string("fileId").value_or("");
          backend::DocumentData transcription{
              {"rawSegments",
               backend::DocumentValue(backend::DocumentValue::Array{
                   backend::DocumentValue(backend::DocumentData{
                       {"start", 0.0}, {"end", 4.0}, {"speaker", "A"}, {"text", "Goedemorgen allemaal."}}),
                   backend::DocumentValue(backend::DocumentData{
                       {"start", 4.0}, {"end", 9.0}, {"speaker", "B"}, {"text", "Welkom bij de les."}})})}};
          local->database().commit(backend::WriteBatch().setMerge(
              backend::DocumentPath("bestanden/" + fileId),
              backend::DocumentData{{"status", "afgerond"}, {"transcription", backend::DocumentValue(transcription)}}));
          return JSONValue::object({{"ok", true}});
        });
  }

  ~TranscriptionModelTest() override {
    model.reset();
    gateway.reset();
    flaky.reset();
    local.reset();
  }

  TranscriptionModel& make() {
    TranscriptionModel::Services services;
    services.backend = flaky.get();
    services.gateway = gateway.get();
    services.context = foundation::SignedInContext{kUid, foundation::LoginTenant{kTenant}};
    services.projectId = "project-test";
    services.texts = [](std::string_view key, const foundation::TextParams&) { return std::string(key); };
    services.languagePreference = [] { return std::string("en-GB"); };
    services.interfaceLanguage = [] { return std::string("nl"); };
    services.store = store.get();
    services.recorder.input = SyntheticAudioInput::factory(microphone);
    services.recorder.holdAwake = [this](const std::string&) { ++awakeHolds; };
    services.recorder.releaseAwake = [this] { ++awakeReleases; };
    services.transcriptTextOf = [](const JSONValue& record) { return composer::completedTranscriptText(record); };
    model = std::make_unique<TranscriptionModel>(std::move(services));
    model->start();
    return *model;
  }

  // Waits until the recorder has written at least `bytes`.
  void waitWritten(std::uint64_t bytes) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->recorder().byteCount() >= bytes; }, 10000));
  }

  backend::DocumentData transcriptDocument(const std::string& id) {
    const auto snapshot = local->database().get(
        backend::DocumentPath(std::string("accounts/") + kUid + "/transcripties/" + id));
    return snapshot.exists() ? *snapshot.data : backend::DocumentData{};
  }

  std::string textOf(const backend::DocumentData& data, const char* key) {
    const auto it = data.find(key);
    return it != data.end() && it->second.stringValue() ? *it->second.stringValue() : std::string();
  }

  // Records `seconds` of tone (with a pause of `paused` seconds in the
  // middle that must not count) and stops. Returns the recording's id.
  std::string recordAndStop(double seconds, double paused = 0) {
    model->startRecording(QStringLiteral("meeting"), QStringLiteral("breuken, procenten"));
    EXPECT_TRUE(model->isRecording());
    const std::string id = model->activeRecordingId().toStdString();
    microphone->current->push(seconds / 2);
    if (paused > 0) {
      model->pauseRecording();
      microphone->current->push(paused);
      model->resumeRecording();
    }
    microphone->current->push(seconds / 2);
    model->stopRecording();
    return id;
  }

  testing::TempDir temp;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<FlakyBackend> flaky;
  std::unique_ptr<foundation::FunctionGateway> gateway;
  std::unique_ptr<recording::LocalRecordingStore> store;
  std::shared_ptr<SyntheticAudioInput::Shared> microphone = std::make_shared<SyntheticAudioInput::Shared>();
  std::unique_ptr<TranscriptionModel> model;
  std::mutex mutex;
  std::vector<JSONValue> processRequests;
  int awakeHolds = 0;
  int awakeReleases = 0;
};

TEST_F(TranscriptionModelTest, ARecordingWithAPauseIsUploadedProcessedAndCompletedWithSpeakerTurns) {
  make();
  const std::string id = recordAndStop(3.0, 1.0);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(awakeHolds, 1);
  EXPECT_EQ(awakeReleases, 1);
  // The transcript arrives through the history listener once processing ended.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (const auto& t : model->transcriptRecords()) {
      if (t.id == id && !t.text.empty()) return true;
    }
    return false;
  }, 20000));
  const auto document = transcriptDocument(id);
  EXPECT_EQ(textOf(document, "status"), "completed");
  EXPECT_NE(textOf(document, "text").find("**0:00 - 0:04 - Spreker A**"), std::string::npos);
  const auto segments = model->segmentsOf(QString::fromStdString(id));
  ASSERT_EQ(segments.size(), 2);
  EXPECT_EQ(segments[0].toMap()["speaker"].toString(), QStringLiteral("Spreker A"));
  EXPECT_EQ(segments[1].toMap()["text"].toString(), QStringLiteral("Welkom bij de les."));
  EXPECT_DOUBLE_EQ(segments[1].toMap()["end"].toDouble(), 9.0);
  // The duration counts the recorded 3 s, not the pause.
  const auto duration = document.find("duration");
  ASSERT_NE(duration, document.end());
  EXPECT_DOUBLE_EQ(duration->second.numberValue().value_or(-1), 3.0);

  ASSERT_EQ(processRequests.size(), 1u);
  const JSONValue& request = processRequests.front();
  EXPECT_EQ(request.string("transcriptionLanguage"), "en");
  EXPECT_EQ(request.flag("transcriptionDiarization"), true);
  EXPECT_EQ(request.string("transcriptionContextPrompt"), "breuken, procenten");
  // The uploaded audio is a WAV of the three recorded seconds.
  const std::string fileId = request.string("fileId").value_or("");
  const auto record = local->database().get(backend::DocumentPath("bestanden/" + fileId));
  ASSERT_TRUE(record.exists());
  EXPECT_EQ(textOf(*record.data, "transcriptionId"), id);
  EXPECT_EQ(textOf(*record.data, "contentType"), "audio/wav");
  const std::string folder = textOf(*record.data, "storagePath");
  EXPECT_EQ(folder, std::string("tenantDocs/") + kTenant + "/userDocs/" + kUid + "/files/" + fileId + "/");
  const core::Bytes wav = local->storage().getBytes(folder + textOf(*record.data, "file"), 1 << 24);
  ASSERT_GT(wav.size(), 44u);
  EXPECT_NEAR(static_cast<double>(wav.size() - 44), 3.0 * 32000, 600);
  // Done: the local copy is gone.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::exists(store->root() / id); }, 5000));
  EXPECT_TRUE(model->local().empty());
  EXPECT_FALSE(model->inBusy(id));
}

TEST_F(TranscriptionModelTest, AFailedUploadIsKeptLocallyAndARetryFinishesIt) {
  make();
  flaky->flaky().failures = 1;
  QSignalSpy finished(model.get(), &TranscriptionModel::workFinished);
  const std::string id = recordAndStop(1.0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->inBusy(id) && model->noticeIsError(); }, 10000));
  EXPECT_EQ(model->noticeText(), QStringLiteral("DESKTOP_LOCAL_RECORDING.UPLOAD_FAILED"));
  const auto failed = store->readManifest(id);
  EXPECT_EQ(failed.status, recording::RecordingStatus::stopped);
  EXPECT_EQ(failed.lastError, recording::RecordingFailure::upload);
  EXPECT_FALSE(failed.fileId);
  ASSERT_EQ(model->local().size(), 1u);
  EXPECT_TRUE(processRequests.empty());

  EXPECT_TRUE(model->uploadLocalRecording(QString::fromStdString(id)));
  EXPECT_FALSE(model->uploadLocalRecording(QString::fromStdString(id)));  // one run per recording
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::exists(store->root() / id); }, 20000));
  EXPECT_EQ(flaky->flaky().uploads.load(), 1);
  EXPECT_EQ(processRequests.size(), 1u);
  EXPECT_NE(textOf(transcriptDocument(id), "text").find("Goedemorgen"), std::string::npos);
}

TEST_F(TranscriptionModelTest, DeleteRemovesTheFileAndTheRecordButNotWhileARunOwnsIt) {
  make();
  flaky->flaky().failures = 1;
  const std::string id = recordAndStop(1.0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->inBusy(id) && model->local().size() == 1; }, 10000));
  ASSERT_TRUE(fs::exists(store->root() / id / "audio.wav"));
  model->deleteLocalRecording(QString::fromStdString(id));
  EXPECT_FALSE(fs::exists(store->root() / id));
  EXPECT_TRUE(model->local().empty());
  EXPECT_EQ(model->noticeText(), QStringLiteral("DESKTOP_LOCAL_RECORDING.DELETED"));
  model->deleteLocalRecording(QString::fromStdString(id));
  EXPECT_EQ(model->noticeText(), QStringLiteral("DESKTOP_LOCAL_RECORDING.DELETE_FAILED"));
}

TEST_F(TranscriptionModelTest, AStopWithoutAudioDeletesTheRecordingAndUploadsNothing) {
  make();
  model->startRecording(QStringLiteral("meeting"), QString());
  const std::string id = model->activeRecordingId().toStdString();
  model->stopRecording();
  EXPECT_FALSE(fs::exists(store->root() / id));
  EXPECT_EQ(flaky->flaky().uploads.load(), 0);
}

TEST_F(TranscriptionModelTest, AMicrophoneThatDoesNotOpenLeavesNoRecordingBehind) {
  make();
  microphone->refuse = true;
  model->startRecording(QStringLiteral("meeting"), QString());
  EXPECT_FALSE(model->isRecording());
  EXPECT_TRUE(model->activeRecordingId().isEmpty());
  EXPECT_EQ(model->noticeText(), QStringLiteral("FEATURES.TRANSCRIPTIE.START_RECORDING_ERROR"));
  EXPECT_TRUE(fs::is_empty(store->root()));
  EXPECT_EQ(awakeHolds, 0);
}

TEST_F(TranscriptionModelTest, QuittingWhileRecordingKeepsAStoppedRecordingToUploadLater) {
  make();
  model->startRecording(QStringLiteral("meeting"), QString());
  const std::string id = model->activeRecordingId().toStdString();
  microphone->current->push(1.5);
  model->handleTermination();
  const auto r = store->readManifest(id);
  EXPECT_EQ(r.status, recording::RecordingStatus::stopped);
  EXPECT_GE(r.byteCount, 48000u - 200);
  EXPECT_EQ(flaky->flaky().uploads.load(), 0);
}

TEST_F(TranscriptionModelTest, MinutesStreamIntoTheModelAndAreSavedWithTheTranscript) {
  make();
  const std::string id = "transcript-1";
  local->database().commit(backend::WriteBatch().set(
      backend::DocumentPath(std::string("accounts/") + kUid + "/transcripties/" + id),
      backend::DocumentData{{"id", id},
                            {"title", "Les 3"},
                            {"text", "**0:00 - 0:04 - Spreker A**\n\nWe bespreken breuken."},
                            {"_fl_meta_", backend::DocumentValue(backend::DocumentData{
                                              {"createdDate", backend::DocumentValue::serverTimestamp()}})}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->transcriptRecords().size() == 1; }, 10000));
  JSONValue seen;
  local->localFunctions().registerHandler(
      "generateAIResponse", [&](const JSONValue& data, const backend::CallContext& call) {
        seen = data;
        call.emit(JSONValue::object({{"type", "token"}, {"content", "Eerste versie"}}));
        call.emit(JSONValue::object({{"type", "retract"}}));
        call.emit(JSONValue::object({{"type", "text_chunk"}, {"content", "## Notulen\n"}}));
        call.emit(JSONValue::object({{"type", "token"}, {"content", "- Breuken besproken"}}));
        return JSONValue::object({{"success", true}, {"data", JSONValue::object({{"response", "ignored"}})}});
      });
  QStringList streamed;
  QObject::connect(model.get(), &TranscriptionModel::minutesChanged, [&] { streamed << model->streamedMinutes(); });
  model->setSelection(QString::fromStdString(id));
  model->generateMinutes(QStringLiteral("model-x"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->generatingMinutes(); }, 10000));
  EXPECT_EQ(model->noticeText(), QStringLiteral("FEATURES.TRANSCRIPTIE.MINUTES_GENERATED"));
  EXPECT_TRUE(streamed.contains(QStringLiteral("Eerste versie")));
  EXPECT_EQ(textOf(transcriptDocument(id), "vergadernotulen"), "## Notulen\n- Breuken besproken");
  EXPECT_EQ(seen.string("chatberichtId"), "transcription-minutes");
  EXPECT_EQ(seen.string("modelIdentifier"), "model-x");
  EXPECT_EQ(seen.string("locale"), kTenant);
  EXPECT_EQ(seen.member("toolSettings")->string("internet_search"), "disabled");
  EXPECT_NE(seen.string("prompt").value_or("").find("We bespreken breuken."), std::string::npos);
}

TEST_F(TranscriptionModelTest, ExportWritesTheProducedFileToTheChosenPlace) {
  make();
  const std::string id = "transcript-2";
  local->database().commit(backend::WriteBatch().set(
      backend::DocumentPath(std::string("accounts/") + kUid + "/transcripties/" + id),
      backend::DocumentData{{"id", id},
                            {"text", "De les ging over breuken."},
                            {"_fl_meta_", backend::DocumentValue(backend::DocumentData{
                                              {"createdDate", backend::DocumentValue::serverTimestamp()}})}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->transcriptRecords().size() == 1; }, 10000));
  const std::string folder = std::string("tenantDocs/") + kTenant + "/userDocs/" + kUid + "/files/export-1/";
  local->storage().putBytes(folder + "les.pdf", core::toBytes("%PDF-1.7 les"));
  local->database().commit(backend::WriteBatch().set(
      backend::DocumentPath("bestanden/export-1"), backend::DocumentData{{"name", "les.pdf"}, {"storagePath", folder}}));
  JSONValue seen;
  local->localFunctions().registerHandler("exporteerResponse", [&](const JSONValue& data, const backend::CallContext&) {
    seen = data;
    return JSONValue::object({{"fileId", "export-1"}});
  });
  model->setSelection(QString::fromStdString(id));
  const fs::path destination = temp.path() / "Les over breuken.pdf";
  model->exportTranscript(false, QStringLiteral("pdf"), true, QString::fromStdString(destination.string()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->exporting(); }, 10000));
  EXPECT_EQ(model->noticeText(), QStringLiteral("FEATURES.TRANSCRIPTIE.EXPORT_SUCCESS"));
  ASSERT_TRUE(fs::exists(destination));
  EXPECT_EQ(fs::file_size(destination), 12u);
  EXPECT_EQ(seen.string("exportNaar"), "pdf");
  EXPECT_EQ(seen.string("response"), "De les ging over breuken.");
  EXPECT_EQ(seen.flag("includeHeaders"), true);
  EXPECT_EQ(textOf(transcriptDocument(id), "status"), "exported");
}

}  // namespace
}  // namespace corvane::recording_app
