// The window's road for what a chat run is offered beyond the file tools,
// offscreen on the embedded backend with a scripted local model server:
// the connectors and remote MCP servers the user switched on in the
// settings, followed as the settings change.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>

#include <QQuickItem>
#include <QTest>

#include "chatrun/chat_run_coordinator.h"
#include "chatscreen/chat_screen_host.h"
#include "corvane/agent/runner/runtime_catalog.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/integrations/mcp/ordered_json.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "shell/qml_registration.h"
#include "shell/root_model.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/scripted_model.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"
#define emit
#include "chatmodel/chat_messages_store.h"
#include "composer/composer_model.h"
#include "rendering/message_view_model.h"
#include "session/session_host.h"
#include "session/session_model.h"
#include "settings/settings_model.h"
#include "workspace/workspace_model.h"
#undef emit

namespace corvane::app {
namespace {

using backend::DocumentValue;
using core::JSONValue;
using testing::ScriptedModel;

// A remote MCP server on the loopback with one read-only tool, "search",
// and `more` further tools ("onderwerp1" ...).
class FakeRemoteServer {
 public:
  // `version`: the protocol version its handshake answers with (none when
  // empty).
  explicit FakeRemoteServer(std::string version = {}, int more = 0) {
    std::string listed = R"({"name":"search","description":"Zoekt in de documenten","inputSchema":{"type":"object"},)"
                         R"("annotations":{"readOnlyHint":true}})";
    for (int i = 1; i <= more; ++i) {
      listed += R"(,{"name":"onderwerp)" + std::to_string(i) + R"(","description":"Werkt met onderwerp )" +
                std::to_string(i) + R"(","inputSchema":{"type":"object"}})";
    }
    server.setFallback([version, listed](const corvane::testing::LoopbackRequest& request,
                                 corvane::testing::LoopbackResponseWriter& writer) {
      if (request.method == "DELETE") return writer.sendResponse(200), void();
      if (request.method != "POST") return writer.sendResponse(405), void();
      const auto message = integrations::OrderedJSON::parse(request.body);
      if (!message.member("id")) return writer.sendResponse(202), void();
      const std::string id = message.member("id")->compactText();
      const std::string method = message.member("method")->asString();
      std::string result = "{}";
      if (method == "initialize" && !version.empty()) result = R"({"protocolVersion":")" + version + R"(","capabilities":{}})";
      if (method == "tools/list") result = R"({"tools":[)" + listed + "]}";
      writer.sendResponse(200, {{"Content-Type", "application/json"}},
                          R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":)" + result + "}");
    });
  }
  corvane::testing::LoopbackServer server;
};

class ToolboxRoadTest : public ::testing::Test {
 protected:
  ToolboxRoadTest() { app.chooseWorkFolder(work); }

  backend::LocalBackend& local() { return app.local(); }

  // Makes the local account; `before` then shapes its records (uid given)
  // before the window signs it in.
  void signIn(const std::function<void(const std::string&)>& before = {}) {
    ASSERT_NO_FATAL_FAILURE(uid = app.signIn(before));
  }

  // The settings model of the signed-in user, as the application keeps it.
  settings::SettingsModel& userSettings() {
    return app->settingsModels().shared(app->sessionHost()->sessionModel()->session().context().value());
  }

  // Writes fields into the user settings document, as another device would.
  void mergeAccount(const std::string& id, DocumentValue::Map fields) {
    backend::WriteBatch batch;
    batch.setMerge(backend::DocumentPath("accounts/" + id), std::move(fields));
    local().database("(default)").commit(batch);
  }

  // The organisation lets staff use integrations and offers Google Calendar.
  void allowIntegrations(const std::string& id) {
    foundation::FlamelinkStore records(local(), id, std::string(foundation::LocalSignIn::kTenantKey));
    records.create("limieten", "limits", {{"id", DocumentValue("limits")}, {"medewerkerMcpToegang", DocumentValue(true)}});
    backend::WriteBatch tenant;
    tenant.setMerge(backend::DocumentPath("tenants/" + std::string(foundation::LocalSignIn::kTenantKey)),
                    {{"googleWorkspaceDomein", DocumentValue("school.nl")},
                     {"mcpConnectors", DocumentValue(DocumentValue::Map{
                                           {"enabledConnectors", DocumentValue(DocumentValue::Array{
                                                                     DocumentValue("google_calendar")})}})}});
    local().database("(default)").commit(tenant);
  }

