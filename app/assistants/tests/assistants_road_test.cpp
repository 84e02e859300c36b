// The assistants on the window's road, offscreen: the embedded backend in a
// temporary data folder with the library's function scripted in its handler
// registry, a local account signed in, the assistants screen listing the
// library, a chat started from an assistant opening with its card, and its
// first prompt reaching the scripted local model server with the
// assistant's own instructions.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include <QQuickItem>
#include <QTest>

#include "corvane/backend/document_path.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/cloud_only_callables.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "shell/qml_registration.h"
#include "shell/root_model.h"
#include "rendering/url_opener.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"
#include "chatmodel/chat_messages_store.h"
#define emit
#include "assistants/assistant_backend.h"
#include "assistants/assistant_editor_hub.h"
#include "assistants/assistants_model.h"
#include "chatscreen/chat_screen_host.h"
#include "session/session_host.h"
#include "session/session_model.h"
#include "workspace/workspace_model.h"
#include "workflows/workflows_hub.h"
#undef emit

namespace corvane::app {
namespace {

using core::JSONValue;

constexpr const char* kAssistantPrompt = "Je bent Rekenhulp. Leg elke som stap voor stap uit.";
constexpr const char* kFirstQuestion = "Wat is 7 x 8?";

// The library's records as the backend's "manageAssistant" gives them.
JSONValue assistantRecord() {
  return JSONValue::object({{"id", "rekenhulp-1"},
                            {"naam", "Rekenhulp"},
                            {"beschrijving", "Helpt leerlingen met sommen, stap voor stap."},
                            {"systeemPrompt", kAssistantPrompt},
                            {"eerstePrompt", kFirstQuestion},
                            {"bestandsNamen", JSONValue::array({"tafels.pdf", "breuken.pdf", "procenten.pdf"})},
                            {"afbeeldingNamen", JSONValue::array({"uitleg.png"})},
                            {"toolSettings", JSONValue::object({{"generate_images", "enabled"}})}});
}

class AssistantsRoadTest : public ::testing::Test {
 protected:
  AssistantsRoadTest() {
    app.chooseWorkFolder(work);
    testing::addLocalModelRoutes(model);
    model.route("POST", "/api/chat", [](const corvane::testing::LoopbackRequest&,
                                        corvane::testing::LoopbackResponseWriter& out) {
      out.startChunked(200, {{"Content-Type", "application/x-ndjson"}});
      out.writeChunk(testing::modelAnswerLine("7 x 8 = 56: zeven keer acht is zesenvijftig."));
      out.writeChunk(testing::kModelDoneLine);
      out.finishChunked();
    });
  }

  backend::LocalBackend& local() { return app.local(); }

  // Serves "manageAssistant" with the library's one assistant.
  void serveLibrary() {
    local().localFunctions().registerHandler(
        "manageAssistant", [this](const JSONValue& data, const backend::CallContext&) {
          {
            std::lock_guard lock(mutex);
            actions.push_back(data.string("action").value_or(""));
          }
          if (data.string("action") == "read-list") {
            return JSONValue::object({{"records", JSONValue::array({assistantRecord()})}});
          }
          if (data.string("action") == "read" && data.string("id") == "rekenhulp-1") {
            return JSONValue::object({{"record", assistantRecord()}});
          }
          return JSONValue::object({{"error", "ASSISTANTS.OWNERSHIP.ERROR"}});
        });
  }

  void signIn(QSize size = {1280, 860}) {
    // The tenant lets its users reach the assistants; files only when the
    // test says so (a full policy answer then, read at every call).
    local().localFunctions().registerHandler("checkClosedModeRestrictions", [this](const JSONValue&, const backend::CallContext&) {
      const int uploads = uploadsAllowed.load();
      if (uploads < 0) return JSONValue::object({{"assistantsAllowed", true}});
      return JSONValue::object({{"geslotenModus", false},
                                {"transcriptionAllowed", false},
                                {"fileUploadAllowed", uploads == 1},
                                {"assistantsAllowed", true},
                                {"supportAllowed", false}});
    });
    ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, size));
  }

  // What the tenant's policy answers about files: -1 nothing (the answer
  // names the assistants only, which lets no files in), 0 refused, 1 allowed.
  std::atomic<int> uploadsAllowed = -1;

  // The item of that name on the window, once it is shown.
  QQuickItem* shown(const QString& name, int timeout = 10000) {
    QQuickItem* found = nullptr;
    const bool ok = QTest::qWaitFor([&] {
      found = qobject_cast<QQuickItem*>(harness->find(name));
      return found != nullptr && found->isVisible() && found->width() > 0;
    }, timeout);
    return ok ? found : nullptr;
  }

  void click(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    // An item that has just shown sits where its layout puts it only once
    // the window has polished; a busy machine clicks before that otherwise.
    (void)QQuickTest::qWaitForPolish(harness->window(), 5000);
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
  }

  // Types into the focused item, key by key.
  void type(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) QTest::keyClick(harness->window(), *c);
  }

  QString textOf(const QString& name) {
    QQuickItem* item = shown(name);
    return item != nullptr ? item->property("text").toString() : QString("<not shown>");
  }

  std::optional<backend::DocumentData> chatRecord(const std::string& chatId) {
    const auto& context = app->chatScreens()->services().run.context;
    foundation::FlamelinkStore records(app->backend()->backend(), context.uid, context.tenant.tenant);
    const auto snapshot = records.database("chats").get(backend::DocumentPath::fromSegments({"chats", chatId}));
    if (!snapshot.exists()) return std::nullopt;
    return *snapshot.data;
  }

  static std::string text(const backend::DocumentData& record, const std::string& key) {
    const auto found = record.find(key);
    return found != record.end() && found->second.stringValue() != nullptr ? *found->second.stringValue() : "";
  }

  // The system message of every chat request the model server got.
  std::vector<std::string> systemPrompts() {
    std::vector<std::string> prompts;
    for (const auto& request : model.requests()) {
      if (request.path != "/api/chat") continue;
      const auto body = JSONValue::parse(request.body);
      const auto* messages = body.member("messages");
      if (messages == nullptr || messages->arrayValue() == nullptr) continue;
      for (const auto& message : *messages->arrayValue()) {
        if (message.string("role") == "system") prompts.push_back(message.string("content").value_or(""));
      }
    }
    return prompts;
  }

  testing::ViewFaultWatch faultWatch;
  UiThreadPoster poster;
  corvane::testing::TempDir temp;
  std::filesystem::path work = temp.path() / "work";
  // What the scripted handlers record. Declared before the application:
  // a handler still answering while the application closes writes here.
  std::mutex mutex;
  std::vector<std::string> actions;
  std::vector<std::string> redeemedIds;
  std::vector<std::string> deletedIds;
  std::vector<JSONValue> saved;
  std::vector<JSONValue> converts;
  corvane::testing::LoopbackServer model;
  testing::RoadApp app{temp.path(), model.baseUrl()};
  std::unique_ptr<testing::ViewHarness>& harness = app.harness;
  workspace::WorkspaceModel*& workspace = app.workspace;
};

// At a narrow window the library's toolbar fits: the search goes with the
// buttons after it onto a line of its own, and the header and the notice
// stay inside the screen.
TEST_F(AssistantsRoadTest, TheLibraryFitsANarrowWindow) {
  ASSERT_NO_FATAL_FAILURE(signIn({950, 700}));
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
  QQuickItem* const library = shown("assistantLibrary");
  ASSERT_NE(library, nullptr);
  for (const char* name : {"libraryTab-assistants", "libraryFilterButton", "librarySearch", "libraryNewButton",
                           "libraryRefresh", "libraryTitle", "libraryCount"})
    app.expectInside(name, library);
  app.harness->screenshot("assistants-library-narrow");
  // Wide, the toolbar is one line: the buttons beside the search.
  app.harness->window()->resize(1400, 860);
  (void)QQuickTest::qWaitForPolish(app.harness->window(), 5000);
  app.harness->settle(200);
  const auto top = [&](const char* name) { return shown(name)->mapToScene(QPointF(0, 0)).y(); };
  EXPECT_EQ(top("libraryNewButton"), top("libraryTab-assistants"));
  EXPECT_EQ(top("librarySearch"), top("libraryTab-assistants"));
}

