/*
 * Turns the JSON answers of the account inspection into plain values and lists. The describe
 * answer is matched against inspectionPageTable, a list answer is split into records and a cursor,
 * and the records are then merged with those held and sorted for display. A malformed list is
 * refused with an exception, while a missing or mistyped single field becomes empty text, zero or
 * nullopt.
 */
#include "admin/accounts/account_inspection.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "admin/model/admin_types.h"

namespace corvane::app::admin {

using core::JSONValue;

const std::vector<InspectionPage>& inspectionPageTable() {
  // The capability can differ from the page name: chats is offered by history.
  static const std::vector<InspectionPage> table{
      {"progress", "progress", "SHARED.ACCOUNTS.ACTIONS.ELEARNING_PROGRESS"},
      {"chats", "history", "SHARED.ACCOUNTS.ACTIONS.HISTORY"},
      {"files", "files", "SHARED.ACCOUNTS.ACTIONS.FILES"},
  };
  return table;
}

namespace {
// The type is tested along with the value, so the number 1 or the text "true" does not count as
// offered.
bool isTrue(const JSONValue& map, const char* key) {
  const JSONValue* value = map.isObject() ? map.member(key) : nullptr;
  return value != nullptr && value->isBool() && *value == JSONValue(true);
}
}  // namespace

std::vector<std::string> offeredInspectionPages(const JSONValue& capabilities) {
  std::vector<std::string> pages;
  for (const auto& page : inspectionPageTable())
    if (isTrue(capabilities, page.capability)) pages.emplace_back(page.page);
  return pages;
}

bool inspectionOffersCopyID(const JSONValue& capabilities) { return isTrue(capabilities, "copyId"); }

std::vector<NativeInsightRecord> inspectionRecords(const JSONValue& answer) {
  const JSONValue* items = answer.isObject() ? answer.member("items") : nullptr;
  if (items == nullptr || !items->isArray()) throw unavailable("the inspection answer holds no list of items");
  // Records are collected here first, so when the third item is bad the exception comes before a
  // caller has merged the first two.
  std::vector<NativeInsightRecord> records;
  for (const auto& item : *items->arrayValue()) {
    if (!item.isObject()) throw unavailable("an inspection item is not a map");
    const JSONValue* id = item.member("id");
    if (id == nullptr || id->stringValue() == nullptr) throw unavailable("an inspection item has no text id");
    records.push_back(NativeInsightRecord{*id->stringValue(), item});
  }
  return records;
}

std::optional<std::string> inspectionCursor(const JSONValue& answer) {
  const JSONValue* cursor = answer.isObject() ? answer.member("cursor") : nullptr;
  if (cursor == nullptr || cursor->stringValue() == nullptr) return std::nullopt;
  return *cursor->stringValue();
}

void mergeInspectionRecords(std::vector<NativeInsightRecord>& held, std::vector<NativeInsightRecord> incoming,
                            bool more) {
  if (!more) {
    held = std::move(incoming);
    return;
  }
  std::set<std::string> known;
  // With a held and a, b, c incoming, b and c are appended and the held a keeps its older data.
  for (const auto& record : held) known.insert(record.id);
  for (auto& record : incoming)
    if (!known.contains(record.id)) held.push_back(std::move(record));
}

std::string inspectionText(const JSONValue& record, const char* key) {
  const JSONValue* value = record.isObject() ? record.member(key) : nullptr;
  return value != nullptr && value->stringValue() != nullptr ? *value->stringValue() : std::string();
}

long long inspectionNumber(const JSONValue& record, const char* key) {
  const JSONValue* value = record.isObject() ? record.member(key) : nullptr;
  if (value == nullptr || !value->isNumber()) return 0;
  const double number = value->numberValue().value_or(0);
  // 9e15 lies below 2^53 = 9007199254740992, so whole numbers that pass are exact in a double and
  // fit a long long. Infinity and NaN give 0, and the cast cuts toward zero: 2.9 becomes 2.
  if (!std::isfinite(number) || std::fabs(number) > 9e15) return 0;
  return static_cast<long long>(number);
}

std::vector<NativeInsightRecord> orderedInspectionRecords(std::vector<NativeInsightRecord> records, bool insideChat) {
  // Compares character by character, so "2024-01-09" comes before "2024-01-10" but "9" after "10".
  // A missing createdAt reads as empty text, the smallest value, which puts it first when
  // ascending and last when descending. Both comparisons are strict, as stable_sort needs to keep
  // equal records in their order.
  std::stable_sort(records.begin(), records.end(), [insideChat](const NativeInsightRecord& a, const NativeInsightRecord& b) {
    const std::string x = inspectionText(a.data, "createdAt");
    const std::string y = inspectionText(b.data, "createdAt");
    return insideChat ? x < y : x > y;
  });
  return records;
}

std::optional<std::string> inspectionFileStatusKey(const JSONValue& record) {
  const std::string status = inspectionText(record, "status");
  if (status.empty() || status == "afgerond") return std::nullopt;
  if (status == "error") return std::string("FILE.PROCESSING_FAILED");
  return std::string("COMMON.LOADING");
}

}  // namespace corvane::app::admin
