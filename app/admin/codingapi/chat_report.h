#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

// The monthly chat report of a tenant ("chatberichten"): the totals and the
// counts per AI model that "getSchoolChatReport" answers, read key by key.
// Plain values; the screen's model (chat_report_model.h) runs the call.
namespace corvane::app::admin::codingapi {

// A count of the answer: a number taken as its whole value (the fraction
// cut off towards zero); missing, null, text (digits too) or any other kind
// is 0, never an error.
std::int64_t chatReportCount(const core::JSONValue& report, std::string_view key);

// One row of the model table.
struct ChatReportRow {
  std::string id;  // the model identifier as the answer gives it; empty when missing
  std::int64_t messages = 0;
  std::int64_t images = 0;

  friend bool operator==(const ChatReportRow&, const ChatReportRow&) = default;
};

// The rows of "models" in the answer's order; none without that key or when
// it is not an array. Elements that are not objects are left out.
std::vector<ChatReportRow> chatReportRows(const core::JSONValue& report);

// The month the report is of, "YYYY-MM" in UTC: the month of `now`, or the
// one before it (December of the year before in January).
std::string chatReportMonthKey(bool previous, std::chrono::system_clock::time_point now);

enum class ChatReportColumn { model, messages, images };

// The table's sort: one column and its direction. At first the messages,
// largest first.
struct ChatReportSort {
  ChatReportColumn column = ChatReportColumn::messages;
  bool descending = true;

  friend bool operator==(const ChatReportSort&, const ChatReportSort&) = default;
};

// A click on a column heading: the same column turns its direction round,
// another one sorts by that column, smallest first.
ChatReportSort sortAfterClick(ChatReportSort current, ChatReportColumn clicked);

// Sorts stably (equal rows keep the answer's order); the model column by
// `compareNames` (negative, 0, positive), the counts as integers.
void sortChatReportRows(std::vector<ChatReportRow>& rows, ChatReportSort sort,
                        const std::function<int(const std::string&, const std::string&)>& compareNames);

}  // namespace corvane::app::admin::codingapi