TEST_F(AssistantsRoadTest, AChatFromAnAssistantOpensWithItsCardAndRunsWithItsInstructions) {
  testing::WarningCollector warnings;
  serveLibrary();
  // The generation policy hears the run's tool settings.
  std::vector<JSONValue> policyCalls;
  local().localFunctions().registerHandler(
      "prepareLocalGenerationPolicy", [&](const JSONValue& data, const backend::CallContext&) {
        {
          std::lock_guard lock(mutex);
          policyCalls.push_back(data);
        }
        return JSONValue::parse(R"({"success":true,"data":{"policyInteractionId":"p-1","policyLimits":{}}})");
      });
  ASSERT_NO_FATAL_FAILURE(signIn());

  // The sidebar leads to the library, which lists the assistant.
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
  QQuickItem* row = shown("assistantRow-rekenhulp-1");
  ASSERT_NE(row, nullptr) << textOf("assistantLibraryError").toStdString();
  // The row counts the assistant's three files; the share code is the
  // detail window's, not every row's.
  {
    QQuickItem* files = shown("assistantFileCount-rekenhulp-1");
    ASSERT_NE(files, nullptr);
    bool three = false;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      for (QQuickItem* child : item->childItems()) {
        three = three || child->property("text").toString() == "3";
        walk(child);
      }
    };
    walk(files);
    EXPECT_TRUE(three);
  }
  EXPECT_EQ(harness->find("assistantShareCode-rekenhulp-1"), nullptr);
  harness->settle(200);
  harness->screenshot("assistant-chat-library");

  // The keyboard reaches the row with Tab, and Space selects it. (The list
  // may make its rows anew meanwhile: the row is looked up each time.)
  const auto libraryRow = [&]() -> QQuickItem* { return shown("assistantRow-rekenhulp-1"); };
  const auto rowFocused = [&] {
    QQuickItem* current = libraryRow();
    return current != nullptr && current->hasActiveFocus();
  };
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Tab));
  for (int i = 0; i < 40 && !rowFocused(); ++i) QTest::keyClick(harness->window(), Qt::Key_Tab);
  ASSERT_TRUE(rowFocused()) << "Tab never reached the assistant's row";
  QTest::keyClick(harness->window(), Qt::Key_Space);
  EXPECT_TRUE(QTest::qWaitFor([&] { return libraryRow() != nullptr && libraryRow()->property("selected").toBool(); }, 2000));

  // Starting it writes the chat record and opens the chat with its card.
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantStart-rekenhulp-1")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens()->openChat() != nullptr; }, 10000));
  const std::string chatId = app->chatScreens()->openChat()->chatId();
  EXPECT_EQ(textOf("assistantChatIntroTitle"), "Rekenhulp");
  // The card stands at the top of the still empty message list.
  {
    QQuickItem* intro = shown("assistantChatIntro");
    ASSERT_NE(intro, nullptr);
    bool inList = false;
    for (QQuickItem* up = intro->parentItem(); up != nullptr; up = up->parentItem()) {
      inList = inList || up->objectName() == "messageList";
    }
    EXPECT_TRUE(inList);
  }
  // Three documents; the picture is not counted.
  EXPECT_TRUE(textOf("assistantChatIntroDocuments").endsWith(": 3")) << textOf("assistantChatIntroDocuments").toStdString();
  const auto record = chatRecord(chatId);
  ASSERT_TRUE(record);
  EXPECT_EQ(text(*record, "assistentId"), "rekenhulp-1");
  EXPECT_EQ(text(*record, "titel"), "Rekenhulp");
  EXPECT_EQ(text(*record, "systeemPrompt"), kAssistantPrompt);
  EXPECT_EQ(text(*record, "assistantUsageScope"), "person");
  harness->settle(300);
  harness->screenshot("assistant-chat-intro");

  // The suggested question goes into the composer, and sending it runs the
  // chat with the assistant's instructions and files.
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantChatIntroSuggestion")));
  QQuickItem* chatComposer = shown("chatComposer");
  ASSERT_NE(chatComposer, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* input = chatComposer->findChild<QQuickItem*>("composerInput");
    return input != nullptr && input->property("text").toString() == kFirstQuestion;
  }, 5000));
  ASSERT_NO_FATAL_FAILURE(click(chatComposer->findChild<QQuickItem*>("sendButton")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !systemPrompts().empty(); }, 30000));
  EXPECT_NE(systemPrompts().front().find(kAssistantPrompt), std::string::npos) << systemPrompts().front();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !app->chatScreens()->openChat()->running(); }, 30000));
  // The prompt's record belongs to the assistant and carries its documents.
  std::optional<backend::DocumentData> message;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* chat = app->chatScreens()->openChat();
    if (chat->messages().messages().empty()) return false;
    const auto& context = app->chatScreens()->services().run.context;
    foundation::FlamelinkStore records(app->backend()->backend(), context.uid, context.tenant.tenant);
    const auto snapshot = records.database("chatberichten")
                              .get(backend::DocumentPath::fromSegments({"chatberichten", chat->messages().messages().front().id}));
    if (snapshot.exists()) message = *snapshot.data;
    return message.has_value();
  }, 10000));
  EXPECT_EQ(text(*message, "assistentId"), "rekenhulp-1");
  const auto names = message->find("bestandsNamen");
  ASSERT_NE(names, message->end());
  ASSERT_NE(names->second.arrayValue(), nullptr);
  std::vector<std::string> documents;
  for (const auto& name : *names->second.arrayValue()) documents.push_back(*name.stringValue());
  EXPECT_EQ(documents, (std::vector<std::string>{"tafels.pdf", "breuken.pdf", "procenten.pdf"}));
  // The run carried the assistant's own tool settings, though the user
  // chose none in the composer: to the generation policy ...
  {
    std::lock_guard lock(mutex);
    ASSERT_FALSE(policyCalls.empty());
    const JSONValue* modes = policyCalls.back().member("toolSettings");
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(modes->string("generate_images"), std::optional<std::string>("enabled")) << modes->jsonString();
  }
  // ... and the run offered the tool they switch on.
  {
    bool offered = false;
    for (const auto& request : model.requests()) {
      if (request.path != "/api/chat") continue;
      const JSONValue body = JSONValue::parse(request.body);
      const JSONValue* tools = body.member("tools");
      offered = offered || (tools != nullptr && tools->jsonString(false).find("\"generate_images\"") != std::string::npos);
    }
    EXPECT_TRUE(offered) << "the assistant's image tool was not offered";
  }
  // With the first message the card has gone.
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown("assistantChatIntro", 0) == nullptr; }, 5000));
  harness->settle(300);
  harness->screenshot("assistant-chat-answered");

  // Back in the library, the selected item's details start another chat
  // with Ctrl+Return.
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantName-rekenhulp-1")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return textOf("assistantDetailTitle") == "Rekenhulp"; }, 5000));
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_Return, Qt::ControlModifier));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return app->chatScreens()->openChat() != nullptr && app->chatScreens()->openChat()->chatId() != chatId;
  }, 10000));
  EXPECT_EQ(textOf("assistantChatIntroTitle"), "Rekenhulp");
  for (const QString& warning : warnings.warnings()) EXPECT_FALSE(warning.contains("qrc:/")) << warning.toStdString();
}

// Started while the place is a project (its page's new chat), the
// assistant's chat belongs to that project.
TEST_F(AssistantsRoadTest, AChatStartedInAProjectBelongsToIt) {
  serveLibrary();
  ASSERT_NO_FATAL_FAILURE(signIn());
  const auto& user = workspace->user();
  const agent::AccountScope scope{user.uid, user.tenant, "production"};
  // The project works in the folder the user approved.
  const auto project = app->runtime().store().saveProject(std::nullopt, "Rekenles", {work.string()}, work.string(), "", scope);

  // The projects table's new chat acts on the selected project.
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-projects")));
  ASSERT_NO_FATAL_FAILURE(click(shown(QString::fromStdString("project-" + project.id))));
  ASSERT_NO_FATAL_FAILURE(click(shown("projectsNewChat")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->place().kind == workspace::ChatPlace::Kind::project; }, 5000));

  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
  // The list is laid out (its draft above it) before the click lands.
  ASSERT_NE(shown("assistantStart-rekenhulp-1"), nullptr);
  harness->settle(300);
  ASSERT_NO_FATAL_FAILURE(app.click(shown("assistantStart-rekenhulp-1")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens()->openChat() != nullptr; }, 10000));
  const std::string chatId = app->chatScreens()->openChat()->chatId();
  const auto linked = app->runtime().store().project(chatId, scope);
  ASSERT_TRUE(linked.has_value());
  EXPECT_EQ(linked->id, project.id);
  // The projects were read again: the project lists the chat.
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-projects")));
  ASSERT_NO_FATAL_FAILURE(click(shown(QString::fromStdString("project-" + project.id))));
  QTest::keyClick(harness->window(), Qt::Key_Return);
  EXPECT_NE(shown(QString::fromStdString("projectChat-" + chatId)), nullptr);
  harness->settle(200);
  harness->screenshot("assistant-chat-in-project");
}

TEST_F(AssistantsRoadTest, ALibraryNothingServesShowsItsErrorAndKeepsTheList) {
  // A backend that answers that the library's function needs the
  // organisation's cloud backend: the screen says so in place, and no
  // error alert pops up.
  local().localFunctions().registerHandler("manageAssistant", [](const JSONValue&, const backend::CallContext&) -> JSONValue {
    throw foundation::cloudOnlyError("manageAssistant");
  });
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
  EXPECT_EQ(textOf("assistantLibraryCloudNoticeText").toStdString(),
            foundation::L10n::localized(foundation::kNeedsCloudBackendKey));
  auto* library = qobject_cast<assistants::AssistantsModel*>(assistants::AssistantsHub::shared().model());
  ASSERT_NE(library, nullptr);
  EXPECT_TRUE(library->error().isEmpty()) << library->error().toStdString();
  harness->settle(200);
  harness->screenshot("assistant-chat-library-unavailable");
  EXPECT_EQ(app.shown("assistantLibraryError"), nullptr);

  // Served, the list shows; in offline mode a start is refused with its
  // reason and the list stays.
  serveLibrary();
  auto* assistants = qobject_cast<assistants::AssistantsModel*>(assistants::AssistantsHub::shared().model());
  ASSERT_NE(assistants, nullptr);
  assistants->load();
  ASSERT_NE(shown("assistantRow-rekenhulp-1"), nullptr);
  // Served, the library no longer says it needs the cloud backend.
  EXPECT_TRUE(assistants->cloudNotice().isEmpty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return app.shown("assistantLibraryCloudNotice") == nullptr; }, 3000));
  workspace->setOfflineMode(true);
  assistants->start("rekenhulp-1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !assistants->error().isEmpty(); }, 5000));
  EXPECT_EQ(assistants->error().toStdString(), foundation::L10n::localized("OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE"));
  EXPECT_NE(shown("assistantRow-rekenhulp-1"), nullptr);
  EXPECT_EQ(assistants->items().size(), 1);
}

