// Where a web companion path leads: a screen of the window, a new chat, or
// the companion's page in the browser.
#include "news/companion_links.h"

#include <gtest/gtest.h>

namespace corvane::news {
namespace {

using Kind = CompanionTarget::Kind;
using Screen = workspace::Destination::Kind;

// Has no final slash: the path brings its own, and the rows "auth/groepen" and "" expect a missing
// one to be put in.
constexpr const char* kOrigin = "https://app.example.org";

TEST(CompanionLinksTest, PathsLeadToScreensChatsOrTheBrowser) {
  struct Case {
    const char* link;
    CompanionTarget target;
  };
  // The whole target is compared, so a browser row still names Screen::start and a screen row an
  // empty address. Longer paths follow their beginning: "/auth/nieuwsbrief" leads to the news
  // screen like "/auth/nieuws". Chat differs, as "/auth/chat" starts a new one while
  // "/auth/chat/abc" goes to the browser. A query is dropped from "/auth/iets?a=b", but a bare
  // "?a=b" becomes the path "/a=b".
  const std::vector<Case> cases{
      {"/auth/home?tab=1", {Kind::newChat, Screen::start, ""}},
      {"/auth/chat", {Kind::newChat, Screen::start, ""}},
      {"/auth/chat/abc", {Kind::browser, Screen::start, "https://app.example.org/auth/chat/abc"}},
      {"/auth/lessen/12", {Kind::screen, Screen::assistants, ""}},
      {"/auth/assistenten/workflow/", {Kind::screen, Screen::assistants, ""}},
      {"/auth/documentatie/abc?x=1", {Kind::screen, Screen::knowledge, ""}},
      {"/auth/nieuws", {Kind::screen, Screen::news, ""}},
      {"/auth/nieuwsbrief", {Kind::screen, Screen::news, ""}},
      {"/auth/transcriptie", {Kind::screen, Screen::transcription, ""}},
      {"/auth/bestandsbeheer", {Kind::screen, Screen::files, ""}},
      {"/auth/history", {Kind::screen, Screen::history, ""}},
      {"/auth/projecten", {Kind::screen, Screen::projects, ""}},
      {"/auth/groepen", {Kind::screen, Screen::groups, ""}},
      {"/auth/account", {Kind::screen, Screen::account, ""}},
      {"/auth/admin/nieuws", {Kind::screen, Screen::admin, ""}},
      {"auth/groepen", {Kind::browser, Screen::start, "https://app.example.org/auth/groepen"}},
      {"/auth/iets?a=b", {Kind::browser, Screen::start, "https://app.example.org/auth/iets"}},
      {"?a=b", {Kind::browser, Screen::start, "https://app.example.org/a=b"}},
      {"", {Kind::browser, Screen::start, "https://app.example.org/"}},
      {"/met spatie\x01", {Kind::none, Screen::start, ""}},
  };
  for (const Case& c : cases) {
    // Names the link in a failure message, since the rows share one assertion.
    SCOPED_TRACE(c.link);
    EXPECT_EQ(companionTarget(c.link, kOrigin), c.target);
  }
}

}  // namespace
}  // namespace corvane::news
