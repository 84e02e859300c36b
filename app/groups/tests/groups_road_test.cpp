// The groups screen on the window's road, offscreen: the embedded backend
// with seeded home-group and lesson-group records and the group callables
// scripted in its handler registry, the road teacher signed in, the
// dashboard listing both kinds of group, a lesson group saved from the
// editor, the group page's student history sheet showing a student's chats,
// and its access tab starting, extending and stopping temporary access and
// its policy tab saving the teacher's policy.
#include <gtest/gtest.h>

#include <mutex>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include "corvane/backend/document_path.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "settings/settings_host.h"
#include "settings/settings_model.h"
#include "shell/corvane_application.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"
#define emit
#include "groups/group_detail_model.h"
#include "groups/groups_model.h"
#include "groups/student_history.h"
#include "groups/lesson_group_editor_model.h"
#include "workspace/workspace_model.h"
#undef emit

namespace corvane::app {
namespace {

using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using core::JSONValue;

constexpr const char* kTenant = "lokaal";

DocumentValue::Map meta(const std::string& schema, const std::string& createdBy) {
  return {{"locale", kTenant}, {"env", "production"}, {"schema", schema}, {"status", "publish"}, {"createdBy", createdBy}};
}

// A record of Ada's account made `minutes` after a fixed moment.
DocumentValue::Map chatMeta(const std::string& schema, int minutes) {
  DocumentValue::Map map = meta(schema, "acc-ada");
  map["createdDate"] = backend::Timestamp::fromTimePoint(std::chrono::system_clock::time_point(std::chrono::seconds(1'760'000'000)) +
                                                         std::chrono::minutes(minutes));
  return map;
}

// The expiry of a session started now, as the backend writes it.
std::string inTwentyFiveMinutes() {
  const auto end = std::chrono::system_clock::now() + std::chrono::minutes(25);
  return backend::Timestamp::fromTimePoint(end).rfc3339();
}

class GroupsRoadTest : public ::testing::Test {
 protected:
  GroupsRoadTest() {
    testing::addLocalModelRoutes(model);
    app.chooseWorkFolder(temp.path() / "work");
  }

  backend::LocalBackend& local() { return app.local(); }

  // The teacher's records: permissions for lesson groups, a home group with
  // students, two lesson groups, and the callables of the group page.
  void seed(const std::string& uid) {
    local().database(kTenant).commit(backend::WriteBatch().setMerge(
        DocumentPath("permissies/standaard"),
        {{"tenant", DocumentValue::Map{{"lesgroepen", DocumentValue::Map{{"create", DocumentValue::Map{{"eigenRecords", true}}},
                                                                         {"update", DocumentValue::Map{{"eigenRecords", true}}},
                                                                         {"delete", DocumentValue::Map{{"eigenRecords", true}}}}}}},
         {"inzage", DocumentValue::Map{{"geschiedenisLeerling", true}}}}));
    auto& db = local().database(kTenant);
    const DocumentReference school{db.name(), "scholen/lokale-school"};
    const DocumentReference teacher{db.name(), "medewerkers/" + uid};
    backend::WriteBatch batch;
    batch.setMerge(DocumentPath("medewerkers/" + uid), {{"alleVestigingen", DocumentValue::Array{DocumentValue(school)}},
                                                         {"voornaam", "Anna"}, {"achternaam", "de Vries"}});
    for (const auto& [id, first, last] : {std::tuple{"s1", "Ada", "Jansen"}, {"s2", "Bram", "de Boer"}, {"s3", "Cas", "Visser"}}) {
      batch.set(DocumentPath(std::string("leerlingen/") + id),
                {{"_fl_meta_", meta("leerlingen", "beheer")}, {"voornaam", first}, {"achternaam", last},
                 {"email", std::string(first) + "@school.example"}, {"heeftAccount", true},
                 {"stamgroep", DocumentValue(DocumentReference{db.name(), "groepen/medewerkers"})}});
    }
    batch.set(DocumentPath("lesgroepen/engels-3a"),
              {{"_fl_meta_", meta("lesgroepen", uid)}, {"naam", "Engels 3A"}, {"order", 1}, {"schooljaar", "2025/2026"},
               {"inlogcode", false}, {"school", DocumentValue(school)},
               {"leerlingen", DocumentValue::Array{DocumentValue(DocumentReference{db.name(), "leerlingen/s1"}),
                                                   DocumentValue(DocumentReference{db.name(), "leerlingen/s2"})}},
               {"medewerkers", DocumentValue::Array{DocumentValue(teacher)}}});
    batch.set(DocumentPath("lesgroepen/toets-code"),
              {{"_fl_meta_", meta("lesgroepen", uid)}, {"naam", "Toets met code"}, {"order", 2},
               {"school", DocumentValue(school)}, {"medewerkers", DocumentValue::Array{DocumentValue(teacher)}}});
    // Ada's account and two of her chats, the newer one with two messages.
    batch.set(DocumentPath("chats/hist-old"), {{"_fl_meta_", chatMeta("chats", 1)}, {"titel", "Spreekbeurt"}});
    batch.set(DocumentPath("chats/hist-new"), {{"_fl_meta_", chatMeta("chats", 2)}, {"titel", "Breuken oefenen"}});
    const DocumentReference chat{db.name(), "chats/hist-new"};
    batch.set(DocumentPath("chatberichten/hm1"), {{"_fl_meta_", chatMeta("chatberichten", 3)}, {"chat", DocumentValue(chat)},
                                                  {"prompt", "Wat is de helft van 3/4?"},
                                                  {"response", "De helft van **3/4** is 3/8."}});
    batch.set(DocumentPath("chatberichten/hm2"), {{"_fl_meta_", chatMeta("chatberichten", 4)}, {"chat", DocumentValue(chat)},
                                                  {"prompt", "En van 2/3?"},
                                                  {"response", DocumentValue::Array{"Dat is 1/3.", "Of 2/6."}}});
    // A lesson the teacher shared with the home group.
    batch.set(DocumentPath("lessen/les-breuken"),
              {{"_fl_meta_", meta("lessen", uid)}, {"naam", "Breuken oefenen"},
               {"gedeeldMetGroepen", DocumentValue::Array{DocumentValue(DocumentReference{db.name(), "groepen/medewerkers"})}}});
    db.commit(batch);
    local().database().commit(backend::WriteBatch().set(
        DocumentPath("accounts/acc-ada"),
        {{"_fl_meta_", DocumentValue::Map{{"locale", kTenant}}}, {"email", "ada@school.example"}, {"displayName", "Ada"}}));

    auto& functions = local().localFunctions();
    functions.registerHandler("manageAiAccess", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      const std::string action = data.string("action").value_or("");
      actions.push_back(action);
      if (action == "start" || action == "extend") {
        policy = JSONValue::object(
            {{"availability",
              JSONValue::object({{"activeSession", JSONValue::object({{"enabled", true},
                                                                      {"expiresAt", inTwentyFiveMinutes()},
                                                                      {"restrictions", *data.member("restrictions")}})}})}});
      } else if (action == "stop") {
        policy = JSONValue::object();
      } else if (action == "update-policy") {
        savedPolicy = *data.member("policy");
        return JSONValue::object({{"policy", savedPolicy}});
      }
      return JSONValue::object({{"policy", policy}});
    });
    functions.registerHandler("listAiAlerts", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::parse(R"({"alerts": [{"id": "a1"}, {"id": "a2"}]})");
    });
    functions.registerHandler("listWeeklyAiReports", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::parse(R"({"reports": [{"id": "r1", "periodStart": "2025-03-03T00:00:00Z",
        "periodEnd": "2025-03-09T00:00:00Z", "conversationCount": 42, "guidedConversationCount": 5,
        "activeUserCount": 18, "alertCount": 1, "topics": [{"label": "Breuken"}, {"name": "Procenten"}]}]})");
    });
    // The chat's name carries a picture from elsewhere, which must stay text.
    functions.registerHandler("groupChat", [this](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object(
          {{"groups", JSONValue::array({JSONValue::object({{"id", "c1"}, {"name", chatName()}, {"activity", "debate"},
                                                           {"groupIds", JSONValue::array({"medewerkers"})}})})},
           {"canCreate", true},
           {"availableGroups", JSONValue::array({JSONValue::object({{"id", "medewerkers"}})})}});
    });
    functions.registerHandler("saveLesson", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"success", true}});
    });
  }

  std::string chatName() const { return "Debat over energie <img src=\"" + model.url("/picture.png") + "\">"; }

  QQuickItem* shown(const QString& name, int timeout = 15000) { return app.waitShown(name, timeout); }
  void click(QQuickItem* item) { app.click(item); }
  void screenshot(const QString& name) {
    app.harness->settle(300);
    (void)app.harness->screenshot(name);
  }

  groups::GroupsModel* groupsModel() {
    QQuickItem* host = shown("groupsHost");
    return host == nullptr ? nullptr : qobject_cast<groups::GroupsModel*>(host->property("model").value<QObject*>());
  }

  testing::ViewFaultWatch faultWatch;
  UiThreadPoster poster;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer model;
  // What the scripted handlers record and read, declared before the
  // application: a handler still answering while it closes reaches them.
  std::mutex mutex;
  std::vector<std::string> actions;
  JSONValue policy = JSONValue::object();
  JSONValue savedPolicy = JSONValue::object();
  testing::RoadApp app{temp.path(), model.baseUrl()};
};

