// The sidebar's views in the window's workspace view over a real workspace
// on the embedded local backend: the row menu with its rename and delete
// dialogs, the run badge, the footer's menus and the logbook sheet. Every
// binding and handler of the views runs against the real models; a view
// reading what a model lacks fails the test.
#include "corvane/backend/local_backend.h"
#include "../../workspace/tests/workspace_fixture.h"

#include <algorithm>
#include <filesystem>

#include <QQmlEngine>
#include <QQuickItem>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "corvane/backend/write_batch.h"
#include "lessons/qml_registration.h"
#include "sidebar/qml_registration.h"
#include "sidebar/sidebar_hub.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"

// The registration function that Qt's build tools generate for the QML module Corvane.Workspace.
// It is declared by hand, and at global scope, because the generated function sits outside every
// namespace; inside corvane::sidebar the name would refer to a different function.
void qml_register_types_Corvane_Workspace();

namespace corvane::sidebar {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using workspace::Destination;
using workspace::fixtures::kWaitMs;

// Seeds one project, four chats and the hub's services before each test. The model and the window
// come later, in load(), so a test can still add records of its own that the model then finds at
// its start.
class SidebarViewTest : public workspace::fixtures::WorkspaceFixture {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path() / "Website");
    site = (dir.path() / "Website").string();
    store->approveRoot(site);
    runtime->reloadRoots();
    // The project is saved first because its id is what the next line files a chat under. Only
    // pws-1 goes into it; the three site chats stay outside a project.
    const auto project = store->saveProject(std::nullopt, "Profielwerkstuk", {site}, site, "", {"u1", "school-a", "production"});
    store->setProject(project.id, "pws-1", {"u1", "school-a", "production"});
    // load() waits for exactly as many cloud chats as this list has, so a chat added or removed
    // here needs the count there changed too.
    for (const auto& [id, title] : std::vector<std::pair<std::string, std::string>>{
             {"pws-1", "Bronnen voor de Gouden Eeuw"},
             {"site-1", "Navigatiebalk netjes maken"},
             {"site-2", "Contactformulier controleren"},
             {"site-3", "Wiskunde B huiswerk"}}) {
      // Each chat gets its own moment on the test clock: pws-1 five minutes after the start,
      // site-1 ten, site-2 fifteen and site-3 twenty. Without the step all four would be made at
      // the same moment.
      clock.advance(std::chrono::minutes(5));
      cloudChat(id, {{"titel", title}});
    }
    auto& chats = records().database("chats");
    // One message that refers to site-3, so the delete test can check that deleting a chat marks
    // its messages along with the chat record itself.
    records().create("chatberichten", "site-3-m0",
                     {{"chat", DocumentValue(backend::DocumentReference{chats.name(), "chats/site-3"})}, {"prompt", "hoi"}});
    SidebarServices services;
    services.email = "anna@example.org";
    services.displayName = "Anna de Vries";
    services.tenantTitle = "Het Lyceum";
    services.version = "3.1.0";
    services.languages = [] {
      return std::vector<std::pair<std::string, std::string>>{{"nl", "Nederlands"}, {"en", "English"}};
    };
    services.language = [] { return std::string("en"); };
    // Addresses are recorded instead of opened, so a test can count them. The lambda holds this
    // fixture while the hub is shared by the whole process, which is why TearDown has to replace
    // the services.
    services.openAddress = [this](const std::string& address) { opened.push_back(address); };
    SidebarHub::shared().setServices(services);
  }

  void TearDown() override {
    // The views go first, while the services and the model they are bound to still exist; only
    // then is the hub emptied for the next test.
    harness.reset();
    SidebarHub::shared().setServices({});
  }

  // Makes the model, waits for its chats and shows the workspace view with it. An ASSERT in here
  // returns from load() alone, so tests call it inside ASSERT_NO_FATAL_FAILURE to stop as well.
  void load() {
    model = makeModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->chats()->cloudChats().size() == 4; }, kWaitMs));
    harness = std::make_unique<app::testing::ViewHarness>();
    // QML types are registered for the process, not for an engine, so a static initialiser runs
    // this once however many tests call load(). The two calls below take the engine, which is new
    // for each harness, and so run each time.
    static const bool registered = [] {
      qml_register_types_Corvane_Workspace();
      return true;
    }();
    (void)registered;
    registerSidebarQml(harness->engine());
    // The sidebar places a student's lessons section.
    lessons::registerLessonsQml(harness->engine());
    // The view gets a plain pointer and the fixture keeps ownership, so the model has to outlive
    // the harness. The view's own load errors are joined into the failure message.
    ASSERT_NE(harness->load(QUrl("qrc:/Corvane/Workspace/WorkspaceView.qml"),
                            {{"workspace", QVariant::fromValue(static_cast<QObject*>(model.get()))}}, {1100, 720}),
              nullptr)
        << harness->errors().join("\n").toStdString();
    harness->settle();
  }

  // Finds a view's item by object name and waits until it is visible. The name is looked up anew
  // on each poll, because menus and dialogs may make their items only after a click. When the wait
  // runs out the result is that of the last look: null if nothing had the name, otherwise the item
  // even if it is still hidden.
  QQuickItem* item(const QString& name) {
    QQuickItem* found = nullptr;
    (void)QTest::qWaitFor([&] {
      found = qobject_cast<QQuickItem*>(harness->find(name));
      return found != nullptr && found->isVisible();
    }, kWaitMs);
    return found;
  }

  void click(const QString& name, Qt::MouseButton button = Qt::LeftButton) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    // The window wants scene coordinates, so the item's centre is mapped first: an item of 200 by
    // 40 is pressed at its own point (100, 20), wherever it is placed in the window.
    QTest::mouseClick(harness->window(), button, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    harness->settle(100);
  }

  // Reads a record's status straight from the database, past the model. The record and its
  // _fl_meta_ status must exist, since nothing is checked on the way. The delete test needs this
  // because the model drops a deleted chat while its record stays.
  std::string status(const std::string& path) {
    return *records().database("chats").get(backend::DocumentPath(path)).data->at("_fl_meta_").mapValue()->at("status").stringValue();
  }

  app::testing::ViewFaultWatch faultWatch;
  std::string site;
  std::vector<std::string> opened;
  // Declared before the harness, so it is also destroyed after it: members go in reverse order,
  // and the views never outlive their model.
  std::unique_ptr<workspace::WorkspaceModel> model;
  std::unique_ptr<app::testing::ViewHarness> harness;
};