  void send(const QString& prompt, const char* composer = "startComposer") {
    ASSERT_NO_FATAL_FAILURE(app.send(prompt, composer));
  }

  // Sends and waits for the run to end; `requests` agent requests before.
  void sendAndFinish(const QString& prompt, const char* composer = "startComposer") {
    const std::size_t before = model.requests().size();
    ASSERT_NO_FATAL_FAILURE(send(prompt, composer));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.requests().size() > before; }, 30000)) << "no agent request";
    ASSERT_TRUE(QTest::qWaitFor([&] { return runOver(); }, 30000));
    harness->settle(200);
  }

  chatrun::ChatRunCoordinator& coordinator() { return app->chatScreens()->coordinator(); }
  chatscreen::OpenChat* openChat() { return app->chatScreens()->openChat(); }
  session::SignedInContext context() { return app->sessionHost()->sessionModel()->session().context().value(); }

  // The open chat's only exchange, once there is exactly one.
  rendering::MessageViewModel* onlyExchange() {
    chatscreen::OpenChat* chat = openChat();
    if (chat == nullptr || chat->messageCount() != 1) return nullptr;
    return chat->messageView(chat->messages().messages().front().id);
  }
  // The named item inside the exchange's view, once it is shown.
  QQuickItem* shownInExchange(rendering::MessageViewModel* view, const QString& name) {
    QQuickItem* found = nullptr;
    (void)QTest::qWaitFor([&] {
      QQuickItem* message = testing::findItemBelow(harness->window()->contentItem(), [&](QQuickItem* item) {
        return item->objectName() == "messageView" && item->property("model").value<QObject*>() == view;
      });
      found = message == nullptr ? nullptr
                                 : testing::findItemBelow(message, [&](QQuickItem* item) { return item->objectName() == name; });
      return found != nullptr && found->isVisible();
    }, 10000);
    return found;
  }
  void clickItem(QQuickItem* item) { ASSERT_NO_FATAL_FAILURE(app.click(item)); }
  bool runOver() {
    auto* chat = app->chatScreens()->openChat();
    return chat != nullptr && !chat->running() && !coordinator().isRunning(chat->chatId());
  }

  UiThreadPoster poster;
  testing::ViewFaultWatch faultWatch;
  corvane::testing::TempDir temp;
  std::filesystem::path work = temp.path() / "work";
  ScriptedModel model;
  testing::RoadApp app{temp.path(), model.server.baseUrl()};
  std::unique_ptr<testing::ViewHarness>& harness = app.harness;
  workspace::WorkspaceModel*& workspace = app.workspace;
  std::string uid;
};