TEST_F(GroupsRoadTest, TheDashboardListsGroupsAndTheEditorSavesALessonGroup) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn([this](const std::string& uid) { seed(uid); }, {1280, 900}));
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-groups")));
  ASSERT_NE(shown("groupsDashboard"), nullptr);
  ASSERT_NE(shown("groupRow-groep:medewerkers"), nullptr);
  ASSERT_NE(shown("groupRow-lesgroep:engels-3a"), nullptr);
  ASSERT_NE(shown("groupRow-lesgroep:toets-code"), nullptr);
  groups::GroupsModel* groups = groupsModel();
  ASSERT_NE(groups, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return groups->openAlertCount() == 2; }, 10000));
  screenshot("groups-dashboard");

  ASSERT_NO_FATAL_FAILURE(click(shown("newLessonGroupButton")));
  ASSERT_NE(shown("lessonGroupEditor"), nullptr);
  ASSERT_NO_FATAL_FAILURE(click(shown("purpose-leerlingen")));
  QQuickItem* name = shown("editorName");
  ASSERT_NE(name, nullptr);
  name->forceActiveFocus();
  for (const char* c = "Biologie 2B"; *c != '\0'; ++c) QTest::keyClick(app.harness->window(), *c);
  groups::LessonGroupEditorModel* editor = groups->editor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->loading(); }, 10000));
  ASSERT_FALSE(editor->loadFailed());
  editor->setHomeGroup("medewerkers");
  // The student's box lies below the fold of the sheet's form: it is
  // ticked from the keyboard, as a teacher tabbing through would.
  QQuickItem* box = shown("homeGroupStudent-s3");
  ASSERT_NE(box, nullptr);
  box->forceActiveFocus();
  QTest::keyClick(app.harness->window(), Qt::Key_Space);
  ASSERT_NE(shown("selectedStudent-s3"), nullptr);
  screenshot("groups-lesson-group-editor");
  // Escape and Cancel ask before dropping the typed group; Cancel in the
  // question keeps the editor with it.
  for (const bool escape : {true, false}) {
    if (escape)
      QTest::keyClick(app.harness->window(), Qt::Key_Escape);
    else
      ASSERT_NO_FATAL_FAILURE(click(shown("editorCancel")));
    ASSERT_NE(shown("unsavedChangesMessage", 5000), nullptr) << escape;
    ASSERT_NO_FATAL_FAILURE(click(shown("unsavedChangesCancel")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("unsavedChangesMessage") == nullptr; }, 5000));
    ASSERT_EQ(groups->editor(), editor);
    EXPECT_EQ(editor->name(), "Biologie 2B");
  }
  ASSERT_NO_FATAL_FAILURE(click(shown("editorSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return groups->editor() == nullptr && groups->lessonGroups().size() == 3; }, 10000));
  const auto saved = std::find_if(groups->lessonGroups().begin(), groups->lessonGroups().end(),
                                  [](const groups::GroupEntry& e) { return e.group.name == "Biologie 2B"; });
  ASSERT_NE(saved, groups->lessonGroups().end());
  EXPECT_EQ(saved->group.studentIDs, (std::vector<std::string>{"s3"}));
  ASSERT_NE(shown("groupRow-lesgroep:" + QString::fromStdString(saved->group.id)), nullptr);
  ASSERT_NE(shown("groupsNotice"), nullptr);

  // The teacher's group selection: the school's one home group, followed.
  ASSERT_NO_FATAL_FAILURE(click(shown("selectGroupsButton")));
  QQuickItem* followed = shown("selectGroup-medewerkers");
  ASSERT_NE(followed, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !groups->selectionLoading(); }, 10000));
  EXPECT_EQ(groups->error(), "");
  EXPECT_TRUE(followed->property("checked").toBool());
  screenshot("groups-selection");
  ASSERT_NO_FATAL_FAILURE(click(shown("groupSelectionClose")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !groups->selectingGroups(); }, 5000));
}

