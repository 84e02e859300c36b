/*
 * Checks how an existing message is answered again. Its attachments and text are rebuilt into a
 * submission, a preview reply decides whether regenerating is allowed, and jobs are then made to
 * regenerate, recover or continue the run. In closed mode the old message stays as it is and a
 * copy takes the new answer. The remaining tests guard the endings: a stopped or declined run must
 * keep its stopped state, whatever arrives later.
 */
#include <gtest/gtest.h>

#include "chatrun/regeneration.h"
#include "chatrun/run_finishing.h"

namespace corvane::chatrun {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

struct ImagePathCase {
  const char* name;
  JSONValue attachment;
  std::optional<std::string> path;
};

class AttachmentImagePathTest : public ::testing::TestWithParam<ImagePathCase> {};

// An attachment is an image by its type or by its file extension in any case, so "foto.JPG" of
// type "file" counts and "a.pdf" does not. Without a storage path there is nothing to load, and no
// path is given.
TEST_P(AttachmentImagePathTest, GivesTheStoragePathOfImagesOnly) {
  EXPECT_EQ(attachmentImagePath(GetParam().attachment), GetParam().path);
}

// The name is joined to the storage path with exactly one slash: "u/files" and "a.png" give
// "u/files/a.png", and "u/" gives no double slash. A path that already ends in the name is kept,
// so "u/a.png" does not become "u/a.png/a.png", and an empty name adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttachmentImagePathTest,
    ::testing::Values(
        ImagePathCase{"ImageTypeJoinsTheName",
                      JSONValue::object({{"type", "image"}, {"fileName", "a.png"}, {"storagePath", "u/files"}}),
                      "u/files/a.png"},
        ImagePathCase{"UpperCaseExtensionCounts",
                      JSONValue::object({{"type", "file"}, {"fileName", "foto.JPG"}, {"storagePath", "u/"}}),
                      "u/foto.JPG"},
        ImagePathCase{"PathEndingInTheName",
                      JSONValue::object({{"type", "image"}, {"fileName", "a.png"}, {"storagePath", "u/a.png"}}),
                      "u/a.png"},
        ImagePathCase{"EmptyNameKeepsThePath",
                      JSONValue::object({{"type", "image"}, {"fileName", ""}, {"storagePath", "u/x"}}), "u/x"},
        ImagePathCase{"DocumentIsNoImage",
                      JSONValue::object({{"type", "file"}, {"fileName", "a.pdf"}, {"storagePath", "u"}}),
                      std::nullopt},
        ImagePathCase{"NoStoragePath", JSONValue::object({{"type", "image"}, {"fileName", "a.png"}}), std::nullopt},
        ImagePathCase{"NotAMap", JSONValue("a.png"), std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(RebuildImagePaths, DropsRepeatsAndKeepsTenAtMost) {
  chatmodel::ChatMessage message;
  for (int i = 0; i < 12; ++i) {
    message.attachments.push_back(JSONValue::object(
        {{"type", "image"}, {"fileName", std::to_string(i) + ".png"}, {"storagePath", "u"}}));
  }
  // The same path as the first attachment, so thirteen candidates hold twelve different ones. The
  // repeat must not use up a place: the ten kept are 0 to 9.
  message.imagePaths = {"u/0.png"};
  const auto paths = rebuildImagePaths(message);
  ASSERT_EQ(paths.size(), 10u);
  EXPECT_EQ(paths.front(), "u/0.png");
  EXPECT_EQ(paths.back(), "u/9.png");
  // Every attachment map stays in the submission.
  EXPECT_EQ(rebuiltSubmission(message, JSONValue::object()).attachments.size(), 12u);
}

struct PreviewCase {
  const char* name;
  JSONValue answer;
  bool allowed;
  std::optional<std::string> refusal;
  bool immutable;
};

class RegenerationPreviewTest : public ::testing::TestWithParam<PreviewCase> {};

// Regenerating goes on unless success is the boolean false, so a reply without that key allows it.
// The refusal text is separate from the decision: a message that is the number 3 still refuses,
// but gives no text.
TEST_P(RegenerationPreviewTest, OnlyAFalseSuccessRefuses) {
  const auto preview = judgeRegenerationPreview(GetParam().answer);
  EXPECT_EQ(preview.allowed, GetParam().allowed);
  EXPECT_EQ(preview.refusal, GetParam().refusal);
  EXPECT_EQ(preview.immutableMessages, GetParam().immutable);
}

// The closed mode flag is as strict as success: the boolean true sets it, and the text "true" does
// not.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegenerationPreviewTest,
    ::testing::Values(
        PreviewCase{"NoSuccessGoesOn", JSONValue::object(), true, std::nullopt, false},
        PreviewCase{"FalseWithMessage", JSONValue::object({{"success", false}, {"message", "Nee"}}), false, "Nee", false},
        PreviewCase{"FalseWithoutText", JSONValue::object({{"success", false}, {"message", 3}}), false, std::nullopt,
                    false},
        PreviewCase{"ClosedMode",
                    JSONValue::object({{"success", true},
                                       {"data", JSONValue::object({{"immutableChatberichten", true}})}}),
                    true, std::nullopt, true},
        PreviewCase{"OnlyTrueIsImmutable",
                    JSONValue::object({{"data", JSONValue::object({{"immutableChatberichten", "true"}})}}), true,
                    std::nullopt, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ClosedModeCopy, DropsIdentityAndRunMetadataAndPointsBack) {
  // The old record mixes fields to drop, fields to reset and one unknown field, "custom", so each
  // kind of treatment can be seen.
  DocumentData old{{"id", "old"},       {"prompt", "Vraag"},         {"response", "Oud"},
                   {"deepAgent", DocumentValue(DocumentData{})},     {"agentPlan", DocumentValue(DocumentData{})},
                   {"stopReason", "user"}, {"bronGebruik", DocumentValue(DocumentValue::Array{})},
                   {"versies", DocumentValue(DocumentValue::Array{DocumentValue(DocumentData{})})},
                   {"_fl_meta_", DocumentValue(DocumentData{})}, {"vervaltOp", 5}, {"custom", "blijft"}};
  chatmodel::DesktopModel model = chatmodel::DesktopModel::local("m");
  model.label = "M";
  const auto copy = closedModeCopy(old, "new", "old", "regenerate_with_model", model);
  // These describe the old run or the old record itself. Carried along, they would tie the new
  // message to a checkpoint, plan or stop reason that is not its own.
  for (const char* gone : {"deepAgent", "agentPlan", "stopReason", "bronGebruik", "_fl_meta_", "vervaltOp"}) {
    EXPECT_FALSE(copy.contains(gone)) << gone;
  }
  EXPECT_EQ(copy.at("id"), DocumentValue("new"));
  EXPECT_EQ(copy.at("prompt"), DocumentValue("Vraag"));
  // A field the copy knows nothing about is passed on, so new fields survive without a change
  // here.
  EXPECT_EQ(copy.at("custom"), DocumentValue("blijft"));
  EXPECT_EQ(copy.at("response"), DocumentValue(""));
  EXPECT_EQ(copy.at("status"), DocumentValue("streaming"));
  EXPECT_EQ(copy.at("label"), DocumentValue("M"));
  // The old message keeps its own history; the copy begins with an empty list.
  EXPECT_EQ(copy.at("versies"), DocumentValue(DocumentValue::Array{}));
  EXPECT_EQ(copy.at("immutableInClosedMode"), DocumentValue(true));
  // The link back to the source and the action are stored on the copy, since the old record is not
  // changed.
  EXPECT_EQ(copy.at("regeneratedFromChatberichtId"), DocumentValue("old"));
  EXPECT_EQ(copy.at("regenerationAction"), DocumentValue("regenerate_with_model"));
}

TEST(RegenerationJobs, CarryTheActionCheckpointAndSource) {
  chatmodel::ChatMessage message;
  message.id = "m1";
  message.prompt = "Vraag";
  message.response = "Half";
  message.modelIdentifier = "a";
  // The second value is the checkpoint the old answer started from and the third the one it ended
  // with; the jobs below must pick the right one.
  message.deepAgent = agent::CheckpointMetadata{"t", "in-1", "out-1", "r", "a", "deep-agent", "afgerond"};
  const auto same = regenerationJob("c", message, "m1", false, chatmodel::DesktopModel::local("a"), std::nullopt,
                                    rebuiltSubmission(message, JSONValue::object()));
  EXPECT_EQ(same.action, "regenerate");
  // Regenerating starts again from the input checkpoint. Starting from "out-1" would leave the old
  // answer in the agent's memory.
  EXPECT_EQ(same.inputCheckpointId, "in-1");
  EXPECT_EQ(same.regenerateFrom, "m1");
  EXPECT_EQ(same.prompt, "Vraag");
  EXPECT_FALSE(same.resume || same.recover);
  const auto other = regenerationJob("c", message, "new", false, chatmodel::DesktopModel::local("b"), std::nullopt, {});
  // The action follows from comparing models: the message was answered by "a", so asking "b" makes
  // it a regeneration with another model. The message id passed in, here "new", is the record that
  // gets the answer.
  EXPECT_EQ(other.action, "regenerate_with_model");
  EXPECT_EQ(other.messageId, "new");

  const auto recovery =
      recoveryJob("c", message, true, chatmodel::DesktopModel::local("a"), "/w", {"call-1"}, rebuiltSubmission(message, {}));
  // Recovering and resuming are separate routes, and a job takes one of them: recovery picks up an
  // interrupted run on the same message id.
  EXPECT_TRUE(recovery.recover);
  EXPECT_FALSE(recovery.resume);
  EXPECT_TRUE(recovery.offline);
  EXPECT_EQ(recovery.messageId, "m1");
  EXPECT_EQ(recovery.acceptUncertain, std::vector<std::string>{"call-1"});
  // The partial answer travels with the job, so that a failing recovery can put it back in place
  // of an error text.
  EXPECT_EQ(recovery.recoveryResponse, "Half");
  EXPECT_EQ(recovery.inputCheckpointId, "in-1");
  message.response.clear();
  // An empty answer is passed as none, not as an empty string, because there is nothing to put
  // back.
  EXPECT_EQ(recoveryJob("c", message, false, {}, std::nullopt, {}, {}).recoveryResponse, std::nullopt);
}

TEST(KeptStopped, ALateEndingNeverReplacesTheStoppedStatusOrText) {
  FinishingPlan plan;
  plan.outcome = FinishOutcome::completed;
  // The plan is that of a run that finished normally after the user had already stopped it.
  plan.writes.push_back(DocumentData{{"id", "m"}, {"status", "afgerond"}, {"response", "Later"}, {"toolUse", 1}});
  plan.notification = "DESKTOP_NOTIFICATIONS.COMPLETED";
  plan.refreshTitle = true;
  plan.runDidEnd = true;
  plan.tracker = TrackerEnd::done;
  const auto kept = keptStopped(plan);
  ASSERT_EQ(kept.writes.size(), 1u);
  // The write is edited, not dropped: the status is turned into "gestopt" and the later text is
  // removed, while other fields such as toolUse are still saved.
  EXPECT_EQ(kept.writes[0].at("status"), DocumentValue("gestopt"));
  EXPECT_FALSE(kept.writes[0].contains("response"));
  EXPECT_TRUE(kept.writes[0].contains("toolUse"));
  EXPECT_EQ(kept.outcome, FinishOutcome::stoppedWithResult);
  // A stopped run ends quietly: no notification, no new title, and its tracker is removed where it
  // would have been shown as done.
  EXPECT_EQ(kept.notification, std::nullopt);
  EXPECT_FALSE(kept.refreshTitle);
  EXPECT_EQ(kept.runDidEnd, false);
  EXPECT_EQ(kept.tracker, TrackerEnd::removed);
}

}  // namespace
}  // namespace corvane::chatrun

namespace corvane::chatrun {
namespace {

TEST(StepLimit, AllowingMoreStepsContinuesTheSameRecordFromTheOffer) {
  ChatRunJob parked;
  parked.chatId = "c";
  parked.messageId = "m";
  parked.prompt = "Vraag";
  parked.recover = true;
  parked.folder = "/w";
  // The approval names the checkpoint to go on from, the new limit and how often more steps were
  // allowed before; the job counts this one too, so 2 becomes 3.
  const auto continued = continuedJob(parked, agent::RecursionApproval{"cp-9", 400, 400, 2});
  // The prompt is emptied because the question is already in the checkpoint; sending it again
  // would ask it twice.
  EXPECT_EQ(continued.prompt, "");
  EXPECT_TRUE(continued.resume);
  // The parked job was itself a recovery. Continuing must clear that flag, so that resume is the
  // only route left.
  EXPECT_FALSE(continued.recover);
  EXPECT_EQ(continued.checkpointId, "cp-9");
  EXPECT_EQ(continued.recursionLimit, 400);
  EXPECT_EQ(continued.recursionApprovalCount, 3);
  EXPECT_EQ(continued.messageId, "m");
  EXPECT_EQ(continued.folder, "/w");
}

TEST(StepLimit, DecliningReplacesThePartialAnswerAndMarksTheCheckpointStopped) {
  const auto fields = declinedFields("m", agent::CheckpointMetadata{"t", "in", "out", "r", "x", "deep-agent", "streaming"},
                                     "Gestopt voordat de taak af was.");
  EXPECT_EQ(fields.at("response"), DocumentValue("Gestopt voordat de taak af was."));
  EXPECT_EQ(fields.at("status"), DocumentValue("gestopt"));
  // The checkpoint's own status changes together with the record's, from "streaming" to "gestopt",
  // while its ids stay, so the place where the run stopped is still known.
  EXPECT_EQ(fields.at("deepAgent").mapValue()->at("status"), DocumentValue("gestopt"));
  EXPECT_EQ(fields.at("deepAgent").mapValue()->at("outputCheckpointId"), DocumentValue("out"));
}

}  // namespace
}  // namespace corvane::chatrun

namespace corvane::chatrun {
namespace {

TEST(RebuildImageName, IsTheDisplayNameOfTheLastComponent) {
  // A leading UUID and its dash are cut from the last path component. A trailing slash is ignored,
  // so "u/files/a.png/" still gives "a.png", and a path without any component comes back
  // unchanged.
  EXPECT_EQ(rebuildImageName("u/files/0123abcd-0000-4000-8000-000000000000-foto.png"), "foto.png");
  EXPECT_EQ(rebuildImageName("u/files/a.png/"), "a.png");
  EXPECT_EQ(rebuildImageName("a.png"), "a.png");
  EXPECT_EQ(rebuildImageName("///"), "///");
}

}  // namespace
}  // namespace corvane::chatrun
