/*
 * Holds the price editor's texts and derives field labels and visible fields from them. The table
 * from pricingKeyLabels decides which keys count as prices, what they are called and in which
 * order tokens prices appear. Visibility is worked out from the stored values on each call, so a
 * written unit or threshold counts from the next query on.
 */
#include "admin/usage/usage_price_form.h"

#include <algorithm>

namespace corvane::app::admin {
namespace {

bool isPriceKey(std::string_view key) {
  const auto keys = pricingKeyLabels();
  return std::any_of(keys.begin(), keys.end(), [&](const auto& entry) { return entry.first == key; });
}

}  // namespace

PriceFieldLabel priceFieldLabel(std::string_view priceKey, std::string_view longContextAbove) {
  PriceFieldLabel label;
  if (priceKey.starts_with("long")) label.prefix = "> " + std::string(longContextAbove) + " \u00b7 ";
  for (const auto& [key, suffix] : pricingKeyLabels())
    if (key == priceKey) label.key = "AI_USAGE." + std::string(suffix);
  // Only a key that starts with "output" is labelled as output; any other audio or image key
  // counts as input.
  if (priceKey.find("Audio") != std::string_view::npos || priceKey.find("Image") != std::string_view::npos)
    label.sideKey = priceKey.starts_with("output") ? "AI_USAGE.OUTPUT" : "AI_USAGE.INPUT";
  return label;
}

UsagePriceForm::UsagePriceForm(PriceFieldValues values) : values_(std::move(values)) {}

std::string UsagePriceForm::value(std::string_view key) const {
  const auto found = values_.find(key);
  return found == values_.end() ? std::string() : found->second;
}

void UsagePriceForm::write(const std::string& key, std::string text) {
  // "0,25" is stored as "0.25", while a comma in a field that is not a price stays.
  if (isPriceKey(key)) std::replace(text.begin(), text.end(), ',', '.');
  values_[key] = std::move(text);
  dirty_ = true;
}

bool UsagePriceForm::showsPer() const { return value("unit") != "megapixels"; }
bool UsagePriceForm::showsLongContext() const { return value("unit") == "tokens"; }

std::vector<std::string> UsagePriceForm::visiblePriceKeys() const {
  const std::string unit = value("unit");
  if (unit == "megapixels") return {"firstMegapixel", "additionalMegapixel"};
  // Any other unit, and a missing one, has a single price.
  if (unit != "tokens") return {"input"};
  const bool longContext = !value("longContextAbove").empty();
  std::vector<std::string> keys;
  for (const auto& [key, suffix] : pricingKeyLabels()) {
    if (key == "firstMegapixel" || key == "additionalMegapixel") continue;
    if (key.starts_with("long") && !longContext) continue;
    keys.emplace_back(key);
  }
  return keys;
}

}  // namespace corvane::app::admin