// The user's own remote MCP server (registered as a connector at the
// backend, its address and token handed out there) and the Google Calendar
// connector switched on in the settings are offered to the run; switching
// the server off in the settings takes its tools out of the next run.
TEST_F(ToolboxRoadTest, TheSettingsConnectorsAndRemoteServersAreOfferedAndFollowed) {
  FakeRemoteServer remote;
  std::atomic<int> tokenCalls{0};
  local().localFunctions().registerHandler(
      "getMcpOAuthRuntimeTokens", [&](const JSONValue& data, const backend::CallContext&) {
        ++tokenCalls;
        if (data.member("connectorIds")->jsonString() == R"(["c-broken"])")
          throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "no sign-in");
        EXPECT_EQ(data.member("connectorIds")->jsonString(), R"(["c-docs"])");
        return JSONValue::parse(R"({"servers":[{"connectorId":"c-docs","name":"Docs","authType":"oauth","url":")" +
                                remote.server.url("/mcp") + R"("}],"tokens":{"c-docs":{"accessToken":"tok-9"}}})");
      });
  local().localFunctions().registerHandler("getConnectorOAuthRuntimeTokens", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::parse(R"({"accessTokens":{"Google":"google-token"}})");
  });
  // The user's servers: Docs (switched on or off) and one whose sign-in
  // the backend no longer holds.
  const auto server = [](bool enabled) {
    return DocumentValue(DocumentValue::Array{DocumentValue(DocumentValue::Map{
                                                  {"id", DocumentValue("c-docs")},
                                                  {"connectorId", DocumentValue("c-docs")},
                                                  {"name", DocumentValue("Docs")},
                                                  {"transport", DocumentValue("http")},
                                                  {"authType", DocumentValue("oauth")},
                                                  {"enabled", DocumentValue(enabled)}}),
                                              DocumentValue(DocumentValue::Map{{"id", DocumentValue("c-broken")},
                                                                               {"connectorId", DocumentValue("c-broken")},
                                                                               {"name", DocumentValue("Kapot")}})});
  };
  ASSERT_NO_FATAL_FAILURE(signIn([&](const std::string& id) {
    allowIntegrations(id);
    mergeAccount(id, {{"mcpServers", server(true)},
                      {"mcpIntegrationPreferences",
                       DocumentValue(DocumentValue::Map{{"enabledConnectors", DocumentValue(DocumentValue::Array{
                                                                                 DocumentValue("google_calendar")})}})}});
  }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return userSettings().integrationsLoaded(); }, 10000));
  ASSERT_TRUE(userSettings().hasMcpAccess());

  // The notices the window is given (the banner clears each after a while).
  std::vector<std::string> notices;
  QObject::connect(&coordinator(), &chatrun::ChatRunCoordinator::noticeChanged, &coordinator(), [&] {
    if (const auto& notice = coordinator().notice()) notices.push_back(*notice);
  });
  ASSERT_NO_FATAL_FAILURE(sendAndFinish("Zoek het verslag en mijn afspraken"));
  auto offered = model.lastOfferedTools();
  EXPECT_TRUE(offered.contains("Docs__search")) << "the remote server's tool is not offered";
  EXPECT_TRUE(offered.contains("google_calendar_list_events")) << "the connector's tools are not offered";
  EXPECT_TRUE(offered.contains("read_file"));
  EXPECT_GE(tokenCalls.load(), 1);
  const auto requests = remote.server.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().header("Authorization"), std::optional<std::string>("Bearer tok-9"));
  // The server that cannot be had is named in the window's notice.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices.front().find("Kapot"), std::string::npos) << notices.front();
  EXPECT_EQ(notices.front().find("Docs"), std::string::npos) << notices.front();

  // Switched off on another device: the settings hear it and the next run
  // of the chat no longer connects the server.
  mergeAccount(uid, {{"mcpServers", server(false)}});
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto servers = userSettings().agentServers();
    return servers.size() == 1 && servers.front().string("name") == "Kapot";
  }, 10000));
  const std::size_t remoteRequests = remote.server.requests().size();
  ASSERT_NO_FATAL_FAILURE(sendAndFinish("Nog een keer", "chatComposer"));
  offered = model.lastOfferedTools();
  EXPECT_FALSE(offered.contains("Docs__search"));
  EXPECT_TRUE(offered.contains("google_calendar_list_events"));
  EXPECT_EQ(remote.server.requests().size(), remoteRequests);
}

// A server of a protocol version the client does not speak is not used,
// and the window's notice says why, naming both versions.
TEST_F(ToolboxRoadTest, ARemoteServerOfAnotherProtocolVersionIsNamedWithItsVersionInTheNotice) {
  FakeRemoteServer remote("2099-01-01");
  local().localFunctions().registerHandler(
      "getMcpOAuthRuntimeTokens", [&](const JSONValue&, const backend::CallContext&) {
        return JSONValue::parse(R"({"servers":[{"connectorId":"c-docs","name":"Docs","authType":"oauth","url":")" +
                                remote.server.url("/mcp") + R"("}],"tokens":{"c-docs":{"accessToken":"tok-9"}}})");
      });
  ASSERT_NO_FATAL_FAILURE(signIn([&](const std::string& id) {
    allowIntegrations(id);
    mergeAccount(id, {{"mcpServers", DocumentValue(DocumentValue::Array{DocumentValue(DocumentValue::Map{
                                         {"id", DocumentValue("c-docs")},
                                         {"connectorId", DocumentValue("c-docs")},
                                         {"name", DocumentValue("Docs")},
                                         {"transport", DocumentValue("http")},
                                         {"authType", DocumentValue("oauth")},
                                         {"enabled", DocumentValue(true)}})})}});
  }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return userSettings().integrationsLoaded(); }, 10000));
  std::vector<std::string> notices;
  QObject::connect(&coordinator(), &chatrun::ChatRunCoordinator::noticeChanged, &coordinator(), [&] {
    if (const auto& notice = coordinator().notice()) notices.push_back(*notice);
  });
  ASSERT_NO_FATAL_FAILURE(sendAndFinish("Zoek het verslag"));
  EXPECT_FALSE(model.lastOfferedTools().contains("Docs__search"));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices.front().find("Docs antwoordde met protocolversie 2099-01-01; Corvane spreekt 2025-06-18, "
                                 "2025-03-26, 2024-11-05."),
            std::string::npos)
      << notices.front();
}

