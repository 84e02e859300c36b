#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "workspace/navigation.h"

namespace corvane::workspace {
class WorkspaceModel;
}
namespace corvane::rendering {
class UrlOpener;
}

namespace corvane::news {

// Where a link of the web companion (a path such as "/auth/nieuws" rather
// than a full address) leads: a screen of this window, a new chat with the
// composer focused, or the path on the companion's origin in the browser.
struct CompanionTarget {
  enum class Kind { newChat, screen, browser, none };
  Kind kind = Kind::none;
  workspace::Destination::Kind screen = workspace::Destination::Kind::start;  // for `screen`
  std::string address;                                                        // for `browser`

  friend bool operator==(const CompanionTarget&, const CompanionTarget&) = default;
};

// The path is the link up to its first "?" (the query plays no part);
// "/auth/home" and "/auth/chat" exactly are a new chat; the companion's
// screens are matched by prefix; anything else is `origin` + the path
// (a "/" put between when the path lacks one), or none when that forms no
// address. `origin` is the scheme and host of the edition's companion.
CompanionTarget companionTarget(std::string_view link, std::string_view origin);

// Follows the link in the window: the destination (and the composer's focus
// request) or one URL handed to `opener`.
void openCompanionLink(std::string_view link, workspace::WorkspaceModel& workspace, rendering::UrlOpener& opener,
                       std::string_view origin);

}  // namespace corvane::news
