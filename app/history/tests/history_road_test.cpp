// The chat history on the window's road, offscreen: the embedded backend in
// a temporary data folder with 200 cloud chats of the signed-in user, the
// sidebar leading to the history, the search and filters narrowing the
// table, a bulk move into a project and a bulk archive from the toolbar, and
// the export of a chat through the scripted export function, downloaded from
// storage and saved where the user chose.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <utility>
#include <mutex>

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/backend/document_path.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/bytes.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/file_text.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"
#include "history/history_model.h"
#include "workspace/workspace_model.h"
#include "ui/screen_models.h"

namespace corvane::app {
namespace {

using backend::DocumentValue;
using core::JSONValue;

constexpr int kChats = 200;
constexpr const char* kExportedBytes = "%PDF-1.4 the rendered chat";

class HistoryRoadTest : public ::testing::Test {
 protected:
  // `language`, when given, is the interface language the user chose
  // before: the application starts in it.
  explicit HistoryRoadTest(std::string language = {}) : startLanguage(std::move(language)) {
    app.chooseWorkFolder(work);
    testing::addLocalModelRoutes(modelServer);
  }

  backend::LocalBackend& local() { return app.local(); }
  const workspace::WorkspaceUser& user() { return workspace->user(); }

  // 200 chats: every tenth about maths, the first five pinned; the first
  // chat has two messages to export.
  void seedChats() {
    foundation::FlamelinkStore records(local(), user().uid, user().tenant);
    for (int i = 0; i < kChats; ++i) {
      char id[32];
      std::snprintf(id, sizeof id, "road-chat-%03d", i);
      const std::string title = (i % 10 == 0 ? "Wiskunde " : "Gesprek ") + std::to_string(i);
      records.create("chats", id,
                     foundation::RecordFields{{"id", DocumentValue(std::string(id))},
                                              {"titel", DocumentValue(title)},
                                              {"pinned", DocumentValue(i < 5)},
                                              {"zoekTekst", DocumentValue(std::string("onderwerp ") + id)}});
    }
    const backend::DocumentReference chat{records.database("chats").name(), "chats/road-chat-000"};
    for (int m = 0; m < 2; ++m) {
      const std::string id = "road-message-" + std::to_string(m);
      records.create("chatberichten", id,
                     foundation::RecordFields{{"id", DocumentValue(id)},
                                              {"chat", DocumentValue(chat)},
                                              {"type", DocumentValue("tekst")},
                                              {"prompt", DocumentValue("Vraag " + std::to_string(m))},
                                              {"response", DocumentValue("Antwoord " + std::to_string(m))}});
    }
  }

  // The export function renders nothing itself: its file record and the
  // stored document are there already, as the backend leaves them.
  void serveExport() {
    backend::WriteBatch record;
    record.set(backend::DocumentPath::fromSegments({"bestanden", "export-1"}),
               {{"file", DocumentValue("road-chat.pdf")}, {"storagePath", DocumentValue("exports")}});
    local().database().commit(record);
    local().storage().putBytes("exports/road-chat.pdf", core::byteView(kExportedBytes));
    const auto handler = [this](const JSONValue& data, const backend::CallContext&) {
      const JSONValue payload = data.member("data") != nullptr && data.string("action") ? *data.member("data") : data;
      std::lock_guard lock(mutex);
      payloads.push_back(payload);
      return JSONValue::object({{"fileId", "export-1"}});
    };
    local().localFunctions().registerHandler("exporteerChatBerichten", handler);
    local().localFunctions().registerHandler("backendFiles", handler);
  }

  history::HistoryModel* model() { return app::ScreenModels::shared().lastMade<history::HistoryModel>("history"); }

  int rowCount() { return model() != nullptr ? model()->rowCount() : -1; }

  bool waitRows(int count, int timeout = 20000) {
    return QTest::qWaitFor([&] { return rowCount() == count; }, timeout);
  }

