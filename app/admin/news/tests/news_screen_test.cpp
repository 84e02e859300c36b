// The central news screen on the embedded backend, its view loaded over
// the real screen model: a central platform administrator opens the
// "nieuws" route, sees the items with their status and e-mail state (an
// item without a title under its id), sees an item added elsewhere arrive
// through the live list, turns a published item into a draft and deletes
// one from the row's actions menu after confirmation; an item whose mail
// run is pending is refused and stays. The AI creation has the backend
// prepare the news assistant, or shows why it could not.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>
#include <utility>

#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include "admin/news/news_screen_model.h"
#include "admin/news/qml_registration.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/testing/temp_dir.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using backend::FieldPath;
using core::JSONValue;

backend::DocumentData newsItem(const char* title, std::int64_t order, const char* status = "publish",
                               const char* emails = "geen") {
  backend::DocumentData item{{"order", DocumentValue(order)},
                             {"datum", DocumentValue("5 mrt 2026")},
                             {"emails", DocumentValue(emails)},
                             {"_fl_meta_", fixtures::recordMeta("nieuws", "default", status)}};
  if (title != nullptr) item["titel"] = DocumentValue(title);
  return item;
}

class NewsScreenTest : public ::testing::Test {
 protected:
  NewsScreenTest() {
    local = fixtures::openSeededBackend(dir.path() / "backend");
    backend::WriteBatch batch;
    batch.set(DocumentPath("nieuws/a"), newsItem("Nieuwe lessen", 1));
    batch.set(DocumentPath("nieuws/b"), newsItem("Onderhoud", 2, "publish", "verzenden"));
    batch.set(DocumentPath("nieuws/x"), newsItem("Gearchiveerd", 3, "archief"));
    batch.set(DocumentPath("nieuws/z"), newsItem(nullptr, 4, "review"));
    local->database().commit(batch);
    gateway = std::make_unique<foundation::FunctionGateway>(*local);
  }

  void open() {
    AdminWorkspace::Setup setup = fixtures::signedInSetup(*local, *gateway, JSONValue::object({{"super", true}}));
    setup.context.tenant.tenant = "default";
    workspace = std::make_unique<AdminWorkspace>(std::move(setup));
    harness = std::make_unique<testing::ViewHarness>();
    registerNewsAdminQml(harness->engine());
    workspace->select("nieuws");
    ASSERT_EQ(workspace->screen(), "registered");
    screen = qobject_cast<NewsScreenModel*>(workspace->screenModel());
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(harness->load(QUrl(workspace->screenSource()),
                            {{"admin", QVariant::fromValue(static_cast<QObject*>(workspace.get()))},
                             {"model", QVariant::fromValue(static_cast<QObject*>(screen))}},
                            {1100, 600}),
              nullptr)
        << harness->errors().join("\n").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading(); }, 10000)) << screen->error().toStdString();
    harness->settle(150);
  }

  QQuickItem* shown(const QString& name) {
    QQuickItem* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          auto* object = harness->find(name);
          found = qobject_cast<QQuickItem*>(object);
          return found != nullptr && found->isVisible();
        },
        5000);
    return found;
  }
  void click(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    // Where the item is once the window's layouts are through.
    (void)QQuickTest::qWaitForPolish(harness->window(), 5000);
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
    harness->settle(100);
  }
  // Opens the row's actions menu and chooses `action` in it.
  void choose(const QString& id, const QString& action) {
    ASSERT_NO_FATAL_FAILURE(click(shown("newsActions_" + id)));
    ASSERT_NO_FATAL_FAILURE(click(shown("newsAction_" + id + "_" + action)));
  }
  QStringList actionsOf(const QString& id) const {
    QStringList values;
    for (const auto& row : screen->rows())
      if (row.toMap().value("id").toString() == id)
        for (const auto& action : row.toMap().value("actions").toList()) values << action.toMap().value("value").toString();
    return values;
  }
  QString titleOf(const QString& id) const {
    for (const auto& row : screen->rows())
      if (row.toMap().value("id").toString() == id) return row.toMap().value("title").toString();
    return {};
  }
  // Confirms the pending action and waits for it and the reload after it.
  bool confirmAndWait() {
    bool ended = false;
    bool ok = false;
    const auto connection = QObject::connect(screen, &NewsScreenModel::finished, [&](bool done) {
      ended = true;
      ok = done;
    });
    click(shown("newsConfirmYes"));
    const bool waited = QTest::qWaitFor([&] { return ended; }, 10000);
    QObject::disconnect(connection);
    (void)QTest::qWaitFor([&] { return !screen->busy(); }, 10000);
    harness->settle(150);
    return waited && ok;
  }
  std::vector<std::string> listed() const {
    std::vector<std::string> ids;
    for (const auto& row : screen->rows()) ids.push_back(row.toMap().value("id").toString().toStdString());
    return ids;
  }
  std::string status(const char* id) {
    const auto document = local->database().get(DocumentPath(std::string("nieuws/") + id));
    const auto* value = document.get(FieldPath("_fl_meta_.status"));
    return value && value->stringValue() ? *value->stringValue() : std::string();
  }

  testing::ViewFaultWatch faults;
  UiThreadPoster poster;
  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<foundation::FunctionGateway> gateway;
  std::unique_ptr<AdminWorkspace> workspace;
  std::unique_ptr<testing::ViewHarness> harness;
  NewsScreenModel* screen = nullptr;

  void TearDown() override {
    harness.reset();
    workspace.reset();
    for (const QString& fault : testing::ViewFaultWatch::seen()) ADD_FAILURE() << "view fault: " << fault.toStdString();
  }
};

