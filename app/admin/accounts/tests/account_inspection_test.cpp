// The inspection's pages, answers, paging and order, without a backend.
#include "admin/accounts/account_inspection.h"

#include <gtest/gtest.h>

#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Reduces records to their ids, keeping order and repeats, so one comparison checks which records
// came back, their order and any duplicates.
std::vector<std::string> ids(const std::vector<NativeInsightRecord>& records) {
  std::vector<std::string> out;
  for (const auto& record : records) out.push_back(record.id);
  return out;
}

// An offer counts when its member is the JSON boolean true; the text "true" and the number 1 offer
// nothing. The member "history" gives the page named "chats". The pages come in a fixed order
// whatever the order in the answer: the third case names files first and still yields progress,
// chats, files. An answer that is an array instead of an object offers nothing and does not throw.
TEST(AccountInspection, PagesAndCopyAreOfferedOnlyForTheBooleanTrue) {
  const struct {
    const char* describe;
    std::vector<std::string> pages;
    bool copy;
  } cases[] = {
      {"{}", {}, false},
      {R"({"history": true, "progress": false, "files": "true"})", {"chats"}, false},
      {R"({"files": true, "progress": true, "history": true, "copyId": true})", {"progress", "chats", "files"}, true},
      {R"({"copyId": 1})", {}, false},
      {"[]", {}, false},
  };
  for (const auto& c : cases) {
    const JSONValue describe = JSONValue::parse(c.describe);
    EXPECT_EQ(offeredInspectionPages(describe), c.pages) << c.describe;
    EXPECT_EQ(inspectionOffersCopyID(describe), c.copy) << c.describe;
  }
}

TEST(AccountInspection, AnAnswerWithoutAListOrATextIdIsRefusedWhole) {
  // Two of these answers hold a good item "a" before the bad one. They must throw as well, so a
  // caller is not handed half a list as if it were complete.
  for (const char* bad : {R"({})", R"({"items": {}})", R"({"items": [{"id": "a"}, {"id": 3}]})",
                          R"({"items": [{"id": "a"}, "b"]})", R"({"items": [{"title": "no id"}]})"}) {
    EXPECT_THROW((void)inspectionRecords(JSONValue::parse(bad)), foundation::FileFailure) << bad;
  }
  const auto records = inspectionRecords(JSONValue::parse(R"({"items": [{"id": "a", "title": "A"}, {"id": "b"}]})"));
  EXPECT_EQ(ids(records), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(inspectionText(records[0].data, "title"), "A");  // the item is kept whole
}

// The last argument of the merge tells a first page (false, replace) from a further one (true,
// append).
TEST(AccountInspection, FurtherPagesAppendOnlyNewIdsAndTheCursorEndsThePaging) {
  std::vector<NativeInsightRecord> held;
  mergeInspectionRecords(held, inspectionRecords(JSONValue::parse(R"({"items": [{"id": "a"}, {"id": "b"}]})")), false);
  // Repeats are judged against the ids held before the call. With a and b held, the incoming b is
  // dropped, while both c pass because neither was held yet.
  mergeInspectionRecords(held,
                         inspectionRecords(JSONValue::parse(R"({"items": [{"id": "b"}, {"id": "c"}, {"id": "c"}]})")),
                         true);
  // "b" was held already; "c" twice in one answer is not filtered.
  EXPECT_EQ(ids(held), (std::vector<std::string>{"a", "b", "c", "c"}));
  // A first page replaces everything.
  mergeInspectionRecords(held, inspectionRecords(JSONValue::parse(R"({"items": [{"id": "z"}]})")), false);
  EXPECT_EQ(ids(held), (std::vector<std::string>{"z"}));
  EXPECT_EQ(inspectionCursor(JSONValue::parse(R"({"cursor": "p2"})")), std::optional<std::string>("p2"));
  // A cursor that is not text reads like a missing one, so paging ends there.
  EXPECT_EQ(inspectionCursor(JSONValue::parse(R"({"cursor": 2})")), std::nullopt);
  EXPECT_EQ(inspectionCursor(JSONValue::parse(R"({})")), std::nullopt);
}

TEST(AccountInspection, ListsShowNewestFirstAndAChatOldestFirst) {
  const auto records = inspectionRecords(JSONValue::parse(
      R"({"items": [{"id": "mid", "createdAt": "2025-02-01"}, {"id": "none"},
                    {"id": "new", "createdAt": "2025-03-01"}, {"id": "old", "createdAt": "2025-01-01"}]})"));
  // A record without a date counts as older than the dated ones: last with the newest first, first
  // with the oldest first.
  EXPECT_EQ(ids(orderedInspectionRecords(records, false)), (std::vector<std::string>{"new", "mid", "old", "none"}));
  EXPECT_EQ(ids(orderedInspectionRecords(records, true)), (std::vector<std::string>{"none", "old", "mid", "new"}));
}

TEST(AccountInspection, FileStatusLinesAndNumbers) {
  const struct {
    const char* record;
    std::optional<std::string> key;
  } cases[] = {
      {R"({})", std::nullopt},
      {R"({"status": "afgerond"})", std::nullopt},
      {R"({"status": "error"})", "FILE.PROCESSING_FAILED"},
      {R"({"status": "bezig"})", "COMMON.LOADING"},
      {R"({"status": 3})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(inspectionFileStatusKey(JSONValue::parse(c.record)), c.key) << c.record;
  // A number written as text is not converted: "7" reads as 0, the same as a missing member.
  const JSONValue progress = JSONValue::parse(R"({"completed": 3, "total": "7"})");
  EXPECT_EQ(inspectionNumber(progress, "completed"), 3);
  EXPECT_EQ(inspectionNumber(progress, "total"), 0);
  EXPECT_EQ(inspectionNumber(progress, "missing"), 0);
}

}  // namespace
}  // namespace corvane::app::admin
