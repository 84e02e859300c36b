/*
 * Small builders for graph tests: a text lookup whose output shows which key and parameters were
 * asked for, and short forms for steps, links and branch configs that fill in what a test does not
 * care about.
 */
#pragma once

#include <string>

#include "workflows/graph/workflow_graph.h"

namespace corvane::workflows::testing {

// Texts that show their key, and the parameters after it ("KEY[handle=no]"),
// so the tables read as the rules.
inline TextLookup keyTexts() {
  return [](std::string_view key, const foundation::TextParams& params) {
    std::string text(key);
    if (!params.empty()) {
      text += "[";
      bool first = true;
      for (const auto& [name, value] : params) {
        if (!first) text += ",";
        first = false;
        text += name + "=" + value;
      }
      text += "]";
    }
    return text;
  };
}

// Without a label the step shows its id. The id is read from s because the parameter has been
// moved from by then.
inline WorkflowStep step(std::string id, std::string type, std::string label = {}, core::JSONObject config = {}) {
  WorkflowStep s;
  s.id = std::move(id);
  s.type = std::move(type);
  s.label = label.empty() ? s.id : std::move(label);
  s.config = std::move(config);
  return s;
}

inline WorkflowLink link(std::string id, std::string source, std::string target, std::string handle = "default") {
  return {std::move(id), std::move(source), std::move(target), std::move(handle)};
}

// Gives {"branches":[{"condition":"a"}]} for {"a"}; with no conditions the key is still there,
// holding an empty list.
inline core::JSONObject branches(std::initializer_list<const char*> conditions) {
  core::JSONValue list = core::JSONValue::array();
  for (const char* c : conditions) list.push_back(core::JSONValue::object({{"condition", c}}));
  return core::JSONObject{{"branches", list}};
}

}  // namespace corvane::workflows::testing
