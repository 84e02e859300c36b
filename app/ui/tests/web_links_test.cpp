// The two link rules of the views: which addresses a link hands to the
// desktop, and which pages a web view may load.

#include "ui/web_links.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane::app {
namespace {

TEST(WebLinksTest, OnlyWebAndMailLinksReachTheOpener) {
  std::vector<QString> opened;
  WebLinks::setOpener([&](const QUrl& url) { opened.push_back(url.toString()); });
  struct Case {
    const char* address;
    bool opens;
  };
  const Case cases[] = {
      {"https://example.org/verslag", true},
      {"http://example.org/", true},
      {"mailto:docent@example.org", true},
      {"HTTPS://example.org/hoofdletters", true},
      // What minutes, workflow answers or records could carry.
      {"file:///etc/passwd", false},
      {"smb://server/share", false},
      {"vscode://file/home/u/.bashrc", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<script>alert(1)</script>", false},
      {"qrc:/Corvane/Knowledge/KnowledgeWebView.qml", false},
      {" https://example.org/blank-before", false},
      {"java\tscript:alert(1)", false},
      {"/home/u/notes.txt", false},
      {"relative/page.html", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    opened.clear();
    EXPECT_EQ(WebLinks::shared().open(QString::fromUtf8(c.address)), c.opens);
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
  }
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
