// The whole application offscreen on the embedded backend: a local account
// signed in, the transcription destination chosen in the sidebar, and a
// recording made with the recorder panel's buttons over a synthetic
// microphone, uploaded, transcribed by the scripted backend and listed as
// a transcript with its speakers.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLocale>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "corvane/backend/document_value.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/private_cache_folder.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "recording/recording_hub.h"
#include "recording/synthetic_audio_input.h"
#include "rendering/url_opener.h"
#include "shell/corvane_application.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/interface_locale.h"
#include "ui/l10n_bridge.h"
#include "ui/ui_thread_poster.h"
#define emit
#include "session/session_host.h"
#include "session/session_model.h"
#include "workspace/workspace_model.h"
#undef emit

namespace corvane::app {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;
using testing::ViewFaultWatch;

// A WAV file of `seconds` of a quiet tone at 16 kHz mono.
core::Bytes wavBytes(double seconds) {
  // The sample count is cut to a whole number: 0.5 s gives 8000 samples, so 16000 bytes of audio
  // after a 44-byte header.
  const auto samples = static_cast<std::uint32_t>(seconds * 16000);
  core::Bytes out;
  // Lowest byte first, whatever the machine's own order: 16000, which is 0x3E80, goes out as 80 3E
  // 00 00.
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
  // This size counts what follows it: 36 bytes of remaining header and the audio. For 6 s that is
  // 96000 samples, so 192036.
  put32(36 + samples * 2);
  tag("WAVE");
  tag("fmt ");
  // The format block is 16 bytes: PCM, one channel, 16000 frames a second, 32000 bytes a second, 2
  // bytes a frame and 16 bits a sample. The byte rate has to stay the product of rate and frame
  // size when one of them is changed.
  put32(16);
  put16(1);
  put16(1);
  put32(16000);
  put32(32000);
  put16(2);
  put16(16);
  tag("data");
  put32(samples * 2);
  // A square wave: the sign turns after 20 samples, so a period is 40 samples, or 400 Hz at 16
  // kHz. It starts at -800, and the cast through int16 keeps the two's complement bits for put16.
  for (std::uint32_t i = 0; i < samples; ++i) put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(((i / 20) % 2) ? 800 : -800)));
  return out;
}

// Runs the application in an offscreen window for one test, with a temporary data folder, a local
// model server and a synthetic microphone. The order of the members matters: folder, server,
// microphone factory and start language are ready before the application member is built from
// them. Tests find controls by object name, click them as a user would and compare the screen with
// the model and with the embedded backend's documents.
class RecordingRoadTest : public ::testing::Test {
 protected:
  // `language`, when given, is the interface language chosen before.
  explicit RecordingRoadTest(std::string language = {}) : startLanguage(std::move(language)) {
    testing::addLocalModelRoutes(models);
  }
  // An empty factory puts the hub back on the desktop's microphone, so the next test does not
  // inherit this one's. It runs before the members are destroyed.
  ~RecordingRoadTest() override { recording_app::RecordingHub::setAudioInputFactory({}); }

  backend::LocalBackend& local() { return app.local(); }

  // Hidden items do not count, so a null result is how the tests say that something is not on the
  // screen. The pointer is for use at once: the views may rebuild the item.
  QQuickItem* item(const QString& name) {
    return testing::findItemBelow(harness->window()->contentItem(), [&](QQuickItem* candidate) {
      return candidate->objectName() == name && candidate->isVisible();
    });
  }

  void screenshot(const QString& name) { (void)harness->screenshot(name); }

  void transcribeUploads(std::function<void()> during = {});

  // Any object of that name below the window (hidden ones and dialogs too).
  QQuickItem* findAny(const QString& name) {
    return testing::findItemBelow(harness->window()->contentItem(),
                                  [&](QQuickItem* candidate) { return candidate->objectName() == name; });
  }

  // Waits up to ten seconds for the item to show, then clicks it and lets the window settle. A
  // fatal assertion here leaves just this function, which is why callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE.
  void click(const QString& name) {
    QQuickItem* target = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (target = item(name)) != nullptr; }, 10000)) << name.toStdString();
    ASSERT_NO_FATAL_FAILURE(app.click(target));
    harness->settle(50);
  }

  ViewFaultWatch faultWatch;
  // Backend handlers run on the backend's thread. The lock guards what they write and the test
  // reads, such as the generations list.
  std::mutex mutex;
  // One entry for each scripted answer, in the order of the calls, as the message key, a bar and
  // the model's identifier.
  std::vector<std::string> generations;
  UiThreadPoster poster;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer models;
  // Shared by every input the factory makes. A test sets refuse or noDevice here before a
  // recording starts, and pushes sound through current once it runs.
  std::shared_ptr<recording_app::SyntheticAudioInput::Shared> microphone =
      std::make_shared<recording_app::SyntheticAudioInput::Shared>();
  // Initialised for its side effect and its place: after the microphone exists and before the
  // application below is built, so a model made by that application gets the synthetic input. The
  // value itself means nothing.
  bool installed = [this] {
    recording_app::RecordingHub::setAudioInputFactory(recording_app::SyntheticAudioInput::factory(microphone));
    return true;
  }();
  // Declared before the application, so it is set even if the options callback below runs during
  // the application's construction.
  std::string startLanguage;
  // The language is written into the settings file the application is told to use, as if chosen in
  // an earlier run. An empty language leaves the file alone and the default applies.
  testing::RoadApp app{temp.path(), models.baseUrl(), [this](CorvaneApplication::Options& options) {
                         if (!startLanguage.empty())
                           foundation::SettingsStore(*options.settingsFile).set("native.language", JSONValue(startLanguage));
                       }};
  // A reference to the application's pointer, not to the harness, so it follows whichever harness
  // the application holds at that moment.
  std::unique_ptr<testing::ViewHarness>& harness = app.harness;
};

// The transcription screen in each interface language.
class RecordingLanguageRoadTest : public RecordingRoadTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // GetParam is static, so it can be called here although the parameter base is constructed after
  // the fixture base.
  RecordingLanguageRoadTest() : RecordingRoadTest(GetParam()) {}
};

// Transcription allowed, and the backend's processing of an uploaded file
// writes two speakers' segments, after `during` (run on the backend's
// thread) when given.
void RecordingRoadTest::transcribeUploads(std::function<void()> during) {
  // The answer that lets the window offer recording. Tests that leave it out get the embedded
  // backend's own answer.
  local().localFunctions().registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"geslotenModus", false}, {"transcriptionAllowed", true}, {"assistantsAllowed", true},
                              {"fileUploadAllowed", true}, {"supportAllowed", false}});
  });
  // Stands in for the server's processing of an uploaded file. It answers after the result is
  // committed, so a caller that sees ok can already read the document.
  local().localFunctions().registerHandler("verwerkBestand", [this, during](const JSONValue& data, const backend::CallContext&) {
    // Runs first and may block, which lets a test look at the screen while the processing is still
    // under way.
    if (during) during();
    // Times are in seconds from the start. The speakers are bare letters here and show up on the
    // screen as "Spreker A" and "Spreker B".
    const DocumentData transcription{
        {"rawSegments", DocumentValue(DocumentValue::Array{
                            DocumentValue(DocumentData{{"start", 0.0}, {"end", 2.0}, {"speaker", "A"}, {"text", "Goedemorgen."}}),
                            DocumentValue(DocumentData{{"start", 2.0}, {"end", 3.0}, {"speaker", "B"}, {"text", "Dag juf."}})})}};
    // A merge, so the fields the upload wrote to the file's document stay. A plain set would
    // replace the whole document by these two fields.
    local().database().commit(backend::WriteBatch().setMerge(
        backend::DocumentPath("bestanden/" + data.string("fileId").value_or("")),
        DocumentData{{"status", "afgerond"}, {"transcription", DocumentValue(transcription)}}));
    return JSONValue::object({{"ok", true}});
  });
}

TEST_F(RecordingRoadTest, ARecordingMadeInTheWindowBecomesATranscriptWithSpeakers) {
  // The callback gets the account's identifier and prepares the embedded backend; the last
  // argument is the window's size.
  ASSERT_NO_FATAL_FAILURE((void)app.signIn([this](const std::string&) { transcribeUploads(); }, {1280, 860}));
  // The model comes with the workspace, some time after the sign-in returns. The plain pointer
  // taken next is good as long as that workspace stays.
  ASSERT_TRUE(QTest::qWaitFor([&] { return recording_app::RecordingHub::shared().transcription() != nullptr; }, 20000));
  recording_app::TranscriptionModel* model = recording_app::RecordingHub::shared().transcription();

  // The first start's welcome sheet goes first.
  harness->settle(300);
  // The sheet is optional: when it does not show within three seconds the test goes on. When it
  // does, it has to be gone before the next click, or it would cover the sidebar.
  if (QTest::qWaitFor([&] { return item("onboardingClose") != nullptr; }, 3000)) {
    ASSERT_NO_FATAL_FAILURE(click("onboardingClose"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("onboardingClose") == nullptr; }, 5000));
  }
  ASSERT_NO_FATAL_FAILURE(click("nav-transcription"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("recordingPanel") != nullptr; }, 10000))
      << "destination " << app.workspace->property("destination").toString().toStdString();
  // No transcripts yet: the empty history says where they come from.
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("transcriptListEmptyState") != nullptr; }, 10000));
  // The empty state must not show beside the loading one: an empty list is something the history
  // has answered, not something still awaited.
  EXPECT_EQ(item("transcriptListLoading"), nullptr);
  EXPECT_EQ(item("transcriptListEmptyIcon")->property("name").toString(), "waveform");
  EXPECT_EQ(item("transcriptListEmpty")->property("text").toString(), model->text("FEATURES.TRANSCRIPTIE.NO_HISTORY"));
  EXPECT_EQ(item("transcriptListEmptyDescription")->property("text").toString(),
            model->text("FEATURES.TRANSCRIPTIE.HISTORY_DESCRIPTION"));
  screenshot("transcription-empty-history");
  // A search of nothing: the magnifying glass, no description.
  ASSERT_NO_FATAL_FAILURE(click("transcriptSearch"));
  // Typed key by key, so the text takes the same way through the focused field as a user's. There
  // are no transcripts at all, so what changes is the wording of the empty state, not the number
  // of rows.
  for (const char key : std::string("zzz")) QTest::keyClick(harness->window(), key);
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("transcriptListEmptyIcon") != nullptr &&
                                           item("transcriptListEmptyIcon")->property("name").toString() == "magnifyingglass"; },
                              5000));
  EXPECT_EQ(item("transcriptListEmpty")->property("text").toString(),
            model->text("FEATURES.TRANSCRIPTIE.HISTORY_NO_RESULTS"));
  EXPECT_EQ(item("transcriptListEmptyDescription"), nullptr);
  // Only spaces: as no search.
  QTest::keyClick(harness->window(), Qt::Key_A, Qt::ControlModifier);
  // The select-all before this makes the first space replace the three letters, so the field holds
  // nothing but blanks.
  for (int i = 0; i < 3; ++i) QTest::keyClick(harness->window(), Qt::Key_Space);
  // The description belongs to the empty history and not to a fruitless search, so its return
  // shows that blanks count as no search.
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("transcriptListEmptyDescription") != nullptr; }, 5000));
  QTest::keyClick(harness->window(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(harness->window(), Qt::Key_Backspace);
  // The search has to be empty before the recording is made: the new transcript would otherwise be
  // filtered out of the list the test waits on later.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->search().isEmpty(); }, 5000));
  // Ready: the record button starts, with the way to do it by keyboard.
  ASSERT_NE(item("recorderHint"), nullptr);
  EXPECT_EQ(item("recorderHint")->property("text").toString(),
            model->text("FEATURES.TRANSCRIPTIE.CLICK_TO_START") + " · Ctrl+Alt+R");
  EXPECT_EQ(item("recordButton")->property("text").toString(), model->text("FEATURES.TRANSCRIPTIE.START_RECORDING"));
  EXPECT_EQ(item("stopButton"), nullptr);
  // This click opens the context sheet. The microphone is not started until the sheet's own start
  // button is clicked.
  ASSERT_NO_FATAL_FAILURE(click("recordButton"));
  // The context sheet: a lesson, with keywords.
  ASSERT_NO_FATAL_FAILURE(click("context-lecture"));
  // Each choice is explained in words.
  ASSERT_NE(item("context-lecture-description"), nullptr);
  EXPECT_EQ(item("context-lecture-description")->property("text").toString(),
            QStringLiteral("Een docent aan het woord, met af en toe een vraag uit de zaal."));
  QQuickItem* keywords = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (keywords = item("contextKeywords")) != nullptr; }, 5000));
  // A field of several lines that keeps what is typed whole.
  keywords->setProperty("text", QString(4100, QLatin1Char('k')));
  // All 4100 characters are still there, so the field cuts nothing off. The short word set next is
  // what the recording goes on with.
  EXPECT_EQ(keywords->property("text").toString().size(), 4100);
  keywords->setProperty("text", QStringLiteral("breuken"));
  EXPECT_EQ(item("contextFileLine"), nullptr);  // a recording has no file
  screenshot("recording-context-sheet");
  ASSERT_NO_FATAL_FAILURE(click("contextStart"));
  // When the start fails, the notice holds the reason the user would see, so it is printed with
  // the failure.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->isRecording(); }, 5000)) << model->noticeText().toStdString();
  // The choice made in the sheet has reached the model, the keywords with it.
  EXPECT_EQ(model->lastContext(), QStringLiteral("lecture"));
  EXPECT_EQ(model->lastKeywords(), QStringLiteral("breuken"));
  // The same identifier names the local recording's row and, later, the transcript's row, so it is
  // kept before the recording stops.
  const std::string id = model->activeRecordingId().toStdString();
  // The synthetic input sets this pointer when it is started, so it also proves that the
  // application opened the test's microphone.
  ASSERT_NE(microphone->current, nullptr);
  // Recording: the record button pauses, the stop button beside it stops.
  EXPECT_EQ(item("recordButton")->property("text").toString(), model->text("FEATURES.TRANSCRIPTIE.PAUSE_RECORDING"));
  EXPECT_EQ(item("recorderState")->property("text").toString(),
            model->text("FEATURES.TRANSCRIPTIE.RECORDING_IN_PROGRESS"));
  EXPECT_EQ(item("stopButton")->property("text").toString(), model->text("FEATURES.TRANSCRIPTIE.STOP_RECORDING"));
  EXPECT_EQ(item("recorderHint"), nullptr);
  // One second is 48000 frames, handed over in 12 buffers: 11 of 4096 and a last one of 2944. The
  // calls run on this thread and return when the buffers are delivered.
  microphone->current->push(1.0);
  ASSERT_NO_FATAL_FAILURE(click("recordButton"));
  // Checked without waiting: click has let the window settle, and the pause needs no answer from
  // the backend.
  EXPECT_TRUE(model->isPaused());
  // Paused: the record button resumes, the stop button stays beside it.
  EXPECT_EQ(item("recordButton")->property("text").toString(), model->text("FEATURES.TRANSCRIPTIE.RESUME_RECORDING"));
  EXPECT_EQ(item("recordButtonIcon")->property("name").toString(), "play.fill");
  EXPECT_EQ(item("recorderState")->property("text").toString(), model->text("FEATURES.TRANSCRIPTIE.RECORDING_PAUSED"));
  EXPECT_NE(item("stopButton"), nullptr);
  screenshot("recorder-paused");
  microphone->current->push(1.0);  // not recorded
  ASSERT_NO_FATAL_FAILURE(click("recordButton"));
  // Sound after the resume, so the recording has a part on either side of the pause.
  microphone->current->push(1.0);
  ASSERT_TRUE(item("recordingElapsed") != nullptr);
  harness->settle(100);
  screenshot("recorder-recording");
  // Ctrl+Alt+R pauses a running recording and resumes it.
  QTest::keyClick(harness->window(), Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
  // Waited for, because the key goes through the window's shortcut handling.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->isPaused(); }, 5000));
  // A paused recording still counts as recording. Code that asks isRecording alone cannot tell the
  // two apart.
  EXPECT_TRUE(model->isRecording());
  QTest::keyClick(harness->window(), Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isPaused(); }, 5000));
  ASSERT_NO_FATAL_FAILURE(click("stopButton"));
  EXPECT_FALSE(model->isRecording());

  // Uploaded, transcribed and listed through the history listener.
  QQuickItem* row = nullptr;
  // The row comes from the history listener, and its text has to hold the first segment: a row can
  // be there before the transcription is. The row is looked up again on each poll.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    row = item(QString::fromStdString("transcript-" + id));
    return row != nullptr && row->property("text").toString().contains(QStringLiteral("Goedemorgen"));
  }, 30000)) << model->noticeText().toStdString();
  // The two segments are read back from the model, in the order the handler wrote them; the second
  // one's letter B has become a readable speaker name.
  const auto segments = model->segmentsOf(QString::fromStdString(id));
  ASSERT_EQ(segments.size(), 2);
  EXPECT_EQ(segments[1].toMap()["speaker"].toString(), QStringLiteral("Spreker B"));
  // The local copy is gone once the transcript is saved.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->local().empty(); }, 10000));
  EXPECT_EQ(item(QString::fromStdString("localRecording-" + id)), nullptr);
}

