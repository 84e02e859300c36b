// Reading message records into ChatMessage: cloud records (timestamps,
// references) and offline rows (JSON-shaped, "createdAt" in milliseconds).
#include <gtest/gtest.h>

#include "chatmodel/chat_message.h"
#include "chatmodel/offline_record.h"
#include "chatmodel/tests/chatmodel_test_support.h"

namespace corvane::chatmodel {
namespace {

using backend::DocumentData;
using backend::DocumentReference;
using backend::DocumentValue;
using backend::Timestamp;
using core::JSONValue;

// A fixed reading time, 50'000'000 seconds after the cloud timestamp and almost as far after the
// offline one used below, so a result that fell back to it cannot be mistaken for one taken from a
// record.
const ChatMessage::Time kNow = std::chrono::system_clock::time_point(std::chrono::seconds(1'750'000'000));

// Gives each record the same id and reading time. A test that needs the reading time to differ
// between reads calls fromDocument itself.
ChatMessage read(const DocumentData& fields) { return ChatMessage::fromDocument("m1", fields, kNow); }

using fixtures::json;

TEST(ChatMessageRecord, EmptyRecordGivesDefaults) {
  const ChatMessage m = read({});
  EXPECT_EQ(m.id, "m1");
  EXPECT_EQ(m.prompt, "");
  EXPECT_EQ(m.type, "tekst");
  EXPECT_EQ(m.createdAt, kNow);
  EXPECT_TRUE(m.steps.empty());
  EXPECT_FALSE(m.plan);
  EXPECT_FALSE(m.quizJSON);
  EXPECT_FALSE(m.awaitingApproval);
  EXPECT_FALSE(m.awaitingWorkflowInput);
  // The checks above name single fields. This comparison covers whatever else equality looks at: a
  // message read from nothing must match a default one in all but id and creation time, so a
  // reader that fills in a value of its own fails here.
  ChatMessage expected;
  expected.id = "m1";
  expected.createdAt = kNow;
  EXPECT_EQ(m, expected);
}

// One record as JSON text, with the joined text and the separate parts expected from its
// "response" field.
struct ResponseCase {
  const char* name;
  const char* record;
  std::string response;
  std::vector<std::string> parts;
};

class ResponseReading : public testing::TestWithParam<ResponseCase> {};

TEST_P(ResponseReading, ReadsTextOrParts) {
  const ChatMessage m = read(json(GetParam().record));
  EXPECT_EQ(m.response, GetParam().response);
  EXPECT_EQ(m.responseParts, GetParam().parts);
}

// A list of texts gives both the parts and one text joined by a blank line, while a single text
// leaves the parts empty. One wrong element in a list keeps its place as "" in the parts but
// empties the joined text: ["a", 3] gives "" and not "a". A value that is neither text nor list
// gives nothing in either field.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseReading,
    testing::Values(ResponseCase{"TwoTexts", R"({"response": ["a", "b"]})", "a\n\nb", {"a", "b"}},
                    ResponseCase{"OneText", R"({"response": "hi"})", "hi", {}},
                    ResponseCase{"TextAndNumber", R"({"response": ["a", 3]})", "", {"a", ""}},
                    ResponseCase{"Number", R"({"response": 3})", "", {}}),
    [](const testing::TestParamInfo<ResponseCase>& p) { return std::string(p.param.name); });

// A value of the wrong kind must cost only its own field and never fail the read. Nothing is
// converted: the text "true" is not a boolean. "internetUrls" loses its good "a" as well, because
// one wrong element empties that list.
TEST(ChatMessageRecord, TypeMismatchGivesFieldDefault) {
  const ChatMessage m = read(json(R"({"prompt": 5, "status": true, "type": ["quiz"], "internetUrls": ["a", 1],
    "awaitingApproval": "true", "agentPlan": [1], "stopReason": "", "toolUse": ["x"]})"));
  EXPECT_EQ(m.prompt, "");
  EXPECT_EQ(m.status, "");
  EXPECT_EQ(m.type, "tekst");
  EXPECT_TRUE(m.internetURLs.empty());
  EXPECT_FALSE(m.awaitingApproval);
  EXPECT_FALSE(m.plan);
  // An empty stop reason is still a present one, so it must not turn into an absent value.
  EXPECT_EQ(m.stopReason, std::optional<std::string>(""));
  EXPECT_EQ(m.toolUse, std::vector<std::string>{"x"});
}

// Two good steps are read, yet three good ones followed by one with a numeric label give none. A
// timeline with gaps is never shown as if it were complete.
TEST(ChatMessageRecord, StepsAreTakenWholeOrNotAtAll) {
  const char* good = R"({"id": "tool:1", "label": "Lezen", "status": "completed", "kind": "tool"})";
  const ChatMessage ok = read(json(std::string(R"({"agentSteps": [)") + good + "," + good + "]}"));
  EXPECT_EQ(ok.steps.size(), 2u);
  const ChatMessage broken = read(json(std::string(R"({"agentSteps": [)") + good + "," + good + "," + good +
                                       R"(, {"label": 3}]})"));
  EXPECT_TRUE(broken.steps.empty());
}

// Writes a step, a checkpoint and a plan to their record forms and reads them back through
// ChatMessage, so writer and reader must agree on key names and on how absent or empty members are
// stored.
TEST(ChatMessageRecord, AgentTypesReadBackFromTheirRecordForms) {
  agent::AgentTimelineStep step{"tool:1", "Lezen", agent::AgentTimelineStep::Status::error,
                                agent::AgentTimelineStep::Kind::memory, std::nullopt, "a.txt"};
  const DocumentData stepData = stepRecordData(step);
  // An absent detail is left out of the record, not written as null.
  EXPECT_FALSE(stepData.contains("detail"));
  agent::CheckpointMetadata checkpoint;
  checkpoint.threadId = "t";
  checkpoint.runId = "r";
  checkpoint.outputCheckpointId = "c2";
  checkpoint.status = "afgerond";
  agent::AgentPlan plan{"doel", {"a", "b"}, {"c"}, {}, "proposed"};
  DocumentData r{{"agentSteps", DocumentValue(DocumentValue::Array{DocumentValue(stepData)})},
                 {"deepAgent", DocumentValue(checkpointRecordData(checkpoint))},
                 {"agentPlan", DocumentValue(planRecordData(plan))}};
  const ChatMessage m = read(r);
  ASSERT_EQ(m.steps.size(), 1u);
  EXPECT_EQ(m.steps[0], step);
  EXPECT_EQ(m.deepAgent, checkpoint);
  EXPECT_EQ(m.plan, plan);
}

TEST(ChatMessageRecord, CloudRecordTimestampsAndReferences) {
  // The second part is not zero, so the comparison also covers the fraction below a whole second.
  const Timestamp created{1'700'000'000, 500'000'000};
  // Among the images a reference becomes its path without the database name, and the number is
  // dropped while its neighbours stay. In the attachments a nested timestamp becomes its seconds,
  // 10, and a bare reference becomes null but keeps its position, so the list still has two
  // entries.
  DocumentData r{
      {"_fl_meta_", DocumentValue(DocumentData{{"createdDate", DocumentValue(created)}})},
      {"beelden", DocumentValue(DocumentValue::Array{DocumentValue("a.png"),
                                                     DocumentValue(DocumentReference{"(default)", "media/b"}),
                                                     DocumentValue(std::int64_t{4})})},
      {"attachments", DocumentValue(DocumentValue::Array{
                          DocumentValue(DocumentData{{"uploaded", DocumentValue(Timestamp{10, 0})}}),
                          DocumentValue(DocumentReference{"(default)", "x/y"})})},
  };
  const ChatMessage m = read(r);
  EXPECT_EQ(m.createdAt, created.toTimePoint());
  EXPECT_EQ(m.images, (std::vector<std::string>{"a.png", "media/b"}));
  ASSERT_EQ(m.attachments.size(), 2u);
  EXPECT_EQ(m.attachments[0], JSONValue::object({{"uploaded", 10}}));
  EXPECT_TRUE(m.attachments[1].isNull());
}

TEST(ChatMessageRecord, OfflineRowKeepsItsCreationTimeAcrossReads) {
  // An offline row as the runtime store returns it: no timestamp values,
  // "createdAt" in milliseconds.
  agent::LocalDocument row{{"prompt", "hoi"}, {"createdAt", std::int64_t{1'700'000'000'123}}, {"id", "m1"}};
  // The two reads get reading times five seconds apart. If the row's own time were ignored, the
  // creation times would differ and the last comparison would fail.
  const ChatMessage first = ChatMessage::fromDocument("m1", recordData(row), kNow);
  const ChatMessage later = ChatMessage::fromDocument("m1", recordData(row), kNow + std::chrono::seconds(5));
  EXPECT_EQ(first.createdAt, backend::Timestamp::fromUnixMillis(1'700'000'000'123).toTimePoint());
  EXPECT_EQ(first, later);
}

// Neither a date written as text in the metadata nor a textual "createdAt" is parsed; both count
// as no time at all.
TEST(ChatMessageRecord, CreationTimeFallsBackToNowWithoutAnyTime) {
  EXPECT_EQ(read(json(R"({"_fl_meta_": {"createdDate": "2024-01-01"}})")).createdAt, kNow);
  EXPECT_EQ(read(json(R"({"createdAt": "yesterday"})")).createdAt, kNow);
}

TEST(ChatMessageRecord, QuizRule) {
  const char* quiz = R"({"pages": [{"name": "p", "elements": [{"name": "q", "type": "text", "title": "Q"}]}]})";
  // Without "quizData", a message of type "quiz" takes its quiz from the response text.
  DocumentData fromResponse{{"type", DocumentValue("quiz")}, {"response", DocumentValue(quiz)}};
  const ChatMessage m = read(fromResponse);
  EXPECT_EQ(m.quizJSON, std::optional<std::string>(quiz));
  ASSERT_TRUE(m.quiz);
  EXPECT_EQ(m.quiz->pages.at(0).elements.at(0).name, "q");

  // A present "quizData" wins over the response even when it is empty. The empty text is kept, but
  // no quiz comes out of it.
  const ChatMessage empty = read(json(R"({"quizData": "", "type": "quiz", "response": "x"})"));
  EXPECT_EQ(empty.quizJSON, std::optional<std::string>(""));
  EXPECT_FALSE(empty.quiz);

  // The answers are JSON text inside the record, hence the escaped quotes. The kind of each value
  // picks the kind of answer: true gives a boolean, 3 a rating. Text that does not parse gives no
  // answers instead of an error.
  const ChatMessage answered = read(json(R"({"quizResultaat": {"antwoorden": "{\"q\": true, \"r\": 3}"}})"));
  ASSERT_TRUE(answered.quizAnswers);
  EXPECT_EQ(answered.quizAnswers->at("q"), QuizAnswer::boolean(true));
  EXPECT_EQ(answered.quizAnswers->at("r"), QuizAnswer::rating(3));
  EXPECT_FALSE(read(json(R"({"quizResultaat": {"antwoorden": "{broken"}})")).quizAnswers);
}

// Empty texts are not treated alike. The first two ids and the step label become absent, while the
// resume id and the return label stay present as "". An empty step label also blocks the fallback
// to "n8nStepId", which applies only when the label key is missing.
TEST(ChatMessageRecord, OptionalTextsAndStepLabels) {
  const ChatMessage empties = read(json(R"({"regeneratedFromChatberichtId": "", "workflowId": "",
    "n8nStepLabel": "", "n8nStepId": "step", "n8nResumeId": "", "workflowReturnAction": {"label": ""}})"));
  EXPECT_FALSE(empties.regeneratedFromChatberichtId);
  EXPECT_FALSE(empties.workflowId);
  EXPECT_FALSE(empties.n8nStepLabel);
  EXPECT_EQ(empties.n8nResumeID, std::optional<std::string>(""));
  EXPECT_EQ(empties.workflowReturnLabel, std::optional<std::string>(""));
  EXPECT_EQ(read(json(R"({"n8nStepId": "step"})")).n8nStepLabel, std::optional<std::string>("step"));
}

// The keys x and y run opposite to the file names, so the result shows sorting by name and not by
// key. The entry that is no map is skipped.
TEST(ChatMessageRecord, DocumentExportNamesAreSorted) {
  const ChatMessage m = read(json(R"({"documentExports": {"x": {"fileName": "b.docx"}, "y": {"fileName": "a.pdf"}, "z": 3}})"));
  EXPECT_EQ(m.documentExportNames, (std::vector<std::string>{"a.pdf", "b.docx"}));
}

TEST(ChatMessageRecord, SourceInformationOfACompletedVersionOfTheSameModel) {
  // Used as a format string, so apart from the %s for the version's status it must contain no
  // percent sign.
  const char* base = R"({"modelIdentifier": "m", "bronGebruik": {"own": {"soort": "volledig"}},
    "versies": [{"modelIdentifier": "m", "status": "%s", "bronGebruik": {"kept": {"soort": "selectie"}}}]})";
  // Must hold the whole filled-in record: snprintf cuts off what does not fit, and a cut record is
  // no longer valid JSON.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, base, "afgerond");
  const ChatMessage fromVersion = read(json(buffer));
  ASSERT_EQ(fromVersion.sourceUsage.size(), 1u);
  EXPECT_EQ(fromVersion.sourceUsage[0].id, "kept");
  // Only the version's status changes. Once it is no longer "afgerond", the record's own source
  // usage counts again.
  std::snprintf(buffer, sizeof buffer, base, "error");
  const ChatMessage own = read(json(buffer));
  ASSERT_EQ(own.sourceUsage.size(), 1u);
  EXPECT_EQ(own.sourceUsage[0].id, "own");
}

// Digits compare as numbers, so 9 comes before 10, and case is ignored. Entry "c" is missing from
// the result because "Volledig" with a capital is not a known kind; a missing name alone does not
// drop an entry, as the test above shows.
TEST(ChatMessageRecord, SourceUsageIsSortedNaturally) {
  const ChatMessage m = read(json(R"({"bronGebruik": {"a": {"soort": "volledig", "naam": "file 10"},
    "b": {"soort": "volledig", "naam": "File 9"}, "c": {"soort": "Volledig"},
    "d": {"soort": "volledig", "naam": "Zeeland"}, "e": {"soort": "volledig", "naam": "Épreuve"}}})"));
  ASSERT_EQ(m.sourceUsage.size(), 4u);
  EXPECT_EQ(m.sourceUsage[0].name, "Épreuve");  // with the E's in the interface language
  EXPECT_EQ(m.sourceUsage[1].name, "File 9");
  EXPECT_EQ(m.sourceUsage[2].name, "file 10");
  EXPECT_EQ(m.sourceUsage[3].name, "Zeeland");
}

TEST(ChatMessageRecord, SourceWarningsDropEntriesWithoutName) {
  const ChatMessage m = read(json(R"({"bronWaarschuwing": {"bestanden": [{"naam": "a", "reden": "kapot"}, {"reden": "x"}]}})"));
  EXPECT_EQ(m.sourceWarning, (std::vector<SourceWarningFile>{{"a", "kapot"}}));
}

TEST(ChatMessageEquality, ComparesEveryField) {
  ChatMessage a = read(json(R"({"prompt": "p"})"));
  ChatMessage b = a;
  EXPECT_EQ(a, b);
  b.createdAt += std::chrono::milliseconds(1);
  EXPECT_NE(a, b);
  // Starts again from an equal copy; otherwise the changed time alone would keep the two unequal.
  b = a;
  SourceUsage x;
  x.id = x.name = "x";
  SourceUsage y;
  y.id = y.name = "y";
  // Both lists hold the same two entries in a different order, and that order counts.
  a.sourceUsage = {x, y};
  b.sourceUsage = {y, x};
  EXPECT_NE(a, b);
}

// The status must match letter for letter: "Streaming" with a capital is not in progress, and
// neither is an empty status.
TEST(ChatMessageStatus, InProgressIsExact) {
  ChatMessage m;
  for (const char* status : {"initialiseren", "hergenereren", "verwerken", "streaming", "processing_tools"}) {
    m.status = status;
    EXPECT_TRUE(m.isInProgress()) << status;
  }
  for (const char* status : {"afgerond", "gestopt", "error", "", "Streaming"}) {
    m.status = status;
    EXPECT_FALSE(m.isInProgress()) << status;
  }
}

}  // namespace
}  // namespace corvane::chatmodel
