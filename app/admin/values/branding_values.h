#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

enum class BrandingFieldKind { text, colour, url };

// One editable key of a branding values map; its label is "BRANDING." and
// the label name.
struct BrandingField {
  std::string_view key;
  std::string_view labelName;
  BrandingFieldKind kind;
};

std::span<const BrandingField> brandingFields() noexcept;
// Colour when the lower-cased key holds "color"; url for "websiteUrl" and
// keys beginning with "logo"; else text.
BrandingFieldKind brandingKindOf(std::string_view key);

// The map may be saved: only known keys, booleans where flags belong, at
// most 100 well-formed logo candidates, and every other value a text of the
// key's kind and length.
bool brandingValuesAreValid(const core::JSONValue& values);

bool logoCandidateHasSameID(const core::JSONValue& a, const core::JSONValue& b);
core::JSONValue removingLogoCandidates(const core::JSONValue& candidates, const core::JSONValue& candidate);
core::JSONValue logoCandidateApplyingAnalysis(const core::JSONValue& candidate, const core::JSONValue& prepared,
                                              const core::JSONValue* untreated);
bool logoCandidateIsNew(const core::JSONValue& candidate, const core::JSONValue& prepared,
                        const std::string& preparedSource, std::set<std::string, std::less<>>& ids,
                        std::set<std::string, std::less<>>& keys);
// The candidate list after the backend prepared `prepared` into `returned`.
core::JSONValue mergedLogoCandidates(const core::JSONValue& current, const core::JSONValue& prepared,
                                     const core::JSONValue& returned);

}  // namespace corvane::app::admin