// At the window's minimum width, in every language, the prompt of the
// empty transcript column wraps inside the screen, its two buttons stand
// one above the other where they do not fit side by side, and the
// toolbar's buttons stay inside the window.
TEST_P(RecordingLanguageRoadTest, TheEmptyColumnsPromptFitsANarrowWindow) {
  // The callback sets up nothing, so the screen is measured with the embedded backend's own
  // answers.
  ASSERT_NO_FATAL_FAILURE((void)app.signIn([](const std::string&) {}, {900, 700}));
  // Makes sure the run really is in its own language. Otherwise four runs could measure the same
  // texts and pass.
  ASSERT_EQ(app->l10n().language(), GetParam());
  harness->settle(300);
  if (QTest::qWaitFor([&] { return item("onboardingClose") != nullptr; }, 3000)) {
    ASSERT_NO_FATAL_FAILURE(click("onboardingClose"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("onboardingClose") == nullptr; }, 5000));
  }
  ASSERT_NO_FATAL_FAILURE(click("nav-transcription"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("recordingPanel") != nullptr; }, 10000));
  // The content item is the frame the controls are measured against.
  QQuickItem* const window = harness->window()->contentItem();
  // The placeholder's text and its two buttons come first, then the three buttons of the toolbar.
  // The texts differ in length by language, so each name is checked in each run.
  for (const char* name : {"transcriptPlaceholderText", "placeholderRecord", "placeholderChooseFile", "chooseAudioFile",
                           "chooseCloudAudio", "openPrompts"})
    app.expectInside(name, window);
  // The language is part of the name, as in recording-empty-900-nl, so the four runs do not
  // overwrite each other's picture.
  harness->screenshot(QStringLiteral("recording-empty-900-%1").arg(GetParam()));
}

// The language also names the test, so a failure reads as nl, en, de or fr and one language can be
// run alone by filter.
INSTANTIATE_TEST_SUITE_P(Languages, RecordingLanguageRoadTest, ::testing::Values("nl", "en", "de", "fr"),
                         [](const ::testing::TestParamInfo<const char*>& language) { return std::string(language.param); });

// On the embedded backend, which has no speech engine for recordings, a
// recording is uploaded and then says that its transcription needs the
// organisation's cloud backend: the spinner ends, the row and the notice
// say so in the interface language.
TEST_F(RecordingRoadTest, OnTheEmbeddedBackendARecordingSaysItsTranscriptionNeedsTheCloudBackend) {
  // No handler is registered here on purpose: the answer to the processing call has to be the
  // embedded backend's own.
  ASSERT_NO_FATAL_FAILURE((void)app.signIn([](const std::string&) {}, {1280, 860}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return recording_app::RecordingHub::shared().transcription() != nullptr; }, 20000));
  recording_app::TranscriptionModel* model = recording_app::RecordingHub::shared().transcription();
  harness->settle(300);
  if (QTest::qWaitFor([&] { return item("onboardingClose") != nullptr; }, 3000)) {
    ASSERT_NO_FATAL_FAILURE(click("onboardingClose"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("onboardingClose") == nullptr; }, 5000));
  }
  ASSERT_NO_FATAL_FAILURE(click("nav-transcription"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("recordingPanel") != nullptr; }, 10000));
  ASSERT_NO_FATAL_FAILURE(click("recordButton"));
  ASSERT_NO_FATAL_FAILURE(click("context-lecture"));
  ASSERT_NO_FATAL_FAILURE(click("contextStart"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->isRecording(); }, 5000)) << model->noticeText().toStdString();
  const std::string id = model->activeRecordingId().toStdString();
  ASSERT_NE(microphone->current, nullptr);
  // Two seconds of sound, so that there is a recording to upload.
  microphone->current->push(2.0);
  ASSERT_NO_FATAL_FAILURE(click("stopButton"));

  // Spelled out in place of looked up by key, so the test holds the very sentence a user reads in
  // Dutch, the language this run starts in.
  const QString needsCloud = QStringLiteral(
      "Dit onderdeel heeft de cloudomgeving van je organisatie nodig en werkt niet in deze lokale installatie.");
  // Builds the row's map anew at each call, since the model's list changes during the upload. A
  // recording that is not listed gives an empty map.
  const auto row = [&] {
    for (const auto& entry : model->localRecordings())
      if (entry.toMap()["id"].toString().toStdString() == id) return entry.toMap();
    return QVariantMap();
  };
  // The row has to be listed, at rest, and marked with the error of the processing step. That
  // error tells this end apart from a failed upload, which would also leave a row at rest.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const QVariantMap found = row();
    return !found.isEmpty() && !found["processing"].toBool() && found["lastError"].toString() == "processing";
  }, 30000)) << model->noticeText().toStdString();
  // The toast and the row are checked against the same sentence, because they reach the user by
  // different ways.
  EXPECT_EQ(model->noticeText(), needsCloud);
  EXPECT_EQ(row()["statusText"].toString(), needsCloud);
  // The model had the row already; this waits for the view to show it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return item(QString::fromStdString("localRecording-" + id)) != nullptr; }, 10000));
  // Under the recordings on this computer: what they wait for.
  ASSERT_NE(item("localPendingDescription"), nullptr);
  EXPECT_EQ(item("localPendingDescription")->property("text").toString(),
            model->text("DESKTOP_LOCAL_RECORDING.PENDING_DESCRIPTION"));
  // The transcript's own "being transcribed" ends too.
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("transcriptProgress") == nullptr; }, 10000));
  // The selected transcript follows the local recording: when the recording's processing ends
  // without a result, the transcript may not go on showing that it is worked on.
  EXPECT_FALSE(model->selectedTranscript()["processing"].toBool());
  harness->settle(200);
  screenshot("recording-needs-cloud-backend");
  // Nothing keeps turning: the local copy stays, to send to a cloud backend later.
  EXPECT_FALSE(model->local().empty());
}

