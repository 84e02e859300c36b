/*
 * Works out what the toolbar shows, without keeping any state: the place label from folder and
 * project, and the inspector's next state from the current one and a tab press.
 */
#include "chatscreen/toolbar_rules.h"

#include <algorithm>

namespace corvane::chatscreen {

std::string folderDisplayName(const std::string& folder) {
  std::string path = folder;
  std::replace(path.begin(), path.end(), '\\', '/');
  std::string last;
  std::size_t start = 0;
  // Walks the pieces between slashes and keeps the last one that is not empty. "C:/work/site/"
  // yields "C:", "work" and "site". A missing slash counts as one at the end, so start finally
  // passes the size and the loop stops.
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) last = path.substr(start, slash - start);
    start = slash + 1;
  }
  return last.empty() ? folder : last;
}

PlaceLabel placeLabel(const std::string& folder, const std::optional<std::string>& projectName, const TextLookup& texts) {
  const std::string prefix = textFor(texts, "LOCAL.WORKSPACE.TITLE") + ": ";
  if (projectName) return {*projectName, "shippingbox", prefix + *projectName + " \u2014 " + folder};
  return {folderDisplayName(folder), "folder", prefix + folder};
}

const std::vector<InspectorTab>& inspectorTabs() {
  using workspace::InspectorPanel;
  // Built once and shared, so the returned reference stays valid.
  static const std::vector<InspectorTab> tabs{
      {InspectorPanel::changes, "LOCAL_CHANGES.TITLE", "plus.forwardslash.minus"},
      {InspectorPanel::commands, "LOCAL_COMMANDS.PANEL_TITLE", "terminal"},
      {InspectorPanel::progress, "AGENT_PROGRESS.TITLE", "checklist"},
      {InspectorPanel::files, "DESKTOP_FILE_VIEWER.FILES_TAB", "folder"},
      {InspectorPanel::browser, "DESKTOP_BROWSER.TITLE", "globe"},
  };
  return tabs;
}

bool inspectorTabOn(const workspace::InspectorState& state, workspace::InspectorPanel panel) {
  return state.open && state.panel == panel;
}

workspace::InspectorState toggledInspector(const workspace::InspectorState& current, workspace::InspectorPanel panel,
                                           bool on) {
  if (on) return {panel, true};
  // Open unless the tab is the current panel, whether or not the inspector was open before.
  return {panel, current.panel != panel};
}

}  // namespace corvane::chatscreen
