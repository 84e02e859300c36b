// The support page in the whole application, offscreen, on the embedded
// backend: support allowed by the tenant's policy, the page opened from the
// sidebar's help menu, the known incidents listed, a ticket typed into the
// form whose scripted stream first fails (the form keeps what was typed)
// and, sent again, shows its statuses as they arrive before it is
// confirmed. Screenshots go to <build>/screenshots.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <QQuickItem>
#include <QTest>

#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "support/support_model.h"
#include "host/runtime_host.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"

namespace corvane::support {
namespace {

using core::JSONValue;

std::string nl(std::string_view key) { return foundation::TranslationCatalogs::shared().text(key, "nl"); }

class SupportRoadTest : public ::testing::Test {
 protected:
  SupportRoadTest() {
    app::testing::addLocalModelRoutes(models);
    app.chooseWorkFolder(temp.path() / "work");
  }

  void signIn() {
    const auto shape = [this](const std::string&) {
      auto& functions = app.local().localFunctions();
      // The tenant's policy lets its users reach support.
      functions.registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
        return JSONValue::object({{"geslotenModus", false},
                                  {"transcriptionAllowed", true},
                                  {"fileUploadAllowed", true},
                                  {"assistantsAllowed", true},
                                  {"supportAllowed", true}});
      });
      functions.registerHandler("getSupportIncidents", [](const JSONValue&, const backend::CallContext&) {
        return JSONValue::parse(R"({"checkedAt":"2025-03-01T09:30:00.250Z","incidents":[
            {"number":41,"title":"Inloggen met de schoolaccount is traag","summary":"We onderzoeken de oorzaak.","status":"open","updatedAt":"2025-03-01T10:00:00Z","resolution":""},
            {"number":38,"title":"Uploaden mislukte","summary":"","status":"resolved","updatedAt":"2025-02-20T08:00:00Z","closedAt":"2025-02-21T12:00:00Z","resolution":"De opslag is hersteld."}]})");
      });
      // The ticket: the first one fails after its first status; the next
      // streams one status, waits until the test lets it go on, streams
      // the second and is confirmed.
      functions.registerHandler("createTicket", [this](const JSONValue& data, const backend::CallContext& context) {
        int attempt = 0;
        {
          std::lock_guard lock(mutex);
          attempt = ++tickets;
          requests.push_back(data);
        }
        context.sendPartial(JSONValue("Je melding is ontvangen"));
        if (attempt == 1) throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "desk offline");
        {
          std::unique_lock lock(mutex);
          released.wait(lock, [&] { return goOn; });
        }
        context.sendPartial(JSONValue("Doorgestuurd naar de servicedesk"));
        return JSONValue::object({{"success", true}, {"ticketNumber", "SD-1042"}});
      });
    };
    ASSERT_NO_FATAL_FAILURE((void)app.signIn(shape, {1280, 1000}));
  }

  SupportModel* openSupport() {
    if (!QTest::qWaitFor([&] { return app.workspace->supportAllowed() == std::optional<bool>(true); }, 20000))
      return nullptr;
    app.click(app.waitShown("helpMenuButton"));
    QQuickItem* entry = app.waitShown("help-support", 5000);
    if (entry == nullptr) return nullptr;
    app.click(entry);
    QQuickItem* host = app.waitShown("supportHost");
    if (host == nullptr) return nullptr;
    return qobject_cast<SupportModel*>(host->property("model").value<QObject*>());
  }

  QString textOf(const QString& name) {
    QQuickItem* item = app.shown(name);
    return item != nullptr ? item->property("text").toString() : QString("<not shown>");
  }

  void scrollTo(const QString& name) {
    QQuickItem* item = app.shown(name);
    QQuickItem* scroll = app.shown("supportScroll");
    if (item == nullptr || scroll == nullptr) return;
    auto* flickable = scroll->property("contentItem").value<QQuickItem*>();
    if (flickable == nullptr) return;
    const QPointF at = item->mapToItem(flickable->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
    flickable->setProperty("contentY", std::max(0.0, at.y() - 16));
    app.harness->settle(200);
  }

  void type(const QString& field, const QString& text) {
    QQuickItem* item = app.shown(field);
    ASSERT_NE(item, nullptr) << field.toStdString();
    ASSERT_NO_FATAL_FAILURE(app.click(item));
    item->forceActiveFocus();
    for (const QChar c : text) QTest::keyClick(app.harness->window(), c.toLatin1());
    app.harness->settle(50);
  }

  void release() {
    {
      std::lock_guard lock(mutex);
      goOn = true;
    }
    released.notify_all();
  }

  app::testing::ViewFaultWatch faults;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer models;
  // What the scripted handlers record and read, declared before the
  // application: a handler still answering while it closes reaches them.
  std::mutex mutex;
  std::condition_variable released;
  bool goOn = false;
  int tickets = 0;
  std::vector<JSONValue> requests;
  app::testing::RoadApp app{temp.path(), models.baseUrl()};
};