// The automation's function as the backend answers it: the intake form,
// and a start that makes the run's chat.
TEST_F(AssistantsRoadTest, AnAutomationFillsItsIntakeStartsAndItsPageFollowsTheRun) {
  testing::WarningCollector warnings;
  local().localFunctions().registerHandler("manageAssistant", [](const JSONValue& data, const backend::CallContext&) {
    if (data.string("action") == "read-list") {
      return JSONValue::object({{"records", JSONValue::array({JSONValue::object(
                                                {{"id", "verslag-1"}, {"naam", "Lesverslag"}, {"workflowKind", "n8n"},
                                                 {"beschrijving", "Maakt een verslag van de les."}})})}});
    }
    return JSONValue::object({{"error", "ASSISTANTS.OWNERSHIP.ERROR"}});
  });
  std::vector<JSONValue> triggers;
  std::vector<JSONValue> resumes;
  std::string tenant;
  std::string uid;
  local().localFunctions().registerHandler(
      "triggerCustomN8nWorkflow", [&, this](const JSONValue& data, const backend::CallContext&) {
        {
          std::lock_guard lock(mutex);
          triggers.push_back(data);
        }
        if (data.string("action") == "describe") {
          return JSONValue::object(
              {{"revision", "rev-3"},
               {"surveyJson", JSONValue::parse(R"({"title": "Lesverslag maken", "description": "Waar ging de les over?",
                  "pages": [{"elements": [{"type": "text", "name": "onderwerp", "title": "Onderwerp", "isRequired": true}]}]})")}});
        }
        // The backend makes the run's chat, then answers with it.
        foundation::FlamelinkStore records(app->backend()->backend(), uid, tenant);
        records.create("chats", "run-1",
                       {{"id", backend::DocumentValue(std::string("run-1"))},
                        {"titel", backend::DocumentValue(std::string("Lesverslag"))},
                        {"chatType", backend::DocumentValue(std::string("n8n-workflow"))},
                        {"n8nRun", backend::DocumentValue(backend::DocumentData{
                                       {"status", backend::DocumentValue(std::string("started"))},
                                       {"workflowId", backend::DocumentValue(std::string("verslag-1"))}})}});
        return JSONValue::object({{"tenant", tenant}, {"chatId", "run-1"}});
      });
  local().localFunctions().registerHandler("resumeN8nWorkflow", [&, this](const JSONValue& data, const backend::CallContext&) {
    std::lock_guard lock(mutex);
    resumes.push_back(data);
    return JSONValue::object({{"success", true}});
  });
  ASSERT_NO_FATAL_FAILURE(signIn());
  const auto context = app->chatScreens()->services().run.context;
  tenant = context.tenant.tenant;
  uid = context.uid;

  // The library opens the automation's intake instead of a chat.
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
  // Automations and workflows are listed on the library's workflows tab.
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryTab-workflows")));
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantStart-verslag-1")));
  ASSERT_NE(shown("n8nIntakeSheet"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return textOf("n8nIntakeTitle") == "Lesverslag maken"; }, 10000));
  QQuickItem* start = shown("n8nIntakeStart");
  ASSERT_NE(start, nullptr);
  EXPECT_FALSE(start->isEnabled());  // the subject is required
  EXPECT_EQ(shown("n8nIntakeAddFiles", 0), nullptr);  // no file field, no file button

  // The user types the subject into the form; the start waits for its check.
  QQuickItem* form = shown("n8nIntakeForm");
  ASSERT_NE(form, nullptr);
  QQuickItem* input = testing::findItemBelow(form, [](QQuickItem* item) {
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
  });
  ASSERT_NE(input, nullptr);
  input->forceActiveFocus();
  type("Breuken");
  ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }, 5000));
  harness->settle(200);
  harness->screenshot("automation-intake");
  ASSERT_NO_FATAL_FAILURE(click(start));

  // The sheet closes and the run's chat shows its page.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return app->chatScreens()->openChat() != nullptr && app->chatScreens()->openChat()->chatId() == "run-1";
  }, 10000));
  ASSERT_NE(shown("n8nRunView"), nullptr);
  EXPECT_EQ(harness->find("n8nIntakeSheet"), nullptr);
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(triggers.size(), 2u);
    EXPECT_EQ(triggers[1].member("data")->string("onderwerp"), "Breuken");
    EXPECT_EQ(triggers[1].string("nativeRevision"), "rev-3");
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return textOf("n8nRunHeading").toStdString() == foundation::L10n::localized("ADMIN.SCHOOL_DOCUMENT.STARTED"); }, 10000));

  // The backend reports steps one after the other; the page shows each.
  foundation::FlamelinkStore records(app->backend()->backend(), uid, tenant);
  const auto chatRef = backend::DocumentValue(
      backend::DocumentReference{records.database("chats").name(), "chats/run-1"});
  auto step = [&](const std::string& id, const std::string& label, const std::string& response,
                  foundation::RecordFields extra = {}) {
    foundation::RecordFields fields{{"chat", chatRef},
                                    {"n8nStepLabel", backend::DocumentValue(label)},
                                    {"response", backend::DocumentValue(response)},
                                    {"status", backend::DocumentValue(std::string("afgerond"))}};
    for (auto& [key, value] : extra) fields.insert_or_assign(key, value);
    records.create("chatberichten", id, fields);
  };
  auto runState = [&](backend::DocumentData run) {
    records.update("chats", "run-1", {{"n8nRun", backend::DocumentValue(std::move(run))}},
                   foundation::FlamelinkStore::kStatusPublished);
  };
  using backend::DocumentValue;
  runState({{"status", DocumentValue(std::string("running"))}, {"workflowId", DocumentValue(std::string("verslag-1"))},
            {"currentStepLabel", DocumentValue(std::string("Notities lezen"))},
            {"callbacks", DocumentValue(backend::DocumentData{{"completion", DocumentValue(false)}})}});
  step("s-1", "Notities lezen", "De les ging over **breuken**.");
  ASSERT_NE(shown("n8nRunStep-s-1"), nullptr);
  EXPECT_EQ(textOf("n8nRunStep").toStdString(), "Notities lezen");
  step("s-2", "Verslag opstellen", "Zie [verslag](/__private-file__/file_9) voor het concept.",
       {{"awaitingApproval", DocumentValue(true)},
        {"n8nResumeId", DocumentValue(std::string("run-1"))},
        {"n8nApprovalChoices",
         DocumentValue(DocumentValue::Array{
             DocumentValue(backend::DocumentData{{"value", DocumentValue(std::string("approve"))},
                                                 {"label", DocumentValue(std::string("Goedkeuren"))}}),
             DocumentValue(backend::DocumentData{{"value", DocumentValue(std::string("reject"))},
                                                 {"label", DocumentValue(std::string("Afwijzen"))}})})}});
  runState({{"status", DocumentValue(std::string("waiting_for_approval"))},
            {"workflowId", DocumentValue(std::string("verslag-1"))}});
  ASSERT_NE(shown("n8nApprovalBox"), nullptr);
  ASSERT_NE(shown("n8nRunStep-s-2"), nullptr);
  harness->settle(300);
  harness->screenshot("automation-run-steps");

  // A step's answer with pictures and HTML (the workflow quoted a page)
  // fetches nothing: the pictures show as links, the HTML as its text.
  {
    auto fetched = std::make_shared<std::atomic<int>>(0);
    for (const char* path : {"/pixel.png", "/raw.png", "/styled.png"}) {
      model.route("GET", path, [fetched](const corvane::testing::LoopbackRequest&,
                                         corvane::testing::LoopbackResponseWriter& out) {
        ++*fetched;
        out.sendResponse(404);
      });
    }
    step("s-3", "Bronnen lezen",
         "Bron: ![pixel](" + model.url("/pixel.png") + ")\n\n<img src=\"" + model.url("/raw.png") +
             "\">\n\nEn <img src=\"" + model.url("/styled.png") + "\"> in de tekst.");
    QQuickItem* quoted = shown("n8nRunStep-s-3");
    ASSERT_NE(quoted, nullptr);
    harness->settle(500);
    (void)QQuickTest::qWaitForPolish(harness->window(), 5000);
    harness->settle(500);
    EXPECT_EQ(fetched->load(), 0);
  }

  // A link in a step's answer (the workflow wrote it) opens only as a web
  // link, and only once the user said yes to its target (the view cannot
  // tell whether the link's text showed it): a file, share, editor or
  // script link activated there reaches nothing.
  {
    struct LinkRecorder final : rendering::UrlOpener {
      void open(const QUrl& url) override { opened.push_back(url.toString().toStdString()); }
      std::vector<std::string> opened;
    } links;
    rendering::UrlOpener::install(&links);
    QQuickItem* answer = shown("n8nRunStepResponse");
    ASSERT_NE(answer, nullptr);
    for (const char* link : {"file:///etc/passwd", "smb://server/share", "vscode://file/home/u/.bashrc",
                             "javascript:alert(1)", "https://example.org/verslag"}) {
      ASSERT_TRUE(QMetaObject::invokeMethod(answer->property("model").value<QObject*>(), "activateLink",
                                            Q_ARG(QString, QString::fromUtf8(link))));
    }
    harness->settle(100);
    EXPECT_TRUE(links.opened.empty());
    QQuickItem* address = shown("linkQuestionAddress", 5000);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->property("text").toString(), QStringLiteral("https://example.org/verslag"));
    ASSERT_NO_FATAL_FAILURE(click(shown("linkQuestionOpen")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !links.opened.empty(); }, 5000));
    rendering::UrlOpener::install(nullptr);
    EXPECT_EQ(links.opened, (std::vector<std::string>{"https://example.org/verslag"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("linkQuestionOpen", 0) == nullptr; }, 5000));
  }

  // The user approves with a note; the answer reaches the backend.
  QQuickItem* draft = shown("n8nApprovalDraft");
  ASSERT_NE(draft, nullptr);
  draft->forceActiveFocus();
  type("  Prima zo  ");
  ASSERT_NO_FATAL_FAILURE(click(shown("n8nChoice-approve")));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    std::lock_guard lock(mutex);
    return !resumes.empty();
  }, 10000));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(resumes[0], JSONValue::object({{"runId", "run-1"}, {"decision", "approve"}, {"text", "Prima zo"},
                                             {"locale", tenant}, {"nativeOnlyOwner", true}}));
  }
  // The run ends with its report among the user's files, and a file that
  // is not (any more) there.
  {
    const auto report = temp.path() / "verslag-upload.docx";
    std::ofstream(report) << "Verslag van de les";
    local().storage().putFile("flamelink/media/verslag.docx", report);
    local().database().commit(backend::WriteBatch().set(
        backend::DocumentPath::fromSegments({"bestanden", "file_9"}),
        {{"file", DocumentValue(std::string("verslag.docx"))},
         {"storagePath", DocumentValue(std::string("flamelink/media/"))},
         {"_fl_meta_", DocumentValue(backend::DocumentData{{"createdBy", DocumentValue(uid)},
                                                           {"locale", DocumentValue(tenant)}})}}));
    // A record pointing into another tenant's folders opens nothing here.
    local().database().commit(backend::WriteBatch().set(
        backend::DocumentPath::fromSegments({"bestanden", "file_8"}),
        {{"file", DocumentValue(std::string("verslag.docx"))},
         {"storagePath", DocumentValue("tenantDocs/elders/userDocs/" + uid + "/")},
         {"_fl_meta_", DocumentValue(backend::DocumentData{{"createdBy", DocumentValue(uid)},
                                                           {"locale", DocumentValue(tenant)}})}}));
  }
  const auto outputFile = [](const char* id, const char* name) {
    return DocumentValue(backend::DocumentData{{"id", DocumentValue(std::string(id))}, {"name", DocumentValue(std::string(name))}});
  };
  runState({{"status", DocumentValue(std::string("completed"))}, {"workflowId", DocumentValue(std::string("verslag-1"))},
            {"output", DocumentValue(backend::DocumentData{
                           {"files", DocumentValue(DocumentValue::Array{outputFile("file_9", "Lesverslag.docx"),
                                                                        outputFile("file_gone", "Oud verslag"),
                                                                        outputFile("file_8", "Ander verslag")})},
                           {"score", DocumentValue(std::int64_t{8})}})}});
  EXPECT_TRUE(QTest::qWaitFor([&] { return textOf("n8nRunHeading").toStdString() == foundation::L10n::localized("ADMIN.SCHOOL_DOCUMENT.COMPLETED"); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return harness->find("n8nApprovalBox") == nullptr || !shown("n8nApprovalBox", 100); }, 5000));
  // The quality details wait behind their closed heading.
  ASSERT_NE(shown("n8nQualityDetails"), nullptr);
  EXPECT_EQ(shown("n8nQualityDetailsText", 0), nullptr);
  ASSERT_NO_FATAL_FAILURE(click(shown("n8nQualityDetails")));
  ASSERT_NE(shown("n8nQualityDetailsText"), nullptr);
  EXPECT_TRUE(textOf("n8nQualityDetailsText").contains("score"));
  harness->settle(300);
  harness->screenshot("automation-run-completed");
  {
    struct FileRecorder final : rendering::UrlOpener {
      void open(const QUrl& url) override { opened.push_back(url); }
      std::vector<QUrl> opened;
    } desktop;
    rendering::UrlOpener::install(&desktop);
    // The report opens from a private copy.
    ASSERT_NO_FATAL_FAILURE(click(shown("n8nOutput-file_9")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.opened.empty(); }, 10000));
    ASSERT_TRUE(desktop.opened[0].isLocalFile());
    std::ifstream copy(desktop.opened[0].toLocalFile().toStdString());
    std::string content;
    std::getline(copy, content);
    EXPECT_EQ(content, "Verslag van de les");
    EXPECT_EQ(shown("n8nRunPageError", 0), nullptr);
    // The gone one says why, and opens nothing.
    ASSERT_NO_FATAL_FAILURE(click(shown("n8nOutput-file_gone")));
    ASSERT_NE(shown("n8nRunPageError"), nullptr);
    EXPECT_EQ(desktop.opened.size(), 1u);
    // Nor one in another tenant's folders.
    ASSERT_NO_FATAL_FAILURE(click(shown("n8nOutput-file_8")));
    ASSERT_NE(shown("n8nRunPageError"), nullptr);
    EXPECT_EQ(textOf("n8nRunPageError").toStdString(), foundation::L10n::localized("FILE.UNAVAILABLE"));
    EXPECT_EQ(desktop.opened.size(), 1u);
    rendering::UrlOpener::install(nullptr);
  }
  for (const QString& warning : warnings.warnings()) EXPECT_FALSE(warning.contains("qrc:/")) << warning.toStdString();
}

