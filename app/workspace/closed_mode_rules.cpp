/*
 * Turns JSON answers about closed mode into flags and filters navigation entries by them. An
 * answer is first read into restrictions; visibleNavigation then asks gatingFeature which flag a
 * destination depends on and allows whether that flag is set. The support check stands apart: it
 * decodes an access policy and uses none of these flags. A missing flag or an undecodable policy
 * ends as a denial.
 */
#include "workspace/closed_mode_rules.h"

#include "chatmodel/access_policy.h"

namespace corvane::workspace {

core::JSONValue closedModeRequest(const std::string& tenant) { return core::JSONValue::object({{"locale", tenant}}); }

ClosedModeRestrictions readClosedModeRestrictions(const core::JSONValue& data) {
  static const core::JSONValue kEmpty = core::JSONValue::object();
  // Data that is not an object is read as an empty one, so all flags stay false. kEmpty is static
  // because root may point to it.
  const core::JSONValue* root = data.isObject() ? &data : &kEmpty;
  if (!root->objectValue()->empty()) {
    // One level is unwrapped: {"data": {"supportAllowed": true}} allows support, and flags beside
    // "data" are then ignored.
    if (const auto* inner = root->member("data"); inner && inner->isObject()) root = inner;
  }
  ClosedModeRestrictions r;
  r.transcription = root->flag("transcriptionAllowed").value_or(false);
  r.fileUpload = root->flag("fileUploadAllowed").value_or(false);
  r.assistants = root->flag("assistantsAllowed").value_or(false);
  r.support = root->flag("supportAllowed").value_or(false);
  if (const auto* tools = root->member("deniedTools"); tools && tools->isArray()) {
    std::set<std::string> names;
    bool allTexts = true;
    for (const auto& element : *tools->arrayValue()) {
      if (!element.isString()) {
        allTexts = false;
        break;
      }
      names.insert(*element.stringValue());
    }
    // All or nothing: ["a", 3] leaves the set empty, not {"a"}.
    if (allTexts) r.deniedTools = std::move(names);
  }
  return r;
}

bool allows(const ClosedModeRestrictions& restrictions, ClosedModeFeature feature) {
  switch (feature) {
    case ClosedModeFeature::transcription: return restrictions.transcription;
    case ClosedModeFeature::fileUpload: return restrictions.fileUpload;
    case ClosedModeFeature::assistants: return restrictions.assistants;
    case ClosedModeFeature::support: return restrictions.support;
  }
  return false;
}

std::optional<ClosedModeFeature> gatingFeature(const Destination& destination) {
  switch (destination.kind) {
    case Destination::Kind::transcription: return ClosedModeFeature::transcription;
    case Destination::Kind::files: return ClosedModeFeature::fileUpload;
    case Destination::Kind::assistants: return ClosedModeFeature::assistants;
    default: return std::nullopt;
  }
}

bool supportAllowedFromAnswer(const core::JSONValue& data) {
  try {
    const auto policy = chatmodel::NativeAccessPolicy::fromJSON(data);
    return !policy.geslotenModus && policy.supportAllowed;
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<NavigationEntry> visibleNavigation(const std::vector<NavigationEntry>& entries,
                                               const ClosedModeRestrictions& restrictions) {
  std::vector<NavigationEntry> visible;
  for (const auto& entry : entries) {
    // A destination without a gating feature stays, support included.
    if (const auto feature = gatingFeature(entry.destination); feature && !allows(restrictions, *feature)) continue;
    visible.push_back(entry);
  }
  return visible;
}

}  // namespace corvane::workspace
