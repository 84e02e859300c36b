/*
 * Follows a library item from the question whether it may start, through the chat document written
 * for it, to the context its chat runs with. The first parts are plain functions tested on
 * hand-made records. LibraryChats adds a cache over reads that the test supplies as functions, and
 * shares the run context with AssistantChats. The model at the end ties these together and must
 * refuse before it touches a backend. Many cases turn on a field being absent rather than empty,
 * so the helpers keep those two apart.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "assistants/assistant_backend.h"
#include "assistants/assistant_constants.h"
#include "assistants/assistants_model.h"
#include "assistants/library_chat.h"
#include "corvane/foundation/l10n.h"

namespace corvane::assistants {
namespace {

using backend::DocumentData;
using backend::DocumentValue;

DocumentValue text(const char* value) { return DocumentValue(std::string(value)); }
DocumentValue ref(const std::string& path) { return DocumentValue(backend::DocumentReference{"school-a", path}); }

// Returns a pointer into the given fields, so it is valid only as long as they are. An absent key
// gives null, which lets a test check that a field was not written.
const DocumentValue* fieldOf(const foundation::RecordFields& fields, std::string_view key) {
  const auto it = fields.find(key);
  return it == fields.end() ? nullptr : it->second.documentValue();
}

// The marker stands for a missing or non-text value, so it can't be mistaken for an empty text:
// lesId is written as "" for an assistant, while groepId may not be written at all.
std::string textOf(const foundation::RecordFields& fields, std::string_view key) {
  const DocumentValue* value = fieldOf(fields, key);
  return value != nullptr && value->stringValue() != nullptr ? *value->stringValue() : "<absent>";
}

TEST(StartFailure, DecidesWhichItemsCanStart) {
  const DocumentData lessonForm = {
      {"lesvorm", DocumentValue(DocumentData{{"digitaal", DocumentValue(false)}, {"werkblad", DocumentValue(true)}})}};
  // The digitaal key is missing here, not false. A missing key counts as digital, so this lesson
  // can start where the one above can't.
  const DocumentData lessonWithoutDigital = {
      {"lesvorm", DocumentValue(DocumentData{{"werkblad", DocumentValue(true)}})}};
  struct Case {
    const char* name;
    ItemKind kind;
    DocumentData record;
    bool offline;
    std::optional<StartFailure> expected;
  };
  // A workflow needs an activeVersion to start, unless its workflowKind is n8n. That exemption
  // doesn't help offline, where the automation is refused like the assistant.
  const Case cases[] = {
      {"offline assistant", ItemKind::assistant, {}, true, StartFailure::offline},
      {"offline automation", ItemKind::workflow, {{"workflowKind", text("n8n")}}, true, StartFailure::offline},
      {"worksheet only", ItemKind::lesson, lessonForm, false, StartFailure::worksheetOnly},
      {"digital by default", ItemKind::lesson, lessonWithoutDigital, false, std::nullopt},
      {"unpublished workflow", ItemKind::workflow, {}, false, StartFailure::notPublished},
      {"automation without version", ItemKind::workflow, {{"workflowKind", text("n8n")}}, false, std::nullopt},
      {"published workflow", ItemKind::workflow, {{"activeVersion", DocumentValue(std::int64_t{2})}}, false,
       std::nullopt},
      {"assistant", ItemKind::assistant, {}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(startFailure(c.kind, c.record, c.offline), c.expected);
  }
}

// The item is shared with g9 and g2 and the user is a member of g2 only, so the chat must get g2
// and not simply the first group in the list. The match also makes the usage scope a group.
TEST(ChatDocument, TiesTheChatToTheAssistantWithItsPromptGroupAndScope) {
  const LibraryItem item{ItemKind::assistant,
                         "a-1",
                         {{"naam", text("Rekenhulp")},
                          {"systeemPrompt", text("Je helpt met rekenen.")},
                          {"toolSettings", DocumentValue(DocumentData{{"webSearch", DocumentValue(true)}})},
                          {"gedeeldMetGroepen", DocumentValue(DocumentValue::Array{ref("groepen/g9"), ref("groepen/g2")})}}};
  StartUser user;
  user.roles = {"medewerker"};
  user.profileId = "p-1";
  user.schoolID = "s-1";
  user.memberGroupIDs = {"g2"};
  const auto chat = chatDocument(item, "c-1", user, {"qwen3:8b", "/home/u/werk"});
  EXPECT_EQ(textOf(chat, "id"), "c-1");
  EXPECT_EQ(textOf(chat, "titel"), "Rekenhulp");
  EXPECT_EQ(textOf(chat, "assistentId"), "a-1");
  EXPECT_EQ(textOf(chat, "lesId"), "");
  EXPECT_EQ(textOf(chat, "rolId"), "");
  EXPECT_EQ(textOf(chat, "modelIdentifier"), "qwen3:8b");
  EXPECT_EQ(textOf(chat, "systeemPrompt"), "Je helpt met rekenen.");
  EXPECT_EQ(textOf(chat, "inputMode"), "tekst");
  EXPECT_EQ(fieldOf(chat, "heeftTitel")->boolValue(), false);
  // The profile id goes in the employee's field because the user has the medewerker role.
  EXPECT_EQ(textOf(chat, "medewerkerId"), "p-1");
  EXPECT_EQ(textOf(chat, "schoolId"), "s-1");
  EXPECT_EQ(textOf(chat, "groepId"), "g2");
  EXPECT_EQ(textOf(chat, "assistantUsageScope"), "group");
  EXPECT_EQ(textOf(chat, "workingDirectory"), "/home/u/werk");
  EXPECT_NE(fieldOf(chat, "toolSettings"), nullptr);
  EXPECT_EQ(fieldOf(chat, "workflowId"), nullptr);
}

TEST(ChatDocument, UsageScopeAndGroupFollowTheUsersRoles) {
  // One record shared in two ways, so that the user alone decides the outcome: with employees
  // across the organisation, and with lesson group l1.
  const DocumentData orgWide{{"isBestuurBreedGedeeldMetMedewerkers", DocumentValue(true)},
                             {"gedeeldMetGroepen", DocumentValue(DocumentValue::Array{ref("lesgroepen/l1")})}};
  StartUser employee;
  employee.roles = {"medewerker"};
  StartUser student;
  student.roles = {"leerling"};
  StartUser studentInGroup = student;
  studentInGroup.lessonGroupIDs = {"l1"};
  struct Case {
    const char* name;
    StartUser user;
    std::string scope;
    std::string group;
  };
  // Sharing with employees gives a student nothing, so without the group the scope falls back to
  // the person. For a lesson group groepId holds the whole path, lesgroepen/l1, whereas the group
  // in the test above was stored as the bare id g2.
  const Case cases[] = {
      {"employee, organisation wide", employee, "organization", "<absent>"},
      {"student, only shared with employees", student, "person", "<absent>"},
      {"student in the lesson group", studentInGroup, "group", "lesgroepen/l1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto chat = chatDocument({ItemKind::assistant, "a-1", orgWide}, "c", c.user, {});
    EXPECT_EQ(textOf(chat, "assistantUsageScope"), c.scope);
    EXPECT_EQ(textOf(chat, "groepId"), c.group);
  }
  // An empty tool settings map is not written; no model falls back to "".
  const auto bare = chatDocument({ItemKind::assistant, "a-1", {{"toolSettings", DocumentValue(DocumentData{})}}}, "c",
                                 employee, {});
  EXPECT_EQ(fieldOf(bare, "toolSettings"), nullptr);
  EXPECT_EQ(textOf(bare, "modelIdentifier"), "");
  // Without a naam the record's id serves as the title.
  EXPECT_EQ(textOf(bare, "titel"), "a-1");
}

TEST(ChatDocument, AWorkflowTakesItsActiveVersionAndAStudentsLessonItsStableId) {
  // The active version is the integer 2 while the list stores 2.0, so versions must be compared as
  // numbers whatever their stored type. The matching entry then wins twice: Twee over the record's
  // Oud, and m2 over the default model.
  const DocumentData workflow{
      {"naam", text("Oud")},
      {"activeVersion", DocumentValue(std::int64_t{2})},
      {"workflowVersions",
       DocumentValue(DocumentValue::Array{
           DocumentValue(DocumentData{{"version", DocumentValue(std::int64_t{1})}, {"naam", text("Eén")}}),
           DocumentValue(DocumentData{{"version", DocumentValue(2.0)}, {"naam", text("Twee")}, {"model", text("m2")}})})}};
  const auto chat = chatDocument({ItemKind::workflow, "w-1", workflow}, "c", {}, {"default-model", std::nullopt});
  EXPECT_EQ(textOf(chat, "titel"), "Twee");
  EXPECT_EQ(textOf(chat, "modelIdentifier"), "m2");
  EXPECT_EQ(textOf(chat, "workflowId"), "w-1");
  // The chat records which version it started with, as an integer.
  EXPECT_EQ(fieldOf(chat, "workflowVersion")->integerValue(), 2);
  EXPECT_EQ(textOf(chat, "assistantUsageScope"), "<absent>");

  StartUser student;
  student.roles = {"leerling"};
  student.profileId = "p-7";
  const LibraryItem lesson{ItemKind::lesson, "les-1", {}};
  // The id is derived from the lesson's id directly followed by the profile's, here les-1p-7. The
  // same student therefore gets the same chat id each time, and the random id passed in is
  // ignored. Changing how the name is built would give students a new id for lessons they already
  // started.
  EXPECT_EQ(chatIdFor(lesson, student, "random"), nameBasedUUID(kTenantNamespace, "les-1p-7"));
  EXPECT_EQ(chatIdFor(lesson, student, "random"), chatIdFor(lesson, student, "other"));
  StartUser teacher = student;
  // The employee role outweighs the student role, so this user gets the random id and can have
  // several chats for one lesson.
  teacher.roles = {"leerling", "medewerker"};
  EXPECT_EQ(chatIdFor(lesson, teacher, "random"), "random");
}

TEST(ChatContext, TakesThePromptAndToolsOfTheChatBeforeTheRecords) {
  const DocumentData record{{"naam", text("Rekenhulp")},
                            {"beschrijving", text("Helpt bij sommen")},
                            {"systeemPrompt", text("Record prompt")},
                            {"eerstePrompt", text("Wat is 7 x 8?")},
                            {"bestandsNamen", DocumentValue(DocumentValue::Array{text("a.pdf"), text("b.pdf"), text("c.pdf")})},
                            {"afbeeldingNamen", DocumentValue(DocumentValue::Array{text("x.png"), text("y.png")})},
                            {"beeldModelIdentifier", text("img-1")}};
  // With no chat fields given, the record supplies everything. The three files and two images
  // differ in number, so mixing up the two lists would show.
  const auto fromRecord = buildContext(ItemKind::assistant, "a-1", record, {});
  EXPECT_EQ(fromRecord.name, "Rekenhulp");
  EXPECT_EQ(fromRecord.summary, "Helpt bij sommen");
  EXPECT_EQ(fromRecord.firstPrompt, "Wat is 7 x 8?");
  EXPECT_EQ(fromRecord.run.systemPrompt, "Record prompt");
  EXPECT_EQ(fromRecord.run.fileNames.size(), 3u);
  EXPECT_EQ(fromRecord.run.imageNames.size(), 2u);
  EXPECT_EQ(fromRecord.run.imageModel, "img-1");
  // Only the prompt and the tool settings are in the chat's fields; the chat's prompt replaces the
  // one in the record.
  const auto fromChat = buildContext(
      ItemKind::assistant, "a-1", record,
      {{"systeemPrompt", text("Chat prompt")},
       {"toolSettings", DocumentValue(DocumentData{{"webSearch", DocumentValue(false)}})}});
  EXPECT_EQ(fromChat.run.systemPrompt, "Chat prompt");
  EXPECT_EQ(fromChat.run.toolSettings.flag("webSearch"), false);
}

TEST(LibraryChats, FindsAChatsItemByItsRecordAndRemembersChatsWithout) {
  chatrun::AssistantChats runs;
  LibraryChats chats(runs);
  // Counts the chat reads, which is how the test tells a cached answer from a fresh one.
  int chatReads = 0;
  LibraryReads reads;
  reads.chat = [&](const std::string& id, std::stop_token) -> std::optional<DocumentData> {
    ++chatReads;
    if (id == "plain") return DocumentData{{"assistentId", text("")}};
    if (id == "broken") throw std::runtime_error("offline");
    return DocumentData{{"assistentId", text("gone")}, {"lesId", text("les-1")}};
  };
  // The assistant's record can't be read. The error must not escape from context, which goes on to
  // the lesson the chat also names.
  reads.record = [](const std::string& id, std::stop_token) -> DocumentData {
    throw AssistantError::server("no " + id);
  };
  reads.lesson = [](const std::string&, std::stop_token) -> std::optional<DocumentData> {
    return DocumentData{{"naam", text("Breuken")}, {"systeemPrompt", text("Les prompt")}};
  };
  // The assistant can no longer be read, so the lesson gives the context.
  const auto found = chats.context("c-1", reads);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->run.kind, ItemKind::lesson);
  EXPECT_EQ(found->name, "Breuken");
  // Looking up the context also fills the cache of the runs, so a run can take its prompt from
  // there without another read.
  ASSERT_TRUE(runs.cachedContext("c-1"));
  EXPECT_EQ(runs.cachedContext("c-1")->systemPrompt, "Les prompt");
  // Cached: no second read.
  chats.context("c-1", reads);
  EXPECT_EQ(chatReads, 1);
  // A chat of no item is remembered as such; a failed read is not.
  EXPECT_FALSE(chats.context("plain", reads));
  EXPECT_FALSE(chats.context("plain", reads));
  // Two calls for the plain chat added one read: the first found no item, and that answer was
  // kept.
  EXPECT_EQ(chatReads, 2);
  EXPECT_FALSE(chats.context("broken", reads));
  EXPECT_FALSE(chats.context("broken", reads));
  // Two calls for the broken chat added two reads. The exception becomes an empty result that
  // isn't kept, so the chat can still be found once reading works again.
  EXPECT_EQ(chatReads, 4);
  // Chats of this device only are never read.
  EXPECT_FALSE(chats.context("offline-1", reads));
  // The offline- prefix of the id is enough to skip the read, so the count stays at four.
  EXPECT_EQ(chatReads, 4);
}

TEST(AssistantsModel, RefusesWhatCannotStartBeforeWritingAnything) {
  // No backend at all: a refusal must come before any write is tried.
  chatrun::AssistantChats runs;
  LibraryChats chats(runs);
  // The three null services leave the model only the chats, so each refusal has to come from the
  // item and the offline flag alone.
  AssistantsModel model({}, {nullptr, nullptr, nullptr, &chats});
  struct Case {
    const char* name;
    LibraryItem item;
    bool offline;
    std::string_view key;
  };
  // The voice assistant is refused while online, where an ordinary assistant may start: it is the
  // flag in its record that stops it.
  const Case cases[] = {
      {"voice assistant", {ItemKind::assistant, "v-1", {{"isSpraakChatBot", DocumentValue(true)}}}, false,
       "CHAT.VOICE_CHAT_CONNECTION_ERROR"},
      {"offline", {ItemKind::assistant, "a-1", {}}, true, "OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE"},
      {"unpublished workflow", {ItemKind::workflow, "w-1", {}}, false, "SHARED.WORKFLOW.VERSION_NOT_FOUND"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto started = model.startItem(c.item, {}, c.offline);
    EXPECT_TRUE(started.chatId.empty());
    // The error is the text for the user, already localized, and not the key.
    EXPECT_EQ(started.error, foundation::L10n::localized(c.key));
    // A refusal must leave nothing behind in the cache under the item's id either.
    EXPECT_FALSE(chats.cached(c.item.recordID));
  }
}

}  // namespace
}  // namespace corvane::assistants
