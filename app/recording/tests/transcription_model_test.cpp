/*
 * Drives a TranscriptionModel from start to finish against a LocalBackend in a temporary folder,
 * with a synthetic microphone and scripted server functions. The fixture wires these together; a
 * test calls make(), pushes tone or imports a file, and then runs the Qt event loop until the
 * model settles. Bytes pass from the microphone to the local store, through FlakyStorage to object
 * storage, and the scripted transcription then writes the file record from which the transcript
 * document is made. What a test can change, such as hooks, outcomes, the sign-in tenant and
 * failure counts, is fixture state; some of it must be set before make(). Checks read the store's
 * manifest and the backend's documents as well as the model's own properties. The standalone tests
 * cover plain functions that need no model.
 */
#include "recording/transcription_model.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <limits>
#include <thread>
#include <tuple>
#include <vector>
#include <mutex>

#include <gtest/gtest.h>

#include "composer/transcript_text.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/query.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/app_info.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/temp_dir.h"
#include "recording/audio_input.h"
#include "recording/synthetic_audio_input.h"
#include "session/auth_client.h"
#include "ui/l10n_bridge.h"

namespace corvane::recording_app {
namespace {

namespace fs = std::filesystem;
using core::JSONValue;

// This uid signs in to the backend and is part of the paths where tests seed and read transcripts,
// accounts/<uid>/transcripties. Together with the tenant below it also builds the expected storage
// folder, so a change here moves both sides at once.
constexpr const char* kUid = "user-rec-1";
constexpr const char* kTenant = "school";

// Object storage whose next uploads fail, to try a retry.
class FlakyStorage final : public backend::ObjectStorage {
 public:
  using backend::ObjectStorage::putBytes;
  // Keeps a reference only, so the wrapped storage has to outlive this object. The fixture does
  // that by resetting flaky before local.
  explicit FlakyStorage(backend::ObjectStorage& inner) : inner_(inner) {}
  // How many of the next uploads throw before any byte is stored. Atomic because a test sets it
  // while uploads run on a thread of their own.
  std::atomic<int> failures{0};
  // Counts the attempts that got past the failure switch, so an attempt made to fail is not in it.
  // After one failed and one good upload it reads 1.
  std::atomic<int> uploads{0};
  // Runs (on the upload's thread) once bytes are stored.
  std::function<void()> afterUpload;

  backend::ObjectMetadata putFile(const std::string& path, const fs::path& file, const backend::UploadOptions& options,
                                  const backend::TransferProgress& progress, std::stop_token stop) override {
    return inner_.putFile(path, file, options, progress, stop);
  }
  // The overload without progress goes straight through: neither failures nor uploads notices it.
  // A test that wants an upload to fail depends on the model using the overload below.
  backend::ObjectMetadata putBytes(const std::string& path, core::ByteView bytes, const backend::UploadOptions& options,
                                   std::stop_token stop) override {
    return inner_.putBytes(path, bytes, options, stop);
  }
  backend::ObjectMetadata putBytes(const std::string& path, core::ByteView bytes, const backend::UploadOptions& options,
                                   const backend::TransferProgress& progress, std::stop_token stop) override {
    // With failures at 1 the first call throws unavailable and leaves 0, so the retry passes.
    // Nothing reaches the inner storage on the failing path, and neither the count nor the hook is
    // touched.
    if (failures > 0) {
      --failures;
      throw backend::BackendError(backend::BackendErrorCode::unavailable, "the network is down");
    }
    // Counted before the bytes are stored, so a value of 1 does not yet mean that the upload is
    // over. Tests that need the end of the run also wait for inBusy to turn false.
    ++uploads;
    auto stored = inner_.putBytes(path, bytes, options, progress, stop);
    // Called before the metadata is returned, so whatever the hook changes is in place before the
    // caller can go on to its next step. This is how a test gets in between the stored bytes and
    // the file record.
    if (afterUpload) afterUpload();
    return stored;
  }
  backend::ObjectMetadata downloadToFile(const std::string& path, const fs::path& file,
                                         const backend::TransferProgress& progress, std::stop_token stop) override {
    {
      // The lock covers the list alone and is let go before the transfer starts, so downloads()
      // never waits for a long download. The path is noted first, which means a download that
      // fails is listed too.
      std::lock_guard lock(mutex_);
      downloads_.push_back(file);
    }
    return inner_.downloadToFile(path, file, progress, stop);
  }
  // The files downloads were written to, in order.
  std::vector<fs::path> downloads() {
    // Returns a copy made under the lock, so the caller can go through it while further downloads
    // are added.
    std::lock_guard lock(mutex_);
    return downloads_;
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
  std::mutex mutex_;
  std::vector<fs::path> downloads_;
};

class FlakyBackend final : public backend::Backend {
 public:
  // The inner backend's storage is fetched once, here, and wrapped for the life of this object.
  // Both the backend and its storage must therefore outlive it.
  explicit FlakyBackend(backend::Backend& inner) : inner_(inner), storage_(inner.storage()) {}
  std::string_view kind() const noexcept override { return inner_.kind(); }
  backend::DocumentDatabase& database(std::string_view name) override { return inner_.database(name); }
  backend::Auth& auth() override { return inner_.auth(); }
  backend::Functions& functions(std::string_view region) override { return inner_.functions(region); }
  // The one service that is replaced; the others are the inner backend's own. The model gets this
  // backend and meets the failure switch, while tests that seed or read through local->storage()
  // go around it and leave the counts alone.
  backend::ObjectStorage& storage() override { return storage_; }
  FlakyStorage& flaky() { return storage_; }

 private:
  backend::Backend& inner_;
  FlakyStorage storage_;
};

// Gives the same 32 bytes on each call, so a store that asks for its key more than once gets the
// same one. The result of fromBytes is dereferenced unchecked, which relies on this length being
// accepted.
core::SymmetricKey testKey() { return *core::SymmetricKey::fromBytes(core::Bytes(32, 0x42)); }

// Holds the services a model needs and the switches that tests turn. The model is not built in the
// constructor, so a test can first set mediaDuration, seed the store or replace it, and then call
// make().
class TranscriptionModelTest : public ::testing::Test {
 protected:
  // The order follows who uses whom: the local backend is opened and signed in, the flaky one
  // wraps it, and the gateway talks to the flaky one. The function handler is registered last and
  // captures this, so the fixture must stay alive as long as local does.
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
            // The handler can run on another thread than the test, so the list of requests is
            // shared. The lock ends before the hook below runs; otherwise a hook that blocks would
            // also block a test that polls processRequests under the same mutex.
            std::lock_guard lock(mutex);
            processRequests.push_back(data);
          }
          // Runs after the request is logged and before anything is written to the file record. A
          // test can hold the transcription here, or change the sign-in, knowing that no result
          // exists yet.
          if (duringProcessing) duringProcessing();
          const std::string fileId = data.string("fileId").value_or("");
          const backend::DocumentPath file("bestanden/" + fileId);
          const std::string outcome = processingOutcome;
          // Throws with the file record untouched, so the failure can be learnt from the call
          // alone.
          if (outcome == "refused") throw backend::FunctionsError(backend::FunctionsErrorCode::permissionDenied, "no");
          // The opposite of a refusal: the call itself answers ok and the failure stands only in
          // the record's status. A run that trusted the reply would take this for a success.
          if (outcome == "error status") {
            local->database().commit(backend::WriteBatch().setMerge(file, backend::DocumentData{{"status", "error"}}));
            return JSONValue::object({{"ok", true}});
          }
          // The status says finished, yet the list of segments is empty. The run must look at the
          // words as well as the status, or it would complete a transcript without text.
          if (outcome == "no words") {
            local->database().commit(backend::WriteBatch().setMerge(
                file, backend::DocumentData{{"status", "afgerond"},
                                            {"transcription", backend::DocumentValue(backend::DocumentData{
                                                                  {"rawSegments", backend::DocumentValue::Array{}}})}}));
            return JSONValue::object({{"ok", true}});
          }
          // Two turns that follow on from each other, 0 to 4 s by A and 4 to 9 s by B. Several
          // tests look for "Goedemorgen" from the first as the sign that the text reached the
          // transcript, and the first test also checks the 9.0 at which the second ends.
          backend::DocumentData transcription{
              {"rawSegments",
               backend::DocumentValue(backend::DocumentValue::Array{
                   backend::DocumentValue(backend::DocumentData{
                       {"start", 0.0}, {"end", 4.0}, {"speaker", "A"}, {"text", "Goedemorgen allemaal."}}),
                   backend::DocumentValue(backend::DocumentData{
                       {"start", 4.0}, {"end", 9.0}, {"speaker", "B"}, {"text", "Welkom bij de les."}})})}};
          // Merged, not set: the record already holds fields from the upload, such as storagePath
          // and transcriptionId, which the tests read back afterwards.
          local->database().commit(backend::WriteBatch().setMerge(
              backend::DocumentPath("bestanden/" + fileId),
              backend::DocumentData{{"status", "afgerond"}, {"transcription", backend::DocumentValue(transcription)}}));
          // The call gives up while the backend goes on and finishes.
          if (outcome == "deadline") throw backend::FunctionsError(backend::FunctionsErrorCode::deadlineExceeded, "late");
          return JSONValue::object({{"ok", true}});
        });
  }

  // Takes things down from user to used: the model holds plain pointers to the gateway, the
  // backend and the store. Doing it here, before the members go, matters because mutex,
  // processRequests and the hooks are declared after local and would otherwise be destroyed first,
  // while a handler could still touch them.
  ~TranscriptionModelTest() override {
    model.reset();
    gateway.reset();
    flaky.reset();
    local.reset();
  }

  // Builds the model from the present fixture state and starts it. A second call constructs the
  // new model before the old one is destroyed, so tests that want another reset model first.
  TranscriptionModel& make() {
    TranscriptionModel::Services services;
    services.backend = flaky.get();
    services.gateway = gateway.get();
    services.context = foundation::SignedInContext{kUid, foundation::LoginTenant{kTenant}};
    // The owner is the uid together with the sign-in tenant, here "default". Tests play another
    // sign-in by writing native.authTenant to signIns while the uid stays the same, and play the
    // owner's return by removing the key.
    services.ownerSignedIn = app::session::ownerSignedInCheck(local->auth(), signIns, {kUid, "default"});
    services.projectId = "project-test";
    // Every text is its own key, so the tests can compare notices and prompts with keys and do not
    // depend on a catalogue or a language.
    services.texts = [](std::string_view key, const foundation::TextParams&) { return std::string(key); };
    // Reads the fixture when called, as does the line below, so a test can change either language
    // on a running model.
    services.languagePreference = [this] { return languagePreference; };
    services.interfaceLanguage = [this] { return interfaceLanguage; };
    services.store = store.get();
    services.recorder.input = SyntheticAudioInput::factory(microphone);
    services.recorder.holdAwake = [this](const std::string&) { ++awakeHolds; };
    services.recorder.releaseAwake = [this] { ++awakeReleases; };
    services.transcriptTextOf = [](const JSONValue& record) { return composer::completedTranscriptText(record); };
    // Copied into the services at this moment. A test that sets mediaDuration after make() would
    // not reach the model.
    services.mediaDuration = mediaDuration;
    model = std::make_unique<TranscriptionModel>(std::move(services));
    model->start();
    return *model;
  }

  // Waits until the recorder has written at least `bytes`.
  void waitWritten(std::uint64_t bytes) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->recorder().byteCount() >= bytes; }, 10000));
  }

  // Reads the database directly, without the model's history listener, so it shows what was really
  // written. A document that does not exist comes back as an empty map, which is how the tests
  // check for a deletion.
  backend::DocumentData transcriptDocument(const std::string& id) {
    const auto snapshot = local->database().get(
        backend::DocumentPath(std::string("accounts/") + kUid + "/transcripties/" + id));
    return snapshot.exists() ? *snapshot.data : backend::DocumentData{};
  }

  // A missing field and a field that is not a string both give an empty string. An empty result
  // therefore says only that there is no text, not that the field is absent.
  std::string textOf(const backend::DocumentData& data, const char* key) {
    const auto it = data.find(key);
    return it != data.end() && it->second.stringValue() ? *it->second.stringValue() : std::string();
  }

  // Records `seconds` of tone (with a pause of `paused` seconds in the
  // middle that must not count) and stops. Returns the recording's id.
  std::string recordAndStop(double seconds, double paused = 0) {
    // For recordAndStop(3.0, 1.0) the microphone delivers 1.5 s, then 1.0 s during the pause, then
    // 1.5 s, and 3.0 s should count.
    model->startRecording(QStringLiteral("meeting"), QStringLiteral("breuken, procenten"));
    // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(model->isRecording());
    // Taken while the recording runs, as the tests need the id after the stop to find the folder,
    // the manifest and the transcript.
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

  // Differs on purpose from the interface language below: a request that says "en" can only have
  // taken it from this preference.
  std::optional<std::string> languagePreference = std::string("en-GB");
  std::string interfaceLanguage = "nl";
  // Must stay above the members that use it: signIns builds its path from temp in its initialiser,
  // and members are initialised in the order of declaration. Being destroyed after them, the
  // folder also outlasts the objects that keep files in it.
  testing::TempDir temp;
  // Where the window keeps the sign-in tenant ("default": none kept).
  foundation::SettingsStore signIns{temp.path() / "settings.json"};
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<FlakyBackend> flaky;
  std::unique_ptr<foundation::FunctionGateway> gateway;
  std::unique_ptr<recording::LocalRecordingStore> store;
  // Shared with the input that the factory makes. Tests push tone through current, set refuse and
  // noDevice to make an opening fail, and read starts to see how often the microphone was opened.
  std::shared_ptr<SyntheticAudioInput::Shared> microphone = std::make_shared<SyntheticAudioInput::Shared>();
  std::unique_ptr<TranscriptionModel> model;
  // Guards processRequests between the function handler and the test. The improvement test borrows
  // it for the request its own handler stores.
  std::mutex mutex;
  std::vector<JSONValue> processRequests;
  // Runs inside the scripted transcription, before it writes the result.
  std::function<void()> duringProcessing;
  // What the scripted transcription does: "transcribe", "deadline" (the
  // text arrives, the call still fails late), "refused", "error status",
  // "no words".
  std::string processingOutcome = "transcribe";
  // Stands in for the media framework: gets a file and hands its length, or nothing, to the
  // callback. It stays empty unless a test fills it before make().
  std::function<void(const fs::path&, std::function<void(std::optional<double>)>)> mediaDuration;
  int awakeHolds = 0;
  int awakeReleases = 0;
};

