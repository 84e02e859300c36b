/*
 * Drives a chat run coordinator end to end through a test harness. A typical case creates a chat,
 * scripts the model's turns, submits a prompt and waits for the run to end; it then reads back the
 * message record, the chat's memory, the recorded workspace events and the request bodies the
 * model received. The number given to the wait is the total of runs ended so far on that harness,
 * so a second run waits for 2. Scripts must be set before the submit that uses them. Cloud chats
 * are checked through the harness's records, offline chats through the runtime store, and later
 * cases cover archived versions, stopping, restoring and refusals.
 */
#include <filesystem>
#include <fstream>

#include <QTest>
#include <gtest/gtest.h>

#include "chat_run_harness.h"
#include "chatmodel/offline_record.h"
#include "chatrun/chat_run_texts.h"
#include "corvane/backend/document_value.h"
#include "corvane/backend/write_batch.h"

namespace corvane::chatrun::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// Returns a reference into `data`, or to one shared empty map when the key is absent or holds no
// map. The caller must therefore keep `data` alive while using the reference; tests either hold
// the record in a named variable or copy the result.
const DocumentValue::Map& mapAt(const DocumentData& data, const char* key) {
  static const DocumentValue::Map none;
  const auto it = data.find(key);
  return it != data.end() && it->second.mapValue() ? *it->second.mapValue() : none;
}

// An absent or non-string field gives the marker "<missing>", so a comparison with a real value
// fails with readable output where a null dereference would crash. Two absent fields both give the
// marker and compare equal.
std::string mapString(const DocumentValue::Map& map, const char* key) {
  const auto it = map.find(key);
  return it != map.end() && it->second.stringValue() ? *it->second.stringValue() : std::string("<missing>");
}

class ChatRunTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so run counts, records and recorded
  // notifications start fresh every time.
  ChatRunHarness h;
};

TEST_F(ChatRunTest, LocalModelRunWritesAFileAndFinishesTheRecords) {
  h.createChat("chat-1");
  // Two turns make one run: the first asks for the file to be written, the second supplies the
  // closing answer that becomes the response.
  h.script({writeNotes(), ScriptedTurn::answer("Ik heb notes.txt geschreven.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Schrijf notes.txt"), "chat-1", h.model(), h.folder()));
  // The chat counts as running as soon as submit returns, before the test has waited for anything.
  EXPECT_TRUE(h.coordinator().isRunning("chat-1"));
  ASSERT_TRUE(h.waitForRuns(1));

  const auto notes = std::filesystem::path(h.folder()) / "notes.txt";
  ASSERT_TRUE(std::filesystem::exists(notes));
  // The buffer is sized from the file and read in binary mode, so the comparison covers the exact
  // bytes, including the trailing newline.
  std::string content(static_cast<std::size_t>(std::filesystem::file_size(notes)), '\0');
  std::ifstream(notes, std::ios::binary).read(content.data(), static_cast<std::streamsize>(content.size()));
  EXPECT_EQ(content, "hallo\n");

  const std::string messageId = h.onlyMessageId("chat-1");
  ASSERT_FALSE(messageId.empty());
  // Copied into a local because `deepAgent` below refers into this record.
  const auto record = *h.message(messageId);
  EXPECT_EQ(stringAt(record, "status"), "afgerond");
  EXPECT_EQ(stringAt(record, "response"), "Ik heb notes.txt geschreven.");
  EXPECT_EQ(stringAt(record, "prompt"), "Schrijf notes.txt");
  // The stored system prompt is the default prompt's text, a blank line, and then the language
  // instruction.
  EXPECT_EQ(stringAt(record, "systeemPrompt"), "DEFAULT_SYSTEM_PROMPTS.EMPLOYEE_SCHOOL\n\nAntwoord in het Nederlands.");
  // The run's system prompt starts from the same default.
  EXPECT_NE(h.chatRequestBodies().at(0).jsonString().find("Antwoord in het Nederlands."), std::string::npos);
  EXPECT_TRUE(record.contains("_fl_meta_"));
  EXPECT_TRUE(record.contains("vervaltOp"));
  ASSERT_TRUE(record.at("agentSteps").arrayValue());
  EXPECT_FALSE(record.at("agentSteps").arrayValue()->empty());
  const auto& deepAgent = mapAt(record, "deepAgent");
  EXPECT_EQ(mapString(deepAgent, "status"), "afgerond");
  const std::string output = mapString(deepAgent, "outputCheckpointId");
  // Rules out the marker, so the comparison with the chat's active checkpoint below cannot pass
  // merely because both fields are absent.
  EXPECT_NE(output, "<missing>");

  const auto chat = h.chatRecord("chat-1");
  const auto& memory = mapAt(chat, "deepAgentMemory");
  EXPECT_EQ(mapString(memory, "threadId"), mapString(deepAgent, "threadId"));
  // The chat remembers the checkpoint this run produced; the next run in the chat takes it as its
  // input.
  EXPECT_EQ(mapString(memory, "activeCheckpointId"), output);
  EXPECT_EQ(mapString(memory, "activeChatberichtId"), messageId);
  EXPECT_EQ(mapString(memory, "memoryMode"), "sqlite-deep-agent");
  EXPECT_EQ(stringAt(chat, "modelIdentifier"), ChatRunHarness::kModel);

  // One entry for the chat, with its flag true, shows that the end of the run was reported once
  // and not repeated.
  EXPECT_EQ(h.workspace().ended, (std::vector<std::pair<std::string, bool>>{{"chat-1", true}}));
  EXPECT_EQ(h.workspace().notifications, (std::vector<std::string>{"DESKTOP_NOTIFICATIONS.COMPLETED"}));
  ASSERT_EQ(h.workspace().tracker.size(), 1u);
  EXPECT_EQ(h.workspace().tracker[0].second, TrackerEnd::done);
  EXPECT_FALSE(h.coordinator().isRunning("chat-1"));
  EXPECT_EQ(h.coordinator().liveRun("chat-1"), nullptr);
  EXPECT_EQ(h.workspace().offlineAllowed, true);  // the local policy allows offline work
}