// A desktop without any microphone says so, rather than asking for a
// permission; a recording whose second chunk is damaged on the disk uploads
// what still reads, says what was lost, and keeps its local audio when the
// transcript is done.
TEST_F(RecordingRoadTest, NoMicrophoneIsSaidAndADamagedRecordingSaysWhatWasLostAndStaysLocal) {
  // Prepares the same two answers as transcribeUploads, but with a single speaker, since this test
  // is about the audio that was lost.
  const auto before = [this](const std::string&) {
    local().localFunctions().registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"geslotenModus", false}, {"transcriptionAllowed", true}, {"assistantsAllowed", true},
                                {"fileUploadAllowed", true}, {"supportAllowed", false}});
    });
    local().localFunctions().registerHandler("verwerkBestand", [this](const JSONValue& data, const backend::CallContext&) {
      const DocumentData transcription{
          {"rawSegments", DocumentValue(DocumentValue::Array{DocumentValue(
                              DocumentData{{"start", 0.0}, {"end", 2.0}, {"speaker", "A"}, {"text", "Goedemorgen."}})})}};
      // The merge adds the result to the file's document and keeps what the upload stored there.
      local().database().commit(backend::WriteBatch().setMerge(
          backend::DocumentPath("bestanden/" + data.string("fileId").value_or("")),
          DocumentData{{"status", "afgerond"}, {"transcription", DocumentValue(transcription)}}));
      return JSONValue::object({{"ok", true}});
    });
  };
  ASSERT_NO_FATAL_FAILURE((void)app.signIn(before, {1280, 860}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return recording_app::RecordingHub::shared().transcription() != nullptr; }, 20000));
  recording_app::TranscriptionModel* model = recording_app::RecordingHub::shared().transcription();
  harness->settle(300);
  if (QTest::qWaitFor([&] { return item("onboardingClose") != nullptr; }, 3000)) {
    ASSERT_NO_FATAL_FAILURE(click("onboardingClose"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("onboardingClose") == nullptr; }, 5000));
  }
  ASSERT_NO_FATAL_FAILURE(click("nav-transcription"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("recordingPanel") != nullptr; }, 10000));

  // A microphone that does not open is refused access: said in the panel
  // and the toast, with the way to the sound settings.
  microphone->refuse = true;
  // The button still opens the sheet while the microphone is refused: the refusal comes when the
  // sheet's start button opens the device.
  ASSERT_NO_FATAL_FAILURE(click("recordButton"));
  ASSERT_NO_FATAL_FAILURE(click("contextStart"));
  {
    QQuickItem* refused = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (refused = item("microphoneProblemText")) != nullptr; }, 5000));
    // At this point the input refuses but does not report a missing device, so the panel has to
    // ask for access.
    EXPECT_EQ(refused->property("text").toString(), model->text("FEATURES.TRANSCRIPTIE.MICROPHONE_PERMISSION_REQUIRED"));
    EXPECT_EQ(model->noticeText(), model->text("FEATURES.TRANSCRIPTIE.MICROPHONE_PERMISSION_REQUIRED"));
    EXPECT_NE(item("microphoneSettings"), nullptr);
    // A refused start leaves the recorder idle, so the record button can be tried again at once.
    EXPECT_FALSE(model->isRecording());
    screenshot("recorder-microphone-refused");
  }

  // No input device at all.
  microphone->noDevice = true;
  // The input reports a missing device when both flags are set; refuse is still true from the step
  // before. The same two clicks now have to give another message.
  ASSERT_NO_FATAL_FAILURE(click("recordButton"));
  ASSERT_NO_FATAL_FAILURE(click("contextStart"));
  QQuickItem* problem = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (problem = item("microphoneProblemText")) != nullptr; }, 5000));
  EXPECT_EQ(problem->property("text").toString(), model->text("FEATURES.TRANSCRIPTIE.NO_MICROPHONE"));
  // The two texts must differ as well. With one wording for both, the checks around this one would
  // pass without telling the cases apart.
  EXPECT_NE(problem->property("text").toString(), model->text("FEATURES.TRANSCRIPTIE.MICROPHONE_PERMISSION_REQUIRED"));
  EXPECT_EQ(model->noticeText(), model->text("FEATURES.TRANSCRIPTIE.NO_MICROPHONE"));
  EXPECT_FALSE(model->isRecording());
  screenshot("recorder-no-microphone");

  // A microphone again: four seconds, the second one damaged on the disk.
  microphone->refuse = false;
  microphone->noDevice = false;
  ASSERT_NO_FATAL_FAILURE(click("recordButton"));
  ASSERT_NO_FATAL_FAILURE(click("contextStart"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->isRecording(); }, 5000)) << model->noticeText().toStdString();
  // A start that succeeds takes the earlier problem off the panel.
  EXPECT_EQ(item("microphoneProblem"), nullptr);
  const std::string id = model->activeRecordingId().toStdString();
  std::filesystem::path audio;
  // Print nothing here.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.path()))
    if (entry.path().filename() == "audio.wav" && entry.path().parent_path().filename() == id) audio = entry.path();
  // The file is found by its name and by its folder, which carries the recording's identifier. An
  // empty path means the store is laid out differently, and the steps below would damage nothing.
  ASSERT_FALSE(audio.empty());
  ASSERT_NE(microphone->current, nullptr);
  microphone->current->push(4.0);  // three chunks of about a second
  // Reads a length stored lowest byte first. Each byte is widened before the shift, so a high last
  // byte does not land in a sign bit. There is no bounds check: callers compare the size first.
  const auto le32At = [](const core::Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
  };
  std::size_t second = 0;
  std::uint32_t secondLength = 0;
  // The store writes in its own time, so the file is read again on each poll until it is long
  // enough to work on.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    core::Bytes raw;
    std::ifstream in(audio, std::ios::binary);
    raw.assign(std::istreambuf_iterator<char>(in), {});
    // Lengths start at byte 100, each followed by its chunk, so 104 bytes are needed to read the
    // first one.
    if (raw.size() < 104) return false;
    // Past the first length and its chunk. With a first chunk of 32028 bytes the second length
    // stands at 100 + 4 + 32028 = 32132.
    second = 100 + 4 + le32At(raw, 100);
    if (raw.size() < second + 4) return false;
    secondLength = le32At(raw, second);
    // The last 4 bytes are the third chunk's length. Once that is there, the second chunk is
    // finished and the change below is not written over.
    return raw.size() >= second + 4 + secondLength + 4;  // the second chunk whole, a third begun
  }, 10000));
  {
    std::fstream file(audio, std::ios::binary | std::ios::in | std::ios::out);
    // Past the length and past the 28 bytes that the calculation of the loss below does not count
    // as audio, then ten bytes into the rest.
    file.seekg(static_cast<std::streamoff>(second + 4 + 28 + 10));
    // One bit is flipped and the length stays as it is, so the chunk is still found where it was
    // but its content no longer matches.
    const char byte = static_cast<char>(file.get() ^ 0x20);
    // Reading moved the position one byte on, and a stream has to be positioned anew between
    // reading and writing anyway.
    file.seekp(static_cast<std::streamoff>(second + 4 + 28 + 10));
    file.put(byte);
  }
  // The recorder goes on after the damage and does not notice it: the loss comes to light when the
  // stored audio is read back for the upload.
  microphone->current->push(1.0);
  ASSERT_NO_FATAL_FAILURE(click("stopButton"));
  EXPECT_FALSE(model->isRecording());

  // The toast says what was lost and what went up.
  const std::uint64_t lost = secondLength - 28;
  // The loss is set on the recording by the upload, so its presence shows that the stored audio
  // has been read through.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (const auto& r : model->local())
      if (r.id == id && r.lostBytes) return true;
    return false;
  }, 30000)) << model->noticeText().toStdString();
  // A copy, because the model's list may be replaced while the test waits further down.
  recording::LocalRecording stored;
  for (const auto& r : model->local())
    if (r.id == id) stored = r;
  EXPECT_EQ(stored.lostBytes, std::optional<std::uint64_t>(lost));
  // The audio runs at 32000 bytes a second, so a loss of 32000 bytes reads as one second. What was
  // kept is the whole byte count less the loss.
  const QString lossText = model->text(
      "DESKTOP_LOCAL_RECORDING.UPLOADED_SHORT",
      {{"lost", model->durationText(static_cast<double>(lost) / 32000.0)},
       {"kept", model->durationText(static_cast<double>(stored.byteCount - lost) / 32000.0)}});
  // The toast is compared as a whole text, so both lengths in it have to be right.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QQuickItem* toast = item("transcriptionToastText");
    return toast != nullptr && toast->property("text").toString() == lossText;
  }, 10000)) << model->noticeText().toStdString();
  screenshot("recording-uploaded-short");

  // Transcribed, and still on this device with what it lacks.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QQuickItem* row = item(QString::fromStdString("transcript-" + id));
    return row != nullptr && row->property("text").toString().contains(QStringLiteral("Goedemorgen"));
  }, 30000)) << model->noticeText().toStdString();
  // Done, and yet still in the local list: a recording without loss leaves the list at this point.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (const auto& r : model->local())
      if (r.id == id && r.status == recording::RecordingStatus::done) return true;
    return false;
  }, 10000));
  // Time for a removal that should not come. Without this pause the checks below could pass just
  // before the local copy went.
  harness->settle(500);
  ASSERT_EQ(model->local().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(audio));
  QQuickItem* loss = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (loss = item("localRecordingLoss")) != nullptr; }, 10000));
  // The row repeats the toast's sentence, so the loss can still be read after the toast is gone.
  EXPECT_EQ(loss->property("text").toString(), lossText);
  QQuickItem* status = item("localRecordingStatus");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->property("text").toString(), model->text("DESKTOP_LOCAL_RECORDING.STATUS_DONE_SHORT"));
  EXPECT_EQ(item("retryRecording"), nullptr);  // done: nothing to send again
  EXPECT_NE(item("deleteRecording"), nullptr);  // the user's to delete
}

// A transcript's minutes on the embedded backend's own handler: written by
// the local model server, streamed into the screen and saved.
TEST_F(RecordingRoadTest, MinutesAreWrittenByTheLocalModelServerOnTheEmbeddedBackend) {
  // The server's scripted reply, one JSON document a line: two pieces of text and the closing
  // line. The pieces have to arrive joined and in this order.
  models.route("POST", "/api/chat",
               corvane::testing::LoopbackServer::ndjson({testing::modelAnswerLine("## Notulen\n"),
                                                         testing::modelAnswerLine("- Breuken geoefend"),
                                                         std::string(testing::kModelDoneLine)}));
  const std::string id = "seeded-minutes";
  std::string uid;
  // Runs with the account's identifier, which is kept for reading the document back later.
  const auto before = [&](const std::string& account) {
    uid = account;
    // A finished transcript is put into the account's own collection, so the test needs no
    // recording. The heading line with times and speaker in the text is the form the screen splits
    // into segments.
    local().database().commit(backend::WriteBatch().set(
        backend::DocumentPath("accounts/" + account + "/transcripties/" + id),
        DocumentData{{"id", id},
                     {"userId", account},
                     {"title", "Les breuken"},
                     {"text", "**0:00 - 0:02 - Spreker A**\n\nWe oefenen vandaag breuken."},
                     {"duration", 2.0},
                     {"status", "completed"},
                     {"_fl_meta_", DocumentValue(DocumentData{{"createdDate", DocumentValue::serverTimestamp()}})}}));
  };
  ASSERT_NO_FATAL_FAILURE((void)app.signIn(before, {1280, 860}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return recording_app::RecordingHub::shared().transcription() != nullptr; }, 20000));
  recording_app::TranscriptionModel* model = recording_app::RecordingHub::shared().transcription();
  harness->settle(300);
  if (QTest::qWaitFor([&] { return item("onboardingClose") != nullptr; }, 3000)) {
    ASSERT_NO_FATAL_FAILURE(click("onboardingClose"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("onboardingClose") == nullptr; }, 5000));
  }
  ASSERT_NO_FATAL_FAILURE(click("nav-transcription"));
  ASSERT_NO_FATAL_FAILURE(click(QString::fromStdString("transcript-" + id)));
  // The minutes are made with the model the window would chat with, and that is not known until
  // the workspace has loaded its models.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->chosenModel().isEmpty(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(click("tabMinutes"));
  ASSERT_NO_FATAL_FAILURE(click("minutesButton"));
  // Reads the saved minutes straight from the backend's document and not from the model. A missing
  // document or field, or a value that is no text, gives an empty string; the placeholder iterator
  // is not used, since exists is asked first.
  const auto minutes = [&] {
    const auto snapshot = local().database().get(backend::DocumentPath("accounts/" + uid + "/transcripties/" + id));
    const auto it = snapshot.exists() ? snapshot.data->find("vergadernotulen") : DocumentData::const_iterator{};
    return snapshot.exists() && it != snapshot.data->end() && it->second.stringValue() ? *it->second.stringValue()
                                                                                        : std::string();
  };
  // The two streamed pieces joined, the line break coming from the first. Equality also shows that
  // nothing was added around them.
  ASSERT_TRUE(QTest::qWaitFor([&] { return minutes() == "## Notulen\n- Breuken geoefend"; }, 15000))
      << model->noticeText().toStdString() << " / " << minutes();
  // The document is written before the model is done with its work, so the notice is read after it
  // has come to rest.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isBusy(); }, 5000));
  EXPECT_EQ(model->noticeText(), model->text("FEATURES.TRANSCRIPTIE.MINUTES_GENERATED"));
  // The model got the transcript with the minutes' instruction.
  std::string asked;
  // Each match overwrites the one before, so the last chat request is kept; the minutes were the
  // last thing asked for.
  for (const auto& request : models.requests())
    if (request.path == "/api/chat") asked = request.body;
  ASSERT_FALSE(asked.empty());
  const auto sent = JSONValue::parse(asked);
  // The transcript is looked for in the second message of the request, after the one at index 0.
  EXPECT_NE(sent.member("messages")->element(1)->string("content").value_or("").find("We oefenen vandaag breuken."),
            std::string::npos);
  harness->settle(200);
  screenshot("transcription-local-minutes");
}

// The transcript's dates, in the header and in the list, are written in the
// interface language and again in the new one after a switch; never in the
// system's locale.
TEST_F(RecordingRoadTest, TheDatesOfATranscriptFollowTheInterfaceLanguage) {
  const std::string id = "dated-transcript";
  const auto before = [&](const std::string& account) {
    // The one permission this test needs; the other answers are left out.
    local().localFunctions().registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"transcriptionAllowed", true}});
    });
    // Saturday 14 March 2026 at noon UTC: that day in the schools' time zones.
    local().database().commit(backend::WriteBatch().set(
        backend::DocumentPath("accounts/" + account + "/transcripties/" + id),
        DocumentData{{"id", id},
                     {"userId", account},
                     {"title", "Teamoverleg"},
                     {"text", "**0:00 - 0:02 - Spreker A**\n\nGoedemorgen."},
                     {"duration", 2.0},
                     {"status", "completed"},
                     {"_fl_meta_", DocumentValue(DocumentData{
                                       {"createdDate", DocumentValue(backend::Timestamp::fromUnixMillis(1773489600000))}})}}));
  };
  ASSERT_NO_FATAL_FAILURE((void)app.signIn(before, {1280, 860}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return recording_app::RecordingHub::shared().transcription() != nullptr; }, 20000));
  harness->settle(300);
  if (QTest::qWaitFor([&] { return item("onboardingClose") != nullptr; }, 3000)) {
    ASSERT_NO_FATAL_FAILURE(click("onboardingClose"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("onboardingClose") == nullptr; }, 5000));
  }
  // Used again after the language switch, when the screen may or may not have been rebuilt. The
  // sidebar is clicked just when the screen is not there.
  const auto openTranscript = [&] {
    if (item("transcriptionScreen") == nullptr) {
      ASSERT_NO_FATAL_FAILURE(click("nav-transcription"));
      ASSERT_TRUE(QTest::qWaitFor([&] { return item("transcriptionScreen") != nullptr; }, 10000));
    }
    ASSERT_NO_FATAL_FAILURE(click(QString::fromStdString("transcript-" + id)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("transcriptDetails") != nullptr; }, 10000));
  };
  // An empty text while the header is missing, so a wait can call it during a rebuild.
  const auto header = [&] {
    QQuickItem* details = item("transcriptDetails");
    return details != nullptr ? details->property("text").toString() : QString();
  };
  // The row's second line: its date, then its length.
  const auto listDate = [&] {
    QQuickItem* row = item(QString::fromStdString("transcript-" + id));
    // The label carries no name of its own to search by. It is found by the day number, which
    // starts the date in Dutch and in German alike.
    QQuickItem* label = row == nullptr ? nullptr : testing::findItemBelow(row, [](QQuickItem* i) {
      return i->property("text").toString().startsWith(QStringLiteral("14 "));
    });
    return label != nullptr ? label->property("text").toString() : QString();
  };
  ASSERT_NO_FATAL_FAILURE(openTranscript());
  // The header writes weekday and month in full, so both words show which language made the date.
  EXPECT_TRUE(header().contains(QStringLiteral("zaterdag")) && header().contains(QStringLiteral("maart")))
      << header().toStdString();
  EXPECT_TRUE(listDate().startsWith(QStringLiteral("14 mrt"))) << listDate().toStdString();
  screenshot("transcription-dates-nl");

  // The spy is there before the switch, so a signal sent at once is counted too.
  QSignalSpy switched(L10nBridge::instance(), &L10nBridge::languageChanged);
  // The result says whether the language really changed. Setting the one already in use would send
  // no signal to wait for.
  ASSERT_TRUE(app->l10n().setLanguage("de").changed);
  ASSERT_TRUE(QTest::qWaitFor([&] { return switched.count() > 0; }, 10000));
  harness->settle(300);
  // The switch may have closed the open transcript, in which case it is opened again.
  if (item("transcriptDetails") == nullptr) {
    ASSERT_NO_FATAL_FAILURE(openTranscript());
  }
  // Waited for, because the header is written anew after the signal.
  ASSERT_TRUE(QTest::qWaitFor([&] { return header().contains(QStringLiteral("Samstag")); }, 10000)) << header().toStdString();
  EXPECT_TRUE(header().contains(QString::fromUtf8("März"))) << header().toStdString();
  EXPECT_TRUE(listDate().startsWith(QString::fromUtf8("14 März"))) << listDate().toStdString();
  screenshot("transcription-dates-de");
}