TEST_F(SupportRoadTest, ATicketWhoseStreamFailsKeepsTheFormAndIsSentAgainWithItsStatuses) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  SupportModel* model = openSupport();
  ASSERT_NE(model, nullptr);
  ASSERT_NE(app.waitShown("supportScreen"), nullptr);
  EXPECT_TRUE(model->isStaff());

  // The incidents: the open one, the earlier one behind the disclosure.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->incidentsLoading() && !model->incidents().empty(); }, 20000));
  app.harness->settle(200);
  ASSERT_NE(app.shown("incidentRow-41"), nullptr);
  EXPECT_EQ(app.shown("incidentRow-38"), nullptr);
  EXPECT_EQ(app.shown("incidentsEmpty"), nullptr);
  EXPECT_TRUE(app.shown("incidentRow-41")->findChild<QQuickItem*>("incidentStatus")->property("text").toString().startsWith(
      QString::fromStdString(nl("SHARED.SUPPORT.INCIDENT_OPEN") + " \u00B7 " + nl("SHARED.SUPPORT.UPDATED_AT"))));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("incidentsHistory")));
  ASSERT_NE(app.waitShown("incidentRow-38", 5000), nullptr);
  EXPECT_TRUE(textOf("incidentsCheckedAt").startsWith(QString::fromStdString(nl("SHARED.SUPPORT.CHECKED_AT"))));
  app.harness->screenshot("support-incidents");

  // A fresh form: the send button waits for a complete ticket.
  ASSERT_NO_FATAL_FAILURE(scrollTo("ticketSection"));
  EXPECT_FALSE(app.shown("ticketSubmit")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(type("ticketSubject", "Inlog"));
  ASSERT_NO_FATAL_FAILURE(type("ticketDetails", "Te kort"));
  EXPECT_EQ(textOf("ticketDetailsError").toStdString(), nl("SHARED.SUPPORT.DESCRIPTION_MINLENGTH"));
  ASSERT_NO_FATAL_FAILURE(type("ticketSubject", "gen lukt niet"));
  ASSERT_NO_FATAL_FAILURE(type("ticketDetails", ": het scherm blijft wit."));
  EXPECT_EQ(app.shown("ticketDetailsError"), nullptr);
  QQuickItem* category = app.shown("ticketCategory");
  ASSERT_NE(category, nullptr);
  category->setProperty("currentIndex", 2);
  QMetaObject::invokeMethod(category, "activated", Q_ARG(int, 2));
  app.harness->settle(50);
  EXPECT_EQ(model->category(), "account");
  ASSERT_TRUE(app.shown("ticketSubmit")->isEnabled());

  // The first attempt fails after its first status: everything stays.
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("ticketSubmit")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->submitting() && tickets == 1; }, 20000));
  app.harness->settle(200);
  EXPECT_EQ(textOf("ticketSubject"), "Inloggen lukt niet");
  EXPECT_EQ(textOf("ticketDetails"), "Te kort: het scherm blijft wit.");
  EXPECT_EQ(model->category(), "account");
  EXPECT_EQ(textOf("ticketStatusLine-0"), "Je melding is ontvangen");
  EXPECT_EQ(app.workspace->noticeText().toStdString(), nl("APP_MESSAGES.M_E22CA1869804"));
  EXPECT_EQ(app.workspace->destinationName(), "support");
  ASSERT_NO_FATAL_FAILURE(scrollTo("ticketStatus"));
  app.harness->screenshot("support-ticket-failed");

  // Sent again: the first status shows while the ticket is still on its way.
  ASSERT_TRUE(app.shown("ticketSubmit")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(app.click(app.shown("ticketSubmit")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->statusMessages().size() == 1 && tickets == 2; }, 20000));
  app.harness->settle(100);
  EXPECT_TRUE(model->submitting());
  EXPECT_EQ(textOf("ticketSubmit").toStdString(), nl("SHARED.SUPPORT.SUBMITTING"));
  EXPECT_FALSE(app.shown("ticketSubmit")->isEnabled());
  EXPECT_FALSE(app.shown("ticketSection")->isEnabled());
  EXPECT_TRUE(app.shown("supportOpenChat")->isEnabled());
  app.harness->screenshot("support-ticket-sending");

  release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->submitting(); }, 20000));
  app.harness->settle(200);
  EXPECT_EQ(model->statusMessages(), (QStringList{"Je melding is ontvangen", "Doorgestuurd naar de servicedesk"}));
  EXPECT_EQ(textOf("ticketStatusLine-1"), "Doorgestuurd naar de servicedesk");
  EXPECT_EQ(textOf("ticketSubject"), "");
  EXPECT_EQ(model->details(), "");
  EXPECT_EQ(app.workspace->noticeText().toStdString(), nl("APP_MESSAGES.M_9C2FB4A700C4"));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].string("subject"), "Inloggen lukt niet");
  EXPECT_EQ(requests[1].string("category"), "account");
  EXPECT_EQ(requests[1].string("description"), "Te kort: het scherm blijft wit.");
  EXPECT_EQ(requests[1].string("userEmail"), "anna@example.org");
  EXPECT_EQ(requests[1].string("environment"), "production");
  EXPECT_EQ(requests[0], requests[1]);  // the same ticket, sent again
  app.harness->screenshot("support-ticket-sent");

  // The page then leaves for the start screen.
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.workspace->destinationName() == "start"; }, 10000));
}

}  // namespace
}  // namespace corvane::support