TEST_F(TranscriptionModelTest, ARecordingWithAPauseIsUploadedProcessedAndCompletedWithSpeakerTurns) {
  make();
  const std::string id = recordAndStop(3.0, 1.0);
  ASSERT_FALSE(id.empty());
  // One hold and one release for the whole recording, although it was paused and resumed in
  // between. Both are checked right after the stop, so the release does not wait for the upload.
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
  // The first scripted turn, 0.0 to 4.0 by speaker "A", as it stands in the text: times in minutes
  // and seconds, and the bare letter made into "Spreker A".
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
  // The preference "en-GB" is cut down to its language part.
  EXPECT_EQ(request.string("transcriptionLanguage"), "en");
  // Follows from the context "meeting" that recordAndStop passes; an import as "single_speaker"
  // sends false here.
  EXPECT_EQ(request.flag("transcriptionDiarization"), true);
  EXPECT_EQ(request.string("transcriptionContextPrompt"), "breuken, procenten");
  // The uploaded audio is a WAV of the three recorded seconds.
  const std::string fileId = request.string("fileId").value_or("");
  // The path from the request back to the recording: the fileId names the record, and the record's
  // transcriptionId names the recording and its transcript.
  const auto record = local->database().get(backend::DocumentPath("bestanden/" + fileId));
  ASSERT_TRUE(record.exists());
  EXPECT_EQ(textOf(*record.data, "transcriptionId"), id);
  EXPECT_EQ(textOf(*record.data, "contentType"), "audio/wav");
  const std::string folder = textOf(*record.data, "storagePath");
  EXPECT_EQ(folder, std::string("tenantDocs/") + kTenant + "/userDocs/" + kUid + "/files/" + fileId + "/");
  // The last argument is the most bytes the read may return, 16 MiB, far above the 96 kB expected
  // here.
  const core::Bytes wav = local->storage().getBytes(folder + textOf(*record.data, "file"), 1 << 24);
  // 44 bytes is the size of a plain WAV header, so anything above it is sound.
  ASSERT_GT(wav.size(), 44u);
  // 16,000 samples a second of two bytes each make 32,000 bytes a second, so 3 s come to 96,000.
  // The margin of 600 bytes is less than 19 ms of sound, far too little to hide the paused second.
  EXPECT_NEAR(static_cast<double>(wav.size() - 44), 3.0 * 32000, 600);
  // Done: the local copy is gone.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::exists(store->root() / id); }, 5000));
  EXPECT_TRUE(model->local().empty());
  EXPECT_FALSE(model->inBusy(id));
}

TEST_F(TranscriptionModelTest, AFailedUploadIsKeptLocallyAndARetryFinishesIt) {
  make();
  // Set before the recording because the stop starts the upload by itself; the first attempt is
  // the one that fails.
  flaky->flaky().failures = 1;
  QSignalSpy finished(model.get(), &TranscriptionModel::workFinished);
  const std::string id = recordAndStop(1.0);
  // Both conditions are needed: the notice shows that the failure was reported, and inBusy that
  // the run has let go of the recording, so the manifest read below is final.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->inBusy(id) && model->noticeIsError(); }, 10000));
  EXPECT_EQ(model->noticeText(), QStringLiteral("DESKTOP_LOCAL_RECORDING.UPLOAD_FAILED"));
  const auto failed = store->readManifest(id);
  // The recording goes back to stopped and keeps the reason. No fileId is stored, because the
  // attempt ended before a file record was made, so a retry starts again from the upload.
  EXPECT_EQ(failed.status, recording::RecordingStatus::stopped);
  EXPECT_EQ(failed.lastError, recording::RecordingFailure::upload);
  EXPECT_FALSE(failed.fileId);
  ASSERT_EQ(model->local().size(), 1u);
  EXPECT_TRUE(processRequests.empty());

  EXPECT_TRUE(model->uploadLocalRecording(QString::fromStdString(id)));
  EXPECT_FALSE(model->uploadLocalRecording(QString::fromStdString(id)));  // one run per recording
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::exists(store->root() / id); }, 20000));
  // Only the retry counts, since the failing attempt threw before the counter. One transcription
  // request then shows that the first attempt never got as far as the server function.
  EXPECT_EQ(flaky->flaky().uploads.load(), 1);
  EXPECT_EQ(processRequests.size(), 1u);
  EXPECT_NE(textOf(transcriptDocument(id), "text").find("Goedemorgen"), std::string::npos);
}

// The same user signed in again under another sign-in tenant is not the
// recording's owner: a retry uploads nothing until the owner is back.
TEST_F(TranscriptionModelTest, ARetryUnderAnotherSignInTenantOfTheSameUidIsRefused) {
  make();
  flaky->flaky().failures = 1;
  const std::string id = recordAndStop(1.0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->inBusy(id) && model->noticeIsError(); }, 10000));
  ASSERT_EQ(flaky->flaky().uploads.load(), 0);

  // The uid and the backend sign-in stay as they are; only the tenant kept by the window changes.
  // That alone has to make the ownership check fail.
  signIns.set("native.authTenant", std::string("andere-tenant"));
  // Refused in the call itself: it returns false and no run begins, so the checks below need no
  // waiting. The manifest keeps its status, which leaves the recording ready for its owner.
  EXPECT_FALSE(model->uploadLocalRecording(QString::fromStdString(id)));
  EXPECT_FALSE(model->inBusy(id));
  EXPECT_EQ(flaky->flaky().uploads.load(), 0);
  EXPECT_TRUE(processRequests.empty());
  EXPECT_EQ(store->readManifest(id).status, recording::RecordingStatus::stopped);

  // Without the key the tenant counts as "default" again, which is the owner the check was built
  // with.
  signIns.remove("native.authTenant");
  EXPECT_TRUE(model->uploadLocalRecording(QString::fromStdString(id)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::exists(store->root() / id); }, 20000));
  EXPECT_EQ(flaky->flaky().uploads.load(), 1);
}

// Another sign-in while the bytes go up: no file record and no transcript
// link in anyone's name, the recording stays, stopped and not marked
// failed, and the new user is told nothing; its owner uploads it later.
TEST_F(TranscriptionModelTest, ASignInOfSomeoneElseDuringTheUploadWritesNoFileRecordAndKeepsTheRecording) {
  make();
  // The switch happens after the bytes are stored and before the upload returns, so the run finds
  // another user at its very next step.
  flaky->flaky().afterUpload = [this] { signIns.set("native.authTenant", std::string("andere-tenant")); };
  const std::string id = recordAndStop(1.0);
  // The upload count alone would be reached before the hook has even run, so the test also waits
  // for the run to end before it looks at what was left behind.
  ASSERT_TRUE(QTest::qWaitFor([&] { return flaky->flaky().uploads.load() == 1 && !model->inBusy(id); }, 10000));
  const auto kept = store->readManifest(id);
  EXPECT_EQ(kept.status, recording::RecordingStatus::stopped);
  EXPECT_FALSE(kept.lastError);
  EXPECT_FALSE(kept.fileId);
  EXPECT_FALSE(model->noticeIsError());
  // Counts the whole collection, so a file record under any id would be noticed.
  EXPECT_EQ(local->database().count(backend::Query(backend::CollectionPath("bestanden"))), 0);
  EXPECT_EQ(transcriptDocument(id).count("audioUrl"), 0u);
  EXPECT_TRUE(fs::exists(store->root() / id));
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(processRequests.empty());
  }

  // Without this the retry's upload would switch the tenant again and end in the same way. The
  // hook can be changed here because no run is active.
  flaky->flaky().afterUpload = nullptr;
  signIns.remove("native.authTenant");
  EXPECT_TRUE(model->uploadLocalRecording(QString::fromStdString(id)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::exists(store->root() / id); }, 20000));
  EXPECT_EQ(flaky->flaky().uploads.load(), 2);  // a new attempt, a new object
  EXPECT_NE(textOf(transcriptDocument(id), "text").find("Goedemorgen"), std::string::npos);
}

// Another sign-in while the backend transcribes: the transcript document is
// not written, the recording stays in processing without a failure mark or
// notice, and no watch runs for it until its owner is back.
TEST_F(TranscriptionModelTest, ASignInOfSomeoneElseDuringProcessingWritesNoTranscriptUntilTheOwnerIsBack) {
  make();
  // Switches the sign-in inside the server function, before it writes its answer. The function
  // still finishes and the file record gets its text, so only the model's last step is held back.
  duringProcessing = [this] { signIns.set("native.authTenant", std::string("andere-tenant")); };
  const std::string id = recordAndStop(1.0);
  // The lock is taken inside the condition, for each poll, and not around the wait. Held around
  // it, it would stop the handler from logging its request.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    std::lock_guard lock(mutex);
    return processRequests.size() == 1 && !model->inBusy(id);
  }, 20000));
  const auto kept = store->readManifest(id);
  // Processing together with a fileId is the state from which a recording can be picked up again:
  // the audio is on the server, and only the text still has to be fetched.
  EXPECT_EQ(kept.status, recording::RecordingStatus::processing);
  EXPECT_FALSE(kept.lastError);
  EXPECT_TRUE(kept.fileId);
  EXPECT_FALSE(model->noticeIsError());
  EXPECT_TRUE(textOf(transcriptDocument(id), "text").empty());
  EXPECT_FALSE(model->isWatched(id));
  EXPECT_TRUE(fs::exists(store->root() / id));

  duringProcessing = nullptr;
  signIns.remove("native.authTenant");
  // The owner's return does not need a press on upload: looking through the local recordings again
  // is enough to take up one that was left in processing.
  model->refreshLocal();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::exists(store->root() / id); }, 20000));
  EXPECT_NE(textOf(transcriptDocument(id), "text").find("Goedemorgen"), std::string::npos);
  std::lock_guard lock(mutex);
  EXPECT_EQ(processRequests.size(), 1u);  // the file record already held it
}