  void clickRow(const std::string& id, Qt::KeyboardModifiers modifiers = {}) {
    QQuickItem* row = app.waitShown(QString::fromStdString("historyRow-" + id));
    ASSERT_NE(row, nullptr) << id;
    const QPointF point = row->mapToScene(QPointF(40, row->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, modifiers, point.toPoint());
    harness->settle(50);
  }

  void type(QQuickItem* field, const QString& text) {
    ASSERT_NO_FATAL_FAILURE(app.click(field));
    for (const QChar c : text) QTest::keyClick(harness->window(), c.toLatin1());
    harness->settle(100);
  }

  testing::ViewFaultWatch faultWatch;
  UiThreadPoster poster;
  corvane::testing::TempDir temp;
  std::filesystem::path work = temp.path() / "work";
  corvane::testing::LoopbackServer modelServer;
  // What the scripted handlers record and read, declared before the
  // application: a handler still answering while it closes reaches them.
  std::mutex mutex;
  std::vector<JSONValue> payloads;
  std::string startLanguage;
  testing::RoadApp app{temp.path(), modelServer.baseUrl(), [this](CorvaneApplication::Options& options) {
                         if (!startLanguage.empty())
                           foundation::SettingsStore(*options.settingsFile).set("native.language", JSONValue(startLanguage));
                       }};
  std::unique_ptr<testing::ViewHarness>& harness = app.harness;
  workspace::WorkspaceModel*& workspace = app.workspace;
};

TEST_F(HistoryRoadTest, TwoHundredChatsAreFilteredMovedArchivedAndExported) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1400, 900}));
  seedChats();
  serveExport();

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-history")));
  ASSERT_NE(app.waitShown("historyScreen"), nullptr);
  history::HistoryModel* const shownModel = model();
  ASSERT_NE(shownModel, nullptr);
  ASSERT_TRUE(waitRows(kChats)) << rowCount();
  // The list was cut at its page: more may be asked for.
  EXPECT_TRUE(shownModel->reachedLimit());
  ASSERT_NE(app.waitShown("historyLoadMore"), nullptr);
  harness->settle(300);
  harness->screenshot("history-all-chats");
  // Nothing selected: the archive button is off and drawn so. The window's
  // palette gives an unavailable control colours of its own; without them
  // it looked as pressable as when chats are selected (below).
  QQuickItem* const archive = app.waitShown("historyBulkArchive");
  ASSERT_NE(archive, nullptr);
  EXPECT_FALSE(archive->isEnabled());
  const auto drawnIn = [](QQuickItem* button) {
    const auto* label = button->property("contentItem").value<QQuickItem*>();
    const auto* face = button->property("background").value<QQuickItem*>();
    return std::pair{label ? label->property("color").value<QColor>() : QColor(),
                     face ? face->property("color").value<QColor>() : QColor()};
  };
  const auto offColours = drawnIn(archive);

  // The search narrows the table to the maths chats, then the pinned filter
  // to the first of them.
  ASSERT_NO_FATAL_FAILURE(type(app.waitShown("historySearch"), "wiskunde"));
  ASSERT_TRUE(waitRows(kChats / 10)) << rowCount();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("historyPinnedOnly")));
  ASSERT_TRUE(waitRows(1)) << rowCount();
  ASSERT_NE(app.waitShown("historyRow-road-chat-000"), nullptr);
  harness->settle(200);
  harness->screenshot("history-search-and-filter");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("historyClearFilters")));
  ASSERT_TRUE(waitRows(kChats / 10)) << rowCount();

  // Three chats selected in the table go into a project in one move.
  const auto folder = work / "website";
  std::filesystem::create_directories(folder);
  agent::RuntimeStore& store = app->runtime().store();
  const std::string root = store.approveRoot(folder.string());
  const agent::AccountScope scope{user().uid, user().tenant, "production"};
  const auto project = store.saveProject(std::nullopt, "Website", {root}, root, "", scope);
  workspace->reloadProjects();
  ASSERT_NO_FATAL_FAILURE(clickRow("road-chat-010"));
  ASSERT_NO_FATAL_FAILURE(clickRow("road-chat-020", Qt::ControlModifier));
  ASSERT_NO_FATAL_FAILURE(clickRow("road-chat-030", Qt::ControlModifier));
  EXPECT_EQ(shownModel->selection().size(), 3u);
  ASSERT_NE(app.waitShown("historySelectedCount"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("historyBulkMove")));
  harness->settle(200);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QString::fromStdString("historyMoveTo-" + project.id))));
  harness->settle(100);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->projects().empty() && workspace->projects()[0].chatIds.size() == 3; }, 5000));
  shownModel->setPlaceName(QString::fromStdString("project:" + project.id));
  ASSERT_TRUE(waitRows(3));
  harness->settle(200);
  harness->screenshot("history-moved-to-project");
  {
    // With the project's move button shown, every action of the toolbar
    // stays inside a window of common size.
    const QSize before = harness->window()->size();
    harness->window()->resize(1280, 860);
    harness->settle(300);
    const qreal right = harness->window()->width();
    for (const char* name : {"historyBulkArchive", "historyBulkMove", "historyBulkExport", "historyBulkDelete"}) {
      QQuickItem* button = app.waitShown(name);
      ASSERT_NE(button, nullptr) << name;
      EXPECT_LE(button->mapToScene(QPointF(button->width(), 0)).x(), right + 0.5) << name;
    }
    harness->screenshot("history-with-project-1280");
    harness->window()->resize(before);
    harness->settle(200);
  }

  // The same three archived from the toolbar leave the active view.
  ASSERT_TRUE(archive->isEnabled());
  EXPECT_NE(drawnIn(archive).first, offColours.first) << "the label of a button that can be pressed";
  EXPECT_NE(drawnIn(archive).second, offColours.second) << "the face of a button that can be pressed";
  EXPECT_NE(drawnIn(archive).second, QColor(Qt::white)) << "a button's face shows on a white sheet";
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("historyBulkArchive")));
  ASSERT_TRUE(waitRows(0)) << rowCount();
  ASSERT_NE(app.waitShown("historyEmpty"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("historyScopeArchived")));
  ASSERT_TRUE(waitRows(3)) << rowCount();
  EXPECT_TRUE(shownModel->error().isEmpty()) << shownModel->error().toStdString();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("historyScopeActive")));
  shownModel->setPlaceName("all");
  shownModel->setSearch("");
  ASSERT_TRUE(waitRows(kChats - 3)) << rowCount();

  // The first chat exported as PDF: the sheet, the function, the download.
  shownModel->setSearch("road-chat-000");
  ASSERT_TRUE(waitRows(1)) << rowCount();
  ASSERT_NO_FATAL_FAILURE(clickRow("road-chat-000"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("historyBulkExport")));
  harness->settle(200);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("historyExportAs-pdf")));
  ASSERT_NE(app.waitShown("exportIncludeHeaders"), nullptr);
  harness->settle(200);
  harness->screenshot("history-export-sheet");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("exportConfirm")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownModel->exportedFile().has_value(); }, 20000)) << shownModel->error().toStdString();
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0].string("exportNaar"), "pdf");
    EXPECT_EQ(payloads[0].string("locale"), user().tenant);
    ASSERT_NE(payloads[0].member("chatberichten"), nullptr);
    EXPECT_EQ(payloads[0].member("chatberichten")->arrayValue()->size(), 2u);
  }
  // The save panel's answer (the platform's dialog is not driven here).
  const auto chosen = temp.path() / "chosen.pdf";
  std::ofstream(chosen) << "an older file";
  shownModel->saveExport(QUrl::fromLocalFile(QString::fromStdString(chosen.string())));
  EXPECT_EQ(corvane::testing::readFile(chosen), kExportedBytes);
  EXPECT_TRUE(shownModel->error().isEmpty()) << shownModel->error().toStdString();
}

