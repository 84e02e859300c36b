// The two link rules of the views: which addresses a link hands to the
// desktop, and which pages a web view may load.

#include "ui/web_links.h"

#include <gtest/gtest.h>

#include <vector>

#include <QQuickItem>
#include <QQuickWindow>

namespace corvane::app {
namespace {

// Only web and mail links are taken; a web page whose link shows its own
// address opens at once, any other taken link waits for the user's yes
// with its target shown, and opens only then.
TEST(WebLinksTest, OnlyWebAndMailLinksReachTheOpenerAndADisguisedOneAsksFirst) {
  std::vector<QString> opened;
  WebLinks::setOpener([&](const QUrl& url) { opened.push_back(url.toString()); });
  WebLinks& links = WebLinks::shared();
  enum class Outcome { Opens, Asks, Refused };
  struct Case {
    const char* address;
    const char* shown;  // null: the view does not know the link's text
    Outcome outcome;
  };
  const Case cases[] = {
      {"https://example.org/verslag", "https://example.org/verslag", Outcome::Opens},
      {"HTTPS://example.org/hoofdletters", "HTTPS://example.org/hoofdletters", Outcome::Opens},
      {"http://www.example.org", "www.example.org", Outcome::Opens},
      // The text names another place, or the view cannot tell.
      {"https://evil.example/inloggen", "https://school.example/inloggen", Outcome::Asks},
      {"https://evil.example/inloggen", "het rooster", Outcome::Asks},
      {"http://example.org/", nullptr, Outcome::Asks},
      {"mailto:docent@example.org", "mailto:docent@example.org", Outcome::Asks},
      // What minutes, workflow answers or records could carry.
      {"file:///etc/passwd", "file:///etc/passwd", Outcome::Refused},
      {"smb://server/share", nullptr, Outcome::Refused},
      {"vscode://file/home/u/.bashrc", nullptr, Outcome::Refused},
      {"javascript:alert(1)", "javascript:alert(1)", Outcome::Refused},
      {"data:text/html,<script>alert(1)</script>", nullptr, Outcome::Refused},
      {"qrc:/Corvane/Knowledge/KnowledgeWebView.qml", nullptr, Outcome::Refused},
      {" https://example.org/blank-before", nullptr, Outcome::Refused},
      {"java\tscript:alert(1)", nullptr, Outcome::Refused},
      {"/home/u/notes.txt", nullptr, Outcome::Refused},
      {"relative/page.html", nullptr, Outcome::Refused},
      {"", nullptr, Outcome::Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    opened.clear();
    const QString address = QString::fromUtf8(c.address);
    const bool taken =
        c.shown != nullptr ? links.open(address, QString::fromUtf8(c.shown)) : links.open(address);
    EXPECT_EQ(taken, c.outcome != Outcome::Refused);
    EXPECT_EQ(opened.size(), c.outcome == Outcome::Opens ? 1u : 0u);
    if (c.outcome != Outcome::Asks) {
      EXPECT_TRUE(links.pendingAddress().isEmpty());
      continue;
    }
    // The question shows the whole target; only yes opens it.
    EXPECT_EQ(QUrl(links.pendingAddress()), QUrl(address));
    links.dropPending();
    EXPECT_TRUE(links.pendingAddress().isEmpty());
    EXPECT_TRUE(opened.empty());
    links.open(address);
    links.confirmPending();
    EXPECT_EQ(opened, std::vector<QString>{QUrl(address).toString()});
    EXPECT_TRUE(links.pendingAddress().isEmpty());
    links.confirmPending();  // nothing waits: nothing opens again
    EXPECT_EQ(opened.size(), 1u);
  }
  WebLinks::setOpener(nullptr);
}

// An address from a record or a server behind a button that does not show
// it: only https is taken, and even its own address as text asks first.
TEST(WebLinksTest, AnAddressFromStoredDataIsHttpsOnlyAndAlwaysAsks) {
  std::vector<QString> opened;
  WebLinks::setOpener([&](const QUrl& url) { opened.push_back(url.toString()); });
  WebLinks& links = WebLinks::shared();
  struct Case {
    const char* address;
    bool asks;
  };
  const Case cases[] = {
      {"https://example.org/model", true},
      {"HTTPS://example.org/hoofdletters", true},
      {"http://example.org/model", false},
      {"mailto:beheer@example.org", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {" https://example.org/blank-before", false},
      {"https://", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    opened.clear();
    const QString address = QString::fromUtf8(c.address);
    EXPECT_EQ(links.ask(address, nullptr), c.asks);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(links.pendingAddress().isEmpty(), !c.asks);
    if (!c.asks) continue;
    links.confirmPending();
    EXPECT_EQ(opened, std::vector<QString>{QUrl(address).toString()});
  }
  WebLinks::setOpener(nullptr);
}

// The question about a link shows over the window the link was in when
// that window holds one (a view of it, or the window itself, handed the
// link on); a link of a window that holds none, or of no known view, asks
// over the main window (nothing else is active here).
TEST(WebLinksTest, TheQuestionShowsOverTheWindowTheLinkWasIn) {
  WebLinks& links = WebLinks::shared();
  QQuickWindow main;
  QQuickWindow settings;
  QQuickWindow bare;
  links.holdQuestion(&main, true);
  links.holdQuestion(&settings, false);
  links.holdQuestion(nullptr, false);  // not a window: nothing held
  QQuickItem inSettings;
  inSettings.setParentItem(settings.contentItem());
  QQuickItem inMain;
  inMain.setParentItem(main.contentItem());
  QQuickItem inBare;
  inBare.setParentItem(bare.contentItem());
  QQuickItem nowhere;
  struct Case {
    const char* name;
    QObject* from;
    QWindow* asks;
  };
  const Case cases[] = {
      {"a view of the settings window", &inSettings, &settings},
      {"the settings window", &settings, &settings},
      {"a view of the main window", &inMain, &main},
      {"a view of a window without a question", &inBare, &main},
      {"a view in no window", &nowhere, &main},
      {"no known view", nullptr, &main},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(links.open("https://evil.example/inloggen", "het rooster", c.from));
    EXPECT_EQ(links.pendingWindow(), c.asks);
    links.dropPending();
    EXPECT_EQ(links.pendingWindow(), nullptr);
  }
  // A link that opens at once waits nowhere.
  WebLinks::setOpener([](const QUrl&) {});
  ASSERT_TRUE(links.open("https://example.org/", "https://example.org/", &inSettings));
  EXPECT_EQ(links.pendingWindow(), nullptr);
  WebLinks::setOpener(nullptr);
}

TEST(WebLinksTest, AWebViewsPageIsOnlyEverAWebPage) {
  struct Case {
    const char* url;
    bool mainFrame;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.org/", true, true},
      {"http://127.0.0.1:8080/page", true, true},
      {"qrc:/Corvane/Knowledge/KnowledgeWebView.qml", true, false},
      {"qrc:/Corvane/Knowledge/KnowledgeWebView.qml", false, false},
      {"data:text/html,<title>x</title>", true, false},
      {"data:text/html,<title>x</title>", false, true},
      {"about:blank", true, false},
      {"about:blank", false, true},
      {"blob:https://example.org/1", false, true},
      {"file:///etc/passwd", true, false},
      {"file:///etc/passwd", false, false},
      {"javascript:alert(1)", true, false},
      {"vscode://file/x", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url) + (c.mainFrame ? " (page)" : " (frame)"));
    EXPECT_EQ(WebLinks::shared().allowsNavigation(QUrl(QString::fromUtf8(c.url)), c.mainFrame), c.allowed);
  }
}

}  // namespace
}  // namespace corvane::app
