// The adapters between the chat page and the real composer model, and the
// progress line's sentence for a live run.
#include <gtest/gtest.h>

#include "chatscreen/chat_run_adapters.h"
#include "workspace/follow_up_queue.h"
#include "chatscreen/tests/manual_scheduler.h"
#include "composer/composer_model.h"
#include "composer/tests/composer_fakes.h"

namespace corvane::chatscreen {
namespace {

using composer::fakes::waitFor;

// ---- The progress line's sentence --------------------------------------------------

struct StatusCase {
  // Also the test's name, through the generator that ends the instantiation below, so it must be
  // unique and use only letters, digits and underscores.
  const char* name;
  std::vector<agent::AgentTodo> todos;
  chatrun::LiveRun::Phase phase;
  std::vector<std::string> tools;
  std::string expected;
  // googletest uses this to print the parameter; without it a failure would show the struct as raw
  // bytes.
  friend void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }
};

class LiveStatusTextTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(LiveStatusTextTest, FirstRuleThatAppliesGivesTheText) {
  const auto& c = GetParam();
  const TextLookup keys = [](std::string_view key) { return "[" + std::string(key) + "]"; };
  EXPECT_EQ(liveStatusText(c.todos, c.phase, c.tools, keys), c.expected);
}

using Phase = chatrun::LiveRun::Phase;
using Todo = agent::AgentTodo;

// At 90 characters a title still fits. The next one has 85 + 6 = 91 characters in 85 + 12 = 97
// bytes; its expected result is 85 + 4 = 89 characters and the ellipsis, 90 in all. A cut after 89
// bytes would keep only two of the six accented letters and fail the case.
const std::string k90(90, 'a');
// 91 characters, the last ones two bytes each: cut after 89 of them.
const std::string k91 = std::string(85, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";

INSTANTIATE_TEST_SUITE_P(
    Rules, LiveStatusTextTest,
    ::testing::Values(
        StatusCase{"TodoInProgress", {{"Plan", Todo::Status::completed}, {"Schrijven", Todo::Status::inProgress}},
                   Phase::tools, {"write_file"}, "Schrijven"},
        StatusCase{"TodoOfNinetyStays", {{k90, Todo::Status::inProgress}}, Phase::generating, {}, k90},
        StatusCase{"LongerTodoIsCutByCharacters", {{k91, Todo::Status::inProgress}}, Phase::generating, {},
                   std::string(85, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" + "…"},
        StatusCase{"PendingTodosDoNotCount", {{"Later", Todo::Status::pending}}, Phase::preparing, {},
                   "[PENDING_MESSAGE.PREPARING]"},
        StatusCase{"Generating", {}, Phase::generating, {}, "[PENDING_MESSAGE.GENERATING]"},
        StatusCase{"Thinking", {}, Phase::thinking, {}, "[MESSAGE.MODEL_IS_THINKING]"},
        StatusCase{"ImagesBeforeEverythingElse", {}, Phase::tools, {"run_local_command", "generate_images"},
                   "[PENDING_MESSAGE.CREATING_IMAGE]"},
        StatusCase{"Quiz", {}, Phase::tools, {"generate_quiz"}, "[PENDING_MESSAGE.CREATING_QUIZ]"},
        StatusCase{"Documents", {}, Phase::tools, {"search_documents"}, "[PENDING_MESSAGE.SEARCHING_DOCUMENTS]"},
        StatusCase{"Pages", {}, Phase::tools, {"render_local_document"}, "[PENDING_MESSAGE.VIEWING_PAGES]"},
        StatusCase{"EditDocument", {}, Phase::tools, {"edit_local_document"}, "[PENDING_MESSAGE.CREATING_DOCUMENT]"},
        StatusCase{"Command", {}, Phase::tools, {"run_local_command"}, "[PENDING_MESSAGE.WORKING_IN_FOLDER]"},
        StatusCase{"OtherTools", {}, Phase::tools, {"write_file"}, "[PENDING_MESSAGE.USING_TOOLS]"}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- A refused prompt on the real composer ----------------------------------------

class RefusingRun final : public ChatRunPort {
 public:
  // Answers inside the call instead of later. A controller that emptied its composer only after
  // this call would wipe the put-back, and the tests can check the composer as soon as submit
  // returns.
  void submit(ComposerSubmission submission, const std::string&, const chatmodel::DesktopModel&,
              const std::optional<std::string>&, std::function<void(bool)> done) override {
    submitted.push_back(std::move(submission));
    done(accept);
  }
  void regenerate(const std::string&, const std::string&, const chatmodel::DesktopModel&,
                  const std::optional<std::string>&) override {}
  void recoverRun(const std::string&, const std::string&, bool, const chatmodel::DesktopModel&,
                  const std::optional<std::string>&, std::vector<std::string>) override {}
  bool isRunning(const std::string&) const override { return false; }
  void markPreparing(const std::string&) override {}
  void dropUncertain(const std::string&) override {}
  bool steer(const std::string&, const std::string&) override { return false; }
  void stop(const std::string&, const std::string&) override {}
  void enterPlanMode(const std::string&) override {}
  void setNotice(const std::string&) override {}
  void setLastError(const std::string&) override {}

  // Refuses until a test sets it; it is read on each submit, so one fake covers a refusal and then
  // an acceptance.
  bool accept = false;
  std::vector<ComposerSubmission> submitted;
};

// A chat with a model and little else: no folders, no stored goal, no workflow reply. Without the
// model, submit would stop at its first check and nothing would reach the run.
class PlainContext final : public ChatPageContext {
 public:
  std::optional<chatmodel::DesktopModel> model(const std::string&) const override {
    return chatmodel::DesktopModel::local("qwen3:8b");
  }
  core::JSONValue chatToolSettings() const override { return core::JSONValue(); }
  bool lastMessageAwaitsWorkflowReply() const override { return false; }
  std::optional<std::string> projectPrimaryFolder(const std::string&) const override { return std::nullopt; }
  std::optional<std::string> chatWorkingDirectory() const override { return std::nullopt; }
  std::optional<std::string> defaultRoot() const override { return std::nullopt; }
  bool setGoal(const std::string&, const std::string&) override { return false; }
  void reloadLocal() override {}
  std::string text(const std::string& key) const override { return key; }
};

class ComposerPortTest : public ::testing::Test {
 protected:
  ComposerPortTest() : composer(store, drafts, std::string("chat-1")), port(composer) {}

  // An attachment whose upload has finished, and a passage comment.
  void fill() {
    ASSERT_FALSE(composer.addFiles({"/data/verslag.pdf"}, false));
    store.finish("verslag.pdf", true);
    // The result may reach the model later, so the test waits for it; the size is tested first
    // because the lambda then indexes the list.
    ASSERT_TRUE(waitFor([&] { return composer.attachments().size() == 1 && composer.attachments()[0]->uploaded(); }));
    // The outer spaces tell two routes apart: submit trims them, while content moved from port to
    // port keeps them.
    composer.setText(QStringLiteral("  Vat dit samen  "));
    chatmodel::ChatTextAnnotation annotation;
    annotation.sourceMessageId = "m-1";
    annotation.sourceContent = "Dit is een zin.";
    annotation.text = "een zin";
    annotation.start = 5;
    annotation.comment = "waarom?";
    composer.addAnnotation(annotation);
  }

  // Members are built in this order: store and drafts before the composer that gets them, the
  // composer before its port, the scheduler before the queue. Reordering them would pass on an
  // object that is not built yet.
  composer::fakes::FakeAttachmentStore store;
  composer::fakes::FakeDraftStore drafts;
  composer::ComposerModel composer;
  ComposerModelPort port;
  testing::ManualScheduler scheduler;
  FollowUpQueue followUps{scheduler};
  PlainContext context;
  RefusingRun run;
};

TEST_F(ComposerPortTest, ARefusedPromptComesBackWithItsAttachmentAndCommentWithoutANewUpload) {
  // A failed ASSERT inside fill only leaves fill; this wrapper ends the test as well.
  ASSERT_NO_FATAL_FAILURE(fill());
  SubmissionController controller("chat-1", context, port, run, followUps);
  // The refusal arrives within this call: the composer is emptied and then filled again by the
  // put-back before submit returns.
  controller.submit();

  ASSERT_EQ(run.submitted.size(), 1u);
  EXPECT_EQ(run.submitted[0].text, "Vat dit samen");
  ASSERT_EQ(run.submitted[0].attachments.size(), 1u);
  EXPECT_EQ(run.submitted[0].attachments[0].string("fileId"), std::optional<std::string>("file-verslag"));
  // Back as it was sent: the text, the uploaded attachment and the comment.
  EXPECT_EQ(composer.textValue(), "Vat dit samen");
  ASSERT_EQ(composer.attachments().size(), 1u);
  ASSERT_TRUE(composer.attachments()[0]->uploaded());
  EXPECT_EQ(composer.attachments()[0]->uploaded()->id, "file-verslag");
  ASSERT_EQ(composer.annotations().size(), 1u);
  EXPECT_EQ(composer.annotations()[0].text, "een zin");
  EXPECT_EQ(composer.annotations()[0].comment, "waarom?");
  // Emptying the composer for the hand-over must not delete the uploaded file, and the put-back
  // must not upload it again.
  EXPECT_EQ(store.waiting(), 0);
  EXPECT_TRUE(store.discarded().empty());
  // And it can be sent again as it is.
  run.accept = true;
  controller.submit();
  ASSERT_EQ(run.submitted.size(), 2u);
  // A put-back followed by a second submit has to give the run the same attachments and
  // annotations.
  EXPECT_EQ(run.submitted[1].attachments, run.submitted[0].attachments);
  EXPECT_EQ(run.submitted[1].textAnnotations, run.submitted[0].textAnnotations);
}

TEST_F(ComposerPortTest, ARefusedPromptGetsItsRepeatDocumentsBack) {
  composer::CloudFileRecord first{"r-1", "toets-a.pdf", "Toets A.pdf", "bestanden/", "application/pdf"};
  composer::CloudFileRecord second{"r-2", "toets-b.pdf", "Toets B.pdf", "bestanden/", "application/pdf"};
  composer.repeatDocumentsChosen({first, second});
  composer.setText(QStringLiteral("Geef per toets de cijfers"));
  SubmissionController controller("chat-1", context, port, run, followUps);
  controller.submit();

  ASSERT_EQ(run.submitted.size(), 1u);
  // Only the second field of each record travels in the submission, so the put-back has to get
  // from those names back to the whole records.
  EXPECT_EQ(run.submitted[0].repeatDocuments, (std::vector<std::string>{"toets-a.pdf", "toets-b.pdf"}));
  // The same two records, in their order, ready to send again.
  EXPECT_EQ(composer.repeatDocumentRecords(), (std::vector<composer::CloudFileRecord>{first, second}));
  EXPECT_EQ(composer.textValue(), "Geef per toets de cijfers");
  run.accept = true;
  controller.submit();
  ASSERT_EQ(run.submitted.size(), 2u);
  EXPECT_EQ(run.submitted[1].repeatDocuments, run.submitted[0].repeatDocuments);
  EXPECT_TRUE(composer.repeatDocumentRecords().empty());
}

TEST_F(ComposerPortTest, AnAcceptedPromptEmptiesTheComposerAndLeavesTheSentFileStored) {
  ASSERT_NO_FATAL_FAILURE(fill());
  run.accept = true;
  SubmissionController controller("chat-1", context, port, run, followUps);
  controller.submit();
  ASSERT_EQ(run.submitted.size(), 1u);
  // submit emptied the composer before the hand-over, and the callback leaves it alone when the
  // prompt is accepted.
  EXPECT_TRUE(composer.textValue().empty());
  EXPECT_TRUE(composer.attachments().empty());
  EXPECT_TRUE(composer.annotations().empty());
  // The file belongs to the message now: nothing is deleted.
  EXPECT_TRUE(store.discarded().empty());
}

TEST_F(ComposerPortTest, APromptMovedToAnotherComposerKeepsItsFiles) {
  ASSERT_NO_FATAL_FAILURE(fill());
  composer::ComposerModel chat(store, drafts, std::string("chat-2"));
  ComposerModelPort chatPort(chat);
  const ComposerContent moved = port.content();
  // Has to come before setContent: the content holds only payloads, and the port needs what the
  // first one knows of the files to turn them back into attachments. otherPort below skips this
  // step and gets the text but no file.
  chatPort.learnFrom(port);
  chatPort.setContent(moved);
  EXPECT_EQ(chat.textValue(), "  Vat dit samen  ");
  ASSERT_EQ(chat.attachments().size(), 1u);
  ASSERT_TRUE(chat.attachments()[0]->uploaded());
  EXPECT_EQ(chat.attachments()[0]->uploaded()->id, "file-verslag");
  EXPECT_EQ(chat.annotations().size(), 1u);
  EXPECT_EQ(chatPort.content().attachments, moved.attachments);
  EXPECT_EQ(store.waiting(), 0);
  // Without what the first port knew, a payload alone brings no file back.
  composer::ComposerModel other(store, drafts, std::string("chat-3"));
  ComposerModelPort otherPort(other);
  otherPort.setContent(moved);
  EXPECT_TRUE(other.attachments().empty());
  EXPECT_EQ(other.textValue(), "  Vat dit samen  ");
}

TEST_F(ComposerPortTest, ABareTextContentReplacesWhatTheComposerHeld) {
  composer.setText(QStringLiteral("oud"));
  ComposerContent content;
  content.text = "nieuw";
  // The new text takes the place of the old one and is not added to it.
  port.setContent(content);
  EXPECT_EQ(composer.textValue(), "nieuw");
  EXPECT_EQ(port.content().text, "nieuw");
  // submit empties the composer in this same way, with a default-built content.
  port.setContent({});
  EXPECT_TRUE(composer.textValue().empty());
}

// ---- The bridge before the window is put together ----------------------------------

TEST(WorkspaceRunBridge, DoesNothingUntilAttached) {
  // While unattached, the bridge answers both questions with false and refuses the submission.
  WorkspaceRunBridge bridge;
  EXPECT_FALSE(bridge.offlineMode());
  EXPECT_FALSE(bridge.isRunning("chat-1"));
  workspace::ChatRunner::Submission submission;
  submission.text = "Hallo";
  submission.chatId = "chat-1";
  EXPECT_FALSE(bridge.submit(submission));
  // These calls return nothing to check; the test passes when they come back without crashing.
  bridge.runDidEnd("chat-1", true);
  bridge.trackerStart("m-1", "chat-1", std::nullopt);
  bridge.trackerFinish("chat-1", "m-1", chatrun::TrackerEnd::done);
  bridge.stop("chat-1", "user");
}

}  // namespace
}  // namespace corvane::chatscreen