// The server's answers: a late call still completes from the file record;
// a refused call, an error status or a finished record without words fail
// the run, which keeps the uploaded recording in processing to retry.
TEST_F(TranscriptionModelTest, TheServersAnswerCompletesOrFailsTheProcessingAndAFailureKeepsTheRecording) {
  // The outcome is the string that the fixture's handler acts on; completes says whether the
  // transcript should be there in the end.
  struct Case {
    const char* outcome;
    bool completes;
  };
  const Case cases[] = {{"deadline", true}, {"refused", false}, {"error status", false}, {"no words", false}};
  // One model serves all the cases, so the recordings of the three failing ones pile up in local()
  // and the retry at the end has one to choose from.
  make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    processingOutcome = c.outcome;
    // The wait below looks for an error notice, and one left by the previous case would satisfy it
    // too early.
    model->clearNotice();
    const std::string id = recordAndStop(1.0);
    // The late call counts as a success because the text was written before the call gave up. The
    // removed folder is the sign to wait for, as there is no error notice in this case.
    if (c.completes) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::exists(store->root() / id); }, 20000));
      EXPECT_NE(textOf(transcriptDocument(id), "text").find("Goedemorgen"), std::string::npos);
      EXPECT_FALSE(model->inBusy(id));
      continue;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->inBusy(id) && model->noticeIsError(); }, 20000));
    EXPECT_EQ(model->noticeText(), QStringLiteral("DESKTOP_LOCAL_RECORDING.PROCESSING_FAILED"));
    const auto kept = store->readManifest(id);
    // The status stays processing where a failed upload goes back to stopped. That difference lets
    // a retry skip the upload, since the file is already on the server.
    EXPECT_EQ(kept.status, recording::RecordingStatus::processing);
    EXPECT_EQ(kept.lastError, recording::RecordingFailure::processing);
    EXPECT_TRUE(kept.fileId);
    EXPECT_FALSE(model->progressOf(id));
    EXPECT_TRUE(textOf(transcriptDocument(id), "text").empty());
  }
  // A retry of a failed one asks the server again and uploads nothing.
  processingOutcome = "transcribe";
  // Each of the four cases has uploaded once by now. The count is kept to show that the retry adds
  // nothing to it.
  const int uploads = flaky->flaky().uploads.load();
  // A copy, because the successful retry takes the recording out of the list while its id is still
  // needed below.
  const auto failed = model->local().front();
  EXPECT_TRUE(model->uploadLocalRecording(QString::fromStdString(failed.id)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::exists(store->root() / failed.id); }, 20000));
  EXPECT_EQ(flaky->flaky().uploads.load(), uploads);
}

TEST_F(TranscriptionModelTest, TheDefaultAudioPartIsTheFirstFinalOneElseTheFirst) {
  struct Case {
    const char* what;
    QStringList urls;
    int part;
  };
  const QString base = QStringLiteral("https://files.example/o/");
  // "final" counts when an underscore stands before it and a dot or another underscore after it,
  // in either letter case and also when the underscore is encoded as %5F. So "a_final.wav" and
  // "REC_FINAL_FULL.wav" match, while "rec_finally.wav" and "rec_final-2.wav" do not and leave the
  // choice at part 0.
  const Case cases[] = {
      {"none", {}, 0},
      {"one", {base + "a.wav"}, 0},
      {"second of three ends in _final.", {base + "a_1.wav", base + "a_final.wav", base + "a_2.wav"}, 1},
      {"encoded underscore", {base + "a.wav", base + "a%5Ffinal.m4a"}, 1},
      {"final_full in capitals", {base + "a.wav", base + "x", base + "REC_FINAL_FULL.wav"}, 2},
      {"_final_ then more", {base + "a.wav", base + "rec_final_2.wav"}, 1},
      {"finally is no final part", {base + "a.wav", base + "rec_finally.wav"}, 0},
      {"_final- is no final part", {base + "a.wav", base + "rec_final-2.wav"}, 0},
      {"the first of two", {base + "a_final.wav", base + "b_final.wav"}, 0},
  };
  make();
  for (const Case& c : cases) EXPECT_EQ(model->preferredPartIndex(QVariant(c.urls)), c.part) << c.what;
  // No list at all gives 0 just like an empty one, so the index says nothing about whether there
  // is a part to play.
  EXPECT_EQ(model->preferredPartIndex(QVariant()), 0);
}

TEST_F(TranscriptionModelTest, TheEditorsFormatsWrapTheSelectionOrAnExampleAndPutTheCaretAfterIt) {
  struct Case {
    const char* what;
    QString text;
    int start;
    int end;
    const char* format;
    int level;
    QString result;
    int caret;
  };
  // The caret is the position just after what was inserted. In "aa bb cc" with 3 to 5 selected,
  // the heading needs a line of its own: 3 characters, a line feed, "# bb" and two line feeds make
  // 3 + 1 + 4 + 2 = 10. After "Tekst\n" no line feed is added, as the caret is already at the
  // start of a line. A range that ends past the text is dropped, and the example goes to the end.
  const Case cases[] = {
      {"bold on nothing", "", 0, 0, "bold", 1, "**vet**", 7},
      {"heading on nothing", "", 0, 0, "heading", 1, "# Kop 1\n\n", 9},
      {"heading after a letter", "Tekst", 5, 5, "heading", 2, "Tekst\n## Kop 2\n\n", 16},
      {"heading after a line feed", "Tekst\n", 6, 6, "heading", 2, "Tekst\n## Kop 2\n\n", 16},
      {"italic on a word", "een mooi woord", 4, 8, "italic", 1, "een *mooi* woord", 10},
      {"bold twice adds markers", "**vet**", 0, 7, "bold", 1, "****vet****", 11},
      {"a word mid-line as heading", "aa bb cc", 3, 5, "heading", 1, "aa \n# bb\n\n cc", 10},
      {"several lines as heading", "een\ntwee", 0, 8, "heading", 3, "### een\ntwee\n\n", 14},
      {"a stale range goes to the end", "kort", 2, 40, "bold", 1, "kort**vet**", 11},
      {"italic example", "x ", 2, 2, "italic", 1, "x *cursief*", 11},
  };
  make();
  for (const Case& c : cases) {
    const QVariantMap out = model->markdownFormat(c.text, c.start, c.end, QString::fromLatin1(c.format), c.level);
    EXPECT_EQ(out["text"].toString(), c.result) << c.what;
    EXPECT_EQ(out["caret"].toInt(), c.caret) << c.what;
  }
}

// An exported file is saved by copying: over a file already there, and a
// place that cannot be written says so and keeps the exported file.
TEST_F(TranscriptionModelTest, AnExportedFileIsSavedOverAnOldOneAndAnUnwritablePlaceSaysSo) {
  make();
  const fs::path exported = temp.path() / "export-1234.pdf";
  // The unnamed stream is closed at the end of the statement, so the file is complete before the
  // model reads it. Its text is 10 bytes long, the size checked after saving.
  std::ofstream(exported) << "%PDF nieuw";
  // Nothing is selected yet, so there is no title to suggest and the exported file's own name is
  // used.
  EXPECT_EQ(model->suggestedExportName(QString::fromStdString(exported.string())), QStringLiteral("export-1234.pdf"));
  const fs::path old = temp.path() / "Notulen.pdf";
  std::ofstream(old) << "een oudere versie";
  // Here the place is a file URL, while the unwritable one below is a plain path; the model is
  // given both forms.
  EXPECT_TRUE(model->saveExportedFile(QString::fromStdString(exported.string()),
                                      QUrl::fromLocalFile(QString::fromStdString(old.string())).toString()));
  // The old text was 17 bytes. A size of 10 shows that the file was replaced, and not just written
  // over from the start with old bytes left behind.
  EXPECT_EQ(fs::file_size(old), 10u);
  EXPECT_FALSE(model->noticeIsError());
  // The folder in this path is never created, so the copy has nowhere to go.
  const fs::path nowhere = temp.path() / "geen-map" / "Notulen.pdf";
  EXPECT_FALSE(model->saveExportedFile(QString::fromStdString(exported.string()), QString::fromStdString(nowhere.string())));
  EXPECT_TRUE(model->noticeIsError());
  EXPECT_EQ(model->noticeText(), QStringLiteral("FEATURES.TRANSCRIPTIE.EXPORT_ERROR"));
  EXPECT_TRUE(fs::exists(exported));
  // A save that fails leaves the file it was to replace as it was.
  const fs::path gone = temp.path() / "export-weg.pdf";
  // The failure before this left the same notice, so it has to be cleared for the next check to
  // mean anything.
  model->clearNotice();
  EXPECT_FALSE(model->saveExportedFile(QString::fromStdString(gone.string()),
                                       QUrl::fromLocalFile(QString::fromStdString(old.string())).toString()));
  EXPECT_EQ(model->noticeText(), QStringLiteral("FEATURES.TRANSCRIPTIE.EXPORT_ERROR"));
  ASSERT_TRUE(fs::exists(old));
  EXPECT_EQ(fs::file_size(old), 10u);
  // With a transcript on show its title is suggested, a "/" as "-".
  local->database().commit(backend::WriteBatch().set(
      backend::DocumentPath(std::string("accounts/") + kUid + "/transcripties/t-slash"),
      backend::DocumentData{{"id", "t-slash"}, {"title", "Les 3/4 breuken/procenten"}, {"text", "x"},
                            {"_fl_meta_", backend::DocumentValue(backend::DocumentData{
                                              {"createdDate", backend::DocumentValue::serverTimestamp()}})}}));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (const auto& t : model->transcriptRecords())
      if (t.id == "t-slash") return true;
    return false;
  }, 5000));
  model->setSelection(QStringLiteral("t-slash"));
  // The selected transcript supplies the name and the exported file only the extension: "Les 3/4
  // breuken/procenten" with .pdf from export-1234.pdf. The slashes must go because they would
  // otherwise be read as folders.
  EXPECT_EQ(model->suggestedExportName(QString::fromStdString(exported.string())),
            QStringLiteral("Les 3-4 breuken-procenten.pdf"));
}

TEST(RecordingContentType, WavIsWavElseTheRegistrysTypeElseMpegAudio) {
  EXPECT_EQ(recording::audioContentType("wav"), "audio/wav");
  EXPECT_EQ(recording::audioContentType("WAV"), "audio/wav");
  // The registry belongs to the machine the test runs on and may not know m4a. The general type
  // application/octet-stream then stands for unknown, and the expected answer becomes audio/mpeg.
  const std::string m4a = foundation::mimeTypeForExtension("m4a");
  EXPECT_EQ(recording::audioContentType("m4a"), m4a == "application/octet-stream" ? "audio/mpeg" : m4a);
  EXPECT_EQ(recording::audioContentType("zqxaudio"), "audio/mpeg");
  EXPECT_EQ(recording::audioContentType(""), "audio/mpeg");
}

TEST_F(TranscriptionModelTest, DeleteRemovesTheFileAndTheRecordButNotWhileARunOwnsIt) {
  make();
  // The failed upload leaves an idle recording on the disk, which is what the test needs to have
  // something to delete.
  flaky->flaky().failures = 1;
  const std::string id = recordAndStop(1.0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->inBusy(id) && model->local().size() == 1; }, 10000));
  ASSERT_TRUE(fs::exists(store->root() / id / "audio.wav"));
  model->deleteLocalRecording(QString::fromStdString(id));
  // Checked without waiting: the folder and the entry in local() are gone when the call returns.
  EXPECT_FALSE(fs::exists(store->root() / id));
  EXPECT_TRUE(model->local().empty());
  EXPECT_EQ(model->noticeText(), QStringLiteral("DESKTOP_LOCAL_RECORDING.DELETED"));
  // A second delete of the same id finds nothing and says that it failed, so a repeated press is
  // not reported as another success.
  model->deleteLocalRecording(QString::fromStdString(id));
  EXPECT_EQ(model->noticeText(), QStringLiteral("DESKTOP_LOCAL_RECORDING.DELETE_FAILED"));
}

