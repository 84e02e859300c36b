/*
 * Turns the JSON answer of the chat report into rows, picks the month to ask for, and orders the
 * rows. Counts of the whole report and of a single model go through the same lenient reader, so a
 * malformed count becomes 0 and does not lose its row. The functions keep no state: the caller
 * holds the sort and passes it in again after each click.
 */
#include "admin/codingapi/chat_report.h"

#include <algorithm>
#include <cstdio>

namespace corvane::app::admin::codingapi {

using core::JSONValue;

std::int64_t chatReportCount(const JSONValue& report, std::string_view key) {
  const JSONValue* value = report.member(key);
  if (!value || !value->isNumber()) return 0;
  return value->intValue().value_or(0);
}

std::vector<ChatReportRow> chatReportRows(const JSONValue& report) {
  std::vector<ChatReportRow> rows;
  const JSONValue* models = report.member("models");
  if (!models || !models->isArray()) return rows;
  for (const JSONValue& element : *models->arrayValue()) {
    if (!element.isObject()) continue;
    ChatReportRow row;
    // A missing or non-text identifier leaves the id empty, but the row and its counts stay.
    if (const JSONValue* id = element.member("identifier"); id && id->isString()) row.id = *id->stringValue();
    row.messages = chatReportCount(element, "messages");
    row.images = chatReportCount(element, "images");
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string chatReportMonthKey(bool previous, std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  year_month ym{year_month_day{floor<days>(now)}.year(), year_month_day{floor<days>(now)}.month()};
  // Subtracting from a year and month carries into the year and has no day to go wrong, as the
  // 31st would in a shorter month.
  if (previous) ym -= months{1};
  int y = static_cast<int>(ym.year());
  unsigned m = static_cast<unsigned>(ym.month());
  if (!ym.ok()) {
    y = 2026;
    m = 1;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u", y, m);
  return text;
}

ChatReportSort sortAfterClick(ChatReportSort current, ChatReportColumn clicked) {
  if (current.column == clicked) return {clicked, !current.descending};
  return {clicked, false};
}

void sortChatReportRows(std::vector<ChatReportRow>& rows, ChatReportSort sort,
                        const std::function<int(const std::string&, const std::string&)>& compareNames) {
  const auto order = [&](const ChatReportRow& a, const ChatReportRow& b) -> int {
    switch (sort.column) {
      case ChatReportColumn::model:
        return compareNames(a.id, b.id);
      case ChatReportColumn::messages:
        return a.messages < b.messages ? -1 : a.messages > b.messages ? 1 : 0;
      case ChatReportColumn::images:
        return a.images < b.images ? -1 : a.images > b.images ? 1 : 0;
    }
    return 0;
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const ChatReportRow& a, const ChatReportRow& b) {
    const int c = order(a, b);
    // Descending swaps the comparison and does not negate it. Negating would call equal rows
    // "less" than each other, which breaks the ordering std::stable_sort requires.
    return sort.descending ? c > 0 : c < 0;
  });
}

}  // namespace corvane::app::admin::codingapi
