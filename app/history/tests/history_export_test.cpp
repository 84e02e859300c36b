/*
 * Drives exportChat and saveExportedFile without a live backend. A Script holds the canned
 * answers, and its services() wraps them in callbacks that also record what the export asked for.
 * The path under test runs from the messages to the function call, then to the repeated look for
 * the file record and last to the download; the refusal cases check at which of these steps it
 * stops. The callbacks keep a pointer to their Script, so the Script has to outlive the export.
 * Saving is tested apart, on real files in a temporary folder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "corvane/testing/file_text.h"
#include "corvane/testing/temp_dir.h"
#include "history/history_export.h"

namespace corvane::history {
namespace {

using backend::DocumentData;
using backend::DocumentSnapshot;
using backend::DocumentValue;
using core::JSONValue;

DocumentSnapshot record(const std::string& id, DocumentData data) {
  return DocumentSnapshot{backend::DocumentPath::fromSegments({"chatberichten", id}),
                          backend::SharedDocumentData(std::move(data)), std::nullopt, std::nullopt, {}};
}

// Callers nest this under _fl_meta_, where the export finds the date it sorts on; a record without
// it counts as undated.
DocumentData meta(std::int64_t millis) {
  return DocumentData{{"createdDate", DocumentValue(backend::Timestamp::fromUnixMillis(millis))}};
}

// A scripted backend: the messages, the function's answer, the file record
// from the n-th look on, and the downloads asked for.
struct Script {
  // Empty by default, which is a refusal case of its own: a test that wants to get past the first
  // step has to fill it.
  std::vector<DocumentSnapshot> messages;
  JSONValue answer = JSONValue::object({{"fileId", "f1"}});
  // Looks are counted from 1: with 3, looks 1 and 2 find nothing and the third returns the record.
  int recordFromLook = 1;
  DocumentData fileRecord{{"file", DocumentValue("chat.docx")}};
  std::vector<JSONValue> payloads;
  int looks = 0;
  int pauses = 0;
  std::vector<std::string> downloads;

  ExportServices services() {
    ExportServices s;
    s.messages = [this](const workspace::ChatSummary&) { return messages; };
    // The payload is recorded before the answer is given, so empty payloads prove that the export
    // stopped before the call.
    s.call = [this](const JSONValue& payload) {
      payloads.push_back(payload);
      return answer;
    };
    s.fileRecord = [this](const std::string& id) -> std::optional<DocumentData> {
      EXPECT_EQ(id, "f1");
      ++looks;
      if (looks < recordFromLook) return std::nullopt;
      return fileRecord;
    };
    // Nothing is fetched; the returned path repeats the storage path, so the export's result shows
    // which file was asked for.
    s.download = [this](const std::string& path) {
      downloads.push_back(path);
      return std::filesystem::path("/tmp/unused") / path;
    };
    // Counting instead of sleeping lets the case whose record never comes use up its attempts at
    // once.
    s.pause = [this] { ++pauses; };
    s.text = [](std::string_view key) { return "<" + std::string(key) + ">"; };
    s.tenant = "school-a";
    return s;
  }
};

workspace::ChatSummary cloudChat() {
  workspace::ChatSummary chat;
  chat.id = "k3";
  return chat;
}

// Only ExportFailure is turned into text; another exception escapes and fails the test. The script
// comes by reference because the tests read its counters afterwards.
std::string failureOf(Script& script, workspace::ChatSummary chat = cloudChat()) {
  try {
    exportChat(chat, ExportFormat::pdf, true, script.services());
  } catch (const ExportFailure& failure) {
    return failure.what();
  }
  return "no failure";
}

// The messages go in as late, undated, early and must come out as undated, early, late, so neither
// the input order nor its reverse would pass.
TEST(HistoryExportTest, SendsTheMessagesOldestFirstWithTheSixEntries) {
  Script script;
  script.messages = {
      record("late", {{"_fl_meta_", DocumentValue(meta(2000))}, {"prompt", DocumentValue("second")}}),
      record("undated", {{"response", DocumentValue(DocumentValue::Array{DocumentValue("a"), DocumentValue(3), DocumentValue("b")})}}),
      record("early", {{"_fl_meta_", DocumentValue(meta(1000))},
                       {"prompt", DocumentValue("first")},
                       {"beeldUrls", DocumentValue(DocumentValue::Array{DocumentValue("https://x/1.png"), DocumentValue(7)})},
                       {"beelden", DocumentValue(DocumentValue::Array{
                                       DocumentValue(backend::DocumentReference{"(default)", "bestanden/abc"}),
                                       DocumentValue("bestanden/def/"), DocumentValue("///"),
                                       DocumentValue(DocumentValue::Map{{"fileId", DocumentValue(4)}, {"id", DocumentValue("x9")}}),
                                       DocumentValue(12)})}}),
  };
  const auto path = exportChat(cloudChat(), ExportFormat::word, false, script.services());
  // The default file record has no storagePath, so the folder falls back to flamelink/media.
  EXPECT_EQ(path, std::filesystem::path("/tmp/unused/flamelink/media/chat.docx"));
  ASSERT_EQ(script.payloads.size(), 1u);
  const JSONValue& payload = script.payloads[0];
  EXPECT_EQ(payload.string("exportNaar"), "word");
  EXPECT_EQ(payload.string("locale"), "school-a");
  EXPECT_EQ(payload.string("schoolId"), "");
  EXPECT_EQ(payload.string("logoSize"), "small");
  EXPECT_EQ(payload.member("includeHeaders")->boolValue(), false);
  const auto* messages = payload.member("chatberichten")->arrayValue();
  ASSERT_EQ(messages->size(), 3u);
  // Undated first (the distant past), then by date.
  EXPECT_EQ((*messages)[0], JSONValue::object({{"prompt", ""},
                                               {"response", JSONValue::array({"a", "b"})},
                                               {"beeldUrls", JSONValue::array({})},
                                               {"beeldenIds", JSONValue::array({})}}));
  EXPECT_EQ((*messages)[1].string("prompt"), "first");
  EXPECT_EQ(*(*messages)[1].member("beeldUrls"), JSONValue::array({"https://x/1.png"}));
  // Five entries give three ids: the reference and the path with a trailing slash give their last
  // segment, the map's numeric fileId is passed over for its id, and "///" and 12 are dropped.
  EXPECT_EQ(*(*messages)[1].member("beeldenIds"), JSONValue::array({"abc", "def", "x9"}));
  EXPECT_EQ((*messages)[2].string("prompt"), "second");
}

TEST(HistoryExportTest, WaitsForTheFileRecordAndFindsItsFolder) {
  Script script;
  script.messages = {record("m", {{"prompt", DocumentValue("q")}})};
  script.recordFromLook = 3;
  script.fileRecord = {{"file", DocumentValue("chat.docx")}, {"storagePath", DocumentValue("exports")}};
  exportChat(cloudChat(), ExportFormat::pdf, true, script.services());
  EXPECT_EQ(script.looks, 3);
  // A pause follows a look that found nothing, so three looks need two pauses.
  EXPECT_EQ(script.pauses, 2);
  EXPECT_EQ(script.downloads, std::vector<std::string>{"exports/chat.docx"});
}

TEST(HistoryExportTest, RefusesWithTheRightTextAndStopsEarly) {
  {
    Script script;  // no messages
    EXPECT_EQ(failureOf(script), "<HISTORY.CARD.LABELS.NO_MESSAGES>");
    EXPECT_TRUE(script.payloads.empty());
  }
  {
    Script script;
    script.messages = {record("m", {})};
    // The messages are filled in, so the offline flag is the only reason left to refuse.
    auto offline = cloudChat();
    offline.offline = true;
    EXPECT_EQ(failureOf(script, offline), "<OFFLINE_MODE.CHAT_BADGE>");
    EXPECT_TRUE(script.payloads.empty());
  }
  {
    Script script;
    script.messages = {record("m", {})};
    script.answer = JSONValue::object({{"fileId", ""}});
    EXPECT_EQ(failureOf(script), "<DOCUMENT_EXPORT.ERROR>");
    // An empty fileId counts as a failed export, so the record is not looked for even once.
    EXPECT_EQ(script.looks, 0);
  }
  {
    Script script;
    script.messages = {record("m", {})};
    script.recordFromLook = 100;  // never comes
    EXPECT_EQ(failureOf(script), "<DOCUMENT_EXPORT.OPEN_ERROR>");
    EXPECT_EQ(script.looks, kFileRecordAttempts);
    // The last failed look is followed by a pause too, which makes the two counts equal.
    EXPECT_EQ(script.pauses, kFileRecordAttempts);
  }
  {
    Script script;
    script.messages = {record("m", {})};
    script.fileRecord = {{"storagePath", DocumentValue("exports")}};  // no file
    EXPECT_EQ(failureOf(script), "<DOCUMENT_EXPORT.OPEN_ERROR>");
    // A record that is there but names no file is final: no second look is taken.
    EXPECT_EQ(script.looks, 1);
    EXPECT_TRUE(script.downloads.empty());
  }
}

TEST(HistoryExportTest, SavingReplacesAnExistingFileAndReportsAFailedCopy) {
  corvane::testing::TempDir temp;
  const auto exported = temp.path() / "chat.pdf";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // copy.
  std::ofstream(exported) << "new";
  const auto chosen = temp.path() / "mine.pdf";
  std::ofstream(chosen) << "old contents";
  ASSERT_TRUE(saveExportedFile(exported, chosen));
  EXPECT_EQ(corvane::testing::readFile(chosen), "new");
  // A missing target folder is reported as false; it is neither created nor answered with an
  // exception.
  EXPECT_FALSE(saveExportedFile(exported, temp.path() / "missing-folder" / "x.pdf"));
}

}  // namespace
}  // namespace corvane::history
