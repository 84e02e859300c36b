#pragma once

#include <optional>
#include <string>
#include <vector>

#include "chatscreen/texts.h"
#include "workspace/navigation.h"

namespace corvane::chatscreen {

// The place label of the toolbar: the chat's project, else its work folder.
struct PlaceLabel {
  std::string title;
  std::string symbol;  // "shippingbox" for a project, "folder" otherwise
  std::string tooltip;
  friend bool operator==(const PlaceLabel&, const PlaceLabel&) = default;
};

// The last piece of a path written with slashes or backslashes; the path
// unchanged when it has no piece (only slashes).
std::string folderDisplayName(const std::string& folder);
PlaceLabel placeLabel(const std::string& folder, const std::optional<std::string>& projectName, const TextLookup& texts);

// The inspector tabs, in their fixed order.
struct InspectorTab {
  workspace::InspectorPanel panel;
  std::string titleKey;
  std::string symbol;
};
const std::vector<InspectorTab>& inspectorTabs();

bool inspectorTabOn(const workspace::InspectorState& state, workspace::InspectorPanel panel);
// The state after the user turns a tab on or off: on opens that panel;
// off closes the inspector when it is the chat's panel, and otherwise
// switches the open inspector to it.
workspace::InspectorState toggledInspector(const workspace::InspectorState& current, workspace::InspectorPanel panel,
                                           bool on);

}  // namespace corvane::chatscreen
