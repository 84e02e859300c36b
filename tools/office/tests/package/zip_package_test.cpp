/*
 * Checks the ZIP reader and writer at byte level, against each other and against Info-ZIP. Most
 * refusal tests write a valid package, overwrite one header field through set16 or set32 and
 * compare the message that expectZipError returns. The fields are found from the end: the 22-byte
 * end record holds the offset of the central directory, whose records give the sizes, flags and
 * checksums to alter. These offsets hold only while the writer adds no archive comment, so a
 * change to the written layout affects many tests here.
 */
#include "corvane/office/package/zip_package.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>

#include "../writers/writers_test_support.h"

namespace corvane::office {
namespace {

// Reads a little-endian value, as ZIP stores them. The cast to an unsigned byte comes first
// because char may be signed, and a byte such as 0xF4 would otherwise spread its sign bit over the
// upper bits.
std::uint32_t u16(const std::string& s, std::size_t at) {
  return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 1])) << 8;
}
std::uint32_t u32(const std::string& s, std::size_t at) { return u16(s, at) | u16(s, at + 2) << 16; }
// Overwrites two bytes in place, low byte first. The value must fit in 16 bits, as anything above
// is lost, and the length of the archive stays the same so that other offsets remain valid.
void set16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void set32(std::string& s, std::size_t at, std::uint32_t v) {
  set16(s, at, v & 0xFFFF);
  set16(s, at + 2, v >> 16);
}

// Only ZipError is turned into its message; any other exception escapes and fails the test.
std::string expectZipError(const std::string& data) {
  try {
    ZipPackage::read(data);
  } catch (const ZipPackage::ZipError& e) {
    return e.message();
  }
  return "(no error)";
}

TEST(ZipPackage, WritesContentTypesFirstAndReadsBack) {
  ZipPackage p;
  p.setEntry("xl/workbook.xml", std::string(2000, 'a'));
  p.setEntry("[Content_Types].xml", "<Types/>");
  p.setEntry("empty", "");
  p.setEntry("xl/workbook.xml", std::string(3000, 'b'));  // keeps its place
  const std::string zip = p.write();
  const ZipPackage back = ZipPackage::read(zip);
  // The content types move to the front although they were set second; the other parts keep the
  // order in which they were first set.
  EXPECT_EQ(back.names(), (std::vector<std::string>{"[Content_Types].xml", "xl/workbook.xml", "empty"}));
  EXPECT_EQ(*back.data("xl/workbook.xml"), std::string(3000, 'b'));
  EXPECT_EQ(*back.data("empty"), "");
  // First local header: the content types, stored (deflate is not shorter),
  // with the fixed header fields.
  EXPECT_EQ(u32(zip, 0), 0x04034B50u);
  // Offsets in the local header: 4 is the version needed, 6 the flags with the bit for UTF-8
  // names, 8 the method, 10 the time and 12 the date. Time and date are constants, so they do not
  // depend on the clock.
  EXPECT_EQ(u16(zip, 4), 20u);
  EXPECT_EQ(u16(zip, 6), 0x0800u);
  EXPECT_EQ(u16(zip, 8), 0u);
  EXPECT_EQ(u16(zip, 10), 0u);
  EXPECT_EQ(u16(zip, 12), 0x5021u);
  EXPECT_EQ(zip.substr(30, 19), "[Content_Types].xml");
  // Second: the compressible part is deflated.
  const std::size_t second = 30 + 19 + 8;
  // The second header starts at 57: 30 fixed bytes, 19 for the first name and 8 for "<Types/>".
  // Method 8 is deflate, and the checksum at offset 14 is that of the uncompressed replacement
  // bytes.
  EXPECT_EQ(u16(zip, second + 8), 8u);
  EXPECT_EQ(u32(zip, second + 14), crc32Of(std::string(3000, 'b')));
}

