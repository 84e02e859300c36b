#include "admin/values/admin_values.h"

#include <gtest/gtest.h>

#include "admin/values/admin_records.h"
#include "admin/values/name_based_uuid.h"

namespace corvane::app::admin {
namespace {

TEST(AdminValuesTest, QueryMatchesTrimmedAndIgnoringCase) {
  EXPECT_TRUE(adminQueryMatches("  ", {}));
  EXPECT_TRUE(adminQueryMatches("JAN", {"pietersen", "jansen"}));
  EXPECT_FALSE(adminQueryMatches("jan", {}));
  EXPECT_FALSE(adminQueryMatches("kees", {"jansen"}));
  EXPECT_TRUE(adminQueryMatches(" ab ", {"xAbx"}));
}

TEST(AdminValuesTest, PersonFullName) {
  EXPECT_EQ(adminPersonFullName("Jan", "", "Jansen"), "Jan Jansen");
  EXPECT_EQ(adminPersonFullName(" Jan ", " van ", " Dijk "), "Jan van Dijk");
  EXPECT_EQ(adminPersonFullName("", "", "Jansen"), " Jansen");
}

TEST(AdminValuesTest, SchoolYearTurnsInAugust) {
  EXPECT_EQ(schoolYearLabel(2025, 7), "2024/2025");
  EXPECT_EQ(schoolYearLabel(2025, 8), "2025/2026");
  EXPECT_EQ(schoolYearLabel(2026, 1), "2025/2026");
}

TEST(AdminValuesTest, AverageDuration) {
  EXPECT_EQ(averageDurationText(0, 100), "00:00:00");
  EXPECT_EQ(averageDurationText(2, 7201), "01:00:01");
  EXPECT_EQ(averageDurationText(1, 360000), "100:00:00");
  EXPECT_EQ(averageDurationText(1, std::numeric_limits<double>::infinity()), "00:00:00");
}

TEST(AdminValuesTest, NameInitials) {
  EXPECT_EQ(nameInitials(" a "), "A");
  EXPECT_EQ(nameInitials("ab"), "AB");
  EXPECT_EQ(nameInitials("één twee"), "ÉT");
  EXPECT_EQ(nameInitials("Openbare Basisschool De Linde"), "OBDL");
  EXPECT_EQ(nameInitials("Lindeschool"), "LIN");
  EXPECT_EQ(nameInitials(""), "");
}

TEST(AdminValuesTest, FormFieldValues) {
  struct Case {
    const char* value;
    const char* key;
    const char* kind;
    bool valid;
  };
  const Case cases[] = {
      {"12", "fontSize", "number", true},   {"+9", "fontSize", "number", true},
      {"8", "fontSize", "number", false},   {"13", "fontSize", "number", false},
      {" 10", "fontSize", "number", false}, {"", "fontSize", "number", false},
      {"0", "order", "color", true},        {"100000", "order", "text", true},
      {"-1", "order", "text", false},       {"100001", "order", "text", false},
      {"99999999999999999999", "order", "text", false},
      {"#a1B2c3", "x", "color", true},      {"", "x", "color", true},
      {"#abc", "x", "color", false},        {"a1b2c3", "x", "color", false},
      {"", "x", "url", true},               {"https://school.nl/pad", "x", "url", true},
      {"http://school.nl:8080", "x", "url", true},
      {"ftp://school.nl", "x", "url", false}, {"HTTPS://school.nl", "x", "url", false},
      {"https://", "x", "url", false},      {"school.nl", "x", "url", false},
      {"https://jan:geheim@school.nl", "x", "url", false},
      {"https://school .nl", "x", "url", false},
      {"courier", "fontFamily", "text", false}, {"Times New Roman", "fontFamily", "list", true},
      {"anything", "x", "text", true},
  };
  for (const auto& c : cases) EXPECT_EQ(formFieldValueIsValid(c.value, c.key, c.kind), c.valid) << c.value << " " << c.key;
}

TEST(AdminValuesTest, EmailPattern) {
  EXPECT_TRUE(isEmailAddress("jan@school.nl"));
  EXPECT_FALSE(isEmailAddress("jan@school"));
  EXPECT_FALSE(isEmailAddress("jan @school.nl"));
  EXPECT_FALSE(isEmailAddress(" jan@school.nl"));
  EXPECT_FALSE(isEmailAddress("jan@@school.nl"));
  EXPECT_FALSE(isEmailAddress("@school.nl"));
  EXPECT_FALSE(isEmailAddress("jan@.nl"));
  EXPECT_FALSE(isEmailAddress("jan@school."));
  EXPECT_TRUE(isEmailAddress("jan@a.b.c"));
}

TEST(AdminValuesTest, NameBasedIdentifiersMatchVersionFive) {
  // Reference values of RFC 4122 version 5.
  EXPECT_EQ(nameBasedUUID("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "python.org"), "886313e1-3b8a-5372-9b90-0c9aee199e5d");
  EXPECT_EQ(adminNameBasedID("jan@school.nllokaal"), "2926c457-856e-51a7-8990-5ed15b6d8016");
  EXPECT_FALSE(nameBasedUUID("not-a-uuid", "x"));
}

TEST(AdminValuesTest, PersonRecordIDs) {
  const auto id = adminPersonRecordID("jan@school.nl", "1", "lokaal");
  EXPECT_EQ(id, "2926c457-856e-51a7-8990-5ed15b6d8016");
  EXPECT_EQ(adminPersonRecordID("  Jan@School.NL \n", "2", "lokaal"), id);
  EXPECT_EQ(adminPersonRecordID("SYSTEM__gen", "12345", "lokaal"), "f89a09b9-1fda-59c6-acd3-340837e56036");
  EXPECT_NE(adminPersonRecordID("system__gen", "12345", "lokaal"), adminPersonRecordID("system__gen", "12346", "lokaal"));
  EXPECT_NE(adminPersonRecordID("jan@school.nl", "1", "ander"), id);
}

}  // namespace
}  // namespace corvane::app::admin