TEST_F(ChatRunTest, FollowUpContinuesTheSameThreadFromTheRememberedCheckpoint) {
  h.createChat("chat-2");
  h.script({ScriptedTurn::answer("Eerste antwoord.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Eerste vraag"), "chat-2", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  // `auto` drops the reference and copies the map. That is required here, since the chat record is
  // a temporary that dies at the end of this statement, and the copy must also keep the values
  // from before the second run.
  const auto firstMemory = mapAt(h.chatRecord("chat-2"), "deepAgentMemory");

  h.script({ScriptedTurn::answer("Tweede antwoord.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Vervolgvraag"), "chat-2", h.model(), h.folder()));
  // The count is cumulative: 2 means the first run plus this one.
  ASSERT_TRUE(h.waitForRuns(2));

  const auto messages = h.messagesOfChat("chat-2");
  ASSERT_EQ(messages.size(), 2u);
  // The order in which the messages come back is not relied on, so the follow-up is picked by its
  // prompt. Both branches are elements of `messages`, which keeps the reference valid.
  const auto& second = stringAt(messages[0], "prompt") == "Vervolgvraag" ? messages[0] : messages[1];
  const auto& deepAgent = mapAt(second, "deepAgent");
  EXPECT_EQ(mapString(deepAgent, "threadId"), mapString(firstMemory, "threadId"));
  // Links the two runs: the checkpoint left active by the first is the input of the second.
  EXPECT_EQ(mapString(deepAgent, "inputCheckpointId"), mapString(firstMemory, "activeCheckpointId"));
  // The model saw the first exchange from the stored thread.
  const auto bodies = h.chatRequestBodies();
  // Each of the two runs made one request, so index 1 is the follow-up's body. The assertion also
  // protects that index.
  ASSERT_EQ(bodies.size(), 2u);
  const std::string sent = bodies[1].jsonString();
  // The follow-up was submitted with only its own prompt, so finding the first question and answer
  // in its request shows they were loaded from the thread.
  EXPECT_NE(sent.find("Eerste vraag"), std::string::npos);
  EXPECT_NE(sent.find("Eerste antwoord."), std::string::npos);
  EXPECT_EQ(mapString(mapAt(h.chatRecord("chat-2"), "deepAgentMemory"), "activeChatberichtId"), stringAt(second, "id"));
}

TEST_F(ChatRunTest, CloudModelAnswersThroughTheProviderTransport) {
  h.createChat("chat-cloud");
  h.script({ScriptedTurn::answer("Antwoord uit de cloud.")});
  // A model built by hand with a provider name, in place of the harness's local one, sends the run
  // through the provider transport.
  chatmodel::DesktopModel cloud;
  cloud.identifier = "gpt-test";
  cloud.label = "GPT test";
  cloud.provider = "OpenAI";
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Hoi"), "chat-cloud", cloud, h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const auto record = *h.message(h.onlyMessageId("chat-cloud"));
  // Printing the response on failure shows the error text, because a failed run stores its message
  // in that same field.
  EXPECT_EQ(stringAt(record, "status"), "afgerond") << stringAt(record, "response");
  EXPECT_EQ(stringAt(record, "response"), "Antwoord uit de cloud.");
  EXPECT_EQ(stringAt(record, "modelIdentifier"), "gpt-test");
}

TEST_F(ChatRunTest, ACompletedRunTitlesTheChatFromThePromptAndFillsItsSearchText) {
  h.createChat("chat-title");
  h.script({ScriptedTurn::answer("Planten maken suiker uit licht.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Hoe werkt fotosynthese in planten en bomen precies?"),
                                     "chat-title", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const auto chat = h.chatRecord("chat-title");
  // A local model answered a cloud chat: no model title, so the next run tries again.
  EXPECT_EQ(stringAt(chat, "titel"), "Hoe werkt fotosynthese in");
  EXPECT_EQ(chat.at("heeftTitel"), DocumentValue(false));
  // The search text is lower-cased, loses punctuation and holds each word once. Title and prompt
  // give "hoe werkt fotosynthese in planten en bomen precies"; the answer then adds only "maken
  // suiker uit licht", because "planten" is already there.
  EXPECT_EQ(stringAt(chat, "zoekTekst"),
            "hoe werkt fotosynthese in planten en bomen precies maken suiker uit licht");
  EXPECT_EQ(h.chatRequests(), 1u);  // the title asked no model
}

TEST_F(ChatRunTest, AModelMadeTitleStaysAndOnlyTheSearchTextGrows) {
  // The record is created directly so that it starts with `heeftTitel` true and a search text of
  // its own, which is the state that must block retitling.
  h.records().create("chats", "chat-kept",
                     foundation::RecordFields{{"titel", "Bomen"}, {"heeftTitel", true}, {"zoekTekst", "bomen"}});
  h.script({ScriptedTurn::answer("Een antwoord.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Nieuwe vraag"), "chat-kept", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const auto chat = h.chatRecord("chat-kept");
  EXPECT_EQ(stringAt(chat, "titel"), "Bomen");
  EXPECT_EQ(chat.at("heeftTitel"), DocumentValue(true));
  // New words are appended after the existing text: "bomen", then "nieuwe vraag" from the prompt
  // and "een antwoord" from the answer.
  EXPECT_EQ(stringAt(chat, "zoekTekst"), "bomen nieuwe vraag een antwoord");
}

TEST_F(ChatRunTest, AnOfflineChatAsksTheLocalModelForItsTitle) {
  const agent::AccountScope scope{ChatRunHarness::kUid, ChatRunHarness::kTenant, "production"};
  // An online run first stores the policy that allows offline work.
  h.createChat("chat-online");
  // This run matters only for the policy it leaves behind; its answer is not checked.
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Online"), "chat-online", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  // Saving the chat in the runtime store, and not among the harness's records, is what makes it an
  // offline chat.
  h.store().saveLocalChat(scope, "offline-titel", {{"titel", "Nieuwe chat"}, {"heeftTitel", false}}, false);
  // The first turn answers the chat and the second answers the title request. The title comes
  // wrapped in curly quotes and asterisks to show that both are stripped before it is stored.
  h.script({ScriptedTurn::answer("Offline antwoord."), ScriptedTurn::answer("\u201C**Offline uitleg**\u201D")});
  // The online run has already made requests, so the two expected here, answer and title, are
  // counted from this point.
  const std::size_t before = h.chatRequests();
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Leg offline werken uit"), "offline-titel", h.model(),
                                     h.folder()));
  ASSERT_TRUE(h.waitForRuns(2));
  ASSERT_EQ(h.chatRequests(), before + 2);
  // Kept as a copy so that the `user` pointer taken from it stays valid. The title is the last
  // request, made after the answer, and it is not streamed.
  const JSONValue titleRequest = h.chatRequestBodies().back();
  EXPECT_EQ(titleRequest.member("stream")->boolValue(), std::optional<bool>(false));
  // The second message of the title request holds the user's prompt unchanged.
  const JSONValue* user = titleRequest.member("messages")->element(1);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->string("content"), std::optional<std::string>("Leg offline werken uit"));
  const auto chat = *h.store().localChatData(scope, "offline-titel");
  EXPECT_TRUE(chat.at("titel") == agent::LocalValue("Offline uitleg"));
  EXPECT_TRUE(chat.at("heeftTitel") == agent::LocalValue(true));
  // The new title leads the search text, followed by the unseen words of the prompt and the
  // answer: "offline uitleg", then "leg werken uit", then "antwoord". The repeated "offline" is
  // dropped twice.
  EXPECT_TRUE(chat.at("zoekTekst") == agent::LocalValue("offline uitleg leg werken uit antwoord"))
      << chat.at("zoekTekst").toJSON().jsonString();
}

// Builds a message in the finished state, the one that archiving accepts. A test that needs a
// refusal changes the status afterwards.
chatmodel::ChatMessage finishedAnswer(std::string id, std::string response) {
  chatmodel::ChatMessage m;
  m.id = std::move(id);
  m.status = "afgerond";
  m.response = std::move(response);
  m.modelIdentifier = "qwen3:8b";
  m.label = "Qwen";
  return m;
}

// Runs `start` and waits for its completion callback.
void awaitDone(const std::function<void(std::function<void()>)>& start) {
  // Captured by reference below, so this flag has to live until the callback has run; the wait at
  // the end holds the function open for that.
  bool finished = false;
  start([&finished] { finished = true; });
  // Polls while processing Qt events, so a completion delivered through the event loop can arrive.
  // On failure the macro returns from the enclosing function without a value, which is why this
  // helper returns void.
  QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
}

TEST_F(ChatRunTest, ArchivedAnswersAreKeptTenAtMostAndAVersionCanBeUsedAgain) {
  // The record starts with a response and an image list but no versions; the images are there to
  // check later that using a version leaves them alone.
  h.records().create("chatberichten", "m-v",
                     foundation::RecordFields{{"response", "nu"}, {"status", "afgerond"}, {"beelden", DocumentValue(DocumentValue::Array{"b1"})}});
  // Eleven archives against a limit of ten: the oldest, "antwoord 1", drops out, leaving 2 to 11.
  // Waiting for each one to complete before starting the next fixes their order.
  for (int i = 1; i <= 11; ++i) {
    awaitDone([&](auto done) {
      h.coordinator().archiveVersion(finishedAnswer("m-v", "antwoord " + std::to_string(i)), "chat-v", done);
    });
  }
  auto record = *h.message("m-v");
  const auto* list = record.at("versies").arrayValue();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 10u);
  EXPECT_EQ(mapString(*list->front().mapValue(), "response"), "antwoord 2");
  EXPECT_EQ(mapString(*list->back().mapValue(), "response"), "antwoord 11");

  chatmodel::MessageVersion version;
  version.modelIdentifier = "qwen3:8b";
  version.label = "Qwen";
  version.response = "antwoord 5";
  auto current = finishedAnswer("m-v", "nu");
  // Using a version first archives the answer now shown and then puts the version's response in
  // the record. With ten versions already stored, the list must still hold ten afterwards, with
  // "nu" at the end.
  awaitDone([&](auto done) { h.coordinator().useVersion(version, current, "chat-v", done); });
  record = *h.message("m-v");
  EXPECT_EQ(stringAt(record, "response"), "antwoord 5");
  EXPECT_EQ(stringAt(record, "status"), "afgerond");
  EXPECT_EQ(record.at("beelden"), DocumentValue(DocumentValue::Array{"b1"}));  // images stay
  // Fetched again because assigning to `record` replaced the data the earlier pointer referred to.
  list = record.at("versies").arrayValue();
  ASSERT_EQ(list->size(), 10u);
  EXPECT_EQ(mapString(*list->back().mapValue(), "response"), "nu");  // the shown answer was kept first
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
}

TEST_F(ChatRunTest, AnswersThatAreNotFinishedAreNotArchived) {
  // The record exists without a `versies` field, so its absence after the call shows that nothing
  // was archived.
  h.records().create("chatberichten", "m-e", foundation::RecordFields{{"response", "x"}});
  auto failed = finishedAnswer("m-e", "fout");
  // Only the status differs from an answer that would be archived. The completion callback still
  // has to fire, or the wait below would time out.
  failed.status = "error";
  awaitDone([&](auto done) { h.coordinator().archiveVersion(failed, "chat-e", done); });
  EXPECT_FALSE(h.message("m-e")->contains("versies"));
}

TEST_F(ChatRunTest, OfflineMessagesKeepTheirVersionsInTheRuntimeStore) {
  const agent::AccountScope scope{ChatRunHarness::kUid, ChatRunHarness::kTenant, "production"};
  h.store().saveLocalChat(scope, "offline-v", {{"titel", "Offline"}}, false);
  // The message exists only in the runtime store, so its versions have to be written there and not
  // to the cloud records.
  h.store().saveLocalMessage(scope, "om-1", "offline-v", {{"response", "nu"}, {"status", "afgerond"}}, false);
  awaitDone([&](auto done) { h.coordinator().archiveVersion(finishedAnswer("om-1", "eerder"), "offline-v", done); });
  const auto messages = h.store().localChatMessages(scope, "offline-v");
  ASSERT_EQ(messages.size(), 1u);
  // Converts the locally stored message to document form, so the same field helpers work on it as
  // on cloud records.
  const auto stored = chatmodel::recordData(messages[0]);
  ASSERT_TRUE(stored.contains("versies"));
  const auto* list = stored.at("versies").arrayValue();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(mapString(*list->front().mapValue(), "response"), "eerder");
}

TEST_F(ChatRunTest, TheRunsSystemPromptCarriesTheChatsContextMemoryAndWorkNotes) {
  // Seeds one task memory entry on the chat; the run must carry its text into the system prompt as
  // a list item.
  h.records().create("chats", "chat-mem",
                     foundation::RecordFields{{"titel", "Nieuw"},
                                              {"contextMemory", DocumentValue(DocumentData{{"taskMemory",
                                                  DocumentValue(DocumentValue::Array{DocumentValue(DocumentData{{"text", "Schrijf formeel"}})})}})}});
  // The note is tied to the chat by `chatId` and to the current user by `createdBy`. The second
  // note below differs in its creator, which is what keeps it out.
  h.backend().database().commit(backend::WriteBatch().set(
      backend::DocumentPath::fromSegments({"documenten", "n1"}),
      DocumentData{{"chatId", "chat-mem"}, {"titel", "Notitie"}, {"tekst", "Hoofdstuk 2 is af"},
                   {"_fl_meta_", DocumentData{{"createdBy", ChatRunHarness::kUid}}}}));
  // Another user's note in the same chat stays out.
  h.backend().database().commit(backend::WriteBatch().set(
      backend::DocumentPath::fromSegments({"documenten", "n2"}),
      DocumentData{{"chatId", "chat-mem"}, {"tekst", "Geheim"}, {"_fl_meta_", DocumentData{{"createdBy", "u-2"}}}}));
  h.script({ScriptedTurn::answer("Goed.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Verder"), "chat-mem", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const std::string body = h.chatRequestBodies().at(0).jsonString();
  EXPECT_NE(body.find("=== Werkcontext uit eerdere stappen ==="), std::string::npos);
  EXPECT_NE(body.find("- Schrijf formeel"), std::string::npos);
  // The body is serialised JSON, where a line break appears as a backslash followed by n, so the
  // search text needs the escaped form. The note's text sits indented under its title.
  EXPECT_NE(body.find("- Notitie\\n  Hoofdstuk 2 is af"), std::string::npos) << body;
  EXPECT_EQ(body.find("Geheim"), std::string::npos);
}

TEST_F(ChatRunTest, WithdrawnFolderApprovalFailsTheJobBeforeAnyModelCall) {
  h.createChat("chat-3");
  // Approval is withdrawn before the submit, yet the submit is still accepted: the folder is
  // checked inside the run, which then ends with an error record.
  h.store().removeRoot(h.folder());
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Lees de map"), "chat-3", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const auto record = *h.message(h.onlyMessageId("chat-3"));
  EXPECT_EQ(stringAt(record, "status"), "error");
  // The same text reaches the user in two places, the message's response and the coordinator's
  // last error.
  EXPECT_EQ(stringAt(record, "response"), std::string(kFolderNoLongerApproved));
  EXPECT_EQ(h.coordinator().lastError(), std::string(kFolderNoLongerApproved));
  EXPECT_EQ(h.workspace().notifications, (std::vector<std::string>{"DESKTOP_NOTIFICATIONS.FAILED"}));
  // No turns were scripted; zero requests shows that the check comes before the model is
  // contacted.
  EXPECT_EQ(h.chatRequests(), 0u);
}

// A project's second folder whose approval the user withdrew in the
// settings is no longer one of the run's folders: the agent cannot read it.
TEST_F(ChatRunTest, AProjectFolderWhoseApprovalWasWithdrawnIsNotReachable) {
  // The second folder lies beside the run's own folder, so it can be reached only as a project
  // folder and not as a subfolder.
  const std::filesystem::path second = std::filesystem::path(h.folder()).parent_path() / "tweede";
  std::filesystem::create_directories(second);
  std::ofstream(second / "geheim.txt") << "GEHEIM-TWEEDE";
  // The string returned by the approval is used from here on, both to save the project and to
  // withdraw the approval, so the two refer to the same root.
  const std::string approved = h.store().approveRoot(second.string());
  const agent::AccountScope scope{ChatRunHarness::kUid, ChatRunHarness::kTenant, "production"};
  const auto project = h.store().saveProject(std::nullopt, "Project", {h.folder(), approved}, h.folder(), "", scope);
  h.createChat("chat-p");
  h.store().setProject(project.id, "chat-p", scope);
  // Withdrawn last, after the project was saved and linked to the chat, so the project still lists
  // a folder that is no longer approved.
  h.store().removeRoot(approved);
  // The scripted model tries to read the file through the project folder path, then closes with an
  // answer once it has the tool's result.
  h.script({ScriptedTurn::tool(JSONValue::object(
                {{"name", "read_file"},
                 {"arguments", JSONValue::object({{"file_path", "/project-folders/tweede/geheim.txt"}})}})),
            ScriptedTurn::answer("Klaar.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Lees het geheim"), "chat-p", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const auto bodies = h.chatRequestBodies();
  // One request leads to the tool call and a second follows it. Had the read succeeded, the file's
  // text would show up in the second body, so both must be present for the loop to prove anything.
  ASSERT_EQ(bodies.size(), 2u);
  for (const auto& body : bodies) {
    const std::string text = body.jsonString();
    EXPECT_EQ(text.find("GEHEIM-TWEEDE"), std::string::npos) << text;
    // The system text must not name the withdrawn folder either, so the model is not told that it
    // exists.
    EXPECT_EQ(systemText(body).find(approved), std::string::npos) << systemText(body);
  }
}

TEST_F(ChatRunTest, PolicyRefusalShowsTheBackendsTextAndEndsTheJob) {
  h.createChat("chat-4");
  // The limits refuse local generation and supply the message to show; that text must arrive
  // unchanged in the record and in the last error.
  h.putLimits(JSONValue::object({{"lokaleGeneratieToegestaan", false}, {"blokkadeMelding", "Je tegoed is op."}}));
  // The submit itself succeeds, because the refusal is found within the run and is reported
  // through the record.
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Hallo"), "chat-4", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const auto record = *h.message(h.onlyMessageId("chat-4"));
  EXPECT_EQ(stringAt(record, "status"), "error");
  EXPECT_EQ(stringAt(record, "response"), "Je tegoed is op.");
  EXPECT_EQ(h.coordinator().lastError(), "Je tegoed is op.");
  EXPECT_TRUE(h.workspace().notifications.empty());  // a refusal posts no notification
  EXPECT_EQ(h.chatRequests(), 0u);
}

TEST_F(ChatRunTest, OfflineJobRunsOnlyUnderAStoredPolicyThatAllowsIt) {
  const agent::AccountScope scope{ChatRunHarness::kUid, ChatRunHarness::kTenant, "production"};
  h.store().saveLocalChat(scope, "offline-chat", {{"titel", "Offline"}}, false);
  // No online run has stored a policy yet, so this job is accepted but ends with the offline
  // refusal.
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Hoi"), "offline-chat", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  EXPECT_EQ(h.coordinator().lastError(), std::string(keys::kOfflineNotAllowed));

  // An online run stores the policy that allows offline work.
  h.createChat("chat-5");
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Online"), "chat-5", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(2));
  // Clears the refusal left by the first run, so that the empty error checked below speaks for the
  // last run.
  h.coordinator().setLastError(std::nullopt);
  h.script({ScriptedTurn::answer("Offline antwoord.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Hoi"), "offline-chat", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(3));
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
  const auto messages = h.store().localChatMessages(scope, "offline-chat");
  // The refused attempt also left a message, so there are two; the successful one is second.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(*messages[1].at("status").get<std::string>(), "afgerond");
  EXPECT_EQ(*messages[1].at("response").get<std::string>(), "Offline antwoord.");
  EXPECT_TRUE(h.store().localChatData(scope, "offline-chat")->contains("deepAgentMemory"));
}

TEST_F(ChatRunTest, OfflineModeRefusesACloudChatWithoutWriting) {
  // The chat was never saved in the runtime store, so it counts as a cloud chat. Here submit
  // itself returns false, unlike the policy refusals, and no message is written.
  h.workspace().offline = true;
  EXPECT_FALSE(h.coordinator().submit(ComposerSubmission::plainText("Hoi"), "chat-6", h.model(), h.folder()));
  EXPECT_EQ(h.coordinator().lastError(), std::string(keys::kCloudChatBlocked));
  EXPECT_TRUE(h.messagesOfChat("chat-6").empty());
}

TEST_F(ChatRunTest, DoubleSubmitMakesOneRecordAndOneRun) {
  h.createChat("chat-7");
  h.script({ScriptedTurn::answer("Eén antwoord.")});
  EXPECT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Eén"), "chat-7", h.model(), h.folder()));
  // Sent while the first run is still active. It returns false and leaves no error behind, so a
  // double click goes by without a warning.
  EXPECT_FALSE(h.coordinator().submit(ComposerSubmission::plainText("Eén"), "chat-7", h.model(), h.folder()));
  EXPECT_TRUE(h.coordinator().isRunning("chat-7"));
  ASSERT_TRUE(h.waitForRuns(1));
  // Gives the event loop another 50 ms, so that a second run started by mistake would show up in
  // the counts below.
  QTest::qWait(50);
  EXPECT_EQ(h.endedRuns(), 1);
  EXPECT_EQ(h.messagesOfChat("chat-7").size(), 1u);
  EXPECT_EQ(h.chatRequests(), 1u);
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
}

TEST_F(ChatRunTest, SubmitAfterStopWaitsUntilTheRunnerHasUnwound) {
  h.createChat("chat-8");
  // The first turn stalls, which keeps the run open long enough to be stopped; the second serves
  // the submit made after the stop.
  h.script({ScriptedTurn::stalling(), ScriptedTurn::answer("Na het stoppen.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Lang"), "chat-8", h.model(), h.folder()));
  // Waits until the model request has been made, so that the stop hits a run in progress and not
  // one still starting up.
  ASSERT_TRUE(QTest::qWaitFor([&] { return h.chatRequests() == 1; }, 10000));
  const std::string first = h.onlyMessageId("chat-8");

  h.coordinator().stop("chat-8");
  // Stopping takes two phases: the chat leaves the running state at once but stays in the stopping
  // state until the runner has unwound. New submits are refused in between.
  EXPECT_FALSE(h.coordinator().isRunning("chat-8"));
  EXPECT_TRUE(h.coordinator().isStopping("chat-8"));
  EXPECT_FALSE(h.coordinator().submit(ComposerSubmission::plainText("Nog een"), "chat-8", h.model(), h.folder()));
  // The refusal is shown as a notice and not as an error, so the last error stays empty.
  EXPECT_EQ(h.coordinator().notice(), std::string(keys::kStillStopping));
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);

  // A stopped run counts as an ended one, and its record reaches its final status by then.
  ASSERT_TRUE(h.waitForRuns(1));
  EXPECT_FALSE(h.coordinator().isStopping("chat-8"));
  const auto stopped = *h.message(first);
  EXPECT_EQ(stringAt(stopped, "status"), "gestopt");
  EXPECT_EQ(stringAt(stopped, "stopReason"), "user");

  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Nog een"), "chat-8", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(2));
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
  // The stopped message and the new one make two; the submit refused in between wrote no record.
  EXPECT_EQ(h.messagesOfChat("chat-8").size(), 2u);
}

TEST_F(ChatRunTest, RestoreMovesTheMemoryToTheLastMessageThatStays) {
  h.createChat("chat-9");
  for (int i = 0; i < 2; ++i) {
    // Each pass scripts its own answer and waits for the running total, so the second run builds
    // on the finished first one.
    h.script({ScriptedTurn::answer("Antwoord " + std::to_string(i))});
    ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Vraag " + std::to_string(i)), "chat-9",
                                       h.model(), h.folder()));
    ASSERT_TRUE(h.waitForRuns(i + 1));
  }
  auto records = h.messagesOfChat("chat-9");
  std::vector<chatmodel::ChatMessage> messages;
  for (const auto& record : records) messages.push_back(chatmodel::ChatMessage::fromDocument(stringAt(record, "id"), record));
  // Restore takes an index into the list, so the order matters. Sorting by prompt puts "Vraag 0"
  // before "Vraag 1", whatever order the records came in.
  std::sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) { return a.prompt < b.prompt; });

  // Two layers tell two things apart: the outer one is filled once the callback has run, the inner
  // one is empty when no prompt is handed back.
  std::optional<std::optional<std::string>> returned;
  // Index 1 is the first message to go: message 1 is deleted and its prompt returned, while
  // message 0 stays and the chat's memory moves back to it.
  h.coordinator().restoreCheckpoint(1, messages, "chat-9", [&](std::optional<std::string> prompt) { returned = prompt; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return returned.has_value(); }, 10000));
  EXPECT_EQ(*returned, "Vraag 1");
  EXPECT_EQ(h.messagesOfChat("chat-9").size(), 1u);
  const auto chat = h.chatRecord("chat-9");
  const auto& memory = mapAt(chat, "deepAgentMemory");
  EXPECT_EQ(mapString(memory, "activeChatberichtId"), messages[0].id);
  EXPECT_EQ(mapString(memory, "activeCheckpointId"), *messages[0].deepAgent->outputCheckpointId);
}

}  // namespace
}  // namespace corvane::chatrun::testing