TEST(ZipPackage, EmptyPartIsStoredWithZeroCrc) {
  ZipPackage p;
  p.setEntry("a", "");
  const std::string zip = p.write();
  EXPECT_EQ(u16(zip, 8), 0u);
  EXPECT_EQ(u32(zip, 14), 0u);
  EXPECT_EQ(u32(zip, 18), 0u);
  // The standard check value of CRC-32, which pins the polynomial and bit order independently of
  // the archive code.
  EXPECT_EQ(crc32Of("123456789"), 0xCBF43926u);
}

TEST(ZipPackage, RefusesBadArchives) {
  // One byte less than the 22 of the smallest end record.
  EXPECT_EQ(expectZipError(std::string(21, '\0')), "Geen geldig ZIP-bestand.");
  EXPECT_EQ(expectZipError(std::string(100, 'x')), "Geen geldig ZIP-bestand.");
  ZipPackage p;
  p.setEntry("doc.xml", std::string(500, 'q'));
  const std::string good = p.write();
  // Keeps 20 bytes of the start and the whole directory: 46 fixed bytes, the 7 of "doc.xml" and
  // the 22-byte end record. The offset in the end record no longer matches, and only the refusal
  // is checked, not its wording.
  std::string truncated = good.substr(0, 20) + good.substr(good.size() - 22 - 46 - 7);
  EXPECT_NE(expectZipError(truncated), "(no error)");
  std::string badCrc = good;
  // The directory offset sits 16 bytes into the end record. The edits below change the central
  // record alone, so the messages also show that the reader goes by that record and not by the
  // intact local header.
  const std::size_t central = u32(good, good.size() - 22 + 16);
  set32(badCrc, central + 16, 1234);
  EXPECT_EQ(expectZipError(badCrc), "Beschadigd ZIP-onderdeel: doc.xml.");
  std::string encrypted = good;
  // Bit 0 marks encryption; 0x0800 keeps the flag for UTF-8 names that the writer sets.
  set16(encrypted, central + 8, 0x0801);
  EXPECT_EQ(expectZipError(encrypted), "Versleutelde documenten worden niet ondersteund.");
  std::string method = good;
  set16(method, central + 10, 12);
  EXPECT_EQ(expectZipError(method), "Onbekende ZIP-compressie in doc.xml.");
  std::string badDir = good;
  set32(badDir, central, 0);
  EXPECT_EQ(expectZipError(badDir), "Beschadigde ZIP-inhoudsopgave.");
}

TEST(ZipPackage, RefusesAnEntryDeclaringMoreThanTheBudget) {
  ZipPackage p;
  p.setEntry("bomb.xml", std::string(1 << 20, '\0'));
  std::string zip = p.write();
  const std::size_t central = u32(zip, zip.size() - 22 + 16);
  // Offset 24 of a central record is the uncompressed size. The real content is 1 MiB, so the
  // refusal comes from the declared figure.
  set32(zip, central + 24, 512u * 1024 * 1024);  // declares 512 MiB
  EXPECT_EQ(expectZipError(zip), "Uitgepakte documentinhoud is te groot.");
}

TEST(ZipPackage, AnEntryInflatingPastItsDeclaredSizeIsRefused) {
  // 1 MiB of zeros declared as 1 KiB: inflation stops at the declared size.
  ZipPackage p;
  p.setEntry("bomb.xml", std::string(1 << 20, '\0'));
  std::string zip = p.write();
  const std::size_t central = u32(zip, zip.size() - 22 + 16);
  set32(zip, central + 24, 1024);
  // This message names no part, unlike the one for a wrong checksum, which tells the two failures
  // apart.
  EXPECT_EQ(expectZipError(zip), "Beschadigd ZIP-onderdeel.");
}

