// The central news screen on the embedded backend, its view loaded over
// the real screen model: a central platform administrator opens the
// "nieuws" route, sees the items with their status and e-mail state, sees
// an item added elsewhere arrive through the live list, turns a published
// item into a draft and deletes one after confirmation; an item whose mail
// run is pending is refused and stays.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include "admin/news/news_screen_model.h"
#include "admin/news/qml_registration.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/local_sign_in.h"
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
  return {{"titel", DocumentValue(title)},
          {"order", DocumentValue(order)},
          {"datum", DocumentValue("5 mrt 2026")},
          {"emails", DocumentValue(emails)},
          {"_fl_meta_", fixtures::recordMeta("nieuws", "default", status)}};
}

class NewsScreenTest : public ::testing::Test {
 protected:
  NewsScreenTest() {
    backend::BackendConfig config;
    config.dataFolder = dir.path() / "backend";
    local = backend::LocalBackend::open(config);
    foundation::LocalSignIn(*local).seed();
    backend::WriteBatch batch;
    batch.set(DocumentPath("nieuws/a"), newsItem("Nieuwe lessen", 1));
    batch.set(DocumentPath("nieuws/b"), newsItem("Onderhoud", 2, "publish", "verzenden"));
    batch.set(DocumentPath("nieuws/x"), newsItem("Gearchiveerd", 3, "archief"));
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
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
    harness->settle(100);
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
  EXPECT_EQ(listed(), (std::vector<std::string>{"a", "b"}));
  ASSERT_NE(shown("newsRow_a"), nullptr);
  EXPECT_TRUE(shown("newsState_b")->property("text").toString().contains(workspace->text("ADMIN.ADMIN_NEWS.FINAL_SEND")));
  // A pending mail run locks the item.
  EXPECT_FALSE(shown("newsDelete_b")->isEnabled());

  // Written elsewhere: the live list shows it.
  local->database().commit(backend::WriteBatch().set(DocumentPath("nieuws/c"), newsItem("Vakantie", 0, "draft")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == std::vector<std::string>{"c", "a", "b"}; }, 10000));
  harness->settle(200);
  (void)harness->screenshot("admin-news-list");

  // Cancelling asks nothing of the backend.
  click(shown("newsToggle_a"));
  ASSERT_EQ(screen->pendingAction(), "draft");
  click(shown("newsConfirmCancel"));
  EXPECT_TRUE(screen->pendingAction().isEmpty());
  EXPECT_EQ(status("a"), "publish");

  click(shown("newsToggle_a"));
  ASSERT_TRUE(confirmAndWait()) << workspace->modelError().toStdString();
  EXPECT_EQ(status("a"), "draft");

  // The locked item is refused even when asked directly; it stays.
  screen->ask("b", "delete");
  ASSERT_EQ(screen->pendingAction(), "delete");
  EXPECT_FALSE(confirmAndWait());
  EXPECT_FALSE(workspace->modelError().isEmpty());
  EXPECT_TRUE(local->database().get(DocumentPath("nieuws/b")).exists());

  click(shown("newsDelete_c"));
  ASSERT_TRUE(confirmAndWait()) << workspace->modelError().toStdString();
  EXPECT_FALSE(local->database().get(DocumentPath("nieuws/c")).exists());
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == std::vector<std::string>{"a", "b"}; }, 10000));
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
