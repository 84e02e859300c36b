/*
 * Builds the real parts of a chat run in a temporary folder, replaces the model with a loopback
 * server that plays scripted turns, and hands everything to a ChatRunCoordinator. A test scripts
 * turns, submits through the coordinator, and waits until enough runEnded signals have been
 * counted. Each chat request takes the next scripted turn, so the order of requests decides the
 * answers. The server's handler shares the script and the release flag with the test under
 * scriptMutex_. Results are read back from the backend's records and from the requests the server
 * kept.
 */
#include "chat_run_harness.h"

#include <QSignalSpy>
#include <QTest>

#include "corvane/backend/document_value.h"
#include "corvane/core/data_protection.h"
#include "corvane/files/trash.h"
#include "corvane/foundation/local_handlers.h"

namespace corvane::chatrun::testing {

using core::JSONValue;

ChatRunHarness::ChatRunHarness(
    bool localised,
    decltype(ChatRunCoordinator::Services::tools) tools,
    bool withCommands, std::optional<std::int64_t> stepLimit, bool modelServerDown)
    : work_(dir_.path() / "work") {
  // The path, the login shell setting and the sandbox answer are fixed, so command tests do not
  // depend on the machine they run on.
  if (withCommands) {
    commands::CommandManagerConfiguration config;
    config.environment = {{"PATH", "/usr/bin:/bin"}};
    config.readLoginShellPath = false;
    config.sandboxOverride = agent::SandboxInfo{false, std::nullopt, "not_working"};
    commands_ = std::make_unique<commands::CommandManager>(config);
  }
  if (localised) {
    catalogs_ = std::make_unique<foundation::TranslationCatalogs>(CORVANE_FOUNDATION_RESOURCES, "Corvane");
  }
  std::filesystem::create_directories(work_);
  backend::BackendConfig config;
  config.dataFolder = dir_.path() / "data";
  backend_ = backend::LocalBackend::open(config);
  // The backend has one signed-in user at a time. Records are made as this user, and putLimits has
  // to return to it after its switch.
  backend_->auth().signInWithCustomToken(backend_->createCustomToken(kUid));
  gateway_ = std::make_unique<foundation::FunctionGateway>(*backend_);
  records_ = std::make_unique<foundation::FlamelinkStore>(*backend_, kUid, kTenant);
  // The key is random and not kept, which is enough because the store lives in the temporary
  // folder and serves this harness alone.
  store_ = std::make_unique<agent::RuntimeStore>(dir_.path() / "runtime",
                                                 core::DataProtection(core::SymmetricKey::random()));
  runner_ = std::make_unique<agent::AgentRunner>(*store_, active_);
  // Tests submit with folder(), which is this same path, so the runs work inside an approved root.
  store_->approveRoot(work_.string());

  // The model's description names "tools" among its capabilities and gives a context length of
  // 8192, so the client can treat it as a model that calls tools.
  server_.route("POST", "/api/show", corvane::testing::LoopbackServer::respond(
                                         200, R"({"capabilities":["completion","tools","vision"],"model_info":{"qwen3.context_length":8192}})",
                                         {{"Content-Type", "application/json"}}));
  server_.route("POST", "/api/chat", [this](const corvane::testing::LoopbackRequest&,
                                            corvane::testing::LoopbackResponseWriter& out) {
    ScriptedTurn turn;
    {
      // The turn is copied inside this short lock, so a held or stalling turn does not keep the
      // mutex while it streams. Past the end of the script the answer is "Klaar.": with two turns,
      // the third request gets it.
      std::lock_guard lock(scriptMutex_);
      turn = nextTurn_ < turns_.size() ? turns_[nextTurn_] : ScriptedTurn::answer("Klaar.");
      ++nextTurn_;
    }
    out.startChunked(200, {{"Content-Type", "application/x-ndjson"}});
    if (turn.held) {
      std::unique_lock lock(scriptMutex_);
      // Waiting gives up the mutex, so release() can take it. The flag stays set, so held turns
      // after a release answer at once. After 30 seconds the turn answers even without a release.
      releasedChanged_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
    }
    if (turn.stall) {
      // A stalling turn ends without a message or a "done" line, so the client sees a started
      // answer that is never completed.
      out.waitForStop(std::chrono::seconds(30));
      return;
    }
    JSONValue message = JSONValue::object({{"role", "assistant"}, {"content", turn.text}});
    if (turn.toolCall) message["tool_calls"] = JSONValue::array({JSONValue::object({{"function", *turn.toolCall}})});
    // The answer is newline-delimited JSON: one line with the whole message, then one that marks
    // the end.
    out.writeChunk(JSONValue::object({{"message", message}}).jsonString() + "\n");
    out.writeChunk(R"({"done":true,"done_reason":"stop"})" "\n");
    out.finishChunked();
  });
  std::string modelServerUrl = server_.baseUrl();
  if (modelServerDown) {
    // The address of a server that was there and is gone: nothing listens.
    modelServerUrl = corvane::testing::LoopbackServer().baseUrl();
  }
  ollama_ = std::make_shared<agent::OllamaClient>(modelServerUrl);
  // "generateAIResponse" answers cloud model turns from the same scripted server.
  foundation::registerLocalHandlers(backend_->localFunctions(), {.ollama = ollama_.get(),
                                                                  .defaultModel = kModel,
                                                                  .database = &backend_->database(),
                                                                  .backend = backend_.get()});

  // Most services are plain pointers to members of the harness, so the coordinator must be gone
  // before they are.
  ChatRunCoordinator::Services services;
  services.backend = backend_.get();
  services.functions = gateway_.get();
  services.store = store_.get();
  services.runner = runner_.get();
  services.approvals = &approvals_;
  services.commands = commands_.get();
  services.ollama = ollama_;
  services.host = std::make_shared<files::TrashHost>();
  services.context = foundation::SignedInContext{kUid, foundation::LoginTenant{kTenant}};
  // A failed backend call reads as this text for the user.
  services.friendlyError = [](const std::exception&) { return std::string(ChatRunHarness::kFriendlyError); };
  services.workspace = &workspace_;
  services.language = [] { return std::string("nl"); };
  // Without catalogues services.text stays empty, and texts appear as their bare keys.
  if (catalogs_) {
    services.text = [catalogs = catalogs_.get()](std::string_view key, const foundation::TextParams& params) {
      return catalogs->text(key, "nl", params);
    };
  }
  services.prompts.claims = JSONValue::object({{"medewerker", true}});
  // The user's default prompt. The quiz tests search for this exact sentence to tell it from an
  // item's prompt.
  services.prompts.ownPrompt = "Antwoord in het Nederlands.";
  services.tools = std::move(tools);
  services.stepLimit = stepLimit;
  services.assistantChats = &assistantChats_;
  coordinator_ = std::make_unique<ChatRunCoordinator>(std::move(services));
  // Counts every ended run since construction and is not reset, so the second wait in a test asks
  // for 2. A run paused at its step limit counts too.
  QObject::connect(coordinator_.get(), &ChatRunCoordinator::runEnded, [this] { ++ended_; });
}

// Releasing first lets a held answer finish instead of waiting out its 30 seconds. The coordinator
// goes before the command manager, because it holds a plain pointer to it.
ChatRunHarness::~ChatRunHarness() {
  release();
  coordinator_.reset();
  commands_.reset();
}

// Replaces the whole script and starts again at its first turn. A release given earlier stays in
// force.
void ChatRunHarness::script(std::vector<ScriptedTurn> turns) {
  std::lock_guard lock(scriptMutex_);
  turns_ = std::move(turns);
  nextTurn_ = 0;
}

void ChatRunHarness::release() {
  {
    std::lock_guard lock(scriptMutex_);
    released_ = true;
  }
  releasedChanged_.notify_all();
}

std::vector<JSONValue> ChatRunHarness::chatRequestBodies() const {
  std::vector<JSONValue> out;
  for (const auto& request : server_.requests()) {
    // Leaves out the /api/show requests, so index 0 is the first real model turn.
    if (request.path == "/api/chat") out.push_back(JSONValue::parse(request.body));
  }
  return out;
}

std::size_t ChatRunHarness::chatRequests() const { return chatRequestBodies().size(); }

// The chat starts with the placeholder title and heeftTitel false, like a chat that has not been
// named yet.
void ChatRunHarness::createChat(const std::string& chatId) {
  records_->create("chats", chatId, foundation::RecordFields{{"titel", "Nieuwe chat"}, {"heeftTitel", false}});
}

// A missing chat gives empty data, whereas message() gives std::nullopt, so a caller that must
// tell "absent" from "empty" cannot do so here.
backend::DocumentData ChatRunHarness::chatRecord(const std::string& chatId) {
  const auto snapshot = records_->database("chats").get(backend::DocumentPath::fromSegments({"chats", chatId}));
  return snapshot.exists() ? *snapshot.data : backend::DocumentData{};
}

std::optional<backend::DocumentData> ChatRunHarness::message(const std::string& messageId) {
  const auto snapshot =
      records_->database("chatberichten").get(backend::DocumentPath::fromSegments({"chatberichten", messageId}));
  if (!snapshot.exists()) return std::nullopt;
  return *snapshot.data;
}

ScriptedTurn writeNotes() {
  return ScriptedTurn::tool(core::JSONValue::object(
      {{"name", "write_file"},
       {"arguments", core::JSONValue::object({{"file_path", "/notes.txt"}, {"content", "hallo\n"}})}}));
}

std::string stringAt(const backend::DocumentData& data, const char* key) {
  const auto it = data.find(key);
  return it != data.end() && it->second.stringValue() ? *it->second.stringValue() : std::string("<missing>");
}

std::string ChatRunHarness::onlyMessageId(const std::string& chatId) {
  const auto messages = messagesOfChat(chatId);
  return messages.size() == 1 ? stringAt(messages[0], "id") : std::string();
}

std::vector<backend::DocumentData> ChatRunHarness::messagesOfChat(const std::string& chatId) {
  const auto& chats = records_->database("chats");
  // The chat field holds a document reference, not a string, so the query needs the database name
  // and the path "chats/<id>" to match. No order is requested, so tests find a message by its id
  // or by being the only one.
  const auto query = records_->query("chatberichten")
                         .whereEqualTo("chat", backend::DocumentValue(backend::DocumentReference{
                                                   chats.name(), "chats/" + chatId}));
  std::vector<backend::DocumentData> out;
  for (const auto& doc : records_->database("chatberichten").query(query).documents) {
    if (doc.data) out.push_back(*doc.data);
  }
  return out;
}

// The fields must be a JSON object. The signed-in user changes for a moment, so call this before
// submitting and not during a run. The record id is fixed, so a harness has one limits record.
void ChatRunHarness::putLimits(const JSONValue& fields) {
  foundation::RecordFields record;
  for (const auto& [key, value] : *fields.objectValue()) record.emplace(key, backend::DocumentValue::fromJSON(value));
  // Set by the tenant's administrator (staff alone write limits); the
  // user is signed in again.
  backend_->auth().signInWithCustomToken(backend_->createCustomToken("beheerder", JSONValue::object({{"admin", true}})));
  foundation::FlamelinkStore(*backend_, "beheerder", kTenant).create("limieten", "limits-1", record);
  backend_->auth().signInWithCustomToken(backend_->createCustomToken(kUid));
}

// Processes Qt events while it waits, so signals and queued work can arrive. It returns false on a
// timeout, which callers must assert.
bool ChatRunHarness::waitForRuns(int count, int timeoutMs) {
  return QTest::qWaitFor([&] { return ended_ >= count; }, timeoutMs);
}

}  // namespace corvane::chatrun::testing
