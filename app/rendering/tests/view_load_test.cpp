/*
 * Loads QML views into a test harness with real models behind them and checks that they come up,
 * follow changes and raise no QML warnings. The modules must be registered with the harness's
 * engine before a view is loaded. Models are created ahead of the harness and so outlive the view,
 * which holds plain pointers to them. The warning collector also comes first, to catch what is
 * reported during loading.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "rendering/read_aloud_player.h"
#include "rendering/workflow_steps_model.h"
#include "shell/qml_registration.h"
#include "testing/view_harness.h"

namespace corvane::rendering {
namespace {

// A speech engine without sound that keeps the text it was last given. Since stop() leaves that
// text alone, isSpeaking() stays true after a stop; a range report has to be sent by the test
// itself.
class SilentSpeech : public SpeechEngine {
 public:
  std::vector<SpeechVoice> voices() override { return {}; }
  void say(const QString& text, const std::optional<SpeechVoice>&) override { said = text; }
  void pause() override {}
  void resume() override {}
  void stop() override {}
  bool isSpeaking() const override { return !said.isEmpty(); }
  QString said;
};

TEST(ViewLoading, WorkflowStepsView) {
  WorkflowStepsModel model;
  chatmodel::WorkflowStepInfo first, second;
  first.id = "0-start";
  first.label = "Start";
  first.type = "start";
  first.message = "Collected the **question**.";
  second.id = "1-llm";
  second.label = "Write the summary";
  second.type = "llm";
  second.isHitl = true;
  model.setSteps({first, second}, true);
  app::testing::WarningCollector warnings;
  app::testing::ViewHarness harness;
  app::registerQmlModules(harness.engine());
  ASSERT_NE(harness.load(QUrl("qrc:/Corvane/Rendering/WorkflowStepsView.qml"),
                         {{"steps", QVariant::fromValue<QObject*>(&model)}}, {600, 300}),
            nullptr)
      << harness.errors().join("\n").toStdString();
  // The view is already up, so the changed flag and the expanding run its bindings again, and
  // settling gives late warnings time to appear before they are counted.
  model.setSteps({first, second}, false);
  model.toggleExpanded();
  harness.settle(100);
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST(ViewLoading, ReadAloudSheetSpeaksThePreparedText) {
  SilentSpeech speech;
  ReadAloudPlayer player(speech);
  {
    app::testing::WarningCollector warnings;
    app::testing::ViewHarness harness;
    app::registerQmlModules(harness.engine());
    ASSERT_NE(harness.load(QUrl("qrc:/Corvane/Rendering/ReadAloudSheet.qml"),
                           {{"player", QVariant::fromValue<QObject*>(&player)},
                            {"markdown", "# Title\n\nHalf is $\\frac{1}{2}$."},
                            {"title", "Read aloud"}, {"pauseText", "Pause"}, {"resumeText", "Resume"},
                            {"cancelText", "Cancel"}},
                           {560, 400}),
              nullptr)
        << harness.errors().join("\n").toStdString();
    // Loading alone starts the speech, with the markup taken out: the heading mark is dropped, the
    // blank line becomes one line break, and the formula is spoken as 1/2.
    EXPECT_EQ(speech.said, "Title\nHalf is 1/2.");
    EXPECT_TRUE(player.speaking());
    // Position and length in the spoken text: "Title" fills 0 to 4 and the line break is 5, so 6
    // with length 4 covers "Half".
    speech.onRange(6, 4);
    harness.settle(50);
    auto* text = harness.find("spokenText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->property("text").toString().contains("Half"));
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
  }
  EXPECT_FALSE(player.speaking());  // closing the sheet stops the speech
}

}  // namespace
}  // namespace corvane::rendering

namespace corvane::rendering {
namespace {

TEST(ViewLoading, MessageExportSheet) {
  app::testing::WarningCollector warnings;
  app::testing::ViewHarness harness;
  app::registerQmlModules(harness.engine());
  QObject* root = harness.load(QUrl("qrc:/Corvane/Rendering/MessageExportSheet.qml"), {{"format", "pdf"}}, {440, 300});
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  // The signal is declared in QML, so there is no C++ member to point to and the string form is
  // needed.
  QSignalSpy chosen(root, SIGNAL(exportChosen(bool)));
  auto* caption = harness.find("headersCaption");
  ASSERT_NE(caption, nullptr);
  const QString withHeaders = caption->property("text").toString();
  auto* model = root->property("model").value<QObject*>();
  ASSERT_NE(model, nullptr);
  // Changed through the sheet's own model, as the view would do it. The caption has to follow at
  // once through its binding, and the export signal must then carry the same false.
  model->setProperty("includeHeaders", false);
  EXPECT_NE(caption->property("text").toString(), withHeaders);
  QMetaObject::invokeMethod(harness.find("exportButton"), "clicked");
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_FALSE(chosen[0][0].toBool());
  harness.screenshot("export-sheet");
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::rendering