// A chat's export that this backend cannot make is said in the app's own
// words, never the backend's text.
TEST_F(HistoryRoadTest, AFailedExportIsSaidInTheAppsOwnWords) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1400, 900}));
  seedChats();
  local().localFunctions().unregisterHandler("exporteerChatBerichten");
  local().localFunctions().unregisterHandler("backendFiles");
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-history")));
  ASSERT_NE(app.waitShown("historyScreen"), nullptr);
  history::HistoryModel* const shownModel = model();
  ASSERT_NE(shownModel, nullptr);
  shownModel->setSearch("road-chat-000");
  ASSERT_TRUE(waitRows(1)) << rowCount();
  // One chat is counted in the singular.
  QQuickItem* count = app.waitShown("historyChatCount");
  ASSERT_NE(count, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return count->property("text").toString() == QStringLiteral("1 chat"); }, 5000))
      << count->property("text").toString().toStdString();
  ASSERT_NO_FATAL_FAILURE(clickRow("road-chat-000"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("historyBulkExport")));
  harness->settle(200);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("historyExportAs-word")));
  harness->settle(200);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("exportConfirm")));
  QQuickItem* said = app.waitShown("historyErrorText");
  ASSERT_NE(said, nullptr);
  const QString text = said->property("text").toString();
  EXPECT_TRUE(text.startsWith(QString::fromStdString(workspace->texts().text("DOCUMENT_EXPORT.ERROR")))) << text.toStdString();
  // The reason stands on its own line under the export error.
  EXPECT_TRUE(text == QString::fromStdString(workspace->texts().text("DOCUMENT_EXPORT.ERROR")) ||
              text.startsWith(QString::fromStdString(workspace->texts().text("DOCUMENT_EXPORT.ERROR")) + "\n"))
      << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("callable"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("exporteer"))) << text.toStdString();
  EXPECT_FALSE(shownModel->exportedFile().has_value());
  harness->settle(200);
  harness->screenshot("history-export-failed");
}