// A transcript still being made is not deleted: the transcription would
// write it back the moment it ends. Once ready it can go.
TEST_F(TranscriptionModelTest, ATranscriptIsNotDeletedWhileItsRecordingIsTranscribed) {
  // Both flags are shared between the function handler and the test: processing tells the test
  // that the handler has been reached, release lets the handler go on.
  std::atomic<bool> processing{false};
  std::atomic<bool> release{false};
  duringProcessing = [&] {
    processing = true;
    // Waits for at most 2000 turns of 5 ms, about 10 s, so a check that fails before release is
    // set cannot leave the handler waiting for good.
    for (int i = 0; i < 2000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  make();
  const std::string id = recordAndStop(1.0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return processing.load(); }, 10000));
  // The transcript document is there before its text is. That is why a delete could be asked for
  // at this stage at all.
  ASSERT_FALSE(transcriptDocument(id).empty());
  // The views hold the delete while the run is on.
  EXPECT_TRUE(model->transcribingIds().contains(QString::fromStdString(id)));
  // Starts listening only now, so a signal from the beginning of the run is not counted and the
  // one checked below comes from its end.
  QSignalSpy told(model.get(), &recording_app::TranscriptionModel::transcribingChanged);
  model->deleteTranscript(QString::fromStdString(id));
  // Lets the event loop run for a moment, so a delete that had been sent after all would have time
  // to arrive before the document is looked up.
  QTest::qWait(200);
  EXPECT_EQ(model->noticeText(), QStringLiteral("FEATURES.TRANSCRIPTIE.DELETE_WHILE_TRANSCRIBING"));
  EXPECT_TRUE(model->noticeIsError());
  EXPECT_FALSE(transcriptDocument(id).empty());
  release = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::exists(store->root() / id) && !model->inBusy(id); }, 20000));
  EXPECT_EQ(textOf(transcriptDocument(id), "status"), "completed");
  EXPECT_FALSE(model->transcribingIds().contains(QString::fromStdString(id)));
  EXPECT_GE(told.count(), 1);
  model->deleteTranscript(QString::fromStdString(id));
  ASSERT_TRUE(QTest::qWaitFor([&] { return transcriptDocument(id).empty(); }, 5000));
  // The notice comes with the delete's answer on the GUI thread, a moment
  // after the record has gone.
  EXPECT_TRUE(QTest::qWaitFor([&] { return model->noticeText() == QStringLiteral("FEATURES.TRANSCRIPTIE.DELETED"); }, 5000))
      << model->noticeText().toStdString();
}

TEST_F(TranscriptionModelTest, AStartedRecordingIsShownOnTheTranscriptTabWithItsKeywordsTrimmed) {
  make();
  // Moves away from the transcript tab first, so the check below shows that starting a recording
  // changes it.
  model->setTab(QStringLiteral("minutes"));
  model->startRecording(QStringLiteral("lecture"), QStringLiteral("  \n breuken, procenten \t\n"));
  ASSERT_TRUE(model->isRecording());
  const QString id = model->activeRecordingId();
  EXPECT_EQ(model->selection(), id);
  EXPECT_EQ(model->tab(), QStringLiteral("transcript"));
  EXPECT_EQ(model->lastKeywords(), QStringLiteral("breuken, procenten"));
  // The keywords are written to the manifest when the recording starts, so they are on the disk
  // before any upload needs them.
  EXPECT_EQ(store->readManifest(id.toStdString()).contextPrompt, "breuken, procenten");
  // Ends the recording without uploading it, so the test does not finish with the microphone still
  // running.
  model->handleTermination();
}

TEST_F(TranscriptionModelTest, TheRecordingLanguageIsTheStoredPreferenceEvenEmptyElseTheInterfaceLanguage) {
  make();
  struct Case {
    std::optional<std::string> stored;
    std::string interface;
    std::string language;
  };
  // A stored preference wins even when it is empty, in which case the answer is "nl" and not the
  // interface's "fr". Only a preference that was never stored looks at the interface. The language
  // is the first part that is not empty, in small letters: "EN_gb" gives "en", "_pt-BR" gives
  // "pt", and "-_" has no such part and falls back to "nl".
  const Case cases[] = {
      {std::nullopt, "de-DE", "de"}, {std::nullopt, "", "nl"},  {std::string(), "fr", "nl"},
      {std::string("EN_gb"), "fr", "en"}, {std::string("-_"), "fr", "nl"}, {std::string("_pt-BR"), "fr", "pt"},
  };
  for (const Case& c : cases) {
    // No new model is needed for each case, because the services ask the fixture for both values
    // each time.
    languagePreference = c.stored;
    interfaceLanguage = c.interface;
    EXPECT_EQ(model->recordingLanguage(), c.language) << c.stored.value_or("(none)") << " / " << c.interface;
  }
}

TEST_F(TranscriptionModelTest, ASpeakerKeepsOneColourAndSegmentTimesReadAsMinutesAndSeconds) {
  make();
  // A numbered speaker n gets colour (n - 1) mod 8, so 8 gives 7, 9 starts again at 0, and 0 wraps
  // around to 7. All digits in the label are read as one number: "1 en 2" counts as 12 and gives
  // 3. The value -1 is no colour; it marks labels whose answer is worked out in the loop.
  const std::pair<QString, int> colours[] = {
      {QStringLiteral("Spreker 1"), 0}, {QStringLiteral("Spreker 2"), 1}, {QStringLiteral("Speaker 8"), 7},
      {QStringLiteral("Spreker 9"), 0}, {QStringLiteral("Spreker 0"), 7}, {QStringLiteral("1 en 2"), (12 - 1) % 8},
      {QString(), 0}, {QStringLiteral("A"), 'A' % 8}, {QStringLiteral("Spreker A"), -1},
      // Numerals that are no ASCII digits, and a number past 64 bits, count
      // by their code points.
      {QString::fromUtf8("Spreker \u00b2"), -1}, {QStringLiteral("Spreker 99999999999999999999"), -1},
  };
  for (const auto& [label, expected] : colours) {
    int want = expected;
    // Labels without a usable number take the sum of their code points mod 8. "Spreker A" adds up
    // to 829, which leaves 5. toUcs4 counts a character outside the basic plane as one value and
    // not as two surrogates.
    if (want < 0) {
      unsigned sum = 0;
      for (const uint c : label.toUcs4()) sum += c;
      want = static_cast<int>(sum % 8);
    }
    EXPECT_EQ(model->speakerColorIndex(label), want) << label.toStdString();
    EXPECT_EQ(model->speakerColorIndex(label), model->speakerColorIndex(label));
  }
  // Minutes are not turned into hours, so 3723 s reads 62:03, and parts of a second are cut off,
  // not rounded. Negative, infinite and NaN times show 0:00, so a player without a valid position
  // still has something to show.
  const std::pair<double, const char*> times[] = {
      {0, "0:00"}, {3.99, "0:03"}, {65, "1:05"}, {3723, "62:03"}, {-4, "0:00"},
      {std::numeric_limits<double>::quiet_NaN(), "0:00"}, {std::numeric_limits<double>::infinity(), "0:00"},
  };
  for (const auto& [seconds, text] : times) EXPECT_EQ(model->playbackTimeText(seconds), QString::fromLatin1(text)) << seconds;
}

TEST_F(TranscriptionModelTest, AStopWithoutAudioDeletesTheRecordingAndUploadsNothing) {
  make();
  // Starts and stops without any push from the microphone, so the recording holds no sound.
  model->startRecording(QStringLiteral("meeting"), QString());
  const std::string id = model->activeRecordingId().toStdString();
  model->stopRecording();
  // Already gone when the stop returns, with no wait; an empty recording never becomes an upload
  // that could fail.
  EXPECT_FALSE(fs::exists(store->root() / id));
  EXPECT_EQ(flaky->flaky().uploads.load(), 0);
}

TEST_F(TranscriptionModelTest, AMicrophoneThatDoesNotOpenLeavesNoRecordingBehind) {
  make();
  microphone->refuse = true;
  model->startRecording(QStringLiteral("meeting"), QString());
  EXPECT_FALSE(model->isRecording());
  EXPECT_TRUE(model->activeRecordingId().isEmpty());
  EXPECT_EQ(model->noticeText(), QStringLiteral("FEATURES.TRANSCRIPTIE.MICROPHONE_PERMISSION_REQUIRED"));
  // The folder itself must exist for this check, as fs::is_empty throws on a missing path; it is
  // the recording inside it that must be absent.
  EXPECT_TRUE(fs::is_empty(store->root()));
  // The computer is kept awake only for a recording that really began, so a refused microphone
  // leaves no hold that nobody would release.
  EXPECT_EQ(awakeHolds, 0);
  EXPECT_TRUE(model->microphoneDenied());
  EXPECT_FALSE(model->microphoneMissing());
  // No input device at all: that no microphone was found, not a permission.
  microphone->noDevice = true;
  model->startRecording(QStringLiteral("meeting"), QString());
  EXPECT_FALSE(model->isRecording());
  EXPECT_EQ(model->noticeText(), QStringLiteral("FEATURES.TRANSCRIPTIE.NO_MICROPHONE"));
  // Both refusals set microphoneDenied; microphoneMissing tells a machine without a device apart
  // from one that withheld permission.
  EXPECT_TRUE(model->microphoneDenied());
  EXPECT_TRUE(model->microphoneMissing());
  EXPECT_TRUE(fs::is_empty(store->root()));
  microphone->refuse = false;
  microphone->noDevice = false;
  model->startRecording(QStringLiteral("meeting"), QString());
  EXPECT_TRUE(model->isRecording());
  // A start that works clears both marks, so the view need not reset them itself.
  EXPECT_FALSE(model->microphoneDenied());
  EXPECT_FALSE(model->microphoneMissing());
  model->handleTermination();
}

// recorderPanelLook derives the whole look from its flags and keeps no state, so it can be tested
// without a fixture. Its last flag, for a microphone that would not open, may be left out, as the
// table does.
TEST(RecorderPanel, TheRecordButtonStartsPausesAndResumesAndTheStatusFollows) {
  struct Case {
    bool starting, recording, paused;
    const char* symbol;
    const char* button;
    const char* status;
    const char* tone;
  };
  const Case cases[] = {
      {false, false, false, "mic", "FEATURES.TRANSCRIPTIE.START_RECORDING", "FEATURES.TRANSCRIPTIE.READY_TO_RECORD", ""},
      {true, false, false, "ellipsis.circle", "FEATURES.TRANSCRIPTIE.CONNECTING", "FEATURES.TRANSCRIPTIE.CONNECTING", ""},
      {false, true, false, "pause.fill", "FEATURES.TRANSCRIPTIE.PAUSE_RECORDING",
       "FEATURES.TRANSCRIPTIE.RECORDING_IN_PROGRESS", "recording"},
      {false, true, true, "play.fill", "FEATURES.TRANSCRIPTIE.RESUME_RECORDING", "FEATURES.TRANSCRIPTIE.RECORDING_PAUSED",
       "paused"},
      // Starting wins on the button; recording wins on the title; the fill
      // is the one of the state beneath.
      {true, true, true, "ellipsis.circle", "FEATURES.TRANSCRIPTIE.CONNECTING", "FEATURES.TRANSCRIPTIE.RECORDING_PAUSED",
       "paused"},
  };
  for (const Case& c : cases) {
    const RecorderPanelLook look = recorderPanelLook(c.starting, c.recording, c.paused);
    SCOPED_TRACE(std::string(c.button) + " " + c.status);
    EXPECT_STREQ(look.symbol, c.symbol);
    EXPECT_STREQ(look.buttonKey, c.button);
    EXPECT_STREQ(look.statusKey, c.status);
    EXPECT_STREQ(look.tone, c.tone);
  }
  // A microphone that would not open is said until a recording runs.
  EXPECT_STREQ(recorderPanelLook(false, false, false, true).statusKey, "FEATURES.TRANSCRIPTIE.MICROPHONE_UNAVAILABLE");
  EXPECT_STREQ(recorderPanelLook(true, false, false, true).statusKey, "FEATURES.TRANSCRIPTIE.CONNECTING");
  EXPECT_STREQ(recorderPanelLook(false, true, false, true).statusKey, "FEATURES.TRANSCRIPTIE.RECORDING_IN_PROGRESS");
  // The share of the meter to fill is held between 0 and 1: 1.7 becomes 1.0 and -0.2 becomes 0.0.
  // A pause shows an empty meter whatever the level, and NaN counts as 0.
  const std::tuple<double, bool, double> meters[] = {
      {0.25, false, 0.25}, {1.7, false, 1.0}, {-0.2, false, 0.0}, {0.8, true, 0.0},
      {std::numeric_limits<double>::quiet_NaN(), false, 0.0},
  };
  for (const auto& [level, paused, share] : meters) EXPECT_EQ(recorderMeterShare(level, paused), share) << level;
}

