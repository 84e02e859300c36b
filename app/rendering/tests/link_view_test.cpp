#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "recording_link_opener.h"
#include "rendering/markdown_model.h"
#include "rendering/url_opener.h"
#include "shell/qml_registration.h"
#include "testing/view_harness.h"
#include "ui/web_links.h"

namespace corvane::app {
namespace {

using rendering::fixture::RecordingLinkOpener;

QQuickItem* firstTextEdit(QQuickItem* item) {
  if (item->inherits("QQuickTextEdit")) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = firstTextEdit(child)) return found;
  return nullptr;
}

// A link in an answer as the user sees it: whether the word is a link at
// all, and whether clicking it asks to open its address (the word is not
// the address, so nothing goes to the desktop before the user said yes).
struct ViewLinkCase {
  const char* name;
  const char* target;
  bool shownAsLink;
  bool asks;
};

class MarkdownViewLinks : public ::testing::TestWithParam<ViewLinkCase> {};

TEST_P(MarkdownViewLinks, OnlyWebAndMailLinksOpenWhenClicked) {
  const ViewLinkCase& c = GetParam();
  testing::ViewHarness harness;
  registerQmlModules(harness.engine());
  const QString source = QStringLiteral("[klikhier](%1) en verder").arg(QString::fromUtf8(c.target));
  QObject* root = harness.load(QUrl("qrc:/Corvane/Rendering/MarkdownViewPage.qml"), {{"source", source}}, {600, 200});
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  harness.settle();
  QObject* view = harness.find("pageMarkdown");
  ASSERT_NE(view, nullptr);
  auto* model = qobject_cast<rendering::MarkdownModel*>(view->property("model").value<QObject*>());
  ASSERT_NE(model, nullptr);
  RecordingLinkOpener opener;
  model->setUrlOpener(&opener);
  QQuickItem* text = firstTextEdit(harness.window()->contentItem());
  ASSERT_NE(text, nullptr);

  // The middle of the word "klikhier", the first on the line.
  QRectF cursor;
  ASSERT_TRUE(QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, cursor), Q_ARG(int, 4)));
  const QPointF at(cursor.x(), cursor.center().y());
  QString link;
  ASSERT_TRUE(QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, at.x()),
                                        Q_ARG(qreal, at.y())));
  EXPECT_EQ(!link.isEmpty(), c.shownAsLink) << link.toStdString();

  QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::NoModifier, text->mapToScene(at).toPoint());
  harness.settle();
  EXPECT_TRUE(opener.opened.isEmpty());
  // A web or mail link waits for the window's question, showing its
  // target; any other is not offered to open at all.
  EXPECT_EQ(QUrl(WebLinks::shared().pendingAddress()), c.asks ? QUrl(QString::fromUtf8(c.target)) : QUrl());
  WebLinks::shared().dropPending();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownViewLinks,
    ::testing::Values(ViewLinkCase{"Https", "https://example.org/a", true, true},
                      ViewLinkCase{"HttpUpperCase", "HTTP://EXAMPLE.ORG", true, true},
                      ViewLinkCase{"Mail", "mailto:a@b.nl", true, true},
                      // No work folder on this screen: a file link opens nothing.
                      ViewLinkCase{"WorkFolderFile", "workspace:/docs/a.md", true, false},
                      ViewLinkCase{"AbsolutePath", "/etc/passwd", true, false},
                      ViewLinkCase{"JavaScript", "javascript:alert(1)", false, false},
                      ViewLinkCase{"JavaScriptMixedCase", "JaVaScRiPt:alert(1)", false, false},
                      ViewLinkCase{"JavaScriptBehindABlank", "< javascript:alert(1)>", false, false},
                      ViewLinkCase{"JavaScriptWithATab", "java\tscript:alert(1)", false, false},
                      ViewLinkCase{"JavaScriptAsEntity", "&#106;avascript:alert(1)", false, false},
                      ViewLinkCase{"JavaScriptPercentEncoded", "%6Aavascript:alert(1)", false, false},
                      ViewLinkCase{"VBScript", "vbscript:msgbox(1)", false, false},
                      ViewLinkCase{"Data", "data:text/html;base64,PHNjcmlwdD4=", false, false},
                      ViewLinkCase{"File", "file:///etc/passwd", false, false},
                      ViewLinkCase{"OtherScheme", "ftp://example.org/x", false, false},
                      ViewLinkCase{"RelativePath", "docs/a.md", false, false},
                      ViewLinkCase{"Anchor", "#anchor", false, false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace corvane::app