// The no-results state offers to clear the filters only when a filter is
// on, and clearing them keeps the search text.
TEST_F(HistoryRoadTest, TheNoResultsStateClearsOnlyFiltersAndKeepsTheSearch) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1400, 900}));
  seedChats();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-history")));
  ASSERT_NE(app.waitShown("historyScreen"), nullptr);
  history::HistoryModel* const shownModel = model();
  ASSERT_NE(shownModel, nullptr);
  ASSERT_TRUE(waitRows(kChats)) << rowCount();
  // Only cloud chats: the offline filter is not offered.
  EXPECT_EQ(app.shown("historyOfflineOnly"), nullptr);

  // A search alone that finds nothing: no action.
  ASSERT_NO_FATAL_FAILURE(type(app.waitShown("historySearch"), "xyz"));
  ASSERT_TRUE(waitRows(0)) << rowCount();
  ASSERT_NE(app.waitShown("historyEmpty"), nullptr);
  EXPECT_EQ(app.waitShown("historyEmptyTitle")->property("text").toString(), shownModel->text("HISTORY.NO_RESULTS.TITLE"));
  EXPECT_EQ(app.waitShown("historyEmptyMessage")->property("text").toString(), shownModel->text("HISTORY.NO_RESULTS.MESSAGE"));
  harness->settle(100);
  EXPECT_EQ(app.shown("historyEmptyAction"), nullptr);

  // A search that finds an unpinned chat, and the pinned filter on: the
  // action clears the filter, the search stays and finds the chat again.
  shownModel->setSearch("");
  ASSERT_TRUE(waitRows(kChats)) << rowCount();
  ASSERT_NO_FATAL_FAILURE(type(app.waitShown("historySearch"), "road-chat-010"));
  ASSERT_TRUE(waitRows(1)) << rowCount();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("historyPinnedOnly")));
  ASSERT_TRUE(waitRows(0)) << rowCount();
  QQuickItem* const action = app.waitShown("historyEmptyAction");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->property("text").toString(), shownModel->text("COMMON.CLEAR_FILTER"));
  harness->settle(100);
  harness->screenshot("history-no-results-with-filter");
  ASSERT_NO_FATAL_FAILURE(app.click(action));
  ASSERT_TRUE(waitRows(1)) << rowCount();
  EXPECT_FALSE(shownModel->hasActiveFilters());
  EXPECT_EQ(shownModel->search(), "road-chat-010");
}