// pressRecord answers whether the context sheet must be opened. True means that nothing was
// started and the caller has to ask first; false means that the press was dealt with as a pause or
// a resume.
TEST_F(TranscriptionModelTest, TheRecordButtonPausesAndResumesARecordingAndAsksForTheContextOtherwise) {
  make();
  EXPECT_TRUE(model->pressRecord());  // idle: the context sheet comes first
  EXPECT_FALSE(model->isRecording());
  model->startRecording(QStringLiteral("meeting"), QString());
  ASSERT_TRUE(model->isRecording());
  EXPECT_FALSE(model->pressRecord());
  EXPECT_TRUE(model->isPaused());
  EXPECT_EQ(model->recorderLook().value("symbol").toString(), "play.fill");
  EXPECT_EQ(model->recorderLook().value("meterText").toString(), "0%");
  EXPECT_FALSE(model->pressRecord());
  EXPECT_FALSE(model->isPaused());
  EXPECT_TRUE(model->isRecording());
  model->handleTermination();
}

TEST_F(TranscriptionModelTest, TheMicrophoneIsAskedBeforeTheDiskSoARefusedOneIsHeardFirst) {
  struct Case {
    const char* name;
    bool refuse;
    bool noDevice;
    std::optional<std::int64_t> free;
    const char* notice;
    bool records;
  };
  // 200 MiB is 209,715,200 bytes, so this is one byte too few and tests the very edge.
  constexpr std::int64_t kFull = 209'715'199;  // below the 200 MiB a start needs
  const Case cases[] = {
      {"refused microphone, full disk", true, false, kFull, "FEATURES.TRANSCRIPTIE.MICROPHONE_PERMISSION_REQUIRED", false},
      {"no microphone, full disk", true, true, kFull, "FEATURES.TRANSCRIPTIE.NO_MICROPHONE", false},
      {"microphone, full disk", false, false, kFull, "DESKTOP_LOCAL_RECORDING.DISK_TOO_LOW_TO_START", false},
      {"microphone, room enough", false, false, std::int64_t{1} << 40, "FEATURES.TRANSCRIPTIE.RECORDING_STARTED", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::int64_t> free = c.free;
    // Each case gets a store in a folder of its own, so nothing from the previous case can be
    // there. The second function reports the free space, which lets the test fill the disk without
    // writing to it.
    store = std::make_unique<recording::LocalRecordingStore>(temp.path() / c.name, [] { return testKey(); },
                                                             [&free] { return free; });
    microphone->refuse = c.refuse;
    microphone->noDevice = c.noDevice;
    // The microphone is shared by all the cases and starts keeps counting, so only the difference
    // says what this case did.
    const int startsBefore = microphone->starts;
    make();
    model->startRecording(QStringLiteral("meeting"), QString());
    EXPECT_EQ(model->noticeText(), QString::fromLatin1(c.notice));
    EXPECT_EQ(model->isRecording(), c.records);
    EXPECT_EQ(model->microphoneDenied(), c.refuse);
    // A microphone that opened for a start the disk refused is closed again.
    EXPECT_EQ(microphone->starts - startsBefore, c.refuse ? 0 : 1);
    // current is set while an input is open. For the full disk with a working microphone, starts
    // has gone up by one and current is null again, which shows the input was opened and then
    // closed.
    EXPECT_EQ(microphone->current != nullptr, c.records);
    if (!c.records) {
      // A refused start may not even have created the store's folder, and fs::is_empty would throw
      // on a missing path, so that is asked first.
      EXPECT_TRUE(!fs::exists(store->root()) || fs::is_empty(store->root()));
    }
    model->handleTermination();
    // The model points at the store that the next round replaces, so it has to be gone before
    // then.
    model.reset();
  }
}

TEST_F(TranscriptionModelTest, TheSoundSettingsOpenTheDesktopsProgramOrGiveAHint) {
  const fs::path bin = temp.path() / "bin";
  fs::create_directories(bin);
  const fs::path marker = temp.path() / "opened";
  {
    // A small shell script takes the place of the real program and writes its arguments to the
    // marker file. The inner scope closes it before it is started, since Linux refuses to run a
    // file that is still open for writing.
    std::ofstream script(bin / "pavucontrol");
    script << "#!/bin/sh\necho \"$@\" > '" << marker.string() << "'\n";
  }
  // A new file has no execute permission, and without it the script could not be run.
  fs::permissions(bin / "pavucontrol", fs::perms::owner_all);
  TranscriptionModel::Services services;
  services.backend = flaky.get();
  services.gateway = gateway.get();
  services.context = foundation::SignedInContext{kUid, foundation::LoginTenant{kTenant}};
  services.store = store.get();
  services.recorder.input = SyntheticAudioInput::factory(microphone);
  // Points the search at the test's own folder, so the outcome does not depend on which programs
  // this machine has. This is also why the services are filled in by hand here and not through
  // make().
  services.settingsSearchPaths = {QString::fromStdString(bin.string())};
  // The services are copied, not moved, because they are used again below with another search
  // path.
  TranscriptionModel withProgram(services);
  withProgram.openSoundSettings();
  // The shell creates the file before echo writes to it, so the test waits for some content and
  // not just for the file.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(marker) && fs::file_size(marker) > 0; }, 5000));
  std::string arguments;
  std::getline(std::ifstream(marker) >> std::ws, arguments);
  EXPECT_EQ(arguments, "--tab=4");
  EXPECT_TRUE(withProgram.noticeText().isEmpty());

  // This folder does not exist, so no program can be found and the model has to fall back on its
  // hint.
  services.settingsSearchPaths = {QString::fromStdString((temp.path() / "empty").string())};
  TranscriptionModel without(services);
  without.openSoundSettings();
  EXPECT_EQ(without.noticeText(), QStringLiteral("NATIVE.TRANSCRIPTION.MIC_SETTINGS_HINT"));
}

TEST_F(TranscriptionModelTest, QuittingWhileRecordingKeepsAStoppedRecordingToUploadLater) {
  make();
  model->startRecording(QStringLiteral("meeting"), QString());
  const std::string id = model->activeRecordingId().toStdString();
  // 1.5 s at 32,000 bytes a second is 48,000 bytes; the check below allows 200 fewer, about 6 ms
  // of sound.
  microphone->current->push(1.5);
  model->handleTermination();
  const auto r = store->readManifest(id);
  // Quitting finishes the manifest as stopped, the state from which an upload can be started
  // later. No upload is begun here.
  EXPECT_EQ(r.status, recording::RecordingStatus::stopped);
  EXPECT_GE(r.byteCount, 48000u - 200);
  EXPECT_EQ(flaky->flaky().uploads.load(), 0);
}

TEST_F(TranscriptionModelTest, MinutesStreamIntoTheModelAndAreSavedWithTheTranscript) {
  make();
  const std::string id = "transcript-1";
  // Seeds a finished transcript straight in the database. The model learns of it only through its
  // history listener, hence the wait before it can be selected.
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
        call.sendPartial(JSONValue::object({{"type", "token"}, {"content", "Eerste versie"}}));
        // A retract drops all that was streamed before it. What follows builds the text anew, from
        // pieces of type text_chunk as well as token.
        call.sendPartial(JSONValue::object({{"type", "retract"}}));
        call.sendPartial(JSONValue::object({{"type", "text_chunk"}, {"content", "## Notulen\n"}}));
        call.sendPartial(JSONValue::object({{"type", "token"}, {"content", "- Breuken besproken"}}));
        // The reply carries another text on purpose. The saved minutes must be the streamed ones,
        // so "ignored" must not turn up in the document.
        return JSONValue::object({{"success", true}, {"data", JSONValue::object({{"response", "ignored"}})}});
      });
  QStringList streamed;
  // Keeps each state the text went through. The first version is retracted later, so this list is
  // the only place where the test can still see that it was shown.
  QObject::connect(model.get(), &TranscriptionModel::minutesChanged, [&] { streamed << model->streamedMinutes(); });
  model->setSelection(QString::fromStdString(id));
  model->generateMinutes(QStringLiteral("model-x"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->generatingMinutes(); }, 10000));
  EXPECT_EQ(model->noticeText(), QStringLiteral("FEATURES.TRANSCRIPTIE.MINUTES_GENERATED"));
  EXPECT_TRUE(streamed.contains(QStringLiteral("Eerste versie")));
  // The two pieces after the retract, joined as they came. The transcript's own text is a separate
  // field.
  EXPECT_EQ(textOf(transcriptDocument(id), "vergadernotulen"), "## Notulen\n- Breuken besproken");
  EXPECT_EQ(seen.string("chatberichtId"), "transcription-minutes");
  EXPECT_EQ(seen.string("modelIdentifier"), "model-x");
  // The locale field carries the sign-in tenant, not a language.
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
  // The server function returns only a file id. This record, seeded here, is what leads from that
  // id to the name and the folder of the bytes stored above.
  local->database().commit(backend::WriteBatch().set(
      backend::DocumentPath("bestanden/export-1"), backend::DocumentData{{"name", "les.pdf"}, {"storagePath", folder}}));
  JSONValue seen;
  local->localFunctions().registerHandler("exporteerResponse", [&](const JSONValue& data, const backend::CallContext&) {
    seen = data;
    return JSONValue::object({{"fileId", "export-1"}});
  });
  model->setSelection(QString::fromStdString(id));
  const fs::path destination = temp.path() / "Les over breuken.pdf";
  // With false as its first argument it is the transcript's text that goes out as response, and
  // the true after the format arrives as includeHeaders.
  model->exportTranscript(false, QStringLiteral("pdf"), true, QString::fromStdString(destination.string()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->exporting(); }, 10000));
  EXPECT_EQ(model->noticeText(), QStringLiteral("FEATURES.TRANSCRIPTIE.EXPORT_SUCCESS"));
  ASSERT_TRUE(fs::exists(destination));
  // The size of the seeded "%PDF-1.7 les", 12 bytes, so the whole document was written.
  EXPECT_EQ(fs::file_size(destination), 12u);
  EXPECT_EQ(seen.string("exportNaar"), "pdf");
  EXPECT_EQ(seen.string("response"), "De les ging over breuken.");
  EXPECT_EQ(seen.flag("includeHeaders"), true);
  // A successful export also marks the transcript, in its status field.
  EXPECT_EQ(textOf(transcriptDocument(id), "status"), "exported");
  // The document came down beside its destination, not through the shared
  // temporary folder, and nothing of the download is left.
  const auto downloads = flaky->flaky().downloads();
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_EQ(downloads.front().parent_path(), destination.parent_path());
  EXPECT_FALSE(fs::exists(downloads.front()));
}

// The document exported for the save dialog is the transcript in the
// clear: it waits in the private temporary folder only while the model
// lives, saved or not.
TEST_F(TranscriptionModelTest, AnExportForTheSaveDialogIsGoneWhenTheModelCloses) {
  // Points XDG_CACHE_HOME at the test's folder and puts the old value back when the test leaves,
  // also when an ASSERT returns early. The old value is read by the member's initialiser, which
  // runs before the constructor's body sets the new one.
  struct CacheHome {
    QByteArray before = qgetenv("XDG_CACHE_HOME");
    explicit CacheHome(const fs::path& cache) { qputenv("XDG_CACHE_HOME", QByteArray(cache.c_str())); }
    ~CacheHome() {
      if (before.isEmpty()) qunsetenv("XDG_CACHE_HOME");
      else qputenv("XDG_CACHE_HOME", before);
    }
  } cacheHome(temp.path() / "cache");
  make();
  const std::string id = "transcript-3";
  local->database().commit(backend::WriteBatch().set(
      backend::DocumentPath(std::string("accounts/") + kUid + "/transcripties/" + id),
      backend::DocumentData{{"id", id},
                            {"text", "Vertrouwelijk verslag."},
                            {"_fl_meta_", backend::DocumentValue(backend::DocumentData{
                                              {"createdDate", backend::DocumentValue::serverTimestamp()}})}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->transcriptRecords().size() == 1; }, 10000));
  const std::string folder = std::string("tenantDocs/") + kTenant + "/userDocs/" + kUid + "/files/export-2/";
  local->storage().putBytes(folder + "verslag.docx", core::toBytes("PK verslag"));
  local->database().commit(backend::WriteBatch().set(
      backend::DocumentPath("bestanden/export-2"), backend::DocumentData{{"name", "verslag.docx"}, {"storagePath", folder}}));
  local->localFunctions().registerHandler("exporteerResponse", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"fileId", "export-2"}});
  });
  model->setSelection(QString::fromStdString(id));
  QSignalSpy exported(model.get(), &TranscriptionModel::exported);
  model->exportForSaving(false, QStringLiteral("docx"), true);
  ASSERT_TRUE(exported.wait(10000)) << model->noticeText().toStdString();
  const fs::path made = exported.front().front().toString().toStdString();
  ASSERT_TRUE(fs::exists(made));
  // The file lies one folder deeper than the temporary folder, in a folder of its own. That is why
  // the last check asks for the parent to be gone as well.
  EXPECT_EQ(made.parent_path().parent_path(), temp.path() / "cache" / "corvane" / "temporary");
  // Destroying the model is what cleans up; the file was never saved anywhere, so the removal does
  // not depend on a save.
  model.reset();
  EXPECT_FALSE(fs::exists(made));
  EXPECT_FALSE(fs::exists(made.parent_path()));
}

