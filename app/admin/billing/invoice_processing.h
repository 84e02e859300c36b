#pragma once

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::app::admin::billing {

using core::JSONValue;

// The client side of the invoice processing service: every action is one
// call of "invoiceProcessing" with a data map; these are its requests, the
// reading rules of its replies and the rules the screen derives from them.
// Pure; any thread.

inline constexpr std::string_view kInvoiceProcessingFunction = "invoiceProcessing";
// The work states in the order the state filter offers them.
inline constexpr std::array<std::string_view, 7> kInvoiceWorkStates{"ready",   "approved", "review", "rejected",
                                                                    "ignored", "failed",   "queued"};

// The data map of an action: the work reference (when the action takes
// one), the action's own keys, then "action" and "tenant", a later key
// replacing an earlier one.
JSONValue invoiceRequest(std::string_view action, const std::string& tenant, const JSONValue& keys = JSONValue::object(),
                         const JSONValue* reference = nullptr);

// A list of maps, or none when any element is not a map.
std::vector<JSONValue> invoiceMapList(const JSONValue& value);
// The capabilities only when every value is a boolean; else empty.
JSONValue invoiceCapabilities(const JSONValue* value);
bool hasCapability(const JSONValue& capabilities, std::string_view name);

// A work item's identity: "administrationId/mailboxId/key", each its text
// or empty.
std::string workRowID(const JSONValue& item);
// {"administrationId", "mailboxId", "key"} of the item, each its text or empty.
JSONValue workReference(const JSONValue& item);

// "state" and "delivery": the record's text, else the queue row's.
std::string workText(const JSONValue& detail, const JSONValue& row, std::string_view key);
// "createdAt — actor — reason" of the parts that are texts.
std::string workHistoryLine(const JSONValue& entry);
// The record's "version" as received, 0 without one.
JSONValue workExpectedVersion(const JSONValue& detail);

// What the review part of the work detail offers.
struct ReviewOffer {
  bool shown = false;          // the reason field and the buttons
  bool approveOffered = false;  // and retry and reject: not yet delivered
  bool approveAllowed = false;
  friend bool operator==(const ReviewOffer&, const ReviewOffer&) = default;
};
ReviewOffer reviewOffer(const JSONValue& detail, const JSONValue& row, bool canUpdate);
// A reason counts once it holds something besides blanks (line breaks count).
bool reviewReasonGiven(std::string_view reason);

// The file of a "workArtifact" reply: the decoded bytes of a strict
// standard Base64 "base64" text; none for any other reply.
std::optional<std::string> artifactBytes(const JSONValue& reply);

// A new administration with the typed values and the fixed defaults
// (empty lists, the policy defaults, version 0, empty times).
JSONValue newInvoiceAdministration(const std::string& id, const std::string& name, bool active,
                                   const std::string& mailbox, const std::string& destination);
// Id, name and mailbox not blank; the destination an address as typed.
bool administrationCanSave(std::string_view id, std::string_view name, std::string_view mailbox,
                           std::string_view destination);

// The text key of a failure: its description when that starts with
// "INVOICE.", else "INVOICE.ERROR".
std::string invoiceErrorKey(std::exception_ptr error);
// A record's reason: the text of the key when it starts with "INVOICE."
// (`lookup` gives it), else as sent.
bool isInvoiceTextKey(std::string_view text);

}  // namespace corvane::app::admin::billing