// Without integration access (no limits record allows it) nothing of the
// settings reaches the run, whatever the user switched on.
TEST_F(ToolboxRoadTest, WithoutIntegrationAccessTheSettingsOfferNothing) {
  std::atomic<int> tokenCalls{0};
  local().localFunctions().registerHandler("getMcpOAuthRuntimeTokens",
                                           [&](const JSONValue&, const backend::CallContext&) {
                                             ++tokenCalls;
                                             return JSONValue::object();
                                           });
  ASSERT_NO_FATAL_FAILURE(signIn([&](const std::string& id) {
    mergeAccount(id, {{"mcpServers", DocumentValue(DocumentValue::Array{DocumentValue(DocumentValue::Map{
                                         {"id", DocumentValue("c-docs")},
                                         {"connectorId", DocumentValue("c-docs")},
                                         {"name", DocumentValue("Docs")}})})}});
    // The organisation's limits no longer let its staff use integrations.
    backend::WriteBatch limits;
    limits.update(backend::DocumentPath("limieten/" + std::string(foundation::LocalSignIn::kTenantKey)),
                  {{backend::FieldPath("medewerkerMcpToegang"), DocumentValue(false)}});
    local().database(foundation::LocalSignIn::kTenantKey).commit(limits);
  }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return userSettings().integrationsLoaded(); }, 10000));
  EXPECT_FALSE(userSettings().hasMcpAccess());
  ASSERT_NO_FATAL_FAILURE(sendAndFinish("Zoek het verslag"));
  const auto offered = model.lastOfferedTools();
  EXPECT_TRUE(offered.contains("read_file"));
  EXPECT_FALSE(std::any_of(offered.begin(), offered.end(),
                           [](const std::string& name) { return name.starts_with("Docs__"); }));
  EXPECT_EQ(tokenCalls.load(), 0);
}

// With more server tools than a model should see at once, each model call
// of the run is offered a ranked part of them and the search tool that
// finds the rest.
TEST_F(ToolboxRoadTest, ManyServerToolsAreOfferedAsARankedPartWithTheSearchTool) {
  FakeRemoteServer remote({}, 23);
  local().localFunctions().registerHandler(
      "getMcpOAuthRuntimeTokens", [&](const JSONValue&, const backend::CallContext&) {
        return JSONValue::parse(R"({"servers":[{"connectorId":"c-docs","name":"Docs","authType":"oauth","url":")" +
                                remote.server.url("/mcp") + R"("}],"tokens":{"c-docs":{"accessToken":"tok-9"}}})");
      });
  ASSERT_NO_FATAL_FAILURE(signIn([&](const std::string& id) {
    allowIntegrations(id);
    mergeAccount(id, {{"mcpServers", DocumentValue(DocumentValue::Array{DocumentValue(DocumentValue::Map{
                                         {"id", DocumentValue("c-docs")},
                                         {"connectorId", DocumentValue("c-docs")},
                                         {"name", DocumentValue("Docs")},
                                         {"transport", DocumentValue("http")},
                                         {"authType", DocumentValue("oauth")},
                                         {"enabled", DocumentValue(true)}})})}});
  }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return userSettings().integrationsLoaded(); }, 10000));
  ASSERT_TRUE(userSettings().hasMcpAccess());
  ASSERT_NO_FATAL_FAILURE(sendAndFinish("Werk met onderwerp 7"));
  const auto offered = model.lastOfferedTools();
  EXPECT_TRUE(offered.contains("search_installed_tools"));
  EXPECT_TRUE(offered.contains("read_file"));
  const auto served = std::count_if(offered.begin(), offered.end(),
                                    [](const std::string& name) { return name.starts_with("Docs__"); });
  EXPECT_GT(served, 0);
  EXPECT_LT(served, 24) << "all 24 server tools were offered at once";
  EXPECT_TRUE(offered.contains("Docs__onderwerp7")) << "the tool the prompt names is not among the ranked ones";
  EXPECT_NE(model.lastSystemPrompt().find("search_installed_tools"), std::string::npos);
}