// A WAV file of `seconds` of silence at 16 kHz mono.
void writeWav(const fs::path& path, double seconds) {
  // 16,000 samples of two bytes a second: 3 s make 96,000 bytes.
  const auto data = static_cast<std::uint32_t>(seconds * 32000);
  core::Bytes out;
  // WAV numbers are little-endian, so the lowest byte goes first. Shifting the value makes the
  // result the same on any machine, which copying the integer's memory would not.
  const auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  const auto put16 = [&](std::uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
  };
  const auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(t[i]));
  };
  tag("RIFF");
  // The RIFF size leaves out its own first 8 bytes. With a header of 44 bytes that gives 44 - 8 =
  // 36, plus the sound.
  put32(36 + data);
  tag("WAVE");
  tag("fmt ");
  // The length of the format block, followed by its fields: PCM, one channel, 16,000 samples a
  // second, 32,000 bytes a second, 2 bytes per sample frame and 16 bits per sample. The rates have
  // to agree with the 32,000 used for the size, or a reader would work out another duration.
  put32(16);
  put16(1);
  put16(1);
  put32(16000);
  put32(32000);
  put16(2);
  put16(16);
  tag("data");
  put32(data);
  out.resize(out.size() + data, 0);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
}

TEST_F(TranscriptionModelTest, AnImportedFileIsSentAsItIsAndTranscribedWithItsDuration) {
  make();
  const fs::path file = temp.path() / "Teamoverleg.WAV";
  writeWav(file, 2.4);
  // 100 characters more than the request may carry: the model remembers the full text for the next
  // time, while the prompt it sends is cut to 4000.
  const QString keywords = QString(4100, QLatin1Char('k'));
  model->importAudioFile(QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(),
                         QStringLiteral("single_speaker"), keywords);
  EXPECT_EQ(model->lastContext(), QStringLiteral("single_speaker"));
  EXPECT_EQ(model->lastKeywords(), keywords);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    std::lock_guard lock(mutex);
    return !processRequests.empty();
  }, 10000)) << model->noticeText().toStdString();
  // An import is selected as soon as it begins, so the selection gives the id of its transcript
  // and its folder.
  const std::string id = model->selection().toStdString();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(model->tab(), QStringLiteral("transcript"));
  JSONValue request;
  {
    std::lock_guard lock(mutex);
    request = processRequests.front();
  }
  EXPECT_EQ(request.flag("transcriptionDiarization"), false);
  EXPECT_EQ(request.string("transcriptionContextPrompt").value_or("").size(), 4000u);
  const std::string fileId = request.string("fileId").value_or("");
  const auto record = local->database().get(backend::DocumentPath("bestanden/" + fileId));
  ASSERT_TRUE(record.exists());
  EXPECT_EQ(textOf(*record.data, "originalFileName"), "Teamoverleg.WAV");
  const std::string folder = textOf(*record.data, "storagePath");
  // The stored object is as large as the chosen file, header included, so the import was not
  // converted or wrapped again.
  EXPECT_EQ(local->storage().getBytes(folder + textOf(*record.data, "file"), 1 << 24).size(), fs::file_size(file));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::exists(store->root() / id); }, 20000));
  const auto document = transcriptDocument(id);
  EXPECT_EQ(textOf(document, "title"), "Transcriptie Teamoverleg.WAV");
  EXPECT_NE(textOf(document, "text").find("Goedemorgen"), std::string::npos);
  // The file lasts 2.4 s and the transcript says 2.0: durations are stored in whole seconds. The
  // 61.6 s in a later test become 62, so they are rounded and not cut.
  EXPECT_DOUBLE_EQ(document.at("duration").numberValue().value_or(-1), 2.0);
}

// A file whose name is not UTF-8 (an old archive, another system's disk)
// comes in by its address's bytes, as a drop hands it over, and is
// imported under a name that can be shown.
TEST_F(TranscriptionModelTest, AFileNamedInAnotherEncodingIsImportedByItsBytes) {
  make();
  const std::string name = "vergadering-\xE9t\xE9.wav";  // Latin-1, not UTF-8
  const fs::path file = temp.path() / name;
  writeWav(file, 1.2);
  // The address is made from the raw bytes, each encoded on its own with the slashes kept. Going
  // through a QString would decode them as text first, and the two Latin-1 bytes would not survive
  // that.
  const QString url = QStringLiteral("file://") +
                      QString::fromLatin1(QByteArray(file.c_str()).toPercentEncoding("/"));
  ASSERT_TRUE(model->acceptsAudioFile(url)) << url.toStdString();
  model->importAudioFile(url, QStringLiteral("single_speaker"), QString());
  ASSERT_TRUE(QTest::qWaitFor([&] {
    std::lock_guard lock(mutex);
    return !processRequests.empty();
  }, 10000)) << model->noticeText().toStdString();
  const std::string id = model->selection().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::exists(store->root() / id); }, 20000));
  // The name cannot be shown as it is, so the title uses audio.wav, which keeps the extension.
  EXPECT_EQ(textOf(transcriptDocument(id), "title"), "Transcriptie audio.wav");
  EXPECT_TRUE(fs::exists(file));  // the user's own file stays
}

TEST_F(TranscriptionModelTest, AnImportThatIsNotWavTakesTheMediaFrameworksDuration) {
  std::vector<fs::path> asked;
  // Must be set before make(), which copies it. It answers at once, within the call, so the model
  // has to cope with a callback that comes before the request has returned.
  mediaDuration = [&](const fs::path& file, std::function<void(std::optional<double>)> done) {
    asked.push_back(file);
    done(61.6);
  };
  make();
  const fs::path file = temp.path() / "college.mp3";
  { std::ofstream(file, std::ios::binary) << "ID3 not really an mp3"; }
  model->importAudioFile(QString::fromStdString(file.string()), QStringLiteral("lecture"), QString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->selection().isEmpty() && !model->inBusy(model->selection().toStdString()); }, 10000));
  const std::string id = model->selection().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return transcriptDocument(id).count("duration") > 0; }, 10000));
  EXPECT_DOUBLE_EQ(transcriptDocument(id).at("duration").numberValue().value_or(-1), 62.0);
  ASSERT_EQ(asked.size(), 1u);
  // The question concerns a file called source.mp3, not the college.mp3 that was chosen, and it is
  // asked once.
  EXPECT_EQ(asked.front().filename(), "source.mp3");
}

TEST_F(TranscriptionModelTest, TheMediaFrameworkReadsTheLengthOfAFile) {
  const fs::path file = temp.path() / "toon.m4a";  // a WAV under another name
  writeWav(file, 3.0);
  // The two optionals answer different questions: the outer one says whether the callback came at
  // all, the inner one whether a length was found. A wait on the inner one could not tell an
  // unknown length from an answer still on its way.
  const auto probe = [](const fs::path& path) {
    std::optional<std::optional<double>> got;
    desktopMediaDuration(path, [&](std::optional<double> seconds) { got = seconds; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 10000));
    return got.value_or(std::nullopt);
  };
  // Where the media framework has no backend the length stays unknown.
  if (const auto seconds = probe(file)) {
    EXPECT_NEAR(*seconds, 3.0, 0.1);
  }
  // A file that does not exist must still lead to an answer, an empty one, or the caller would
  // wait for ever.
  EXPECT_FALSE(probe(temp.path() / "missing.mp3"));
}

TEST_F(TranscriptionModelTest, AnImportThatIsRefusedOrCannotBeCopiedLeavesNothing) {
  make();
  const fs::path text = temp.path() / "notes.txt";
  { std::ofstream(text) << "no audio"; }
  const fs::path empty = temp.path() / "empty.mp3";
  { std::ofstream out(empty); }
  // A wrong extension, a file of 0 bytes and a missing file all get the same message, so the user
  // sees one reason for each of them.
  const std::pair<fs::path, const char*> refused[] = {
      {text, "NATIVE.TRANSCRIPTION.UNSUPPORTED_FILE"},
      {empty, "NATIVE.TRANSCRIPTION.UNSUPPORTED_FILE"},
      {temp.path() / "missing.mp3", "NATIVE.TRANSCRIPTION.UNSUPPORTED_FILE"},
  };
  for (const auto& [file, key] : refused) {
    // Refused already where it is dropped or chosen, by path or file URL.
    for (const QString& named : {QString::fromStdString(file.string()),
                                 QUrl::fromLocalFile(QString::fromStdString(file.string())).toString()}) {
      model->clearNotice();
      EXPECT_FALSE(model->acceptsAudioFile(named)) << file;
      EXPECT_EQ(model->noticeText(), QString::fromLatin1(key)) << file;
      EXPECT_TRUE(model->noticeIsError());
    }
    model->clearNotice();
    // The import checks the file again by itself and does not rely on acceptsAudioFile having been
    // asked first.
    model->importAudioFile(QString::fromStdString(file.string()), QStringLiteral("meeting"), QString());
    EXPECT_EQ(model->noticeText(), QString::fromLatin1(key)) << file;
    EXPECT_TRUE(model->noticeIsError());
  }
  {
    const fs::path audio = temp.path() / "gesprek.wav";
    writeWav(audio, 1);
    model->clearNotice();
    // Asking whether a good file is accepted has no effects: no notice, and nothing is put in the
    // store until the import itself.
    EXPECT_TRUE(model->acceptsAudioFile(QUrl::fromLocalFile(QString::fromStdString(audio.string())).toString()));
    EXPECT_TRUE(model->noticeText().isEmpty());
    EXPECT_TRUE(fs::is_empty(store->root()));
  }
  EXPECT_EQ(model->lastContext(), QStringLiteral("meeting"));
  EXPECT_TRUE(fs::is_empty(store->root()));
  // While a recording runs an import does nothing at all.
  const fs::path wav = temp.path() / "les.wav";
  writeWav(wav, 1);
  model->startRecording(QStringLiteral("lecture"), QString());
  // Clears the notice that the start of the recording gave, so an empty one afterwards shows that
  // the import said nothing.
  model->clearNotice();
  model->importAudioFile(QString::fromStdString(wav.string()), QStringLiteral("meeting"), QString());
  EXPECT_TRUE(model->noticeText().isEmpty());
  EXPECT_EQ(model->lastContext(), QStringLiteral("lecture"));
  model->handleTermination();
}

TEST_F(TranscriptionModelTest, ARecordingLeftInProcessingIsCompletedWhenItsTranscriptArrivesAfterARestart) {
  // What an earlier run left: uploaded, the backend still working.
  recording::LocalRecording r;
  r.id = "5d0f3a2b-7c1e-4b9a-8e6d-1f2a3b4c5d6e";
  r.uid = kUid;
  r.tenant = kTenant;
  r.title = "Transcriptie gisteren";
  r.maxBytes = recording::recordingMaxBytes(16000);
  // Five seconds at 32,000 bytes a second. The scripted segment ends at 5.0 as well, so the sound
  // and the text agree on the duration checked at the end.
  r.byteCount = 32000 * 5;
  r.status = recording::RecordingStatus::processing;
  r.fileId = "file-left";
  r.audioUrl = "https://example.invalid/a.wav";
  // Written before make(), so the model finds it while starting, as it would after a restart.
  // Seeded later, it would need a refreshLocal().
  store->createFolder(r);
  local->database().commit(backend::WriteBatch().set(backend::DocumentPath("bestanden/file-left"),
                                                     backend::DocumentData{{"status", "verwerken"}}));
  make();
  // Holds directly after the start: a recording in processing that has a fileId is watched without
  // anyone asking for it.
  ASSERT_TRUE(model->isWatched(r.id));
  model->refreshLocal();  // one watch per recording
  const backend::DocumentData transcription{
      {"rawSegments", backend::DocumentValue(backend::DocumentValue::Array{backend::DocumentValue(
                          backend::DocumentData{{"start", 0.0}, {"end", 5.0}, {"speaker", "A"}, {"text", "Later klaar."}})})}};
  // An error status on the way does not end the watch.
  local->database().commit(backend::WriteBatch().setMerge(backend::DocumentPath("bestanden/file-left"),
                                                          backend::DocumentData{{"status", "error"}}));
  local->database().commit(backend::WriteBatch().setMerge(
      backend::DocumentPath("bestanden/file-left"),
      backend::DocumentData{{"status", "afgerond"}, {"transcription", backend::DocumentValue(transcription)}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::exists(store->root() / r.id); }, 10000));
  EXPECT_FALSE(model->isWatched(r.id));
  EXPECT_FALSE(model->inBusy(r.id));
  const auto document = transcriptDocument(r.id);
  EXPECT_NE(textOf(document, "text").find("Later klaar."), std::string::npos);
  EXPECT_DOUBLE_EQ(document.at("duration").numberValue().value_or(-1), 5.0);
  std::lock_guard lock(mutex);
  // The text came from the file record alone. The server was already working on this file, so the
  // model must not ask for a second transcription.
  EXPECT_TRUE(processRequests.empty());
}

