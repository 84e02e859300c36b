// Safe names for files whose names others chose.

#include <gtest/gtest.h>

#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/file_names.h"

namespace corvane::foundation {
namespace {

// True only when the body throws a FileFailure with invalidName. Another failure code or no throw
// gives false, and an exception of another type leaves this function and fails the test.
bool refused(const std::function<void()>& body) {
  try {
    body();
  } catch (const FileFailure& failure) {
    return failure.code() == FileFailureCode::invalidName;
  }
  return false;
}

struct NameCase {
  const char* input;
  const char* expected;  // nullptr: refused
};

class SanitizedFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SanitizedFileNameTest, GivesTheSafeNameOrRefuses) {
  const auto& c = GetParam();
  if (c.expected == nullptr) {
    EXPECT_TRUE(refused([&] { sanitizedFileName(c.input); })) << c.input;
  } else {
    EXPECT_EQ(sanitizedFileName(c.input), c.expected);
  }
}

// Both kinds of slash split the name and only the last piece counts, so "x/../../etc/passwd" gives
// "passwd". Whitespace at the ends is trimmed, including the em space, while a tab inside becomes
// an underscore, as does each forbidden character. What is left must be a name: "dir/" leaves
// nothing and "a/.." leaves "..", so both are refused, as are bytes that are not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, SanitizedFileNameTest,
    ::testing::Values(NameCase{"Verslag.PDF", "Verslag.PDF"}, NameCase{"  notes.txt \n", "notes.txt"},
                      NameCase{"a/b/c.png", "c.png"}, NameCase{"..\\..\\evil.sh", "evil.sh"},
                      NameCase{"x/../../etc/passwd", "passwd"}, NameCase{"a<b>c:d\"e|f?g*h.txt", "a_b_c_d_e_f_g_h.txt"},
                      NameCase{"tab\there.txt", "tab_here.txt"},
                      // Compatibility forms become their plain letters: the ligature and full-width letters.
                      NameCase{"\xEF\xAC\x81le.txt", "file.txt"}, NameCase{"\xEF\xBC\xA1.txt", "A.txt"},
                      // A decomposed e and acute accent composes.
                      NameCase{"caf\x65\xCC\x81.txt", "caf\xC3\xA9.txt"},
                      NameCase{"\xE2\x80\x83name.txt\xE2\x80\x83", "name.txt"}, NameCase{"", nullptr},
                      NameCase{"   ", nullptr}, NameCase{".", nullptr}, NameCase{"..", nullptr},
                      NameCase{"dir/", nullptr}, NameCase{"a/..", nullptr}, NameCase{"\xFF\xFE.txt", nullptr}));

TEST(FileNamesTest, NamesAreLimitedTo240Utf16Units) {
  EXPECT_EQ(sanitizedFileName(std::string(240, 'a')).size(), 240u);
  // One unit over the limit is refused, not cut short.
  EXPECT_TRUE(refused([] { sanitizedFileName(std::string(241, 'a')); }));
  // U+1F600 is two UTF-16 units: 120 of them fit, 121 do not.
  std::string faces;
  // Each face takes four bytes in UTF-8, so 120 of them are 480 bytes but 240 units. A limit
  // counted in bytes would wrongly refuse them.
  for (int i = 0; i < 120; ++i) faces += "\xF0\x9F\x98\x80";
  EXPECT_NO_THROW(sanitizedFileName(faces));
  EXPECT_TRUE(refused([&] { sanitizedFileName(faces + "\xF0\x9F\x98\x80"); }));
}

TEST(FileNamesTest, ValidateFileNameTakesANameUnchangedOrRefusesIt) {
  // Unlike sanitizedFileName, nothing is trimmed or replaced: the leading space comes back.
  EXPECT_EQ(validateFileName(" mijn verslag.docx"), " mijn verslag.docx");
  // The limit here is 1024 bytes of UTF-8, not 240 UTF-16 units.
  EXPECT_EQ(validateFileName(std::string(1024, 'a')).size(), 1024u);
  // Two bytes per letter: 512 fit, the 513th does not.
  std::string wide;
  for (int i = 0; i < 512; ++i) wide += "\xC3\xA9";
  EXPECT_NO_THROW(validateFileName(wide));
  // The name with a zero byte needs its length of 7 spelled out, because building a string from a
  // plain literal would stop at that byte and give the valid name "a". The last entry is 1026
  // bytes.
  for (const std::string& bad : {std::string(), std::string("."), std::string(".."), std::string("a/b.txt"),
                                 std::string("a\\b.txt"), std::string("a\0b.txt", 7), std::string(1025, 'a'),
                                 wide + "\xC3\xA9"}) {
    // Prints the size because some of these names are very long or hold a zero byte.
    EXPECT_TRUE(refused([&] { validateFileName(bad); })) << bad.size();
  }
}

TEST(FileNamesTest, FileNameFromPathTakesTheLastComponent) {
  // For an address the query and fragment are dropped and escapes are decoded before the last
  // component is taken, so "a/b%2Fc.pdf" becomes "a/b/c.pdf" and then "c.pdf". A trailing slash
  // differs by kind: the address ending in "map/" gives "map", while the plain text "folder/"
  // gives an empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"flamelink/media/foto.png", "foto.png"},
      {"https://cdn.example.org/beelden/zomer%20dag.jpg?token=1#x", "zomer dag.jpg"},
      {"gs://bucket/tenantDocs/a/b%2Fc.pdf", "c.pdf"},
      {"https://example.org/", ""},
      {"https://example.org", ""},
      {"https://example.org/map/", "map"},
      {"plain.txt", "plain.txt"},
      {"folder/", ""},
      {"", ""},
      // No address (a broken escape): the text itself is split.
      {"https://example.org/a%zz.png", "a%zz.png"},
  };
  for (const auto& [text, name] : cases) EXPECT_EQ(fileNameFromPath(text), name) << text;
}

