/*
 * Checks how a stored document turns into a cloud file record and which documents are then offered
 * as files. The cases build a field map in place, give it to cloudFileRecord and compare members
 * of the optional result; the last case instead passes a whole page to offeredCloudFiles and
 * compares the ids that come back. Field values are typed at run time, so many inputs carry a
 * wrong type and show whether it leads to a default or to no record. The cases share no state and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include "composer/cloud_file_library.h"

namespace corvane::composer {
namespace {

using backend::DocumentData;
using backend::DocumentValue;

// A bare character pointer converts to bool more readily than to std::string, and values are built
// from bools here too, so the string is made explicit.
DocumentValue text(const char* value) { return DocumentValue(std::string(value)); }

// A missing, numeric or empty "file" ends in nullopt, and a "name" field does not stand in for it.
TEST(CloudFileRecord, ADocumentWithoutAUsableFileGivesNoRecord) {
  EXPECT_EQ(cloudFileRecord("a", {}), std::nullopt);
  EXPECT_EQ(cloudFileRecord("a", {{"name", text("x")}}), std::nullopt);
  EXPECT_EQ(cloudFileRecord("a", {{"file", DocumentValue(12)}}), std::nullopt);
  EXPECT_EQ(cloudFileRecord("a", {{"file", text("")}}), std::nullopt);
}

// "Images" with a capital is not an image and the text "true" is not a generated flag: neither
// case nor type is converted. A wrong type costs only that field, not the record.
TEST(CloudFileRecord, EveryOtherFieldFallsBackToItsDefault) {
  const auto record = cloudFileRecord("doc-1", {{"file", text("report.pdf")},
                                                {"originalFileName", DocumentValue(4)},
                                                {"storagePath", DocumentValue(true)},
                                                {"contentType", DocumentValue(1.5)},
                                                {"type", text("Images")},
                                                {"isGegenereerd", text("true")},
                                                {"_fl_meta_", text("meta")}});
  // ASSERT leaves the test here when there is no record; the lines below dereference it.
  ASSERT_TRUE(record);
  EXPECT_EQ(record->id, "doc-1");
  EXPECT_EQ(record->file, "report.pdf");
  EXPECT_EQ(record->name, "report.pdf");
  EXPECT_EQ(record->folder, "flamelink/media/");
  EXPECT_EQ(record->contentType, "application/octet-stream");
  EXPECT_FALSE(record->isImage);
  EXPECT_FALSE(record->generated);
  EXPECT_EQ(record->createdAt, std::nullopt);
  // The path is the folder followed directly by the file, so the folder's final slash is the only
  // separator.
  EXPECT_EQ(record->storagePath(), "flamelink/media/report.pdf");
}

TEST(CloudFileRecord, TheNameIsTheOriginalOrTheStoredNameWithoutItsUploadPrefix) {
  // The prefix is a 36-character UUID plus an underscore; cutting those 37 characters leaves
  // "report.pdf". An empty original name counts as missing, while a non-empty one is used.
  const char* stored = "0f8e2b1a-1234-4abc-9def-0123456789ab_report.pdf";
  EXPECT_EQ(cloudFileRecord("a", {{"file", text(stored)}})->name, "report.pdf");
  EXPECT_EQ(cloudFileRecord("a", {{"file", text(stored)}, {"originalFileName", text("")}})->name, "report.pdf");
  EXPECT_EQ(cloudFileRecord("a", {{"file", text(stored)}, {"originalFileName", text("Verslag.pdf")}})->name,
            "Verslag.pdf");
}

TEST(CloudFileRecord, TheFolderAlwaysEndsInASlash) {
  struct Case {
    // Here nullopt leaves the field out of the document, which is a different input from a value
    // of the wrong type. Empty text is still text, so it becomes "/" and not the default folder.
    std::optional<DocumentValue> storagePath;
    const char* folder;
  } cases[] = {
      {text("users/a"), "users/a/"},
      {text("users/a/"), "users/a/"},
      {text(""), "/"},
      {std::nullopt, "flamelink/media/"},
      {DocumentValue(3), "flamelink/media/"},
  };
  for (const auto& c : cases) {
    DocumentData data{{"file", text("f.txt")}};
    if (c.storagePath) data["storagePath"] = *c.storagePath;
    EXPECT_EQ(cloudFileRecord("a", data)->folder, c.folder);
  }
}

TEST(CloudFileRecord, KindGeneratedAndCreationTimeAreReadOnlyFromTheirTypes) {
  const backend::Timestamp created{1700000000, 5};
  const auto record =
      cloudFileRecord("img", {{"file", text("p.png")},
                              {"type", text("images")},
                              {"isGegenereerd", DocumentValue(true)},
                              {"_fl_meta_", DocumentValue(DocumentValue::Map{{"createdDate", DocumentValue(created)}})}});
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->isImage);
  EXPECT_TRUE(record->generated);
  EXPECT_EQ(record->createdAt, created);
  // A date given as text or as plain seconds is not converted, even though 1700000000 matches the
  // seconds of the timestamp above.
  for (const DocumentValue& date : {text("2024-01-01"), DocumentValue(1700000000)}) {
    EXPECT_EQ(cloudFileRecord("a", {{"file", text("f")},
                                    {"_fl_meta_", DocumentValue(DocumentValue::Map{{"createdDate", date}})}})
                  ->createdAt,
              std::nullopt);
  }
  EXPECT_EQ(cloudFileRecord("a", {{"file", text("f")}, {"_fl_meta_", DocumentValue(DocumentValue::Map{})}})->createdAt,
            std::nullopt);
}

TEST(CloudFileRecord, RecordsDifferingOnlyInTheirCreationTimeAreNotEqual) {
  auto a = *cloudFileRecord("a", {{"file", text("f")}});
  auto b = a;
  EXPECT_EQ(a, b);
  b.createdAt = backend::Timestamp{1, 0};
  EXPECT_NE(a, b);
  a.createdAt = backend::Timestamp{1, 0};
  EXPECT_EQ(a, b);
}

TEST(CloudFileRecord, TheOfferedFilesLeaveOutHiddenDocumentsTranscriptionPartsAndBadRecords) {
  auto doc = [](const char* id, DocumentData data) { return CloudFileDocument{id, std::move(data)}; };
  // Only a boolean true hides a document, so the text "true" does not. Part names match in upper
  // case too, but "final_full" has no part number and the slash in "a/b" breaks the match.
  const std::vector<CloudFileDocument> page{
      doc("hidden", {{"file", text("a.pdf")}, {"hiddenInFileManager", DocumentValue(true)}}),
      doc("hidden-text", {{"file", text("b.pdf")}, {"hiddenInFileManager", text("true")}}),
      doc("part", {{"file", text("transcription_abc_part3.mp3")}}),
      doc("part-upper", {{"file", text("TRANSCRIPTION_x-y_PART12.wav")}}),
      doc("final", {{"file", text("transcription_abc_final_full.txt")}}),
      doc("in-folder", {{"file", text("transcription_a/b_part1.mp3")}}),
      doc("no-file", {{"originalFileName", text("c.pdf")}}),
      doc("empty", {}),
      doc("number", {{"file", DocumentValue(7)}}),
      doc("plain", {{"file", text("d.pdf")}, {"hiddenInFileManager", DocumentValue(false)}}),
  };
  std::vector<std::string> ids;
  for (const auto& record : offeredCloudFiles(page)) ids.push_back(record.id);
  // Comparing vectors also checks the order: the offered files keep the order of the page.
  EXPECT_EQ(ids, (std::vector<std::string>{"hidden-text", "final", "in-folder", "plain"}));
}

}  // namespace
}  // namespace corvane::composer
