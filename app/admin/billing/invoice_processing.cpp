/*
 * Builds the data maps sent to the invoice processing service, reads its replies and decides what
 * the review and administration forms may offer. Replies are read strictly: a list or capability
 * map with one element of the wrong kind counts as empty, and missing texts become empty strings.
 * For a work item, texts of the detail record go before those of its queue row, and reviewOffer()
 * builds on that rule. The functions keep no state, so they can be called in any order.
 */
#include "admin/billing/invoice_processing.h"

#include <algorithm>

#include "admin/values/admin_text.h"
#include "admin/values/admin_values.h"
#include "corvane/core/base64.h"

namespace corvane::app::admin::billing {
namespace {

std::string textOr(const JSONValue& map, std::string_view key) { return map.string(key).value_or(""); }

}  // namespace

// Written in layers, where a later write wins: a "tenant" or "action" inside `keys` or the
// reference is replaced by the argument. A reference that is not an object is ignored.
JSONValue invoiceRequest(std::string_view action, const std::string& tenant, const JSONValue& keys,
                         const JSONValue* reference) {
  JSONValue data = reference != nullptr && reference->isObject() ? *reference : JSONValue::object();
  if (const auto* own = keys.objectValue())
    for (const auto& [key, value] : *own) data[key] = value;
  data["action"] = JSONValue(std::string(action));
  data["tenant"] = JSONValue(tenant);
  return data;
}

std::vector<JSONValue> invoiceMapList(const JSONValue& value) {
  const auto* list = value.arrayValue();
  // All or nothing: a list of two maps and a number gives an empty result, not the two maps.
  // Callers cannot tell that from a list that was empty to begin with.
  if (list == nullptr || !std::all_of(list->begin(), list->end(), [](const JSONValue& e) { return e.isObject(); }))
    return {};
  return *list;
}

JSONValue invoiceCapabilities(const JSONValue* value) {
  if (value == nullptr || !value->isObject()) return JSONValue::object();
  for (const auto& [key, flag] : *value->objectValue())
    if (!flag.isBool()) return JSONValue::object();
  return *value;
}

// A capability that is absent counts as not granted.
bool hasCapability(const JSONValue& capabilities, std::string_view name) { return capabilities.flag(name) == true; }

std::string workRowID(const JSONValue& item) {
  // Both slashes are written even around empty parts, so "a", no mailbox and "k" give "a//k" and
  // the position still tells which part is missing.
  return textOr(item, "administrationId") + "/" + textOr(item, "mailboxId") + "/" + textOr(item, "key");
}

JSONValue workReference(const JSONValue& item) {
  return JSONValue::object({{"administrationId", textOr(item, "administrationId")},
                            {"mailboxId", textOr(item, "mailboxId")},
                            {"key", textOr(item, "key")}});
}

std::string workText(const JSONValue& detail, const JSONValue& row, std::string_view key) {
  // A text that is present but empty still wins; only a detail without this text falls back to the
  // row.
  if (const auto own = detail.string(key)) return *own;
  return textOr(row, key);
}

std::string workHistoryLine(const JSONValue& entry) {
  std::string line;
  // A flag rather than a test for an empty line, since a first part may be an empty text and still
  // needs the separator after it. With only createdAt "c" and reason "r" the line is "c — r".
  bool first = true;
  for (const std::string_view key : {"createdAt", "actor", "reason"}) {
    const auto part = entry.string(key);
    if (!part) continue;
    if (!first) line += " \u2014 ";
    line += *part;
    first = false;
  }
  return line;
}

JSONValue workExpectedVersion(const JSONValue& detail) {
  const JSONValue* version = detail.member("version");
  // Handed on unchanged, without turning it into a number, so the type received is kept.
  return version != nullptr ? *version : JSONValue(0);
}

// approveOffered and approveAllowed do not take canUpdate into account, so a caller has to look at
// `shown` as well.
ReviewOffer reviewOffer(const JSONValue& detail, const JSONValue& row, bool canUpdate) {
  ReviewOffer offer;
  const std::string state = workText(detail, row, "state");
  offer.shown = canUpdate && state != "queued";
  offer.approveOffered = workText(detail, row, "delivery") == "not_sent";
  // The two flags treat absence differently: accountingReady must be present and true, while a
  // missing requiresRecheck does not block. A "ready", "not_sent" item with accountingReady true
  // can be approved; with requiresRecheck true the button is still offered but not allowed.
  offer.approveAllowed = offer.approveOffered && detail.flag("accountingReady") == true && state == "ready" &&
                         detail.flag("requiresRecheck") != true;
  return offer;
}

bool reviewReasonGiven(std::string_view reason) { return !trimmedBlanks(reason).empty(); }

std::optional<std::string> artifactBytes(const JSONValue& reply) {
  if (!reply.isObject() || reply.objectValue()->empty()) return std::nullopt;
  const auto text = reply.string("base64");
  if (!text) return std::nullopt;
  const auto bytes = core::base64Decode(*text);
  if (!bytes) return std::nullopt;
  // Built from the iterators, so zero bytes inside the file are kept; the string holds raw bytes,
  // not text.
  return std::string(bytes->begin(), bytes->end());
}

// The values are stored exactly as given, with no trimming or checking; administrationCanSave() is
// the separate test for that.
JSONValue newInvoiceAdministration(const std::string& id, const std::string& name, bool active,
                                   const std::string& mailbox, const std::string& destination) {
  JSONValue::Object record;
  record.appendUnsorted("id", JSONValue(id));
  record.appendUnsorted("name", JSONValue(name));
  record.appendUnsorted("active", JSONValue(active));
  record.appendUnsorted("mailboxId", JSONValue(mailbox));
  record.appendUnsorted("destination", JSONValue(destination));
  record.appendUnsorted("costCenters", JSONValue::array());
  record.appendUnsorted("schools", JSONValue::array());
  record.appendUnsorted("suppliers", JSONValue::array());
  JSONValue::Object policy;
  policy.appendUnsorted("vatDeductible", JSONValue(false));
  policy.appendUnsorted("lineMode", JSONValue("single"));
  policy.appendUnsorted("costCenterMode", JSONValue("schoolRegistry"));
  policy.appendUnsorted("fixedCostCenter", JSONValue(""));
  policy.appendUnsorted("descriptionMaxLength", JSONValue(200));
  policy.appendUnsorted("periodFormat", JSONValue("{supplier}: {description} {period}"));
  policy.appendUnsorted("expenseFormat", JSONValue("{supplier}: {description}"));
  policy.appendUnsorted("volunteerFormat", JSONValue("{supplier}: {description} {period}"));
  // Entries are appended without ordering, so normalize() has to follow the last one and come
  // before the map is moved into the record. The same holds for the record below; a new key
  // belongs above these calls.
  policy.normalize();
  record.appendUnsorted("policy", JSONValue(std::move(policy)));
  record.appendUnsorted("version", JSONValue(0));
  record.appendUnsorted("updatedAt", JSONValue(""));
  record.appendUnsorted("updatedBy", JSONValue(""));
  record.normalize();
  return JSONValue(std::move(record));
}

bool administrationCanSave(std::string_view id, std::string_view name, std::string_view mailbox,
                           std::string_view destination) {
  // Trimming serves only the test for blanks. The destination is tested untrimmed, so it has to be
  // an address exactly as typed.
  return !trimmedBlanks(id).empty() && !trimmedBlanks(name).empty() && !trimmedBlanks(mailbox).empty() &&
         isEmailAddress(destination);
}

// substr() shortens to what is there, so a text of fewer than 8 characters simply compares
// unequal; "INVOICE" without the dot is not a key.
bool isInvoiceTextKey(std::string_view text) { return text.substr(0, 8) == "INVOICE."; }

std::string invoiceErrorKey(std::exception_ptr error) {
  try {
    // Rethrowing is how the text of an exception_ptr is reached. A null pointer throws nothing,
    // and like a foreign exception type or any other text it ends at the general key below.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    const std::string description = caught.what();
    if (isInvoiceTextKey(description)) return description;
  } catch (...) {
  }
  return "INVOICE.ERROR";
}

}  // namespace corvane::app::admin::billing
