#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/model/agent_timeline_step.h"
#include "corvane/agent/model/agent_todo.h"
#include "inspector/inspector_model.h"

namespace corvane::inspector {

// One row of the progress panel: a task of the agent's to-do list or a
// step of its work log.
struct ProgressRow {
  std::string key;        // a task's position, a step's id
  std::string title;      // the task's content, the step's readable label
  std::string status;     // a step's status line; empty for tasks
  std::string detail;     // a step's detail; empty when none
  bool spinning = false;  // in progress while the run is live
  std::string symbol;     // the symbol when not spinning
  std::string tone;       // "done" (green), "failed" (red) or "secondary"
  std::string filePath;   // the file a completed step produced; empty else
  std::string fileTooltip;
  friend bool operator==(const ProgressRow&, const ProgressRow&) = default;
};

struct ProgressSections {
  std::vector<ProgressRow> tasks;
  std::vector<ProgressRow> activity;  // notes left out
  bool empty() const { return tasks.empty() && activity.empty(); }
  friend bool operator==(const ProgressSections&, const ProgressSections&) = default;
};

ProgressSections progressSections(const std::vector<agent::AgentTodo>& todos,
                                  const std::vector<agent::AgentTimelineStep>& steps, bool live, const Texts& texts);

// The localised name under "AGENT_PROGRESS.TOOL_NAMES.<suffix>"; none when
// no catalogue has one.
std::optional<std::string> toolNameText(std::string_view suffix, const Texts& texts);
// A step's label as the panel shows it: our own tools by their localised
// names, integration tools by the service they reach, a few built-in tools
// by fixed Dutch names, anything else unchanged.
std::string toolActivityLabel(std::string_view name, const Texts& texts);
// The display name of the integration server a tool name carries
// ("acme_docs:search" gives "Acme Docs"); none for generic words.
std::optional<std::string> toolServerName(std::string_view name);
std::string_view stepStatusKey(agent::AgentTimelineStep::Status status, bool live);

}  // namespace corvane::inspector
