/*
 * Checks the plain functions under the file library, which need no backend or event loop. One
 * strips the generated id from a stored name, one turns a database record into a row or skips it,
 * and one adds chosen rows to a list of names. They build on each other: a row without an original
 * name shows the stripped one, while the merge hands on the full stored name.
 */
#include <gtest/gtest.h>

#include "assistants/file_library.h"

namespace corvane::assistants {
namespace {

using backend::DocumentData;
using backend::DocumentValue;

TEST(StrippedStoredFileName, RemovesOneGeneratedIdAtTheStart) {
  const std::string id = "3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f";
  struct Case {
    std::string stored;
    std::string shown;
  };
  // An id is 36 characters followed by an underscore or a dash, and it goes only from the very
  // start and only once. Capitals don't match, yet 36 dashes do, so the check doesn't mind where
  // the dashes stand.
  const Case cases[] = {
      {id + "_report.pdf", "report.pdf"},
      {id + "-report.pdf", "report.pdf"},
      {"3F2A9C1E-7B4D-4E8A-9C2F-1A2B3C4D5E6F_report.pdf", "3F2A9C1E-7B4D-4E8A-9C2F-1A2B3C4D5E6F_report.pdf"},
      {id + "report.pdf", id + "report.pdf"},
      {id + ".pdf", id + ".pdf"},
      {id + "_", ""},
      {std::string(36, '-') + "_x", "x"},
      {id + "_" + id + "_x", id + "_x"},
      {"docs/" + id + "_x", "docs/" + id + "_x"},
      {" " + id + "_x", " " + id + "_x"},
      {"short.pdf", "short.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(strippedStoredFileName(c.stored), c.shown) << c.stored;
}

TEST(FileLibraryFile, ReadsARecordOrSkipsIt) {
  // The date is a text here, where the model's test stores a timestamp; both forms have to be
  // readable.
  const DocumentData meta{{"_fl_meta_", DocumentValue(DocumentValue::Map{
                                            {"createdDate", DocumentValue("2025-03-07T14:05:00.000Z")}})}};
  DocumentData plain = meta;
  plain["file"] = "3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f_tafels.pdf";
  const auto row = fileLibraryFile("f1", plain);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->name, "3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f_tafels.pdf");
  EXPECT_EQ(row->display, "tafels.pdf");
  ASSERT_TRUE(row->date.has_value());

  DocumentData named = plain;
  named["originalFileName"] = "Tafels van 7.pdf";
  named["hiddenInFileManager"] = false;
  EXPECT_EQ(fileLibraryFile("f1", named)->display, "Tafels van 7.pdf");

  DocumentData hidden = plain;
  hidden["hiddenInFileManager"] = true;
  EXPECT_FALSE(fileLibraryFile("f1", hidden).has_value());
  // A file field that is a number, or no file field at all, gives no row instead of an error.
  DocumentData noName = meta;
  noName["file"] = 7;
  EXPECT_FALSE(fileLibraryFile("f1", noName).has_value());
  EXPECT_FALSE(fileLibraryFile("f1", {}).has_value());

  // An unreadable date costs only the date: the row itself stays, so callers must cope with a row
  // that has none.
  DocumentData badDate{{"file", DocumentValue("x.pdf")},
                       {"_fl_meta_", DocumentValue(DocumentValue::Map{{"createdDate", DocumentValue(12)}})}};
  EXPECT_FALSE(fileLibraryFile("f2", badDate)->date.has_value());
}

TEST(FileLibrarySelection, AppendsTheChosenNamesOnce) {
  // The chosen ids only pick rows; the order comes from the files. Choosing 3 and 2 gives x, c,
  // and choosing 1 and 3 after a, b adds only c because b is already listed.
  const std::vector<FileLibraryFile> files{{"1", "b", "b", {}}, {"2", "x", "x", {}}, {"3", "c", "c", {}}};
  EXPECT_EQ(mergedSelection({"a", "b"}, files, {"1", "3"}), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(mergedSelection({}, files, {"3", "2"}), (std::vector<std::string>{"x", "c"}));
  EXPECT_EQ(mergedSelection({"a"}, files, {}), (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace corvane::assistants