// A recording whose upload fails (the embedded backend's object folder is
// gone from the disk) stays on this computer, the toast and its row say so,
// and the row's Retry sends it; a processing the server refuses once is
// said and kept the same way, and Retry asks again without a new upload.
TEST_F(RecordingRoadTest, AFailedUploadAndAFailedProcessingKeepTheRecordingSaySoAndRetryFinishesIt) {
  // Counts the processing calls. Atomic, as is the flag below, because the handler runs on the
  // backend's thread while the test reads and sets them here.
  std::atomic<int> calls{0};
  std::atomic<bool> release{false};  // the first call waits for it
  const auto before = [&](const std::string&) {
    local().localFunctions().registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"transcriptionAllowed", true}});
    });
    local().localFunctions().registerHandler("verwerkBestand", [&](const JSONValue& data, const backend::CallContext&) {
      // The count goes up in the same step as the test for the first call, so the first one fails
      // and a later one goes through.
      if (calls++ == 0) {
        // Held until the test has looked at the screen, but for 2000 steps of 5 ms, or 10 s, at
        // most: a test that stops early may not leave the backend's thread waiting for ever.
        for (int i = 0; i < 2000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // An error the client can take for a passing one, in contrast to a backend that offers no
        // transcription at all.
        throw backend::FunctionsError(backend::FunctionsErrorCode::internal, "INTERNAL");
      }
      const DocumentData transcription{
          {"rawSegments", DocumentValue(DocumentValue::Array{DocumentValue(
                              DocumentData{{"start", 0.0}, {"end", 1.0}, {"speaker", "A"}, {"text", "Eindelijk verstuurd."}})})}};
      local().database().commit(backend::WriteBatch().setMerge(
          backend::DocumentPath("bestanden/" + data.string("fileId").value_or("")),
          DocumentData{{"status", "afgerond"}, {"transcription", DocumentValue(transcription)}}));
      return JSONValue::object({{"ok", true}});
    });
  };
  ASSERT_NO_FATAL_FAILURE((void)app.signIn(before, {1280, 860}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return recording_app::RecordingHub::shared().transcription() != nullptr; }, 20000));
  recording_app::TranscriptionModel* model = recording_app::RecordingHub::shared().transcription();
  harness->settle(300);
  if (QTest::qWaitFor([&] { return item("onboardingClose") != nullptr; }, 3000)) {
    ASSERT_NO_FATAL_FAILURE(click("onboardingClose"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("onboardingClose") == nullptr; }, 5000));
  }
  ASSERT_NO_FATAL_FAILURE(click("nav-transcription"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("recordingPanel") != nullptr; }, 10000));

  // The embedded backend's object folder replaced by a plain file.
  std::filesystem::path objects;
  // Looked up by name below the test's folder, since the place is the embedded backend's to
  // choose.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.path()))
    if (entry.is_directory() && entry.path().filename() == "objects") objects = entry.path();
  ASSERT_FALSE(objects.empty());
  const std::filesystem::path away = objects.string() + ".away";
  // Moved aside and not deleted, so that it can be put back with its content for the retry.
  std::filesystem::rename(objects, away);
  // A file under the folder's name: paths below it cannot be created, so the upload fails on the
  // disk itself.
  std::ofstream(objects) << "no folder";

  ASSERT_NO_FATAL_FAILURE(click("recordButton"));
  ASSERT_NO_FATAL_FAILURE(click("contextStart"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->isRecording(); }, 5000)) << model->noticeText().toStdString();
  const std::string id = model->activeRecordingId().toStdString();
  ASSERT_NE(microphone->current, nullptr);
  microphone->current->push(1.5);
  ASSERT_NO_FATAL_FAILURE(click("stopButton"));
  EXPECT_FALSE(model->isRecording());

  // Waits up to 20 seconds for the toast to read exactly the text of that key. It returns the
  // result, so the caller's assertion names its own line.
  const auto toastSays = [&](const char* key) {
    return QTest::qWaitFor([&] {
      QQuickItem* toast = item("transcriptionToastText");
      return toast != nullptr && toast->property("text").toString() == model->text(key);
    }, 20000);
  };
  // The row has to be this recording's, the status has to match, and the Retry button has to be
  // there: a failure the user cannot act on does not count.
  const auto rowSays = [&](const char* key) {
    return QTest::qWaitFor([&] {
      QQuickItem* status = item("localRecordingStatus");
      return item(QString::fromStdString("localRecording-" + id)) != nullptr && status != nullptr &&
             status->property("text").toString() == model->text(key) && item("retryRecording") != nullptr;
    }, 20000);
  };
  ASSERT_TRUE(toastSays("DESKTOP_LOCAL_RECORDING.UPLOAD_FAILED")) << model->noticeText().toStdString();
  ASSERT_TRUE(rowSays("DESKTOP_LOCAL_RECORDING.STATUS_UPLOAD_FAILED"));
  EXPECT_EQ(item("retryRecording")->property("text").toString(), model->text("DESKTOP_LOCAL_RECORDING.RETRY"));
  // An upload that failed goes no further, so the processing was not asked for.
  EXPECT_EQ(calls.load(), 0);
  // The transcript's badge names the failure too.
  ASSERT_NE(item("transcriptStatusText"), nullptr);
  EXPECT_EQ(item("transcriptStatusText")->property("text").toString(),
            model->text("DESKTOP_LOCAL_RECORDING.STATUS_UPLOAD_FAILED"));
  screenshot("recording-upload-failed");

  // The disk is back: Retry uploads it; the server refuses it once.
  std::filesystem::remove(objects);
  // The plain file has to be gone by now, because a folder cannot be renamed onto a file.
  std::filesystem::rename(away, objects);
  ASSERT_NO_FATAL_FAILURE(click("retryRecording"));
  // While the server works the transcript says it is being finished, with
  // a spinner and no bar; the row shows the phase in place of its buttons.
  QQuickItem* progress = nullptr;
  // Two texts joined by a space. The state lasts long enough to be seen because the handler is
  // waiting for the release flag.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    progress = item("transcriptProgressText");
    return progress != nullptr && progress->property("text").toString() ==
                                      model->text("FEATURES.TRANSCRIPTIE.FINALIZING_RECORDING") + " " +
                                          model->text("DESKTOP_LOCAL_RECORDING.PROCESSING");
  }, 20000)) << (progress ? progress->property("text").toString().toStdString() : std::string());
  // The server tells no progress, so a bar would have nothing to show.
  EXPECT_EQ(item("transcriptProgressBar"), nullptr);
  EXPECT_EQ(item("transcriptStatusText")->property("text").toString(),
            model->text("DESKTOP_LOCAL_RECORDING.STATUS_PROCESSING"));
  EXPECT_NE(item("localRecordingProgress"), nullptr);
  // While the work is under way a second retry cannot be started from the row.
  EXPECT_EQ(item("retryRecording"), nullptr);
  screenshot("recording-processing");
  // Lets the waiting call go on to its refusal.
  release = true;
  ASSERT_TRUE(toastSays("DESKTOP_LOCAL_RECORDING.PROCESSING_FAILED")) << model->noticeText().toStdString();
  ASSERT_TRUE(rowSays("DESKTOP_LOCAL_RECORDING.STATUS_PROCESSING_FAILED"));
  // One call so far: the refusal is not followed by an automatic second try, which would have
  // succeeded and hidden it.
  EXPECT_EQ(calls.load(), 1);
  // The transcript on show no longer claims to be transcribed.
  harness->settle(50);
  EXPECT_EQ(item("transcriptProgress"), nullptr);
  screenshot("recording-processing-failed");

  // The processing has its own failure and its own retry; this time the handler writes the result.
  ASSERT_NO_FATAL_FAILURE(click("retryRecording"));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QQuickItem* row = item(QString::fromStdString("transcript-" + id));
    return row != nullptr && row->property("text").toString().contains(QStringLiteral("Eindelijk verstuurd."));
  }, 30000)) << model->noticeText().toStdString();
  // The local copy goes once the transcript is saved, as after a recording without trouble.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->local().empty(); }, 10000));
  EXPECT_EQ(item(QString::fromStdString("localRecording-" + id)), nullptr);
  // One refused call and one that succeeded; the failed upload added none.
  EXPECT_EQ(calls.load(), 2);
}

