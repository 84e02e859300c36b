// The support page's rules: who is staff, the form's checks, the answers
// of the two backend functions and how an incident's time reads.
#include "support/support_rules.h"

#include <gtest/gtest.h>

namespace corvane::support {
namespace {

using core::JSONValue;

// Both checks run on the same claims, so each row also shows how they exclude each other: a true
// "leerling" claim outweighs "admin", and a user can be neither staff nor learner.
TEST(SupportRulesTest, StaffAreEmployeesAndAdministratorsButNeverLearners) {
  struct Case {
    const char* claims;
    bool staff;
    bool learner;
  };
  // Only the JSON boolean true grants a role. The string "true" and the number 1 leave isStaff
  // false, and "leerling":"ja" neither makes a learner nor takes staff rights from "super".
  for (const Case& c : {
           Case{R"({})", false, false},
           Case{R"({"leerling":true,"admin":true})", false, true},
           Case{R"({"medewerker":true})", true, false},
           Case{R"({"admin":true})", true, false},
           Case{R"({"badmin":true})", true, false},
           Case{R"({"super":true})", true, false},
           Case{R"({"super":"true"})", false, false},
           Case{R"({"medewerker":1})", false, false},
           Case{R"({"leerling":false,"medewerker":true})", true, false},
           Case{R"({"leerling":"ja","super":true})", true, false},
       }) {
    // The expectations are shared by all rows, so the trace is what tells which claims failed.
    SCOPED_TRACE(c.claims);
    const JSONValue claims = JSONValue::parse(c.claims);
    EXPECT_EQ(isStaff(claims), c.staff);
    EXPECT_EQ(isLearner(claims), c.learner);
  }
}

TEST(SupportRulesTest, TheSubjectAndDescriptionChecks) {
  // The same text goes through both checks; std::nullopt means that the check has no message to
  // show.
  struct Case {
    const char* text;
    std::optional<std::string_view> subject;
    std::optional<std::string_view> details;
  };
  const std::string_view subjectRequired = "SHARED.SUPPORT.SUBJECT_REQUIRED";
  const std::string_view subjectShort = "SHARED.SUPPORT.SUBJECT_MINLENGTH";
  const std::string_view detailsRequired = "SHARED.SUPPORT.DESCRIPTION_REQUIRED";
  const std::string_view detailsShort = "SHARED.SUPPORT.DESCRIPTION_MINLENGTH";
  // The rows sit on both sides of each minimum: "Inlog" (5) passes as a subject and "Inlo" (4)
  // does not, while "Het werkt!" (10) passes as a description and "Het werkt" (9) does not. The
  // last row is five emoji in 20 bytes, or ten UTF-16 units; as a description it must still be too
  // short, so counting bytes or units would fail here.
  for (const Case& c : {
           // Empty text gets no error key, unlike text of blanks only, which counts as missing.
           Case{"", std::nullopt, std::nullopt},
           Case{"   ", subjectRequired, detailsRequired},
           Case{"\t \t", subjectRequired, detailsRequired},
           Case{"\n\n\n", subjectShort, detailsRequired},  // the subject keeps its line breaks
           Case{"Inlog", std::nullopt, detailsShort},
           Case{"Inlo", subjectShort, detailsShort},
           Case{" ab  ", std::nullopt, detailsShort},  // leading and trailing blanks count
           Case{"Het werkt", std::nullopt, detailsShort},
           Case{"Het werkt!", std::nullopt, std::nullopt},
           Case{"e\u0301e\u0301e\u0301e\u0301", subjectShort, detailsShort},  // four characters, eight code points
           Case{"\xF0\x9F\x91\x8D\xF0\x9F\x91\x8D\xF0\x9F\x91\x8D\xF0\x9F\x91\x8D\xF0\x9F\x91\x8D", std::nullopt,
                detailsShort},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(subjectErrorKey(c.text), c.subject);
    EXPECT_EQ(detailsErrorKey(c.text), c.details);
  }
}

// One valid form, then forms that each spoil a single field, so a failure points at the rule that
// was lost.
TEST(SupportRulesTest, AFormIsCompleteWithSubjectCategoryAndDescription) {
  EXPECT_TRUE(canSubmit("Inlog", "technical", "Het werkt!"));
  EXPECT_FALSE(canSubmit("Inlog", "", "Het werkt!"));
  EXPECT_FALSE(canSubmit("Inlo", "technical", "Het werkt!"));
  // Five spaces reach the subject's minimum length but are still refused as blank.
  EXPECT_FALSE(canSubmit("     ", "technical", "Het werkt!"));
  EXPECT_FALSE(canSubmit("Inlog", "technical", "Het werkt"));
  // Line breaks alone, more than the ten characters a description needs, do not count as a
  // description.
  EXPECT_FALSE(canSubmit("Inlog", "technical", "\n\n\n\n\n\n\n\n\n\n\n"));
}

TEST(SupportRulesTest, TheIncidentsAnswerDecodesWholeOrNotAtAll) {
  // The second incident carries "updatedAt":"x" and an empty summary and still decodes: decoding
  // checks that a field is there and has the right type, not that a time can be read.
  const JSONValue answer = JSONValue::parse(R"({"checkedAt":"2025-03-01T09:30:00Z","incidents":[
      {"number":7,"title":"Inloggen traag","summary":"We onderzoeken het.","status":"open","updatedAt":"2025-03-01T10:00:00Z","resolution":""},
      {"number":5,"title":"Storing","summary":"","status":"resolved","updatedAt":"x","closedAt":"2025-02-01T08:00:00Z","resolution":"Opgelost."}]})");
  const IncidentsResponse response = decodeIncidents(answer);
  // An ASSERT, because the lines below index the first two incidents and must not run on a shorter
  // list.
  ASSERT_EQ(response.incidents.size(), 2u);
  EXPECT_EQ(response.incidents[0].number, 7);
  EXPECT_EQ(response.incidents[0].closedAt, std::nullopt);
  EXPECT_EQ(response.incidents[1].closedAt, "2025-02-01T08:00:00Z");
  EXPECT_EQ(response.checkedAt, "2025-03-01T09:30:00Z");

