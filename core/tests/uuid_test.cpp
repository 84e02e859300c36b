/*
 * Checks the making and recognising of UUID text: random ids, ids derived from a namespace and a
 * name, and a counting source whose ids are known beforehand. isUuidText is tested on its own and
 * also serves as the shape check for the ids that cannot be predicted.
 */
#include "corvane/core/uuid.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <set>

namespace corvane::core {
namespace {

TEST(UuidTest, RandomUuidsAreLowerCaseVersionFourAndUnique) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const auto id = randomUuid();
    // Stops the test on malformed text, so the fixed indexes below stay within the string.
    ASSERT_TRUE(isUuidText(id)) << id;
    // Groups of 8, 4 and 4 digits with their hyphens put the version digit at 8+1+4+1 = 14 and the
    // variant digit at 14+4+1 = 19. The variant's top bits are 10, which leaves 8, 9, a or b.
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
    for (char c : id) EXPECT_FALSE(c >= 'A' && c <= 'Z');
    EXPECT_TRUE(seen.insert(id).second);
  }
}

TEST(UuidTest, RecognisesUuidText) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"123e4567-e89b-42d3-a456-426614174000", true},
      {"123E4567-E89B-42D3-A456-426614174000", true},
      {"123e4567e89b42d3a456426614174000", false},
      {"123e4567-e89b-42d3-a456-42661417400", false},
      {"123e4567-e89b-42d3-a456-4266141740000", false},
      {"g23e4567-e89b-42d3-a456-426614174000", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isUuidText(c.text), c.valid) << c.text;
}

TEST(UuidTest, NameBasedIdsFollowVersionFive) {
  struct Case {
    const char* space;
    const char* name;
    const char* id;
  };
  // The DNS namespace of RFC 4122 with names whose version-5 ids are
  // published; the namespace in capitals is the same namespace.
  const Case cases[] = {
      {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", "python.org", "886313e1-3b8a-5372-9b90-0c9aee199e5d"},
      {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", "www.example.com", "2ed6657d-e927-568b-95e1-2665a8aea6a2"},
      {"6BA7B810-9DAD-11D1-80B4-00C04FD430C8", "python.org", "886313e1-3b8a-5372-9b90-0c9aee199e5d"},
  };
  for (const auto& c : cases) EXPECT_EQ(nameBasedUuid(c.space, c.name), std::optional<std::string>(c.id)) << c.name;
  // A malformed namespace gives no id rather than an exception.
  EXPECT_EQ(nameBasedUuid("not-a-namespace", "python.org"), std::nullopt);
  EXPECT_NE(nameBasedUuid(cases[0].space, "a"), nameBasedUuid(cases[0].space, "b"));
}

TEST(UuidTest, SequenceSourceIsPredictable) {
  SequenceUuidSource source;
  EXPECT_EQ(source.next(), "00000000-0000-4000-8000-000000000001");
  EXPECT_EQ(source.next(), "00000000-0000-4000-8000-000000000002");
  EXPECT_TRUE(isUuidText(source.next()));
}

}  // namespace
}  // namespace corvane::core