// One long walk through the screen in which each step builds on the last, so steps cannot be moved
// freely. The seeded title goes from "Les breuken" to "groep 7" and "groep 8"; the minutes go from
// "Concept" to the edited text, the generated text and "# Korter"; the dropped file stays in the
// local list until the end, where it is deleted.
TEST_F(RecordingRoadTest, TheScreenListsPlaysEditsRenamesExportsImportsAndDeletes) {
  const std::string id = "seeded-transcript";
  std::string uid;
  std::string audioUrl;
  const auto before = [&](const std::string& account) {
    uid = account;
    local().localFunctions().registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"transcriptionAllowed", true}});
    });
    // The backend refuses the imported file: it stays on this computer.
    local().localFunctions().registerHandler("verwerkBestand", [](const JSONValue&, const backend::CallContext&) -> JSONValue {
      // An invalid argument, so the import ends with an error and a local recording is left for
      // the last step to delete.
      throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "unreadable audio");
    });
    // The audio lies in the account's own folder, and the same object serves as the library's file
    // and the transcript's sound.
    const std::string object = "tenantDocs/lokaal/userDocs/" + account + "/files/audio-1/les.wav";
    // Stored before its address is asked for. Six seconds are enough for the jump to second 3
    // further down to fall inside the sound.
    local().storage().putBytes(object, wavBytes(6.0), backend::UploadOptions{});
    audioUrl = local().storage().downloadUrl(object);
    // The same audio in the file library, transcribed there before.
    local().database().commit(backend::WriteBatch().set(
        backend::DocumentPath("bestanden/audio-1"),
        DocumentData{{"type", "files"},
                     {"file", "les.wav"},
                     {"originalFileName", "Les over breuken.wav"},
                     {"contentType", "audio/wav"},
                     {"status", "afgerond"},
                     {"transcription", DocumentValue(DocumentData{
                                           {"duration", 6.0},
                                           {"rawSegments", DocumentValue(DocumentValue::Array{DocumentValue(DocumentData{
                                                               {"start", 0.0}, {"end", 6.0}, {"speaker", "A"}, {"text", "Uit de bibliotheek."}})})}})},
                     {"_fl_meta_", DocumentValue(DocumentData{{"createdBy", account}, {"createdDate", DocumentValue::serverTimestamp()}})}}));
    // The transcript the rest of the test works on. Its audio address makes the player show, its
    // two headed paragraphs become two segments, and it has minutes from the start, so they can be
    // edited.
    local().database().commit(backend::WriteBatch().set(
        backend::DocumentPath("accounts/" + account + "/transcripties/" + id),
        DocumentData{{"id", id},
                     {"userId", account},
                     {"title", "Les breuken"},
                     {"text", "**0:00 - 0:02 - Spreker A**\n\nGoedemorgen allemaal.\n\n**0:03 - 0:05 - Spreker B**\n\nDag juf."},
                     {"vergadernotulen", "Concept"},
                     {"duration", 6.0},
                     {"status", "completed"},
                     {"audioUrl", DocumentValue(DocumentValue::Array{DocumentValue(audioUrl)})},
                     {"_fl_meta_", DocumentValue(DocumentData{{"createdDate", DocumentValue::serverTimestamp()}})}}));
  };
  ASSERT_NO_FATAL_FAILURE((void)app.signIn(before, {1280, 860}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return recording_app::RecordingHub::shared().transcription() != nullptr; }, 20000));
  recording_app::TranscriptionModel* model = recording_app::RecordingHub::shared().transcription();
  harness->settle(300);
  if (QTest::qWaitFor([&] { return item("onboardingClose") != nullptr; }, 3000)) {
    ASSERT_NO_FATAL_FAILURE(click("onboardingClose"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("onboardingClose") == nullptr; }, 5000));
  }
  ASSERT_NO_FATAL_FAILURE(click("nav-transcription"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("transcriptionScreen") != nullptr; }, 10000));
  // Reads the transcript from the backend at each call. A deleted document comes back empty, and
  // that is how the later steps recognise the deletion.
  const auto documentOf = [&] {
    const auto snapshot = local().database().get(backend::DocumentPath("accounts/" + uid + "/transcripties/" + id));
    return snapshot.exists() ? *snapshot.data : DocumentData{};
  };
  // A field that is missing, is no text or is empty all give an empty string. A step that must
  // tell these apart has to look at the document itself.
  const auto textField = [&](const DocumentData& data, const char* key) {
    const auto it = data.find(key);
    return it != data.end() && it->second.stringValue() != nullptr ? *it->second.stringValue() : std::string();
  };

  // A dropped file that is no audio, is empty or is a pipe named as audio
  // (never waited on) is refused at the drop with an error notice that
  // stays 7 s; no context sheet opens.
  struct Refused {
    std::string name;
    std::optional<std::string> content;  // none: a pipe
  };
  // Three files that must fail for different reasons: a wrong extension, no content, and an audio
  // name on something that is no regular file.
  for (const auto& [name, content] : std::vector<Refused>{
           {"notities.txt", "geen audio"}, {"Leeg.wav", ""}, {"Vergadering.wav", std::nullopt}}) {
    const std::filesystem::path refused = temp.path() / name;
    if (content) {
      std::ofstream(refused, std::ios::binary) << *content;
    } else {
      // A pipe without a writer: an ordinary open for reading would block, and the test would hang
      // here in place of failing.
      ASSERT_EQ(::mkfifo(refused.c_str(), 0600), 0);
    }
    // Cleared in each round, so the notice checked below was set by this file and not by the one
    // before.
    model->clearNotice();
    QVariant taken;
    // Calls the screen's own drop function with the list of addresses, without a real drag. The
    // result says whether the drop was taken.
    ASSERT_TRUE(QMetaObject::invokeMethod(item("transcriptionScreen"), "dropFiles", Q_RETURN_ARG(QVariant, taken),
                                          Q_ARG(QVariant, QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(
                                                              QString::fromStdString(refused.string()))}))));
    harness->settle(50);
    EXPECT_FALSE(taken.toBool()) << name;
    EXPECT_EQ(item("contextStart"), nullptr) << name;
    EXPECT_EQ(model->noticeText(), model->text("NATIVE.TRANSCRIPTION.UNSUPPORTED_FILE")) << name;
    EXPECT_TRUE(model->local().empty()) << name;
    ASSERT_NE(item("transcriptionToast"), nullptr) << name;
    // The timer is no visual item, so it is searched among the screen's child objects and not with
    // item().
    QObject* timer = item("transcriptionScreen")->findChild<QObject*>(QStringLiteral("transcriptionToastTimer"));
    ASSERT_NE(timer, nullptr);
    // Notices that are errors stay for 7000 ms; the running flag shows that the countdown has
    // begun.
    EXPECT_EQ(timer->property("interval").toInt(), 7000);
    EXPECT_TRUE(timer->property("running").toBool());
  }
  screenshot("transcription-unsupported-drop");
  model->clearNotice();
  // The dashed frame a drag shows (drawn here without a drag).
  {
    // Searched with findAny, because the frame is hidden now and item() would not see it.
    QQuickItem* highlight = findAny("dropHighlight");
    ASSERT_NE(highlight, nullptr);
    EXPECT_FALSE(highlight->isVisible());
    EXPECT_FALSE(highlight->isEnabled());  // it never takes the drop
    highlight->setVisible(true);
    harness->settle(100);
    screenshot("transcription-drop-highlight");
    // Put back by hand, as it was shown by hand; no drag will end and hide it.
    highlight->setVisible(false);
  }

  // A dropped file named in another encoding than UTF-8 is taken by its
  // bytes; the sheet names it as its address spells it.
  {
    const std::filesystem::path odd = temp.path() / "opname-\xE9.wav";
    // The byte E9 followed by a dot is not valid UTF-8, so a path that goes through a decoded text
    // would no longer name this file.
    const core::Bytes bytes = wavBytes(0.5);
    std::ofstream(odd, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
    // The address is built from the raw bytes: E9 becomes %E9 and the slashes stay. Making it from
    // a decoded file name could lose the byte.
    const QUrl address(QStringLiteral("file://") + QString::fromLatin1(QByteArray(odd.c_str()).toPercentEncoding("/")));
    QVariant taken;
    ASSERT_TRUE(QMetaObject::invokeMethod(item("transcriptionScreen"), "dropFiles", Q_RETURN_ARG(QVariant, taken),
                                          Q_ARG(QVariant, QVariant::fromValue(QList<QUrl>{address}))));
    EXPECT_TRUE(taken.toBool());
    QQuickItem* named = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (named = item("contextFileName")) != nullptr; }, 5000));
    // The name is shown as it stands in the address, since there is no text to decode it to.
    EXPECT_EQ(named->property("text").toString(), QStringLiteral("opname-%E9.wav"));
    ASSERT_NO_FATAL_FAILURE(click("contextCancel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("contextStart") == nullptr; }, 5000));
    // Cancelling the sheet leaves nothing in the store: the file is not copied at the moment it is
    // dropped.
    EXPECT_TRUE(model->local().empty());
  }

  // A dropped audio file goes through the context sheet into the store.
  const std::filesystem::path dropped = temp.path() / "Ouderavond.wav";
  {
    // 1.5 s give 24000 samples, so a whole and readable WAV file of 48044 bytes. That the import
    // fails later is the handler's doing.
    const core::Bytes bytes = wavBytes(1.5);
    std::ofstream(dropped, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
  }
  QVariant accepted;
  ASSERT_TRUE(QMetaObject::invokeMethod(item("transcriptionScreen"), "dropFiles", Q_RETURN_ARG(QVariant, accepted),
                                        Q_ARG(QVariant, QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(
                                                            QString::fromStdString(dropped.string()))}))));
  EXPECT_TRUE(accepted.toBool());
  ASSERT_NO_FATAL_FAILURE(click("context-meeting"));
  // The sheet names the file it will process.
  ASSERT_NE(item("contextFileName"), nullptr);
  EXPECT_EQ(item("contextFileName")->property("text").toString(), QStringLiteral("Ouderavond.wav"));
  screenshot("transcription-import-context-sheet");
  // For a file the sheet's button has another text than for a recording, since nothing is going to
  // be recorded.
  EXPECT_EQ(item("contextStart")->property("text").toString(), model->text("DESKTOP_LOCAL_RECORDING.PROCESS"));
  EXPECT_EQ(item("contextCancel")->property("text").toString(), model->text("SHARED.CONFIRM_DIALOG.CANCEL"));
  ASSERT_NO_FATAL_FAILURE(click("contextStart"));
  // Three things together: the file is in the store, an error is set, and no work on it is under
  // way. Without the last one the steps below could meet a row that still changes.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return model->local().size() == 1 && model->local().front().lastError.has_value() && !model->inBusy(model->local().front().id);
  }, 15000)) << model->noticeText().toStdString();
  const std::string importedId = model->local().front().id;
  // The store gives the import an identifier of its own; the name it was dropped under is kept
  // beside it.
  EXPECT_EQ(model->local().front().importedName, std::optional<std::string>("Ouderavond.wav"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item(QString::fromStdString("localRecording-" + importedId)) != nullptr; }, 5000));

  // The list with the cloud transcript; its detail with the player and the
  // speakers.
  ASSERT_NO_FATAL_FAILURE(click(QString::fromStdString("transcript-" + id)));
  // The second segment shows that the text was split, and the player bar that the audio address
  // was read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("segment-1") != nullptr && item("audioPlayerBar") != nullptr; }, 10000));
  EXPECT_EQ(item("transcriptTitle")->property("text").toString(), QStringLiteral("Les breuken"));
  ASSERT_NE(item("transcriptStatusText"), nullptr);
  EXPECT_EQ(item("transcriptStatusText")->property("text").toString(), model->text("FEATURES.TRANSCRIPTIE.STATUS_COMPLETED"));
  // The header's date names the weekday and the month in full.
  {
    const QString details = item("transcriptDetails")->property("text").toString();
    // The transcript was dated by the backend at the seeding. If midnight passed since then its
    // date is yesterday's, so both days are accepted.
    const QDate today = QDate::currentDate();
    const auto named = [&](const QDate& d) {
      const QLocale language = interfaceLocale();
      return details.contains(language.dayName(d.dayOfWeek(), QLocale::LongFormat)) &&
             details.contains(language.monthName(d.month(), QLocale::LongFormat));
    };
    EXPECT_TRUE(named(today) || named(today.addDays(-1))) << details.toStdString();
  }
  harness->settle(300);
  screenshot("transcription-screen");
  screenshot("transcription-player-bar");
  QQuickItem* player = nullptr;
  // The visible player is taken first and a hidden one otherwise, because the player object can
  // exist without being visible itself.
  ASSERT_TRUE(QTest::qWaitFor([&] { return (player = item("transcriptAudioPlayer")) != nullptr || (player = findAny("transcriptAudioPlayer")) != nullptr; }, 5000));
  // The times come from the heading 0:03 - 0:05 in the stored text and are shown with a longer
  // dash.
  EXPECT_EQ(item("segmentTime-1")->property("text").toString(), QString::fromUtf8("0:03 \u2013 0:05"));
  // The two speakers can be told apart by colour.
  EXPECT_NE(item("segmentSpeaker-0")->property("color"), item("segmentSpeaker-1")->property("color"));
  ASSERT_NO_FATAL_FAILURE(click("segmentTime-1"));
  // The wanted position is set by the click and checked at once; it does not depend on what the
  // machine can play.
  EXPECT_DOUBLE_EQ(player->property("requestedPosition").toDouble(), 3.0);
  // The real position depends on the multimedia backend, so a player that reports failure is
  // accepted. A tenth of a second below 3.0 is allowed.
  EXPECT_TRUE(QTest::qWaitFor([&] { return player->property("position").toDouble() >= 2.9 || player->property("failed").toBool(); }, 10000));
  if (!player->property("failed").toBool()) {
    EXPECT_GE(player->property("position").toDouble(), 2.9);
  }

  // The minutes in the Markdown editor, saved to the document.
  ASSERT_NO_FATAL_FAILURE(click("tabMinutes"));
  EXPECT_EQ(model->tab(), QStringLiteral("minutes"));
  ASSERT_NO_FATAL_FAILURE(click("editTab"));
  QQuickItem* editor = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (editor = item("markdownEditorText")) != nullptr; }, 5000));
  // This text has 29 characters: 10 for the heading, one line break and 18 for the list item. The
  // cursor position set below is therefore its end.
  editor->setProperty("text", QStringLiteral("## Notulen\n- Breuken herhalen"));
  // H1 at the end puts a heading on a line of its own; Ctrl+B then adds an
  // example word after it, and Ctrl+S saves.
  editor->setProperty("cursorPosition", 29);
  ASSERT_NO_FATAL_FAILURE(click("format-H1"));
  EXPECT_EQ(editor->property("text").toString(), QStringLiteral("## Notulen\n- Breuken herhalen\n# Kop 1\n\n"));
  // 29 characters, a line break, 7 of the heading and two line breaks make 39, so the cursor
  // stands behind the blank line and the next insertion goes there.
  EXPECT_EQ(editor->property("cursorPosition").toInt(), 39);
  // The key goes to the window, so this also shows that the editor has kept the focus after the
  // toolbar's button was clicked.
  QTest::keyClick(harness->window(), Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(editor->property("text").toString(), QStringLiteral("## Notulen\n- Breuken herhalen\n# Kop 1\n\n**vet**"));
  screenshot("transcription-markdown-editor");
  QTest::keyClick(harness->window(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The document has to hold the editor's text character for character, with no trimming or
    // rewriting on the way.
    return textField(documentOf(), "vergadernotulen") == "## Notulen\n- Breuken herhalen\n# Kop 1\n\n**vet**";
  }, 10000)) << textField(documentOf(), "vergadernotulen");
  // The editor gives way to the rendered minutes once the save is through, and the next step needs
  // that view.
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("markdownEditor") == nullptr && item("transcriptMarkdown") != nullptr; }, 10000));
  harness->settle(100);
  screenshot("transcription-toast");

  // A link in the minutes (the model wrote them) opens only as a web link,
  // and only once the user said yes to its target (the view cannot tell
  // whether the link's text showed it): a file, share, editor or script
  // link activated there reaches nothing.
  {
    struct LinkRecorder final : rendering::UrlOpener {
      // Notes the address and opens nothing, so no browser is started by the test.
      void open(const QUrl& url) override { opened.push_back(url.toString().toStdString()); }
      std::vector<std::string> opened;
    } links;
    // The opener is held by address, so it has to be taken out again, further down, before the
    // recorder goes out of scope.
    rendering::UrlOpener::install(&links);
    QQuickItem* minutes = item("transcriptMarkdown");
    // Four links that must lead nowhere and, last, a web link. They are activated through the
    // view's model, as a click on them would do.
    for (const char* link : {"file:///etc/passwd", "smb://server/share", "vscode://file/home/u/.bashrc",
                             "javascript:alert(1)", "https://example.org/agenda"}) {
      ASSERT_TRUE(QMetaObject::invokeMethod(minutes->property("model").value<QObject*>(), "activateLink",
                                            Q_ARG(QString, QString::fromUtf8(link))));
    }
    harness->settle(100);
    // Even the web link is not opened yet: at this point it has done no more than raise the
    // question.
    EXPECT_TRUE(links.opened.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("linkQuestionAddress") != nullptr; }, 5000));
    // The question shows the whole address, and it is the web link's: the four others put none in
    // its place.
    EXPECT_EQ(item("linkQuestionAddress")->property("text").toString(), QStringLiteral("https://example.org/agenda"));
    ASSERT_NO_FATAL_FAILURE(click("linkQuestionOpen"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !links.opened.empty(); }, 5000));
    rendering::UrlOpener::install(nullptr);
    // Exactly one address, the one that was confirmed.
    EXPECT_EQ(links.opened, (std::vector<std::string>{"https://example.org/agenda"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("linkQuestionOpen") == nullptr; }, 5000));
  }

  // Rename through its sheet; an empty title is refused there.
  ASSERT_NO_FATAL_FAILURE(click("renameTranscript"));
  QQuickItem* field = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (field = item("renameField")) != nullptr; }, 5000));
  field->setProperty("text", QStringLiteral("   "));
  harness->settle(50);
  // Blanks alone count as an empty title, so the save button is held.
  EXPECT_FALSE(item("renameSave")->isEnabled());
  field->setProperty("text", QStringLiteral("Les breuken, groep 7"));
  harness->settle(50);
  screenshot("transcription-rename-sheet");
  ASSERT_NO_FATAL_FAILURE(click("renameSave"));
  // Read from the backend's document: the title on the screen could have changed without being
  // saved.
  ASSERT_TRUE(QTest::qWaitFor([&] { return textField(documentOf(), "title") == "Les breuken, groep 7"; }, 10000));

  // Export the minutes as PDF to a chosen file: the server stores it in
  // the user's own folder of their tenant.
  const std::string folder = "tenantDocs/lokaal/userDocs/" + uid + "/files/export-1/";
  // The text is 16 bytes long, and the size of the saved copy is compared with that number later.
  local().storage().putBytes(folder + "notulen.pdf", core::toBytes("%PDF-1.7 notulen"), backend::UploadOptions{});
  // The document gives folder and file name apart, and the export's answer names just this
  // document. The client has to put the two together to find the file.
  local().database().commit(backend::WriteBatch().set(backend::DocumentPath("bestanden/export-1"),
                                                      DocumentData{{"name", "notulen.pdf"}, {"storagePath", folder}}));
  std::string exportedFormat;
  local().localFunctions().registerHandler("exporteerResponse", [&](const JSONValue& data, const backend::CallContext&) {
    // Locked, since the handler runs on the backend's thread; the test takes the same lock when it
    // reads the format.
    std::lock_guard lock(mutex);
    exportedFormat = data.string("exportNaar").value_or("");
    return JSONValue::object({{"fileId", "export-1"}});
  });
  ASSERT_NO_FATAL_FAILURE(click("exportTab"));
  ASSERT_NO_FATAL_FAILURE(click("exportMenuPdf"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("exportConfirm") != nullptr; }, 5000));
  EXPECT_EQ(item("exportMessage")->property("text").toString(),
            model->text("MESSAGE.EXPORT_CONFIRM_MESSAGE", {{"program", "PDF"}}));
  // The note on headers shows only while they are left out.
  EXPECT_EQ(item("exportWithoutHeaders"), nullptr);
  // The first click leaves the headers out and brings up the note. The second one, below, puts
  // them back, so the export runs with them.
  ASSERT_NO_FATAL_FAILURE(click("exportHeaders"));
  ASSERT_NE(item("exportWithoutHeaders"), nullptr);
  ASSERT_NO_FATAL_FAILURE(click("exportHeaders"));
  screenshot("transcription-export-sheet");
  ASSERT_NO_FATAL_FAILURE(click("exportConfirm"));
  // Exported first; then the save dialog suggests the transcript's title
  // (a "/" in it as "-") with the document's extension.
  QObject* saveDialog = item("transcriptionScreen")->findChild<QObject*>("transcriptionSaveDialog");
  ASSERT_NE(saveDialog, nullptr);
  // The dialog gets the exported file's path once the export is through. The test uses that and
  // does not operate a file dialog of the desktop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !saveDialog->property("exportedFile").toString().isEmpty(); }, 10000))
      << model->noticeText().toStdString();
  const QString exportedFile = saveDialog->property("exportedFile").toString();
  // The clear document waits in the user's private temporary folder, in a
  // folder for them alone.
  {
    const std::filesystem::path made = exportedFile.toStdString();
    EXPECT_TRUE(made.string().starts_with(foundation::privateTemporaryRoot().string() + "/")) << made;
    // The permission bits must be the owner's three and no others, so other accounts on the
    // computer cannot enter the folder.
    EXPECT_EQ(std::filesystem::status(made.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
  }
  // Made from the title as renamed above and the extension of the exported document, not from the
  // server's name notulen.pdf.
  EXPECT_TRUE(saveDialog->property("selectedFile").toUrl().fileName() == QStringLiteral("Les breuken, groep 7.pdf"))
      << saveDialog->property("selectedFile").toUrl().toString().toStdString();
  // Cancelled: nothing is saved, the exported document is still offered.
  ASSERT_TRUE(QMetaObject::invokeMethod(saveDialog, "rejected"));
  // Sending the signal by hand does not close the dialog, so it is closed separately.
  QMetaObject::invokeMethod(saveDialog, "close");
  QQuickItem* unsaved = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (unsaved = item("exportedName")) != nullptr; }, 5000));
  EXPECT_EQ(unsaved->property("text").toString(), QFileInfo(exportedFile).fileName());
  // Cancelling is the user's choice and is not reported as an error.
  EXPECT_FALSE(model->noticeIsError());
  ASSERT_NO_FATAL_FAILURE(click("exportedClose"));
  // Again, and saved over a file that is there already.
  ASSERT_NO_FATAL_FAILURE(click("exportTab"));
  ASSERT_NO_FATAL_FAILURE(click("exportMenuPdf"));
  ASSERT_NO_FATAL_FAILURE(click("exportConfirm"));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The property still holds the first export's path, so the wait asks for a different one. A
    // check for a path alone would pass at once.
    return saveDialog->property("exportedFile").toString() != exportedFile && !model->exporting();
  }, 10000)) << model->noticeText().toStdString();
  const std::filesystem::path destination = temp.path() / "Notulen breuken.pdf";
  // Shorter than the document and with other content, so a save that skipped an existing file
  // would show in the size below.
  std::ofstream(destination) << "an older file";
  // The choice a user would make in the dialog, set directly before its accepted signal is sent.
  ASSERT_TRUE(saveDialog->setProperty("selectedFile", QUrl::fromLocalFile(QString::fromStdString(destination.string()))));
  ASSERT_TRUE(QMetaObject::invokeMethod(saveDialog, "accepted"));
  QMetaObject::invokeMethod(saveDialog, "close");
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(destination) && !model->exporting(); }, 10000));
  // The 16 bytes of the exported document and not the 13 of the older file.
  EXPECT_EQ(std::filesystem::file_size(destination), 16u);
  QQuickItem* exportedName = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (exportedName = item("exportedName")) != nullptr; }, 5000));
  // After a save, the name on the screen is that of the chosen file, no longer that of the
  // temporary one.
  EXPECT_EQ(exportedName->property("text").toString(), QStringLiteral("Notulen breuken.pdf"));
  ASSERT_NO_FATAL_FAILURE(click("exportedClose"));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(exportedFormat, "pdf");
  }

  // Minutes made by the model the window would chat with, then improved
  // through the improve sheet.
  ASSERT_FALSE(model->chosenModel().isEmpty());
  // One handler serves the minutes and the improvement and tells them apart by the message key in
  // the request.
  local().localFunctions().registerHandler("generateAIResponse", [&](const JSONValue& data, const backend::CallContext& call) {
    std::string key;
    {
      // Held just for noting the call; the partial answers below are sent without the lock.
      std::lock_guard lock(mutex);
      key = data.string("chatberichtId").value_or("");
      generations.push_back(key + "|" + data.string("modelIdentifier").value_or(""));
    }
    // Each answer comes in two pieces. The improvement's is wrapped in a Markdown code fence, as
    // models tend to do, so the fence has to be taken off before the text is saved.
    call.sendPartial(JSONValue::object({{"type", "token"}, {"content", key == "transcription-minutes" ? "## Notulen\n" : "```markdown\n"}}));
    call.sendPartial(JSONValue::object({{"type", "token"}, {"content", key == "transcription-minutes" ? "- Breuken geoefend" : "# Korter\n```"}}));
    return JSONValue::object({{"success", true}});
  });
  ASSERT_NO_FATAL_FAILURE(click("minutesButton"));
  // The new minutes replace the edited ones: the comparison is with the whole field, so nothing of
  // the old text may be left.
  ASSERT_TRUE(QTest::qWaitFor([&] { return textField(documentOf(), "vergadernotulen") == "## Notulen\n- Breuken geoefend"; }, 10000))
      << model->noticeText().toStdString();
  // The improvement is a second piece of work on the same transcript, so the first one has to be
  // over.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isBusy(); }, 5000));
  ASSERT_NO_FATAL_FAILURE(click("improveTab"));
  QQuickItem* instruction = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (instruction = item("improveInstruction")) != nullptr; }, 5000));
  // The sheet speaks of the minutes it reworks, and needs 3 characters
  // without the outer white space.
  EXPECT_EQ(item("improveDescription")->property("text").toString(), model->text("FEATURES.TRANSCRIPTIE.MEETING_MINUTES"));
  // Without its outer white space the first one is "ok", two characters and one short of the
  // limit. The second is nothing at all, although it is four characters long.
  for (const QString& tooShort : {QStringLiteral("  ok \n"), QStringLiteral("\n\n  ")}) {
    instruction->setProperty("text", tooShort);
    harness->settle(50);
    EXPECT_FALSE(item("improveConfirm")->isEnabled()) << tooShort.toStdString();
  }
  instruction->setProperty("text", QStringLiteral("  Korter graag\n"));
  harness->settle(50);
  EXPECT_TRUE(item("improveConfirm")->isEnabled());
  screenshot("transcription-improve-sheet");
  ASSERT_NO_FATAL_FAILURE(click("improveConfirm"));
  // The fence and the line breaks at its edges are gone, and just the heading is saved.
  ASSERT_TRUE(QTest::qWaitFor([&] { return textField(documentOf(), "vergadernotulen") == "# Korter"; }, 10000))
      << model->noticeText().toStdString();
  {
    std::lock_guard lock(mutex);
    // Asserted before the entries are read: with fewer than two the indexing below would go past
    // the end.
    ASSERT_EQ(generations.size(), 2u);
    // Both requests carry the model the window would chat with, and the keys show the order,
    // minutes first and improvement second.
    EXPECT_EQ(generations[0], "transcription-minutes|" + model->chosenModel().toStdString());
    EXPECT_EQ(generations[1], "transcription-improvement|" + model->chosenModel().toStdString());
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isBusy(); }, 5000));
  harness->settle(200);
  ASSERT_NO_FATAL_FAILURE(click("openPrompts"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("prompt-default_speaker_recognition") != nullptr; }, 5000));
  screenshot("transcription-prompts-sheet");
  // A built-in prompt is read in place, never edited.
  {
    QQuickItem* builtIn = item("prompt-default_standard_meeting");
    ASSERT_NE(builtIn, nullptr);
    // The rows use the same names for their parts, so the button is searched below this row and
    // not in the whole window.
    QQuickItem* view = testing::findItemBelow(builtIn, [](QQuickItem* i) {
      return i->objectName() == QStringLiteral("promptView") && i->isVisible();
    });
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(app.click(view));
    harness->settle(100);
    QQuickItem* shownText = item("promptViewText");
    ASSERT_NE(shownText, nullptr);
    // The built-in text is there to read; the field that shows it takes no input.
    EXPECT_FALSE(shownText->property("text").toString().trimmed().isEmpty());
    EXPECT_TRUE(shownText->property("readOnly").toBool());
    // The same button closes the text again, so the sheet is as before for the next step.
    ASSERT_NO_FATAL_FAILURE(app.click(view));
    harness->settle(100);
  }
  // An own prompt, chosen and saved to the account; without its text the
  // sheet cannot be saved.
  ASSERT_NO_FATAL_FAILURE(click("promptAdd"));
  QQuickItem* promptText = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (promptText = item("promptText")) != nullptr; }, 5000));
  ASSERT_NE(item("promptsSave"), nullptr);
  // The prompt just added has no text, and one incomplete prompt holds back the saving of the
  // whole sheet.
  EXPECT_FALSE(item("promptsSave")->isEnabled());
  ASSERT_NE(item("promptsIncomplete"), nullptr);
  promptText->forceActiveFocus();
  // Typed into the focused field and not set as a property, so that the field's own editing
  // signals reach the sheet.
  for (const QChar c : QStringLiteral("   ")) QTest::keyClick(harness->window(), c.toLatin1());
  harness->settle(50);
  EXPECT_FALSE(item("promptsSave")->isEnabled());  // blanks are no text
  // Takes the blanks out first, because the saved text is compared exactly later on.
  QTest::keyClick(harness->window(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(harness->window(), Qt::Key_Backspace);
  for (const QChar c : QStringLiteral("Alleen de actiepunten")) QTest::keyClick(harness->window(), c.toLatin1());
  harness->settle(100);
  EXPECT_TRUE(item("promptsSave")->isEnabled());
  // A second own prompt asks before it goes, naming it; Cancel keeps it.
  ASSERT_NO_FATAL_FAILURE(click("promptAdd"));
  harness->settle(100);
  {
    QQuickItem* list = item("promptList");
    ASSERT_NE(list, nullptr);
    // The delete button of the row whose text is still empty.
    QQuickItem* last = nullptr;
    // The rows are searched for the one whose text is visible and empty: the second prompt, since
    // the first has been filled in. The delete button is taken from that same row, and the poll
    // covers the time the new row needs to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] {
      (void)testing::findItemBelow(list, [&](QQuickItem* row) {
        if (!row->objectName().startsWith(QStringLiteral("prompt-")) || !row->isVisible()) return false;
        QQuickItem* text = testing::findItemBelow(row, [](QQuickItem* i) {
          return i->objectName() == QStringLiteral("promptText") && i->isVisible();
        });
        if (text == nullptr || !text->property("text").toString().isEmpty()) return false;
        // Stored for use after the search, which itself gives back the row and not the button.
        last = testing::findItemBelow(row, [](QQuickItem* i) {
          return i->objectName() == QStringLiteral("promptDelete") && i->isVisible();
        });
        return last != nullptr;
      });
      return last != nullptr;
    }, 5000));
    ASSERT_NO_FATAL_FAILURE(app.click(last));
    harness->settle(100);
    ASSERT_NE(item("promptDeleteQuestion"), nullptr);
    // The question names the prompt by the name new ones get, since this one was not renamed.
    EXPECT_TRUE(item("promptDeleteMessage")->property("text").toString().contains(
        model->text("FEATURES.TRANSCRIPTIE.NEW_PROMPT_NAME", {})));
    ASSERT_NO_FATAL_FAILURE(click("promptDeleteCancel"));
    EXPECT_EQ(item("promptDeleteQuestion"), nullptr);
    // Asked a second time, and now confirmed. The same button can be used because the cancelled
    // question left the list alone.
    ASSERT_NO_FATAL_FAILURE(app.click(last));
    harness->settle(100);
    ASSERT_NO_FATAL_FAILURE(click("promptDeleteConfirm"));
    int left = 0;
    (void)testing::findItemBelow(list, [&](QQuickItem* i) {
      if (i->objectName() == QStringLiteral("promptDelete") && i->isVisible()) ++left;
      // Giving back false for each item makes the search visit the whole list, so it serves as a
      // count.
      return false;
    });
    // Just the filled-in prompt is left; the built-in ones show no delete button.
    EXPECT_EQ(left, 1);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return (promptText = item("promptText")) != nullptr; }, 5000));
  QQuickItem* ownRow = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (ownRow = item("promptText")) != nullptr; }, 5000));
  // The button that chooses a prompt lies beside its text, so the search starts at the text's
  // parent.
  QQuickItem* choose = testing::findItemBelow(ownRow->parentItem(), [](QQuickItem* i) {
    return i->objectName() == QStringLiteral("promptChoose") && i->isVisible();
  });
  ASSERT_NO_FATAL_FAILURE(app.click(choose));
  harness->settle(50);
  ASSERT_NO_FATAL_FAILURE(click("promptsSave"));
  // The account's document holds the text of the chosen prompt itself, which is what the minutes
  // are then made with.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto account = local().database().get(backend::DocumentPath("accounts/" + uid));
    return account.exists() && textField(*account.data, "vergadernotulenSystemPrompt") == "Alleen de actiepunten";
  }, 10000)) << model->noticeText().toStdString();
  // The deleted prompt was not saved along.
  EXPECT_EQ(model->customPromptList().size(), 1u);
  EXPECT_EQ(model->minutesSystemPrompt(), "Alleen de actiepunten");
  harness->settle(200);
  // A transcription from the file library becomes a transcript of its own.
  // The picker names the file, marks that it has a transcription and
  // loads it on a double click.
  ASSERT_NO_FATAL_FAILURE(click("chooseCloudAudio"));
  // One click selects the file and is enough to make the load button usable; the double click
  // below loads it without that button.
  ASSERT_NO_FATAL_FAILURE(click("cloudFile-audio-1"));
  EXPECT_TRUE(item("cloudLoad")->isEnabled());
  QQuickItem* cloudRow = item("cloudFile-audio-1");
  QQuickItem* cloudIcon = testing::findItemBelow(cloudRow, [](QQuickItem* i) { return i->objectName() == "cloudFileIcon"; });
  ASSERT_NE(cloudIcon, nullptr);
  // The icon marks a file that has a transcription already, as the seeded one has.
  EXPECT_EQ(cloudIcon->property("name").toString(), QStringLiteral("text.bubble"));
  screenshot("transcription-cloud-sheet");
  // The middle of the row, turned from the row's own coordinates into the window's.
  QTest::mouseDClick(harness->window(), Qt::LeftButton, Qt::NoModifier,
                     cloudRow->mapToScene(QPointF(cloudRow->width() / 2, cloudRow->height() / 2)).toPoint());
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The title is made from the file field, les.wav, and not from the original name, which the
    // seeded document gives as "Les over breuken.wav".
    return model->selectedTranscript().value("title").toString() == QStringLiteral("Transcriptie les.wav");
  }, 10000)) << model->noticeText().toStdString();
  EXPECT_TRUE(model->selectedTranscript().value("text").toString().contains(QStringLiteral("Uit de bibliotheek.")));
  // It has no minutes yet: they are generated, not edited from nothing.
  ASSERT_NO_FATAL_FAILURE(click("tabMinutes"));
  // The text comes from the library and the minutes are still missing, so the edit button is held
  // while the generate buttons are not.
  EXPECT_FALSE(item("editTab")->isEnabled());
  EXPECT_TRUE(item("minutesButton")->isEnabled());
  ASSERT_NE(item("minutesPlaceholderGenerate"), nullptr);
  EXPECT_TRUE(item("minutesPlaceholderGenerate")->isEnabled());
  // The row menu renames the transcript it belongs to, not the selected one.
  {
    QQuickItem* row = item(QString::fromStdString("transcript-" + id));
    ASSERT_NE(row, nullptr);
    // A right click in the middle of the row opens its menu.
    QTest::mouseClick(harness->window(), Qt::RightButton, Qt::NoModifier,
                      row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    harness->settle(100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("transcriptRowRename") != nullptr; }, 5000));
    // The menu opens without changing the selection. This is what makes the next checks mean
    // something: the row and the selected transcript are two different ones.
    EXPECT_EQ(model->selectedTranscript().value("title").toString().toStdString(), "Transcriptie les.wav");
    screenshot("transcription-row-menu");
    ASSERT_NE(item("transcriptRowCopyMinutes"), nullptr);
    EXPECT_TRUE(item("transcriptRowDelete")->isEnabled());
    ASSERT_NO_FATAL_FAILURE(click("transcriptRowRename"));
    QQuickItem* renameInput = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (renameInput = item("renameField")) != nullptr; }, 5000));
    // The field starts with the title of the row that was clicked.
    EXPECT_EQ(renameInput->property("text").toString(), QStringLiteral("Les breuken, groep 7"));
    renameInput->setProperty("text", QStringLiteral("Les breuken, groep 8"));
    harness->settle(50);
    ASSERT_NO_FATAL_FAILURE(click("renameSave"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return textField(documentOf(), "title") == "Les breuken, groep 8"; }, 10000));
    // The document of the row has the new title, and the selected transcript has kept its own.
    EXPECT_EQ(model->selectedTranscript().value("title").toString().toStdString(), "Transcriptie les.wav");
    // Its export submenu selects it and opens the export sheet for PDF (the
    // rename made the row anew).
    harness->settle(100);
    // The pointer from before the rename may belong to a row that is gone, so the row is looked up
    // again before it is used.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (row = item(QString::fromStdString("transcript-" + id))) != nullptr; }, 5000));
    QTest::mouseClick(harness->window(), Qt::RightButton, Qt::NoModifier,
                      row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    harness->settle(100);
    // The menu item that opens the submenu.
    QQuickItem* exportItem = nullptr;
    // The item that opens the submenu is recognised by the object name of the menu it holds, since
    // that name is set on the menu and not on the item.
    ASSERT_TRUE(QTest::qWaitFor([&] {
      exportItem = testing::findItemBelow(harness->window()->contentItem(), [](QQuickItem* candidate) {
        auto* sub = candidate->property("subMenu").value<QObject*>();
        return candidate->isVisible() && sub != nullptr && sub->objectName() == "transcriptRowExport";
      });
      return exportItem != nullptr;
    }, 5000));
    EXPECT_TRUE(exportItem->isEnabled());
    ASSERT_NO_FATAL_FAILURE(app.click(exportItem));
    harness->settle(100);
    ASSERT_NO_FATAL_FAILURE(click("transcriptRowExportPdf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("exportMessage") != nullptr; }, 5000));
    // Unlike the rename, the export works on the selected transcript, so choosing it moves the
    // selection to this row.
    EXPECT_EQ(model->selection().toStdString(), id);
    EXPECT_EQ(item("exportMessage")->property("text").toString(),
              model->text("MESSAGE.EXPORT_CONFIRM_MESSAGE", {{"program", QStringLiteral("PDF")}}));
    // Leaves the sheet without exporting.
    QTest::keyClick(harness->window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("exportMessage") == nullptr; }, 5000));
  }
  ASSERT_NO_FATAL_FAILURE(click(QString::fromStdString("transcript-" + id)));
  // The row shows its duration and that it has minutes.
  EXPECT_NE(item("transcriptRowDuration"), nullptr);
  EXPECT_NE(item("transcriptRowMinutes"), nullptr);

  // Clear empties the transcript text at once and keeps the record, its
  // title and minutes; minutes then cannot be made from it.
  ASSERT_NO_FATAL_FAILURE(click("tabTranscript"));
  ASSERT_NO_FATAL_FAILURE(click("clearTranscript"));
  // The field has to be there and be empty. Looking at the text alone would also be satisfied by a
  // document that has lost the field.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const DocumentData data = documentOf();
    return !data.empty() && data.count("text") > 0 && textField(data, "text").empty();
  }, 10000)) << model->noticeText().toStdString();
  EXPECT_EQ(textField(documentOf(), "title"), "Les breuken, groep 8");
  // Still the improved minutes from earlier: clearing touches the transcript's text and nothing
  // else.
  EXPECT_EQ(textField(documentOf(), "vergadernotulen"), "# Korter");
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("clearTranscript") != nullptr && !item("clearTranscript")->isEnabled(); }, 5000));
  EXPECT_EQ(item("tabPlaceholder")->property("text").toString(), model->text("FEATURES.TRANSCRIPTIE.NO_TRANSCRIPTION_YET"));
  ASSERT_NO_FATAL_FAILURE(click("tabMinutes"));
  // Without a transcript text there is nothing to make minutes from, but the minutes that exist
  // can still be edited.
  EXPECT_FALSE(item("minutesButton")->isEnabled());
  EXPECT_TRUE(item("editTab")->isEnabled());
  // While the minutes are edited the tabs stay where they are.
  ASSERT_NO_FATAL_FAILURE(click("editTab"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("markdownEditor") != nullptr; }, 5000));
  // Changing the tab would leave the editor with unsaved text, so both tabs are held until it is
  // closed.
  EXPECT_FALSE(item("tabTranscript")->isEnabled());
  EXPECT_FALSE(item("tabMinutes")->isEnabled());
  // Left by Cancel, so the minutes stay as they were.
  ASSERT_NO_FATAL_FAILURE(click("editorCancel"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("markdownEditor") == nullptr; }, 5000));

  // The Delete key on the list asks for the selected transcript; Escape
  // keeps it.
  ASSERT_NO_FATAL_FAILURE(click(QString::fromStdString("transcript-" + id)));
  // The click before this selects the row and puts the focus on the list, so the key goes there.
  QTest::keyClick(harness->window(), Qt::Key_Delete);
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("deleteConfirm") != nullptr; }, 5000));
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("deleteConfirm") == nullptr; }, 5000));
  // The question alone has removed nothing.
  EXPECT_FALSE(documentOf().empty());

  // Deleting asks first, then removes the document.
  ASSERT_NO_FATAL_FAILURE(click("deleteTranscript"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("deleteConfirm") != nullptr; }, 5000));
  screenshot("transcription-delete-dialog");
  EXPECT_FALSE(documentOf().empty());
  ASSERT_NO_FATAL_FAILURE(click("deleteConfirm"));
  // An empty result from documentOf means that the document no longer exists.
  ASSERT_TRUE(QTest::qWaitFor([&] { return documentOf().empty(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item(QString::fromStdString("transcript-" + id)) == nullptr; }, 10000));
  // The list may lose the row before the delete's own answer clears the
  // selection.
  EXPECT_TRUE(QTest::qWaitFor([&] { return model->selection().isEmpty(); }, 5000));

  // The local recording's own delete asks too.
  ASSERT_NO_FATAL_FAILURE(click("deleteRecording"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("deleteLocalMessage") != nullptr; }, 5000));
  {
    // The one local recording left is the dropped file, which the backend refused.
    const QVariantList pending = model->property("localRecordings").toList();
    ASSERT_EQ(pending.size(), 1);
    const QString details = pending.front().toMap().value("details").toString();
    EXPECT_FALSE(details.isEmpty());
    // The question contains the same details as the row, so the user can see which recording is
    // meant.
    EXPECT_EQ(item("deleteLocalMessage")->property("text").toString(),
              model->text("DESKTOP_LOCAL_RECORDING.DELETE_MESSAGE", {{"details", details}}));
  }
  screenshot("transcription-delete-local-dialog");
  ASSERT_NO_FATAL_FAILURE(click("deleteLocalConfirm"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->local().empty(); }, 10000));
}