// A file the intake's file field could not upload stays as a row with its
// reason, also in the sheet's error line; Retry sends it again, Delete
// drops it.
TEST_F(AssistantsRoadTest, AnIntakeUploadThatFailsCanBeRetriedOrDeleted) {
  testing::WarningCollector warnings;
  local().localFunctions().registerHandler("manageAssistant", [](const JSONValue& data, const backend::CallContext&) {
    if (data.string("action") == "read-list") {
      return JSONValue::object({{"records", JSONValue::array({JSONValue::object(
                                                {{"id", "verslag-1"}, {"naam", "Lesverslag"}, {"workflowKind", "n8n"}})})}});
    }
    return JSONValue::object({{"error", "ASSISTANTS.OWNERSHIP.ERROR"}});
  });
  local().localFunctions().registerHandler("triggerCustomN8nWorkflow", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object(
        {{"revision", "rev-1"},
         {"surveyJson", JSONValue::parse(R"({"title": "Lesverslag maken",
            "pages": [{"elements": [{"type": "file", "name": "notities", "title": "Notities"}]}]})")}});
  });
  local().localFunctions().registerHandler("verwerkBestand", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"success", true}});
  });
  uploadsAllowed = 1;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryTab-workflows")));
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantStart-verslag-1")));
  QQuickItem* form = shown("n8nIntakeForm");
  ASSERT_NE(form, nullptr);
  ASSERT_NE(shown("formFileUpload_notities"), nullptr);

  // The file dialog's answer: a file that is not there (yet).
  const auto file = temp.path() / "notities.txt";
  QObject* fields = form->property("form").value<QObject*>();
  ASSERT_NE(fields, nullptr);
  ASSERT_TRUE(QMetaObject::invokeMethod(fields, "uploadFile",
                                        Q_ARG(QUrl, QUrl::fromLocalFile(QString::fromStdString(file.string())))));
  ASSERT_NE(shown("n8nIntakeUploadError-1"), nullptr);
  const QString reason = textOf("n8nIntakeUploadError-1");
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_EQ(textOf("n8nIntakeError"), reason);
  EXPECT_EQ(shown("formFileError_notities", 0), nullptr);  // said once, with its row
  EXPECT_FALSE(shown("n8nIntakeStart")->isEnabled());      // the failed file holds the start
  EXPECT_EQ(textOf("n8nIntakeUploadRetry-1"), QString::fromStdString(foundation::L10n::localized("COMMON.RETRY")));
  harness->settle(200);
  harness->screenshot("automation-intake-upload-failed");

  // The file is there now: Retry uploads it and its row goes.
  std::ofstream(file) << "De les ging over breuken.";
  ASSERT_NO_FATAL_FAILURE(click(shown("n8nIntakeUploadRetry-1")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return harness->find("n8nIntakeUpload-1") == nullptr; }, 10000));
  ASSERT_NE(shown("formFile_notities_0"), nullptr);
  EXPECT_EQ(shown("n8nIntakeError", 0), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown("n8nIntakeStart")->isEnabled(); }, 5000));

  // Another that fails is dropped by Delete, with its error.
  ASSERT_TRUE(QMetaObject::invokeMethod(
      fields, "uploadFile", Q_ARG(QUrl, QUrl::fromLocalFile(QString::fromStdString((temp.path() / "weg.txt").string())))));
  ASSERT_NE(shown("n8nIntakeUploadDelete-2"), nullptr);
  ASSERT_NO_FATAL_FAILURE(click(shown("n8nIntakeUploadDelete-2")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return harness->find("n8nIntakeUpload-2") == nullptr; }, 5000));
  EXPECT_EQ(shown("n8nIntakeError", 0), nullptr);

  // The sheet's own button picks files for the form apart from any field:
  // its chooser opens, and the files it hands over join the form's files.
  QQuickItem* addFiles = shown("n8nIntakeAddFiles");
  ASSERT_NE(addFiles, nullptr);
  EXPECT_TRUE(addFiles->isEnabled());
  EXPECT_EQ(harness->find("n8nIntakeFileChooser"), nullptr);  // made on first use
  ASSERT_NO_FATAL_FAILURE(click(addFiles));
  QObject* chooser = harness->find("n8nIntakeFileChooser");
  ASSERT_NE(chooser, nullptr);
  EXPECT_TRUE(chooser->property("visible").toBool());
  // Accepting hands its choice on. (Picking inside the dialog is the
  // dialog's own: the choice is handed over as accepting would.)
  ASSERT_TRUE(QMetaObject::invokeMethod(chooser, "accept"));
  harness->settle();
  EXPECT_FALSE(chooser->property("visible").toBool());
  const auto second = temp.path() / "tweede.txt";
  std::ofstream(second) << "Huiswerk: blz. 12.";
  ASSERT_TRUE(QMetaObject::invokeMethod(
      chooser, "upload",
      Q_ARG(QVariant, QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(second.string()))}))));
  ASSERT_NE(shown("formFile_notities_1"), nullptr);
  EXPECT_EQ(shown("n8nIntakeError", 0), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown("n8nIntakeStart")->isEnabled(); }, 5000));
  harness->settle(200);
  harness->screenshot("automation-intake-files-added");
  for (const QString& warning : warnings.warnings()) EXPECT_FALSE(warning.contains("qrc:/")) << warning.toStdString();
}

// The tenant's policy is asked before an intake's file goes anywhere: kept
// out, the sheet says why and lists no upload. Let in, a file whose
// processing failed is retried from its stored copy (the local one is gone
// by then): the row names each step, and the same file is processed again.
TEST_F(AssistantsRoadTest, AnIntakeFileThePolicyKeepsOutOrWhoseProcessingFailedIsRetriedFromItsStoredCopy) {
  testing::WarningCollector warnings;
  local().localFunctions().registerHandler("manageAssistant", [](const JSONValue& data, const backend::CallContext&) {
    if (data.string("action") == "read-list") {
      return JSONValue::object({{"records", JSONValue::array({JSONValue::object(
                                                {{"id", "verslag-1"}, {"naam", "Lesverslag"}, {"workflowKind", "n8n"}})})}});
    }
    return JSONValue::object({{"error", "ASSISTANTS.OWNERSHIP.ERROR"}});
  });
  local().localFunctions().registerHandler("triggerCustomN8nWorkflow", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object(
        {{"revision", "rev-1"},
         {"surveyJson", JSONValue::parse(R"({"title": "Lesverslag maken",
            "pages": [{"elements": [{"type": "file", "name": "notities", "title": "Notities"}]}]})")}});
  });
  std::mutex processedMutex;
  std::vector<std::string> processed;
  std::atomic<bool> succeed = false;
  std::atomic<bool> hold = false;
  local().localFunctions().registerHandler("verwerkBestand", [&](const JSONValue& data, const backend::CallContext&) {
    {
      std::lock_guard lock(processedMutex);
      processed.push_back(data.string("fileId").value_or(""));
    }
    while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return JSONValue::object({{"success", succeed.load()}});
  });
  const auto processedCount = [&] {
    std::lock_guard lock(processedMutex);
    return processed.size();
  };
  uploadsAllowed = 0;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryTab-workflows")));
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantStart-verslag-1")));
  QQuickItem* form = shown("n8nIntakeForm");
  ASSERT_NE(form, nullptr);
  QObject* fields = form->property("form").value<QObject*>();
  ASSERT_NE(fields, nullptr);
  const auto file = temp.path() / "notities.txt";
  std::ofstream(file) << "De les ging over breuken.";
  const QUrl picked = QUrl::fromLocalFile(QString::fromStdString(file.string()));

  // Kept out: the reason, no row, nothing stored or processed.
  ASSERT_TRUE(QMetaObject::invokeMethod(fields, "uploadFile", Q_ARG(QUrl, picked)));
  ASSERT_NE(shown("n8nIntakeError"), nullptr);
  EXPECT_EQ(textOf("n8nIntakeError").toStdString(), foundation::L10n::localized("FILE.UNAVAILABLE"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return harness->find("n8nIntakeUpload-1") == nullptr; }, 5000));
  EXPECT_EQ(harness->find("formFile_notities_0"), nullptr);
  EXPECT_EQ(processedCount(), 0u);
  harness->settle(200);
  harness->screenshot("automation-intake-upload-refused");

  // Let in: stored and recorded, but its processing fails.
  uploadsAllowed = 1;
  ASSERT_TRUE(QMetaObject::invokeMethod(fields, "uploadFile", Q_ARG(QUrl, picked)));
  ASSERT_NE(shown("n8nIntakeUploadError-2"), nullptr);
  EXPECT_EQ(textOf("n8nIntakeUploadPhase-2").toStdString(), foundation::L10n::localized("CHAT.UPLOAD_ERROR"));
  EXPECT_EQ(textOf("n8nIntakeUploadError-2").toStdString(),
            foundation::nativeErrorMessage(foundation::CloudFileError::processing()));
  ASSERT_EQ(processedCount(), 1u);

  // The local file is gone; Retry processes the stored one, saying so.
  std::filesystem::remove(file);
  succeed = true;
  hold = true;
  ASSERT_NO_FATAL_FAILURE(click(shown("n8nIntakeUploadRetry-2")));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return textOf("n8nIntakeUploadPhase-2").toStdString() == foundation::L10n::localized("COMMON.LOADING"); }, 10000));
  harness->settle(100);
  harness->screenshot("automation-intake-upload-processing");
  hold = false;
  ASSERT_TRUE(QTest::qWaitFor([&] { return harness->find("n8nIntakeUpload-2") == nullptr; }, 10000));
  ASSERT_NE(shown("formFile_notities_0"), nullptr);
  EXPECT_EQ(shown("n8nIntakeError", 0), nullptr);
  ASSERT_EQ(processedCount(), 2u);
  EXPECT_EQ(processed[0], processed[1]);
  for (const QString& warning : warnings.warnings()) EXPECT_FALSE(warning.contains("qrc:/")) << warning.toStdString();
}

TEST_F(AssistantsRoadTest, AnIntakeWhoseStartNothingServesKeepsTheAnswersAndSaysWhy) {
  local().localFunctions().registerHandler("manageAssistant", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"records", JSONValue::array({JSONValue::object(
                                              {{"id", "verslag-1"}, {"naam", "Lesverslag"}, {"workflowKind", "n8n"}})})}});
  });
  local().localFunctions().registerHandler(
      "triggerCustomN8nWorkflow", [&](const JSONValue& data, const backend::CallContext&) -> JSONValue {
        if (data.string("action") == "describe") {
          return JSONValue::object(
              {{"revision", "rev-3"},
               {"surveyJson", JSONValue::parse(R"({"title": "Lesverslag maken",
                  "pages": [{"elements": [{"type": "text", "name": "onderwerp", "isRequired": true}]}]})")}});
        }
        throw backend::FunctionsError(backend::FunctionsErrorCode::unimplemented, "not served");
      });
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
  // Automations and workflows are listed on the library's workflows tab.
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryTab-workflows")));
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantStart-verslag-1")));
  QQuickItem* form = shown("n8nIntakeForm");
  ASSERT_NE(form, nullptr);
  QQuickItem* input = testing::findItemBelow(form, [](QQuickItem* item) {
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
  });
  ASSERT_NE(input, nullptr);
  input->forceActiveFocus();
  type("Breuken");
  QQuickItem* start = shown("n8nIntakeStart");
  ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }, 5000));
  ASSERT_NO_FATAL_FAILURE(click(start));
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return textOf("n8nIntakeError").toStdString() == foundation::L10n::localized("ERRORS.NOT_SERVED");
  }, 10000));
  // The sheet stays with the answer as typed, ready for another try.
  EXPECT_NE(shown("n8nIntakeSheet"), nullptr);
  EXPECT_EQ(input->property("text").toString(), "Breuken");
  EXPECT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }, 5000));
  harness->settle(200);
  harness->screenshot("automation-intake-start-failed");
}

