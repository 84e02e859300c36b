#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/model/admin_tables.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The units and currencies a usage price is kept in, in the pickers' order.
inline constexpr const char* kPriceUnits[] = {"tokens", "seconds", "characters", "pages", "megapixels"};
inline constexpr const char* kPriceCurrencies[] = {"eur", "usd"};

// The label of one price field, as parts of text: `prefix` (for the
// long-context prices "> 200000 · "), the text key, and for the image and
// audio prices a second key after " · " telling input from output.
struct PriceFieldLabel {
  std::string prefix;
  std::string key;
  std::string sideKey;
};
PriceFieldLabel priceFieldLabel(std::string_view priceKey, std::string_view longContextAbove);

// The price editor's form: the text values of one usage price, whether
// anything was edited, which price fields the unit shows, and whether the
// values can be sent. Hidden fields keep their values; the payload rules
// decide what of them is saved.
class UsagePriceForm {
 public:
  explicit UsagePriceForm(PriceFieldValues values);

  const PriceFieldValues& values() const { return values_; }
  std::string value(std::string_view key) const;
  // Stores the text (a comma in a price becomes a point) and marks the
  // form edited, also when the text is unchanged.
  void write(const std::string& key, std::string text);
  bool dirty() const { return dirty_; }
  void markSaved() { dirty_ = false; }

  // "per" for every unit but megapixels; the long-context threshold for
  // tokens.
  bool showsPer() const;
  bool showsLongContext() const;
  // In the fixed order of the price keys.
  std::vector<std::string> visiblePriceKeys() const;
  std::optional<core::JSONValue> payload() const { return usagePricePayload(values_); }
  // Edited and valid.
  bool canSave() const { return dirty_ && payload().has_value(); }

 private:
  PriceFieldValues values_;
  bool dirty_ = false;
};

}  // namespace corvane::app::admin
