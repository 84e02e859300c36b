// Automation run state, native chat messages, dictation, the access policy
// and retention dates, and attachment identity with its list edits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "chatmodel/access_policy.h"
#include "chatmodel/dictation_transcript.h"
#include "chatmodel/n8n_run.h"
#include "chatmodel/native_attachment.h"
#include "chatmodel/native_chat_message.h"
#include "chatmodel/tests/chatmodel_test_support.h"
#include "corvane/agent/model/decode_error.h"

namespace corvane::chatmodel {
namespace {

using backend::DocumentData;
using core::JSONValue;

using fixtures::json;

// --- Automation run -------------------------------------------------------------

TEST(N8nRun, Reading) {
  // A status outside the known set gives no run, just as a missing one does, and in a chat the
  // "n8nRun" field must be a map. Callers therefore have to test the result before using it.
  EXPECT_FALSE(NativeN8nRun::fromRecord(json(R"({"status": "cancelled"})")));
  EXPECT_FALSE(NativeN8nRun::fromRecord(json(R"({})")));
  EXPECT_FALSE(NativeN8nRun::ofChat(json(R"({"n8nRun": "running"})")));
  const auto failed = NativeN8nRun::fromRecord(json(R"({"status": "failed"})"));
  ASSERT_TRUE(failed);
  // With only a status in the record, the other fields are left empty instead of making the read
  // fail.
  EXPECT_FALSE(failed->waiting);
  EXPECT_TRUE(failed->outputs.empty());
  EXPECT_EQ(failed->details, "");
  EXPECT_EQ(failed->step, "");
}

// A running run is waiting unless its completion callback is exactly false. The text "no" is not a
// boolean and counts as if it were not there. For "starting" the callback has no say, and a run
// that needs approval is not waiting.
TEST(N8nRun, Waiting) {
  const struct {
    const char* record;
    bool waiting;
  } cases[] = {
      {R"({"status": "running"})", true},
      {R"({"status": "running", "callbacks": {"completion": false}})", false},
      {R"({"status": "running", "callbacks": {"completion": "no"}})", true},
      {R"({"status": "starting", "callbacks": {"completion": false}})", true},
      {R"({"status": "resuming"})", true},
      {R"({"status": "waiting_for_approval"})", false},
  };
  // The result is dereferenced without a check, so a status added to the table must be one that
  // fromRecord accepts.
  for (const auto& c : cases) EXPECT_EQ(NativeN8nRun::fromRecord(json(c.record))->waiting, c.waiting) << c.record;
}

// Underscores, hyphens and the step from a small to a capital letter become single spaces, outer
// spaces go, and the first letter is raised, accented ones included. So "reviewFinal-step" splits
// at both the F and the hyphen. When nothing but separators is given, the input comes back as it
// was.
TEST(N8nRun, StepLabels) {
  EXPECT_EQ(prettyStepLabel("send_email_now"), "Send email now");
  EXPECT_EQ(prettyStepLabel("reviewFinal-step"), "Review Final step");
  EXPECT_EQ(prettyStepLabel("___"), "___");
  EXPECT_EQ(prettyStepLabel("  éen__twee "), "Éen twee");
  // A label that is present is used as it stands, even when empty. Only without one is
  // "currentStep" turned into readable text.
  EXPECT_EQ(NativeN8nRun::fromRecord(json(R"({"status": "running", "currentStepLabel": "", "currentStep": "a_b"})"))->step, "");
  EXPECT_EQ(NativeN8nRun::fromRecord(json(R"({"status": "running", "currentStep": "a_b"})"))->step, "A b");
}

TEST(N8nRun, OutputsAndDetails) {
  // An output without usable files still shows up as compact JSON in the details, although the
  // list of outputs is empty.
  const auto empty = NativeN8nRun::fromRecord(json(R"({"status": "completed", "output": {"files": []}})"));
  EXPECT_EQ(empty->details, R"({"files":[]})");
  EXPECT_TRUE(empty->outputs.empty());
  // Of the three files only the last is kept: the first has a space in its id and the second has
  // no name.
  const auto files = NativeN8nRun::fromRecord(json(
      R"({"status": "completed", "output": {"files": [{"id": "a b", "name": "x"}, {"id": "f1"}, {"id": "f_2", "name": "r.pdf"}]}})"));
  EXPECT_EQ(files->outputs, (std::vector<NativeN8nRun::Output>{{"f_2", "r.pdf"}}));

  // {"t":"<8185 x>"} is 8193 code units long.
  const std::string longText(8185, 'x');
  // The JSON around the x's takes 8 characters: six before them and two after. With 8185 x's that
  // makes 8193, one more than is allowed.
  backend::DocumentValue output(DocumentData{{"t", backend::DocumentValue(longText)}});
  const std::string details = n8nJSONText(&output);
  // Text that is too long is cut and wrapped as a JSON string, so it starts with a quote and not
  // with the brace of the object.
  EXPECT_EQ(details.front(), '"');
  EXPECT_EQ(details.back(), '"');
  // The ellipsis takes three bytes in UTF-8 and the closing quote one, hence the last four bytes.
  EXPECT_EQ(details.substr(details.size() - 4), "\u2026\"");
  EXPECT_EQ(n8nJSONText(nullptr), "null");
  // One x less gives 8192, which still fits and comes back unchanged as an object.
  const std::string fits(8184, 'x');
  backend::DocumentValue shorter(DocumentData{{"t", backend::DocumentValue(fits)}});
  EXPECT_EQ(n8nJSONText(&shorter), "{\"t\":\"" + fits + "\"}");
}

TEST(N8nRun, StatusKeysAndRecovery) {
  NativeN8nRun run;
  // "started" has a key of its own, while "resuming" and "running" share the progress key.
  const std::pair<const char*, const char*> keys[] = {
      {"unknown", "NATIVE.N8N.START_UNCONFIRMED"}, {"completed", "ADMIN.SCHOOL_DOCUMENT.COMPLETED"},
      {"failed", "ADMIN.SCHOOL_DOCUMENT.FAILED"},  {"rejected", "ADMIN.SCHOOL_DOCUMENT.REJECTED"},
      {"waiting_for_approval", "ADMIN.SCHOOL_DOCUMENT.APPROVAL_REQUIRED"},
      {"started", "ADMIN.SCHOOL_DOCUMENT.STARTED"}, {"resuming", "ADMIN.SCHOOL_DOCUMENT.PROGRESS"},
      {"running", "ADMIN.SCHOOL_DOCUMENT.PROGRESS"}};
  for (const auto& [status, key] : keys) {
    run.status = status;
    EXPECT_EQ(run.statusKey(), key);
  }
  // Clears the status left by the loop. From here on the steps build on each other, mostly
  // changing one field at a time, so their order matters.
  run = {};
  run.workflowID = "wf_1";
  run.dispatchState = "sending";
  run.status = "running";
  EXPECT_TRUE(run.canRecoverStart());
  // The run is still "running"; only the dispatch state went from "sending" to "sent", and that
  // alone rules out recovery.
  run.dispatchState = "sent";
  EXPECT_FALSE(run.canRecoverStart());
  run.dispatchState = "prepared";
  run.status = "started";
  EXPECT_FALSE(run.canRecoverStart());
  // Same dispatch state as before, so here the status decides: "prepared" can be recovered while
  // "starting" but not once "started".
  run.status = "starting";
  EXPECT_TRUE(run.canRecoverStart());
  // Without a workflow id a start cannot be recovered, whatever the other two fields say.
  run.workflowID = "";
  EXPECT_FALSE(run.canRecoverStart());
}

// --- Native chat message ----------------------------------------------------------

TEST(NativeChatMessage, EqualityCoversOptionalMaps) {
  NativeChatMessage a;
  a.id = "m";
  NativeChatMessage b = a;
  b.quizAnswers = QuizAnswers{};
  EXPECT_NE(a, b);
  b = a;
  b.quizReceipt = std::map<std::string, std::string>{};
  EXPECT_NE(a, b);
  b = a;
  b.status = "afgerond";
  EXPECT_NE(a, b);
  NativeDocumentExport x;
  NativeDocumentExport y;
  y.completedTasks = 0;
  EXPECT_NE(x, y);
}

// An empty comment is written out and not omitted, because the reader insists on the key: once it
// is erased, reading throws instead of assuming "".
TEST(NativeChatMessage, AnnotationJSON) {
  ChatAnnotation a;
  a.sourceMessageId = "m";
  const JSONValue encoded = a.toJSON();
  EXPECT_EQ(encoded.objectValue()->size(), 8u);
  EXPECT_EQ(encoded.string("comment"), std::optional<std::string>(""));
  EXPECT_EQ(ChatAnnotation::fromJSON(encoded), a);
  JSONValue missing = encoded;
  missing.mutableObject()->erase("comment");
  EXPECT_THROW(ChatAnnotation::fromJSON(missing), agent::DecodeError);
}

// --- Dictation -----------------------------------------------------------------------

TEST(DictationTranscript, GrowingStretchReplacesCurrent) {
  DictationTranscript t;
  EXPECT_EQ(t.update("hallo", 0.0), "hallo");
  EXPECT_EQ(t.update("hallo daar", 0.2), "hallo daar");
  EXPECT_EQ(t.update("Hallo daar jij", 0.4), "Hallo daar jij");
  EXPECT_EQ(t.finished, "");
  EXPECT_EQ(t.update(" \n ", 9.0), "Hallo daar jij");
}

TEST(DictationTranscript, NewStretchCommits) {
  DictationTranscript t;
  t.update("een twee drie", 1.0);
  // 0.5 s later is no new stretch by time; fewer words with another first word is.
  EXPECT_EQ(t.update("vier", 1.5), "een twee drie vier");
  EXPECT_EQ(t.finished, "een twee drie");

  // The words continue the earlier ones, but a start 0.6 seconds later is a new stretch by time
  // alone. The old text is committed and its words therefore appear twice.
  DictationTranscript late;
  late.update("een twee", 1.0);
  EXPECT_EQ(late.update("een twee drie", 1.6), "een twee een twee drie");
  EXPECT_EQ(late.current, "een twee drie");

  // Without start times only the words can decide. Another first word is not enough when the
  // number of words stays the same, so the text is replaced.
  DictationTranscript sameLength;
  sameLength.update("een twee", std::nullopt);
  EXPECT_EQ(sameLength.update("drie vier", std::nullopt), "drie vier");
  EXPECT_EQ(sameLength.finished, "");

  // Exactly 0.5 seconds is not yet a new stretch; the gap has to be larger.
  DictationTranscript boundary;
  boundary.update("een twee", 1.0);
  EXPECT_EQ(boundary.update("een twee drie", 1.5), "een twee drie");
  // Folding moves the current stretch into the finished text and clears its start time. The full
  // text stays the same, with the words in it once.
  boundary.fold();
  EXPECT_EQ(boundary.finished, "een twee drie");
  EXPECT_EQ(boundary.text(), "een twee drie");
  EXPECT_FALSE(boundary.currentStart);
}

// --- Access policy and retention ------------------------------------------------------

TEST(AccessPolicy, StrictDecoding) {
  JSONValue p = JSONValue::object({{"geslotenModus", false}, {"transcriptionAllowed", true}, {"fileUploadAllowed", true},
                                   {"assistantsAllowed", false}, {"supportAllowed", true}, {"extra", 1}});
  EXPECT_TRUE(NativeAccessPolicy::fromJSON(p).supportAllowed);
  p.mutableObject()->erase("supportAllowed");
  EXPECT_THROW(NativeAccessPolicy::fromJSON(p), agent::DecodeError);
  // Puts back the key erased above, this time with a text, so the second throw is about the kind
  // of value and not about absence.
  p["supportAllowed"] = JSONValue("true");
  EXPECT_THROW(NativeAccessPolicy::fromJSON(p), agent::DecodeError);
}

// Runs each case in a fixed time zone so month ends and DST are the same on
// every machine.
class RetentionEndDate : public testing::Test {
 protected:
  // The old value is copied into a string before setenv runs, since the pointer from getenv may no
  // longer be valid after that. tzset makes the C library take up the new zone.
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", "Europe/Amsterdam", 1);
    tzset();
  }
  // A variable that was not set before is removed again instead of being set to an empty text, so
  // later tests in the same process see the zone they started with.
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // Builds a local time from ordinary calendar numbers: tm counts years from 1900 and months from
  // 0, so July 2025 becomes 125 and 6. The -1 lets mktime work out whether summer time applies on
  // that date. It uses the zone in force at the call, so it may only run after SetUp.
  static std::chrono::system_clock::time_point local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
  }
  // Stays empty when TZ was not set; TearDown relies on that difference.
  std::optional<std::string> saved_;
};

