#pragma once

#include <optional>
#include <string>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The contrast of one theme's body text on its background as the preview
// judges it: the ratio (1 to 21) and whether it stays below 4.5.
struct BrandingContrast {
  double ratio = 1;
  bool low = true;
};
// None when either colour of the theme's appearance is not a colour.
std::optional<BrandingContrast> brandingContrast(const core::JSONValue& values, const core::JSONValue& inherited,
                                                 bool dark);
// The ratio as the contrast line writes it: two fraction digits in the
// locale's form, then ":1" ("15,08:1" in Dutch).
std::string brandingRatioText(double ratio, const std::string& locale);

// The branding as the editor starts from it: the stored map (an empty one
// when absent or not a map), with an "existing" logo candidate added for
// each stored logo address no candidate has yet, and "logoCandidates"
// always present as a list.
core::JSONValue brandingEditorValues(const core::JSONValue& recordData);

// The identity fields, logos and their flags cleared as the reset does it:
// the keys it changed.
std::vector<std::string> resetBrandingIdentity(core::JSONValue& values);

// A house-style detection merged into the editor's values: each detected
// identity value that is a non-empty text (never a logo slot), and the
// first four detected logo addresses as "website" candidates when no
// candidate has them yet. Returns the keys changed ("logoCandidates"
// always) and puts the detection's warnings into `warnings`.
std::vector<std::string> mergeDetectedBranding(core::JSONValue& values, const core::JSONValue& detected,
                                               std::vector<std::string>& warnings);

}  // namespace corvane::app::admin