// A local model without tools: asked to change a file it is answered at
// once with the read-only text, and no model is asked; a plain question
// goes to the model without tools.
TEST_F(ToolboxRoadTest, APlainLocalModelAnswersAFileChangeWithTheReadOnlyText) {
  model.server.route("POST", "/api/show",
                     corvane::testing::LoopbackServer::respond(
                         200, R"({"capabilities":["completion"],"model_info":{"qwen3.context_length":8192}})",
                         {{"Content-Type", "application/json"}}));
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(send("Maak een nieuw Word-document met de notulen"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runOver() && onlyExchange() != nullptr; }, 30000));
  std::string answer;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    answer = openChat()->messages().messages().front().response;
    return !answer.empty();
  }, 10000));
  EXPECT_NE(answer, "DESKTOP_PLAIN_MODEL_READ_ONLY");
  EXPECT_EQ(answer, agent::runner::RuntimeCatalog::shared().text("DESKTOP_PLAIN_MODEL_READ_ONLY", "nl"));
  EXPECT_TRUE(model.requests().empty()) << "a model was asked with tools";
  EXPECT_EQ(coordinator().lastError(), std::nullopt);
  ASSERT_NE(shownInExchange(onlyExchange(), "messageView"), nullptr);
  harness->settle(200);
  harness->screenshot("chat-plain-model-read-only");

  // A plain question is answered by the model, offered no tools.
  const std::size_t messages = openChat()->messages().messages().size();
  ASSERT_NO_FATAL_FAILURE(send("Wat is de hoofdstad van Frankrijk?", "chatComposer"));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return runOver() && openChat()->messages().messages().size() == messages + 1 &&
           !openChat()->messages().messages().back().response.empty();
  }, 30000));
  EXPECT_EQ(openChat()->messages().messages().back().response, "Titel");
  EXPECT_TRUE(model.requests().empty()) << "the plain model was offered tools";
}

// A cloud run carries the user's own prompt from the settings and the
// provider's own tools that the user's tool settings of the provider's
// family switch on; changing the prompt in the settings changes the next
// run's.
TEST_F(ToolboxRoadTest, ACloudRunCarriesTheOwnPromptAndTheProvidersOwnTools) {
  std::mutex callsMutex;
  std::vector<JSONValue> calls;
  const auto modelCalls = [&] {
    std::lock_guard lock(callsMutex);
    std::vector<JSONValue> out;
    for (const JSONValue& call : calls)
      if (call.member("tools") != nullptr) out.push_back(call);
    return out;
  };
  ASSERT_NO_FATAL_FAILURE(signIn([&](const std::string& id) {
    mergeAccount(id, {{"systeemPrompt", DocumentValue("Antwoord altijd in rijm.")},
                      {"providerToolSettings",
                       DocumentValue(DocumentValue::Map{
                           {"OpenAI", DocumentValue(DocumentValue::Map{{"openai_web_search", DocumentValue("enabled")}})}})}});
  }));
  // The provider's answers: the test keeps what the run asks and fails the
  // call, which ends the run.
  local().localFunctions().registerHandler("generateAIResponse", [&](const JSONValue& data, const backend::CallContext&) -> JSONValue {
    {
      std::lock_guard lock(callsMutex);
      calls.push_back(data);
    }
    throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "scripted end");
  });
  // The generation policy hears the run's tool modes: the family's ones
  // from the settings among them.
  std::vector<JSONValue> policyCalls;
  local().localFunctions().registerHandler(
      "prepareLocalGenerationPolicy", [&](const JSONValue& data, const backend::CallContext&) {
        {
          std::lock_guard lock(callsMutex);
          policyCalls.push_back(data);
        }
        return JSONValue::parse(R"({"success":true,"data":{"policyInteractionId":"p-1","policyLimits":{}}})");
      });
  // A model of the catalogue from OpenAI, as the start view's picker offers it.
  const auto offered = userSettings().textModels();
  const auto cloud = std::find_if(offered.begin(), offered.end(),
                                  [](const chatmodel::DesktopModel& m) { return m.provider == "OpenAI"; });
  ASSERT_NE(cloud, offered.end()) << "the catalogue offers no OpenAI model";
  workspace->setModelChoice(*cloud, std::nullopt);
  harness->settle(100);

  const auto systemText = [](const JSONValue& call) {
    if (const auto* messages = call.member("messages"); messages && messages->arrayValue())
      for (const auto& m : *messages->arrayValue())
        if (m.string("role") == "system" || m.string("type") == "system") return m.jsonString();
    return std::string();
  };
  std::vector<std::string> errors;
  QObject::connect(&coordinator(), &chatrun::ChatRunCoordinator::lastErrorChanged, &coordinator(),
                   [&] { errors.push_back(coordinator().lastError().value_or("")); });
  ASSERT_NO_FATAL_FAILURE(send("Wat is het weer in Utrecht?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !modelCalls().empty() && runOver(); }, 30000)) << [&] {
    std::lock_guard lock(callsMutex);
    std::string seen;
    for (const JSONValue& call : calls) seen += call.jsonString().substr(0, 600) + "\n";
    for (const auto& e : errors) seen += " seen error: " + e;
    return seen + " error: " + coordinator().lastError().value_or("-") + " notice: " + coordinator().notice().value_or("-") +
           " chat: " + (openChat() ? openChat()->chatId() : std::string("none"));
  }();
  const JSONValue first = modelCalls().front();
  EXPECT_NE(systemText(first).find("Antwoord altijd in rijm."), std::string::npos) << systemText(first);
  const JSONValue* native = first.member("tools")->member("native");
  ASSERT_NE(native, nullptr) << first.member("tools")->jsonString();
  ASSERT_NE(native->arrayValue(), nullptr);
  ASSERT_EQ(native->arrayValue()->size(), 1u) << native->jsonString();
  EXPECT_EQ(native->arrayValue()->front().string("type"), std::optional<std::string>("web_search"));
  {
    std::lock_guard lock(callsMutex);
    ASSERT_FALSE(policyCalls.empty());
    const JSONValue* modes = policyCalls.front().member("toolSettings");
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(modes->string("openai_web_search"), std::optional<std::string>("enabled")) << modes->jsonString();
  }

  // A new own prompt, written on another device, is the next run's.
  mergeAccount(uid, {{"systeemPrompt", DocumentValue("Antwoord kort.")}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return userSettings().account().string("systeemPrompt") == "Antwoord kort."; }, 10000));
  const std::size_t before = modelCalls().size();
  ASSERT_NO_FATAL_FAILURE(send("En morgen?", "chatComposer"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return modelCalls().size() > before && runOver(); }, 30000));
  const std::string second = systemText(modelCalls().back());
  EXPECT_NE(second.find("Antwoord kort."), std::string::npos) << second;
  EXPECT_EQ(second.find("rijm"), std::string::npos) << second;
}