// At a narrow window the dashboard fits: its toolbar's buttons show their
// symbols (their texts as tooltips) and the prompt for a group lies inside.
// A language chosen in the settings window's General tab rebuilds the main
// window, which would drop the group's unsaved policy: the main window
// asks first, as the profile menu's switch does. Cancel keeps the language
// and the change; switching anyway changes the language and stores it.
TEST_F(GroupsRoadTest, ALanguageChosenInTheSettingsWindowAsksAboutTheUnsavedPolicyFirst) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn([this](const std::string& uid) { seed(uid); }, {1280, 900}));
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-groups")));
  ASSERT_NO_FATAL_FAILURE(click(shown("groupRow-groep:medewerkers")));
  groups::GroupsModel* groups = groupsModel();
  ASSERT_NE(groups, nullptr);
  groups::GroupDetailModel* page = groups->detail();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->loading(); }, 30000));
  ASSERT_NO_FATAL_FAILURE(click(shown("groupTab-policy")));
  ASSERT_NO_FATAL_FAILURE(click(shown("policySwitch-blockAccess")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->policyUnsaved(); }, 5000));
  const std::string language = app->l10n().language();
  ASSERT_NE(language, "de");

  // The settings window, made in the main window's engine as the
  // application makes it, on its General tab.
  QQmlComponent component(&app.harness->engine(), QUrl(QStringLiteral("qrc:/Corvane/Shell/SettingsWindow.qml")));
  std::unique_ptr<QQuickWindow> settingsWindow(qobject_cast<QQuickWindow*>(
      component.createWithInitialProperties({{QStringLiteral("app"), QVariant::fromValue(static_cast<QObject*>(app.get()))}})));
  ASSERT_NE(settingsWindow, nullptr) << component.errorString().toStdString();
  QQuickWindow* window = settingsWindow.get();
  window->resize(760, 1100);
  window->show();
  const auto inSettings = [&](const std::function<bool(QQuickItem*)>& match) -> QQuickItem* {
    QQuickItem* found = nullptr;
    (void)QTest::qWaitFor(
        [&] { return (found = testing::findItemBelow(window->contentItem(), match)) != nullptr; }, 5000);
    return found;
  };
  const auto named = [&](const char* name) {
    return inSettings([name](QQuickItem* i) { return i->isVisible() && i->objectName() == QLatin1String(name); });
  };
  const auto clickInSettings = [&](QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    (void)QQuickTest::qWaitForPolish(window, 5000);
    QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
  };
  ASSERT_NE(named("settingsView"), nullptr);
  QTest::qWait(300);  // the tab bar lays its buttons out
  ASSERT_NO_FATAL_FAILURE(clickInSettings(named("settingsTab_general")));
  ASSERT_NE(named("generalTab"), nullptr);
  const auto chooseGerman = [&] {
    ASSERT_NO_FATAL_FAILURE(clickInSettings(named("languageChoice")));
    QQuickItem* german = inSettings([](QQuickItem* i) {
      return i->isVisible() && i->inherits("QQuickItemDelegate") && i->property("text").toString() == "Deutsch";
    });
    ASSERT_NE(german, nullptr);
    QTest::qWait(200);  // the list has opened
    ASSERT_NO_FATAL_FAILURE(clickInSettings(german));
  };

  // The question shows over the main window; Cancel keeps both.
  ASSERT_NO_FATAL_FAILURE(chooseGerman());
  ASSERT_NE(shown("unsavedChangesMessage", 5000), nullptr);
  screenshot("settings-language-asks-about-unsaved-policy");
  ASSERT_NO_FATAL_FAILURE(click(shown("unsavedChangesCancel")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("unsavedChangesMessage") == nullptr; }, 5000));
  QTest::qWait(200);
  EXPECT_EQ(app->l10n().language(), language);
  ASSERT_EQ(groups->detail(), page);
  EXPECT_TRUE(page->policyUnsaved());
  EXPECT_NE(named("languageChoice")->property("currentText").toString(), QStringLiteral("Deutsch"));
  settings::SettingsModel* preferences = app->settingsHost().model();
  ASSERT_NE(preferences, nullptr);
  EXPECT_NE(preferences->account().string("languagePreference"), std::optional<std::string>("de"));

  // Switching anyway: the language changes and is the user's preference.
  ASSERT_NO_FATAL_FAILURE(chooseGerman());
  ASSERT_NO_FATAL_FAILURE(click(shown("unsavedChangesDiscard", 5000)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->l10n().language() == "de"; }, 5000));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return preferences->account().string("languagePreference") == std::optional<std::string>("de"); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        QQuickItem* choice = named("languageChoice");
        return choice != nullptr && choice->property("currentText").toString() == QStringLiteral("Deutsch");
      },
      5000));
}