TEST(ZipPackage, TotalLimitCountsEveryPart) {
  // Each part alone is under 100 MiB; together they are 512 bytes over.
  ZipPackage p;
  p.setEntry("a.xml", std::string(1024, 'a'));
  p.setEntry("b.xml", std::string(1024, 'b'));
  std::string zip = p.write();
  const std::size_t central = u32(zip, zip.size() - 22 + 16);
  // Skips the first record, 46 fixed bytes and the 5 of "a.xml". The signature check below stops
  // the test if the record has grown, before a wrong field is overwritten.
  const std::size_t second = central + 46 + 5;
  ASSERT_EQ(u32(zip, second), 0x02014B50u);
  set32(zip, second + 24, 100u * 1024 * 1024 - 512);
  EXPECT_EQ(expectZipError(zip), "Uitgepakte documentinhoud is te groot.");
  // Under a budget of exactly the real sizes the same package reads.
  EXPECT_EQ(ZipPackage::read(p.write(), 2, 2048).names().size(), 2u);
  EXPECT_EQ(expectZipError(std::string()), "Geen geldig ZIP-bestand.");
}

// Our archives through Info-ZIP's unzip, and Info-ZIP's zip archives (deflated,
// stored, and streamed with data descriptors) through our reader.
TEST(ZipPackage, RoundTripsWithInfoZip) {
  if (!testing::haveCommand("zip") || !testing::haveCommand("unzip")) GTEST_SKIP() << "zip/unzip are not installed";
  std::mt19937 random(7);
  std::string noise(100000, '\0');
  // Random bytes barely compress, while the repetitive text does, so both kinds of content go
  // through the round trip.
  for (auto& ch : noise) ch = static_cast<char>(random());
  std::string text;
  while (text.size() < 200000) text += "<w:p><w:r><w:t>regel " + std::to_string(text.size()) + "</w:t></w:r></w:p>";
  // The list also covers an empty part and a non-ASCII name. That name is split into two literals
  // because "\xAF" followed by "ef" would be read as one long hex escape.
  const std::vector<std::pair<std::string, std::string>> parts = {{"[Content_Types].xml", "<Types/>"},
                                                                  {"word/document.xml", text},
                                                                  {"word/media/image1.bin", noise},
                                                                  {"docProps/leeg.xml", ""},
                                                                  {"docProps/na\xC3\xAF" "ef.xml", "\xC3\xA9\n"}};
  ZipPackage ours;
  for (const auto& [name, bytes] : parts) ours.setEntry(name, bytes);
  testing::TempFolder folder;
  const auto archive = folder.file("ours.zip", ours.write());
  const auto check = testing::run("unzip -t " + testing::quoted(archive));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("No errors detected"), std::string::npos) << check.output;
  // Names through Python's zipfile: unzip 6.0 re-encodes UTF-8 names of
  // archives whose headers say "made by MS-DOS", as office packages do.
  const auto listing = testing::run("/usr/bin/python3 -c \"import sys,zipfile; "
                                    "sys.stdout.buffer.write(''.join(n + chr(10) for n in "
                                    "zipfile.ZipFile(sys.argv[1]).namelist()).encode())\" " +
                                    testing::quoted(archive));
  std::string names;
  for (const auto& [name, bytes] : parts) names += name + "\n";
  EXPECT_EQ(listing.output, names);
  for (const auto& [name, bytes] : parts) {
    if (name.find('\x80') != std::string::npos || name.find("\xC3") != std::string::npos) continue;
    std::string pattern;  // unzip reads "[" as a wildcard class
    // "[[]" is a class holding only "[", so the pattern matches the literal name.
    for (const char ch : name) pattern += ch == '[' ? std::string("[[]") : std::string(1, ch);
    EXPECT_EQ(testing::run("unzip -p " + testing::quoted(archive) + " '" + pattern + "'").output, bytes) << name;
  }
  const auto tree = folder.path() / "tree";
  for (const auto& [name, bytes] : parts) {
    std::filesystem::create_directories((tree / name).parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // zip reads it.
    std::ofstream(tree / name, std::ios::binary) << bytes;
  }

  struct Variant {
    const char* name;
    const char* command;  // run inside the tree; writes the archive to ../peer.zip
  };
  // "-0" stores without compression. In the last variant zip writes to a pipe, where it cannot go
  // back to fill in the header, so the sizes follow the data.
  for (const Variant v : {Variant{"deflated", "zip -q -r ../peer.zip ."}, Variant{"stored", "zip -q -r -0 ../peer.zip ."},
                          Variant{"streamed", "zip -q -r - . | cat > ../peer.zip"}}) {
    // zip updates an archive that already exists, so a leftover one would mix the variants.
    std::filesystem::remove(folder.path() / "peer.zip");
    const auto made = testing::run("cd " + testing::quoted(tree) + " && " + v.command);
    ASSERT_EQ(made.status, 0) << v.name << ": " << made.output;
    const auto peer = ZipPackage::read(testing::readFile(folder.path() / "peer.zip"));
    // Folder records ("word/", …) are skipped; every file comes back whole.
    EXPECT_EQ(peer.names().size(), parts.size()) << v.name;
    // Parts are looked up by name, because zip adds them in the order of the folder walk and not
    // in that of the list.
    for (const auto& [name, bytes] : parts) {
      const std::string* data = peer.data(name);
      ASSERT_NE(data, nullptr) << v.name << ": " << name;
      EXPECT_EQ(*data, bytes) << v.name << ": " << name;
    }
  }
}