TEST_F(NewsScreenTest, ACentralAdministratorKeepsTheNewsListAndActsOnItsItems) {
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(listed(), (std::vector<std::string>{"a", "b", "z"}));
  ASSERT_NE(shown("newsRow_a"), nullptr);
  EXPECT_TRUE(shown("newsState_b")->property("text").toString().contains(workspace->text("ADMIN.ADMIN_NEWS.FINAL_SEND")));
  // A pending mail run locks the item.
  EXPECT_FALSE(shown("newsActions_b")->isEnabled());
  EXPECT_FALSE(shown("newsEdit_b")->isEnabled());
  // Without a title the item is listed under its id; in review it counts as
  // a draft.
  EXPECT_EQ(titleOf("z"), "z");
  EXPECT_TRUE(shown("newsState_z")->property("text").toString().startsWith(workspace->text("ADMIN.ADMIN_NEWS.DRAFT_STATUS")));
  EXPECT_EQ(actionsOf("a"), (QStringList{"draft", "testen", "verzenden", "linkedin", "delete"}));
  EXPECT_EQ(actionsOf("z"), (QStringList{"publish", "linkedin", "delete"}));

  // Written elsewhere: the live list shows it.
  local->database().commit(backend::WriteBatch().set(DocumentPath("nieuws/c"), newsItem("Vakantie", 0, "draft")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == std::vector<std::string>{"c", "a", "b", "z"}; }, 10000));
  harness->settle(200);
  (void)harness->screenshot("admin-news-list");

  // One menu per row; cancelling asks nothing of the backend.
  ASSERT_NO_FATAL_FAILURE(click(shown("newsActions_a")));
  ASSERT_NE(shown("newsAction_a_verzenden"), nullptr);
  // The mail items say what they do, not the state a sending run is in.
  for (const auto& [action, label] : {std::pair{"testen", "ADMIN.ADMIN_NEWS.SEND_TEST"},
                                      std::pair{"verzenden", "ADMIN.ADMIN_NEWS.SEND_FINAL"}})
    EXPECT_EQ(shown(QString("newsAction_a_") + action)->property("text").toString(), workspace->text(label)) << action;
  (void)harness->screenshot("admin-news-actions");
  ASSERT_NO_FATAL_FAILURE(click(shown("newsAction_a_draft")));
  ASSERT_EQ(screen->pendingAction(), "draft");
  EXPECT_EQ(screen->pendingTitle(), "Nieuwe lessen");
  EXPECT_EQ(shown("newsConfirmYes")->property("text").toString(), workspace->text("ADMIN.ADMIN_NEWS.DRAFT_STATUS"));
  EXPECT_TRUE(screen->pendingMessage().isEmpty());
  click(shown("newsConfirmCancel"));
  EXPECT_TRUE(screen->pendingAction().isEmpty());
  EXPECT_EQ(status("a"), "publish");

  // The test mail's confirm button names the sending, too.
  ASSERT_NO_FATAL_FAILURE(choose("a", "testen"));
  EXPECT_EQ(shown("newsConfirmYes")->property("text").toString(), workspace->text("ADMIN.ADMIN_NEWS.SEND_TEST"));
  click(shown("newsConfirmCancel"));
  EXPECT_TRUE(screen->pendingAction().isEmpty());

  // LinkedIn explains where the item goes; an item without a title gets an
  // empty title.
  ASSERT_NO_FATAL_FAILURE(choose("z", "linkedin"));
  EXPECT_TRUE(screen->pendingTitle().isEmpty());
  EXPECT_EQ(shown("newsConfirmYes")->property("text").toString(),
            workspace->text("ADMIN.ADMIN_NEWS.TRIGGER_N8N_FLOW_TITLE"));
  EXPECT_EQ(shown("newsConfirmMessage")->property("text").toString(),
            workspace->text("ADMIN.ADMIN_NEWS.TRIGGER_N8N_FLOW_MESSAGE"));
  (void)harness->screenshot("admin-news-confirm-linkedin");
  click(shown("newsConfirmCancel"));
  EXPECT_TRUE(screen->pendingAction().isEmpty());

  ASSERT_NO_FATAL_FAILURE(choose("a", "draft"));
  ASSERT_TRUE(confirmAndWait()) << workspace->modelError().toStdString();
  EXPECT_EQ(status("a"), "draft");

  // The locked item is refused even when asked directly; it stays.
  screen->ask("b", "delete");
  ASSERT_EQ(screen->pendingAction(), "delete");
  EXPECT_FALSE(confirmAndWait());
  EXPECT_FALSE(workspace->modelError().isEmpty());
  EXPECT_TRUE(local->database().get(DocumentPath("nieuws/b")).exists());

  ASSERT_NO_FATAL_FAILURE(choose("c", "delete"));
  EXPECT_EQ(shown("newsConfirmYes")->property("text").toString(), workspace->text("ADMIN.ADMIN_NEWS.DELETE_NEWS"));
  ASSERT_TRUE(confirmAndWait()) << workspace->modelError().toStdString();
  EXPECT_FALSE(local->database().get(DocumentPath("nieuws/c")).exists());
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == std::vector<std::string>{"a", "b", "z"}; }, 10000));
}