// The toolbar's archive button restores a selection of archived chats and
// archives any other; it reads accordingly.
TEST_F(HistoryRoadTest, TheArchiveButtonRestoresWhatIsAllArchived) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1400, 900}));
  seedChats();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-history")));
  ASSERT_NE(app.waitShown("historyScreen"), nullptr);
  history::HistoryModel* const shownModel = model();
  ASSERT_NE(shownModel, nullptr);
  ASSERT_TRUE(waitRows(kChats)) << rowCount();
  QQuickItem* const button = app.waitShown("historyBulkArchive");
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isEnabled());

  ASSERT_NO_FATAL_FAILURE(type(app.waitShown("historySearch"), "road-chat-010"));
  ASSERT_TRUE(waitRows(1)) << rowCount();
  ASSERT_NO_FATAL_FAILURE(clickRow("road-chat-010"));
  EXPECT_EQ(button->property("text").toString(), shownModel->text("DESKTOP_PROJECTS.HISTORY.ARCHIVE"));
  ASSERT_NO_FATAL_FAILURE(app.click(button));
  ASSERT_TRUE(waitRows(0)) << rowCount();

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("historyScopeArchived")));
  ASSERT_TRUE(waitRows(1)) << rowCount();
  ASSERT_NO_FATAL_FAILURE(clickRow("road-chat-010"));
  EXPECT_EQ(button->property("text").toString(), shownModel->text("DESKTOP_PROJECTS.HISTORY.RESTORE"));
  ASSERT_NO_FATAL_FAILURE(app.click(button));
  ASSERT_TRUE(waitRows(0)) << rowCount();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("historyScopeActive")));
  ASSERT_TRUE(waitRows(1)) << rowCount();
  EXPECT_TRUE(shownModel->error().isEmpty()) << shownModel->error().toStdString();
}

// Delete, which draws its label in the danger colour, looks unavailable
// while nothing is selected: the label takes the unavailable colour, and
// the danger colour again once a chat is selected.
TEST_F(HistoryRoadTest, DeleteLooksUnavailableWhileNothingIsSelected) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1400, 900}));
  seedChats();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-history")));
  ASSERT_NE(app.waitShown("historyScreen"), nullptr);
  ASSERT_TRUE(waitRows(kChats)) << rowCount();
  QQuickItem* const button = app.waitShown("historyBulkDelete");
  ASSERT_NE(button, nullptr);
  const auto labelColor = [&] { return button->property("contentItem").value<QQuickItem*>()->property("color").value<QColor>(); };
  // The theme's danger colour, as a view reads it.
  QQmlComponent probe(&app.harness->engine());
  probe.setData("import QtQuick\nimport Corvane.Ui\nQtObject { property color c: Theme.danger }", QUrl());
  std::unique_ptr<QObject> reading(probe.create());
  ASSERT_NE(reading, nullptr) << probe.errorString().toStdString();
  const auto danger = [&] { return reading->property("c").value<QColor>(); };
  EXPECT_FALSE(button->isEnabled());
  EXPECT_NE(labelColor(), danger());
  ASSERT_NO_FATAL_FAILURE(type(app.waitShown("historySearch"), "road-chat-010"));
  ASSERT_TRUE(waitRows(1)) << rowCount();
  ASSERT_NO_FATAL_FAILURE(clickRow("road-chat-010"));
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(labelColor(), danger());
}