TEST(ZipPackage, EntryCountLimit) {
  auto archive = [](int n) {
    ZipPackage p;
    for (int i = 0; i < n; ++i) p.setEntry("p" + std::to_string(i), "");
    return p.write();
  };
  // The limit is inclusive: 5000 entries pass, and one more gives the same message as too much
  // content, even though the parts are empty.
  EXPECT_EQ(ZipPackage::read(archive(5000)).names().size(), 5000u);
  EXPECT_EQ(expectZipError(archive(5001)), "Uitgepakte documentinhoud is te groot.");
}

TEST(ZipPackage, FoldersSkippedDuplicatesKeepFirstPlaceAndNamesRepaired) {
  ZipPackage p;
  p.setEntry("aa", "first");
  p.setEntry("zz", "between");
  p.setEntry("ab", "second");
  std::string zip = p.write();
  // Rename "ab" to "aa" in both headers: two records with one name.
  for (std::size_t at = zip.find("ab"); at != std::string::npos; at = zip.find("ab", at + 1)) zip.replace(at, 2, "aa");
  const ZipPackage dup = ZipPackage::read(zip);
  EXPECT_EQ(dup.names(), (std::vector<std::string>{"aa", "zz"}));
  // With a repeated name the bytes of the later record win.
  EXPECT_EQ(*dup.data("aa"), "second");

  ZipPackage q;
  // A name ending in a slash is a folder record and is gone after reading. The byte 0xFF is not
  // valid UTF-8 and comes back as U+FFFD, under which the part must then be looked up.
  q.setEntry("word/", "");
  q.setEntry("b\xFF", "x");
  const ZipPackage back = ZipPackage::read(q.write());
  EXPECT_EQ(back.names(), (std::vector<std::string>{"b\xEF\xBF\xBD"}));
  EXPECT_EQ(*back.text("b\xEF\xBF\xBD"), "x");
}

TEST(ZipPackage, TextRepairsInvalidUtf8) {
  ZipPackage p;
  p.setEntry("t", "ok\xC3(\xE2\x82");
  // C3 lacks its continuation byte and becomes one U+FFFD, while the "(" after it survives. The
  // cut-off pair E2 82 also gives one replacement, not two.
  EXPECT_EQ(*p.text("t"), "ok\xEF\xBF\xBD(\xEF\xBF\xBD");
  EXPECT_FALSE(p.text("missing").has_value());
}

TEST(ZipPackage, FindsEndRecordBehindLongComment) {
  ZipPackage p;
  p.setEntry("a", "hello");
  std::string zip = p.write();
  // The last two bytes of the end record hold the comment length, and 65535 is the most they can
  // express.
  set16(zip, zip.size() - 2, 65535);
  std::string withComment = zip + std::string(65535, 'c');
  EXPECT_EQ(*ZipPackage::read(withComment).data("a"), "hello");
  // One more byte puts the end record beyond the furthest place a comment allows, so it is not
  // found.
  EXPECT_EQ(expectZipError(zip + std::string(65536, 'c')), "Geen geldig ZIP-bestand.");
}

}  // namespace
}  // namespace corvane::office
