/*
 * Checks the field maps that are written to a chat message's record at the points of its life:
 * creation, start of a run, failure and the storing of generated images. Each test builds an input
 * or a ChatRunJob, calls one pure builder and compares keys or values. Whole key sets are compared
 * where an extra or missing field matters, because a key that is present overwrites stored data
 * and an absent one leaves it alone in a merge.
 */
#include "chatrun/message_fields.h"

#include <gtest/gtest.h>

namespace corvane::chatrun {
namespace {

using backend::DocumentData;
using backend::DocumentValue;

// Reduces a map to its keys, so a field that slips in or drops out fails the test whatever its
// value.
std::set<std::string> keysOf(const DocumentData& data) {
  std::set<std::string> keys;
  for (const auto& [key, value] : data) keys.insert(key);
  return keys;
}

TEST(MessageFields, PlainPromptHasTheSeventeenKeysAndItsChat) {
  const auto submission = ComposerSubmission::plainText("Hallo");
  const auto model = chatmodel::DesktopModel::local("qwen3:8b");
  // The input holds pointers to submission and model, so both must outlive each call that uses it.
  NewMessageInput input{"chat-1", "msg-1", &submission, &model, "", "Wees behulpzaam.", std::nullopt, std::nullopt,
                        false, backend::DocumentReference{"(default)", "chats/chat-1"}};
  const auto cloud = newMessageFields(input);
  const std::set<std::string> seventeen{"id", "prompt", "type", "label", "modelIdentifier", "assistentId",
                                        "response", "annotations", "beelden", "status", "isFirstPrompt",
                                        "geschiedenis", "systeemPrompt", "versies", "attachments",
                                        "internetUrls", "currentTools"};
  // Online, the record points to its chat with a document reference under "chat"; offline, the
  // same input gives a plain "chatId" instead. A record never gets both here.
  auto withChat = seventeen;
  withChat.insert("chat");
  EXPECT_EQ(keysOf(cloud), withChat);
  EXPECT_EQ(cloud.at("status"), DocumentValue("streaming"));
  EXPECT_EQ(cloud.at("type"), DocumentValue("tekst"));
  EXPECT_EQ(cloud.at("isFirstPrompt"), DocumentValue(false));

  input.offline = true;
  auto withChatId = seventeen;
  withChatId.insert("chatId");
  EXPECT_EQ(keysOf(newMessageFields(input)), withChatId);
}

TEST(MessageFields, RepeatDocumentsMakeARepetitionRecord) {
  auto submission = ComposerSubmission::plainText("Vat samen");
  // Filling repeatDocuments is what turns the prompt into a repetition; its response then starts
  // as an empty array, not as text, since each document gets its own answer.
  submission.repeatDocuments = {"a.pdf"};
  submission.fileNames = {"a.pdf"};
  const auto model = chatmodel::DesktopModel::local("m");
  const auto fields = newMessageFields({"c", "m", &submission, &model, "", "", "wf", std::nullopt, true, std::nullopt});
  EXPECT_EQ(fields.at("type"), DocumentValue("herhaler"));
  EXPECT_EQ(fields.at("response"), DocumentValue(DocumentValue::Array{}));
  EXPECT_EQ(fields.at("herhalingsType"), DocumentValue("documenten"));
  EXPECT_TRUE(fields.contains("bestandsNamen"));
  EXPECT_EQ(fields.at("workflowId"), DocumentValue("wf"));
  // No version was given with the workflow id, so the key is left out and not written as null.
  EXPECT_FALSE(fields.contains("workflowVersion"));
}

TEST(MessageFields, RecoveringRunKeepsItsProgress) {
  ChatRunJob job;
  job.messageId = "m";
  job.model = chatmodel::DesktopModel::local("qwen3:8b");
  EXPECT_TRUE(runStartFields(job).contains("agentSteps"));
  // The plan is present with a null value, which overwrites an earlier plan when the fields are
  // written; leaving the key out would not.
  EXPECT_EQ(runStartFields(job).at("agentPlan"), DocumentValue(nullptr));
  // A recovering run continues work already recorded, so agentSteps and agentPlan must be missing
  // from its start fields, or they would wipe that progress.
  job.recover = true;
  const auto keys = keysOf(runStartFields(job));
  EXPECT_EQ(keys, (std::set<std::string>{"id", "status", "modelIdentifier", "label", "currentTools", "statusMessage"}));
}

TEST(MessageFields, FailureKeepsARecoveredAnswer) {
  ChatRunJob job;
  job.messageId = "m";
  EXPECT_EQ(failureFields(job, "kapot").at("response"), DocumentValue("kapot"));
  // With an answer recovered from before, the error text no longer takes the response; the status
  // still becomes error, so the failure stays visible.
  job.recoveryResponse = "eerder antwoord";
  EXPECT_EQ(failureFields(job, "kapot").at("response"), DocumentValue("eerder antwoord"));
  EXPECT_EQ(failureFields(job, "kapot").at("status"), DocumentValue("error"));
}

TEST(MessageFields, AgentMemoryHasItsFourKeys) {
  const auto memory = agentMemoryValue("thread", "cp", "msg");
  EXPECT_EQ(memory, DocumentValue(DocumentValue::Map{{"threadId", "thread"},
                                                      {"activeCheckpointId", "cp"},
                                                      {"activeChatberichtId", "msg"},
                                                      {"memoryMode", "sqlite-deep-agent"}}));
}

}  // namespace
}  // namespace corvane::chatrun

namespace corvane::chatrun {
namespace {

TEST(GeneratedImageFields, NoteEachStoredImageAndOnlyTheModelGiven) {
  // Without images there is nothing to record, even when a model is given, and the caller gets no
  // map at all.
  EXPECT_EQ(generatedImageFields("m", {}, "x", "X"), std::nullopt);
  const auto plain = generatedImageFields("m", {"a", "b"}, std::nullopt, std::nullopt);
  ASSERT_TRUE(plain);
  // Three fields and no more: with no model given, none may be written for it. Each image name is
  // stored with the "bestanden/" prefix, so "a" becomes "bestanden/a".
  EXPECT_EQ(plain->size(), 3u);
  EXPECT_EQ(plain->at("beelden"), backend::DocumentValue(backend::DocumentValue::Array{
                                      backend::DocumentValue("bestanden/a"), backend::DocumentValue("bestanden/b")}));
  EXPECT_EQ(plain->at("type"), backend::DocumentValue("beeld"));
  EXPECT_EQ(generatedImageFields("m", {"a"}, "x", "X")->at("beeldLabel"), backend::DocumentValue("X"));
}

}  // namespace
}  // namespace corvane::chatrun
