#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "workflows/graph/workflow_editing.h"
#include "workflows/graph/workflow_preset.h"

namespace corvane::workflows {

// The editable state of one open workflow and the stored record it mirrors:
// reading a record or a preset into the fields, the snapshot that tells
// unsaved changes, the record a save or publish writes with its versions,
// and the checks of an AI proposal. A plain value; the editor model holds
// one and does the backend work around it.
struct WorkflowDocument {
  static constexpr const char* kDefaultSystemPrompt = "Je bent een workflow-assistent die stap voor stap werkt.";
  static constexpr const char* kFallbackModel = "gpt-6-sol";

  std::optional<core::JSONObject> record;
  std::string name;
  std::string summary;
  std::string model;
  std::string imageModel;
  bool canViewFiles = true;
  bool canViewImages = true;
  bool canAddFiles = false;
  bool canAddImages = false;
  std::string sourceText = "automatisch";
  std::map<std::string, std::string> tools;
  std::vector<core::JSONObject> mcpServers;
  std::vector<std::string> files;
  std::vector<std::string> images;
  std::string systemPrompt = kDefaultSystemPrompt;
  std::string firstPrompt;
  std::optional<core::JSONObject> governance;
  EditableGraph graph;
  // The stored record's "nodes" or "edges" could not be read as a whole
  // (edited by hand, or written by something else): `graph` lacks what
  // they held, so it must not be written over them.
  bool storedGraphUnreadable = false;

  // Copies a stored record into the fields; a graph without a start step
  // gets one in front, and a step sharing an earlier step's id a new one.
  void applyRecord(const core::JSONObject& stored, const TextLookup& texts);
  // Seeds a new workflow from a preset.
  void applyPreset(const WorkflowPreset& preset, const TextLookup& texts);
  // A start and an end step, not joined.
  void resetToBlankGraph(const TextLookup& texts);
  // Replaces the graph with the given node and edge lists.
  void applyGraph(const core::JSONValue* nodes, const core::JSONValue* edges);

  core::JSONValue encodedNodes() const;
  core::JSONValue encodedEdges() const;

  // The canonical text of the editable state.
  std::string snapshot() const;
  // Puts the state of a snapshot back; an unreadable one changes nothing.
  void restore(const std::string& snapshot);

  // The views over the stored record.
  bool isConvertedFromAssistant() const;
  std::optional<long long> activeVersion() const;
  std::vector<core::JSONObject> publishedVersions() const;
  std::vector<core::JSONObject> workflowVersions() const;
  std::vector<long long> publishedVersionNumbers() const;
  bool hasPublishedActiveVersion() const;
  std::string statusKey() const;
  bool isNameMissing() const;

  // The fields a save writes ("school" is the caller's: it is a document
  // reference); `uid` is the signed-in user.
  core::JSONObject recordFields(const std::string& workflowId, const std::string& uid) const;
  // A draft save's and a publish's complete fields, versions included, at
  // `now` (ISO text), and the backend status to write with them.
  struct Write {
    core::JSONObject fields;
    std::string status;
  };
  Write draftWrite(const std::string& workflowId, const std::string& uid, const std::string& now) const;
  Write publishWrite(const std::string& workflowId, const std::string& uid, const std::string& now) const;
  core::JSONObject versionEntry(const core::JSONObject& fields, long long version, const std::string& now,
                                const std::string& uid) const;
  core::JSONValue mergedWorkflowVersions(const core::JSONObject& entry, const std::set<long long>& keep) const;

  // The "current" object of an AI request.
  core::JSONObject aiCurrentPayload() const;
  // The problems of a proposal: validation messages, then the authoring
  // checks' texts. Empty for a proposal that may be applied.
  static std::vector<std::string> proposalIssues(const core::JSONObject& proposed, const TextLookup& texts);
  // Takes a clean proposal's texts and graph; nothing else changes.
  void applyProposal(const core::JSONObject& proposed);
};

}  // namespace corvane::workflows
