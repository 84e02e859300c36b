/*
 * Tests the ZIP reader on archives that makeZip builds in memory, including ones whose headers
 * contradict their data. Opening an archive lists its entries, and a damaged or unsupported entry
 * fails only when its data is read. The inflate budget belongs to the document, so entries and
 * copies of the archive draw on the same amount.
 */
#include "corvane/documents/zip_archive.h"

#include <gtest/gtest.h>

#include "zip_writer.h"

namespace corvane::documents {
namespace {

using testing::makeZip;
using testing::ZipEntrySpec;

std::string asText(const core::Bytes& b) { return {b.begin(), b.end()}; }

TEST(ZipArchiveTest, ReadsStoredAndDeflatedEntries) {
  // The backslash in the stored name is turned into a slash. Lookup ignores case and one leading
  // slash, which is why "//a.txt" below finds nothing.
  const auto zip = makeZip({{"a.txt", "hello", false}, {"dir\\b.xml", std::string(5000, 'x'), true}});
  ZipArchive archive(zip);
  ASSERT_EQ(archive.entries().size(), 2U);
  EXPECT_EQ(archive.entries()[1].path, "dir/b.xml");
  EXPECT_EQ(asText(*archive.read("a.txt")), "hello");
  EXPECT_EQ(asText(*archive.read("/DIR/B.XML")), std::string(5000, 'x'));
  EXPECT_EQ(archive.entry("//a.txt"), nullptr);
  EXPECT_FALSE(archive.read("missing").has_value());
}

TEST(ZipArchiveTest, DuplicatePathsKeepTheFirstInTheIndex) {
  const auto zip = makeZip({{"x", "first", false}, {"x", "second", false}});
  ZipArchive archive(zip);
  EXPECT_EQ(archive.entries().size(), 2U);
  EXPECT_EQ(asText(*archive.read("x")), "first");
}

TEST(ZipArchiveTest, EndRecordSearchWindow) {
  // The end record takes 22 bytes without a comment, so 21 bytes cannot hold one, and an empty
  // archive is exactly that record.
  EXPECT_THROW(ZipArchive(core::Bytes(21, 0)), ZipFailure);
  const auto empty = makeZip({});
  EXPECT_EQ(empty.size(), 22U);
  EXPECT_TRUE(ZipArchive(empty).entries().empty());
  // The comment length is a 16-bit field, so 65,535 is the longest comment the search must reach
  // past. One byte more puts the end record outside the window.
  EXPECT_NO_THROW(ZipArchive(makeZip({{"a", "b", false}}, std::string(65535, 'c'))));
  try {
    ZipArchive archive(makeZip({{"a", "b", false}}, std::string(65536, 'c')));
    FAIL() << "a comment past the search window was found";
  } catch (const ZipFailure& f) {
    EXPECT_EQ(f.code(), ZipFailureKind::notAZip);
    EXPECT_STREQ(f.what(), "Het bestand is geen geldig ZIP-pakket.");
  }
}

struct BadEntryCase {
  const char* label;
  ZipEntrySpec spec;
  ZipFailureKind kind;
  const char* message;
};

class ZipBadEntryTest : public ::testing::TestWithParam<BadEntryCase> {};

TEST_P(ZipBadEntryTest, FailsWithItsDetail) {
  const auto& c = GetParam();
  // The bad entry comes first and a good one second, so the last check shows that reading on still
  // works.
  ZipArchive archive(makeZip({c.spec, {"ok.txt", "still readable", true}}));
  try {
    archive.data(archive.entries()[0]);
    FAIL() << c.label;
  } catch (const ZipFailure& f) {
    EXPECT_EQ(f.code(), c.kind) << c.label;
    EXPECT_EQ(std::string(f.what()), c.message) << c.label;
  }
  // A failed read leaves the archive usable.
  EXPECT_EQ(asText(*archive.read("ok.txt")), "still readable");
}

// After the name, content and deflate flag, a spec can override the declared size, checksum, flags
// and method. The six bytes of "abcdef" are declared as 5 and as 7, so both directions of a wrong
// length are covered. 536870913 is 512 MiB plus one byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipBadEntryTest,
    ::testing::Values(
        BadEntryCase{"encrypted", {"e", "x", false, std::nullopt, std::nullopt, 1}, ZipFailureKind::unsupported,
                     "Het ZIP-pakket gebruikt een niet-ondersteunde functie (versleuteld)."},
        BadEntryCase{"crc", {"c", "abc", false, std::nullopt, 1234}, ZipFailureKind::corrupt,
                     "Het ZIP-pakket is beschadigd (controlesom van c)."},
        BadEntryCase{"one byte more", {"l", "abcdef", true, 5}, ZipFailureKind::corrupt,
                     "Het ZIP-pakket is beschadigd (lengte van l)."},
        BadEntryCase{"one byte less", {"s", "abcdef", true, 7}, ZipFailureKind::corrupt,
                     "Het ZIP-pakket is beschadigd (lengte van s)."},
        BadEntryCase{"method", {"m", "abc", false, std::nullopt, std::nullopt, 0, 12}, ZipFailureKind::unsupported,
                     "Het ZIP-pakket gebruikt een niet-ondersteunde functie (compressiemethode 12)."},
        BadEntryCase{"too large", {"big", "abc", true, 536870913}, ZipFailureKind::tooLarge,
                     "Het onderdeel big is te groot om te lezen."}),
    [](const auto& param) {
      // GoogleTest accepts only letters, digits and underscores in these names, so the spaces in
      // the labels are replaced.
      std::string n = param.param.label;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST(ZipArchiveTest, SmallEntryDeclaringHalfAGibibyteIsRefusedWithoutThatMemory) {
  // About 1 KB of DEFLATE data that inflates to a megabyte, declaring 512 MiB:
  // the reader must grow its buffer with the data, not allocate the claim.
  const std::string payload(1 << 20, 'A');
  // 536870912 is exactly 512 MiB, one byte below the size refused as too large, so the entry gets
  // as far as inflating and fails on its length.
  auto spec = ZipEntrySpec{"bomb.xml", payload, true, 536870912};
  const auto zip = makeZip({spec});
  ASSERT_LT(zip.size(), 4096U);
  ZipArchive archive(zip, 8LL * 1024 * 1024);
  try {
    archive.data(archive.entries()[0]);
    FAIL();
  } catch (const ZipFailure& f) {
    EXPECT_EQ(f.code(), ZipFailureKind::corrupt);
    EXPECT_EQ(f.detail(), "lengte van bomb.xml");
  }
  // The failed read costs nothing: the full 8 MiB is still there, although data was inflated.
  EXPECT_EQ(archive.inflateBudgetLeft(), 8LL * 1024 * 1024);
}

TEST(ZipArchiveTest, OneBudgetCoversAllEntriesOfADocument) {
  // Each entry fits in the budget of 1,024 KiB, but the first leaves 424 KiB and the second needs
  // 600.
  const std::string payload(600 * 1024, 'B');
  const auto zip = makeZip({{"a", payload}, {"b", payload}});
  ZipArchive archive(zip, 1024 * 1024);
  EXPECT_EQ(archive.read("a")->size(), payload.size());
  try {
    archive.read("b");
    FAIL() << "the second entry went past the document's budget";
  } catch (const ZipFailure& f) {
    EXPECT_EQ(f.code(), ZipFailureKind::tooLarge);
  }
  // Copies share the budget.
  ZipArchive copy = archive;
  // With a budget of its own the copy could have read this entry, so the failure shows that the
  // amount is shared.
  EXPECT_THROW(copy.read("b"), ZipFailure);
}

TEST(ZipArchiveTest, Latin1NamesAndLeadingSlashes) {
  // The byte E9 is not valid UTF-8 on its own, so the name is read as Latin-1 and converted; the
  // leading slash is dropped.
  const auto zip = makeZip({{"/caf\xE9.txt", "x", false}});
  ZipArchive archive(zip);
  EXPECT_EQ(archive.entries()[0].path, "caf\xC3\xA9.txt");
}

TEST(ZipArchiveTest, LooksLikeZip) {
  EXPECT_TRUE(ZipArchive::looksLikeZip(testing::view("PK\x03\x04")));
  // An empty archive starts with its end record, so that signature has to count as well as the
  // local file header.
  EXPECT_TRUE(ZipArchive::looksLikeZip(testing::view("PK\x05\x06")));
  EXPECT_FALSE(ZipArchive::looksLikeZip(testing::view("PK\x07\x08")));
  EXPECT_FALSE(ZipArchive::looksLikeZip(testing::view("PK")));
}

}  // namespace
}  // namespace corvane::documents