constexpr const char* kId = "0f8a7c1e-2b3d-4e5f-8a9b-0c1d2e3f4a5b";

TEST(FileNamesTest, StoredObjectNameIsIdAndLowerCaseExtension) {
  // Only the extension of the user's name survives, in lower case. In "../x/archive.tar.GZ" that
  // is the part after the last dot, and 32 characters is the longest accepted.
  EXPECT_EQ(storedObjectName(kId, "Verslag.PDF"), std::string(kId) + ".pdf");
  EXPECT_EQ(storedObjectName(kId, "foto.HEIC"), std::string(kId) + ".heic");
  EXPECT_EQ(storedObjectName(kId, "../x/archive.tar.GZ"), std::string(kId) + ".gz");
  EXPECT_EQ(storedObjectName(kId, std::string("a.") + std::string(32, 'x')), std::string(kId) + "." + std::string(32, 'x'));
}

TEST(FileNamesTest, StoredObjectNameRefusesBadIdsAndExtensions) {
  // A lone leading dot does not start an extension, so ".bashrc" has none, just like "README". The
  // ID must be a lower-case UUID and nothing more: the upper-case form is refused, and so is a
  // valid ID followed by "/..", which would otherwise climb out of the folder.
  const std::pair<std::string, std::string> cases[] = {
      {kId, "README"},
      {kId, "trailing."},
      {kId, ".bashrc"},
      {kId, std::string("a.") + std::string(33, 'x')},
      {"0F8A7C1E-2B3D-4E5F-8A9B-0C1D2E3F4A5B", "a.txt"},
      {"not-a-uuid", "a.txt"},
      {"", "a.txt"},
      {std::string(kId) + "/..", "a.txt"},
  };
  for (const auto& [id, name] : cases) {
    EXPECT_TRUE(refused([&] { storedObjectName(id, name); })) << id << " " << name;
  }
}

TEST(FileNamesTest, StorageFolderChecksEachPart) {
  EXPECT_EQ(userFileStorageFolder("school1", "uid_A-9", kId),
            std::string("tenantDocs/school1/userDocs/uid_A-9/files/") + kId + "/");
  // Each bad part is tried in each of the three positions, so no position can skip the check. A
  // dot is refused even in the middle, while "uid_A-9" above shows that underscore and hyphen
  // pass.
  const char* bad[] = {"", "..", "a/b", "a b", "é", "a.b"};
  for (const char* part : bad) {
    EXPECT_TRUE(refused([&] { userFileStorageFolder(part, "u", kId); })) << part;
    EXPECT_TRUE(refused([&] { userFileStorageFolder("t", part, kId); })) << part;
    EXPECT_TRUE(refused([&] { userFileStorageFolder("t", "u", part); })) << part;
  }
  EXPECT_TRUE(refused([] { userFileStorageFolder(std::string(129, 'a'), "u", "f"); }));
  // 128 is the longest part accepted. The short "f" passes as the file ID, so this function does
  // not ask for a UUID as storedObjectName does.
  EXPECT_NO_THROW(userFileStorageFolder(std::string(128, 'a'), "u", "f"));
}

TEST(FileNamesTest, TranscriptionPartsAreKnownByTheirName) {
  // The shape is the prefix, a non-empty name, "_part", digits and an extension, with case
  // ignored. The name may itself contain "_part": "transcription_x_part_part3.ogg" is part 3 of
  // "x_part". A slash anywhere makes the answer false.
  const std::pair<std::string, bool> cases[] = {
      {"transcription_les_part1.mp3", true},
      {"Transcription_Les 3_PART12.wav", true},
      {"transcription_a_b_part2.m4a", true},
      {"transcription_x_part_part3.ogg", true},
      {"transcription__part1.mp3", false},  // "_part" right after the prefix leaves no name
      {"transcription_part1.mp3", false},  // no name
      {"transcription_les_part.mp3", false},
      {"transcription_les_part1", false},
      {"transcription_map/les_part1.mp3", false},
      {"les_transcription_x_part1.mp3", false},
      {"", false},
      {"transcription_", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(isTranscriptionPartName(name), expected) << name;
  // A long name from a record is read without recursion.
  EXPECT_TRUE(isTranscriptionPartName("transcription_" + std::string(500'000, 'a') + "_part9.mp3"));
  // The long name without a part suffix must also finish, with false.
  EXPECT_FALSE(isTranscriptionPartName("transcription_" + std::string(500'000, 'a')));
}

// ErrorMessageKeyTest expects the same four keys for a FileFailure, so changing one affects both
// tests.
TEST(FileNamesTest, FailuresHaveTheirMessageKeys) {
  EXPECT_EQ(fileFailureMessageKey(FileFailureCode::invalidName), "FILE.INVALID_NAME");
  EXPECT_EQ(fileFailureMessageKey(FileFailureCode::unavailable), "FILE.UNAVAILABLE");
  EXPECT_EQ(fileFailureMessageKey(FileFailureCode::tooLarge), "FILE.TOO_LARGE");
  EXPECT_EQ(fileFailureMessageKey(FileFailureCode::processing), "FILE.PROCESSING_FAILED");
}

}  // namespace
}  // namespace corvane::foundation
