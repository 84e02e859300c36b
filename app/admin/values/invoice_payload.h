#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The payload of "updateInvoice" that fills a draft invoice's usage costs
// per AI provider: "invoiceId", "usdToEurRate", one cost field in US
// dollars per provider with a usable cost ("openAICost", "anthropicCost",
// "googleCost", "mistralCost", "blackForestLabsCost") and the invoice's
// "updated_at" as "expectedUpdatedAt". None whenever invoice and costs do
// not fit together: not a draft, a bad identifier or rate, two lines of one
// provider, a line without its cost, or no line with a cost at all. Pure;
// any thread.
std::optional<core::JSONValue> invoiceUpdatePayload(const core::JSONValue& invoice, const core::JSONValue& costs,
                                                    double usdToEurRate);

// The AI provider keys of the cost maps, in the order the payload walks
// them: "openAI", "anthropic", "google", "mistral", "blackForestLabs".
const std::array<std::string_view, 5>& invoiceProviderKeys();

}  // namespace corvane::app::admin