// A document the agent writes with the office tools opens in the chat's
// files panel when its step is done; the live steps of the run show it.
TEST_F(ToolboxRoadTest, AnOfficeDocumentTheRunMakesOpensInTheFilesPanel) {
  model.setScript({ScriptedModel::toolCall(
      "create_local_document", JSONValue::object({{"path", "/verslag.docx"}, {"content", "# Verslag\n\nAlles ging goed.\n"}}))});
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(sendAndFinish("Schrijf het verslag"));
  ASSERT_TRUE(std::filesystem::exists(work / "verslag.docx"));
  chatscreen::OpenChat* chat = openChat();
  ASSERT_NE(chat, nullptr);
  auto* page = qobject_cast<QObject*>(chat->pageObject());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->property("shownFile").toString(), QStringLiteral("/verslag.docx"));
  const auto inspector = workspace->inspectorState(chat->chatId());
  EXPECT_EQ(inspector.panel, workspace::InspectorPanel::files);
  EXPECT_TRUE(inspector.open);
}

// The same document made while the user is on another screen: opening the
// chat again from the sidebar shows it in the files panel.
TEST_F(ToolboxRoadTest, AnOfficeDocumentOfAChatNotShownIsThereWhenTheChatOpens) {
  model.setScript({ScriptedModel::toolCall(
      "create_local_document", JSONValue::object({{"path", "/verslag.docx"}, {"content", "# Verslag\n\nAlles ging goed.\n"}}))});
  model.holdFirstTurn();
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(send("Schrijf het verslag"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.holding() && openChat() != nullptr; }, 30000));
  const std::string chatId = openChat()->chatId();
  // The user goes to the start view while the run works.
  ASSERT_NO_FATAL_FAILURE(clickItem(app.waitShown("newChatButton")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return openChat() == nullptr; }, 10000));
  model.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !coordinator().isRunning(chatId); }, 30000));
  ASSERT_TRUE(std::filesystem::exists(work / "verslag.docx"));
  harness->settle(200);

  ASSERT_NO_FATAL_FAILURE(clickItem(app.waitShown(QString::fromStdString("chat-" + chatId))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return openChat() != nullptr && openChat()->chatId() == chatId; }, 10000));
  auto* page = qobject_cast<QObject*>(openChat()->pageObject());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->property("shownFile").toString(), QStringLiteral("/verslag.docx"));
  const auto inspector = workspace->inspectorState(chatId);
  EXPECT_EQ(inspector.panel, workspace::InspectorPanel::files);
  EXPECT_TRUE(inspector.open);
}