TEST_F(AssistantsRoadTest, AWorkflowChatHandsItsPromptsToTheBackendAndShowsAFailure) {
  testing::WarningCollector warnings;
  const JSONValue workflow = JSONValue::object(
      {{"id", "plan-1"},
       {"naam", "Lesplanner"},
       {"activeVersion", 2},
       {"workflowVersions", JSONValue::array({JSONValue::object({{"version", 2}, {"naam", "Lesplanner v2"},
                                                                 {"eerstePrompt", "Plan een les over breuken"}})})}});
  local().localFunctions().registerHandler("manageAssistant", [workflow](const JSONValue& data, const backend::CallContext&) {
    if (data.string("action") == "read-list") return JSONValue::object({{"records", JSONValue::array({workflow})}});
    return JSONValue::object({{"record", workflow}});
  });
  std::vector<JSONValue> runs;
  local().localFunctions().registerHandler("executeWorkflow", [&, this](const JSONValue& data, const backend::CallContext&) -> JSONValue {
    {
      std::lock_guard lock(mutex);
      runs.push_back(data);
    }
    throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "workflow engine down");
  });
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
  // Automations and workflows are listed on the library's workflows tab.
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryTab-workflows")));
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantStart-plan-1")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens()->openChat() != nullptr; }, 10000));
  const std::string chatId = app->chatScreens()->openChat()->chatId();
  EXPECT_EQ(textOf("assistantChatIntroTitle"), "Lesplanner v2");
  const auto record = chatRecord(chatId);
  ASSERT_TRUE(record);
  EXPECT_EQ(text(*record, "workflowId"), "plan-1");
  EXPECT_EQ(record->at("workflowVersion").integerValue(), 2);
  EXPECT_EQ(text(*record, "assistentId"), "");

  // The suggested prompt goes to the backend's workflow run, not to a model.
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantChatIntroSuggestion")));
  QQuickItem* chatComposer = shown("chatComposer");
  ASSERT_NE(chatComposer, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* input = chatComposer->findChild<QQuickItem*>("composerInput");
    return input != nullptr && input->property("text").toString() == "Plan een les over breuken";
  }, 5000));
  ASSERT_NO_FATAL_FAILURE(click(chatComposer->findChild<QQuickItem*>("sendButton")));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    std::lock_guard lock(mutex);
    return !runs.empty();
  }, 20000));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(runs[0].string("workflowId"), "plan-1");
    EXPECT_EQ(runs[0].string("chatId"), chatId);
    EXPECT_EQ(runs[0].string("prompt"), "Plan een les over breuken");
    EXPECT_EQ(runs[0].integer("workflowVersion"), 2);
    EXPECT_EQ(runs[0].flag("persistNativeChat"), true);
    EXPECT_FALSE(runs[0].string("chatberichtId").value_or("").empty());
  }
  EXPECT_TRUE(systemPrompts().empty());
  // The chat's record names its workflow, so the open chat runs it as the
  // chat's own workflow; its failure is marked on the prompt's record.
  EXPECT_TRUE(app->chatScreens()->coordinator().workflowChats().contains(chatId));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* chat = app->chatScreens()->openChat();
    return !chat->messages().messages().empty() && chat->messages().messages().front().status == "fout";
  }, 20000));
  harness->settle(300);
  harness->screenshot("assistant-chat-workflow-failed");
  for (const QString& warning : warnings.warnings()) EXPECT_FALSE(warning.contains("qrc:/")) << warning.toStdString();
}

// The library as a colleague sees it: their own assistant, a colleague's
// shared with them, the school's, their draft and a workflow.
class LibraryRoadTest : public AssistantsRoadTest {
 protected:
  // Opens the create menu until `item` shows in it and stays: on a busy
  // machine a click can land while the screen is still laid out, and the
  // library's first answers can arrive while the menu is open and rebuild it.
  void openCreateMenu(const char* item) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      ASSERT_NO_FATAL_FAILURE(click(shown("libraryNewButton")));
      if (shown(item, 3000) == nullptr) continue;
      harness->settle(300);
      if (shown(item, 500) != nullptr) return;
    }
    FAIL() << "the create menu did not open with " << item;
  }

  void serveLibraryOf(const std::string& uid, const JSONValue& extra = JSONValue::array({})) {
    const auto record = [&](const char* id, const char* name, const char* creator, const char* ownership,
                            const char* type = "") {
      JSONValue r = JSONValue::object({{"id", id}, {"naam", name}, {"beschrijving", std::string("Over ") + name},
                                       {"ownership", ownership},
                                       {"_fl_meta_", JSONValue::object({{"createdBy", creator}})}});
      if (*type != '\0') r = JSONValue::object({{"id", id}, {"naam", name}, {"type", type}});
      return r;
    };
    JSONValue published = JSONValue::array(
        {record("rekenhulp-1", "Rekenhulp", uid.c_str(), "personal"), record("taal-1", "Taalmaatje", "collega", "personal"),
         record("school-1", "Schoolregels", "beheer", "school"), record("flow-1", "Lesverslag", "", "", "workflow")});
    for (const auto& more : *extra.arrayValue()) published.mutableArray()->push_back(more);
    JSONValue draftRecord = record("concept-1", "Concept", uid.c_str(), "personal");
    draftRecord["_fl_meta_"]["status"] = JSONValue("review");
    const JSONValue review = JSONValue::array({draftRecord});
    local().localFunctions().registerHandler(
        "manageAssistant", [this, published, review](const JSONValue& data, const backend::CallContext&) {
          const std::string action = data.string("action").value_or("");
          {
            std::lock_guard lock(mutex);
            actions.push_back(action);
          }
          if (action == "read-list") {
            const auto* constraints = data.member("constraints");
            const bool inReview = constraints != nullptr && constraints->arrayValue() != nullptr &&
                                  !constraints->arrayValue()->empty() &&
                                  constraints->arrayValue()->front().string("value") == "review";
            return JSONValue::object({{"records", inReview ? review : published}});
          }
          if (action == "creation-capabilities") {
            return JSONValue::object({{"canCreate", true}, {"canCreateWithAi", true}});
          }
          if (action == "redeem") {
            std::lock_guard lock(mutex);
            redeemedIds.push_back(data.string("id").value_or(""));
            return JSONValue::object({});
          }
          if (action == "delete") {
            std::lock_guard lock(mutex);
            deletedIds.push_back(data.string("id").value_or(""));
            return JSONValue::object({});
          }
          if (action == "save") {
            std::lock_guard lock(mutex);
            saved.push_back(data);
            return JSONValue::object({});
          }
          if (action == "convert-to-workflow") {
            std::lock_guard lock(mutex);
            converts.push_back(data);
            return JSONValue::object({{"id", "flow-nieuw"}});
          }
          return JSONValue::object({{"error", "ASSISTANTS.OWNERSHIP.ERROR"}});
        });
  }

  std::optional<backend::DocumentData> account(const std::string& uid) {
    const auto& context = app->chatScreens()->services().run.context;
    foundation::FlamelinkStore records(app->backend()->backend(), uid, context.tenant.tenant);
    const auto snapshot = records.database("accounts").get(backend::DocumentPath::fromSegments({"accounts", uid}));
    if (!snapshot.exists()) return std::nullopt;
    return *snapshot.data;
  }

  static std::vector<std::string> texts(const std::optional<backend::DocumentData>& data, const std::string& field) {
    std::vector<std::string> out;
    if (!data) return out;
    const auto it = data->find(field);
    if (it == data->end() || it->second.arrayValue() == nullptr) return out;
    for (const auto& v : *it->second.arrayValue()) out.push_back(v.stringValue() != nullptr ? *v.stringValue() : "?");
    return out;
  }

  // The record ids of the rows the list shows, top to bottom.
  std::vector<std::string> shownRows() {
    std::vector<std::pair<qreal, std::string>> rows;
    auto* list = qobject_cast<QQuickItem*>(harness->find("assistantLibraryList"));
    if (list == nullptr) return {};
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      for (QQuickItem* child : item->childItems()) {
        const QString name = child->objectName();
        if (name.startsWith("assistantRow-") && child->isVisible()) {
          rows.emplace_back(child->mapToScene({0, 0}).y(), name.mid(13).toStdString());
        }
        walk(child);
      }
    };
    walk(list);
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> ids;
    for (auto& row : rows) ids.push_back(row.second);
    return ids;
  }

  void typeInto(const QString& name, const char* text) {
    ASSERT_NO_FATAL_FAILURE(click(shown(name)));
    type(text);
  }
};