  // Each answer has one defect: a missing checkedAt, incidents or resolution, a fractional or
  // quoted number, a closedAt that is not text, or an array at the top. One bad incident makes the
  // whole answer throw instead of being skipped.
  for (const char* broken : {
           R"({"incidents":[]})",
           R"({"checkedAt":"x"})",
           R"({"checkedAt":"x","incidents":[{"number":1,"title":"a","summary":"","status":"open","updatedAt":""}]})",
           R"({"checkedAt":"x","incidents":[{"number":1.5,"title":"a","summary":"","status":"open","updatedAt":"","resolution":""}]})",
           R"({"checkedAt":"x","incidents":[{"number":"1","title":"a","summary":"","status":"open","updatedAt":"","resolution":""}]})",
           R"({"checkedAt":"x","incidents":[{"number":1,"title":"a","summary":"","status":"open","updatedAt":"","resolution":"","closedAt":3}]})",
           R"([])",
       }) {
    SCOPED_TRACE(broken);
    EXPECT_THROW(decodeIncidents(JSONValue::parse(broken)), SupportAnswerError);
  }
}

// A refusal is an answer too: "success":false returns false, while a wrong type throws
// SupportAnswerError. The ticketNumber may be absent, but if present it must be a string.
TEST(SupportRulesTest, TheTicketsResultAndMessages) {
  EXPECT_TRUE(decodeTicketSuccess(JSONValue::parse(R"({"success":true})")));
  EXPECT_TRUE(decodeTicketSuccess(JSONValue::parse(R"({"success":true,"ticketNumber":"T-1"})")));
  EXPECT_FALSE(decodeTicketSuccess(JSONValue::parse(R"({"success":false})")));
  EXPECT_THROW(decodeTicketSuccess(JSONValue::parse(R"({"success":"true"})")), SupportAnswerError);
  EXPECT_THROW(decodeTicketSuccess(JSONValue::parse(R"({"success":true,"ticketNumber":12})")), SupportAnswerError);
  EXPECT_THROW(decodeTicketSuccess(JSONValue()), SupportAnswerError);
  EXPECT_EQ(decodeTicketMessage(JSONValue("Ticket aangemaakt")), "Ticket aangemaakt");
  EXPECT_THROW(decodeTicketMessage(JSONValue::parse(R"({"m":1})")), SupportAnswerError);
}

// An empty e-mail or name drops its key from the request instead of sending "". Subject and
// description go out as typed, with their outer blanks and line break.
TEST(SupportRulesTest, TheTicketRequestLeavesOutWhatIsUnknown) {
  EXPECT_EQ(ticketRequest(" Inlog ", "bug", "Het werkt niet\n", TicketUser{"", "", "school-a"}),
            JSONValue::parse(R"({"subject":" Inlog ","category":"bug","description":"Het werkt niet\n",
                                 "tenantId":"school-a","environment":"production"})"));
  EXPECT_EQ(ticketRequest("Inlog", "bug", "Het werkt niet", TicketUser{"a@b.nl", "An", "school-a"}),
            JSONValue::parse(R"({"subject":"Inlog","category":"bug","description":"Het werkt niet",
                                 "userEmail":"a@b.nl","userName":"An","tenantId":"school-a","environment":"production"})"));
}

TEST(SupportRulesTest, InternetDateTimesWithAndWithoutFractions) {
  EXPECT_TRUE(parseInternetDateTime("2025-03-01T10:00:00Z"));
  EXPECT_TRUE(parseInternetDateTime("2025-03-01T10:00:00.250Z"));
  EXPECT_TRUE(parseInternetDateTime("2025-03-01T11:00:00+01:00"));
  EXPECT_EQ(parseInternetDateTime("2025-03-01T10:00:00.250Z")->toMSecsSinceEpoch() % 1000, 250);
  // The offset is applied, not just accepted: 11:00 at +01:00 is the same instant as 10:00Z.
  EXPECT_EQ(*parseInternetDateTime("2025-03-01T11:00:00+01:00"), *parseInternetDateTime("2025-03-01T10:00:00Z"));
  // In order: empty, no time, no zone, a space for the T, no seconds, an offset without its colon,
  // month 13, and a point without digits after it.
  for (const char* text : {"", "2025-03-01", "2025-03-01T10:00:00", "2025-03-01 10:00:00Z", "2025-03-01T10:00Z",
                           "2025-03-01T10:00:00+0100", "2025-13-01T10:00:00Z", "2025-03-01T10:00:00.Z"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseInternetDateTime(text));
  }
}

TEST(SupportRulesTest, TheStatusLineOfARow) {
  // Dereferences the parsed time unchecked, so it may only be given text that
  // parseInternetDateTime accepts.
  const auto dateOf = [](const char* iso, const char* language) {
    return supportDateText(*parseInternetDateTime(iso), language);
  };
  // The date is searched for its month and year only; the full text then serves as the expected
  // ending of the status lines below, so they do not fix the date's exact layout.
  const std::string english = dateOf("2025-03-01T10:00:00Z", "en");
  EXPECT_NE(english.find("Mar"), std::string::npos) << english;
  EXPECT_NE(english.find("2025"), std::string::npos) << english;
  EXPECT_NE(dateOf("2025-03-01T10:00:00Z", "nl").find("mrt"), std::string::npos);
  EXPECT_EQ(incidentStatusLine("Open", "Bijgewerkt", "2025-03-01T10:00:00Z", "en"), "Open \u00B7 Bijgewerkt " + english);
  // A fraction of a second leaves the line unchanged.
  EXPECT_EQ(incidentStatusLine("Open", "Bijgewerkt", "2025-03-01T10:00:00.250Z", "en"),
            "Open \u00B7 Bijgewerkt " + english);
  // Without a readable time the label and the separator go too, leaving the bare status; an empty
  // text, a date without a time and std::nullopt all end this way.
  EXPECT_EQ(incidentStatusLine("Open", "Bijgewerkt", "", "en"), "Open");
  EXPECT_EQ(incidentStatusLine("Open", "Bijgewerkt", "2025-03-01", "en"), "Open");
  EXPECT_EQ(incidentStatusLine("Gesloten", "", std::nullopt, "en"), "Gesloten");
  // An empty label leaves no extra space between the separator and the date.
  EXPECT_EQ(incidentStatusLine("Gesloten", "", "2025-03-01T10:00:00Z", "en"), "Gesloten \u00B7 " + english);
}

}  // namespace
}  // namespace corvane::support