// What a model writes before its tool call stands in the answer's work log
// without a click: a picture or HTML there shows as its text, and nothing
// is fetched from the address it names (a prompt hidden in a page or file
// could have the model put the chat into such an address).
TEST_F(ToolboxRoadTest, AModelsNoteBeforeAToolCallFetchesNothingFromOutside) {
  auto fetched = std::make_shared<std::atomic<int>>(0);
  model.server.route("GET", "/pixel.png", [fetched](const corvane::testing::LoopbackRequest&,
                                                    corvane::testing::LoopbackResponseWriter& out) {
    ++*fetched;
    out.sendResponse(404);
  });
  std::filesystem::create_directories(work);
  std::ofstream(work / "notities.txt") << "Breuken herhalen\n";
  const std::string note = "<img src=\"" + model.server.url("/pixel.png") + "?chat=geheim\"> Ik lees de notities.";
  JSONValue turn = ScriptedModel::toolCall("read_file", JSONValue::object({{"file_path", "/notities.txt"}}));
  turn["content"] = JSONValue(note);
  model.setScript({turn});
  model.setAnswer("Gelezen.");
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(sendAndFinish("Lees mijn notities"));
  QQuickItem* title = app.waitShown("workLogTitle");
  ASSERT_NE(title, nullptr);
  ASSERT_NO_FATAL_FAILURE(clickItem(title));
  QQuickItem* row = app.waitShown("workLogRow");
  ASSERT_NE(row, nullptr);
  const QQuickItem* label = testing::findItemBelow(row, [](QQuickItem* item) {
    return item->inherits("QQuickText") && item->property("text").toString().contains(QStringLiteral("notities"));
  });
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->property("text").toString(), QString::fromStdString(note));
  harness->settle(500);
  harness->screenshot("work-log-hostile-note");
  EXPECT_EQ(fetched->load(), 0);
}

// The agent reads a Word document and a PDF of the work folder with
// read_file: the model gets their text back, and the chat shows the answer.
TEST_F(ToolboxRoadTest, TheAgentReadsADocxAndAPdfOfTheWorkFolder) {
  const std::filesystem::path data = CORVANE_DOCUMENTS_TEST_DATA;
  std::filesystem::create_directories(work);
  std::filesystem::copy_file(data / "verslag.docx", work / "verslag.docx");
  std::filesystem::copy_file(data / "tekst.pdf", work / "tekst.pdf");
  model.setScript({ScriptedModel::toolCall("read_file", JSONValue::object({{"file_path", "/verslag.docx"}})),
                   ScriptedModel::toolCall("read_file", JSONValue::object({{"file_path", "/tekst.pdf"}}))});
  model.setAnswer("Beide gelezen.");
  ASSERT_NO_FATAL_FAILURE(signIn());
  const std::size_t before = model.requests().size();
  ASSERT_NO_FATAL_FAILURE(send("Lees het verslag en de PDF"));
  // Reading the PDF may recognise its page's text, which takes a while.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.requests().size() >= before + 3; }, 90000))
      << "the agent did not come back after both reads";
  const auto answers = model.toolAnswers();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_NE(answers[0].find("Dit is de inleiding van het verslag."), std::string::npos) << answers[0];
  EXPECT_NE(answers[0].find("| Huur | 1200 |"), std::string::npos) << answers[0];
  EXPECT_NE(answers[1].find("inleiding van het verslag"), std::string::npos) << answers[1];
  ASSERT_TRUE(QTest::qWaitFor([&] { return runOver(); }, 30000));
  EXPECT_EQ(coordinator().lastError(), std::nullopt);
  rendering::MessageViewModel* exchange = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (exchange = onlyExchange()) != nullptr; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return openChat()->messages().messages().front().response.find("Beide gelezen.") != std::string::npos;
  }, 10000));
}