TEST_F(RetentionEndDate, Cases) {
  using namespace std::chrono_literals;
  // "summer" means the coming 1 August, and one second into that day already gives next year's.
  // Other choices are a number of months, with an optional sign. A day the target month lacks runs
  // on into the next: 31 January 2025 plus 1 is 31 February, which becomes 3 March, or 2 March in
  // leap year 2024. Stray characters, a lone sign, an empty text or a number that is too large
  // give no date. The table is built inside the test because local() needs the zone from SetUp.
  const struct {
    const char* choice;
    std::chrono::system_clock::time_point reference;
    std::optional<std::chrono::system_clock::time_point> expected;
  } cases[] = {
      {"summer", local(2025, 7, 31, 15), local(2025, 8, 1)},
      {"summer", local(2025, 8, 1, 0, 0, 1), local(2026, 8, 1)},
      {"12", local(2025, 3, 15, 10, 30), local(2026, 3, 15, 10, 30)},
      {"1", local(2025, 1, 31, 9), local(2025, 3, 3, 9)},
      {"1", local(2024, 1, 31, 9), local(2024, 3, 2, 9)},
      {"-1", local(2025, 3, 31, 9), local(2025, 3, 3, 9)},
      {"+6", local(2025, 1, 10, 9), local(2025, 7, 10, 9)},
      // Across the spring DST change: the wall-clock time is kept.
      {"1", local(2025, 3, 10, 12), local(2025, 4, 10, 12)},
      {"1", local(2025, 10, 15, 12), local(2025, 11, 15, 12)},
      {"6 ", local(2025, 1, 10), std::nullopt},
      {"six", local(2025, 1, 10), std::nullopt},
      {"-", local(2025, 1, 10), std::nullopt},
      {"", local(2025, 1, 10), std::nullopt},
      {"99999999999999999999", local(2025, 1, 10), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(retentionEndDate(std::string_view(c.choice), c.reference), c.expected) << c.choice;
  }
  // Zero months still drops the fraction of a second, so the 300 ms are gone from the result.
  EXPECT_EQ(retentionEndDate(std::string_view("0"), local(2025, 5, 5, 8) + 300ms), local(2025, 5, 5, 8));
  EXPECT_EQ(retentionEndDate(std::nullopt, local(2025, 5, 5)), std::nullopt);
  // Twelve hours a day apart in UTC, so a fixed offset would be wrong.
  const auto beforeDst = local(2025, 3, 1, 12);
  // From 1 March to 1 April is 31 days, but the clock skips an hour on 30 March 2025, which leaves
  // 743 hours instead of 744.
  EXPECT_EQ(*retentionEndDate(std::string_view("1"), beforeDst) - beforeDst, std::chrono::hours(31 * 24 - 1));
}

// --- Attachments ------------------------------------------------------------------------

NativeAttachment attachment(std::string type, std::string fileId, std::string fileName, std::string role = "") {
  NativeAttachment a;
  a.type = std::move(type);
  a.fileId = std::move(fileId);
  a.fileName = std::move(fileName);
  a.role = std::move(role);
  return a;
}

TEST(AttachmentIdentity, Identifiers) {
  // The file id is the identifier when there is one; otherwise type and name are joined by a
  // colon. With all three empty the colon remains, so the identifier is never empty.
  EXPECT_EQ(attachment("T", "", "N").id(), "T:N");
  EXPECT_EQ(attachment("T", "f1", "N").id(), "f1");
  EXPECT_EQ(attachment("", "", "").id(), ":");
  // Three entries share the identifier "T:N": two through type and name, and the last because its
  // file id happens to be that text. The lookup must return the first, index 1.
  const std::vector<NativeAttachment> list{attachment("T", "f1", "N"), attachment("T", "", "N", "a"),
                                           attachment("T", "", "N", "b"), attachment("x", "T:N", "")};
  EXPECT_EQ(firstAttachmentIndex(list, "T:N"), std::optional<std::size_t>(1));
  EXPECT_EQ(firstAttachmentIndex(list, "f1"), std::optional<std::size_t>(0));
  EXPECT_EQ(firstAttachmentIndex(list, "t:n"), std::nullopt);
  EXPECT_EQ(firstAttachmentIndex({}, "x"), std::nullopt);
  // Composed and decomposed accents match.
  const std::vector<NativeAttachment> accented{attachment("T", "caf\u00e9", "")};
  // The two spellings differ in bytes, so a plain byte comparison would not find this entry.
  EXPECT_EQ(firstAttachmentIndex(accented, "cafe\u0301"), std::optional<std::size_t>(0));
}

// Every text is written, empty ones too, and reading wants all seven back as texts. A missing
// "mimeType" or a numeric "fileId" gives no attachment at all, without throwing.
TEST(AttachmentRecords, TheJSONFormHoldsAllSevenTexts) {
  const NativeAttachment a{"image", "context", "user", "", "a.png", "", ""};
  const core::JSONValue json = a.toJSON();
  ASSERT_TRUE(json.isObject());
  EXPECT_EQ(json.objectValue()->size(), 7u);
  EXPECT_EQ(json.jsonString(false),
            R"({"fileId":"","fileName":"a.png","mimeType":"","role":"context","source":"user","storagePath":"","type":"image"})");
  EXPECT_EQ(NativeAttachment::fromJSON(json), std::optional<NativeAttachment>(a));
  EXPECT_EQ(NativeAttachment::fromJSON(core::JSONValue::parse(
                R"({"type":"file","role":"context","source":"user","fileId":"f","fileName":"a.txt","storagePath":""})")),
            std::nullopt);
  EXPECT_EQ(NativeAttachment::fromJSON(core::JSONValue::parse(
                R"({"type":"file","role":"context","source":"user","fileId":1,"fileName":"a.txt","mimeType":"","storagePath":""})")),
            std::nullopt);
  EXPECT_EQ(NativeAttachment::fromJSON(core::JSONValue("a")), std::nullopt);
}

struct MessageDataCase {
  const char* name;
  const char* data;
  const char* expected;  // "type|fileName|storagePath|fileId|role|source" joined by ";"
};

class MessageDataTest : public ::testing::TestWithParam<MessageDataCase> {};

TEST_P(MessageDataTest, GivesTheAttachmentsInFourPasses) {
  const auto& c = GetParam();
  // Joining everything into one text makes the comparison cover the order and number of
  // attachments too. No attachments gives "".
  std::string shown;
  for (const NativeAttachment& a : NativeAttachment::fromMessageData(core::JSONValue::parse(c.data))) {
    if (!shown.empty()) shown += ";";
    shown += a.type + "|" + a.fileName + "|" + a.storagePath + "|" + a.fileId + "|" + a.role + "|" + a.source;
  }
  EXPECT_EQ(shown, c.expected);
}

// An attachment is a duplicate when type and name both match: the second "zomer dag.jpg" goes
// despite its other host, while a file and an image called "a.png" both stay. A missing name comes
// from the decoded last part of the URL, so "/map/" gives "map" and a bare host gives nothing.
// "bestandsNamen" comes before "afbeeldingNamen" whatever their order in the data. Entries of the
// wrong kind or without a name are skipped one by one.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageDataTest,
    ::testing::Values(
        MessageDataCase{"UrlOnly",
                        R"({"attachments":[{"url":"https://x.org/m/zomer%20dag.jpg"},{"url":"https://y.org/zomer%20dag.jpg"}]})",
                        "file|zomer dag.jpg|https://x.org/m/zomer%20dag.jpg||context|user"},
        MessageDataCase{"GivenFields",
                        R"({"attachments":[{"type":"image","fileName":"a.png","storagePath":"s/a.png","fileId":"f1","role":"r","source":"s"}]})",
                        "image|a.png|s/a.png|f1|r|s"},
        MessageDataCase{"ImageNamedTwice", R"({"attachments":[{"type":"image","fileName":"a.png"}],"afbeeldingNamen":["a.png"]})",
                        "image|a.png|||context|user"},
        MessageDataCase{"FileBesideImage", R"({"afbeeldingNamen":["a.png"],"bestandsNamen":["a.png"]})",
                        "file|a.png|||context|user;image|a.png|flamelink/media/a.png||context|user"},
        MessageDataCase{"EmptyNamesAndBareHost",
                        R"({"afbeeldingNamen":[""],"bestandsNamen":[""],"beeldUrls":["https://x.org/","https://x.org/map/"]})",
                        "image|map|https://x.org/map/||context|user"},
        MessageDataCase{"WrongKinds",
                        R"({"attachments":["a.png",{"fileName":"c.pdf"}],"bestandsNamen":["a.txt",3],"afbeeldingNamen":"b.png","beeldUrls":[{"u":1}]})",
                        "file|c.pdf|||context|user;file|a.txt|||context|user"},
        MessageDataCase{"NamelessEntrySkipped", R"({"attachments":[{"type":"file"},{"fileName":"b.txt"}]})",
                        "file|b.txt|||context|user"},
        MessageDataCase{"NoObject", R"([1,2])", ""}),
    [](const ::testing::TestParamInfo<MessageDataCase>& param) { return std::string(param.param.name); });