TEST_F(LibraryRoadTest, TheLibraryListsFiltersOrdersAndFavouritesItsItemsAndOffersThePresets) {
  testing::WarningCollector warnings;
  std::string uid;
  local().localFunctions().registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"assistantsAllowed", true}});
  });
  uid = app.signIn({}, {1280, 860});
  ASSERT_FALSE(uid.empty());
  serveLibraryOf(uid);
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));

  // All of it: the draft above, then the rest by name.
  ASSERT_NE(shown("assistantRow-school-1"), nullptr) << textOf("assistantLibraryError").toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownRows().size() == 4; }, 5000));
  EXPECT_EQ(shownRows(), (std::vector<std::string>{"concept-1", "rekenhulp-1", "school-1", "taal-1"}));
  EXPECT_EQ(textOf("libraryCount").toStdString(),
            foundation::L10n::localized("ASSISTANTS.FILTERS.RESULT_COUNT", {{"count", "3"}}));
  // Each row's badges tell its state: the user's draft, the user's own
  // assistant, the school's.
  struct Badge {
    const char* id;
    const char* key;
  };
  for (const Badge& b : {Badge{"concept-1", "ASSISTANTS.DRAFT"}, Badge{"rekenhulp-1", "ASSISTANTS.CREATED_BY_ME"},
                         Badge{"school-1", "ASSISTANTS.SHARED_WITH_ORGANIZATION"}}) {
    const QString name = QString("assistantBadge-%1-%2").arg(b.id, b.key);
    ASSERT_NE(shown(name), nullptr) << name.toStdString();
    EXPECT_EQ(textOf(name).toStdString(), foundation::L10n::localized(b.key));
  }
  EXPECT_EQ(harness->find("assistantBadge-concept-1-ASSISTANTS.CREATED_BY_ME"), nullptr);
  EXPECT_EQ(harness->find("assistantBadge-taal-1-ASSISTANTS.CREATED_BY_ME"), nullptr);
  harness->settle(200);
  harness->screenshot("library-list");

  // A click on a row shows its details beside the list, as wide as the
  // stored preference says (380 when unset); another row gets a fresh pane.
  EXPECT_EQ(shown("assistantDetailPane", 200), nullptr);
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantName-rekenhulp-1")));
  QQuickItem* pane = shown("assistantDetailPane");
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return textOf("assistantDetailTitle") == "Rekenhulp"; }, 5000));
  EXPECT_NEAR(pane->width(), 380.0, 1.0);
  EXPECT_EQ(shown("assistantRow-rekenhulp-1")->property("selected").toBool(), true);
  harness->settle(200);
  harness->screenshot("library-detail-pane");
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantName-school-1")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return textOf("assistantDetailTitle") == "Schoolregels"; }, 5000));
  EXPECT_EQ(shown("assistantRow-rekenhulp-1")->property("selected").toBool(), false);
  // The right button opens a row's item menu.
  {
    QQuickItem* name = shown("assistantName-taal-1");
    ASSERT_NE(name, nullptr);
    const QPointF center = name->mapToScene(QPointF(name->width() / 4, name->height() / 2));
    QTest::mouseClick(harness->window(), Qt::RightButton, {}, center.toPoint());
    ASSERT_NE(shown("assistantMenuDetails-taal-1"), nullptr);
    harness->settle(200);
    harness->screenshot("library-row-context-menu");
    QTest::keyClick(harness->window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("assistantMenuDetails-taal-1") == nullptr; }, 3000));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return textOf("assistantDetailTitle") == "Taalmaatje"; }, 5000));

  // The organisation's filter lists the school's assistant only.
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryFilterButton")));
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryFilter-organization")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownRows() == std::vector<std::string>{"school-1"}; }, 5000))
      << shownRows().size();
  harness->settle(200);
  harness->screenshot("library-filter-organization");
  // Shared with me: the colleague's.
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryFilterButton")));
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryFilter-shared")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownRows() == std::vector<std::string>{"taal-1"}; }, 5000));
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryFilterButton")));
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryFilter-all")));

  // A search narrows the list.
  ASSERT_NO_FATAL_FAILURE(typeInto("librarySearch", "taal"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownRows() == std::vector<std::string>{"taal-1"}; }, 5000));
  for (int i = 0; i < 4; ++i) QTest::keyClick(harness->window(), Qt::Key_Backspace);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownRows().size() == 4; }, 5000));

  // A favourite goes to the top and is kept in the account record.
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantFavorite-taal-1")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownRows().at(1) == "taal-1"; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return texts(account(uid), "favorietAssistentIds") == std::vector<std::string>{"taal-1"}; }, 5000));
  harness->settle(200);
  harness->screenshot("library-favourite");

  // Dragging the school's assistant above Rekenhulp keeps that order.
  QQuickItem* handle = shown("assistantDragHandle-school-1");
  QQuickItem* target = shown("assistantRow-rekenhulp-1");
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(target, nullptr);
  const QPoint from = handle->mapToScene({handle->width() / 2, handle->height() / 2}).toPoint();
  const QPoint to = target->mapToScene({20, target->height() / 2}).toPoint();
  QTest::mousePress(harness->window(), Qt::LeftButton, {}, from);
  for (int step = 1; step <= 5; ++step) QTest::mouseMove(harness->window(), from + (to - from) * step / 5);
  QTest::mouseRelease(harness->window(), Qt::LeftButton, {}, to);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return shownRows() == std::vector<std::string>{"concept-1", "taal-1", "school-1", "rekenhulp-1"};
  }, 5000)) << shownRows().at(2);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return texts(account(uid), "assistentVolgordeIds") == std::vector<std::string>{"taal-1", "school-1", "rekenhulp-1"};
  }, 5000));
  harness->settle(200);
  harness->screenshot("library-order");

  // The create menu offers adding by code and making an assistant with AI;
  // on the workflows tab, the server's presets.
  ASSERT_NO_FATAL_FAILURE(openCreateMenu("libraryCreate-assistent-maken"));
  EXPECT_NE(shown("libraryCreate-assistent-maken"), nullptr);
  EXPECT_NE(shown("libraryCreate-code"), nullptr);
  harness->settle(200);
  harness->screenshot("library-create-menu");
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryTab-workflows")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownRows() == std::vector<std::string>{"flow-1"}; }, 5000));
  // Another tab closes the detail pane.
  EXPECT_EQ(shown("assistantDetailPane", 200), nullptr);
  // The tab and the filter are kept in the user's preferences.
  EXPECT_EQ(app->settings().string("native.assistants.tab"), "workflows");
  EXPECT_EQ(app->settings().string("native.assistants.filter"), "all");
  ASSERT_NO_FATAL_FAILURE(openCreateMenu("libraryCreate-deep-research"));
  harness->settle(300);
  QQuickItem* research = shown("libraryCreate-deep-research");
  ASSERT_NE(research, nullptr);
  EXPECT_TRUE(research->isEnabled());
  EXPECT_NE(shown("libraryCreate-les-assistent"), nullptr);
  // The editor's templates of this edition are offered too, in their
  // own submenu.
  const QVariantList templates = workflows::WorkflowsHub::shared().presets();
  ASSERT_FALSE(templates.isEmpty());
  const QString firstTemplate = "libraryCreate-template:" + templates.front().toMap()["id"].toString();
  EXPECT_EQ(shown(firstTemplate, 200), nullptr);
  QQuickItem* templatesEntry = shown("libraryCreate-templates");
  ASSERT_NE(templatesEntry, nullptr);
  EXPECT_EQ(templatesEntry->property("text").toString().toStdString(),
            foundation::L10n::localized("SHARED.WORKFLOW.USE_AS_TEMPLATE"));
  ASSERT_NO_FATAL_FAILURE(click(templatesEntry));
  EXPECT_NE(shown(firstTemplate), nullptr);
  harness->settle(200);
  harness->screenshot("library-create-menu-presets");
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("libraryCreate-deep-research") == nullptr; }, 3000));
  // Ctrl+R reads the lists again.
  const auto listReads = [&] {
    std::lock_guard lock(mutex);
    return std::count(actions.begin(), actions.end(), "read-list");
  };
  const auto readsBefore = listReads();
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_R, Qt::ControlModifier));
  ASSERT_TRUE(QTest::qWaitFor([&] { return listReads() > readsBefore; }, 5000));
  // Ctrl+Shift+N makes a blank workflow: the workflow editor opens.
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier));
  ASSERT_TRUE(QTest::qWaitFor([] { return workflows::WorkflowsHub::shared().editorWindow() != nullptr; }, 10000));
  workflows::WorkflowsHub::shared().closeEditor();
  for (const QString& warning : warnings.warnings()) EXPECT_FALSE(warning.contains("qrc:/")) << warning.toStdString();
}

// Where the backend answers that the library's function needs the
// organisation's cloud backend, the screen says so in place, and the create
// menu offers only what works without it (a personal assistant, a
// collection); the share code stands in it unavailable with that reason,
// Ctrl+Shift+N opens no editor, and on the workflows tab, where nothing can
// be made, New is unavailable.
TEST_F(LibraryRoadTest, WhereTheLibraryNeedsTheCloudTheCreateMenuOffersOnlyWhatWorks) {
  testing::WarningCollector warnings;
  local().localFunctions().registerHandler("manageAssistant", [](const JSONValue&, const backend::CallContext&) -> JSONValue {
    throw foundation::cloudOnlyError("manageAssistant");
  });
  (void)app.signIn({}, {1280, 860});
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
  ASSERT_NE(shown("assistantLibraryCloudNotice"), nullptr);
  const std::string needsCloud = foundation::L10n::localized(foundation::kNeedsCloudBackendKey);
  auto* library = qobject_cast<assistants::AssistantsModel*>(assistants::AssistantsHub::shared().model());
  ASSERT_NE(library, nullptr);
  ASSERT_TRUE(shown("libraryNewButton")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(openCreateMenu("libraryCreate-role"));
  // What goes through the library's function: shown, not to be chosen.
  QQuickItem* const code = shown("libraryCreate-code", 3000);
  ASSERT_NE(code, nullptr);
  EXPECT_FALSE(code->isEnabled());
  for (const QVariant& entry : library->createEntries("assistants")) {
    const QVariantMap map = entry.toMap();
    if (map["id"] == "code") {
      EXPECT_EQ(map["help"].toString().toStdString(), needsCloud);
    }
  }
  // What lives in the account: to be chosen.
  EXPECT_TRUE(shown("libraryCreate-role")->isEnabled());
  EXPECT_TRUE(shown("libraryCreate-collection")->isEnabled());
  harness->screenshot("library-create-menu-needs-cloud");
  // A click on the unavailable share code opens no sheet.
  ASSERT_NO_FATAL_FAILURE(click(code));
  harness->settle(300);
  EXPECT_EQ(app.shown("libraryCodeField"), nullptr);
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("libraryCreate-role") == nullptr; }, 3000));
  // Ctrl+Shift+N has no new assistant to make.
  ASSERT_NO_FATAL_FAILURE(app.press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier));
  harness->settle(300);
  EXPECT_EQ(assistants::AssistantEditorHub::shared().editorWindow(), nullptr);
  // The workflows tab has nothing to make without the library's function.
  if (QQuickItem* workflows = shown("libraryTab-workflows", 2000)) {
    ASSERT_NO_FATAL_FAILURE(click(workflows));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("libraryNewButton")->isEnabled(); }, 3000));
  }
  EXPECT_TRUE(library->error().isEmpty()) << library->error().toStdString();
  EXPECT_EQ(app.shown("assistantLibraryError"), nullptr);
  for (const QString& warning : warnings.warnings()) EXPECT_FALSE(warning.contains("qrc:/")) << warning.toStdString();
}

