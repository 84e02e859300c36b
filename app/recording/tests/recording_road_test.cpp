// The whole application offscreen on the embedded backend: a local account
// signed in, the transcription destination chosen in the sidebar, and a
// recording made with the recorder panel's buttons over a synthetic
// microphone, uploaded, transcribed by the scripted backend and listed as
// a transcript with its speakers.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "corvane/backend/document_value.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "recording/recording_hub.h"
#include "recording/synthetic_audio_input.h"
#include "shell/corvane_application.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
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

class RecordingRoadTest : public ::testing::Test {
 protected:
  RecordingRoadTest() { testing::addLocalModelRoutes(models); }
  ~RecordingRoadTest() override { recording_app::RecordingHub::setAudioInputFactory({}); }

  backend::LocalBackend& local() { return app.local(); }

  QQuickItem* item(const QString& name) {
    return testing::findItemBelow(harness->window()->contentItem(), [&](QQuickItem* candidate) {
      return candidate->objectName() == name && candidate->isVisible();
    });
  }

  void click(const QString& name) {
    QQuickItem* target = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (target = item(name)) != nullptr; }, 10000)) << name.toStdString();
    ASSERT_NO_FATAL_FAILURE(app.click(target));
    harness->settle(50);
  }

  ViewFaultWatch faultWatch;
  UiThreadPoster poster;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer models;
  std::shared_ptr<recording_app::SyntheticAudioInput::Shared> microphone =
      std::make_shared<recording_app::SyntheticAudioInput::Shared>();
  bool installed = [this] {
    recording_app::RecordingHub::setAudioInputFactory(recording_app::SyntheticAudioInput::factory(microphone));
    return true;
  }();
  testing::RoadApp app{temp.path(), models.baseUrl()};
  std::unique_ptr<testing::ViewHarness>& harness = app.harness;
};

TEST_F(RecordingRoadTest, ARecordingMadeInTheWindowBecomesATranscriptWithSpeakers) {
  const auto before = [this](const std::string&) {
    local().localFunctions().registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"geslotenModus", false}, {"transcriptionAllowed", true}, {"assistantsAllowed", true},
                                {"fileUploadAllowed", true}, {"supportAllowed", false}});
    });
    local().localFunctions().registerHandler("verwerkBestand", [this](const JSONValue& data, const backend::CallContext&) {
      const DocumentData transcription{
          {"rawSegments", DocumentValue(DocumentValue::Array{
                              DocumentValue(DocumentData{{"start", 0.0}, {"end", 2.0}, {"speaker", "A"}, {"text", "Goedemorgen."}}),
                              DocumentValue(DocumentData{{"start", 2.0}, {"end", 3.0}, {"speaker", "B"}, {"text", "Dag juf."}})})}};
      local().database().commit(backend::WriteBatch().setMerge(
          backend::DocumentPath("bestanden/" + data.string("fileId").value_or("")),
          DocumentData{{"status", "afgerond"}, {"transcription", DocumentValue(transcription)}}));
      return JSONValue::object({{"ok", true}});
    });
  };
  ASSERT_NO_FATAL_FAILURE((void)app.signIn(before, {1280, 860}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return recording_app::RecordingHub::shared().transcription() != nullptr; }, 20000));
  recording_app::TranscriptionModel* model = recording_app::RecordingHub::shared().transcription();

  // The first start's welcome sheet goes first.
  harness->settle(300);
  if (QTest::qWaitFor([&] { return item("onboardingClose") != nullptr; }, 3000)) {
    ASSERT_NO_FATAL_FAILURE(click("onboardingClose"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("onboardingClose") == nullptr; }, 5000));
  }
  ASSERT_NO_FATAL_FAILURE(click("nav-transcription"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("recordingPanel") != nullptr; }, 10000))
      << "destination " << app.workspace->property("destination").toString().toStdString();
  ASSERT_NO_FATAL_FAILURE(click("recordButton"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->isRecording(); }, 5000)) << model->noticeText().toStdString();
  const std::string id = model->activeRecordingId().toStdString();
  ASSERT_NE(microphone->current, nullptr);
  microphone->current->push(1.0);
  ASSERT_NO_FATAL_FAILURE(click("pauseButton"));
  EXPECT_TRUE(model->isPaused());
  microphone->current->push(1.0);  // not recorded
  ASSERT_NO_FATAL_FAILURE(click("pauseButton"));
  microphone->current->push(1.0);
  ASSERT_TRUE(item("recordingElapsed") != nullptr);
  ASSERT_NO_FATAL_FAILURE(click("recordButton"));
  EXPECT_FALSE(model->isRecording());

  // Uploaded, transcribed and listed through the history listener.
  QQuickItem* row = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    row = item(QString::fromStdString("transcript-" + id));
    return row != nullptr && row->property("text").toString().contains(QStringLiteral("Goedemorgen"));
  }, 30000)) << model->noticeText().toStdString();
  const auto segments = model->segmentsOf(QString::fromStdString(id));
  ASSERT_EQ(segments.size(), 2);
  EXPECT_EQ(segments[1].toMap()["speaker"].toString(), QStringLiteral("Spreker B"));
  // The local copy is gone once the transcript is saved.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->local().empty(); }, 10000));
  EXPECT_EQ(item(QString::fromStdString("localRecording-" + id)), nullptr);
}

}  // namespace
}  // namespace corvane::app
