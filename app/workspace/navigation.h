#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/foundation/desktop_brand.h"

namespace corvane::workspace {

// The screen the main window's detail area shows. `chat` always carries a
// chat id; `groupChats` and `weeklyReports` may carry the item to open.
struct Destination {
  enum class Kind {
    chat,
    groupChats,
    weeklyReports,
    start,
    projects,
    history,
    transcription,
    assistants,
    files,
    knowledge,
    groups,
    aiAlerts,
    admin,
    news,
    account,
    support,
  };

  Kind kind = Kind::start;
  std::optional<std::string> payload;

  static Destination of(Kind kind) { return Destination{kind, std::nullopt}; }
  static Destination chat(std::string chatId) { return Destination{Kind::chat, std::move(chatId)}; }

  bool isChat() const noexcept { return kind == Kind::chat; }
  // The chat id of a `chat` destination.
  std::optional<std::string> chatId() const { return isChat() ? payload : std::nullopt; }

  // The case's name ("chat", "groupChats", "start" ...), the form views use.
  std::string_view name() const noexcept;
  // The destination of a name; `payload` is kept for the three cases that
  // carry one (and required for "chat"). Unknown names give none.
  static std::optional<Destination> fromName(std::string_view name, std::optional<std::string> payload = std::nullopt);

  friend bool operator==(const Destination&, const Destination&) = default;
  std::size_t hash() const noexcept;
};

// Where a new chat works.
struct ChatPlace {
  enum class Kind { folder, project, defaultFolder };
  Kind kind = Kind::defaultFolder;
  std::string value;  // the folder path or the project id

  static ChatPlace folder(std::string path) { return ChatPlace{Kind::folder, std::move(path)}; }
  static ChatPlace project(std::string id) { return ChatPlace{Kind::project, std::move(id)}; }
  static ChatPlace defaultFolder() { return ChatPlace{}; }

  friend bool operator==(const ChatPlace&, const ChatPlace&) = default;
};

enum class InspectorPanel { changes, commands, progress, files, browser };

std::string_view rawValue(InspectorPanel panel) noexcept;
std::optional<InspectorPanel> inspectorPanelFromRaw(std::string_view raw) noexcept;

// A command posted to the window and performed by the chat screen.
struct WorkspaceCommand {
  enum class Kind { showPanel, focusComposer, toggleInspector, stopTask };
  Kind kind = Kind::focusComposer;
  InspectorPanel panel = InspectorPanel::changes;  // only for showPanel

  friend bool operator==(const WorkspaceCommand& a, const WorkspaceCommand& b) {
    return a.kind == b.kind && (a.kind != Kind::showPanel || a.panel == b.panel);
  }
};

// One entry of the sidebar, the menus and the palette; identified by its
// destination.
struct NavigationEntry {
  Destination destination;
  std::string titleKey;
  std::string systemImage;

  friend bool operator==(const NavigationEntry&, const NavigationEntry&) = default;
};

// The inspector of one chat. Persisted as {"panel": raw value, "open": flag}.
struct InspectorState {
  InspectorPanel panel = InspectorPanel::changes;
  bool open = false;

  core::JSONValue toJSON() const;
  // Both keys required, the panel a known raw value.
  static std::optional<InspectorState> fromJSON(const core::JSONValue& value);

  friend bool operator==(const InspectorState&, const InspectorState&) = default;
};

// The preference key of a chat's inspector state: "desktop-panel-v1:" and
// the backend project, "production", uid, tenant key and chat id joined by "|".
std::string inspectorStateKey(std::string_view projectId, std::string_view uid, std::string_view tenant,
                              std::string_view chatId);

// The name a work folder is shown under: backslashes become "/", the text
// is split at "/" and the last non-empty part taken; without one the path
// itself ("/" stays "/").
std::string folderDisplayName(std::string_view path);

// What the sidebar's entries depend on.
struct NavigationContext {
  foundation::DesktopBrand edition = foundation::DesktopBrand::school;
  std::vector<std::string> roles;
  bool isDocent = false;
  // A teacher without an administrator role whose role manages lesson
  // groups: the administration opens on their own lesson groups.
  bool managesOwnLessonGroups = false;
  std::string interfaceMode = "advanced";  // "basic" or "advanced"
  std::optional<bool> supportAllowed;
};

// The entries the edition and roles allow, in sidebar order.
std::vector<NavigationEntry> roleNavigationEntries(const NavigationContext& context);

}  // namespace corvane::workspace