TEST_F(TranscriptionModelTest, PromptsLoadWithTheirRulesAndASingleOldPromptIsMigrated) {
  const auto account = backend::DocumentPath(std::string("accounts/") + kUid);
  struct Case {
    const char* what;
    backend::DocumentData data;
    std::size_t custom;
    const char* selected;  // "" for the migrated prompt
  };
  // Two stored prompts, of which only the first counts as the user's own. The second claims to be
  // a default and must be left out, so the first case expects one custom prompt.
  const backend::DocumentValue own(backend::DocumentData{{"id", "own-1"}, {"name", "Kort"}, {"prompt", "Kort samenvatten"}});
  const backend::DocumentValue fake(backend::DocumentData{{"id", "x"}, {"name", "X"}, {"isDefault", true}});
  const Case cases[] = {
      {"a deleted choice", {{"transcriptionPrompts", backend::DocumentValue(backend::DocumentValue::Array{own, fake})},
                            {"selectedPromptId", "gone"}}, 1, "default_standard_meeting"},
      {"the speaker prompt", {{"selectedPromptId", "default_speaker_recognition"}}, 0, "default_speaker_recognition"},
      {"an empty list is not migrated", {{"transcriptionPrompts", backend::DocumentValue(backend::DocumentValue::Array{})},
                                         {"vergadernotulenSystemPrompt", "Oud"}}, 0, "default_standard_meeting"},
      {"a single old prompt", {{"vergadernotulenSystemPrompt", "Oude notulenprompt"}}, 1, ""},
  };
  for (const Case& c : cases) {
    // A plain set, not a merge, so fields of the previous case such as selectedPromptId do not
    // linger in the account document.
    local->database().commit(backend::WriteBatch().set(account, c.data));
    model.reset();
    make();
    // The migrated prompt gets an id that the table cannot know, so for that case only the number
    // of prompts is waited for; its id is compared with the selection further down.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->customPromptList().size() == c.custom &&
                                             (*c.selected == 0 || model->selectedPromptId() == QString::fromLatin1(c.selected)); },
                                5000)) << c.what;
    if (*c.selected == 0) {
      const auto& migrated = model->customPromptList().front();
      EXPECT_EQ(migrated.prompt, "Oude notulenprompt");
      EXPECT_EQ(migrated.name, "FEATURES.TRANSCRIPTIE.NEW_PROMPT_NAME");
      EXPECT_EQ(model->selectedPromptId().toStdString(), migrated.id);
      EXPECT_EQ(model->minutesSystemPrompt(), "Oude notulenprompt");
      // The migration is also written back to the account, so the next start finds a list and has
      // nothing left to migrate.
      ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto stored = local->database().get(account);
        return stored.exists() && stored.data->count("transcriptionPrompts") > 0;
      }, 5000));
    }
  }
  // Saving keeps only the user's own prompts and stores the chosen text.
  QVariantList edited = model->prompts();
  edited.append(QVariantMap{{"id", "own-2"}, {"name", "Actiepunten"}, {"prompt", "Alleen actiepunten"}, {"isDefault", false}});
  // The list handed over holds the built-in prompts too, as prompts() returned them. Two custom
  // ones remain: the migrated prompt and own-2.
  model->savePrompts(edited, QStringLiteral("own-2"), true);
  EXPECT_EQ(model->customPromptList().size(), 2u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->noticeText() == QStringLiteral("FEATURES.TRANSCRIPTIE.PROMPTS_SAVED"); }, 5000));
  const auto stored = local->database().get(account);
  ASSERT_TRUE(stored.exists());
  EXPECT_EQ(textOf(*stored.data, "selectedPromptId"), "own-2");
  // The text of the chosen prompt is also stored in the old single field, the one that was
  // migrated from above.
  EXPECT_EQ(textOf(*stored.data, "vergadernotulenSystemPrompt"), "Alleen actiepunten");
  const auto* list = stored.data->at("transcriptionPrompts").arrayValue();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 2u);
  // own-2 was given without a creation date, and none is made up for it or stored as null.
  EXPECT_EQ(list->at(1).member("createdAt"), nullptr);
}

TEST_F(TranscriptionModelTest, AnImprovementStreamsAsideAndSavesTheCleanedText) {
  make();
  const std::string id = "transcript-3";
  local->database().commit(backend::WriteBatch().set(
      backend::DocumentPath(std::string("accounts/") + kUid + "/transcripties/" + id),
      backend::DocumentData{{"id", id}, {"text", "eh dus we gaan beginnen"}, {"vergadernotulen", "## Oud"},
                            {"status", "exported"},
                            {"_fl_meta_", backend::DocumentValue(backend::DocumentData{
                                              {"createdDate", backend::DocumentValue::serverTimestamp()}})}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->transcriptRecords().size() == 1; }, 10000));
  JSONValue seen;
  // Wrapped in a code fence with a language name, as a model may answer. The stored minutes must
  // be what is inside it, "# Nieuw". The handler holds this by reference, so the second
  // improvement can answer something else.
  std::string answer = "```Markdown\n# Nieuw\n```";
  local->localFunctions().registerHandler(
      "generateAIResponse", [&](const JSONValue& data, const backend::CallContext& call) {
        {
          std::lock_guard lock(mutex);
          seen = data;
        }
        call.sendPartial(JSONValue::object({{"type", "token"}, {"content", "weg"}}));
        call.sendPartial(JSONValue::object({{"type", "retract"}}));
        call.sendPartial(JSONValue::object({{"type", "token"}, {"content", answer}}));
        return JSONValue::object({{"success", true}, {"data", JSONValue::object({{"response", "niet dit"}})}});
      });
  model->setSelection(QString::fromStdString(id));
  // With true the minutes are improved, with false the transcript's text. Each run writes back
  // only the field it worked on.
  model->improve(true, QStringLiteral("  korter  "), QStringLiteral("model-y"));
  EXPECT_TRUE(model->isBusy());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->improving(); }, 10000));
  EXPECT_EQ(model->noticeText(), QStringLiteral("FEATURES.TRANSCRIPTIE.SAVED"));
  auto document = transcriptDocument(id);
  EXPECT_EQ(textOf(document, "vergadernotulen"), "# Nieuw");
  EXPECT_EQ(textOf(document, "status"), "exported");  // minutes leave the status
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen.string("chatberichtId"), "transcription-improvement");
    // The instruction has lost its outer spaces, and the present minutes follow under their own
    // heading. The headings show as keys because the texts service returns the key.
    EXPECT_EQ(seen.string("prompt"),
              "FEATURES.TRANSCRIPTIE.IMPROVE_TRANSCRIPTION_INSTRUCTION:\nkorter\n\nFEATURES.TRANSCRIPTIE.MEETING_MINUTES:\n## Oud");
    EXPECT_NE(seen.string("systeemPrompt").value_or("").find("Preserve facts"), std::string::npos);
  }
  answer = "Dus we gaan beginnen.";
  model->improve(false, QStringLiteral("zonder stopwoorden"), QStringLiteral("model-y"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->improving(); }, 10000));
  EXPECT_EQ(model->noticeText(), QStringLiteral("FEATURES.TRANSCRIPTIE.TRANSCRIPTION_IMPROVED"));
  document = transcriptDocument(id);
  EXPECT_EQ(textOf(document, "text"), "Dus we gaan beginnen.");
  // Unlike the minutes, a changed transcript sets the status from exported back to completed.
  EXPECT_EQ(textOf(document, "status"), "completed");
  // Without a model nothing is sent.
  model->improve(false, QStringLiteral("x"), QString());
  EXPECT_EQ(model->noticeText(), QStringLiteral("FEATURES.TRANSCRIPTIE.NO_MODEL_SELECTED"));
}

TEST_F(TranscriptionModelTest, ACloudFileStillProcessingIsWaitedForAndBecomesASelectedTranscript) {
  make();
  // Builds the metadata the list depends on: who made the file, and when, in seconds since 1970,
  // so the order of the files is fixed.
  const auto meta = [](int seconds) {
    return backend::DocumentValue(backend::DocumentData{
        {"createdBy", kUid},
        {"createdDate", backend::DocumentValue(backend::Timestamp::fromTimePoint(
                            std::chrono::system_clock::time_point(std::chrono::seconds(seconds))))}});
  };
  local->database().commit(
      backend::WriteBatch()
          .set(backend::DocumentPath("bestanden/old"),
               backend::DocumentData{{"type", "files"}, {"file", "oud.mp3"}, {"contentType", "audio/mpeg"},
                                     {"_fl_meta_", meta(1000)}})
          .set(backend::DocumentPath("bestanden/busy"),
               backend::DocumentData{{"type", "files"}, {"file", "vergadering.m4a"},
                                     {"originalFileName", "Vergadering.m4a"}, {"contentType", "audio/mp4"},
                                     {"status", "verwerken"}, {"_fl_meta_", meta(2000)}})
          .set(backend::DocumentPath("bestanden/doc"),
               backend::DocumentData{{"type", "files"}, {"file", "notes.pdf"}, {"contentType", "application/pdf"},
                                     {"_fl_meta_", meta(3000)}})
          .set(backend::DocumentPath("bestanden/other"),
               backend::DocumentData{{"type", "files"}, {"file", "x.mp3"}, {"contentType", "audio/mpeg"},
                                     {"_fl_meta_", backend::DocumentValue(backend::DocumentData{{"createdBy", "someone"}})}}));
  QSignalSpy listed(model.get(), &TranscriptionModel::cloudAudioFilesLoaded);
  model->loadCloudAudioFiles();
  ASSERT_TRUE(listed.wait(5000));
  const QVariantList files = listed.takeFirst().at(0).toList();
  // Two of the four remain: the PDF is no audio, and x.mp3 was made by someone else. The newest
  // comes first, so busy at 2000 stands before old at 1000.
  ASSERT_EQ(files.size(), 2);
  EXPECT_EQ(files[0].toMap()["id"].toString(), QStringLiteral("busy"));
  EXPECT_EQ(files[0].toMap()["name"].toString(), QStringLiteral("Vergadering.m4a"));
  EXPECT_EQ(files[1].toMap()["id"].toString(), QStringLiteral("old"));

  model->loadTranscription(QStringLiteral("busy"), QStringLiteral("Vergadering.m4a"));
  // Gives the load time to meet the record while it still says "verwerken", so the commit below
  // reaches a model that is already waiting.
  QTest::qWait(200);
  const backend::DocumentData transcription{
      {"duration", 42.0},
      {"rawSegments", backend::DocumentValue(backend::DocumentValue::Array{backend::DocumentValue(
                          backend::DocumentData{{"start", 0.0}, {"end", 3.0}, {"speaker", "B"}, {"text", "Welkom."}})})}};
  local->database().commit(backend::WriteBatch().setMerge(
      backend::DocumentPath("bestanden/busy"),
      backend::DocumentData{{"status", "afgerond"}, {"transcription", backend::DocumentValue(transcription)}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->selectedTranscript().isEmpty(); }, 10000)) << model->noticeText().toStdString();
  const QVariantMap selected = model->selectedTranscript();
  // The title is made from the record's file field, with a small v, although both the name passed
  // in and originalFileName are written with a capital.
  EXPECT_EQ(selected["title"].toString(), QStringLiteral("Transcriptie vergadering.m4a"));
  EXPECT_TRUE(selected["text"].toString().contains(QStringLiteral("Welkom.")));
  // Taken from the duration in the transcription; the last segment ends at 3.0, so it was not
  // worked out from the segments.
  EXPECT_DOUBLE_EQ(selected["duration"].toDouble(), 42.0);
  EXPECT_EQ(model->noticeText(), QStringLiteral("FEATURES.TRANSCRIPTIE.TRANSCRIPTION_LOADED"));

  // A file without a transcription says so, not as an error.
  model->loadTranscription(QStringLiteral("old"), QStringLiteral("oud.mp3"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->noticeText() == QStringLiteral("FEATURES.TRANSCRIPTIE.NO_TRANSCRIPTION_FOUND"); }, 5000));
  EXPECT_FALSE(model->noticeIsError());
}