TEST_F(GroupsRoadTest, TheDashboardFitsANarrowWindow) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn([this](const std::string& uid) { seed(uid); }, {950, 700}));
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-groups")));
  QQuickItem* const dashboard = shown("groupsDashboard");
  ASSERT_NE(dashboard, nullptr);
  ASSERT_NE(shown("groupRow-groep:medewerkers"), nullptr);
  for (const char* name : {"newLessonGroupButton", "selectGroupsButton", "groupChatsButton", "aiAlertsButton",
                           "weeklyReportsButton", "groupsPlaceholder"})
    app.expectInside(name, dashboard);
  QQuickItem* const chats = shown("groupChatsButton");
  EXPECT_FALSE(chats->property("help").toString().isEmpty());
  screenshot("groups-dashboard-narrow");
}

TEST_F(GroupsRoadTest, TheGroupPageStartsExtendsAndStopsAccessAndSavesThePolicy) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn([this](const std::string& uid) { seed(uid); }, {1280, 900}));
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-groups")));
  ASSERT_NO_FATAL_FAILURE(click(shown("groupRow-groep:medewerkers")));
  ASSERT_NE(shown("groupDetailPage"), nullptr);
  groups::GroupsModel* groups = groupsModel();
  ASSERT_NE(groups, nullptr);
  groups::GroupDetailModel* page = groups->detail();
  ASSERT_NE(page, nullptr);
  const auto studentsLoaded = [&](std::size_t count) {
    return QTest::qWaitFor([&] { return !groups->detail()->loading() && groups->detail()->students().size() == count; },
                           30000);
  };
  ASSERT_TRUE(studentsLoaded(3)) << "error: " << page->error().toStdString() << ", students: " << page->students().size();
  ASSERT_NE(shown("studentRow-s1"), nullptr);
  screenshot("group-detail-students");
  // Another group's page loads that group, and back again.
  ASSERT_NO_FATAL_FAILURE(click(shown("groupRow-lesgroep:engels-3a")));
  ASSERT_TRUE(studentsLoaded(2)) << "the second group's page never loaded";
  ASSERT_NO_FATAL_FAILURE(click(shown("groupRow-groep:medewerkers")));
  ASSERT_TRUE(studentsLoaded(3));
  page = groups->detail();

  // A click selects a row.
  ASSERT_NO_FATAL_FAILURE(click(shown("studentRow-s2")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->studentSelection() == QStringList{"s2"}; }, 5000));
  // Ctrl adds a row, Shift selects up to a row, a plain click one row again.
  const auto clickWith = [&](const char* name, Qt::KeyboardModifiers modifiers) {
    QQuickItem* const item = shown(name);
    ASSERT_NE(item, nullptr);
    const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(app.harness->window(), Qt::LeftButton, modifiers, middle.toPoint());
  };
  ASSERT_NO_FATAL_FAILURE(clickWith("studentRow-s3", Qt::ControlModifier));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->studentSelection() == (QStringList{"s2", "s3"}); }, 5000))
      << page->studentSelection().join(',').toStdString();
  ASSERT_NO_FATAL_FAILURE(clickWith("studentRow-s1", Qt::ShiftModifier));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const QStringList chosen = page->studentSelection();
    return chosen.contains("s1") && chosen.contains("s3") && chosen.size() >= 2;
  }, 5000)) << page->studentSelection().join(',').toStdString();
  ASSERT_NO_FATAL_FAILURE(click(shown("studentRow-s2")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->studentSelection() == QStringList{"s2"}; }, 5000));

  // Ada's history: her newest chat is selected and its messages show.
  ASSERT_NO_FATAL_FAILURE(click(shown("studentHistory-s1")));
  ASSERT_NE(shown("studentHistorySheet"), nullptr);
  ASSERT_NE(shown("historyChat-hist-new"), nullptr);
  ASSERT_NE(shown("historyChat-hist-old"), nullptr);
  ASSERT_NE(shown("historyMessage-hm2"), nullptr);
  ASSERT_NE(page->history(), nullptr);
  EXPECT_EQ(page->history()->selected(), "hist-new");
  EXPECT_EQ(page->history()->error(), "");
  screenshot("group-detail-history");
  ASSERT_NO_FATAL_FAILURE(click(shown("historyChat-hist-old")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->history()->selected() == "hist-old" && page->history()->messages().empty(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(click(shown("historyClose")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->history() == nullptr; }, 5000));

  // Access: the road tenant allows AI at all times, so a temporary session
  // is offered only once the teacher blocks access; the access tab then
  // starts, extends and stops one.
  ASSERT_NO_FATAL_FAILURE(click(shown("groupTab-policy")));
  ASSERT_NE(shown("groupPolicyTab"), nullptr);
  ASSERT_NO_FATAL_FAILURE(click(shown("policySwitch-blockAccess")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->policyUnsaved(); }, 5000));
  ASSERT_NE(shown("policyUnsaved"), nullptr);
  // Another group would leave the unsaved policy behind: asked first, and
  // Cancel keeps this group's page with the change.
  ASSERT_NO_FATAL_FAILURE(click(shown("groupRow-lesgroep:engels-3a")));
  ASSERT_NE(shown("unsavedChangesMessage", 5000), nullptr);
  screenshot("group-detail-policy-unsaved");
  ASSERT_NO_FATAL_FAILURE(click(shown("unsavedChangesCancel")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("unsavedChangesMessage") == nullptr; }, 5000));
  ASSERT_EQ(groups->detail(), page);
  EXPECT_TRUE(page->policyUnsaved());
  // So would another target of the policy, when the group offers one.
  if (page->policyTargets().size() > 1) {
    QQuickItem* target = shown("policyTarget");
    ASSERT_NE(target, nullptr);
    target->forceActiveFocus();
    QTest::keyClick(app.harness->window(), Qt::Key_Down);
    ASSERT_NE(shown("unsavedChangesMessage", 5000), nullptr);
    ASSERT_NO_FATAL_FAILURE(click(shown("unsavedChangesCancel")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("unsavedChangesMessage") == nullptr; }, 5000));
    EXPECT_EQ(page->policyTarget(), "group");
    EXPECT_EQ(target->property("currentIndex").toInt(), 0);
    EXPECT_TRUE(page->policyUnsaved());
  } else {
    ADD_FAILURE() << "the group offers one target only";
  }
  ASSERT_NO_FATAL_FAILURE(click(shown("policySave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy() && page->policyStoredConfigured(); }, 10000));
  EXPECT_EQ(savedPolicy.flag("enabled"), false);
  ASSERT_NE(shown("policyRemove"), nullptr);
  screenshot("group-detail-policy");

  ASSERT_NO_FATAL_FAILURE(click(shown("groupTab-access")));
  ASSERT_NE(shown("groupAccessTab"), nullptr);
  ASSERT_NO_FATAL_FAILURE(click(shown("sessionSwitch-blockImages")));
  ASSERT_NO_FATAL_FAILURE(click(shown("accessDuration-30")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy() && page->accessState().value("running").toBool(); }, 10000));
  ASSERT_NE(shown("accessStop"), nullptr);
  ASSERT_NE(shown("accessRemaining"), nullptr);
  screenshot("group-detail-access");
  ASSERT_NO_FATAL_FAILURE(click(shown("accessDuration-45")));
  ASSERT_TRUE(QTest::qWaitFor([&] { std::lock_guard l(mutex); return actions.size() >= 3; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(click(shown("accessStop")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy() && !page->accessState().value("running").toBool(); }, 10000));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(actions, (std::vector<std::string>{"update-policy", "start", "extend", "stop"}));
  }
  EXPECT_TRUE(page->sessionForm().blockImages == false);  // the stopped session has no restrictions left

  ASSERT_NO_FATAL_FAILURE(click(shown("groupTab-lessons")));
  ASSERT_NE(shown("groupLessonsTab"), nullptr);
  // The row's menu asks before hiding the lesson, as its button does.
  {
    QQuickItem* const lesson = shown("lessonRow-les-breuken");
    ASSERT_NE(lesson, nullptr);
    screenshot("group-detail-lessons");
    const QPointF middle = lesson->mapToScene(QPointF(lesson->width() / 3, lesson->height() / 2));
    QTest::mouseClick(app.harness->window(), Qt::RightButton, {}, middle.toPoint());
    ASSERT_NO_FATAL_FAILURE(click(shown("lessonMenuHide-les-breuken")));
    ASSERT_NE(shown("hideLessonMessage"), nullptr);
    ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Escape));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("hideLessonMessage") == nullptr; }, 5000));
    EXPECT_NE(app.shown("lessonRow-les-breuken"), nullptr);
  }
  ASSERT_NO_FATAL_FAILURE(click(shown("groupTab-reports")));
  ASSERT_NE(shown("reportRow-r1"), nullptr);
  screenshot("group-detail-reports");
  ASSERT_NO_FATAL_FAILURE(click(shown("groupTab-chats")));
  ASSERT_NE(shown("chatRow-c1"), nullptr);
  // The chat's name as written, fetching nothing; its activity by name.
  ASSERT_NE(shown("chatRowName-c1"), nullptr);
  EXPECT_EQ(shown("chatRowName-c1")->property("text").toString().toStdString(), chatName());
  EXPECT_EQ(shown("chatRowActivity-c1")->property("text").toString().toStdString(),
            foundation::L10n::localized("GROUP_CHAT.ACTIVITY_debate"));
  EXPECT_FALSE(QTest::qWaitFor([&] {
    for (const auto& request : model.requests()) {
      if (request.path == "/picture.png") return true;
    }
    return false;
  }, 3000));
  screenshot("group-detail-chats");

  // The reports tab of this group stays with it: another group starts on
  // its own first tab, and coming back starts there again.
  ASSERT_NO_FATAL_FAILURE(click(shown("groupTab-reports")));
  ASSERT_NE(shown("reportRow-r1"), nullptr);
  ASSERT_NO_FATAL_FAILURE(click(shown("groupRow-lesgroep:engels-3a")));
  ASSERT_TRUE(studentsLoaded(2));
  const QVariantList tabs = groups->detail()->tabs();
  ASSERT_FALSE(tabs.isEmpty());
  const QString first = tabs.front().toMap().value("key").toString();
  ASSERT_NE(shown("groupTab-" + first), nullptr);
  EXPECT_TRUE(shown("groupTab-" + first)->property("checked").toBool());
  if (QQuickItem* reports = app.shown("groupTab-reports"); reports != nullptr && first != "reports") {
    EXPECT_FALSE(reports->property("checked").toBool());
  }
  EXPECT_EQ(app.shown("reportRow-r1"), nullptr);
  // Its access tab starts with a planned window of its own, ready to add.
  ASSERT_NO_FATAL_FAILURE(click(shown("groupTab-access")));
  ASSERT_NE(shown("groupAccessTab"), nullptr);
  EXPECT_FALSE(groups->detail()->windowStart().isEmpty());
  EXPECT_TRUE(groups->detail()->canAddWindow());
  ASSERT_NO_FATAL_FAILURE(click(shown("groupRow-groep:medewerkers")));
  ASSERT_TRUE(studentsLoaded(3));
  EXPECT_EQ(app.shown("reportRow-r1"), nullptr);
  ASSERT_NE(shown("studentRow-s1"), nullptr);
}

}  // namespace
}  // namespace corvane::app
