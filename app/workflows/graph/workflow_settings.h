#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "workflows/graph/workflow_document.h"

namespace corvane::workflows {

// The settings sheet's working copy of a workflow's settings: filled from
// the open workflow when the sheet shows, written back on Save (with the
// workflow's ownership and visibility), dropped on Cancel. A plain value.
struct WorkflowSettings {
  std::string name;
  std::string summary;
  std::string model;
  std::string imageModel;
  bool canViewFiles = true;
  bool canViewImages = true;
  bool canAddFiles = false;
  bool canAddImages = false;
  std::string sourceText = "automatisch";
  std::map<std::string, std::string> tools;  // only tools that are on
  std::vector<core::JSONObject> servers;
  std::vector<std::string> files;
  std::vector<std::string> images;
  std::string ownership = "personal";
  std::string visibility = "openbaar";

  // Who is saving: the signed-in tenant, the user's current school and
  // whether the user is a student only.
  struct Signer {
    std::string tenant;
    std::optional<std::string> schoolId;
    bool studentOnly = false;
  };

  static WorkflowSettings from(const WorkflowDocument& document, bool isNew);
  // Writes the copy into the document, the governance last. `scopes` are
  // the ownership scopes the backend offered.
  void applyTo(WorkflowDocument& document, bool isNew, const std::vector<core::JSONObject>& scopes,
               const Signer& signer) const;
  // The governance a Save leaves: none when the workflow had none and
  // ownership and visibility are the stored ones.
  std::optional<core::JSONObject> governanceFor(const std::optional<core::JSONObject>& stored, bool isNew,
                                                const std::vector<core::JSONObject>& scopes,
                                                const Signer& signer) const;

  // Whether a tool shows as on; switching one on keeps "auto" where it was.
  bool toolOn(const std::string& id) const;
  void setToolOn(const std::string& id, bool on);
};

// The ownership scopes of an "editor" answer's "ownerships": its objects,
// or, when there are none, the single personal scope.
std::vector<core::JSONObject> ownershipScopes(const core::JSONValue* ownerships);
// The text "ownership" of each scope, in order.
std::vector<std::string> ownershipChoices(const std::vector<core::JSONObject>& scopes);
// The ownership picker shows for two or more choices, or one that is not
// "personal".
bool showsOwnershipPicker(const std::vector<std::string>& choices);
// The section shows with the picker, and otherwise to everyone but a
// student-only user.
bool showsOwnershipSection(const std::vector<std::string>& choices, bool studentOnly);
// The picker's rows: the choices, then the current value when it is not
// among them.
std::vector<std::string> ownershipRows(const std::vector<std::string>& choices, const std::string& current);

// The settings sheet's tool rows: the offered tools, then the other ids the
// workflow has settings for, in ascending order.
std::vector<std::string> settingsToolRows(const std::vector<std::string>& offered,
                                          const std::map<std::string, std::string>& tools);

// The pickers' rows: {value, label}; an extra row keeps a current value
// that no entry has.
struct PickerRow {
  std::string value;
  std::string label;
  friend bool operator==(const PickerRow&, const PickerRow&) = default;
};
std::vector<PickerRow> chatModelRows(const std::vector<PickerRow>& models, const std::string& current);
std::vector<PickerRow> imageModelRows(const std::string& defaultLabel, const std::vector<PickerRow>& models,
                                      const std::string& current);

// The display address of an MCP server entry: "url" when it is text, else
// "command", else empty.
std::string serverAddress(const core::JSONObject& server);

}  // namespace corvane::workflows
