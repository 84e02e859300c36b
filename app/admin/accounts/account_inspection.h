#pragma once

#include <optional>
#include <string>
#include <vector>

#include "admin/values/insight_records.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// One page of an account's inspection: its name (also the request's
// action), the capability of the describe answer that offers it and its
// label key.
struct InspectionPage {
  const char* page;
  const char* capability;
  const char* label;
};
// "progress", "chats" and "files", in this order.
const std::vector<InspectionPage>& inspectionPageTable();

// The pages a describe answer offers: those whose capability is the
// boolean true (a missing key, false or another type hides the page).
std::vector<std::string> offeredInspectionPages(const core::JSONValue& capabilities);
// The copy-id action: "copyId" the boolean true.
bool inspectionOffersCopyID(const core::JSONValue& capabilities);

// The records of one answer: "items" must be a list of maps each with a
// text "id", else the whole answer is refused (FileFailure unavailable).
std::vector<NativeInsightRecord> inspectionRecords(const core::JSONValue& answer);
// The answer's "cursor" when it is text.
std::optional<std::string> inspectionCursor(const core::JSONValue& answer);
// A first page replaces the records; a further page appends the records
// whose id the held records lack, in their order (ids are compared with
// the records held before this answer only).
void mergeInspectionRecords(std::vector<NativeInsightRecord>& held, std::vector<NativeInsightRecord> incoming,
                            bool more);
// Display order by the "createdAt" text: oldest first inside a chat,
// newest first elsewhere; a record without one goes last in the lists and
// first inside a chat. Stable.
std::vector<NativeInsightRecord> orderedInspectionRecords(std::vector<NativeInsightRecord> records, bool insideChat);

// The status line of a file record: none for an empty status or
// "afgerond", "FILE.PROCESSING_FAILED" for "error", else "COMMON.LOADING".
std::optional<std::string> inspectionFileStatusKey(const core::JSONValue& record);

// A text field of a record (the empty text when missing or not text) and
// a whole number (0 when missing or not a number).
std::string inspectionText(const core::JSONValue& record, const char* key);
long long inspectionNumber(const core::JSONValue& record, const char* key);

}  // namespace corvane::app::admin
