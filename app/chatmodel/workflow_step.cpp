/*
 * Reads workflow steps and approval choices out of message records. Steps are read leniently: a
 * missing text or flag becomes empty or false, and an unusable choice or memory entry is dropped
 * while the step stays. NativeWorkflowChoice is stricter and yields nothing for a bad value or
 * label. Stored memory values pass through memoryDisplayText, which calls itself for arrays and
 * takes its yes and no words from the TextSource.
 */
#include "chatmodel/workflow_step.h"

#include <algorithm>
#include <cmath>

namespace corvane::chatmodel {

using backend::DocumentData;
using backend::DocumentValue;

namespace {

constexpr std::string_view kEmDash = "\u2014";

// Integers without a decimal point; other numbers in their shortest form.
std::string numberText(const DocumentValue& value) {
  if (auto i = value.integerValue()) return std::to_string(*i);
  // Needs a value of a numeric kind, as the dereference is unchecked; memoryDisplayText calls it
  // for integers and doubles alone.
  const double d = *value.numberValue();
  try {
    return core::JSONValue(d).jsonString();
  } catch (const core::JSONError&) {
    // JSON has no form for these three. NaN is tested first because it also fails d > 0 and would
    // read as "-inf".
    return std::isnan(d) ? "nan" : (d > 0 ? "inf" : "-inf");
  }
}

}  // namespace

bool isIdentifier(std::string_view text) noexcept {
  // The size counts bytes, which equal characters here, since the bytes of a non-ASCII letter fail
  // the test below.
  if (text.empty() || text.size() > 128) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

std::string WorkflowStepInfo::memoryDisplayText(const DocumentValue* value, const TextSource& texts) {
  if (!value || value->isNull()) return std::string(kEmDash);
  switch (value->kind()) {
    case DocumentValue::Kind::boolean:
      return texts.text(*value->boolValue() ? "COMMON.YES" : "COMMON.NO");
    case DocumentValue::Kind::string:
      return value->stringValue()->empty() ? std::string(kEmDash) : *value->stringValue();
    case DocumentValue::Kind::integer:
    case DocumentValue::Kind::doubleValue:
      return numberText(*value);
    case DocumentValue::Kind::array: {
      const auto& items = *value->arrayValue();
      if (items.empty()) return std::string(kEmDash);
      std::vector<std::string> parts;
      // A null element keeps its place as a dash and nested arrays run into the same list: [1, [2,
      // null]] reads "1, 2, —".
      for (const auto& item : items) parts.push_back(memoryDisplayText(&item, texts));
      return record::joined(parts, ", ");
    }
    default:
      try {
        return record::anyJSON(*value).jsonString();
      } catch (const core::JSONError&) {
        return std::string(kEmDash);
      }
  }
}

WorkflowStepInfo WorkflowStepInfo::fromRecord(const DocumentData& r, std::size_t index, const TextSource& texts) {
  WorkflowStepInfo s;
  // The index keeps steps apart that share a nodeId or have none: "0-" and "1-".
  s.id = std::to_string(index) + "-" + record::text(r, "nodeId").value_or("");
  s.label = record::text(r, "stepLabel").value_or("");
  s.type = record::text(r, "stepType").value_or("");
  s.message = record::text(r, "message").value_or("");
  s.isHitl = record::flag(r, "isHitl").value_or(false);
  s.interruptKind = record::text(r, "interruptKind");
  s.approvalQuestion = record::text(r, "approvalQuestion").value_or("");
  s.approvalContext = record::text(r, "approvalContext").value_or("");
  if (auto choices = record::mapList(record::field(r, "choices"))) {
    for (const DocumentData* c : *choices) {
      auto value = record::text(*c, "value");
      auto label = record::text(*c, "label");
      // Both texts must be present but may be empty, unlike in NativeWorkflowChoice.
      if (value && label) s.choices.push_back({std::move(*value), std::move(*label)});
    }
  }
  if (auto updates = record::mapList(record::field(r, "memoryUpdates"))) {
    for (std::size_t i = 0; i < updates->size(); ++i) {
      const DocumentData& u = *(*updates)[i];
      auto key = record::text(u, "key");
      if (!key) continue;
      // The id is the position in the stored list: when entry 0 has no key, the first kept entry
      // has id 1.
      s.memory.push_back({static_cast<std::int64_t>(i), std::move(*key), memoryDisplayText(record::field(u, "value"), texts)});
    }
  }
  return s;
}

std::vector<WorkflowStepInfo> readWorkflowSteps(const DocumentData& r, const TextSource& texts) {
  std::vector<WorkflowStepInfo> out;
  const auto steps = record::mapListOrEmpty(r, "workflowSteps");
  for (std::size_t i = 0; i < steps.size(); ++i) out.push_back(WorkflowStepInfo::fromRecord(*steps[i], i, texts));
  return out;
}

std::optional<NativeWorkflowChoice> NativeWorkflowChoice::fromRecord(const DocumentData& r) {
  auto value = record::text(r, "value");
  auto label = record::text(r, "label");
  // The tests run left to right, so neither optional is dereferenced before it is known to hold a
  // text.
  if (!value || !isIdentifier(*value) || !label || label->empty()) return std::nullopt;
  return NativeWorkflowChoice{std::move(*value), std::move(*label)};
}

std::vector<NativeWorkflowChoice> NativeWorkflowChoice::approvalChoices(const DocumentData& r) {
  std::vector<NativeWorkflowChoice> out;
  for (const DocumentData* entry : record::mapListOrEmpty(r, "n8nApprovalChoices")) {
    if (auto c = fromRecord(*entry)) out.push_back(std::move(*c));
  }
  return out;
}

}  // namespace corvane::chatmodel