TEST_F(LibraryRoadTest, AShareCodeAddsTheItemAndADeletionAsksFirst) {
  testing::WarningCollector warnings;
  local().localFunctions().registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"assistantsAllowed", true}});
  });
  const std::string uid = app.signIn({}, {1280, 860});
  serveLibraryOf(uid);
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
  ASSERT_NE(shown("assistantRow-taal-1"), nullptr);

  // The colleague's code of this hour, typed with capitals and blanks.
  const QString code = QString::fromStdString(
      assistants::assistantShareCode("taal-1", assistants::clockHourOf(std::chrono::system_clock::now())));
  // The menu may be rebuilt under the click while the library's first
  // answers arrive on a busy machine: then it is chosen again.
  for (int attempt = 0; attempt < 3 && shown("libraryCodeField", 100) == nullptr; ++attempt) {
    ASSERT_NO_FATAL_FAILURE(openCreateMenu("libraryCreate-code"));
    if (QQuickItem* entry = shown("libraryCreate-code", 1000)) {
      ASSERT_NO_FATAL_FAILURE(click(entry));
    }
    (void)shown("libraryCodeField", 3000);
  }
  ASSERT_NE(shown("libraryCodeField"), nullptr);
  // Typed as passed on, with capitals, a dash and blanks: the field keeps
  // the plain code, and Add waits for its sixth character.
  ASSERT_NO_FATAL_FAILURE(
      typeInto("libraryCodeField", (" " + code.left(3).toUpper() + "-" + code.mid(3, 2).toUpper()).toStdString().c_str()));
  EXPECT_EQ(textOf("libraryCodeField"), code.left(5));
  EXPECT_FALSE(shown("libraryCodeAdd")->isEnabled());
  type((" " + code.mid(5).toUpper() + "X7").toStdString().c_str());
  EXPECT_EQ(textOf("libraryCodeField"), code);
  EXPECT_TRUE(shown("libraryCodeAdd")->isEnabled());
  harness->settle(200);
  harness->screenshot("library-share-code");
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryCodeAdd")));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    std::lock_guard lock(mutex);
    return !redeemedIds.empty();
  }, 5000));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(redeemedIds.front(), "taal-1");
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("libraryCodeField") == nullptr; }, 5000));
  EXPECT_EQ(textOf("assistantLibraryNoticeText").toStdString(),
            foundation::L10n::localized("SHARED.ASSISTANT_SHARE.SUCCESS", {{"name", "Taalmaatje"}}));
  // Leaving the screen while the notice shows takes it away.
  {
    auto* library = qobject_cast<assistants::AssistantsModel*>(assistants::AssistantsHub::shared().model());
    ASSERT_NE(library, nullptr);
    ASSERT_FALSE(library->notice().isEmpty());
    ASSERT_NO_FATAL_FAILURE(click(shown("nav-history")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return library->notice().isEmpty(); }, 3000));
    ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
    ASSERT_NE(shown("assistantRow-rekenhulp-1"), nullptr);
    EXPECT_EQ(shown("assistantLibraryNoticeText", 200), nullptr);
  }

  // Deleting one's own assistant asks first; cancelling deletes nothing.
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuButton-rekenhulp-1")));
  harness->settle(300);
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuDelete-rekenhulp-1")));
  ASSERT_NE(shown("libraryDeleteDialogConfirm"), nullptr);
  harness->settle(200);
  harness->screenshot("library-delete-confirmation");
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryDeleteDialogCancel")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("libraryDeleteDialogConfirm") == nullptr; }, 5000));
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(deletedIds.empty());
  }
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuButton-rekenhulp-1")));
  harness->settle(300);
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuDelete-rekenhulp-1")));
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryDeleteDialogConfirm")));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    std::lock_guard lock(mutex);
    return deletedIds == std::vector<std::string>{"rekenhulp-1"};
  }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return textOf("assistantLibraryNoticeText").toStdString() ==
           foundation::L10n::localized("ASSISTANTS.MESSAGES.ASSISTANT_DELETED");
  }, 5000));
  // A colleague's assistant offers no deletion: its menu has no such entry.
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuButton-taal-1")));
  ASSERT_NE(shown("assistantMenuStart-taal-1"), nullptr);
  EXPECT_EQ(app.shown("assistantMenuDelete-taal-1"), nullptr);
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  for (const QString& warning : warnings.warnings()) EXPECT_FALSE(warning.contains("qrc:/")) << warning.toStdString();
}

TEST_F(LibraryRoadTest, TheItemMenuCopiesMovesAndConvertsItemsAndCollectionHeadersRenameAndDelete) {
  testing::WarningCollector warnings;
  local().localFunctions().registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"assistantsAllowed", true}});
  });
  const std::string uid = app.signIn({}, {1280, 860});
  ASSERT_FALSE(uid.empty());
  serveLibraryOf(uid, JSONValue::array({JSONValue::object(
                          {{"id", "auto-1"}, {"naam", "Automatisch verslag"}, {"type", "workflow"}, {"workflowKind", "n8n"},
                           {"nodes", JSONValue::array({1, 2, 3})},
                           {"_fl_meta_", JSONValue::object({{"createdBy", uid}, {"status", "publish"}})}})}));
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
  ASSERT_NE(shown("assistantRow-taal-1"), nullptr) << textOf("assistantLibraryError").toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownRows().size() == 4; }, 5000));
  const auto openMenu = [&](const std::string& id, const std::string& entry) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      if (app.shown(QString::fromStdString(entry)) == nullptr) click(shown(QString::fromStdString("assistantMenuButton-" + id)));
      if (shown(QString::fromStdString(entry), 3000) != nullptr) {
        harness->settle(200);
        if (app.shown(QString::fromStdString(entry)) != nullptr) return true;
      }
    }
    return false;
  };

  // A colleague's assistant: copied for the user alone.
  ASSERT_TRUE(openMenu("taal-1", "assistantMenuCopy-taal-1"));
  EXPECT_EQ(app.shown("assistantMenuConvert-taal-1"), nullptr);
  harness->screenshot("assistants-item-menu");
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuCopy-taal-1")));
  ASSERT_NE(shown("libraryCopyConfirm"), nullptr);
  EXPECT_EQ(textOf("libraryCopyMessage").toStdString(),
            foundation::L10n::localized("ASSISTANTS.COPY_CONFIRMATION.MESSAGE", {{"name", "Taalmaatje"}}));
  EXPECT_EQ(textOf("libraryCopyHint").toStdString(), foundation::L10n::localized("ASSISTANTS.VISIBILITY.PUBLIC_HINT"));
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryCopyVisibility-persoonlijk")));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return textOf("libraryCopyHint").toStdString() == foundation::L10n::localized("ASSISTANTS.VISIBILITY.PERSONAL_HINT");
  }, 3000));
  harness->settle(200);
  harness->screenshot("assistants-copy-sheet");
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryCopyConfirm")));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    std::lock_guard lock(mutex);
    return saved.size() == 1;
  }, 5000));
  {
    std::lock_guard lock(mutex);
    const JSONValue* record = saved[0].member("record");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->string("naam"), "Taalmaatje (kopie)");
    EXPECT_EQ(record->string("zichtbaarheid"), "persoonlijk");
    EXPECT_EQ(record->string("copyFromAssistantId"), "taal-1");
    EXPECT_EQ(record->string("ownership"), "personal");
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("libraryCopyConfirm") == nullptr; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return textOf("assistantLibraryNoticeText").toStdString() ==
           foundation::L10n::localized("ASSISTANTS.MESSAGES.ASSISTANT_COPIED");
  }, 5000));

  // The user's own assistant moves into a new collection, shown as a section.
  ASSERT_TRUE(openMenu("rekenhulp-1", "assistantMenuMoveTo-rekenhulp-1"));
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuMoveTo-rekenhulp-1")));
  QQuickItem* none = shown("assistantMenuAssign-none-rekenhulp-1");
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(none->isEnabled());
  harness->settle(300);
  harness->screenshot("assistants-move-menu");
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuNewCollection-rekenhulp-1")));
  ASSERT_NO_FATAL_FAILURE(typeInto("libraryCollectionName", "Rekenen"));
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryCollectionSave")));
  std::string collectionId;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto stored = account(uid);
    if (!stored) return false;
    const auto list = assistants::collections(*stored, assistants::fields::kAssistantCollections);
    const auto map = assistants::assignments(*stored, assistants::fields::kAssistantAssignments);
    if (list.size() != 1 || list[0].name != "Rekenen" || !map.contains("rekenhulp-1")) return false;
    collectionId = list[0].id;
    return map.at("rekenhulp-1") == collectionId;
  }, 5000));
  const QString section = QString::fromStdString("librarySection-" + collectionId);
  ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(section) == "Rekenen"; }, 5000));
  EXPECT_EQ(textOf("librarySection-unassigned").toStdString(), foundation::L10n::localized("ASSISTANTS.COLLECTIONS.UNASSIGNED"));
  harness->settle(200);
  harness->screenshot("assistants-collection-section");

  // Its header renames it ...
  const QString menuButton = QString::fromStdString("collectionMenuButton-" + collectionId);
  ASSERT_NO_FATAL_FAILURE(click(shown(menuButton)));
  ASSERT_NE(shown(QString::fromStdString("collectionRename-" + collectionId)), nullptr);
  harness->settle(200);
  harness->screenshot("assistants-collection-menu");
  ASSERT_NO_FATAL_FAILURE(click(shown(QString::fromStdString("collectionRename-" + collectionId))));
  // The sheet starts from the current name; a blank name cannot be saved.
  ASSERT_TRUE(QTest::qWaitFor([&] { return textOf("libraryCollectionName") == "Rekenen"; }, 3000));
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryCollectionName")));
  QTest::keyClick(harness->window(), Qt::Key_A, Qt::ControlModifier);
  type("  ");
  EXPECT_FALSE(shown("libraryCollectionSave")->isEnabled());
  QTest::keyClick(harness->window(), Qt::Key_A, Qt::ControlModifier);
  type("Sommen");
  EXPECT_TRUE(shown("libraryCollectionSave")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryCollectionSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(section) == "Sommen"; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto stored = account(uid);
    const auto list = stored ? assistants::collections(*stored, assistants::fields::kAssistantCollections)
                             : std::vector<assistants::AssistantCollection>{};
    return list.size() == 1 && list[0].name == "Sommen" && list[0].id == collectionId;
  }, 5000));
  // A new collection by a name that exists in another letter case is
  // refused with the sheet's message, which goes as soon as the name is
  // edited; a name is cut to sixty characters while typing.
  ASSERT_NO_FATAL_FAILURE(openCreateMenu("libraryCreate-collection"));
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryCreate-collection")));
  ASSERT_NE(shown("libraryCollectionName"), nullptr);
  EXPECT_EQ(textOf("libraryCollectionName"), "");
  EXPECT_FALSE(shown("libraryCollectionSave")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(typeInto("libraryCollectionName", "SOMMEN"));
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryCollectionSave")));
  QQuickItem* exists = shown("libraryCollectionNameExists");
  ASSERT_NE(exists, nullptr);
  EXPECT_EQ(textOf("libraryCollectionNameExists").toStdString(),
            foundation::L10n::localized("ASSISTANTS.COLLECTIONS.NAME_EXISTS"));
  EXPECT_NE(shown("libraryCollectionName"), nullptr);
  harness->settle(200);
  harness->screenshot("assistants-collection-name-exists");
  ASSERT_NO_FATAL_FAILURE(typeInto("libraryCollectionName", std::string(70, 'x').c_str()));
  EXPECT_FALSE(exists->isVisible());
  EXPECT_EQ(textOf("libraryCollectionName").toStdString(), "SOMMEN" + std::string(54, 'x'));
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryCollectionCancel")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("libraryCollectionName") == nullptr; }, 3000));
  {
    const auto stored = account(uid);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(assistants::collections(*stored, assistants::fields::kAssistantCollections).size(), 1u);
  }
  // ... and deletes it after asking; the assistant stays in the list.
  ASSERT_NO_FATAL_FAILURE(click(shown(menuButton)));
  ASSERT_NO_FATAL_FAILURE(click(shown(QString::fromStdString("collectionDelete-" + collectionId))));
  ASSERT_NE(shown("libraryCollectionDeleteDialogConfirm"), nullptr);
  harness->settle(200);
  harness->screenshot("assistants-collection-delete");
  ASSERT_NO_FATAL_FAILURE(click(shown("libraryCollectionDeleteDialogConfirm")));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto stored = account(uid);
    return stored && assistants::collections(*stored, assistants::fields::kAssistantCollections).empty() &&
           assistants::assignments(*stored, assistants::fields::kAssistantAssignments).empty();
  }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown(section) == nullptr && shownRows().size() == 4; }, 5000));

  // The own assistant becomes a workflow: the workflows tab shows, and the
  // workflow editor opens to describe its steps with AI.
  ASSERT_TRUE(openMenu("rekenhulp-1", "assistantMenuConvert-rekenhulp-1"));
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuConvert-rekenhulp-1")));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    std::lock_guard lock(mutex);
    return converts.size() == 1;
  }, 5000));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(converts[0].string("id"), "rekenhulp-1");
    EXPECT_EQ(converts[0].string("copyId").value_or("").size(), 36u);
  }
  ASSERT_TRUE(QTest::qWaitFor([] { return workflows::WorkflowsHub::shared().editorWindow() != nullptr; }, 10000));
  EXPECT_EQ(app->settings().string("native.assistants.tab"), "workflows");
  workflows::WorkflowsHub::shared().closeEditor();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return textOf("assistantLibraryNoticeText").toStdString() == foundation::L10n::localized("ASSISTANTS.TO_WORKFLOW.HINT");
  }, 5000));
  ASSERT_NE(shown("assistantRow-auto-1"), nullptr);
  harness->settle(200);
  harness->screenshot("assistants-converted");

  // An automation's information: its name and description, its steps.
  ASSERT_TRUE(openMenu("auto-1", "assistantMenuWorkflowInfo-auto-1"));
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuWorkflowInfo-auto-1")));
  ASSERT_EQ(textOf("workflowInfoName"), "Automatisch verslag");
  EXPECT_EQ(textOf("workflowInfoSteps"), "3");
  EXPECT_TRUE(shown("workflowInfoOpenEditor")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(click(shown("workflowInfoName")));
  QTest::keyClick(harness->window(), Qt::Key_End);
  type(" 2");
  ASSERT_NO_FATAL_FAILURE(typeInto("workflowInfoSummary", "Elke week"));
  harness->settle(200);
  harness->screenshot("assistants-workflow-info");
  const std::size_t before = [&] {
    std::lock_guard lock(mutex);
    return saved.size();
  }();
  ASSERT_NO_FATAL_FAILURE(click(shown("workflowInfoSave")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("workflowInfoSave") == nullptr; }, 5000));
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(saved.size(), before + 1);
    const JSONValue* record = saved.back().member("record");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->string("id"), "auto-1");
    EXPECT_EQ(record->string("naam"), "Automatisch verslag 2");
    EXPECT_EQ(record->string("beschrijving"), "Elke week");
    EXPECT_EQ(saved.back().string("status"), "publish");
  }
  for (const QString& warning : warnings.warnings()) EXPECT_FALSE(warning.contains("qrc:/")) << warning.toStdString();
}