// The application killed (SIGKILL) while it records, then started again on
// the same data folder: the store is whole, the recording is listed closed
// as recovered with the audio written before the kill, and the account and
// its screens are as before.
constexpr const char* kCrashHomeVariable = "CORVANE_RECORDING_CRASH_HOME";

// The permission alone, without a handler for the processing, for the tests that work without the
// fixture.
void allowTranscription(backend::LocalBackend& local) {
  local.localFunctions().registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"geslotenModus", false}, {"transcriptionAllowed", true}, {"assistantsAllowed", true},
                              {"fileUploadAllowed", true}, {"supportAllowed", false}});
  });
}

// The same search as the fixture's item(), for tests that hold their application in a local
// variable. Hidden items count as missing here too.
QQuickItem* shownItem(testing::RoadApp& app, const QString& name) {
  return testing::findItemBelow(app.harness->window()->contentItem(), [&](QQuickItem* candidate) {
    return candidate->objectName() == name && candidate->isVisible();
  });
}

// Waits for the item, clicks it and lets the window settle. As with the fixture's click, a failure
// ends this function and the caller has to pass it on.
void clickShown(testing::RoadApp& app, const QString& name) {
  QQuickItem* target = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (target = shownItem(app, name)) != nullptr; }, 10000)) << name.toStdString();
  ASSERT_NO_FATAL_FAILURE(app.click(target));
  app.harness->settle(50);
}

