/*
 * Converts destinations and inspector panels to and from their text names, and builds the
 * navigation list for a user's roles. Two constant tables serve both directions, so a name written
 * by one function is read back by its counterpart. Reading is strict and gives nothing for unknown
 * names, while writing falls back to a default. The remaining helpers build a key for a chat's
 * panel state and shorten folder paths for display.
 */
#include "workspace/navigation.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace corvane::workspace {

namespace {

using Kind = Destination::Kind;

// The size is written out, so a new kind needs both a row and a larger number. A kind without a
// row would be named "start" and could not be read back.
constexpr std::array<std::pair<Kind, std::string_view>, 16> kNames{{
    {Kind::chat, "chat"},
    {Kind::groupChats, "groupChats"},
    {Kind::weeklyReports, "weeklyReports"},
    {Kind::start, "start"},
    {Kind::projects, "projects"},
    {Kind::history, "history"},
    {Kind::transcription, "transcription"},
    {Kind::assistants, "assistants"},
    {Kind::files, "files"},
    {Kind::knowledge, "knowledge"},
    {Kind::groups, "groups"},
    {Kind::aiAlerts, "aiAlerts"},
    {Kind::admin, "admin"},
    {Kind::news, "news"},
    {Kind::account, "account"},
    {Kind::support, "support"},
}};

constexpr std::array<std::pair<InspectorPanel, std::string_view>, 5> kPanels{{
    {InspectorPanel::changes, "changes"},
    {InspectorPanel::commands, "commands"},
    {InspectorPanel::progress, "progress"},
    {InspectorPanel::files, "files"},
    {InspectorPanel::browser, "browser"},
}};

// An exact, case-sensitive match.
bool hasRole(const std::vector<std::string>& roles, std::string_view role) {
  return std::find(roles.begin(), roles.end(), role) != roles.end();
}

}  // namespace

std::string_view Destination::name() const noexcept {
  for (const auto& [k, n] : kNames) {
    if (k == kind) return n;
  }
  return "start";
}

std::optional<Destination> Destination::fromName(std::string_view name, std::optional<std::string> payload) {
  for (const auto& [k, n] : kNames) {
    if (n != name) continue;
    if (k == Kind::chat) {
      // A chat cannot be opened without its id, so a missing or empty payload gives no
      // destination.
      if (!payload || payload->empty()) return std::nullopt;
      return Destination::chat(std::move(*payload));
    }
    // For these two the payload is optional and passed on as it came, even when absent. Other
    // kinds drop it: "files" with payload "x" gives plain files.
    if (k == Kind::groupChats || k == Kind::weeklyReports) return Destination{k, std::move(payload)};
    return Destination::of(k);
  }
  return std::nullopt;
}

std::size_t Destination::hash() const noexcept {
  std::size_t h = std::hash<int>{}(static_cast<int>(kind));
  // The payload is mixed into the kind's hash, so that different chats, which share a kind, spread
  // out. Without a payload the kind's hash stands alone.
  if (payload) h ^= std::hash<std::string>{}(*payload) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

std::string_view rawValue(InspectorPanel panel) noexcept {
  for (const auto& [p, raw] : kPanels) {
    if (p == panel) return raw;
  }
  return "changes";
}

std::optional<InspectorPanel> inspectorPanelFromRaw(std::string_view raw) noexcept {
  for (const auto& [p, r] : kPanels) {
    if (r == raw) return p;
  }
  return std::nullopt;
}

core::JSONValue InspectorState::toJSON() const {
  return core::JSONValue::object({{"panel", std::string(rawValue(panel))}, {"open", open}});
}

std::optional<InspectorState> InspectorState::fromJSON(const core::JSONValue& value) {
  if (!value.isObject()) return std::nullopt;
  const auto panelText = value.string("panel");
  const auto open = value.flag("open");
  // Both fields are required; a partly filled object is rejected rather than completed with
  // defaults.
  if (!panelText || !open) return std::nullopt;
  const auto panel = inspectorPanelFromRaw(*panelText);
  if (!panel) return std::nullopt;
  return InspectorState{*panel, *open};
}

// For the parts p, u, t and c the key is "desktop-panel-v1:p|production|u|t|c". Another order or
// separator would give the same chat a different key.
std::string inspectorStateKey(std::string_view projectId, std::string_view uid, std::string_view tenant,
                              std::string_view chatId) {
  std::string key = "desktop-panel-v1:";
  key.append(projectId).append("|production|").append(uid).append("|").append(tenant).append("|").append(chatId);
  return key;
}

// Gives the last non-empty part of a path with either kind of slash: "C:\work\reports\" becomes
// "reports". A path of separators alone, such as "/", has no such part and is returned unchanged.
std::string folderDisplayName(std::string_view path) {
  std::string normalised(path);
  std::replace(normalised.begin(), normalised.end(), '\\', '/');
  std::string last;
  std::size_t start = 0;
  while (start <= normalised.size()) {
    // When no slash is left, find returns npos and min turns it into the length. For "a/b" end is
    // 1, then 3; start then becomes 4 and the loop stops.
    const std::size_t end = std::min(normalised.find('/', start), normalised.size());
    if (end > start) last = normalised.substr(start, end - start);
    start = end + 1;
  }
  return last.empty() ? std::string(path) : last;
}

// The order of the pushes is the order of the returned list. Transcription, files and knowledge
// are added for everyone; the other entries depend on roles, edition, interface mode or flags.
std::vector<NavigationEntry> roleNavigationEntries(const NavigationContext& context) {
  const bool school = context.edition == foundation::DesktopBrand::school;
  std::vector<NavigationEntry> entries;
  entries.push_back({Destination::of(Kind::transcription), "SHARED.NAVIGATION.TRANSCRIPTIE", "waveform"});
  if (context.interfaceMode != "basic") {
    entries.push_back({Destination::of(Kind::assistants), "SHARED.NAVIGATION.ASSISTENTEN", "sparkles.rectangle.stack"});
  }
  entries.push_back({Destination::of(Kind::files), "SHARED.NAVIGATION.BESTANDSBEHEER", "doc.on.doc"});
  entries.push_back({Destination::of(Kind::knowledge), "SHARED.NAVIGATION.KENNISBANK", "books.vertical"});
  // The role alone is not enough: the user must also be marked as isDocent, in the school edition.
  if (hasRole(context.roles, "medewerker") && context.isDocent && school) {
    entries.push_back({Destination::of(Kind::groups), "SHARED.NAVIGATION.GROEPEN", "person.3"});
  }
  if (hasRole(context.roles, "leerling") && school) {
    entries.push_back({Destination{Kind::groupChats, std::nullopt}, "GROUP_CHAT.PANEL_TITLE", "bubble.left.and.bubble.right"});
  }
  // One of the three roles is enough. The else branch keeps the list to a single admin entry: an
  // administrator who also manages lesson groups gets the general one.
  if (hasRole(context.roles, "admin") || hasRole(context.roles, "badmin") || hasRole(context.roles, "super")) {
    entries.push_back({Destination::of(Kind::admin), "SHARED.NAVIGATION.ADMIN", "gearshape.2"});
  } else if (context.managesOwnLessonGroups && school) {
    // The administration area, on the teacher's own lesson groups only.
    entries.push_back({Destination::of(Kind::admin), "SHARED.NAVIGATION.INLOGCODES", "key"});
  }
  if (context.supportAllowed == true) {
    entries.push_back({Destination::of(Kind::support), "SHARED.NAVIGATION.SUPPORT", "lifepreserver"});
  }
  return entries;
}

}  // namespace corvane::workspace