// The library belongs to the user and tenant signed in: the same user in
// another role view keeps it, with its lists; signed out and in as someone
// else, the screen shows that person's library and never, not even for a
// frame, the previous user's items.
TEST_F(LibraryRoadTest, AnotherUsersSignInNeverShowsThePreviousUsersLibrary) {
  testing::WarningCollector warnings;
  local().localFunctions().registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"assistantsAllowed", true}});
  });
  std::string bram;
  const std::string anna = app.signIn(
      [&](const std::string&) {
        foundation::LocalSignIn accounts(local());
        bram = accounts.createAccount("Bram Jansen", "bram@example.org", "geheim456");
        local().auth().signOut();
      },
      {1280, 860});
  ASSERT_FALSE(anna.empty());
  ASSERT_FALSE(bram.empty());
  // Each caller gets their own assistant, named after them.
  local().localFunctions().registerHandler(
      "manageAssistant", [anna](const JSONValue& data, const backend::CallContext& call) {
        const std::string action = data.string("action").value_or("");
        if (action == "creation-capabilities") return JSONValue::object({{"canCreate", true}});
        if (action != "read-list") return JSONValue::object({});
        const auto* constraints = data.member("constraints");
        const bool inReview = constraints != nullptr && constraints->arrayValue() != nullptr &&
                              !constraints->arrayValue()->empty() &&
                              constraints->arrayValue()->front().string("value") == "review";
        const std::string uid = call.user ? call.user->uid : std::string();
        if (inReview || uid.empty()) return JSONValue::object({{"records", JSONValue::array({})}});
        const bool isAnna = uid == anna;
        return JSONValue::object(
            {{"records", JSONValue::array({JSONValue::object(
                             {{"id", isAnna ? "anna-1" : "bram-1"},
                              {"naam", isAnna ? "Annas rekenhulp" : "Brams taalhulp"},
                              {"ownership", "personal"},
                              {"_fl_meta_", JSONValue::object({{"createdBy", uid}})}})})}});
      });
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
  ASSERT_NE(shown("assistantRow-anna-1"), nullptr);
  const QPointer<QObject> annasLibrary(assistants::AssistantsHub::shared().model());
  ASSERT_FALSE(annasLibrary.isNull());

  // Another role view of the same user: a new window, the same library.
  session::SessionModel* session = app->sessionHost()->sessionModel();
  session->setRoleView("medewerker");
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->workspaceObject() != nullptr && app->workspaceObject() != app.workspace; },
                              10000));
  app.workspace = qobject_cast<workspace::WorkspaceModel*>(app->workspaceObject());
  ASSERT_TRUE(QTest::qWaitFor([&] { return assistants::AssistantsHub::shared().model() != nullptr; }, 10000));
  EXPECT_EQ(assistants::AssistantsHub::shared().model(), annasLibrary.data());
  // Its screen shows her list at once, without loading it first.
  for (int attempt = 0; attempt < 3 && shown("assistantLibrary", 100) == nullptr; ++attempt) {
    harness->settle(300);
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-assistants")));
    (void)shown("assistantLibrary", 3000);
  }
  ASSERT_NE(shown("assistantRow-anna-1", 1000), nullptr);
  EXPECT_EQ(app.shown("assistantLibraryLoading"), nullptr);

  // Signed out, nothing reaches the library; signed in as Bram, Anna's is gone.
  session->signOut();
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->phase() == "signedOut"; }, 10000));
  EXPECT_EQ(assistants::AssistantsHub::shared().model(), nullptr);
  session->signIn("bram@example.org", "geheim456", "lokaal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens() != nullptr && app->workspaceObject() != nullptr; }, 20000));
  EXPECT_TRUE(annasLibrary.isNull());
  auto* library = qobject_cast<assistants::AssistantsModel*>(assistants::AssistantsHub::shared().model());
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(library->context().uid, bram);
  EXPECT_TRUE(library->assistants().empty());
  bool sawAnnas = false;
  // The new window is laid out before the click lands where it points.
  for (int attempt = 0; attempt < 3 && shown("assistantLibrary", 100) == nullptr; ++attempt) {
    harness->settle(300);
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-assistants")));
    (void)shown("assistantLibrary", 3000);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] {
    if (harness->find("assistantRow-anna-1") != nullptr) sawAnnas = true;
    QObject* row = harness->find("assistantRow-bram-1");
    return row != nullptr && qobject_cast<QQuickItem*>(row)->isVisible();
  }, 20000));
  EXPECT_FALSE(sawAnnas);
  EXPECT_EQ(harness->find("assistantRow-anna-1"), nullptr);
  ASSERT_EQ(library->assistants().size(), 1u);
  EXPECT_EQ(library->assistants().front().recordID, "bram-1");
  harness->settle(300);
  harness->screenshot("assistant-library-next-user");
  for (const QString& warning : warnings.warnings()) EXPECT_FALSE(warning.contains("qrc:/")) << warning.toStdString();
}

// A sheet is about one item: when that item leaves the library while its
// sheet is up (its owner deleted it), the sheet closes with the reload.
TEST_F(LibraryRoadTest, ASheetWhoseItemIsDeletedCloses) {
  testing::WarningCollector warnings;
  local().localFunctions().registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"assistantsAllowed", true}});
  });
  const std::string uid = app.signIn({}, {1280, 860});
  ASSERT_FALSE(uid.empty());
  auto deleted = std::make_shared<std::atomic<bool>>(false);
  local().localFunctions().registerHandler(
      "manageAssistant", [deleted](const JSONValue& data, const backend::CallContext&) {
        const std::string action = data.string("action").value_or("");
        if (action == "creation-capabilities") return JSONValue::object({{"canCreate", true}});
        if (action != "read-list") return JSONValue::object({});
        const auto* constraints = data.member("constraints");
        const bool inReview = constraints != nullptr && constraints->arrayValue() != nullptr &&
                              !constraints->arrayValue()->empty() &&
                              constraints->arrayValue()->front().string("value") == "review";
        JSONValue::Array records;
        if (!inReview) {
          records.push_back(JSONValue::object({{"id", "reken-2"}, {"naam", "Rekenmaatje"}, {"ownership", "personal"},
                                               {"_fl_meta_", JSONValue::object({{"createdBy", "collega"}})}}));
          if (!deleted->load())
            records.push_back(JSONValue::object({{"id", "taal-1"}, {"naam", "Taalmaatje"}, {"ownership", "personal"},
                                                 {"_fl_meta_", JSONValue::object({{"createdBy", "collega"}})}}));
        }
        return JSONValue::object({{"records", JSONValue(records)}});
      });
  ASSERT_NO_FATAL_FAILURE(click(shown("nav-assistants")));
  ASSERT_NE(shown("assistantRow-taal-1"), nullptr);
  harness->settle(300);
  for (int attempt = 0; attempt < 4 && shown("assistantMenuCopy-taal-1", 100) == nullptr; ++attempt) {
    ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuButton-taal-1")));
    (void)shown("assistantMenuCopy-taal-1", 3000);
    harness->settle(200);
  }
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuCopy-taal-1")));
  ASSERT_NE(shown("libraryCopyConfirm"), nullptr);

  // The colleague deletes it; the library's poll lists it again (the
  // sheet holds the window's keys, so this is the reload that comes).
  deleted->store(true);
  auto* library = qobject_cast<assistants::AssistantsModel*>(assistants::AssistantsHub::shared().model());
  ASSERT_NE(library, nullptr);
  library->reload();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("libraryCopyConfirm") == nullptr; }, 10000));
  EXPECT_EQ(app.shown("assistantRow-taal-1"), nullptr);
  EXPECT_NE(app.shown("assistantRow-reken-2"), nullptr);
  // The copy sheet of another item opens as before.
  for (int attempt = 0; attempt < 4 && shown("assistantMenuCopy-reken-2", 100) == nullptr; ++attempt) {
    ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuButton-reken-2")));
    (void)shown("assistantMenuCopy-reken-2", 3000);
    harness->settle(200);
  }
  ASSERT_NO_FATAL_FAILURE(click(shown("assistantMenuCopy-reken-2")));
  ASSERT_NE(shown("libraryCopyConfirm"), nullptr);
  EXPECT_EQ(textOf("libraryCopyMessage").toStdString(),
            foundation::L10n::localized("ASSISTANTS.COPY_CONFIRMATION.MESSAGE", {{"name", "Rekenmaatje"}}));
  for (const QString& warning : warnings.warnings()) EXPECT_FALSE(warning.contains("qrc:/")) << warning.toStdString();
}

}  // namespace
}  // namespace corvane::app