// From the signed-in window to the transcription screen.
void openTranscription(testing::RoadApp& app) {
  // The model has to be in the hub first: the callers fetch it from there right after this
  // returns.
  ASSERT_TRUE(QTest::qWaitFor([&] { return recording_app::RecordingHub::shared().transcription() != nullptr; }, 20000));
  app.harness->settle(300);
  // The welcome sheet does not have to come. After a restart on a known data folder, for instance,
  // the wait may just run out.
  if (QTest::qWaitFor([&] { return shownItem(app, "onboardingClose") != nullptr; }, 3000)) {
    ASSERT_NO_FATAL_FAILURE(clickShown(app, "onboardingClose"));
  }
  ASSERT_NO_FATAL_FAILURE(clickShown(app, "nav-transcription"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownItem(app, "recordingPanel") != nullptr; }, 10000));
}

// While its recording is still transcribed, the transcript's delete button
// is held with the reason as its tooltip and the list's Delete key asks
// nothing; once the transcript is made it deletes.
TEST_F(RecordingRoadTest, TheDeleteButtonWaitsForTheTranscriptionAndSaysWhy) {
  // Two flags for a handshake with the backend's thread: processing says that the handler has been
  // reached, release lets it finish.
  std::atomic<bool> processing{false};
  std::atomic<bool> release{false};
  ASSERT_NO_FATAL_FAILURE((void)app.signIn([&](const std::string&) {
    transcribeUploads([&] {
      processing = true;
      // 4000 steps of 5 ms, so 20 s at most, in which the test looks at the held button. The limit
      // frees the backend's thread if the test stops early.
      for (int i = 0; i < 4000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
  }, {1280, 860}));
  ASSERT_NO_FATAL_FAILURE(openTranscription(app));
  recording_app::TranscriptionModel* model = recording_app::RecordingHub::shared().transcription();
  ASSERT_NO_FATAL_FAILURE(click("recordButton"));
  ASSERT_NO_FATAL_FAILURE(click("context-lecture"));
  ASSERT_NO_FATAL_FAILURE(click("contextStart"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->isRecording(); }, 5000)) << model->noticeText().toStdString();
  const std::string id = model->activeRecordingId().toStdString();
  microphone->current->push(1.0);
  ASSERT_NO_FATAL_FAILURE(click("stopButton"));
  // From here on the recording is uploaded and the server is at work, and it stays so until the
  // release.
  ASSERT_TRUE(QTest::qWaitFor([&] { return processing.load(); }, 30000)) << model->noticeText().toStdString();
  ASSERT_NO_FATAL_FAILURE(click(QString::fromStdString("transcript-" + id)));
  QQuickItem* remove = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (remove = item("deleteTranscript")) != nullptr; }, 10000));
  EXPECT_FALSE(remove->isEnabled());
  const QString reason = model->text("FEATURES.TRANSCRIPTIE.DELETE_WHILE_TRANSCRIBING");
  // The button carries its reason as a property, and the tooltip checked below has to show the
  // same words.
  EXPECT_EQ(remove->property("refusal").toString(), reason);
  // Hovered, the held button says why (in the tooltip the engine shares).
  QTest::mouseMove(harness->window(), remove->mapToScene(QPointF(remove->width() / 2, remove->height() / 2)).toPoint());
  EXPECT_TRUE(QTest::qWaitFor([&] {
    // The shared tooltip is not among the window's items, so the objects below the engine are
    // searched for a visible one with this text.
    for (QObject* tip : harness->engine().findChildren<QObject*>())
      if (tip->inherits("QQuickToolTip") && tip->property("visible").toBool() && tip->property("text").toString() == reason)
        return true;
    return false;
  }, 5000));
  screenshot("transcript-delete-while-transcribing");
  // The Delete key on the list holds as the button does: no question.
  ASSERT_NO_FATAL_FAILURE(click(QString::fromStdString("transcript-" + id)));
  QTest::keyClick(harness->window(), Qt::Key_Delete);
  // Waiting for something that must not appear needs a fixed pause; a poll would end at once and
  // prove nothing.
  harness->settle(300);
  EXPECT_EQ(item("deleteConfirm"), nullptr);
  // The model gives the same answer as the button, so the rule does not hang on the view alone.
  EXPECT_FALSE(model->mayDelete(QString::fromStdString(id)));

  release = true;
  // The model's own list of running transcriptions is the sign to wait for; the button follows it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->transcribingIds().isEmpty(); }, 30000));
  // Looked up again, because the view may have made the button anew when the transcript came in.
  ASSERT_TRUE(QTest::qWaitFor([&] { return (remove = item("deleteTranscript")) != nullptr && remove->isEnabled(); }, 10000));
  // With nothing in the way the reason is empty.
  EXPECT_EQ(remove->property("refusal").toString(), QString());
  ASSERT_NO_FATAL_FAILURE(click("deleteTranscript"));
  ASSERT_NO_FATAL_FAILURE(click("deleteConfirm"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item(QString::fromStdString("transcript-" + id)) == nullptr; }, 10000));
}

