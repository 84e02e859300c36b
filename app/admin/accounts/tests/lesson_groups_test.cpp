// The login codes screen's rows: names, years, the search and this hour's code.
#include "admin/accounts/lesson_groups.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

namespace corvane::app::admin {
namespace {

using backend::DocumentValue;

AdminManagedRecord group(const char* id, backend::DocumentData data) { return AdminManagedRecord{id, std::move(data)}; }
DocumentValue meta(const char* status) { return DocumentValue(DocumentValue::Map{{"status", DocumentValue(status)}}); }

// The moment is built from Amsterdam wall-clock time, so the tests give the same result in
// whatever time zone the machine runs.
std::chrono::system_clock::time_point amsterdam(int year, int month, int day, int hour, int minute) {
  const QDateTime at(QDate(year, month, day), QTime(hour, minute), QTimeZone(QByteArrayLiteral("Europe/Amsterdam")));
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
}

TEST(LessonGroups, ACodeShowsForPublishedGroupsThatDoNotTurnItOff) {
  const auto now = amsterdam(2025, 3, 5, 9, 30);
  // A group has a code unless it is not published or its "inlogcode" is the boolean false. The
  // text "false" does not turn it off, and a record without metadata counts as not published.
  const struct {
    AdminManagedRecord record;
    bool code;
  } cases[] = {
      {group("g1", {{"_fl_meta_", meta("publish")}}), true},                                   // no "inlogcode"
      {group("g2", {{"_fl_meta_", meta("publish")}, {"inlogcode", DocumentValue(true)}}), true},
      {group("g3", {{"_fl_meta_", meta("publish")}, {"inlogcode", DocumentValue(false)}}), false},
      {group("g4", {{"_fl_meta_", meta("publish")}, {"inlogcode", DocumentValue("false")}}), true},  // only the boolean
      {group("g5", {{"_fl_meta_", meta("draft")}}), false},
      {group("g6", {}), false},
  };
  for (const auto& c : cases) {
    const auto code = lessonGroupLoginCode(c.record, now);
    EXPECT_EQ(code.has_value(), c.code) << c.record.id;
    if (code) {
      // The code is six lowercase hexadecimal digits; uppercase letters would fail the check
      // below.
      EXPECT_EQ(code->size(), 6u);
      EXPECT_EQ(code->find_first_not_of("0123456789abcdef"), std::string::npos) << *code;
    }
  }
}

TEST(LessonGroups, TheCodeChangesOnTheHourOfAmsterdamAndDiffersPerGroup) {
  const auto record = group("g1", {{"_fl_meta_", meta("publish")}});
  // The minutes within the hour do not matter: 9:00 and 9:59 share a code, and 10:00, one minute
  // later, has another.
  const auto before = lessonGroupLoginCode(record, amsterdam(2025, 3, 5, 9, 59));
  const auto early = lessonGroupLoginCode(record, amsterdam(2025, 3, 5, 9, 0));
  const auto after = lessonGroupLoginCode(record, amsterdam(2025, 3, 5, 10, 0));
  EXPECT_EQ(before, early);
  EXPECT_NE(before, after);
  // Same moment and same data, so only the id can make this code differ.
  EXPECT_NE(lessonGroupLoginCode(group("g2", {{"_fl_meta_", meta("publish")}}), amsterdam(2025, 3, 5, 9, 59)), before);
}

TEST(LessonGroups, TheSearchLooksAtNameOrIdAndSchoolYear) {
  const auto named = group("g1", {{"naam", DocumentValue("Wiskunde B")}, {"schooljaar", DocumentValue("2024/2025")}});
  // A name that is not text, here the number 3, counts as missing and the id takes its place. The
  // missing year becomes an empty text.
  const auto unnamed = group("g-zonder-naam", {{"naam", DocumentValue(3)}});
  EXPECT_EQ(lessonGroupName(unnamed), "g-zonder-naam");
  EXPECT_EQ(lessonGroupSchoolYear(unnamed), "");
  // A query of only whitespace matches everything, like an empty one. "wiskunde" finds "Wiskunde
  // B" despite the capital, "2024" matches part of the year, and "zonder" finds the unnamed group
  // through its id.
  const struct {
    const char* query;
    bool named, unnamed;
  } cases[] = {
      {"", true, true},          {" \n \t", true, true}, {"wiskunde", true, false},
      {"2024", true, false},     {"zonder", false, true}, {"Engels", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lessonGroupMatches(named, c.query), c.named) << c.query;
    EXPECT_EQ(lessonGroupMatches(unnamed, c.query), c.unnamed) << c.query;
  }
}

}  // namespace
}  // namespace corvane::app::admin