TEST_F(TranscriptionModelTest, EditsRenamesAndDeletionsWriteTheTranscriptDocument) {
  make();
  const std::string id = "transcript-4";
  const auto path = backend::DocumentPath(std::string("accounts/") + kUid + "/transcripties/" + id);
  local->database().commit(backend::WriteBatch().set(
      path, backend::DocumentData{{"id", id}, {"title", "Oud"}, {"text", "tekst"}, {"status", "recording"},
                                  {"_fl_meta_", backend::DocumentValue(backend::DocumentData{
                                                    {"createdDate", backend::DocumentValue::serverTimestamp()}})}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->transcriptRecords().size() == 1; }, 10000));
  model->setSelection(QString::fromStdString(id));
  QSignalSpy saved(model.get(), &TranscriptionModel::editSaved);
  model->saveEdits(QStringLiteral(" nieuwe tekst "), false);
  ASSERT_TRUE(saved.wait(5000));
  EXPECT_TRUE(saved.takeFirst().at(0).toBool());
  // Edited text is stored with its outer spaces, where a title is trimmed. The status stays as it
  // was.
  EXPECT_EQ(textOf(transcriptDocument(id), "text"), " nieuwe tekst ");
  EXPECT_EQ(textOf(transcriptDocument(id), "status"), "recording");

  const QString title120(120, QLatin1Char('t'));
  // 120 characters as seen, each an "e" with a combining accent: 240 units.
  QString accented120;
  for (int i = 0; i < 120; ++i) accented120 += QString::fromUtf8("e\u0301");
  // Counts characters as a reader sees them: 240 UTF-16 units make 120 here. The limit on titles
  // uses this count, so accented text is not cut off at half its length.
  EXPECT_EQ(model->graphemeCount(accented120), 120);
  EXPECT_EQ(model->graphemeCount(accented120 + QStringLiteral("x")), 121);
  EXPECT_EQ(model->graphemeCount(QString()), 0);
  struct Rename {
    QString given;
    std::string stored;
    bool written;
  };
  // The order matters, since each refused title is checked against what the last accepted row left
  // behind. A length of 120 is accepted and 121 refused, and a title that is blank after trimming
  // is refused too.
  const Rename titles[] = {{QStringLiteral("  Nieuwe titel \n"), "Nieuwe titel", true},
                           {accented120, accented120.toStdString(), true},
                           {title120, title120.toStdString(), true},
                           {QString(121, QLatin1Char('x')), title120.toStdString(), false},
                           {QStringLiteral("   "), title120.toStdString(), false}};
  for (const Rename& r : titles) {
    model->clearNotice();
    model->renameTranscript(QString::fromStdString(id), r.given);
    if (r.written) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return !model->noticeText().isEmpty(); }, 5000));
      EXPECT_EQ(model->noticeText(), QStringLiteral("FEATURES.TRANSCRIPTIE.HISTORY_TITLE_UPDATED"));
    } else {
      // A refused title is dropped without a word and without a write, so there is nothing to wait
      // for.
      EXPECT_TRUE(model->noticeText().isEmpty());
    }
    EXPECT_EQ(textOf(transcriptDocument(id), "title"), r.stored) << r.given.toStdString();
  }

  model->deleteTranscript(QString::fromStdString(id));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->noticeText() == QStringLiteral("FEATURES.TRANSCRIPTIE.DELETED"); }, 5000));
  // Deleting the transcript on show also clears the selection, so the view does not hold on to an
  // id that no longer exists.
  EXPECT_TRUE(model->selection().isEmpty());
  EXPECT_FALSE(local->database().get(path).exists());
}

TEST_F(TranscriptionModelTest, ClosedModeDecidesWhetherTranscriptionIsOffered) {
  make();
  // No answer at all counts as refused.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->accessAllowed().isValid(); }, 5000));
  // accessAllowed has three states: it is not valid until an answer came, and then true or false.
  // The start asks by itself, and as no handler is registered yet the call fails, which must not
  // open the feature.
  EXPECT_FALSE(model->accessAllowed().toBool());
  // The flag may stand at the top or inside data, but only a real true allows it: the text "yes"
  // or a missing field does not. The expected values alternate, starting from false, so in each
  // round the wait can only end with the new answer.
  const std::pair<JSONValue, bool> replies[] = {
      {JSONValue::object({{"data", JSONValue::object({{"transcriptionAllowed", true}})}}), true},
      {JSONValue::object({{"transcriptionAllowed", "yes"}}), false},
      {JSONValue::object({{"transcriptionAllowed", true}}), true},
      {JSONValue::object({{"assistantsAllowed", true}}), false},
  };
  for (const auto& [reply, allowed] : replies) {
    // Registering under the same name puts the new reply in place of the last. It is copied into
    // the handler, which outlives this turn of the loop.
    local->localFunctions().registerHandler("checkClosedModeRestrictions",
                                            [reply = reply](const JSONValue&, const backend::CallContext&) { return reply; });
    model->checkAccess();
    EXPECT_TRUE(QTest::qWaitFor([&, allowed = allowed] { return model->accessAllowed().toBool() == allowed; }, 5000))
        << reply.jsonString();
  }
}

TEST_F(TranscriptionModelTest, TheSearchFindsTranscriptsByTitleTextOrMinutesAndImportsByTheirFileName) {
  make();
  // Adds the creation date that each transcript needs, so the calls below list only the fields
  // that matter for the search.
  const auto seed = [&](const std::string& id, backend::DocumentData data) {
    data.emplace("_fl_meta_", backend::DocumentValue(backend::DocumentData{
                                  {"createdDate", backend::DocumentValue::serverTimestamp()}}));
    local->database().commit(backend::WriteBatch().set(
        backend::DocumentPath(std::string("accounts/") + kUid + "/transcripties/" + id), std::move(data)));
  };
  seed("a", {{"title", "Teamoverleg"}, {"text", "Over de begroting."}});
  seed("b", {{"title", "   "}, {"text", "Les over breuken."}, {"vergadernotulen", "## Actiepunten\n- Toets plannen"}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->transcriptRecords().size() == 2; }, 10000));
  // A local import, found by its file name in another letter case.
  recording::LocalRecording r;
  r.id = "0c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f";
  r.uid = kUid;
  r.tenant = kTenant;
  r.title = "Transcriptie Ouderavond.MP3";
  r.maxBytes = recording::kImportMaxBytes;
  r.status = recording::RecordingStatus::stopped;
  r.importedName = "Ouderavond.MP3";
  r.importedExtension = "mp3";
  // Put into the store behind the model's back, so it takes the refreshLocal() below for the model
  // to see it.
  store->createFolder(r);
  model->refreshLocal();

  // The ids are sorted because both transcripts get their date from the server at nearly the same
  // moment, and the search is tested here, not the order.
  const auto ids = [&] {
    QStringList out;
    for (const QVariant& row : model->visibleTranscripts()) out << row.toMap()["id"].toString();
    out.sort();
    return out.join(',');
  };
  struct Case {
    const char* search;
    const char* transcripts;
    int local;
  };
  // The search ignores letter case and outer spaces: " TOETS " finds b by "Toets plannen" in its
  // minutes. A blank search shows everything. Local imports go through the same search by file
  // name, so "ouderavond.mp3" leaves no transcripts and one import.
  const Case cases[] = {
      {"", "a,b", 1},         {"   ", "a,b", 1},        {" TOETS ", "b", 0},
      {"teamover", "a", 0},   {"breuken", "b", 0},      {"ouderavond.mp3", "", 1},
      {"niets hiervan", "", 0},
  };
  for (const Case& c : cases) {
    model->setSearch(QString::fromUtf8(c.search));
    EXPECT_EQ(ids(), QString::fromLatin1(c.transcripts)) << c.search;
    EXPECT_EQ(model->localRecordings().size(), c.local) << c.search;
  }
  // A blank title shows the creation date instead.
  model->setSearch({});
  for (const QVariant& row : model->visibleTranscripts()) {
    const QVariantMap map = row.toMap();
    if (map["id"] == QStringLiteral("b")) {
      EXPECT_EQ(map["displayTitle"].toString(), map["dateText"].toString());
    }
  }
}

TEST_F(TranscriptionModelTest, DatesAreWrittenInTheInterfaceLanguageAndFollowASwitch) {
  // These four lean on one another in this order, and the model uses them through the shared
  // pointers set below. They must exist before make() and stay until the model is gone.
  foundation::SettingsStore settings{temp.path() / "language.json"};
  foundation::TranslationCatalogs catalogs{foundation::resourcesFolder(), "Velmora"};
  foundation::L10n l10n{settings, catalogs, [] { return foundation::SystemLanguages{}; }};
  app::L10nBridge bridge{l10n};
  foundation::L10n::setShared(&l10n);
  app::L10nBridge::setInstance(&bridge);
  make();
  // Saturday 14 March 2026, at noon UTC: the same day in every time zone
  // of the schools.
  const auto created = backend::Timestamp::fromUnixMillis(1773489600000);
  local->database().commit(backend::WriteBatch().set(
      backend::DocumentPath(std::string("accounts/") + kUid + "/transcripties/dated"),
      {{"title", "Teamoverleg"},
       {"_fl_meta_", backend::DocumentValue(backend::DocumentData{{"createdDate", backend::DocumentValue(created)}})}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->transcriptRecords().size() == 1; }, 10000));
  model->setSelection(QStringLiteral("dated"));
  // Connected after the selection, so the signal of selecting itself is not in the count.
  QSignalSpy rewritten(model.get(), &TranscriptionModel::selectedTranscriptChanged);
  const struct {
    const char* language;
    const char* weekday;
    const char* month;
    const char* shortMonth;
  } cases[] = {{"nl", "zaterdag", "maart", "mrt"},
               {"en", "Saturday", "March", "Mar"},
               {"de", "Samstag", "März", "März"},
               {"fr", "samedi", "mars", "mars"}};
  for (const auto& c : cases) {
    interfaceLanguage = c.language;
    // A switch writes the header again (once for the transcripts, once for
    // the local recordings' rows); no switch, no rewrite.
    const auto before = rewritten.count();
    // Whether the first row is a switch depends on the language that was active at the start. Both
    // outcomes are checked, so the test does not rely on which one that is.
    if (l10n.setLanguage(c.language).changed) {
      bridge.notifyLanguageChanged();
      EXPECT_GT(rewritten.count(), before) << c.language;
    } else {
      EXPECT_EQ(rewritten.count(), before) << c.language;
    }
    const QVariantMap header = model->selectedTranscript();
    const QString longDate = header["longDateText"].toString();
    EXPECT_TRUE(longDate.contains(QString::fromUtf8(c.weekday))) << c.language << ": " << longDate.toStdString();
    EXPECT_TRUE(longDate.contains(QString::fromUtf8(c.month))) << c.language << ": " << longDate.toStdString();
    // The list uses the short form, the day and then the short month, as in "14 mrt". German and
    // French have the same word for this month in both forms.
    const QString listDate = model->visibleTranscripts().value(0).toMap()["dateText"].toString();
    EXPECT_TRUE(listDate.startsWith(QStringLiteral("14 ") + QString::fromUtf8(c.shortMonth)))
        << c.language << ": " << listDate.toStdString();
  }
  // The model goes first, while the bridge and the language object still exist. The fixture's
  // destructor would come too late, since it runs after this function's locals are destroyed. The
  // shared pointers are then cleared, so later tests do not find the address of an object that is
  // gone.
  model.reset();
  app::L10nBridge::setInstance(nullptr);
  foundation::L10n::setShared(nullptr);
}

}  // namespace
}  // namespace corvane::recording_app