// The child of the test below, which starts it and kills it: records from
// the window, writing "<id> <bytes written>" to the home's "progress" file.
TEST(RecordingCrashChild, DISABLED_RecordsUntilKilled) {
  // The parent passes the data folder in this variable. A run that includes disabled tests but
  // lacks the variable skips this one and does not record for its full length.
  const char* home = std::getenv(kCrashHomeVariable);
  if (home == nullptr) GTEST_SKIP() << "run by the crash test";
  ViewFaultWatch faultWatch;
  corvane::testing::LoopbackServer models;
  testing::addLocalModelRoutes(models);
  auto microphone = std::make_shared<recording_app::SyntheticAudioInput::Shared>();
  // Set before the application is made, as the fixture does by the order of its members.
  recording_app::RecordingHub::setAudioInputFactory(recording_app::SyntheticAudioInput::factory(microphone));
  // The folder belongs to the parent and is not a temporary one of this process, since it has to
  // outlive the kill.
  testing::RoadApp app{home, models.baseUrl()};
  ASSERT_NO_FATAL_FAILURE((void)app.signIn([&](const std::string&) { allowTranscription(app.local()); }, {1280, 860}));
  ASSERT_NO_FATAL_FAILURE(openTranscription(app));
  recording_app::TranscriptionModel* model = recording_app::RecordingHub::shared().transcription();
  ASSERT_NO_FATAL_FAILURE(clickShown(app, "recordButton"));
  ASSERT_NO_FATAL_FAILURE(clickShown(app, "context-lecture"));
  ASSERT_NO_FATAL_FAILURE(clickShown(app, "contextStart"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->isRecording(); }, 5000));
  const std::string id = model->activeRecordingId().toStdString();
  const std::filesystem::path progress = std::filesystem::path(home) / "progress";
  for (int i = 0; i < 1200; ++i) {  // a minute at most
    // A tenth of a second of sound for about 10 ms of waiting, so the audio grows faster than real
    // time and the parent need not wait long.
    microphone->current->push(0.1);
    // Runs the event loop, so the recorder and the window go on working between the pushes.
    QTest::qWait(10);
    {
      // Written to a second file and renamed over the first, so the parent reads either the old
      // line or the new one and never half of one. The inner block closes the file before the
      // rename.
      std::ofstream out(progress.string() + ".part", std::ios::trunc);
      out << id << ' ' << model->recorder().byteCount() << '\n';
    }
    std::filesystem::rename(progress.string() + ".part", progress);
  }
  // Reached when the parent did not kill this process in time.
  FAIL() << "not killed";
}

// Runs this test program a second time as a child that records, kills the child and opens the
// application on the same folder. A real process is needed because SIGKILL runs no destructors and
// flushes nothing, which an object destroyed in this process could not imitate.
TEST(RecordingCrashRoadTest, AKilledRecordingIsListedAfterTheRestartAsRecoveredWithItsAudio) {
  corvane::testing::TempDir temp;
  const std::filesystem::path home = temp.path() / "home";
  std::filesystem::create_directories(home);
  const std::filesystem::path progress = home / "progress";
  const std::filesystem::path log = temp.path() / "child.log";
  // The environment of the child, made before the fork.
  std::vector<std::string> environment{std::string(kCrashHomeVariable) + "=" + home.string()};
  // The rest of the environment is handed on, without an older value of the same variable, so the
  // child sees the new one.
  for (char** e = environ; *e != nullptr; ++e)
    if (!std::string_view(*e).starts_with(kCrashHomeVariable)) environment.emplace_back(*e);
  std::vector<char*> envp;
  // These pointers lead into the strings above, so that vector may not change any more.
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The path of the running program itself, so the child is the same build.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=RecordingCrashChild.DISABLED_RecordsUntilKilled";
  std::string disabled = "--gtest_also_run_disabled_tests";
  // Both options are needed: the filter picks the one test, and the other lets a test with a
  // DISABLED_ name run.
  char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
  // The process has other threads by now, or may have, so the child keeps to plain system calls
  // until the exec. The strings, the arguments and the environment were made before for that
  // reason.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The descriptor itself closes at the exec. Its copies on 1 and 2 do not carry that flag, so
    // the output of the new program goes to the log.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    ::execve(self.c_str(), argv, envp.data());
    ::_exit(127);
  }
  // The child's output is not seen otherwise, so it is printed when the assertion below fails.
  const auto childLog = [&] {
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // Killed once it has written three seconds, in the middle of writing more.
  std::string id;
  std::uint64_t written = 0;
  bool alive = true;
  const bool recorded = QTest::qWaitFor([&] {
    int status = 0;
    // Asked without waiting. A child that ended by itself is collected here, and the flag then
    // ends the poll and prevents a second wait.
    if (::waitpid(child, &status, WNOHANG) == child) alive = false;
    std::ifstream in(progress);
    in >> id >> written;
    // Three seconds at 32000 bytes a second are 96000 bytes. The number comes from the child's own
    // count of what its recorder has written.
    return !alive || written >= 3 * 32000;
  }, 120000);
  ::kill(child, SIGKILL);
  int status = 0;
  // Waited for unless already collected. After this the child is gone and no longer has the
  // folder's files open.
  if (alive) ::waitpid(child, &status, 0);
  // The child has to have died by the signal. One that ended on its own would have closed its
  // recording in order, and there would be nothing to recover.
  ASSERT_TRUE(recorded && alive && WIFSIGNALED(status)) << childLog();
  // A half-read progress file would give something else than a recording's identifier.
  ASSERT_TRUE(recording::isRecordingID(id)) << id;

  ViewFaultWatch faultWatch;
  corvane::testing::LoopbackServer models;
  testing::addLocalModelRoutes(models);
  // The same folder as the child's, opened now that the child is dead, so two processes do not
  // work on it at once.
  testing::RoadApp app{home, models.baseUrl()};
  // Registered before the window is loaded, so the permission is there when the screen asks for
  // it.
  allowTranscription(app.local());
  // The session kept from before signs in by itself.
  app.harness = std::make_unique<testing::ViewHarness>();
  registerQmlModules(app.harness->engine());
  // The window is loaded directly and signIn is not called: that the account is still signed in is
  // part of what is tested.
  ASSERT_NE(app.harness->load(QUrl("qrc:/Corvane/Shell/Main.qml"),
                              {{"app", QVariant::fromValue(static_cast<QObject*>(app.get()))}}, {1280, 860}),
            nullptr);
  // The chat screens exist once the session has been taken up again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens() != nullptr; }, 20000));
  ASSERT_NO_FATAL_FAILURE(openTranscription(app));
  recording_app::TranscriptionModel* model = recording_app::RecordingHub::shared().transcription();
  QQuickItem* row = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (row = shownItem(app, QString::fromStdString("localRecording-" + id))) != nullptr; }, 10000));
  // Searched below the recording's own row, so the status is certain to be this recording's.
  QQuickItem* statusLine = testing::findItemBelow(row, [](QQuickItem* i) { return i->objectName() == "localRecordingStatus"; });
  ASSERT_NE(statusLine, nullptr);
  EXPECT_EQ(statusLine->property("text").toString(), model->text("DESKTOP_LOCAL_RECORDING.STATUS_RECOVERED"));
  ASSERT_EQ(model->local().size(), 1u);
  const recording::LocalRecording& recovered = model->local().front();
  EXPECT_EQ(recovered.id, id);
  // The recording is listed as closed, not as still running, although nobody stopped it; the
  // recovered flag beside it tells how that came about.
  EXPECT_EQ(recovered.status, recording::RecordingStatus::stopped);
  EXPECT_EQ(recovered.recovered, true);
  EXPECT_FALSE(recovered.lastError);
  // Every chunk written before the kill is there and opens.
  EXPECT_GE(recovered.byteCount, written);
  // The recording is recovered as it was and is not carried on.
  EXPECT_FALSE(model->isRecording());
}

}  // namespace
}  // namespace corvane::app
