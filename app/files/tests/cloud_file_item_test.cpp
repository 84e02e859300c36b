// The file record as the file manager reads it: defaults of a bare record,
// display names, processing texts and the check before an upload.
#include <gtest/gtest.h>

#include "corvane/backend/document_value.h"
#include "files/cloud_file_item.h"
#include "files/files_model.h"
#include "files/tests/files_test_support.h"

namespace corvane::files {
namespace {

using backend::DocumentData;
using backend::DocumentValue;

// Every key shows itself with its parameters in a fixed order, so a test
// sees which text and which values were asked for.
using fixtures::keyText;

// Builds the snapshot of an existing record in "bestanden". Even an empty `data` counts as
// existing, since the optional is filled; a missing record needs std::nullopt there, which the
// first test builds by hand.
backend::DocumentSnapshot document(const std::string& id, DocumentData data) {
  return backend::DocumentSnapshot{backend::DocumentPath::fromSegments({"bestanden", id}), std::move(data), std::nullopt, std::nullopt};
}

TEST(CloudFileItemTest, ABareRecordTakesItsDefaults) {
  const backend::DocumentSnapshot missing{backend::DocumentPath::fromSegments({"bestanden", "x"}), std::nullopt, std::nullopt, std::nullopt};
  // No data means no record, so there is no item at all. The next lines show the other case: a
  // record without fields does give an item, filled with defaults.
  EXPECT_FALSE(CloudFileItem::fromDocument(missing));
  const auto item = CloudFileItem::fromDocument(document("x", {}));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->storagePath, "flamelink/media/");
  EXPECT_EQ(item->type, "files");
  EXPECT_TRUE(item->isGenerated);
  EXPECT_FALSE(item->audioDeleted || item->hidden || item->isPublic || item->processingStarted);
}

TEST(CloudFileItemTest, TheNameShownDropsTheUploadsTimeStamp) {
  // Each pair holds the stored "file" field and the name shown. The stamp goes with the underscore
  // before it, so "notes_2024-05-01T10-20-30-123Z.md" loses "_2024-05-01T10-20-30-123Z". A date
  // without a time, or a seconds part of one digit, is no stamp and stays.
  const std::pair<std::string, std::string> cases[] = {
      {"notes_2024-05-01T10-20-30-123Z.md", "notes.md"},
      {"notes_2024-05-01T10-20-30Z.md", "notes.md"},
      {"notes_2024-05-01T10-20-30.md", "notes.md"},
      {"verslag_2024-05-01_10-20-30.docx", "verslag.docx"},
      {"a_2024-05-01T10-20-30_2024-05-01_10-20-30.txt", "a.txt"},  // both forms, dated last
      {"notes_2024-05-01T10-20-30.tar.gz", "notes_2024-05-01T10-20-30.tar.gz"},  // not before the last extension
      {"notes_2024-05-01.md", "notes_2024-05-01.md"},
      {"notes_2024-05-01T10-20-3.md", "notes_2024-05-01T10-20-3.md"},
      {"_2024-05-01T10-20-30.md", ".md"},
      {"notes.", "notes."},
      {"plain", "plain"},
  };
  for (const auto& [file, shown] : cases) {
    // The record has no "originalFileName", so the name shown has to come from "file".
    const auto item = CloudFileItem::fromDocument(document("a", {{"file", file}}));
    ASSERT_TRUE(item) << file;
    EXPECT_EQ(item->displayName(), shown) << file;
  }
  // A long name from a record is read in one pass.
  const auto item = CloudFileItem::fromDocument(document("a", {{"file", std::string(300'000, '_') + "2024.md"}}));
  // Each of the 300,000 underscores could be the start of a stamp, so a pattern that backtracks
  // from every one of them would become very slow or exhaust the stack here.
  ASSERT_TRUE(item);
  EXPECT_FALSE(item->displayName().empty());
}

TEST(CloudFileItemTest, ReadsTheRecordsFieldsByKind) {
  const auto item = CloudFileItem::fromDocument(document(
      "a", {{"file", "notes_2024-05-01T10-20-30-123Z.md"},
            {"storagePath", "tenantDocs/t/userDocs/u/files/a"},
            {"isGegenereerd", false},
            {"_fl_meta_", DocumentData{{"createdDate", "2024-05-01"}}},
            {"verwerking", DocumentData{{"deel", 2.7}, {"van", std::int64_t{5}}}},
            {"audioCleanup", "failed"},
            {"processingStartedAt", nullptr}}));
  ASSERT_TRUE(item);
  // The field came without a closing slash and gets one, because paths such as the thumbnail's
  // below are made by putting names straight behind it.
  EXPECT_EQ(item->storagePath, "tenantDocs/t/userDocs/u/files/a/");
  EXPECT_EQ(item->displayName(), "notes.md");
  EXPECT_FALSE(item->isGenerated);
  EXPECT_FALSE(item->created);  // a text is no timestamp
  // A fractional number is cut, not rounded: 2.7 gives part 2.
  EXPECT_EQ(item->part, 2);
  EXPECT_EQ(item->parts, 5);
  EXPECT_FALSE(item->phase);
  // Part 2 of 5 is known, but without a phase there is no progress text to put it in.
  EXPECT_FALSE(item->phaseText(keyText));
  EXPECT_TRUE(item->audioCleanupFailed);
  // The key counts by being there: its value is null, yet processing is taken as started.
  EXPECT_TRUE(item->processingStarted);
  // The thumbnail path keeps the full stored name with its stamp; the shortened display name would
  // point to another object.
  EXPECT_EQ(item->thumbnailPath(), "tenantDocs/t/userDocs/u/files/a/sized/240/notes_2024-05-01T10-20-30-123Z.md");
}

struct MessageCase {
  const char* raw;
  const char* key;
  const char* detail;  // nullptr: none
};

class ProcessingMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ProcessingMessageTest, ParsesToAKnownKey) {
  const auto& c = GetParam();
  const auto message = ProcessingMessage::parse(std::string(c.raw));
  ASSERT_TRUE(message);
  EXPECT_EQ(message->key, c.key);
  // The null check comes first because building a std::string from a null pointer is undefined.
  EXPECT_EQ(message->detail, c.detail ? std::optional<std::string>(c.detail) : std::nullopt);
}

// An older key is mapped to its present one. Text that is no known key, broken JSON and JSON with
// an unknown key all become UNKNOWN_ERROR, with the trimmed input kept as the detail so the reason
// isn't lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessingMessageTest,
    ::testing::Values(MessageCase{"TRANSCRIPTION.FILE_PROCESSED", "FILE_PROCESSING.PROCESSED", nullptr},
                      MessageCase{"  Disk full\n", "FILE_PROCESSING.UNKNOWN_ERROR", "Disk full"},
                      MessageCase{"{not json", "FILE_PROCESSING.UNKNOWN_ERROR", "{not json"},
                      MessageCase{R"({"key":"FILE_PROCESSING.NOPE"})", "FILE_PROCESSING.UNKNOWN_ERROR",
                                  R"({"key":"FILE_PROCESSING.NOPE"})"},
                      MessageCase{R"({"key":"FILE_PROCESSING.FILE_TOO_LARGE","params":{"limit":150,"detail":"x"}})",
                                  "FILE_PROCESSING.FILE_TOO_LARGE", "x"}));

TEST(ProcessingMessageTest, KeepsNumberParametersAsTextAndShowsTheDetail) {
  const auto message = ProcessingMessage::parse(
      std::string(R"({"key":"FILE_PROCESSING.FILE_TOO_LARGE","params":{"limit":150,"ok":true,"detail":"big"}})"));
  ASSERT_TRUE(message);
  // "detail" is taken out of the parameters and kept apart; the number 150 becomes "150" and true
  // becomes "1".
  EXPECT_EQ(message->params, (foundation::TextParams{{"limit", "150"}, {"ok", "1"}}));
  EXPECT_EQ(message->text(keyText), "FILE_PROCESSING.FILE_TOO_LARGE limit=150 ok=1 (big)");
  // Blanks alone give no message, not an unknown error with an empty detail.
  EXPECT_FALSE(ProcessingMessage::parse(std::string("   ")));
}

TEST(CloudFileItemTest, StatusTextsInTheirOrder) {
  CloudFileItem item;
  item.status = "error";
  item.audioDeleted = true;
  item.audioCleanupFailed = true;
  // All three conditions hold here, and the failed audio cleanup wins. The bool in the pair is
  // true for a failure and false for a plain remark.
  EXPECT_EQ(item.statusText(keyText),
            std::pair(std::string("FILE_PROCESSING.FAILED FILE_PROCESSING.AUDIO_CLEANUP_FAILED"), true));
  item.audioCleanupFailed = false;
  // The status is still "error", but removed audio comes before it and is told as a remark.
  EXPECT_EQ(item.statusText(keyText), std::pair(std::string("FILE_PROCESSING.AUDIO_REMOVED"), false));
  item.audioDeleted = false;
  item.statusBericht = "Disk full";
  EXPECT_EQ(item.statusText(keyText),
            std::pair(std::string("FILE_PROCESSING.FAILED FILE_PROCESSING.UNKNOWN_ERROR (Disk full)"), true));
  item.status = "afgerond";
  item.statusBericht = "FILE_PROCESSING.PROCESSED";
  // A plain success needs no text, while success with omissions, just below, does.
  EXPECT_FALSE(item.statusText(keyText));
  item.statusBericht = "FILE_PROCESSING.PROCESSED_WITH_OMISSIONS";
  EXPECT_EQ(item.statusText(keyText), std::pair(std::string("FILE_PROCESSING.PROCESSED_WITH_OMISSIONS"), false));
  item.phase = "extraheren";
  item.part = 2;
  item.parts = 5;
  EXPECT_EQ(item.phaseText(keyText),
            "FILE_PROCESSING.PROGRESS_PART deel=2 phase=FILE_PROCESSING.PHASE_EXTRAHEREN van=5");
  // Without a total there is no "part 2 of 5" to show, so just the phase remains.
  item.parts = 0;
  EXPECT_EQ(item.phaseText(keyText), "FILE_PROCESSING.PHASE_EXTRAHEREN");
}

TEST(CloudFileItemTest, SearchSpecialWordsAndFields) {
  CloudFileItem generated;
  generated.file = "x.pdf";
  generated.contentType = "application/pdf";
  CloudFileItem uploaded = generated;
  uploaded.isGenerated = false;
  // A bare item counts as generated, and for such items "ai" is a search word: "email" holds it,
  // though neither the name nor the content type does.
  EXPECT_TRUE(generated.matches("email"));  // holds "ai"
  EXPECT_FALSE(uploaded.matches("email"));
  EXPECT_TRUE(uploaded.matches("upload"));
  EXPECT_FALSE(generated.matches("upload"));
  // The query is trimmed and compared without regard to case, so "  PDF " finds "x.pdf".
  EXPECT_TRUE(uploaded.matches("  PDF "));
  EXPECT_FALSE(uploaded.matches("docx"));
}

struct ProblemCase {
  const char* name;
  std::uint64_t size;
  const char* problem;  // nullptr: may go
};

class UploadProblemTest : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(UploadProblemTest, RefusesOldFormatsAndFilesOverTheirLimit) {
  const auto& c = GetParam();
  const auto problem = uploadProblem(c.name, c.size, keyText);
  EXPECT_EQ(problem, c.problem ? std::optional<std::string>(c.problem) : std::nullopt);
}

// The limit itself may still go: 20 * 1048576 = 20971520 bytes passes and one byte more is
// refused, shown as 20.0 because of the single decimal. Audio has more room than other kinds: 200
// MB of m4a passes where 151 MB of csv does not. The extension is matched in lower case, so ".DOC"
// is refused as doc.
INSTANTIATE_TEST_SUITE_P(
    Cases, UploadProblemTest,
    ::testing::Values(
        ProblemCase{"Verslag.DOC", 10, "FILE_PROCESSING.LEGACY_FORMAT extension=doc modern=docx"},
        ProblemCase{"foto.jpg", 20971520, nullptr},
        ProblemCase{"foto.jpg", 20971521, "FILE_PROCESSING.FILE_TOO_LARGE fileName=foto.jpg limit=20 size=20.0"},
        ProblemCase{"opname.m4a", 200ull * 1048576, nullptr},
        ProblemCase{"data.csv", 151ull * 1048576, "FILE_PROCESSING.FILE_TOO_LARGE fileName=data.csv limit=150 size=151.0"}));

TEST(LocalFileNameTest, NamesStayPlainAndUniqueInABundle) {
  EXPECT_EQ(FilesModel::safeLocalFileName("b:c?.pdf"), "b_c_.pdf");
  EXPECT_EQ(FilesModel::safeLocalFileName("   "), "bestand");
  // The slashes become underscores, giving ".._.._etc_passwd", and then the leading dots go. What
  // is left can't climb out of a folder.
  EXPECT_EQ(FilesModel::safeLocalFileName("../../etc/passwd"), "_.._etc_passwd");
  EXPECT_EQ(FilesModel::safeLocalFileName(".."), "bestand");
  EXPECT_EQ(FilesModel::safeLocalFileName(".bashrc"), "bashrc");
  // The stem is cut to 200 characters and the extension is kept, so the file type survives.
  EXPECT_EQ(FilesModel::safeLocalFileName(std::string(250, 'a') + ".txt"), std::string(200, 'a') + ".txt");
  // The set carries the names already given from call to call. They are compared without regard to
  // case, because "Report.pdf" and "report.pdf" would overwrite each other when unpacked on some
  // file systems; the number goes before the extension and each name keeps its own case.
  std::set<std::string> used;
  EXPECT_EQ(FilesModel::uniqueEntryName("Report.pdf", used), "Report.pdf");
  EXPECT_EQ(FilesModel::uniqueEntryName("report.pdf", used), "report (1).pdf");
  EXPECT_EQ(FilesModel::uniqueEntryName("REPORT.PDF", used), "REPORT (2).PDF");
}

}  // namespace
}  // namespace corvane::files
