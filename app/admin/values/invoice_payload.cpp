/*
 * Builds an invoice update by matching provider costs to the invoice's description lines. One
 * table ties each provider's cost key to its payload field and line texts, and both passes over
 * the providers walk it. The first pass writes the usable costs into the payload; the second
 * counts matching lines and looks up their costs in that payload, so the passes can't be swapped.
 * A mismatch drops the whole payload instead of returning part of it.
 */
#include "admin/values/invoice_payload.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "admin/values/admin_text.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// `key` finds the provider in the costs and in "providerErrors", `field` names its payload member,
// and `lineTexts` are alternative, case-sensitive parts of a line description.
struct InvoiceProvider {
  std::string_view key;
  std::string_view field;
  std::vector<std::string_view> lineTexts;
};

const std::array<InvoiceProvider, 5>& invoiceProviders() {
  static const std::array<InvoiceProvider, 5> providers{{
      {"openAI", "openAICost", {"Verbruikskosten API OpenAI"}},
      {"anthropic", "anthropicCost", {"Verbruikskosten API Claude", "Verbruikskosten API Anthropic"}},
      {"google", "googleCost", {"Verbruikskosten API Google"}},
      {"mistral", "mistralCost", {"Verbruikskosten API Mistral"}},
      {"blackForestLabs", "blackForestLabsCost", {"Verbruikskosten API Black Forest Labs"}},
  }};
  return providers;
}

// Accepts 1 to 40 ASCII digits. The identifier stays text throughout, so a long one can't overflow
// and leading zeros survive.
bool isInvoiceID(std::string_view id) {
  if (id.empty() || id.size() > 40) return false;
  for (char c : id)
    if (c < '0' || c > '9') return false;
  return true;
}

// The provider's cost in US dollars, or none when it has no usable cost.
std::optional<double> providerCost(const JSONValue& costs, const JSONValue::Object& errors,
                                   const InvoiceProvider& provider, double usdToEurRate) {
  // Just an empty text counts as no error; a null or an object under the key also rules the cost
  // out.
  if (const JSONValue* error = errors.find(provider.key)) {
    if (!error->isString() || !error->stringValue()->empty()) return std::nullopt;
  }
  const JSONValue* entry = costs.member(provider.key);
  if (!entry || !entry->isObject() || entry->objectValue()->empty()) return std::nullopt;
  const std::optional<double> cost = entry->number("cost");
  if (!cost || !std::isfinite(*cost) || *cost < 0) return std::nullopt;
  // "eur" is accepted like "EUR", but a missing currency leaves the provider without a cost. The
  // rate is euros per dollar: 9.20 EUR at 0.92 gives 10 USD.
  const std::string currency = upperCased(entry->string("currency").value_or(""));
  double amount = 0;
  if (currency == "USD")
    amount = *cost;
  else if (currency == "EUR")
    amount = *cost / usdToEurRate;
  else
    return std::nullopt;
  // Dividing by a tiny rate can overflow to infinity.
  if (!std::isfinite(amount)) return std::nullopt;
  return amount;
}

}  // namespace

std::optional<JSONValue> invoiceUpdatePayload(const JSONValue& invoice, const JSONValue& costs, double usdToEurRate) {
  const JSONValue::Object* fields = invoice.objectValue();
  if (!fields || fields->empty()) return std::nullopt;
  const JSONValue* id = fields->find("id");
  if (!id || !id->isString() || !isInvoiceID(*id->stringValue())) return std::nullopt;
  if (!std::isfinite(usdToEurRate) || usdToEurRate <= 0) return std::nullopt;
  const JSONValue* state = fields->find("state");
  if (!state || !state->isString() || *state->stringValue() != "draft") return std::nullopt;

  JSONValue payload = JSONValue::object({{"invoiceId", *id->stringValue()}, {"usdToEurRate", usdToEurRate}});
  static const JSONValue::Object kNoErrors;
  const JSONValue* errorsValue = costs.member("providerErrors");
  const JSONValue::Object& errors = errorsValue && errorsValue->isObject() ? *errorsValue->objectValue() : kNoErrors;
  for (const auto& provider : invoiceProviders()) {
    if (auto amount = providerCost(costs, errors, provider, usdToEurRate)) payload[provider.field] = *amount;
  }

  const JSONValue* details = fields->find("details");
  if (!details || !details->isArray()) return std::nullopt;
  for (const auto& line : *details->arrayValue())
    if (!line.isObject()) return std::nullopt;
  bool anyLine = false;
  for (const auto& provider : invoiceProviders()) {
    std::size_t lines = 0;
    for (const auto& line : *details->arrayValue()) {
      const std::string description = line.string("description").value_or("");
      for (const auto text : provider.lineTexts) {
        if (description.find(text) != std::string::npos) {
          ++lines;
          // A line naming both Claude and Anthropic texts counts once for that provider.
          break;
        }
      }
    }
    if (lines > 1) return std::nullopt;
    if (lines == 1) {
      // The line exists but the first pass found no usable cost for it. The reverse is allowed: a
      // cost without a line stays in the payload.
      if (!payload.member(provider.field)) return std::nullopt;
      anyLine = true;
    }
  }
  // Two members are the identifier and the rate. "expectedUpdatedAt" is added afterwards so that
  // it can't pass for a cost.
  if (!anyLine || payload.objectValue()->size() <= 2) return std::nullopt;
  if (const JSONValue* updated = fields->find("updated_at"); updated && updated->isString())
    payload["expectedUpdatedAt"] = *updated->stringValue();
  return payload;
}

const std::array<std::string_view, 5>& invoiceProviderKeys() {
  static const std::array<std::string_view, 5> keys = [] {
    std::array<std::string_view, 5> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = invoiceProviders()[i].key;
    return out;
  }();
  return keys;
}

}  // namespace corvane::app::admin
