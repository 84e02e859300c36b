// The lesson record's values as the lessons table reads them, the value
// conversion for callables, the "saveLesson" payload, the copy and the
// share record.
#include "admin/news/lesson_values.h"
#include "admin/news/lesson_rows.h"

#include <gtest/gtest.h>

#include <set>

#include <QString>

#include "admin/shell/tests/table_rows_checks.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentData;
using backend::DocumentReference;
using backend::DocumentValue;
using backend::Timestamp;
using core::JSONValue;

// Checks the lesson helpers against small hand-built documents, without a database or a screen.
// Most inputs are document data written out in the test, and the results are compared with literal
// values or parsed JSON, so a changed field name or output shape shows up here first. Status and
// creation date sit inside the "_fl_meta_" map, and withMeta wraps a map that way for the tests
// that read them. The later tests follow a lesson outwards: its values become plain JSON, then the
// save payload, a copy, a share record and finally the query that selects it.
DocumentData withMeta(DocumentValue::Map meta) { return DocumentData{{"_fl_meta_", DocumentValue(std::move(meta))}}; }

// A field of another type reads the same as an absent one: the integer 4 under "model" gives ""
// and is not turned into "4".
TEST(LessonValues, TextsAreStringsOnly) {
  const DocumentData data{{"naam", DocumentValue("Breuken")}, {"model", DocumentValue(std::int64_t{4})}};
  EXPECT_EQ(lessonText(data, "naam"), "Breuken");
  EXPECT_EQ(lessonText(data, "model"), "");
  EXPECT_EQ(lessonText(data, "gemaaktDoor"), "");
}

// The translator handed to the model returns its key unchanged, so the expected labels are
// translation keys and the test needs no language file.
TEST(LessonValues, TheRowsShowEachCellAndEachRowsCells) {
  LessonRowsModel rows([](const std::string& key) { return key; }, "nl");
  // The first record has only metadata and the second only a name, so the second row's draft label
  // comes from a lesson with no status at all.
  rows.setRows({AdminManagedRecord{"l1", withMeta({{"status", DocumentValue("publish")}})},
                AdminManagedRecord{"l2", DocumentData{{"naam", DocumentValue("Breuken")}}}});
  fixtures::expectCellsAsShown(rows);
  // The cells role, asked on column 0, gives the whole row as one list of texts, indexed by
  // LessonColumn.
  const QStringList second = rows.index(1, 0).data(AdminTableRows::cellsRole).toStringList();
  EXPECT_EQ(second.at(static_cast<int>(LessonColumn::name)), "Breuken");
  EXPECT_EQ(second.at(static_cast<int>(LessonColumn::status)), "LESSONS.DRAFT");
  EXPECT_EQ(rows.index(0, static_cast<int>(LessonColumn::status)).data().toString(), "LESSONS.VISIBLE_TO_STUDENTS");
}

