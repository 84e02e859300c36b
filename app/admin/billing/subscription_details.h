#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "admin/billing/billing_records.h"

namespace corvane::app::admin::billing {

// The amount of an entry including tax: its "total_price_incl_tax" text
// when it has one (none when that is no C-locale number), else the sum of
// price × amount − discount over its lines; none without lines.
std::optional<double> billingEntryTotal(const BillingEntry& entry);

// The CRM details of a tenant, from its "abonnementsgegevens" snapshot.
struct SubscriptionDetails {
  std::optional<std::string> kind;  // "jaar", "maand", "pilot" or "diduv"
  std::optional<std::int64_t> seats;
  std::optional<std::string> sector;
  std::optional<std::string> startDate;  // "yyyy-MM-dd" as stored
  std::optional<std::string> endDate;
  std::optional<std::chrono::system_clock::time_point> fetchedAt;
  std::vector<std::string> issues;
  bool notInCrm = false;
  friend bool operator==(const SubscriptionDetails&, const SubscriptionDetails&) = default;

  // "opgehaaldOp" is an internet date-time text (the caller turns a stored
  // timestamp into one).
  static SubscriptionDetails fromSnapshot(const JSONValue& data);
  // The text keys of the known issues in stored order, then the one of
  // "not in the CRM".
  std::vector<std::string> issueKeys() const;
};

}  // namespace corvane::app::admin::billing