TEST_F(NewsScreenTest, CreatingWithAiPreparesTheNewsAssistantOrSaysWhyNot) {
  ASSERT_NO_FATAL_FAILURE(open());
  // Nothing serves the preparation: the screen says so and nothing changes.
  bool ended = false;
  bool ok = true;
  QObject::connect(screen, &NewsScreenModel::prepared, [&](bool done) {
    ended = true;
    ok = done;
  });
  ASSERT_TRUE(shown("newsCreateWithAi")->isEnabled());
  click(shown("newsCreateWithAi"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
  EXPECT_FALSE(ok);
  EXPECT_FALSE(screen->error().isEmpty());
  EXPECT_FALSE(screen->busy());
  harness->settle(150);
  ASSERT_NE(shown("newsError"), nullptr);
  (void)harness->screenshot("admin-news-ai-unserved");

  JSONValue sent;
  local->localFunctions().registerHandler("manageAssistant", [&](const JSONValue& data, const backend::CallContext&) {
    sent = data;
    return JSONValue::parse(R"({"id": "nieuws-assistent", "naam": "Nieuwsschrijver"})");
  });
  ended = false;
  click(shown("newsCreateWithAi"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
  EXPECT_TRUE(ok) << screen->error().toStdString();
  EXPECT_EQ(sent, JSONValue::parse(R"({"action": "preset", "presetId": "nieuws-maken", "tenant": "default",
                                       "env": "production", "language": "nl"})"));
  EXPECT_TRUE(workspace->modelNotice().contains("Nieuwsschrijver")) << workspace->modelNotice().toStdString();
  EXPECT_EQ(listed(), (std::vector<std::string>{"a", "b", "z"}));
}

TEST_F(NewsScreenTest, ATenantAdministratorGetsNoNews) {
  AdminWorkspace::Setup setup = fixtures::signedInSetup(*local, *gateway, JSONValue::object({{"badmin", true}}));
  workspace = std::make_unique<AdminWorkspace>(std::move(setup));
  NewsScreenModel model(*workspace);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.loading(); }, 10000));
  EXPECT_TRUE(model.records().empty());
  EXPECT_FALSE(model.error().isEmpty());
}

}  // namespace
}  // namespace corvane::app::admin
