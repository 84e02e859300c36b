#include <gtest/gtest.h>

#include <QSignalSpy>

#include "inspector/inspector_model.h"
#include "inspector/progress_panel_model.h"
#include "inspector/progress_rules.h"
#include "inspector/workspace_files_model.h"

namespace corvane::inspector {
namespace {

using agent::AgentTimelineStep;
using agent::AgentTodo;
using Status = AgentTimelineStep::Status;
using Kind = AgentTimelineStep::Kind;

// A catalogue with a few tool names; every other key comes back as itself.
std::string catalogue(std::string_view key) {
  if (key == "AGENT_PROGRESS.TOOL_NAMES.READ_FILE") return "Reading a file";
  if (key == "AGENT_PROGRESS.TOOL_NAMES.GIT_STATUS") return "Git status";
  if (key == "AGENT_PROGRESS.TOOL_NAMES.INTEGRATION") return "Consulting a connection";
  if (key == "DESKTOP_FILE_VIEWER.VIEW_FILE") return "View {{name}}";
  return std::string(key);
}
const Texts texts = catalogue;

AgentTimelineStep step(std::string id, std::string label, Status status, Kind kind = Kind::tool,
                       std::optional<std::string> file = std::nullopt) {
  AgentTimelineStep out;
  out.id = std::move(id);
  out.label = std::move(label);
  out.status = status;
  out.kind = kind;
  out.filePath = std::move(file);
  return out;
}

TEST(ToolActivityLabel, NamesToolsIntegrationsAndFixedLabels) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"read_file", "Reading a file"},
      {"READ_FILE", "Reading a file"},
      {"git_diff", "Git status"},         // shares the status name
      {"write_file", "write_file"},       // no text in any catalogue: unchanged
      {"web_search", "Web zoeken"},       // fixed Dutch label
      {"Web_Search", "Web_Search"},       // that table is case-sensitive
      {"gmail_send", "E-mails raadplegen"},
      {"gmail_mcp_send", "E-mails raadplegen"},  // e-mail wins over mcp
      {"nextcloud_list_files", "Nextcloud: Consulting a connection"},
      {"mcp__tracker__create_item", "Consulting a connection"},
      {"acme_docs:mcp.search", "Acme Docs: Consulting a connection"},
      {"local_file_read", "Lokale bestanden raadplegen"},  // neither the local nor the drive text
      {"something_else", "something_else"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(toolActivityLabel(name, texts), expected) << name;
}

TEST(ToolServerName, TakesTheServerPartAndDropsGenericWords) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"acme_docs:search", "Acme Docs"},
      {"my-server__do_thing", "My Server"},
      {"x.mcp.weather.lookup", "Weather"},
      {"mcp__tracker__create_item", std::nullopt},
      {"tools:run", std::nullopt},
      {"plain", std::nullopt},
      {":x__weather_now", ":x"},                 // nothing before the ':': the name before "__"
      {"a__b:c", "A B"},                         // the colon is looked for first: "a__b"
      {"__x__y", "X"},                           // the name before "__" has at least one character
      {"line\nbreak__x", std::nullopt},         // no line break before "__"
      {"Servers:run", std::nullopt},             // generic words in any case and plural
      {"foo.MCP-Weather.lookup", "Weather"},
      {"xmcp.weather", std::nullopt},            // "mcp" only as a word
      {"mcp_weather", std::nullopt},             // a single '_' after it is no separator here
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(toolServerName(name), expected) << name;
  // A name from a model or server of any length is read in one pass.
  EXPECT_EQ(toolServerName(std::string(300'000, 'a') + "__x"), std::string("A") + std::string(299'999, 'a'));
  EXPECT_FALSE(toolServerName(std::string(300'000, 'm')));
}

TEST(ProgressSections, RowsFollowTheRunAndLeaveNotesOut) {
  const std::vector<AgentTodo> todos{{"Read the brief", AgentTodo::Status::completed},
                                     {"Write it", AgentTodo::Status::inProgress},
                                     {"Write it", AgentTodo::Status::pending}};
  const std::vector<AgentTimelineStep> steps{
      step("s1", "read_file", Status::completed, Kind::tool, "docs/report.docx"),
      step("s2", "thinking", Status::running, Kind::note),
      step("s3", "plan", Status::running, Kind::agent),
      step("s4", "write_file", Status::error, Kind::tool, "out.txt"),
  };
  const ProgressSections live = progressSections(todos, steps, true, texts);
  ASSERT_EQ(live.tasks.size(), 3u);  // two tasks with one content are two rows
  EXPECT_EQ(live.tasks[0].symbol, "checkmark.circle.fill");
  EXPECT_EQ(live.tasks[0].tone, "done");
  EXPECT_TRUE(live.tasks[1].spinning);
  EXPECT_EQ(live.tasks[2].key, "2");
  ASSERT_EQ(live.activity.size(), 3u);
  EXPECT_EQ(live.activity[0].title, "Reading a file");
  EXPECT_EQ(live.activity[0].status, "AGENT_PROGRESS.STATUS.COMPLETED");
  EXPECT_EQ(live.activity[0].filePath, "docs/report.docx");
  EXPECT_EQ(live.activity[0].fileTooltip, "View report.docx");
  EXPECT_EQ(live.activity[1].key, "s3");
  EXPECT_TRUE(live.activity[1].spinning);
  EXPECT_EQ(live.activity[1].status, "AGENT_PROGRESS.STATUS.RUNNING");
  EXPECT_EQ(live.activity[2].symbol, "xmark.octagon");
  EXPECT_EQ(live.activity[2].tone, "failed");
  EXPECT_TRUE(live.activity[2].filePath.empty());  // no eye button for a failed step

  // From the last message: no spinners, a step left running reads as not finished.
  const ProgressSections stored = progressSections(todos, steps, false, texts);
  EXPECT_FALSE(stored.tasks[1].spinning);
  EXPECT_EQ(stored.tasks[1].symbol, "circle");
  EXPECT_FALSE(stored.activity[1].spinning);
  EXPECT_EQ(stored.activity[1].symbol, "bolt");
  EXPECT_EQ(stored.activity[1].status, "AGENT_PROGRESS.STATUS.INCOMPLETE");
}

TEST(ProgressSections, OnlyNotesIsEmpty) {
  EXPECT_TRUE(progressSections({}, {step("n", "note", Status::running, Kind::note)}, true, texts).empty());
  EXPECT_TRUE(progressSections({}, {}, false, texts).empty());
}

TEST(ProgressPanelModel, TheEyeButtonPreviewsTheFileInTheOpenFilesTab) {
  workspace::InspectorState state;  // changes, closed
  QString shown;
  InspectorModel::Services services;
  services.state = [&] { return state; };
  services.setState = [&](const workspace::InspectorState& next) { state = next; };
  services.shownFile = [&] { return shown; };
  services.setShownFile = [&](const QString& path) { shown = path; };
  services.texts = texts;
  InspectorModel inspector("chat-1", services);
  EXPECT_EQ(inspector.panel(), "changes");
  EXPECT_FALSE(inspector.open());

  ProgressPanelModel& panel = inspector.progressPanel();
  QSignalSpy changed(&panel, &ProgressPanelModel::changed);
  panel.show({}, {step("s1", "write_file", Status::completed, Kind::tool, "src/a.js")}, false);
  EXPECT_EQ(changed.count(), 1);
  panel.show({}, {step("s1", "write_file", Status::completed, Kind::tool, "src/a.js")}, false);
  EXPECT_EQ(changed.count(), 1);  // the same rows tell nobody
  ASSERT_EQ(panel.activity().size(), 1);

  QSignalSpy stateChanged(&inspector, &InspectorModel::stateChanged);
  panel.showFile("src/a.js");
  EXPECT_EQ(shown, "src/a.js");  // kept unchanged
  EXPECT_EQ(state.panel, workspace::InspectorPanel::files);
  EXPECT_TRUE(state.open);
  EXPECT_EQ(inspector.panel(), "files");
  EXPECT_EQ(stateChanged.count(), 1);
}

TEST(InspectorModel, TheFilesTabComesBackCollapsedWithHiddenFilesOff) {
  workspace::InspectorState state{workspace::InspectorPanel::files, true};
  InspectorModel::Services services;
  services.state = [&] { return state; };
  services.setState = [&](const workspace::InspectorState& next) { state = next; };
  InspectorModel inspector("chat-1", services);
  inspector.filesPanel().setShowHidden(true);
  inspector.showPanel("files");  // no change of panel: stays as it is
  EXPECT_TRUE(inspector.filesPanel().showHidden());
  inspector.showPanel("progress");
  inspector.showPanel("files");
  EXPECT_FALSE(inspector.filesPanel().showHidden());
  EXPECT_EQ(inspector.filesPanel().identity(), "false-0");
  inspector.showPanel("nonsense");  // not a panel: nothing changes
  EXPECT_EQ(inspector.panel(), "files");
}

}  // namespace
}  // namespace corvane::inspector