TEST(AttachmentIdentity, RemovalKeepsOrder) {
  std::vector<NativeAttachment> list{attachment("T", "A", ""), attachment("T", "x", ""), attachment("T", "B", ""),
                                     attachment("T", "x", ""), attachment("T", "C", "")};
  // Removes both entries with this id, not just the first, and leaves the others in order.
  removeAttachments(list, "x");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].fileId, "A");
  EXPECT_EQ(list[1].fileId, "B");
  EXPECT_EQ(list[2].fileId, "C");
  // An empty id matches nothing here, since an attachment without a file id still has its type and
  // a colon as identifier.
  removeAttachments(list, "");
  EXPECT_EQ(list.size(), 3u);
  removeAttachments(list, "A");
  removeAttachments(list, "C");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].fileId, "B");

  auto a = std::make_shared<NativeUpload>(NativeUpload{"a"});
  auto empty = std::make_shared<NativeUpload>(NativeUpload{""});
  auto b = std::make_shared<NativeUpload>(NativeUpload{"b"});
  // The same upload is in the list twice. Unlike with attachments, "" is a real id here, so
  // removing it takes out both places.
  std::vector<NativeUploadRef> uploads{empty, a, empty, b};
  EXPECT_EQ(firstUploadIndex(uploads, "b"), std::optional<std::size_t>(3));
  removeUploads(uploads, "");
  EXPECT_EQ(uploads, (std::vector<NativeUploadRef>{a, b}));
  // Only the list's references were dropped; the upload itself lives on through the pointer held
  // by the test.
  EXPECT_EQ(empty->id, "");
}

}  // namespace
}  // namespace corvane::chatmodel