TEST_F(SidebarViewTest, TheRowMenuRenamesAndDeletesThroughItsDialogsAndARunShowsItsBadge) {
  app::testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(load());
  ASSERT_NE(item("chat-pws-1"), nullptr);
  EXPECT_NE(item("productHeader"), nullptr);
  EXPECT_EQ(harness->find("productHeader")->property("text").toString(), "Velmora");

  // A run of site-1: its row carries the badge while it runs.
  model->tracker().start("site-1", "m1", std::nullopt);
  QQuickItem* badge = nullptr;
  // The row is looked up on each poll rather than kept, since the list may make it anew when the
  // run starts. A badge that exists but is not yet active keeps the wait going.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* row = qobject_cast<QQuickItem*>(harness->find("chat-site-1"));
    badge = row != nullptr ? row->findChild<QQuickItem*>("runMark") : nullptr;
    return badge != nullptr && badge->property("active").toBool();
  }, kWaitMs));
  harness->settle(200);
  harness->screenshot("sidebar-view-running-chat");

  // Rename: the field starts with the title; the record takes the trimmed text.
  click("chat-site-2", Qt::RightButton);
  ASSERT_NE(item("pinChat-site-2"), nullptr);
  click("renameChat-site-2");
  QQuickItem* field = item("renameField");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->property("text").toString(), "Contactformulier controleren");
  field->forceActiveFocus();
  // Select-all makes the typed text replace the old title instead of adding to it. The spaces
  // around the word are typed on purpose: " Formulier " has to arrive as "Formulier".
  QTest::keyClick(harness->window(), Qt::Key_A, Qt::ControlModifier);
  for (const char c : std::string(" Formulier ")) QTest::keyClick(harness->window(), c);
  harness->settle(50);
  click("renameSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->chats()->chat("site-2")->titel == "Formulier"; }, kWaitMs));
  EXPECT_FALSE(field->isVisible()) << "the dialog closed";

  // Cancelling the rename changes nothing.
  click("chat-site-2", Qt::RightButton);
  click("renameChat-site-2");
  click("renameCancel");
  EXPECT_FALSE(model->chats()->chat("site-2")->titel.empty());
  EXPECT_EQ(model->chats()->chat("site-2")->titel, "Formulier");

  // Delete the open chat after the confirmation: the start view shows.
  click("chat-site-3");
  // The chat must be the open one before it is deleted; otherwise ending on the start view would
  // not show that the deletion led there.
  ASSERT_EQ(model->destination(), Destination::chat("site-3"));
  click("chat-site-3", Qt::RightButton);
  click("removeChat-site-3");
  ASSERT_NE(item("deleteMessage"), nullptr);
  EXPECT_TRUE(harness->find("deleteMessage")->property("text").toString().contains("Wiskunde B huiswerk"));
  click("deleteConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->chats()->chat("site-3"); }, kWaitMs));
  // Deleting keeps both records and sets their status to "review"; the message follows its chat
  // although only the chat was chosen.
  EXPECT_EQ(status("chats/site-3"), "review");
  EXPECT_EQ(status("chatberichten/site-3-m0"), "review");
  EXPECT_EQ(model->destination(), Destination::of(Destination::Kind::start));
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

// Closed mode answers after the window shows: the destinations it opens join
// the others in the model's order, the entries already there stay the same
// items, and a new entry takes a click.
TEST_F(SidebarViewTest, TheDestinationsClosedModeOpensJoinTheEntriesThatStay) {
  ASSERT_NO_FATAL_FAILURE(load());
  // The navigation entries as the user sees them. Hidden children and those without the nav-
  // prefix are left out, and sorting by y gives the order on screen, which the order of childItems
  // need not match.
  const auto entries = [&] {
    std::vector<QQuickItem*> shown;
    auto* column = qobject_cast<QQuickItem*>(harness->find("navigationEntries"));
    if (column == nullptr) return shown;
    for (QQuickItem* child : column->childItems())
      if (child->objectName().startsWith("nav-") && child->isVisible()) shown.push_back(child);
    std::sort(shown.begin(), shown.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    return shown;
  };
  const auto names = [&] {
    QStringList out;
    for (QQuickItem* entry : entries()) out << entry->objectName();
    return out;
  };
  // Built from the model's own list at each call, so the same comparison holds before and after
  // the restrictions change.
  const auto expected = [&] {
    QStringList out;
    for (const QVariant& entry : model->navigationList()) out << "nav-" + entry.toMap().value("destination").toString();
    return out;
  };
  ASSERT_EQ(names(), expected());
  ASSERT_FALSE(names().contains("nav-assistants"));
  // A QPointer turns null when its item is destroyed, which is how the loop below tells an entry
  // that stayed from one that was made again under the same name.
  std::vector<QPointer<QQuickItem>> before;
  for (QQuickItem* entry : entries()) before.emplace_back(entry);
  ASSERT_FALSE(before.empty());

  model->closedMode()->setRestrictions(
      {.transcription = true, .fileUpload = true, .assistants = true, .support = true, .deniedTools = {}});
  harness->settle(100);
  EXPECT_EQ(names(), expected());
  ASSERT_TRUE(names().contains("nav-assistants"));
  for (const auto& entry : before) {
    ASSERT_FALSE(entry.isNull()) << "an entry that stays is not made anew";
    EXPECT_TRUE(entry->isVisible()) << entry->objectName().toStdString();
  }

  // The spy has to exist before the click to count it. The signal is named as a string because
  // item() returns a plain QQuickItem, which has no clicked signal at compile time.
  QSignalSpy pressed(item("nav-assistants"), SIGNAL(clicked()));
  click("nav-assistants");
  EXPECT_EQ(pressed.count(), 1);
}

TEST_F(SidebarViewTest, TheFooterMenusAndTheLogbookSheetOpenAndAct) {
  app::testing::WarningCollector warnings;
  // A record of the user's logbook, ten minutes old.
  const DocumentData meta{{"env", DocumentValue("production")},
                          {"locale", DocumentValue("school-a")},
                          {"schema", DocumentValue("logboeken")},
                          {"createdBy", DocumentValue("u1")},
                          {"createdDate", DocumentValue(backend::Timestamp::fromTimePoint(clock.now() - std::chrono::minutes(10)))}};
  // Committed before load(), so the record is already there when the model and the sheet first ask
  // for the logbook.
  local->database("school-a").commit(backend::WriteBatch().set(
      backend::DocumentPath("logboeken/log-1"),
      DocumentData{{"bericht", DocumentValue("Samenvatting van het document gemaakt")},
                   {"functieNaam", DocumentValue("tekstExtractieEnSamenvattingUitDocument")},
                   {"error", DocumentValue("De tekst kon niet worden gelezen")},
                   {"_fl_meta_", DocumentValue(meta)}}));
  ASSERT_NO_FATAL_FAILURE(load());

  click("profileMenuButton");
  ASSERT_NE(item("profileEmail"), nullptr);
  EXPECT_EQ(harness->find("profileEmail")->property("text").toString(), "anna@example.org");
  EXPECT_EQ(harness->find("profileVersion")->property("text").toString(), "Version 3.1.0");
  harness->settle(200);
  harness->screenshot("sidebar-view-profile-menu");
  click("profilePreferences");

  click("helpMenuButton");
  ASSERT_NE(item("help-manual"), nullptr);
  EXPECT_EQ(harness->find("help-support"), nullptr) << "support is not known to be allowed";
  click("help-manual");
  EXPECT_EQ(opened.size(), 1u);
  click("helpMenuButton");
  click("help-logbook");
  ASSERT_TRUE(model->showsLogbook());
  ASSERT_NE(item("logbookEntry-log-1"), nullptr);
  click("logbookEntry-log-1");
  ASSERT_NE(item("logbookError"), nullptr);
  EXPECT_EQ(harness->find("logbookError")->property("text").toString(), "De tekst kon niet worden gelezen");
  harness->settle(200);
  harness->screenshot("sidebar-view-logbook-sheet");
  click("logbookClose");
  EXPECT_FALSE(model->showsLogbook());
  // The model's flag drops at the click, but the sheet's item may last a little longer, so its
  // disappearance is waited for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return harness->find("logbookSheet") == nullptr; }, kWaitMs));
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::sidebar
