/*
 * Decides where a web companion link leads and then takes the user there. companionTarget() strips
 * the query, then tries the new-chat paths, the screen prefixes and at last an address on the
 * origin; it changes nothing itself. openCompanionLink() turns its answer into one call on the
 * workspace or the opener, or into no call.
 */
#include "news/companion_links.h"

#include <array>
#include <utility>

#include <QString>
#include <QUrl>

#include "rendering/url_opener.h"
#include "workspace/workspace_model.h"

namespace corvane::news {

namespace {

using Screen = workspace::Destination::Kind;

// Tested in this order; a plain text prefix selects the screen.
constexpr std::array<std::pair<std::string_view, Screen>, 11> kCompanionRoutes{{
    {"/auth/assistenten", Screen::assistants},
    {"/auth/lessen", Screen::assistants},
    {"/auth/documentatie", Screen::knowledge},
    {"/auth/nieuws", Screen::news},
    {"/auth/transcriptie", Screen::transcription},
    {"/auth/bestandsbeheer", Screen::files},
    {"/auth/history", Screen::history},
    {"/auth/projecten", Screen::projects},
    {"/auth/groepen", Screen::groups},
    {"/auth/account", Screen::account},
    {"/auth/admin", Screen::admin},
}};

// The first non-empty piece between "?"s, else the link itself.
std::string_view pathOf(std::string_view link) {
  // Empty pieces are passed over: "/auth/nieuws?id=3" gives "/auth/nieuws" and "?a?b" gives "a".
  // The result is a view into `link`, so it is valid no longer than that text.
  std::size_t start = 0;
  while (start <= link.size()) {
    const std::size_t mark = link.find('?', start);
    const std::size_t end = mark == std::string_view::npos ? link.size() : mark;
    if (end > start) return link.substr(start, end - start);
    if (mark == std::string_view::npos) break;
    start = mark + 1;
  }
  return link;
}

}  // namespace

CompanionTarget companionTarget(std::string_view link, std::string_view origin) {
  const std::string_view path = pathOf(link);
  // Compared whole, unlike the routes below: "/auth/chat/12" is no new chat and goes on to the
  // browser step.
  if (path == "/auth/home" || path == "/auth/chat") return {CompanionTarget::Kind::newChat, Screen::start, {}};
  for (const auto& [prefix, screen] : kCompanionRoutes)
    if (path.starts_with(prefix)) return {CompanionTarget::Kind::screen, screen, {}};
  std::string address(origin);
  if (!path.starts_with('/')) address += '/';
  address += path;
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  // A strict QUrl also accepts relative references, so an address built on an empty origin could
  // pass as valid; demanding a scheme and a host turns that into `none`.
  if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return {};
  return {CompanionTarget::Kind::browser, Screen::start, url.toString().toStdString()};
}

void openCompanionLink(std::string_view link, workspace::WorkspaceModel& workspace, rendering::UrlOpener& opener,
                       std::string_view origin) {
  const CompanionTarget target = companionTarget(link, origin);
  switch (target.kind) {
    case CompanionTarget::Kind::newChat:
      // The start screen, and the composer's focus unless already asked.
      workspace.startNewChat();
      break;
    case CompanionTarget::Kind::screen: workspace.setDestination(workspace::Destination::of(target.screen)); break;
    case CompanionTarget::Kind::browser: opener.open(QUrl(QString::fromStdString(target.address))); break;
    case CompanionTarget::Kind::none: break;
  }
}

}  // namespace corvane::news