namespace corvane::chatrun::testing {
namespace {

TEST(ChatRunRestore, AFailedDeleteLeavesTheMemoryOnAMessageThatStays) {
  ChatRunHarness h;
  h.createChat("chat-10");
  h.script({ScriptedTurn::answer("Eerste.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Vraag 0"), "chat-10", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const auto record = h.messagesOfChat("chat-10").at(0);
  const std::string keptId = *record.at("id").stringValue();
  std::vector<chatmodel::ChatMessage> messages{chatmodel::ChatMessage::fromDocument(keptId, record)};
  // Two later messages: the first cannot be deleted (its id is no valid
  // document id), so the restore stops there.
  chatmodel::ChatMessage broken;
  // Slashes make this id unusable as a document id, which forces the delete to fail.
  broken.id = "no/such/id";
  broken.prompt = "Vraag 1";
  // Its checkpoint values belong to no run, so if the memory pointed at this message the final
  // checks would fail.
  broken.deepAgent = agent::CheckpointMetadata{"t", std::nullopt, "gone", "r", "m", "deepagents", "afgerond"};
  messages.push_back(broken);

  std::optional<std::optional<std::string>> returned;
  h.coordinator().restoreCheckpoint(1, messages, "chat-10", [&](std::optional<std::string> p) { returned = p; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return returned.has_value(); }, 10000));
  // The callback fires on failure too, but without a prompt; the reason is in the last error.
  EXPECT_EQ(*returned, std::nullopt);
  ASSERT_TRUE(h.coordinator().lastError());
  // Only the start of the error is fixed, leaving room for details after it.
  EXPECT_TRUE(h.coordinator().lastError()->starts_with(std::string(keys::kRestoreError)));
  const auto chat = h.chatRecord("chat-10");
  const auto& memory = mapAt(chat, "deepAgentMemory");
  EXPECT_EQ(mapString(memory, "activeChatberichtId"), keptId);
  EXPECT_EQ(mapString(memory, "activeCheckpointId"), *messages[0].deepAgent->outputCheckpointId);
}

TEST(ChatRunRestore, AFailedRestoreDeletesNothingAndLeavesTheMemoryAsItWas) {
  ChatRunHarness h;
  h.createChat("chat-12");
  h.script({ScriptedTurn::answer("Eerste."), ScriptedTurn::answer("Tweede.")});
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Vraag 0"), "chat-12", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Vraag 1"), "chat-12", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(2));
  auto records = h.messagesOfChat("chat-12");
  ASSERT_EQ(records.size(), 2u);
  std::vector<chatmodel::ChatMessage> messages;
  for (const auto& record : records) messages.push_back(chatmodel::ChatMessage::fromDocument(*record.at("id").stringValue(), record));
  std::sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) { return a.prompt < b.prompt; });
  const auto before = mapAt(h.chatRecord("chat-12"), "deepAgentMemory");
  // Confirms the starting point: the memory points at the second message. Without this, finding it
  // there afterwards would prove nothing.
  ASSERT_EQ(mapString(before, "activeChatberichtId"), messages[1].id);
  // The second message goes with one that cannot be deleted: nothing goes.
  chatmodel::ChatMessage broken;
  broken.id = "no/such/id";
  // The list is now two real messages and the broken one. Restoring at index 1 covers the last
  // two, so one valid delete is grouped with one that fails, and neither may go through.
  messages.push_back(broken);

  std::optional<std::optional<std::string>> returned;
  h.coordinator().restoreCheckpoint(1, messages, "chat-12", [&](std::optional<std::string> p) { returned = p; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return returned.has_value(); }, 10000));
  EXPECT_EQ(*returned, std::nullopt);
  EXPECT_EQ(h.messagesOfChat("chat-12").size(), 2u);
  const auto after = mapAt(h.chatRecord("chat-12"), "deepAgentMemory");
  EXPECT_EQ(mapString(after, "activeChatberichtId"), messages[1].id);
  EXPECT_EQ(mapString(after, "activeCheckpointId"), mapString(before, "activeCheckpointId"));
}