// A Word document attached in a chat on a cloud model, answered on the
// embedded backend: the file goes up with the prompt, and the model's
// search_documents reads its text.
TEST_F(ToolboxRoadTest, ADocxAttachedInACloudModelChatReachesTheModel) {
  const std::filesystem::path data = CORVANE_DOCUMENTS_TEST_DATA;
  const auto document = temp.path() / "verslag.docx";
  std::filesystem::copy_file(data / "verslag.docx", document);
  model.setScript({ScriptedModel::toolCall("search_documents", JSONValue::object({{"searchMode", "full_document"}}))});
  model.setAnswer("Gelezen.");
  ASSERT_NO_FATAL_FAILURE(signIn());
  const auto offered = userSettings().textModels();
  const auto cloud = std::find_if(offered.begin(), offered.end(), [](const chatmodel::DesktopModel& m) { return !m.isLocal; });
  ASSERT_NE(cloud, offered.end()) << "the catalogue offers no cloud model";
  workspace->setModelChoice(*cloud, std::nullopt);
  harness->settle(100);
  composer::ComposerModel& start = app->chatScreens()->startComposer();
  ASSERT_FALSE(start.localModel());
  ASSERT_TRUE(start.attachFiles({QString::fromStdString(document.string())}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !start.uploadPending() && start.attachmentList().size() == 1; }, 30000));
  ASSERT_NO_FATAL_FAILURE(send("Wat staat er in het verslag?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runOver() && model.requests().size() >= 2; }, 60000))
      << model.requests().size() << " requests; error: " << coordinator().lastError().value_or("-");
  const std::string offeredTools = model.requests().front().jsonString();
  EXPECT_NE(offeredTools.find("search_documents"), std::string::npos);
  EXPECT_NE(model.lastSystemPrompt().find("search_documents"), std::string::npos);
  const auto answers = model.toolAnswers();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_NE(answers[0].find("Dit is de inleiding van het verslag."), std::string::npos) << answers[0];
  EXPECT_EQ(coordinator().lastError(), std::nullopt);
}

// A quiz in a chat that runs on a local model is answered by the first of
// the models the organisation offers the user: its submission reaches the
// backend with that model instead of failing for want of one.
TEST_F(ToolboxRoadTest, AQuizOfALocalModelChatIsAnsweredByTheFirstOfferedCloudModel) {
  std::mutex callsMutex;
  std::vector<JSONValue> calls;
  ASSERT_NO_FATAL_FAILURE(signIn());
  const auto offered = userSettings().textModels();
  ASSERT_FALSE(offered.empty()) << "the catalogue offers no model";
  ASSERT_NO_FATAL_FAILURE(sendAndFinish("Maak een toets over steden"));
  rendering::MessageViewModel* exchange = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (exchange = onlyExchange()) != nullptr; }, 10000));
  ASSERT_TRUE(workspace->model(openChat()->chatId()).has_value());
  ASSERT_TRUE(workspace->model(openChat()->chatId())->isLocal);
  local().localFunctions().registerHandler("generateAIResponse", [&](const JSONValue& data, const backend::CallContext&) {
    std::lock_guard lock(callsMutex);
    calls.push_back(data);
    return JSONValue::object({{"success", JSONValue(true)}});
  });
  foundation::FlamelinkStore records(local(), context().uid, context().tenant.tenant);
  records.update("chatberichten", openChat()->messages().messages().front().id,
                 {{"type", DocumentValue(std::string("quiz"))},
                  {"quizData", DocumentValue(std::string(
                                   R"({"title":"Steden","pages":[{"name":"p1","elements":[)"
                                   R"({"name":"q1","type":"boolean","title":"Is Utrecht groter dan Delft?","isRequired":true}]}]})"))}},
                 foundation::FlamelinkStore::kStatusPublished);
  QQuickItem* submit = shownInExchange(exchange, "quizSubmit");
  ASSERT_NE(submit, nullptr);
  exchange->quiz()->setBoolean("q1", 1);
  ASSERT_TRUE(exchange->quiz()->canSubmit());
  harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(clickItem(submit));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    std::lock_guard lock(callsMutex);
    return !calls.empty();
  }, 20000)) << "no submission; error: " << coordinator().lastError().value_or("");
  EXPECT_EQ(coordinator().lastError(), std::nullopt);
  std::lock_guard lock(callsMutex);
  EXPECT_NE(calls.front().jsonString().find(offered.front().identifier), std::string::npos)
      << calls.front().jsonString();
}

}  // namespace
}  // namespace corvane::app