class GermanHistoryRoadTest : public HistoryRoadTest {
 protected:
  GermanHistoryRoadTest() : HistoryRoadTest("de") {}
};

// A German user's history: at a wide window every column's label shows
// whole; narrowed to 950 px, a label longer than its column ("Zuletzt
// geändert") ends in an ellipsis inside its column and shows whole in its
// tooltip, with the sort arrow still beside it.
TEST_F(GermanHistoryRoadTest, AColumnLabelLongerThanItsColumnShowsWholeInItsTooltip) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {1400, 900}));
  ASSERT_EQ(app->l10n().language(), "de");
  seedChats();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-history")));
  ASSERT_NE(app.waitShown("historyScreen"), nullptr);
  ASSERT_TRUE(waitRows(kChats)) << rowCount();
  const QStringList keys{"title", "place", "model", "assistant", "created", "modified", "expires"};
  const auto label = [&](const QString& key) { return app.waitShown("historyColumnLabel-" + key); };
  ASSERT_NE(label("modified"), nullptr);
  EXPECT_EQ(label("modified")->property("text").toString(), QString::fromUtf8("Zuletzt ge\u00e4ndert"));
  for (const QString& key : keys) {
    ASSERT_NE(label(key), nullptr) << key.toStdString();
    EXPECT_FALSE(label(key)->property("truncated").toBool()) << key.toStdString() << " is cut at 1400 px";
    app.expectInside("historyColumnLabel-" + key, app.waitShown("historyColumn-" + key));
  }

  harness->window()->resize(950, 900);
  harness->settle(300);
  for (const QString& key : keys) app.expectInside("historyColumnLabel-" + key, app.waitShown("historyColumn-" + key));
  QQuickItem* const modified = label("modified");
  ASSERT_TRUE(modified->property("truncated").toBool()) << "fits at 950 px: nothing to show in a tooltip";
  harness->screenshot("history-german-narrow");
  QQuickItem* const column = app.waitShown("historyColumn-modified");
  // A popup's text showing `text` whole, over the window.
  const auto tooltip = [&](const QString& text) {
    QQuickItem* top = harness->window()->contentItem();
    while (top->parentItem() != nullptr) top = top->parentItem();
    return testing::findItemBelow(top, [&](QQuickItem* item) {
      for (QQuickItem* up = item->parentItem(); up != nullptr; up = up->parentItem())
        if (up->inherits("QQuickOverlay")) return item->isVisible() && item->property("text").toString() == text;
      return false;
    });
  };
  const auto hover = [&](QQuickItem* item) {
    QTest::mouseMove(harness->window(), QPoint(5, 5));
    harness->settle(50);
    QTest::mouseMove(harness->window(), item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
  };
  hover(column);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tooltip(modified->property("text").toString()) != nullptr; }, 5000))
      << "no tooltip with the whole label";
  harness->screenshot("history-german-column-tooltip");
  // A date cut in its cell shows whole in the cell's tooltip too.
  QQuickItem* const row = app.waitShown("historyRow-road-chat-199");
  ASSERT_NE(row, nullptr);
  QQuickItem* const cell = testing::findItemBelow(row, [](QQuickItem* item) { return item->objectName() == "historyCell-modified"; });
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(cell->property("truncated").toBool()) << cell->property("text").toString().toStdString() << " fits";
  hover(cell);
  EXPECT_TRUE(QTest::qWaitFor([&] { return tooltip(cell->property("text").toString()) != nullptr; }, 5000))
      << "no tooltip with the whole date " << cell->property("text").toString().toStdString();
  QTest::mouseMove(harness->window(), QPoint(5, 5));
  // Sorted by it, the arrow shows beside the shortened label.
  ASSERT_NO_FATAL_FAILURE(app.click(column));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model()->property("sortKey").toString() == "modified"; }, 5000));
  app.expectInside("historyColumnLabel-modified", column);
}

}  // namespace
}  // namespace corvane::app