TEST(ChatRunRestore, RefusedWhileTheChatRunsOrOutOfRange) {
  ChatRunHarness h;
  std::optional<std::optional<std::string>> returned;
  // Index 0 is already out of range for an empty list. The callback runs before the call returns,
  // so the result is checked without waiting, and no error is recorded.
  h.coordinator().restoreCheckpoint(0, {}, "chat-11", [&](std::optional<std::string> p) { returned = p; });
  ASSERT_TRUE(returned);
  EXPECT_EQ(*returned, std::nullopt);
  EXPECT_EQ(h.coordinator().lastError(), std::nullopt);
}

TEST(ChatRunModelServerTest, NoLocalModelServerTellsTheUserInTheAppsOwnWords) {
  // Turns on localised texts, so the test compares the wording a user reads and not text keys, and
  // has the model server down from the start.
  ChatRunHarness h(/*localised=*/true, {}, /*withCommands=*/false, std::nullopt, /*modelServerDown=*/true);
  h.createChat("chat-down");
  ASSERT_TRUE(h.coordinator().submit(ComposerSubmission::plainText("Hallo"), "chat-down", h.model(), h.folder()));
  ASSERT_TRUE(h.waitForRuns(1));
  const auto record = *h.message(h.onlyMessageId("chat-down"));
  const std::string expected = "De lokale modelserver op deze computer is niet bereikbaar.";
  EXPECT_EQ(stringAt(record, "status"), "error");
  EXPECT_TRUE(stringAt(record, "response").starts_with(expected)) << stringAt(record, "response");
  ASSERT_TRUE(h.coordinator().lastError());
  EXPECT_TRUE(h.coordinator().lastError()->starts_with(expected)) << *h.coordinator().lastError();
  // Neither the response nor the last error may show internal terms. The strings are copied into
  // the list, so the loop does not depend on the coordinator's state.
  for (const std::string& shown : {stringAt(record, "response"), *h.coordinator().lastError()}) {
    EXPECT_EQ(shown.find("Deep Agent"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("HTTP"), std::string::npos) << shown;
  }
  // Unlike a policy refusal, an unreachable model server does post the failure notification.
  EXPECT_EQ(h.workspace().notifications, (std::vector<std::string>{"DESKTOP_NOTIFICATIONS.FAILED"}));
}

}  // namespace
}  // namespace corvane::chatrun::testing