TEST(LessonValues, PublishedOnlyForTheExactStatus) {
  struct Case {
    DocumentData data;
    bool published;
  };
  // The near misses matter: another letter case, a boolean true, and "publish" stored directly as
  // "_fl_meta_" instead of inside a map all count as not published.
  const Case cases[] = {
      {withMeta({{"status", DocumentValue("publish")}}), true},
      {withMeta({{"status", DocumentValue("Publish")}}), false},
      {withMeta({{"status", DocumentValue("draft")}}), false},
      {withMeta({{"status", DocumentValue(true)}}), false},
      {DocumentData{{"_fl_meta_", DocumentValue("publish")}}, false},
      {DocumentData{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(lessonIsPublished(c.data), c.published);
}

TEST(LessonValues, CreatedDateReadsTimestampsTextsAndMilliseconds) {
  // 1741000000 seconds is 2025-03-03T11:06:40Z, so the three stored forms below name the same
  // moment; the integer form is in milliseconds and is divided by 1000.
  const Timestamp stamp{1741000000, 0};
  EXPECT_EQ(lessonCreatedDate(withMeta({{"createdDate", DocumentValue(stamp)}})), stamp);
  EXPECT_EQ(lessonCreatedDate(withMeta({{"createdDate", DocumentValue("2025-03-03T11:06:40Z")}})), stamp);
  EXPECT_EQ(lessonCreatedDate(withMeta({{"createdDate", DocumentValue(std::int64_t{1741000000000})}}))->seconds,
            1741000000);
  EXPECT_FALSE(lessonCreatedDate(withMeta({{"createdDate", DocumentValue("gisteren")}})));
  // A "createdDate" at the top level of the document is ignored, even when it is a valid
  // timestamp.
  EXPECT_FALSE(lessonCreatedDate(DocumentData{{"createdDate", DocumentValue(stamp)}}));
}

// Conversion goes into maps and arrays. A reference keeps only its path, without the database
// name, and a time loses its fraction: 40 seconds and 987654321 nanoseconds gives :40, cut off and
// not rounded up to :41.
TEST(LessonValues, CallableValueTurnsReferencesAndTimesIntoPlainValues) {
  const DocumentValue value(DocumentValue::Map{
      {"school", DocumentValue(DocumentReference{"lokaal", "scholen/s1"})},
      {"op", DocumentValue(Timestamp{1741000000, 987654321})},
      {"lijst", DocumentValue(DocumentValue::Array{DocumentValue(DocumentReference{"lokaal", "groepen/g1"}),
                                                   DocumentValue(std::int64_t{3}), DocumentValue()})},
      {"tekst", DocumentValue("x")},
      {"vlag", DocumentValue(false)}});
  EXPECT_EQ(callableValue(value), JSONValue::parse(R"({"school": {"__ref": "scholen/s1"},
      "op": "2025-03-03T11:06:40Z", "lijst": [{"__ref": "groepen/g1"}, 3, null], "tekst": "x", "vlag": false})"));
}

TEST(LessonValues, SavePayloadLeavesOutMetaAndExpiry) {
  const DocumentData record{{"id", DocumentValue("les-1")},
                            {"naam", DocumentValue("Breuken")},
                            {"_fl_meta_", DocumentValue(DocumentValue::Map{{"status", DocumentValue("publish")}})},
                            {"vervaltOp", DocumentValue(Timestamp{1, 0})}};
  // The status sent is the argument "draft", not the "publish" stored in the lesson's own
  // metadata, which is left out with the rest of "_fl_meta_".
  EXPECT_EQ(saveLessonPayload(record, "lokaal", "draft"),
            JSONValue::parse(R"({"record": {"id": "les-1", "naam": "Breuken"}, "tenant": "lokaal",
                                 "env": "production", "status": "draft"})"));
}

TEST(LessonValues, ACopyKeepsEverythingButTheID) {
  const DocumentData data{{"id", DocumentValue("les-1")}, {"naam", DocumentValue("Breuken")},
                          {"_fl_meta_", DocumentValue(DocumentValue::Map{{"status", DocumentValue("publish")}})}};
  // An id is 36 characters of lower-case text, the length of a UUID written with its hyphens, and
  // two calls in a row must differ.
  const std::string first = newLessonID();
  const std::string second = newLessonID();
  EXPECT_NE(first, second);
  EXPECT_EQ(first.size(), 36u);
  EXPECT_EQ(first, QString::fromStdString(first).toLower().toStdString());
  DocumentData expected = data;
  expected["id"] = DocumentValue(first);
  // The copy still carries the source's "_fl_meta_", status included; it is saveLessonPayload that
  // drops it before sending.
  EXPECT_EQ(lessonCopy(data, first), expected);
}

// An existing array of employees is kept as it is, even when empty; only a missing field or one
// that is no array of references is replaced by the user's own record. Without an own id the
// result is an empty array.
TEST(LessonValues, ShareRecordSortsTheGroupsAndKeepsOrSetsTheEmployees) {
  const DocumentValue kept(DocumentValue::Array{DocumentValue(DocumentReference{"lokaal", "medewerkers/m2"})});
  struct Case {
    const char* name;
    // No value here means the field is not set on the lesson at all, which differs from an empty
    // array.
    std::optional<DocumentValue> employees;
    std::string own;
    DocumentValue::Array expected;
  };
  const Case cases[] = {
      {"kept", kept, "m1", *kept.arrayValue()},
      {"empty kept", DocumentValue(DocumentValue::Array{}), "m1", {}},
      {"missing: own", std::nullopt, "m1", {DocumentValue(DocumentReference{"lokaal", "medewerkers/m1"})}},
      {"not references: own", DocumentValue("m9"), "m1", {DocumentValue(DocumentReference{"lokaal", "medewerkers/m1"})}},
      {"missing, no own", std::nullopt, "", {}},
  };
  for (const auto& c : cases) {
    AdminManagedRecord lesson{"les-1", {{"naam", DocumentValue("Breuken")}}};
    if (c.employees) lesson.data["gedeeldMetMedewerkers"] = *c.employees;
    // The groups go in out of order and must come out by path, so "groepen/g1" precedes
    // "groepen/g2" and both precede "lesgroepen/l1".
    const auto record = lessonShareRecord(lesson, {"lesgroepen/l1", "groepen/g2", "groepen/g1"}, "lokaal", c.own);
    // Three fields exactly: the id and the two share lists. The lesson's "naam" must not travel
    // along.
    EXPECT_EQ(record.size(), 3u) << c.name;
    EXPECT_EQ(record.at("id"), DocumentValue("les-1")) << c.name;
    EXPECT_EQ(record.at("gedeeldMetGroepen"),
              DocumentValue(DocumentValue::Array{DocumentValue(DocumentReference{"lokaal", "groepen/g1"}),
                                                 DocumentValue(DocumentReference{"lokaal", "groepen/g2"}),
                                                 DocumentValue(DocumentReference{"lokaal", "lesgroepen/l1"})}))
        << c.name;
    EXPECT_EQ(record.at("gedeeldMetMedewerkers"), DocumentValue(c.expected)) << c.name;
  }
}

TEST(LessonValues, StoredSharesAreReadOnlyFromAnArrayOfReferences) {
  const DocumentData shared{{"gedeeldMetGroepen",
                             DocumentValue(DocumentValue::Array{DocumentValue(DocumentReference{"lokaal", "groepen/g1"}),
                                                                DocumentValue(DocumentReference{"lokaal", "lesgroepen/l1"})})}};
  EXPECT_EQ(lessonSharedPaths(shared), (std::vector<std::string>{"groepen/g1", "lesgroepen/l1"}));
  // One element that is no reference voids the whole list: the valid "groepen/g1" is not returned
  // by itself.
  const DocumentData mixed{{"gedeeldMetGroepen", DocumentValue(DocumentValue::Array{
                                                     DocumentValue(DocumentReference{"lokaal", "groepen/g1"}),
                                                     DocumentValue("groepen/g2")})}};
  EXPECT_TRUE(lessonSharedPaths(mixed).empty());
  EXPECT_TRUE(lessonSharedPaths(DocumentData{{"gedeeldMetGroepen", DocumentValue("groepen/g1")}}).empty());
}

// An empty school id leaves the school condition out, so a lesson of school s2 matches the first
// query but not the one for s1.
TEST(LessonValues, TheQueryNarrowsToTheSchoolOnlyWhenOneIsSelected) {
  const auto all = lessonsQuery("lokaal", "lokaal", "");
  const auto school = lessonsQuery("lokaal", "lokaal", "s1");
  const DocumentData lesson{
      {"_fl_meta_", DocumentValue(DocumentValue::Map{{"env", DocumentValue("production")},
                                                     {"locale", DocumentValue("lokaal")},
                                                     {"schema", DocumentValue("lessen")}})},
      {"school", DocumentValue(DocumentReference{"lokaal", "scholen/s2"})}};
  const backend::DocumentPath path("lessen/a");
  EXPECT_TRUE(all.matches(path, lesson));
  EXPECT_FALSE(school.matches(path, lesson));
  // Only the locale differs from the matching lesson, so this refusal can come from nothing but
  // the metadata condition.
  DocumentData other = lesson;
  other["_fl_meta_"] = DocumentValue(DocumentValue::Map{{"env", DocumentValue("production")},
                                                        {"locale", DocumentValue("ander")},
                                                        {"schema", DocumentValue("lessen")}});
  EXPECT_FALSE(all.matches(path, other));
}

}  // namespace
}  // namespace corvane::app::admin
