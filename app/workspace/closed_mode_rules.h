#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "workspace/navigation.h"

namespace corvane::workspace {

// What closed mode still allows, as "checkClosedModeRestrictions" answers.
// Everything denied until the first answer.
struct ClosedModeRestrictions {
  bool transcription = false;
  bool fileUpload = false;
  bool assistants = false;
  bool support = false;
  std::set<std::string> deniedTools;

  friend bool operator==(const ClosedModeRestrictions&, const ClosedModeRestrictions&) = default;
};

enum class ClosedModeFeature { transcription, fileUpload, assistants, support };

inline constexpr const char* kClosedModeCallable = "checkClosedModeRestrictions";

// {"locale": tenant key}.
core::JSONValue closedModeRequest(const std::string& tenant);

// The callable's data, or the object under its "data" when the data is a
// non-empty object holding one. A flag missing or not Boolean denies;
// "deniedTools" counts only as an array of texts.
ClosedModeRestrictions readClosedModeRestrictions(const core::JSONValue& data);

bool allows(const ClosedModeRestrictions& restrictions, ClosedModeFeature feature);

// The feature gating a destination: transcription, files and assistants;
// none for every other destination.
std::optional<ClosedModeFeature> gatingFeature(const Destination& destination);

// The support check's reading: the five keys of the access policy must all
// be Booleans (no unwrapping); then support is offered only outside closed
// mode and when allowed. An answer that does not decode gives false.
bool supportAllowedFromAnswer(const core::JSONValue& data);

// The entries without the sections closed mode does not allow.
std::vector<NavigationEntry> visibleNavigation(const std::vector<NavigationEntry>& entries,
                                               const ClosedModeRestrictions& restrictions);

}  // namespace corvane::workspace
