#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QQuickItem>

#include "shell/qml_registration.h"
#include "testing/view_harness.h"

namespace corvane::app {
namespace {

QString fixture(const char* name) {
  QFile file(QStringLiteral(CORVANE_RENDERING_TEST_DATA "/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return QString::fromUtf8(file.readAll());
}

std::vector<QQuickItem*> itemsNamed(QQuickItem* item, const QString& name) {
  std::vector<QQuickItem*> found;
  if (item->objectName() == name) found.push_back(item);
  for (QQuickItem* child : item->childItems()) {
    const auto more = itemsNamed(child, name);
    found.insert(found.end(), more.begin(), more.end());
  }
  return found;
}

int countNamed(QQuickItem* item, const QString& name) { return static_cast<int>(itemsNamed(item, name).size()); }

// Lets the markdown view `view` come to rest, in frames rather than time, so a slow
// machine waits longer instead of looking at a view half way: the width
// of a resize taken on, every block it measures measured, and the window
// drawn twice more with nothing left to measure (a frame lays out what the
// frame before changed). Frames are asked for all along. A view that goes
// on measuring for more than `kMeasuringFrames` frames fails the test.
void restMarkdownView(testing::ViewHarness& harness, QObject* view) {
  static constexpr int kMeasuringFrames = 30;
  QQuickWindow* window = harness.window();
  int frames = 0;
  const QMetaObject::Connection counting =
      QObject::connect(window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; });
  int restingSince = -1;
  int measuring = 0;
  int lastFrame = 0;
  QElapsedTimer guard;
  guard.start();
  bool rested = false;
  while (!rested && guard.elapsed() < 60000) {
    window->update();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const bool resizing = view->property("layoutWidth").toDouble() != view->property("width").toDouble();
    const bool settling = view->property("settling").toBool();
    if (resizing || settling) {
      restingSince = -1;
      if (!resizing) measuring += frames - lastFrame;
    } else if (restingSince < 0) {
      restingSince = frames;
    }
    lastFrame = frames;
    rested = restingSince >= 0 && frames - restingSince >= 2;
  }
  QObject::disconnect(counting);
  EXPECT_TRUE(rested) << "the view did not come to rest";
  EXPECT_LE(measuring, kMeasuringFrames) << "the view went on measuring blocks for " << measuring << " frames";
}

// Loads the page showing `source` and lets its view come to rest.
QObject* loadRested(testing::ViewHarness& harness, const QString& source, QSize size) {
  QObject* root = harness.load(QUrl("qrc:/Corvane/Rendering/MarkdownViewPage.qml"), {{"source", source}}, size);
  if (root == nullptr) return nullptr;
  restMarkdownView(harness, harness.find("pageMarkdown"));
  return root;
}

// Sets the page's text and lets its view come to rest again.
void showRested(testing::ViewHarness& harness, QObject* root, const QString& source) {
  root->setProperty("source", source);
  restMarkdownView(harness, harness.find("pageMarkdown"));
}

TEST(MarkdownView, RendersTheFixtureAnswerWithoutWarnings) {
  testing::WarningCollector warnings;
  testing::ViewHarness harness;
  registerQmlModules(harness.engine());
  QObject* root = loadRested(harness, fixture("fixture_answer.md"), {900, 1250});
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  QQuickItem* content = harness.window()->contentItem();
  EXPECT_EQ(countNamed(content, "block_heading"), 3);
  EXPECT_EQ(countNamed(content, "block_listItem"), 6);
  EXPECT_EQ(countNamed(content, "block_quote"), 1);
  EXPECT_EQ(countNamed(content, "block_table"), 2);
  EXPECT_EQ(countNamed(content, "block_code"), 2);
  EXPECT_EQ(countNamed(content, "copyCodeButton"), 2);
  EXPECT_EQ(countNamed(content, "block_divider"), 1);
  auto* language = harness.find("codeLanguage");
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(language->property("text").toString(), "python");
  const QImage shot = harness.screenshot("markdown-view");
  EXPECT_EQ(shot.width(), 900);
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

// The rich texts the items under `item` show.
QStringList htmlTexts(QQuickItem* item) {
  QStringList texts;
  if (const QVariant html = item->property("html"); html.isValid()) texts << html.toString();
  for (QQuickItem* child : item->childItems()) texts << htmlTexts(child);
  return texts;
}

// Links with titles, reference links and autolinks draw as links; a code
// block inside a numbered item stands under the item's text; table columns
// keep the alignment of the separator line.
TEST(MarkdownView, TheFixtureShowsLinksCodeInItemsAndAlignedColumns) {
  testing::ViewHarness harness;
  registerQmlModules(harness.engine());
  QObject* root = loadRested(harness, fixture("fixture_answer.md"), {900, 1250});
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  const QString html = htmlTexts(harness.window()->contentItem()).join("\n");
  for (const char* link : {"href=\"https://example.org/chlorophyll\" title=\"Chlorophyll, the green pigment\"",
                           "href=\"https://example.org/light-reactions\" title=\"Light reactions\"",
                           "href=\"https://example.org/data\"", "href=\"http://www.example.org/atlas\"", "<s>guess</s>"}) {
    EXPECT_TRUE(html.contains(QString::fromUtf8(link))) << link;
  }
  EXPECT_FALSE(html.contains("[lr]"));
  const auto codes = itemsNamed(harness.window()->contentItem(), "block_code");
  ASSERT_EQ(codes.size(), 2u);
  auto contentX = [](QQuickItem* block) {
    for (QQuickItem* child : block->childItems())
      if (child->objectName() == "blockContent") return child->x();
    return -1.0;
  };
  EXPECT_EQ(contentX(codes[0]), 0);
  EXPECT_GT(contentX(codes[1]), 0);  // inside item 1.
  // The second table: "Change" is right-aligned, "Rate" centred.
  const auto cells = itemsNamed(harness.window()->contentItem(), "tableCell");
  ASSERT_EQ(cells.size(), 4u * 3u + 3u * 3u);
  auto textX = [](QQuickItem* cell) { return cell->childItems().front()->x(); };
  QQuickItem* rate = cells[12 + 4];
  QQuickItem* change = cells[12 + 5];
  EXPECT_GT(textX(change), 10);
  EXPECT_NEAR(textX(change) + change->childItems().front()->width() + 10, change->width(), 1);
  EXPECT_NEAR(textX(rate) * 2 + rate->childItems().front()->width(), rate->width(), 1);
}

// A quote's heading and paragraph stand under one bar that runs through
// the gap between them, a second level adds a second bar; task items show
// read-only check marks instead of bullets.
TEST(MarkdownView, QuotesDrawOneBarPerLevelAndTasksTheirCheckMarks) {
  testing::WarningCollector warnings;
  testing::ViewHarness harness;
  registerQmlModules(harness.engine());
  QObject* root = loadRested(harness,
                             QStringLiteral("> # Foo\n> bar\n> baz\n>\n> > deeper\n\n"
                                            "- [ ] todo\n- [x] done"),
                             {600, 500});
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  QQuickItem* content = harness.window()->contentItem();
  const auto bars = itemsNamed(content, "quoteBar");
  ASSERT_EQ(bars.size(), 4u);  // heading, paragraph, and the deeper quote's two
  auto top = [&](QQuickItem* bar) { return bar->mapToItem(content, QPointF(0, 0)); };
  // The outer bar runs on from block to block without a break.
  EXPECT_NEAR(top(bars[0]).y() + bars[0]->height(), top(bars[1]).y(), 0.5);
  EXPECT_NEAR(top(bars[1]).y() + bars[1]->height(), top(bars[2]).y(), 0.5);
  EXPECT_EQ(top(bars[0]).x(), top(bars[2]).x());
  EXPECT_GT(top(bars[3]).x(), top(bars[2]).x());
  EXPECT_EQ(countNamed(content, "block_quote"), 2);
  EXPECT_EQ(countNamed(content, "block_heading"), 1);
  const auto marks = itemsNamed(content, "taskMark");
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_TRUE(marks[0]->isVisible());
  EXPECT_FALSE(marks[0]->property("done").toBool());
  EXPECT_TRUE(marks[1]->property("done").toBool());
  EXPECT_EQ(harness.screenshot("markdown-view-quotes-and-tasks").width(), 600);
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST(MarkdownView, ABlockGrowingInPlaceShowsItsNewText) {
  // A streamed answer's last paragraph grows token by token in the same
  // block; its view must follow, not only the blocks added after it.
  testing::WarningCollector warnings;
  testing::ViewHarness harness;
  registerQmlModules(harness.engine());
  QObject* root = loadRested(harness, QStringLiteral("Hallo"), {600, 300});
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  showRested(harness, root, QStringLiteral("Hallo wereld"));
  const QStringList texts = htmlTexts(harness.window()->contentItem());
  EXPECT_EQ(texts.filter("Hallo wereld").size(), 1) << texts.join(" | ").toStdString();
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST(MarkdownView, ATableTurningIntoAnotherBlockInPlaceLeavesNoWarning) {
  // The block in one place can change kind while an answer streams (a
  // line that looked like a table row becomes a paragraph); the table's
  // view may still see the new block for a moment before it is replaced.
  testing::WarningCollector warnings;
  testing::ViewHarness harness;
  registerQmlModules(harness.engine());
  const QString table = QStringLiteral("| Vak | Cijfer |\n|---|---|\n| Wiskunde | 7,5 |\n");
  QObject* root = loadRested(harness, table, {600, 400});
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  ASSERT_EQ(itemsNamed(harness.window()->contentItem(), "tableCell").size(), 4u);
  showRested(harness, root, QStringLiteral("Vak en cijfer"));
  EXPECT_TRUE(itemsNamed(harness.window()->contentItem(), "tableCell").empty());
  EXPECT_EQ(htmlTexts(harness.window()->contentItem()).filter("Vak en cijfer").size(), 1);
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

TEST(MarkdownView, ATableStreamingInKeepsTheCellsItShows) {
  testing::WarningCollector warnings;
  testing::ViewHarness harness;
  registerQmlModules(harness.engine());
  const QString table = QStringLiteral("| Vak | Cijfer |\n|---|---|\n| Wiskunde | 7,5 |\n");
  QObject* root = loadRested(harness, table, {600, 400});
  ASSERT_NE(root, nullptr) << harness.errors().join("\n").toStdString();
  QQuickItem* content = harness.window()->contentItem();
  const auto before = itemsNamed(content, "tableCell");
  ASSERT_EQ(before.size(), 4u);
  std::vector<QPointer<QQuickItem>> cells(before.begin(), before.end());

  // The next row arrives, token by token.
  showRested(harness, root, table + "| Engels | 8");
  showRested(harness, root, table + "| Engels | 8,2 |\n");
  const auto after = itemsNamed(content, "tableCell");
  EXPECT_EQ(after.size(), 6u);
  for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_FALSE(cells[i].isNull()) << "cell " << i << " was made again";
  QStringList texts;
  for (QQuickItem* cell : after) texts << htmlTexts(cell);
  EXPECT_EQ(texts.filter("8,2").size(), 1) << texts.join(" | ").toStdString();
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

// A long answer of every kind of block, paragraphs of different lengths.
QString longAnswer(int sections, const QString& word = QStringLiteral("woord")) {
  QString text;
  for (int i = 0; i < sections; ++i) {
    text += QStringLiteral("## Deel %1\n\n").arg(i);
    text += QStringLiteral("Alinea %1: %2\n\n").arg(i).arg(QString(word + ' ').repeated(8 + (i * 37) % 90));
    if (i % 5 == 0) text += QStringLiteral("| Vak | Cijfer |\n|---|---|\n| Wiskunde | %1 |\n| Engels | 8 |\n\n").arg(i);
    if (i % 7 == 0) text += QStringLiteral("```python\nprint(%1)\nx = %1 * 2\n```\n\n").arg(i);
    if (i % 3 == 0) text += QStringLiteral("- punt een\n- punt twee %1\n\n").arg(i);
  }
  return text;
}

struct BlockPlace {
  QQuickItem* item;
  double y;
  double height;
  bool shown;
};

// The answer's blocks in order, where each is and whether its view is made.
std::vector<BlockPlace> blockPlaces(QQuickItem* content) {
  std::vector<BlockPlace> places;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName().startsWith(QLatin1String("block_"))) {
      places.push_back({item, item->y(), item->height(), item->property("shown").toBool()});
      return;
    }
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(content);
  std::sort(places.begin(), places.end(), [](const BlockPlace& a, const BlockPlace& b) { return a.y < b.y; });
  return places;
}

// Loads a long answer on a page that follows sight, 600 x 500.
class ThinnedMarkdownView : public ::testing::Test {
 protected:
  void SetUp() override {
    registerQmlModules(harness_.engine());
    root_ = harness_.load(QUrl("qrc:/Corvane/Rendering/MarkdownViewPage.qml"),
                          {{"source", longAnswer(60)}, {"followsSight", true}}, {600, 500});
    ASSERT_NE(root_, nullptr) << harness_.errors().join("\n").toStdString();
    flickable_ = root_->property("flickable").value<QQuickItem*>();
    ASSERT_NE(flickable_, nullptr);
    view_ = harness_.find("pageMarkdown");
    ASSERT_NE(view_, nullptr);
    restView();
  }

  void restView() { restMarkdownView(harness_, view_); }

  std::vector<BlockPlace> places() const { return blockPlaces(harness_.window()->contentItem()); }

  // The places every block has with every view made, for the same text and
  // width: what the thinned view must keep.
  std::vector<BlockPlace> fullPlaces() {
    root_->setProperty("followsSight", false);
    restView();
    auto full = places();
    root_->setProperty("followsSight", true);
    restView();
    return full;
  }

  void expectSamePlaces(const std::vector<BlockPlace>& thinned, const std::vector<BlockPlace>& full) {
    ASSERT_EQ(thinned.size(), full.size());
    for (std::size_t i = 0; i < full.size(); ++i) {
      EXPECT_NEAR(thinned[i].y, full[i].y, 0.5) << "block " << i << " " << full[i].item->objectName().toStdString();
      EXPECT_NEAR(thinned[i].height, full[i].height, 0.5) << "block " << i;
    }
  }

  // Every block that meets the viewport's sight has its view made.
  void expectSightFilled() {
    const double top = flickable_->property("contentY").toDouble();
    const double bottom = top + flickable_->height();
    int inSight = 0;
    for (const BlockPlace& place : places()) {
      if (place.y + place.height < top || place.y > bottom) continue;
      ++inSight;
      EXPECT_TRUE(place.shown) << "a block in sight at y " << place.y << " is blank";
    }
    EXPECT_GT(inSight, 0);
  }

  static int shownCount(const std::vector<BlockPlace>& places) {
    return static_cast<int>(std::count_if(places.begin(), places.end(), [](const BlockPlace& p) { return p.shown; }));
  }

  testing::WarningCollector warnings_;
  testing::ViewHarness harness_;
  QObject* root_ = nullptr;
  QQuickItem* flickable_ = nullptr;
  QObject* view_ = nullptr;
};

TEST_F(ThinnedMarkdownView, KeepsOnlyTheBlocksNearSightMadeAndEveryBlockInItsPlace) {
  const auto thinned = places();
  ASSERT_GT(thinned.size(), 150u);
  EXPECT_LT(shownCount(thinned), static_cast<int>(thinned.size()) / 3) << "blocks far out of sight are still made";
  expectSightFilled();
  expectSamePlaces(thinned, fullPlaces());
  EXPECT_TRUE(warnings_.warnings().isEmpty()) << warnings_.warnings().join("\n").toStdString();
}

TEST_F(ThinnedMarkdownView, ScrollingMakesTheBlocksComingIntoSight) {
  const double end = flickable_->property("contentHeight").toDouble() - flickable_->height();
  for (const double y : {end / 2, end, end / 4, 0.0}) {
    // A jump (the scroll bar dragged) makes what comes into sight before
    // the next frame, not a frame later.
    flickable_->setProperty("contentY", y);
    expectSightFilled();
    restView();
    expectSightFilled();
    if (y == end / 2) harness_.screenshot("markdown-view-long-answer-middle");
  }
  EXPECT_LT(shownCount(places()), static_cast<int>(places().size()) / 3);
  expectSamePlaces(places(), fullPlaces());
}

TEST_F(ThinnedMarkdownView, BlocksPassedOverBeforeTheyFinishedAFrameLetTheViewRest) {
  // A jump to the middle and straight back: the middle's blocks are made
  // and taken out again before a frame has laid them out. The view must not
  // go on asking for frames to measure blocks it no longer shows.
  ASSERT_FALSE(view_->property("settling").toBool());
  const double end = flickable_->property("contentHeight").toDouble() - flickable_->height();
  flickable_->setProperty("contentY", end / 2);
  flickable_->setProperty("contentY", 0.0);
  restView();
  EXPECT_FALSE(view_->property("settling").toBool());
  expectSightFilled();
  expectSamePlaces(places(), fullPlaces());
}

TEST_F(ThinnedMarkdownView, AResizeMeasuresTheBlocksOutOfSightAgain) {
  // Narrower, every paragraph takes more lines: the blocks out of sight must
  // take their new heights too, or the answer's end moves away from them.
  const double before = flickable_->property("contentHeight").toDouble();
  harness_.window()->resize(420, 500);
  qobject_cast<QQuickItem*>(root_)->setSize(QSizeF(420, 500));
  restView();
  EXPECT_GT(flickable_->property("contentHeight").toDouble(), before + 100);
  const auto thinned = places();
  EXPECT_LT(shownCount(thinned), static_cast<int>(thinned.size()) / 3);
  expectSamePlaces(thinned, fullPlaces());
}

TEST_F(ThinnedMarkdownView, ABlockChangedOutOfSightTakesItsNewHeight) {
  // The final text replaces the streamed one, and a block far below sight
  // now says much more.
  root_->setProperty("source", longAnswer(60, QStringLiteral("langerwoord")));
  restView();
  const auto thinned = places();
  EXPECT_LT(shownCount(thinned), static_cast<int>(thinned.size()) / 3);
  expectSightFilled();
  expectSamePlaces(thinned, fullPlaces());
}

TEST_F(ThinnedMarkdownView, AnAnswerCutShortLeavesNoBlockWaiting) {
  // Blocks that go while they wait to be measured must not keep the view
  // counting frames.
  root_->setProperty("source", longAnswer(61));
  root_->setProperty("source", longAnswer(30));
  restView();
  EXPECT_FALSE(view_->property("settling").toBool());
  EXPECT_TRUE(view_->property("thinning").toBool());
  expectSightFilled();
  expectSamePlaces(places(), fullPlaces());
  EXPECT_TRUE(warnings_.warnings().isEmpty()) << warnings_.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::app
