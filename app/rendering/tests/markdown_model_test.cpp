#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QJsonDocument>
#include <QSignalSpy>

#include "recording_link_opener.h"
#include "rendering/code_block_model.h"
#include "rendering/markdown_model.h"
#include "rendering/message_view_model.h"
#include "ui/web_links.h"

namespace corvane::rendering {
namespace {

using fixture::RecordingLinkOpener;

TEST(MarkdownModel, BlocksByKind) {
  const QVariantList blocks = MarkdownModel::blocksOf(
      "# Title\n#### Small\n\nline one\nline two\n\n    - deep item\n> q1\n> q2\n---\n```\n*raw* $x$\n```\n", false);
  QStringList kinds;
  for (const QVariant& block : blocks) kinds << block.toMap()["kind"].toString();
  // The quote's two lines are one paragraph of the quote.
  ASSERT_EQ(kinds.join(","), "heading,heading,paragraph,listItem,quote,divider,code");
  EXPECT_EQ(blocks[0].toMap()["topPadding"].toInt(), 6);
  EXPECT_EQ(blocks[1].toMap()["topPadding"].toInt(), 2);
  EXPECT_GT(blocks[0].toMap()["fontSize"].toInt(), blocks[1].toMap()["fontSize"].toInt());
  EXPECT_TRUE(blocks[2].toMap()["html"].toString().contains("line one<br/>line two"));
  EXPECT_EQ(blocks[3].toMap()["indent"].toInt(), 36);
  EXPECT_EQ(blocks[3].toMap()["marker"].toString(), QString::fromUtf8("\u2022"));
  EXPECT_TRUE(blocks[4].toMap()["html"].toString().contains("q1<br/>q2"));
  EXPECT_EQ(blocks[6].toMap()["code"].toString(), "*raw* $x$");
  EXPECT_TRUE(MarkdownModel::blocksOf("", false).isEmpty());
}

// A streamed answer grows at its end: the view's list keeps the rows of the
// blocks before the change, changes the one that grew, and adds or drops
// rows at the end; the blocks always equal a fresh conversion of the source.
TEST(MarkdownModel, BlockListChangesOnlyTheRowsThatChanged) {
  MarkdownModel model;
  QAbstractListModel& list = *model.blockList();
  ASSERT_EQ(list.roleNames().value(Qt::UserRole), "modelData");
  model.setSource("# Title\n\nfirst par");
  ASSERT_EQ(list.rowCount(), 2);
  const QVariant heading = list.data(list.index(0), Qt::UserRole);

  QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
  QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
  model.setSource("# Title\n\nfirst paragraph\n\n```\ncode\n```");
  ASSERT_EQ(list.rowCount(), 3);
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
  ASSERT_EQ(inserted.size(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 2);
  EXPECT_EQ(inserted[0][2].toInt(), 2);
  EXPECT_EQ(list.data(list.index(0), Qt::UserRole), heading);
  EXPECT_EQ(model.blocks(), MarkdownModel::blocksOf(model.source(), false));
  for (int row = 0; row < list.rowCount(); ++row)
    EXPECT_EQ(list.data(list.index(row), Qt::UserRole), model.blocks()[row]);

  // A block that turns into another kind changes in place; a shorter text
  // drops the rows at the end.
  model.setSource("# Title\n\n- item");
  EXPECT_EQ(list.rowCount(), 2);
  EXPECT_EQ(removed.size(), 1);
  EXPECT_EQ(list.data(list.index(1), Qt::UserRole).toMap()["kind"].toString(), "listItem");
  EXPECT_EQ(model.blocks(), MarkdownModel::blocksOf(model.source(), false));
  EXPECT_EQ(reset.size(), 0);

  // The colour scheme converts every block again.
  changed.clear();
  model.setDark(true);
  EXPECT_EQ(changed.size(), 2);
  EXPECT_EQ(model.blocks(), MarkdownModel::blocksOf(model.source(), true));
  model.setSource("");
  EXPECT_EQ(list.rowCount(), 0);
}

// A message's Markdown view follows the message view's answer in C++; a
// source set from the view is ignored while it does.
TEST(MarkdownModel, FollowsTheAnswerOfAMessageView) {
  MessageViewModel view;
  chatmodel::ChatMessage message;
  message.id = "m1";
  message.status = "afgerond";
  message.response = "# Kop\n\nEerste alinea.";
  view.setMessage(message);
  view.setContext({"chat1", true}, {true, false, false, true, false});
  MarkdownModel model;
  model.setAnswerOf(&view);
  EXPECT_EQ(model.source(), view.answerMarkdown());
  ASSERT_EQ(model.blocks().size(), 2);
  model.setSource("ignored");
  EXPECT_EQ(model.source(), view.answerMarkdown());

  QSignalSpy blocks(&model, &MarkdownModel::blocksChanged);
  message.response += "\n\nTweede alinea.";
  view.setMessage(message);
  EXPECT_EQ(blocks.size(), 1);
  EXPECT_EQ(model.blocks().size(), 3);

  model.setAnswerOf(nullptr);
  model.setSource("Los");
  EXPECT_EQ(model.source(), "Los");
}

// When a streamed answer ends, the final record (the same text) takes the
// live answer's place: the blocks the stream made stay, no row is touched.
TEST(MarkdownModel, TheFinalRecordWithTheStreamedTextKeepsEveryBlock) {
  const std::string text = "# Kop\n\nEerste alinea.\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n```cpp\nint x;\n```\n";
  MessageViewModel view;
  chatmodel::ChatMessage message;
  message.id = "m1";
  message.status = "bezig";
  view.setMessage(message);
  view.setContext({"chat1", true, false, true}, {true, false, false, true, true});
  LiveAnswer live;
  live.text = text;
  view.setLive(live);
  MarkdownModel model;
  model.setAnswerOf(&view);
  QAbstractListModel* blocks = model.blockList();
  ASSERT_EQ(blocks->rowCount(), 4);

  QSignalSpy changed(blocks, &QAbstractItemModel::dataChanged);
  QSignalSpy removed(blocks, &QAbstractItemModel::rowsRemoved);
  QSignalSpy inserted(blocks, &QAbstractItemModel::rowsInserted);
  QSignalSpy reset(blocks, &QAbstractItemModel::modelReset);
  QSignalSpy rebuilt(&model, &MarkdownModel::blocksChanged);
  message.status = "afgerond";
  message.response = text;
  view.setMessage(message);
  view.setContext({"chat1", true, false, false}, {true, false, false, true, false});
  view.setLive(std::nullopt);
  EXPECT_EQ(view.mainKind(), "markdown");
  EXPECT_EQ(model.source(), QString::fromStdString(text));
  EXPECT_EQ(rebuilt.size(), 0);
  EXPECT_EQ(changed.size() + removed.size() + inserted.size() + reset.size(), 0);
  EXPECT_EQ(blocks->rowCount(), 4);
}

TEST(MarkdownModel, TableRowsAreStripedAndPadded) {
  const QVariantMap table =
      MarkdownModel::blocksOf("| a | **b** |\n|---|---|\n| 1 | 2 |\n| 3 |\n| 5 | 6 |\n", false)[0].toMap();
  ASSERT_EQ(table["kind"].toString(), "table");
  EXPECT_EQ(table["columns"].toInt(), 2);
  EXPECT_FALSE(table.contains("rows"));  // the cells carry their rows' tints
  const QVariantList cells = table["cells"].toList();
  ASSERT_EQ(cells.size(), 8);  // the short row gets an empty cell
  const double tints[] = {0.10, 0.0, 0.04, 0.0};
  for (qsizetype i = 0; i < cells.size(); ++i) EXPECT_DOUBLE_EQ(cells[i].toMap()["tint"].toDouble(), tints[i / 2]) << i;
  EXPECT_TRUE(cells[1].toMap()["header"].toBool());
  EXPECT_TRUE(cells[1].toMap()["html"].toString().contains("<b>b</b>"));
  EXPECT_TRUE(cells[7].toMap()["lastRow"].toBool());
  EXPECT_FALSE(cells[5].toMap()["lastRow"].toBool());
}

// The view's row of a table holds the model's list of its cells, not the
// cells: a streamed table reaches the view as the cells that changed.
TEST(MarkdownModel, ATableRowHoldsItsCellListWhichChangesCellByCell) {
  MarkdownModel model;
  QAbstractListModel& list = *model.blockList();
  const QString table = QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n");
  model.setSource(table);
  ASSERT_EQ(list.rowCount(), 1);
  const QVariantMap row = list.data(list.index(0), Qt::UserRole).toMap();
  EXPECT_FALSE(row.contains("cells"));
  EXPECT_EQ(row["columns"].toInt(), 2);
  auto* cells = qobject_cast<QAbstractListModel*>(row["cellList"].value<QObject*>());
  ASSERT_NE(cells, nullptr);
  const auto cellsOf = [&] {
    QVariantList shown;
    for (int i = 0; i < cells->rowCount(); ++i) shown.push_back(cells->data(cells->index(i), Qt::UserRole));
    return shown;
  };
  EXPECT_EQ(cellsOf(), model.blocks()[0].toMap()["cells"].toList());

  QSignalSpy changed(cells, &QAbstractItemModel::dataChanged);
  QSignalSpy inserted(cells, &QAbstractItemModel::rowsInserted);
  QSignalSpy reset(cells, &QAbstractItemModel::modelReset);
  model.setSource(table + "| 3 | 4");
  // The row before it is no longer the last: its two cells change, and two
  // cells join at the end.
  EXPECT_EQ(list.data(list.index(0), Qt::UserRole).toMap()["cellList"].value<QObject*>(), cells);
  EXPECT_EQ(cellsOf(), model.blocks()[0].toMap()["cells"].toList());
  EXPECT_EQ(cells->rowCount(), 6);
  ASSERT_EQ(inserted.size(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 4);
  EXPECT_EQ(inserted[0][2].toInt(), 5);
  EXPECT_EQ(changed.size(), 2);
  EXPECT_EQ(reset.size(), 0);

  // A table that turns into a paragraph lets its cell list go.
  QPointer<QObject> gone(cells);
  model.setSource("plain");
  EXPECT_EQ(list.data(list.index(0), Qt::UserRole).toMap()["kind"].toString(), "paragraph");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull());
}

TEST(MarkdownModel, NotifiesOnlyOnChange) {
  MarkdownModel model;
  QSignalSpy blocks(&model, &MarkdownModel::blocksChanged);
  model.setSource("a");
  model.setSource("a");
  EXPECT_EQ(blocks.count(), 1);
  model.setDark(true);
  EXPECT_EQ(blocks.count(), 2);
}

TEST(MarkdownModel, RoutesLinks) {
  MarkdownModel model;
  RecordingLinkOpener opener;
  model.setUrlOpener(&opener);
  QSignalSpy files(&model, &MarkdownModel::workspaceFileRequested);
  model.setSource("Zie <https://example.org>.");
  model.activateLink("https://example.org");
  EXPECT_EQ(opener.opened, QStringList{"https://example.org"});
  // Nothing but web and mail links reaches the desktop.
  for (const char* url : {"ftp://example.org/x", "javascript:alert(1)", "file:///etc/passwd", "/etc/passwd"})
    model.activateLink(url);
  EXPECT_EQ(opener.opened, QStringList{"https://example.org"});
  model.activateLink("workspace:/etc/passwd");  // no folder approved
  EXPECT_EQ(files.count(), 0);
}

// A view that keeps the process's opener sends its links to the opener the
// application installed, and to the desktop again once it is taken away.
TEST(MarkdownModel, TheProcesssOpenerSendsToTheInstalledOne) {
  MarkdownModel model;  // keeps UrlOpener::system()
  RecordingLinkOpener installed;
  UrlOpener::install(&installed);
  model.setSource("Bron: https://example.org/steden");
  model.activateLink("https://example.org/steden");
  UrlOpener::install(nullptr);
  EXPECT_EQ(installed.opened, QStringList{"https://example.org/steden"});
}

// A link of an answer opens at once only where the answer shows it as its
// own web address; one whose text names another place (or a mail link)
// waits for the user's yes with its target shown. Pictures and HTML in an
// answer load nothing: a picture is its text, HTML its characters.
TEST(MarkdownModel, ALinkWhoseTextHidesItsTargetAsksFirst) {
  struct Case {
    const char* answer;
    const char* link;
    bool direct;
  };
  const Case cases[] = {
      {"Zie https://example.org/rooster.", "https://example.org/rooster", true},
      {"Zie <https://example.org/rooster>.", "https://example.org/rooster", true},
      {"Zie [**https://example.org/rooster**](https://example.org/rooster).", "https://example.org/rooster", true},
      {"Zie www.example.org.", "http://www.example.org", true},
      {"| a |\n|---|\n| https://example.org/cel |", "https://example.org/cel", true},
      {"Log in op [https://school.example/login](https://evil.example/login).", "https://evil.example/login", false},
      {"Zie [het rooster](https://example.org/rooster).", "https://example.org/rooster", false},
      {"Zie https://example.org/x en [ook hier](https://example.org/x).", "https://example.org/x", false},
      {"![pixel](https://tracker.example/p.png)", "https://tracker.example/p.png", false},
      {"Mail docent@example.org.", "mailto:docent@example.org", false},
      {"Zie https://example.org/ander.", "https://example.org/niet-in-het-antwoord", false},
  };
  std::vector<QString> confirmed;
  app::WebLinks::setOpener([&](const QUrl& url) { confirmed.push_back(url.toString()); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    MarkdownModel model;
    RecordingLinkOpener opener;
    model.setUrlOpener(&opener);
    model.setSource(QString::fromUtf8(c.answer));
    confirmed.clear();
    model.activateLink(QString::fromUtf8(c.link));
    const QString pending = app::WebLinks::shared().pendingAddress();
    if (c.direct) {
      EXPECT_EQ(opener.opened, QStringList{QString::fromUtf8(c.link)});
      EXPECT_TRUE(pending.isEmpty());
      continue;
    }
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_EQ(QUrl(pending), QUrl(QString::fromUtf8(c.link)));
    app::WebLinks::shared().confirmPending();
    EXPECT_EQ(confirmed, std::vector<QString>{QString::fromUtf8(c.link)});
  }
  // What never opens does not ask either.
  MarkdownModel model;
  model.setSource("[a](file:///etc/passwd) [b](javascript:alert(1)) [c](smb://server/share)");
  for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "smb://server/share"}) {
    model.activateLink(QString::fromUtf8(link));
    EXPECT_TRUE(app::WebLinks::shared().pendingAddress().isEmpty()) << link;
  }
  app::WebLinks::setOpener(nullptr);

  // No picture or HTML of an answer becomes an image to load.
  for (const char* answer : {"![pixel](https://tracker.example/p.png)", "<img src=\"https://tracker.example/p.png\">",
                             "Tekst <img src=\"file:///home/u/foto.png\"> erin", "| ![a](https://t.example/a.png) |\n|---|\n| b |"}) {
    const QString blocks = QString::fromUtf8(QJsonDocument::fromVariant(MarkdownModel::blocksOf(QString::fromUtf8(answer), false)).toJson());
    EXPECT_FALSE(blocks.contains(QStringLiteral("<img"))) << answer << "\n" << blocks.toStdString();
  }
}

TEST(CodeBlockModel, CopiesPlainTextAndHtmlAndShowsTheMark) {
  CodeBlockModel model;
  std::vector<std::function<void()>> resets;
  model.setScheduler([&](int milliseconds, std::function<void()> action) {
    EXPECT_EQ(milliseconds, 1500);
    resets.push_back(std::move(action));
  });
  model.setCode("if a < b:\n    print('$x$')");
  EXPECT_EQ(model.languageLabel(), "code");
  EXPECT_EQ(model.iconName(), "doc.on.doc");
  QSignalSpy copied(&model, &CodeBlockModel::copiedChanged);
  model.copyCode();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text(), "if a < b:\n    print('$x$')");
  EXPECT_TRUE(data->hasHtml());
  EXPECT_TRUE(data->html().contains("if a &lt; b:\n    print"));
  EXPECT_TRUE(model.copied());
  EXPECT_EQ(model.iconName(), "checkmark");
  model.copyCode();  // a second press does not cancel the first reset
  ASSERT_EQ(resets.size(), 2u);
  resets[0]();
  EXPECT_FALSE(model.copied());
  resets[1]();
  EXPECT_EQ(copied.count(), 2);
}

}  // namespace
}  // namespace corvane::rendering
