// The whole application on its main road, offscreen: the embedded backend in
// a temporary data folder, a local account signed in by e-mail, a new chat
// started from the start view's composer, and the answer of the scripted
// local model server streaming into the message list, then stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <span>
#include <iterator>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <tuple>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QMimeData>
#include <QKeySequence>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "admin/policy/ai_policy_screen_model.h"
#include "admin/shell/admin_workspace.h"
#include "chatrun/chat_run_coordinator.h"
#include "chatscreen/chat_screen_host.h"
#include "corvane/agent/runner/goals.h"
#include "corvane/backend/document_value.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/integrations/mcp/local_mcp_manager.h"
#include "corvane/integrations/mcp/ordered_json.h"
#include "corvane/office/writers/docx_renderer.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "shell/desktop_activity.h"
#include "shell/menu_model.h"
#include "shell/qml_registration.h"
#include "shell/root_model.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/scripted_model.h"
#include "testing/view_harness.h"
#include "ui/l10n_bridge.h"
#include "ui/ui_thread_poster.h"
// These use Qt's emit, which this target switches off for the agent's headers.
#define emit
#include "chatmodel/chat_messages_store.h"
#include "chatmodel/text_source.h"
#include "chatscreen/chat_page_model.h"
#include "chatscreen/run_progress_model.h"
#include "composer/cloud_file_picker_model.h"
#include "composer/composer_model.h"
#include "composer/context_controls_model.h"
#include "composer/dictation_controller.h"
#include "composer/speech_engine.h"
#include "composer/model_picker_model.h"
#include "rendering/stored_files.h"
#include "shell/notice_model.h"
#include "rendering/export_controller.h"
#include "rendering/markdown_model.h"
#include "rendering/message_view_model.h"
#include "rendering/read_aloud_player.h"
#include "session/session_host.h"
#include "session/session_model.h"
#include "settings/settings_model.h"
#include "ui/web_links.h"
#include "workspace/workspace_model.h"
#undef emit

namespace corvane::app {
namespace {

using core::JSONValue;

constexpr const char* kModel = "qwen3:8b";
constexpr const char* kFirstPiece = "Hier is het overzicht.\n\n";
constexpr const char* kRest =
    "| Stad | Inwoners |\n|---|---|\n| Utrecht | 361.000 |\n| Delft | 104.000 |\n\n"
    "```python\nprint(\"hallo\")\n```\n\n"
    "> # Let op\n> Ook Delft telt mee.\n\n- [x] Utrecht\n- [ ] Delft\n\n"
    "[![badge](https://example.com/b.svg)](https://example.org/project)\n";

// A local model server whose first chat answer streams one piece, then waits
// until the test lets it go on (or the client leaves); every later request
// (the chat title) answers at once.
class ScriptedModelServer {
 public:
  ScriptedModelServer() {
    testing::addLocalModelRoutes(server);
    server.route("POST", "/api/chat", [this](const corvane::testing::LoopbackRequest& request,
                                             corvane::testing::LoopbackResponseWriter& out) {
      bool first = false;
      {
        std::lock_guard lock(mutex_);
        first = chats_++ == 0;
        bodies_.push_back(request.body);
      }
      out.startChunked(200, {{"Content-Type", "application/x-ndjson"}});
      if (!first) {
        out.writeChunk(piece("Overzicht van steden"));
        out.writeChunk(R"({"done":true,"done_reason":"stop"})" "\n");
        out.finishChunked();
        return;
      }
      out.writeChunk(piece(kFirstPiece));
      {
        std::lock_guard lock(mutex_);
        streaming_ = true;
      }
      changed_.notify_all();
      // Waits for the test's go, or for the client to leave (a stop).
      while (true) {
        {
          std::lock_guard lock(mutex_);
          if (released_) break;
        }
        if (out.waitForStop(std::chrono::milliseconds(50))) return;
      }
      std::string rest;
      {
        std::lock_guard lock(mutex_);
        rest = rest_;
      }
      out.writeChunk(piece(rest));
      out.writeChunk(R"({"done":true,"done_reason":"stop"})" "\n");
      out.finishChunked();
    });
  }

  static std::string piece(const std::string& text) {
    return JSONValue::object({{"message", JSONValue::object({{"role", "assistant"}, {"content", text}})}}).jsonString() +
           "\n";
  }

  bool streaming() {
    std::lock_guard lock(mutex_);
    return streaming_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  // The bodies of every chat request so far, oldest first.
  std::vector<std::string> bodies() {
    std::lock_guard lock(mutex_);
    return bodies_;
  }
  // What the held answer says once it goes on (kRest unless set).
  void setRest(std::string rest) {
    std::lock_guard lock(mutex_);
    rest_ = std::move(rest);
  }

  corvane::testing::LoopbackServer server;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int chats_ = 0;
  bool streaming_ = false;
  bool released_ = false;
  std::vector<std::string> bodies_;
  std::string rest_ = kRest;
};

// The window's microphones: each composer's plays, while it listens, what
// the test speaks into it (a recording), as the system input would.
class Microphones {
 public:
  class Input final : public composer::AudioInput {
   public:
    explicit Input(std::shared_ptr<Microphones> room) : room_(std::move(room)) {}
    ~Input() override { stop(); }
    bool start(Sink sink) override {
      std::lock_guard lock(room_->mutex_);
      room_->listening_ = std::move(sink);
      room_->owner_ = this;
      return true;
    }
    void stop() override {
      std::lock_guard lock(room_->mutex_);
      if (room_->owner_ != this) return;
      room_->listening_ = nullptr;
      room_->owner_ = nullptr;
    }

   private:
    std::shared_ptr<Microphones> room_;
  };

  bool listening() {
    std::lock_guard lock(mutex_);
    return listening_ != nullptr;
  }
  // Speaks the samples in 1024-sample buffers, then a second of silence so
  // the utterance ends.
  void speak(const std::vector<std::int16_t>& samples) {
    Input::Sink sink;
    {
      std::lock_guard lock(mutex_);
      sink = listening_;
    }
    ASSERT_TRUE(sink);
    const std::size_t step = 1024;
    for (std::size_t at = 0; at < samples.size(); at += step) {
      sink(std::span<const std::int16_t>(samples).subspan(at, std::min(step, samples.size() - at)));
    }
    const std::vector<std::int16_t> silence(step, 0);
    for (int i = 0; i < 16; ++i) sink(silence);
  }

 private:
  std::mutex mutex_;
  Input::Sink listening_;
  const Input* owner_ = nullptr;
};

// The test recording of the speech recogniser's package: "go forward ten
// meters", 16 kHz 16-bit mono.
std::vector<std::int16_t> recordedSpeech() {
  std::ifstream in("/usr/share/pocketsphinx/test/data/goforward.raw", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// Every test of the suite fails on a fault of our own views (see
// ViewFaultWatch), installed around the whole test, below any
// WarningCollector a test makes itself.
using testing::ViewFaultWatch;

class ChatRoadTest : public ::testing::Test {
 protected:
  ChatRoadTest() { startApp(); }

  // The application on the test's home: made by the fixture, and again by
  // a test that restarts it on the same data folder.
  void startApp() {
    const auto home = temp.path();
    testing::useTestHome(home);
    std::filesystem::create_directories(work);
    const auto settingsFile = home / "config" / "settings.json";
    foundation::SettingsStore(settingsFile).set("ollama.url", JSONValue(model.server.baseUrl()));
    CorvaneApplication::Options options;
    options.settingsFile = settingsFile;
    options.useSystemServices = false;
    // The folder dialog answers what the test put in `chosenFolder`.
    options.chooseFolder = [this](const std::optional<std::string>&) { return chosenFolder; };
    // The system browser: what it was asked to open.
    options.openURL = [this](const std::string& url) {
      browserOpened.push_back(url);
      return true;
    };
    // The composers dictate from the test's microphones.
    options.makeMicrophone = [room = microphones] { return std::make_unique<Microphones::Input>(room); };
    app = std::make_unique<CorvaneApplication>(options);
    app->runtime().chooseDefaultWorkFolder(work.string());
  }

  ~ChatRoadTest() override {
    model.release();
    settingsWindow.reset();
    harness.reset();  // the views let go of the models first
    app.reset();
    for (const QString& fault : ViewFaultWatch::seen()) ADD_FAILURE() << "view fault: " << fault.toStdString();
  }

  // Signs in the local account and shows the start view with a local model
  // chosen for the new chat.
  // `mayDeleteOwnMessages`: the account's permissions let it delete its
  // own chat messages.
  // `shape`: writes the organisation's records (or the backend's scripted
  // functions) once the account is made, before the window signs it in.
  void signIn(bool mayDeleteOwnMessages = false, const std::function<void(backend::LocalBackend&)>& shape = {}) {
    auto* local = dynamic_cast<backend::LocalBackend*>(&app->backend()->backend());
    ASSERT_NE(local, nullptr);
    foundation::LocalSignIn signIn(*local);
    signIn.seed();
    if (mayDeleteOwnMessages) {
      using backend::DocumentValue;
      const DocumentValue own(DocumentValue::Map{{"eigenRecords", DocumentValue(true)}});
      const DocumentValue tenant(DocumentValue::Map{
          {"chatberichten", DocumentValue(DocumentValue::Map{{"delete", own}})}});
      backend::WriteBatch batch;
      batch.setMerge(backend::DocumentPath("permissies/" + std::string(foundation::LocalSignIn::kPermissionsID)),
                     {{"tenant", tenant}});
      local->database(std::string(foundation::LocalSignIn::kTenantKey)).commit(batch);
    }
    signIn.createAccount("Anna de Vries", "anna@example.org", "geheim123");
    if (shape) shape(*local);
    local->auth().signOut();
    ASSERT_NO_FATAL_FAILURE(signInThroughTheWindow());
  }

  // Loads the window and signs the existing account in through the session,
  // with a local model chosen for the new chat.
  void signInThroughTheWindow() {
    harness = std::make_unique<testing::ViewHarness>();
    registerQmlModules(harness->engine());
    ASSERT_NE(harness->load(QUrl("qrc:/Corvane/Shell/Main.qml"),
                            {{"app", QVariant::fromValue(static_cast<QObject*>(app.get()))}}, {1280, 860}),
              nullptr)
        << harness->errors().join("\n").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->root().phase() != RootModel::Phase::launching; }, 10000));
    QSignalSpy workspaces(app.get(), &CorvaneApplication::workspaceChanged);
    // After a restart the session kept from before signs in by itself.
    const bool restored = app->chatScreens() != nullptr;
    if (!restored) app->sessionHost()->sessionModel()->signIn("anna@example.org", "geheim123", "lokaal");
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens() != nullptr; }, 20000))
        << app->root().phaseName().toStdString();
    workspace = qobject_cast<workspace::WorkspaceModel*>(app->workspaceObject());
    ASSERT_NE(workspace, nullptr);
    workspace->refreshLocalModels();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->localModels().empty(); }, 10000));
    workspace->setModelChoice(workspace->localModels().front(), std::nullopt);
    harness->settle(300);
    ASSERT_NE(harness->find("startComposer"), nullptr);
    // One workspace for the signing in: the signed-in phase arrives with the
    // context it was reached with, not before it.
    EXPECT_EQ(workspaces.count(), restored ? 0 : 1);
  }

  // Types the prompt into the start view's composer and presses send.
  void sendFromStart(const QString& prompt) {
    QObject* start = harness->find("startComposer");
    ASSERT_NE(start, nullptr);
    auto* input = start->findChild<QQuickItem*>("composerInput");
    ASSERT_NE(input, nullptr);
    input->setProperty("text", prompt);
    harness->settle(50);
    EXPECT_EQ(app->chatScreens()->startComposer().text(), prompt);
    click("sendButton", start);
  }

  // Clicks the named item (inside `within` when given) where it is shown.
  void click(const char* name, QObject* within = nullptr) {
    auto* item = within != nullptr ? within->findChild<QQuickItem*>(name)
                                   : qobject_cast<QQuickItem*>(harness->find(name));
    ASSERT_NE(item, nullptr) << name;
    ASSERT_TRUE(item->isVisible()) << name;
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
  }

  chatscreen::OpenChat* openChat() const { return app->chatScreens()->openChat(); }

  // The application's settings window on the tab of that id, made in the
  // engine of the test's main window as the application makes it in its own.
  void openSettingsTab(const QString& id) {
    if (!settingsWindow) {
      QQmlComponent component(&harness->engine(), QUrl(QStringLiteral("qrc:/Corvane/Shell/SettingsWindow.qml")));
      QObject* created = component.createWithInitialProperties(
          {{QStringLiteral("app"), QVariant::fromValue(static_cast<QObject*>(app.get()))}});
      ASSERT_NE(created, nullptr) << component.errorString().toStdString();
      settingsWindow.reset(qobject_cast<QQuickWindow*>(created));
      ASSERT_NE(settingsWindow, nullptr);
    }
    settingsWindow->resize(760, 1100);
    settingsWindow->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return inSettings("settingsTab_" + id) != nullptr; }, 10000));
    QTest::qWait(200);
    ASSERT_NO_FATAL_FAILURE(clickInSettings("settingsTab_" + id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return inSettings(id + "Tab") != nullptr; }, 5000)) << id.toStdString();
    settingsWindow->resize(760, 1100);
    QTest::qWait(100);
  }
  QQuickItem* inSettings(const QString& name) const {
    QQuickWindow* window = settingsWindow.get();
    if (window == nullptr) return nullptr;
    return testing::findItemBelow(window->contentItem(),
                                  [&](QQuickItem* item) { return item->objectName() == name && item->isVisible(); });
  }
  // Clicks a visible item of the settings window, scrolled into view first.
  void clickInSettings(const QString& name) {
    QQuickItem* item = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (item = inSettings(name)) != nullptr; }, 5000)) << name.toStdString();
    for (QQuickItem* up = item->parentItem(); up != nullptr; up = up->parentItem()) {
      if (!up->inherits("QQuickFlickable")) continue;
      const QPointF middle = item->mapToItem(up, QPointF(item->width() / 2, item->height() / 2));
      if (middle.y() < 0 || middle.y() >= up->height()) {
        const qreal last = std::max<qreal>(0, up->property("contentHeight").toReal() - up->height());
        up->setProperty("contentY", std::clamp<qreal>(up->property("contentY").toReal() + middle.y() - up->height() / 2, 0, last));
        QTest::qWait(50);
      }
      break;
    }
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(settingsWindow.get(), Qt::LeftButton, {}, center.toPoint());
  }
  void closeSettings() {
    if (settingsWindow) settingsWindow->close();
    QTest::qWait(50);
  }

  // Types into the open chat's composer as a user does, the input focused.
  void typeInChat(const QString& text) {
    QObject* chatComposer = harness->find("chatComposer");
    ASSERT_NE(chatComposer, nullptr);
    auto* input = chatComposer->findChild<QQuickItem*>("composerInput");
    ASSERT_NE(input, nullptr);
    input->forceActiveFocus();
    input->setProperty("text", text);
    harness->settle(100);
    ASSERT_TRUE(harness->activate());
    ASSERT_TRUE(input->hasActiveFocus());
  }

  // The view model of the chat's only exchange.
  rendering::MessageViewModel* onlyExchange() const {
    chatscreen::OpenChat* chat = openChat();
    if (chat == nullptr || chat->messageCount() != 1) return nullptr;
    return chat->messageView(chat->messages().messages().front().id);
  }

  std::optional<backend::DocumentData> storedMessage() {
    chatscreen::OpenChat* chat = openChat();
    if (chat == nullptr || chat->messages().messages().empty()) return std::nullopt;
    foundation::FlamelinkStore records(app->backend()->backend(), context().uid, context().tenant.tenant);
    const auto snapshot = records.database("chatberichten")
                              .get(backend::DocumentPath::fromSegments(
                                  {"chatberichten", chat->messages().messages().front().id}));
    if (!snapshot.exists()) return std::nullopt;
    return *snapshot.data;
  }

  // Whether the open chat's answer is stored as finished and its run is over.
  bool answerFinished() {
    const auto record = storedMessage();
    return record && text(*record, "status") == "afgerond" && !openChat()->running();
  }

  // A picture stored at `path` in the signed-in user's storage and named by
  // the open chat's answer, as the image tool leaves it; its tile shown.
  void showStoredPicture(const std::string& path) {
    QImage picture(48, 32, QImage::Format_RGB32);
    picture.fill(QColor(20, 140, 60));
    QByteArray png;
    {
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      ASSERT_TRUE(picture.save(&buffer, "PNG"));
    }
    auto* local = dynamic_cast<backend::LocalBackend*>(&app->backend()->backend());
    ASSERT_NE(local, nullptr);
    local->storage().putBytes(path, core::ByteView(reinterpret_cast<const std::uint8_t*>(png.constData()),
                                                   static_cast<std::size_t>(png.size())));
    const std::string messageId = openChat()->messages().messages().front().id;
    foundation::FlamelinkStore records(app->backend()->backend(), context().uid, context().tenant.tenant);
    records.update("chatberichten", messageId,
                   {{"beelden", backend::DocumentValue(backend::DocumentValue::Array{backend::DocumentValue(path)})}},
                   foundation::FlamelinkStore::kStatusPublished);
    ASSERT_TRUE(QTest::qWaitFor([&] {
      auto* image = qobject_cast<QQuickItem*>(harness->find("tileImage"));
      return image != nullptr && image->isVisible();
    }, 20000));
  }

  // Whether the only exchange's action bar offers `action` (enabled).
  bool offers(const QString& action) const {
    rendering::MessageViewModel* exchange = onlyExchange();
    if (exchange == nullptr) return false;
    for (const QVariant& item : exchange->actionItems()) {
      const QVariantMap entry = item.toMap();
      if (entry["id"].toString() == action) return entry["enabled"].toBool();
    }
    return false;
  }

  // Opens the only exchange's versions menu and chooses its first entry.
  void chooseFirstEarlierVersion() {
    harness->settle(100);
    click("action_versions");
    ASSERT_TRUE(QTest::qWaitFor([&] {
      auto* item = qobject_cast<QQuickItem*>(harness->find("version_0"));
      return item != nullptr && item->isVisible();
    }, 5000));
    harness->settle(100);
    click("version_0");
  }

  // The named item inside the message view of `view`, on the visual tree.
  QQuickItem* inMessageView(rendering::MessageViewModel* view, const QString& name) const {
    QQuickItem* message = testing::findItemBelow(harness->window()->contentItem(), [&](QQuickItem* item) {
      return item->objectName() == "messageView" && item->property("model").value<QObject*>() == view;
    });
    if (message == nullptr) return nullptr;
    return testing::findItemBelow(message, [&](QQuickItem* item) { return item->objectName() == name; });
  }

  // Switches the interface language and waits until the window has heard of
  // it. It hears through a task posted to this thread and then makes its
  // content anew: items found before are gone (or going) after this.
  void switchLanguage(const std::string& code) {
    ASSERT_NE(L10nBridge::instance(), nullptr);
    QSignalSpy switched(L10nBridge::instance(), &L10nBridge::languageChanged);
    if (!app->l10n().setLanguage(code).changed) return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return switched.count() > 0; }, 10000)) << code;
  }

  // The named item that is shown, on the window's visual tree (below
  // `within` when given). Content a language switch replaced has left that
  // tree while its objects still wait to be deleted, so it is never found.
  QQuickItem* shownItem(const QString& name, QQuickItem* within = nullptr) const {
    return testing::findItemBelow(within != nullptr ? within : harness->window()->contentItem(),
                                  [&](QQuickItem* item) { return item->objectName() == name && item->isVisible(); });
  }

  // Clicks an item where it is shown.
  // Turns the wheel over the window's middle, as a user scrolls, until
  // `item` lies inside the window.
  void scrollIntoView(QQuickItem* item) {
    QQuickWindow* window = harness->window();
    for (int turn = 0; turn < 40; ++turn) {
      const QPointF top = item->mapToScene(QPointF(0, 0));
      if (top.y() >= 0 && top.y() + item->height() <= window->height()) return;
      const QPointF at(window->width() / 2.0, window->height() / 2.0);
      QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, top.y() < 0 ? 120 : -120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(window, &wheel);
      harness->settle(60);
    }
  }

  void clickItem(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible());
    scrollIntoView(item);
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
  }

  // Writes `fields` into the record of the chat's first message, as the
  // backend would.
  void updateFirstMessage(const foundation::RecordFields& fields) {
    foundation::FlamelinkStore records(app->backend()->backend(), context().uid, context().tenant.tenant);
    records.update("chatberichten", openChat()->messages().messages().front().id, fields,
                   foundation::FlamelinkStore::kStatusPublished);
  }

  // The named item inside the only exchange's view, once it is shown.
  QQuickItem* shownInExchange(const QString& name) {
    QQuickItem* found = nullptr;
    const bool shown = QTest::qWaitFor([&] {
      rendering::MessageViewModel* exchange = onlyExchange();
      found = exchange != nullptr ? inMessageView(exchange, name) : nullptr;
      return found != nullptr && found->isVisible();
    }, 10000);
    return shown ? found : nullptr;
  }

  // Sends a prompt and waits until its answer is stored as finished.
  void answered() {
    model.release();
    ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return onlyExchange() != nullptr; }, 10000));
  }

  // No warning came from our own views.
  static void expectNoViewWarnings(const testing::WarningCollector& warnings) {
    for (const QString& warning : warnings.warnings())
      EXPECT_FALSE(warning.contains("qrc:/")) << warning.toStdString();
  }

  static std::string text(const backend::DocumentData& record, const std::string& key) {
    const auto found = record.find(key);
    if (found == record.end()) return {};
    const std::string* value = found->second.stringValue();
    return value != nullptr ? *value : std::string();
  }

  const foundation::SignedInContext& context() const {
    return app->chatScreens()->services().run.context;
  }

  ViewFaultWatch faultWatch;
  // Worker results reach the GUI thread as in the application.
  UiThreadPoster poster;
  corvane::testing::TempDir temp;
  std::filesystem::path work = temp.path() / "work";
  ScriptedModelServer model;
  std::unique_ptr<CorvaneApplication> app;
  std::unique_ptr<testing::ViewHarness> harness;
  // The settings window, once a test opened it; it goes before the harness.
  std::unique_ptr<QQuickWindow> settingsWindow;
  workspace::WorkspaceModel* workspace = nullptr;
  std::optional<std::string> chosenFolder;
  std::shared_ptr<Microphones> microphones = std::make_shared<Microphones>();
  std::vector<std::string> browserOpened;
};

TEST_F(ChatRoadTest, APromptFromTheStartViewStreamsItsAnswerAndEndsFinished) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));

  // The chat is made and shown, and the first piece streams in live.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.streaming(); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* exchange = onlyExchange();
    return exchange != nullptr && exchange->answerMarkdown().contains("overzicht");
  }, 20000));
  EXPECT_EQ(workspace->destination().chatId(), std::optional<std::string>(openChat()->chatId()));
  EXPECT_TRUE(openChat()->running());
  rendering::MessageViewModel* streaming = onlyExchange();
  ASSERT_NE(streaming, nullptr);
  EXPECT_EQ(streaming->promptText(), QStringLiteral("Welke steden liggen in Nederland?"));
  EXPECT_TRUE(app->chatScreens()->startComposer().text().isEmpty());
  EXPECT_NE(harness->find("messageView"), nullptr);
  auto* progress = qobject_cast<QQuickItem*>(harness->find("progressLine"));
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(progress->isVisible());
  auto* stop = qobject_cast<QQuickItem*>(harness->find("stopButton"));
  ASSERT_NE(stop, nullptr);
  EXPECT_TRUE(stop->isVisible());
  harness->settle(200);
  harness->screenshot("chat-road-streaming-answer");

  // The rest arrives; the run ends and the record is finished.
  model.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  const auto record = storedMessage();
  EXPECT_NE(text(*record, "response").find("| Utrecht | 361.000 |"), std::string::npos);
  EXPECT_EQ(text(*record, "prompt"), "Welke steden liggen in Nederland?");
  // The chat record made from the start view: its model, its work folder
  // (the approved default folder) and the plain text input.
  foundation::FlamelinkStore records(app->backend()->backend(), context().uid, context().tenant.tenant);
  const auto chatRecord = records.database("chats").get(backend::DocumentPath::fromSegments({"chats", openChat()->chatId()}));
  ASSERT_TRUE(chatRecord.exists());
  EXPECT_EQ(text(*chatRecord.data, "id"), openChat()->chatId());
  EXPECT_EQ(text(*chatRecord.data, "modelIdentifier"), workspace->localModels().front().identifier);
  EXPECT_EQ(text(*chatRecord.data, "workingDirectory"), app->runtime().defaultRoot().value_or("?"));
  EXPECT_EQ(text(*chatRecord.data, "inputMode"), "tekst");
  EXPECT_FALSE(text(*chatRecord.data, "systeemPrompt").empty());
  // The run was offered the window's tool box: the file tools in the
  // approved folder and the planning tools.
  std::set<std::string> offered;
  for (const auto& request : model.server.requests()) {
    if (request.path != "/api/chat") continue;
    const auto body = JSONValue::parse(request.body);
    if (const auto* tools = body.member("tools"); tools != nullptr && tools->arrayValue() != nullptr) {
      for (const auto& tool : *tools->arrayValue()) {
        if (const auto* function = tool.member("function")) offered.insert(function->string("name").value_or(""));
      }
    }
    break;
  }
  EXPECT_TRUE(offered.contains("write_file"));
  EXPECT_TRUE(offered.contains("write_todos"));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* exchange = onlyExchange();
    return exchange != nullptr && exchange->answerMarkdown().contains("print(\"hallo\")");
  }, 10000));
  harness->settle(500);
  harness->screenshot("chat-road-finished-answer");

  // A second prompt, typed into the open chat's composer, continues the chat.
  QObject* chatComposer = harness->find("chatComposer");
  ASSERT_NE(chatComposer, nullptr);
  auto* input = chatComposer->findChild<QQuickItem*>("composerInput");
  ASSERT_NE(input, nullptr);
  input->setProperty("text", QStringLiteral("En in België?"));
  harness->settle(50);
  click("sendButton", chatComposer);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    chatscreen::OpenChat* chat = openChat();
    if (chat == nullptr || chat->messageCount() != 2 || chat->running()) return false;
    const auto& second = chat->messages().messages().back();
    return second.status == "afgerond" && second.prompt == "En in België?";
  }, 30000));
  EXPECT_EQ(openChat()->messages().messages().back().response, "Overzicht van steden");
  expectNoViewWarnings(warnings);
}

// The records written while the answer is still live (and the final one)
// must not take the exchange back to the stored text for a moment: the
// Markdown view would drop all its blocks and make them again (a long
// answer froze the window for seconds when it finished).
TEST_F(ChatRoadTest, RecordUpdatesDuringAndAfterTheStreamKeepTheShownBlocks) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* exchange = onlyExchange();
    return model.streaming() && exchange != nullptr && exchange->answerMarkdown().contains("overzicht");
  }, 20000));
  rendering::MessageViewModel* exchange = onlyExchange();
  ASSERT_NE(exchange, nullptr);
  harness->settle(100);
  QObject* answer = harness->find("answer");
  ASSERT_NE(answer, nullptr);
  ASSERT_EQ(answer->property("answerOf").value<QObject*>(), exchange);
  // A long answer takes what is far out of the chat list's sight out of the scene.
  EXPECT_EQ(answer->property("viewport").value<QObject*>(), harness->find("messageList"));
  auto* markdown = answer->property("model").value<QObject*>();
  ASSERT_NE(markdown, nullptr);
  auto* blocks = markdown->property("blockList").value<QAbstractListModel*>();
  ASSERT_NE(blocks, nullptr);
  ASSERT_GE(blocks->rowCount(), 1);

  // Every text the exchange shows from here on, and every block row touched.
  std::vector<QString> shown;
  QObject::connect(exchange, &rendering::MessageViewModel::answerChanged, exchange,
                   [&] { shown.push_back(exchange->answerMarkdown()); });
  QSignalSpy removed(blocks, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(blocks, &QAbstractItemModel::modelReset);
  QSignalSpy changedRows(blocks, &QAbstractItemModel::dataChanged);

  model.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return exchange->answerMarkdown().contains("print(\"hallo\")"); }, 10000));
  harness->settle(300);
  ASSERT_EQ(onlyExchange(), exchange);

  // The text only ever grew: no moment without the streamed answer.
  ASSERT_FALSE(shown.empty());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_TRUE(shown[i].startsWith(QString::fromUtf8(kFirstPiece).trimmed())) << i << ": " << shown[i].toStdString();
    if (i > 0) {
      EXPECT_GE(shown[i].size(), shown[i - 1].size()) << i;
    }
  }
  // The first paragraph's block stayed as it was made; none went.
  EXPECT_EQ(removed.count(), 0);
  EXPECT_EQ(reset.count(), 0);
  for (const auto& change : changedRows) {
    EXPECT_GT(change.at(0).value<QModelIndex>().row(), 0);
  }
  EXPECT_EQ(blocks->index(0).data(Qt::UserRole).toMap().value("kind").toString(), QStringLiteral("paragraph"));
  expectNoViewWarnings(warnings);
}

TEST_F(ChatRoadTest, StopMidStreamKeepsThePartialAnswerAndTheRecoveryCardResumesIt) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Vertel iets over Utrecht"));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* exchange = onlyExchange();
    return exchange != nullptr && exchange->answerMarkdown().contains("overzicht") && openChat()->running();
  }, 20000));
  harness->settle(200);
  click("stopButton");

  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto record = storedMessage();
    return record && text(*record, "status") == "gestopt" && !openChat()->running() &&
           !app->chatScreens()->coordinator().isStopping(openChat()->chatId());
  }, 30000));
  const auto record = storedMessage();
  EXPECT_NE(text(*record, "response").find("Hier is het overzicht."), std::string::npos);
  EXPECT_EQ(text(*record, "response").find("Utrecht | 361.000"), std::string::npos);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* exchange = onlyExchange();
    return exchange != nullptr && exchange->answerMarkdown().contains("Hier is het overzicht.");
  }, 10000));
  EXPECT_FALSE(app->chatScreens()->coordinator().isRunning(openChat()->chatId()));
  harness->settle(300);
  harness->screenshot("chat-road-stopped-answer");

  // The recovery card under the stopped run resumes it in the same record.
  click("resumeTask");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto resumed = storedMessage();
    return resumed && text(*resumed, "status") == "afgerond" && !openChat()->running();
  }, 30000));
  EXPECT_EQ(openChat()->messageCount(), 1);
  expectNoViewWarnings(warnings);
}

TEST_F(ChatRoadTest, PressingSendTwiceOnTheStartViewMakesOneChat) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  model.release();
  app->chatScreens()->startComposer().setText(QStringLiteral("Eén keer graag"));
  app->chatScreens()->startChat();
  EXPECT_TRUE(app->chatScreens()->starting());
  app->chatScreens()->startChat();
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  EXPECT_FALSE(app->chatScreens()->starting());
  foundation::FlamelinkStore records(app->backend()->backend(), context().uid, context().tenant.tenant);
  const auto chats = records.database("chats").query(records.query("chats"));
  EXPECT_EQ(chats.documents.size(), 1u);
  const auto messages = records.database("chatberichten").query(records.query("chatberichten"));
  EXPECT_EQ(messages.documents.size(), 1u);
}

// What is typed and not sent waits in the chat it was typed in: opening
// another chat, another screen or a new chat leaves it there, and the new
// chat's own half-written text waits in the start view.
TEST_F(ChatRoadTest, UnsentTextWaitsInItsChatThroughOtherChatsScreensAndANewChat) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  model.release();
  ASSERT_TRUE(harness->activate());
  const auto composerInput = [&](const char* composer) -> QQuickItem* {
    QObject* found = harness->find(composer);
    if (found == nullptr) return nullptr;
    auto* input = found->findChild<QQuickItem*>("composerInput");
    return input != nullptr && input->isVisible() ? input : nullptr;
  };
  const auto typeInto = [&](const char* composer, const QString& typed) {
    QQuickItem* input = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (input = composerInput(composer)) != nullptr; }, 10000)) << composer;
    const QPointF center = input->mapToScene(QPointF(input->width() / 2, input->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
    for (const QChar c : typed) QTest::keyClick(harness->window(), c.toLatin1());
    harness->settle(100);
    ASSERT_EQ(input->property("text").toString(), typed) << composer;
  };
  const auto shownText = [&](const char* composer) {
    QQuickItem* input = nullptr;
    (void)QTest::qWaitFor([&] { return (input = composerInput(composer)) != nullptr; }, 10000);
    return input != nullptr ? input->property("text").toString() : QStringLiteral("<no composer>");
  };
  const auto openChatRow = [&](const std::string& id) {
    QQuickItem* row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return (row = qobject_cast<QQuickItem*>(harness->find(QString::fromStdString("chat-" + id)))) != nullptr &&
             row->isVisible();
    }, 10000)) << id;
    const QPointF center = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, center.toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return openChat() != nullptr && openChat()->chatId() == id; }, 10000));
    harness->settle(150);
  };

  // Two chats, each with one answered prompt.
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Eerste vraag"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  const std::string first = openChat()->chatId();
  click("newChatButton");
  ASSERT_TRUE(QTest::qWaitFor([&] { return composerInput("startComposer") != nullptr; }, 10000));
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Tweede vraag"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return openChat() != nullptr && openChat()->chatId() != first && answerFinished(); },
                              30000));
  const std::string second = openChat()->chatId();

  ASSERT_NO_FATAL_FAILURE(typeInto("chatComposer", "Concept voor de tweede"));
  ASSERT_NO_FATAL_FAILURE(openChatRow(first));
  EXPECT_EQ(shownText("chatComposer"), QString());
  ASSERT_NO_FATAL_FAILURE(typeInto("chatComposer", "Concept voor de eerste"));
  // Another screen, then back to the second chat.
  ASSERT_NO_FATAL_FAILURE(click("nav-assistants"));
  harness->settle(300);
  ASSERT_NO_FATAL_FAILURE(openChatRow(second));
  EXPECT_EQ(shownText("chatComposer"), "Concept voor de tweede");
  // A new chat: its own text waits in the start view.
  click("newChatButton");
  ASSERT_NO_FATAL_FAILURE(typeInto("startComposer", "Een nieuw idee"));
  ASSERT_NO_FATAL_FAILURE(openChatRow(first));
  EXPECT_EQ(shownText("chatComposer"), "Concept voor de eerste");
  click("newChatButton");
  EXPECT_EQ(shownText("startComposer"), "Een nieuw idee");
  for (const QString& w : warnings.warnings()) ADD_FAILURE() << w.toStdString();
}

TEST_F(ChatRoadTest, AGoalCommandSetsTheChatsGoalRowAndSendsItsText) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("/goal Schrijf een essay over Utrecht"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  EXPECT_EQ(text(*storedMessage(), "prompt"), "Schrijf een essay over Utrecht");
  QObject* goal = openChat()->page().goal();
  ASSERT_NE(goal, nullptr);
  EXPECT_TRUE(goal->property("hasGoal").toBool());
  EXPECT_EQ(goal->property("text").toString(), QStringLiteral("Schrijf een essay over Utrecht"));
  auto* row = qobject_cast<QQuickItem*>(harness->find("goalRow"));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->isVisible());
}

// The open chat's toolbar names its folder and offers the inspector tabs and
// the search; the goal row's menu opens the goal editor, whose save stores
// the goal in the runtime store and shows it in the row.
TEST_F(ChatRoadTest, TheOpenChatShowsItsToolbarAndTheGoalMenuEditsTheGoal) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  // The start view has the window's toolbar without a chat: no place, no tabs.
  auto* toolbar = qobject_cast<QQuickItem*>(harness->find("workspaceToolbar"));
  ASSERT_NE(toolbar, nullptr);
  EXPECT_TRUE(toolbar->isVisible());
  EXPECT_FALSE(toolbar->property("toolbar").value<QObject*>()->property("hasChat").toBool());
  EXPECT_TRUE(qobject_cast<QQuickItem*>(harness->find("searchButton"))->isVisible());
  EXPECT_FALSE(qobject_cast<QQuickItem*>(harness->find("inspectorTabs"))->isVisible());

  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("/goal Schrijf een essay over Utrecht"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  harness->settle(300);

  // With the chat open the toolbar is the chat's: its work folder and tabs.
  toolbar = qobject_cast<QQuickItem*>(harness->find("workspaceToolbar"));
  ASSERT_NE(toolbar, nullptr);
  EXPECT_TRUE(toolbar->isVisible());
  QObject* chatToolbar = openChat()->property("views").value<QObject*>()->property("toolbar").value<QObject*>();
  ASSERT_NE(chatToolbar, nullptr);
  EXPECT_EQ(toolbar->property("toolbar").value<QObject*>(), chatToolbar);
  EXPECT_TRUE(chatToolbar->property("hasChat").toBool());
  EXPECT_EQ(harness->find("placeTitle")->property("text").toString(), QStringLiteral("work"));
  EXPECT_TRUE(qobject_cast<QQuickItem*>(harness->find("placeLabel"))->isVisible());
  EXPECT_TRUE(qobject_cast<QQuickItem*>(harness->find("inspectorTabs"))->isVisible());
  EXPECT_TRUE(qobject_cast<QQuickItem*>(harness->find("searchButton"))->isVisible());
  // A tab opens the chat's inspector on its panel, kept by the workspace.
  click("inspectorTab_commands");
  harness->settle(50);
  const auto inspector = workspace->inspectorState(openChat()->chatId());
  EXPECT_TRUE(inspector.open);
  EXPECT_EQ(inspector.panel, workspace::InspectorPanel::commands);
  harness->screenshot("chat-road-toolbar");
  // The search button shows the command palette.
  click("searchButton");
  EXPECT_TRUE(workspace->showsCommandPalette());
  workspace->setShowsCommandPalette(false);
  harness->settle(100);

  // The goal row's menu: edit opens the editor on the goal as stored.
  QObject* goal = openChat()->page().goal();
  ASSERT_TRUE(goal->property("hasMenu").toBool());
  click("goalMenuButton");
  harness->settle(200);
  click("goalEdit");
  harness->settle(200);
  QObject* editor = goal->property("editor").value<QObject*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->property("text").toString(), QStringLiteral("Schrijf een essay over Utrecht"));
  QObject* sheet = harness->find("goalEditorSheet");
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->property("opened").toBool() || sheet->property("visible").toBool());
  harness->settle(200);
  harness->screenshot("chat-road-goal-editor");

  // A changed text and a criterion, saved: stored, shown, the sheet closed.
  auto* field = qobject_cast<QQuickItem*>(harness->find("goalTextField"));
  ASSERT_NE(field, nullptr);
  field->setProperty("text", QStringLiteral("Schrijf een essay over Delft"));
  // The criterion typed into its field as a user types: every key lands,
  // the field keeps the focus while the editor follows it.
  click("goalAddCriterion");
  QQuickItem* criterion = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (criterion = shownItem("goalCriterionField")) != nullptr; }, 5000));
  harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(clickItem(criterion));
  ASSERT_TRUE(QTest::qWaitFor([&] { return criterion->hasActiveFocus(); }, 5000));
  for (const char c : std::string("Drie bronnen")) QTest::keyClick(harness->window(), c);
  harness->settle(100);
  EXPECT_EQ(editor->property("criteria").toStringList(), QStringList{QStringLiteral("Drie bronnen")});
  click("goalEditorSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return goal->property("editor").value<QObject*>() == nullptr; }, 5000));
  const agent::AccountScope scope{context().uid, context().tenant.tenant, "production"};
  const auto stored = agent::runner::GoalStore(app->runtime().store())
                          .loadGoal(agent::ChatScope{scope, openChat()->chatId()});
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->text, "Schrijf een essay over Delft");
  ASSERT_EQ(stored->criteria.size(), 1u);
  EXPECT_EQ(stored->criteria.front().text, "Drie bronnen");
  EXPECT_EQ(goal->property("text").toString(), QStringLiteral("Schrijf een essay over Delft"));
  EXPECT_EQ(goal->property("progressText").toString(), QStringLiteral("0/1"));

  // Pause from the same menu: the row follows the stored status.
  click("goalMenuButton");
  harness->settle(200);
  click("goalPause");
  harness->settle(100);
  EXPECT_TRUE(goal->property("canResume").toBool());
  expectNoViewWarnings(warnings);
}

// The open chat's toolbar holds the chat's model picker (the start view's
// has none), whose menu checks the chat's model; the search button's tooltip
// names the shortcut the menus bind for the command palette.
TEST_F(ChatRoadTest, TheOpenChatsToolbarHoldsItsModelPickerAndNamesThePalettesShortcut) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  auto* toolbar = qobject_cast<QQuickItem*>(harness->find("workspaceToolbar"));
  ASSERT_NE(toolbar, nullptr);
  auto pickerIn = [](QQuickItem* top) {
    return testing::findItemBelow(top, [](QQuickItem* item) { return item->objectName() == "modelPicker"; });
  };
  EXPECT_EQ(pickerIn(toolbar), nullptr);

  // The shortcut as the menus bind it, in the platform's words.
  MenuFocus signedIn;
  signedIn.hasWorkspace = true;
  QString shortcut;
  for (const ShortcutBinding& binding : shortcutTable(signedIn)) {
    if (binding.command == "toggleCommandPalette") {
      shortcut = QKeySequence(QString::fromStdString(binding.shortcut)).toString(QKeySequence::NativeText);
    }
  }
  ASSERT_FALSE(shortcut.isEmpty());
  const QString tooltip = QString::fromStdString(app->chatScreens()->texts()("DESKTOP_PARITY_POLISH.SEARCH_BUTTON_TOOLTIP"))
                              .replace(QStringLiteral("{{shortcut}}"), shortcut);
  EXPECT_EQ(toolbar->property("toolbar").value<QObject*>()->property("searchTooltip").toString(), tooltip);
  EXPECT_TRUE(tooltip.contains(shortcut));

  answered();
  harness->settle(300);
  toolbar = qobject_cast<QQuickItem*>(harness->find("workspaceToolbar"));
  QObject* chatToolbar = toolbar->property("toolbar").value<QObject*>();
  EXPECT_EQ(chatToolbar->property("searchTooltip").toString(), tooltip);
  QQuickItem* picker = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    picker = pickerIn(toolbar);
    return picker != nullptr && picker->isVisible();
  }, 5000));
  QObject* chatPicker = openChat()->property("picker").value<QObject*>();
  ASSERT_NE(chatPicker, nullptr);
  EXPECT_EQ(picker->property("picker").value<QObject*>(), chatPicker);
  EXPECT_EQ(chatPicker->property("title").toString(), QString::fromStdString(workspace->model(openChat()->chatId())->label));
  const QVariantList local = chatPicker->property("localRows").toList();
  ASSERT_FALSE(local.isEmpty());
  EXPECT_TRUE(local.front().toMap()["checked"].toBool());
  ASSERT_NO_FATAL_FAILURE(clickItem(picker));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QObject* menu = harness->find("modelPickerMenu");
    return menu != nullptr && menu->property("opened").toBool();
  }, 5000));
  harness->settle(200);
  harness->screenshot("chat-actions-toolbar-model-picker");
  expectNoViewWarnings(warnings);
}

// A plan stored with the newest answer shows as its card; Execute carries it
// out as the chat's next prompt.
TEST_F(ChatRoadTest, AProposedPlanShowsItsCardAndExecuteSendsIt) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Maak een plan voor een essay"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));

  // The agent's plan as the run stores it in the answer's record.
  agent::AgentPlan plan;
  plan.goal = "Een essay over Utrecht";
  plan.steps = {"Bronnen zoeken", "Opzet schrijven"};
  plan.successCriteria = {"Drie bronnen"};
  plan.status = "proposed";
  const std::string messageId = openChat()->messages().messages().front().id;
  foundation::FlamelinkStore records(app->backend()->backend(), context().uid, context().tenant.tenant);
  // With it two notes of the agent's work, and one tool step the log leaves out.
  backend::DocumentValue::Array steps;
  for (const auto& [id, label, kind] : {std::tuple{"n1", "Bronnen bekeken", agent::AgentTimelineStep::Kind::note},
                                        std::tuple{"t1", "read_file", agent::AgentTimelineStep::Kind::tool},
                                        std::tuple{"n2", "Opzet gemaakt", agent::AgentTimelineStep::Kind::note}}) {
    agent::AgentTimelineStep step;
    step.id = id;
    step.label = label;
    step.kind = kind;
    step.status = agent::AgentTimelineStep::Status::completed;
    steps.emplace_back(chatmodel::stepRecordData(step));
  }
  records.update("chatberichten", messageId,
                 {{"agentPlan", backend::DocumentValue(chatmodel::planRecordData(plan))},
                  {"agentSteps", backend::DocumentValue(std::move(steps))}},
                 foundation::FlamelinkStore::kStatusPublished);
  QObject* views = openChat()->property("views").value<QObject*>();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QObject* card = nullptr;
    QMetaObject::invokeMethod(views, "planCard", Q_RETURN_ARG(QObject*, card), Q_ARG(QString, QString::fromStdString(messageId)));
    return card != nullptr && card->property("interactive").toBool();
  }, 10000));
  harness->settle(300);
  auto* shown = qobject_cast<QQuickItem*>(harness->find("planCard"));
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_TRUE(qobject_cast<QQuickItem*>(harness->find("planActions"))->isVisible());
  // The finished run's notes fold into one line that opens on demand.
  QObject* log = nullptr;
  QMetaObject::invokeMethod(views, "workLog", Q_RETURN_ARG(QObject*, log), Q_ARG(QString, QString::fromStdString(messageId)));
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->property("folded").toBool());
  EXPECT_EQ(log->property("rows").toList().size(), 2);
  auto* logTitle = qobject_cast<QQuickItem*>(harness->find("workLogTitle"));
  ASSERT_NE(logTitle, nullptr);
  EXPECT_TRUE(logTitle->isVisible());
  harness->screenshot("chat-road-plan-card");

  // Discuss puts the chat in plan mode with its hint and focuses the composer.
  const std::string chatId = openChat()->chatId();
  click("planDiscuss");
  EXPECT_TRUE(app->chatScreens()->coordinator().planMode().contains(chatId));
  EXPECT_FALSE(app->chatScreens()->notice().isEmpty());
  ASSERT_TRUE(workspace->pendingCommand().has_value());
  EXPECT_EQ(workspace->pendingCommand()->kind, workspace::WorkspaceCommand::Kind::focusComposer);
  harness->settle(100);

  click("planExecute");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    chatscreen::OpenChat* chat = openChat();
    return chat->messageCount() == 2 && !chat->running() && chat->messages().messages().back().status == "afgerond";
  }, 30000));
  const auto& sent = openChat()->messages().messages().back().prompt;
  EXPECT_NE(sent.find("Bronnen zoeken"), std::string::npos);
  EXPECT_NE(sent.find("Een essay over Utrecht"), std::string::npos);
  EXPECT_FALSE(app->chatScreens()->coordinator().planMode().contains(chatId));
  expectNoViewWarnings(warnings);
}

// In offline mode a new chat lives on this computer only: its records are in
// the runtime store, and the answer shows from there.
TEST_F(ChatRoadTest, AnOfflineChatIsMadeAndAnsweredOnThisComputer) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  // An online answer first: it brings the policy that allows offline work.
  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Eerst online"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  const std::string onlineChat = openChat()->chatId();

  workspace->setOfflineMode(true);
  workspace->navigate(QStringLiteral("start"));
  harness->settle(200);
  ASSERT_EQ(openChat(), nullptr);
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Nu offline"));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    chatscreen::OpenChat* chat = openChat();
    if (chat == nullptr || chat->chatId() == onlineChat || chat->running() || chat->messageCount() != 1) return false;
    return chat->messages().messages().front().status == "afgerond";
  }, 30000));
  const std::string chatId = openChat()->chatId();
  EXPECT_TRUE(chatId.starts_with("offline-"));
  EXPECT_EQ(openChat()->messages().messages().front().response, "Overzicht van steden");
  const agent::AccountScope scope{context().uid, context().tenant.tenant, "production"};
  const auto local = app->runtime().store().localChatData(scope, chatId);
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(*local->at("workingDirectory").get<std::string>(), app->runtime().defaultRoot().value_or("?"));
  // Nothing of it reached the backend.
  foundation::FlamelinkStore records(app->backend()->backend(), context().uid, context().tenant.tenant);
  EXPECT_FALSE(records.database("chats").get(backend::DocumentPath::fromSegments({"chats", chatId})).exists());

  // Back in the earlier chat, its stored exchange shows again.
  workspace->openChat(QString::fromStdString(onlineChat));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* exchange = onlyExchange();
    return exchange != nullptr && openChat()->chatId() == onlineChat &&
           exchange->promptText() == QStringLiteral("Eerst online") && exchange->answerMarkdown().contains("Utrecht");
  }, 10000));
  harness->settle(200);
  EXPECT_NE(harness->find("messageView"), nullptr);
  expectNoViewWarnings(warnings);
}

// The names of the tools the first chat request with tools was offered.
std::set<std::string> firstOfferedTools(corvane::testing::LoopbackServer& server) {
  std::set<std::string> offered;
  for (const auto& request : server.requests()) {
    if (request.path != "/api/chat") continue;
    const auto body = JSONValue::parse(request.body);
    const auto* tools = body.member("tools");
    if (tools == nullptr || tools->arrayValue() == nullptr || tools->arrayValue()->empty()) continue;
    for (const auto& tool : *tools->arrayValue()) {
      if (const auto* function = tool.member("function")) offered.insert(function->string("name").value_or(""));
    }
    break;
  }
  return offered;
}

// The start screen's model picker lists the local model and chooses it;
// plan mode switched on there holds for the chat it makes, whose run is a
// planning run, and the chat's own controls show it.
TEST_F(ChatRoadTest, TheStartScreensPickerAndPlanModeGoWithTheNewChat) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  composer::ModelPickerModel* picker = app->chatScreens()->startPicker();
  composer::ContextControlsModel* controls = app->chatScreens()->startControls();
  ASSERT_NE(picker, nullptr);
  ASSERT_NE(controls, nullptr);
  // The fixture chose the model past the controls: they read it again.
  picker->refresh();
  controls->refresh();
  ASSERT_EQ(picker->menu().localRows.size(), 1u);
  const composer::PickerRow row = picker->menu().localRows.front();
  EXPECT_TRUE(row.checked);
  EXPECT_EQ(picker->title().toStdString(), row.label);
  EXPECT_EQ(picker->symbol(), QStringLiteral("desktopcomputer"));
  // Choosing through the picker is the workspace's choice for the new chat.
  workspace->setModelChoice(chatmodel::DesktopModel{}, std::nullopt);
  picker->choose(QString::fromStdString(row.id));
  ASSERT_TRUE(workspace->model(std::nullopt).has_value());
  EXPECT_EQ(workspace->model(std::nullopt)->id(), row.id);
  // A local model has no effort levels: no effort menu.
  EXPECT_FALSE(controls->effortShown());

  harness->settle(100);
  QObject* start = harness->find("startComposer");
  ASSERT_NE(start, nullptr);
  auto* toggle = start->findChild<QQuickItem*>("planToggle");
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(toggle->isVisible());
  EXPECT_NE(start->findChild<QQuickItem*>("pickerSlot"), nullptr);
  click("planToggle", start);
  ASSERT_TRUE(QTest::qWaitFor([&] { return controls->planOn(); }, 2000));
  EXPECT_TRUE(app->chatScreens()->coordinator().planMode().contains("__new__"));

  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Maak een plan voor de verhuizing"));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    chatscreen::OpenChat* chat = openChat();
    return chat != nullptr && chat->messageCount() == 1 && !chat->running() &&
           chat->messages().messages().front().status == "afgerond";
  }, 30000));
  const std::string chatId = openChat()->chatId();
  const auto& planMode = app->chatScreens()->coordinator().planMode();
  EXPECT_TRUE(planMode.contains(chatId));
  EXPECT_FALSE(planMode.contains("__new__"));
  EXPECT_FALSE(controls->planOn());
  // The run planned: it was offered the plan proposal and no writing tools.
  const auto offered = firstOfferedTools(model.server);
  EXPECT_TRUE(offered.contains("propose_plan"));
  EXPECT_FALSE(offered.contains("write_file"));
  // The open chat's composer shows plan mode on, and switches it off.
  ASSERT_NE(openChat()->controls(), nullptr);
  EXPECT_TRUE(openChat()->controls()->planOn());
  harness->settle(200);
  QObject* chatComposer = harness->find("chatComposer");
  ASSERT_NE(chatComposer, nullptr);
  click("planToggle", chatComposer);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !openChat()->controls()->planOn(); }, 2000));
  EXPECT_FALSE(app->chatScreens()->coordinator().planMode().contains(chatId));
  expectNoViewWarnings(warnings);
}

// A picture the answer refers to is downloaded from the signed-in user's
// storage into that account's own cache folder and drawn in the message.
TEST_F(ChatRoadTest, AnAnswersPictureLoadsFromTheSignedInUsersStorage) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NE(app->chatScreens()->storedFiles(), nullptr);
  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Teken een huis"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));

  ASSERT_NO_FATAL_FAILURE(showStoredPicture("flamelink/media/huis-1.png"));
  auto* messageView = harness->find("messageView");
  ASSERT_NE(messageView, nullptr);
  EXPECT_EQ(messageView->property("storedFiles").value<QObject*>(), app->chatScreens()->storedFiles());
  // The copy lies in this account's folder of the cache.
  const auto accountCache = temp.path() / "cache" / "corvane" / "files" / context().uid;
  bool found = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(accountCache)) {
    if (entry.path().filename() == "huis-1.png") found = true;
  }
  EXPECT_TRUE(found);
  harness->settle(200);
  harness->screenshot("chat-road-stored-picture");
  expectNoViewWarnings(warnings);
}

// A picture stored under a launcher's name is drawn, but clicking it opens
// nothing: the tile says why, with the name, until it is tapped away.
TEST_F(ChatRoadTest, ClickingAPictureStoredAsALauncherSaysItIsNotOpened) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Teken een huis"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  ASSERT_NO_FATAL_FAILURE(showStoredPicture("flamelink/media/huis-1.desktop"));
  const auto shown = [&](const char* name) {
    auto* item = qobject_cast<QQuickItem*>(harness->find(name));
    return item != nullptr && item->isVisible() ? item : nullptr;
  };
  EXPECT_EQ(shown("tileNotice"), nullptr);
  ASSERT_NO_FATAL_FAILURE(click("tileImage"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("tileNoticeText") != nullptr; }, 5000))
      << "the refusal is not shown on the tile";
  const QString said = shown("tileNoticeText")->property("text").toString();
  EXPECT_TRUE(said.contains(QStringLiteral("huis-1.desktop"))) << said.toStdString();
  EXPECT_FALSE(said.contains(QStringLiteral("OPEN_REFUSED_PROGRAM"))) << said.toStdString();
  harness->settle(200);
  harness->screenshot("chat-road-stored-picture-refused");
  ASSERT_NO_FATAL_FAILURE(click("tileNoticeText"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("tileNotice") == nullptr; }, 5000));
  expectNoViewWarnings(warnings);
}

// A running local MCP server's tools are offered to the window's chat runs;
// signing out stops the server.
TEST_F(ChatRoadTest, ARunningLocalServersToolsAreOfferedAndSignOutStopsIt) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  const auto& manager = app->runtime().localMCP();
  ASSERT_NE(manager, nullptr);
  integrations::MCPStdioConnection::Launch launch;
  launch.executable = "/usr/bin/python3";
  launch.arguments = {CORVANE_MCP_FAKE_SERVER, "normal"};
  launch.environment = {{"PATH", "/usr/bin:/bin"}, {"PYTHONUNBUFFERED", "1"}};
  manager->launch({"local", "fake", "Local", {"tools"}, true}, std::move(launch));
  ASSERT_NE(manager->running("local"), nullptr);

  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke hulpmiddelen heb je?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  const auto offered = firstOfferedTools(model.server);
  EXPECT_TRUE(offered.contains("local__echo"));
  EXPECT_TRUE(offered.contains("read_file"));

  app->sessionHost()->sessionModel()->signOut();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens() == nullptr; }, 10000));
  EXPECT_EQ(manager->running("local"), nullptr);
  harness->settle(100);
  expectNoViewWarnings(warnings);
}

// The sidebar's entries are on the window's Tab round, so the keyboard
// reaches every destination; Space opens the one that has the focus.
TEST_F(ChatRoadTest, TabReachesTheSidebarsEntriesAndSpaceOpensOne) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  QObject* start = harness->find("startComposer");
  ASSERT_NE(start, nullptr);
  click("composerInput", start);
  ASSERT_TRUE(harness->activate());
  QSet<QString> reached;
  const auto focusedEntry = [this]() -> QString {
    for (QQuickItem* item = harness->window()->activeFocusItem(); item != nullptr; item = item->parentItem())
      if (item->objectName() == QLatin1String("newChatButton") || item->objectName().startsWith("nav-"))
        return item->objectName();
    return {};
  };
  for (int i = 0; i < 40 && focusedEntry() != QLatin1String("nav-projects"); ++i) {
    QTest::keyClick(harness->window(), Qt::Key_Tab);
    harness->settle(10);
    if (const QString name = focusedEntry(); !name.isEmpty()) reached.insert(name);
  }
  ASSERT_EQ(focusedEntry(), QStringLiteral("nav-projects")) << "Tab never reached the sidebar's projects";
  for (int i = 0; i < 20 && !reached.contains("nav-admin"); ++i) {
    QTest::keyClick(harness->window(), Qt::Key_Tab);
    harness->settle(10);
    if (const QString name = focusedEntry(); !name.isEmpty()) reached.insert(name);
  }
  for (const char* name : {"newChatButton", "nav-projects", "nav-history", "nav-assistants", "nav-files", "nav-admin"})
    EXPECT_TRUE(reached.contains(name)) << name;
  QTest::keyClick(harness->window(), Qt::Key_Tab, Qt::ShiftModifier);
  harness->settle(10);
  const QString focused = focusedEntry();
  ASSERT_FALSE(focused.isEmpty());
  QTest::keyClick(harness->window(), Qt::Key_Space);
  const std::string destination = focused.mid(4).toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->destination().name() == destination; }, 5000))
      << focused.toStdString() << " opened " << workspace->destination().name();
  expectNoViewWarnings(warnings);
}

// Tab and Shift+Tab in a blank composer move the keyboard focus on and
// back, as everywhere in the window; they write nothing into the draft.
TEST_F(ChatRoadTest, TabInABlankComposerMovesTheFocusAndWritesNothing) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  QObject* start = harness->find("startComposer");
  ASSERT_NE(start, nullptr);
  auto* input = start->findChild<QQuickItem*>("composerInput");
  ASSERT_NE(input, nullptr);
  click("composerInput", start);
  ASSERT_TRUE(harness->activate());
  ASSERT_TRUE(QTest::qWaitFor([&] { return input->hasActiveFocus(); }, 2000));
  QTest::keyClick(harness->window(), Qt::Key_Tab);
  harness->settle(50);
  EXPECT_EQ(input->property("text").toString(), QString());
  EXPECT_EQ(app->chatScreens()->startComposer().text(), QString());
  QQuickItem* next = harness->window()->activeFocusItem();
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, input) << "the focus stayed in the composer";
  QTest::keyClick(harness->window(), Qt::Key_Backtab, Qt::ShiftModifier);
  harness->settle(50);
  EXPECT_TRUE(input->hasActiveFocus()) << harness->window()->activeFocusItem();
  EXPECT_EQ(input->property("text").toString(), QString());
  // With text and no run, Tab still moves on and keeps the text as it is.
  for (const char c : std::string("Hallo")) QTest::keyClick(harness->window(), c);
  QTest::keyClick(harness->window(), Qt::Key_Tab);
  harness->settle(50);
  EXPECT_EQ(app->chatScreens()->startComposer().text(), QStringLiteral("Hallo"));
  EXPECT_FALSE(input->hasActiveFocus());
  expectNoViewWarnings(warnings);
}

// The chat screen's errors show in the window's notice banner, which clears
// the error when it closes.
TEST_F(ChatRoadTest, AChatErrorShowsInTheNoticeBannerAndGoesWithIt) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  app->chatScreens()->coordinator().setLastError("Het bericht kon niet worden gemaakt.");
  ASSERT_TRUE(app->notice().shown());
  EXPECT_EQ(app->notice().text(), QStringLiteral("Het bericht kon niet worden gemaakt."));
  harness->settle(100);
  auto* banner = qobject_cast<QQuickItem*>(harness->find("noticeBanner"));
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(harness->find("noticeText")->property("text").toString(), app->notice().text());
  app->notice().close();
  EXPECT_EQ(app->chatScreens()->coordinator().lastError(), std::nullopt);
  // A notice of the coordinator and the workspace's notice take the same way.
  app->chatScreens()->coordinator().setNotice("Nog bezig met stoppen.");
  EXPECT_EQ(app->notice().text(), QStringLiteral("Nog bezig met stoppen."));
  app->notice().close();
  EXPECT_EQ(app->chatScreens()->coordinator().notice(), std::nullopt);
  workspace->setNotice(std::string("Map gekozen."));
  EXPECT_EQ(app->notice().text(), QStringLiteral("Map gekozen."));
  app->notice().close();
  EXPECT_EQ(workspace->notice(), std::nullopt);
  // A notice of empty text shows the banner all the same, and goes with it.
  workspace->setNotice(std::string());
  EXPECT_TRUE(app->notice().shown());
  EXPECT_TRUE(app->notice().text().isEmpty());
  harness->settle(100);
  banner = qobject_cast<QQuickItem*>(harness->find("noticeBanner"));
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->isVisible());
  app->notice().close();
  EXPECT_EQ(workspace->notice(), std::nullopt);
  harness->settle(100);
  // The same error again shows again.
  app->chatScreens()->coordinator().setLastError("Het bericht kon niet worden gemaakt.");
  EXPECT_TRUE(app->notice().shown());
  expectNoViewWarnings(warnings);
}

// The organisation offers Outlook mail; the user switches it on in
// Koppelingen, agrees, signs in with Microsoft in the browser, and the
// window's next chat run is offered its tools (the organisation's cloud
// backend scripted).
TEST_F(ChatRoadTest, AConnectorSwitchedOnInTheSettingsGivesItsToolsToTheChatRun) {
  testing::WarningCollector warnings;
  // Shared with the backend's handlers, which outlive this body until the
  // application is gone.
  const auto capabilityCalls = std::make_shared<std::atomic<int>>(0);
  const auto signedInWithMicrosoft = std::make_shared<std::atomic<bool>>(false);
  ASSERT_NO_FATAL_FAILURE(signIn(false, [capabilityCalls, signedInWithMicrosoft](backend::LocalBackend& local) {
    using backend::DocumentValue;
    local.database().commit(backend::WriteBatch().setMerge(
        backend::DocumentPath("tenants/" + std::string(foundation::LocalSignIn::kTenantKey)),
        {{"mcpConnectors", DocumentValue::fromJSON(JSONValue::parse(R"({"enabledConnectors":["outlook_email"]})"))}}));
    auto& functions = local.localFunctions();
    functions.registerHandler("startConnectorOAuth", [](const JSONValue& data, const backend::CallContext&) {
      EXPECT_EQ(data.string("provider"), std::optional<std::string>("microsoft"));
      return JSONValue::object({{"authorizationUrl", "https://login.example.org/authorize"}, {"attemptId", "a1"}});
    });
    functions.registerHandler("getConnectorOAuthStatus",
                              [signedInWithMicrosoft](const JSONValue&, const backend::CallContext&) {
                                *signedInWithMicrosoft = true;
                                return JSONValue::object({{"completed", true}});
                              });
    functions.registerHandler("getConnectorOAuthTokens",
                              [signedInWithMicrosoft](const JSONValue&, const backend::CallContext&) {
                                return JSONValue::object(
                                    {{"connectedProviders", *signedInWithMicrosoft ? JSONValue::array({"microsoft"})
                                                                                   : JSONValue::array()}});
                              });
    functions.registerHandler(
        "executeMicrosoftDesktopTool", [capabilityCalls](const JSONValue&, const backend::CallContext&) {
          ++*capabilityCalls;
          return JSONValue::parse(R"({"connectors":["outlook_email"],"config":{"microsoftWriteActions":{}}})");
        });
  }));

  ASSERT_NO_FATAL_FAILURE(openSettingsTab("connections"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return inSettings("connectorSwitch_outlook_email") != nullptr; }, 15000));
  EXPECT_FALSE(inSettings("connectorSwitch_outlook_email")->property("checked").toBool());
  ASSERT_NO_FATAL_FAILURE(clickInSettings("connectorSwitch_outlook_email"));
  ASSERT_NO_FATAL_FAILURE(clickInSettings("connectorConsentAccept"));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QQuickItem* toggle = inSettings("connectorSwitch_outlook_email");
    return toggle != nullptr && toggle->property("checked").toBool();
  }, 20000));
  // The provider's sign-in page opened in the browser.
  EXPECT_NE(std::find(browserOpened.begin(), browserOpened.end(), "https://login.example.org/authorize"),
            browserOpened.end());
  closeSettings();

  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Wat staat er in mijn mail?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  const auto offered = firstOfferedTools(model.server);
  EXPECT_TRUE(std::any_of(offered.begin(), offered.end(), [](const std::string& name) {
    return name.rfind("outlook", 0) == 0;
  })) << "no mail tool offered";
  EXPECT_GE(capabilityCalls->load(), 1);
  expectNoViewWarnings(warnings);
}

// A server the user adds in Koppelingen, on this installation's own
// backend, is connected for the next chat run and its tools are offered
// beside the rest; without a sign-in it is sent no credential.
TEST_F(ChatRoadTest, AServerAddedInTheSettingsGivesItsToolsToTheChatRun) {
  testing::WarningCollector warnings;
  corvane::testing::LoopbackServer remote;
  remote.setFallback([](const corvane::testing::LoopbackRequest& request,
                        corvane::testing::LoopbackResponseWriter& writer) {
    if (request.method == "DELETE") return writer.sendResponse(200), void();
    if (request.method != "POST") return writer.sendResponse(405), void();
    const auto message = integrations::OrderedJSON::parse(request.body);
    if (!message.member("id")) return writer.sendResponse(202), void();
    const std::string id = message.member("id")->compactText();
    const std::string method = message.member("method")->asString();
    std::string result = "{}";
    if (method == "tools/list") {
      result = R"({"tools":[{"name":"search","description":"Zoekt in de documenten","inputSchema":{"type":"object"},)"
               R"("annotations":{"readOnlyHint":true}}]})";
    }
    writer.sendResponse(200, {{"Content-Type", "application/json"}},
                        R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":)" + result + "}");
  });
  ASSERT_NO_FATAL_FAILURE(signIn());
  std::vector<std::string> notices;
  QObject::connect(&app->chatScreens()->coordinator(), &chatrun::ChatRunCoordinator::noticeChanged, app.get(), [&] {
    if (const auto& notice = app->chatScreens()->coordinator().notice()) notices.push_back(*notice);
  });

  ASSERT_NO_FATAL_FAILURE(openSettingsTab("connections"));
  ASSERT_NO_FATAL_FAILURE(clickInSettings("connectionsAddTools"));
  ASSERT_NO_FATAL_FAILURE(clickInSettings("mcpStoreCustomButton"));
  QQuickItem* submit = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (submit = inSettings("mcpFormSubmit")) != nullptr; }, 5000));
  inSettings("mcpFormName")->setProperty("text", "Docs");
  inSettings("mcpFormUrl")->setProperty("text", QString::fromStdString(remote.url("/mcp")));
  QTest::qWait(50);
  ASSERT_TRUE(submit->isEnabled());
  ASSERT_NO_FATAL_FAILURE(clickInSettings("mcpFormSubmit"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return inSettings("mcpFormSubmit") == nullptr; }, 10000));
  settings::SettingsModel& userSettings =
      app->settingsModels().shared(app->sessionHost()->sessionModel()->session().context().value());
  ASSERT_TRUE(QTest::qWaitFor([&] { return userSettings.agentServers().size() == 1; }, 10000));
  closeSettings();

  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Zoek het verslag"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  const auto offered = firstOfferedTools(model.server);
  EXPECT_TRUE(offered.contains("Docs__search"));
  EXPECT_TRUE(offered.contains("read_file"));
  // Nothing says the server could not be had.
  for (const std::string& notice : notices) EXPECT_EQ(notice.find("Docs"), std::string::npos) << notice;
  const auto requests = remote.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().header("Authorization"), std::nullopt);
  expectNoViewWarnings(warnings);
}

// A long chat opens on its newest exchanges, shown at the end of the list;
// the older ones then join the top of the list in the background, in the
// chat's order, and the list stays at its end.
TEST_F(ChatRoadTest, ALongChatOpensOnItsNewestExchangesAndTheOlderOnesFollow) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  constexpr int kExchanges = 75;
  const std::string chatId = "long-chat";
  foundation::FlamelinkStore records(app->backend()->backend(), context().uid, context().tenant.tenant);
  using backend::DocumentValue;
  records.create("chats", chatId,
                 {{"id", DocumentValue(chatId)}, {"titel", DocumentValue(std::string("Lang gesprek"))}});
  const backend::DocumentReference reference{records.database("chats").name(),
                                             backend::DocumentPath::fromSegments({"chats", chatId}).string()};
  for (int i = 0; i < kExchanges; ++i) {
    const std::string id = "long-m" + std::to_string(100 + i);
    records.create("chatberichten", id,
                   {{"id", DocumentValue(id)},
                    {"chat", DocumentValue(reference)},
                    {"prompt", DocumentValue("Vraag " + std::to_string(i))},
                    {"response", DocumentValue("Antwoord " + std::to_string(i) + "\n\nMet een tweede alinea.")},
                    {"status", DocumentValue(std::string("afgerond"))}});
  }

  workspace->openChat(QString::fromStdString(chatId));
  chatscreen::OpenChat* chat = openChat();
  ASSERT_NE(chat, nullptr);
  // What the list shows each time its exchanges change.
  struct Shown {
    int exchanges;
  };
  std::vector<Shown> shown;
  QObject::connect(chat, &chatscreen::OpenChat::messagesChanged, chat,
                   [&] { shown.push_back({chat->messageCount()}); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return chat->messageCount() == kExchanges; }, 20000)) << chat->messageCount();
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown.front().exchanges, static_cast<int>(chatscreen::kFirstPageExchanges));
  harness->settle(100);

  auto* list = qobject_cast<QQuickItem*>(harness->find("messageList"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->property("count").toInt(), kExchanges);
  EXPECT_TRUE(list->property("atYEnd").toBool())
      << list->property("contentY").toDouble() << " " << list->property("contentHeight").toDouble() << " "
      << list->property("originY").toDouble() << " " << list->height();
  const QVariantList page = chat->page().messages();
  const auto& messages = chat->messages().messages();
  ASSERT_EQ(page.size(), kExchanges);
  for (int i = 0; i < kExchanges; ++i) {
    EXPECT_EQ(page[i].toMap()["id"].toString().toStdString(), messages[static_cast<std::size_t>(i)].id) << i;
    EXPECT_NE(chat->messageView(messages[static_cast<std::size_t>(i)].id), nullptr) << i;
  }
  EXPECT_FALSE(chat->page().property("hasOlder").toBool());
  for (const QString& warning : warnings.warnings())
    EXPECT_FALSE(warning.contains("qrc:/")) << warning.toStdString();
}

// Regenerate on the answer makes a second version through the model; the
// versions menu then switches the message between the two answers.
TEST_F(ChatRoadTest, RegenerateMakesASecondVersionAndTheVersionsMenuSwitchesBetweenThem) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return offers("regenerate"); }, 10000));
  EXPECT_FALSE(offers("versions"));
  const auto first = storedMessage();
  ASSERT_TRUE(first.has_value());
  const std::string firstAnswer = text(*first, "response");
  ASSERT_NE(firstAnswer.find("| Utrecht | 361.000 |"), std::string::npos);
  const auto chatRequests = [&] {
    const auto requests = model.server.requests();
    return std::count_if(requests.begin(), requests.end(),
                         [](const auto& request) { return request.path == "/api/chat"; });
  };
  const auto before = chatRequests();

  harness->settle(200);
  click("action_regenerate");
  // The same record gets the model's new answer; the first one is kept as
  // an earlier version.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto record = storedMessage();
    return record && text(*record, "response") == "Overzicht van steden" && text(*record, "status") == "afgerond" &&
           !openChat()->running();
  }, 30000));
  EXPECT_EQ(openChat()->messageCount(), 1);
  EXPECT_GT(chatRequests(), before);
  // The model is asked the prompt once more as at first: the answer being
  // replaced is not part of what it is sent.
  {
    std::optional<JSONValue> regenerated;
    for (const auto& request : model.server.requests()) {
      if (request.path != "/api/chat") continue;
      const JSONValue body = JSONValue::parse(request.body);
      if (body.member("tools") != nullptr) regenerated = body;
    }
    ASSERT_TRUE(regenerated.has_value());
    int prompts = 0;
    for (const auto& message : *regenerated->member("messages")->arrayValue()) {
      const std::string content = message.string("content").value_or("");
      if (message.string("role") == "user" && content.find("Welke steden liggen in Nederland?") != std::string::npos) ++prompts;
      EXPECT_EQ(content.find("Hier is het overzicht."), std::string::npos) << message.string("role").value_or("");
    }
    EXPECT_EQ(prompts, 1);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* exchange = onlyExchange();
    return exchange != nullptr && exchange->answerMarkdown() == QStringLiteral("Overzicht van steden") &&
           exchange->versionItems().size() == 1 && offers("versions");
  }, 10000));
  EXPECT_TRUE(onlyExchange()->versionItems().front().toMap()["text"].toString().contains("Hier is het overzicht."));
  harness->settle(200);
  harness->screenshot("chat-road-regenerated-answer");

  // The versions control, open on the earlier answer.
  click("action_versions");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* item = qobject_cast<QQuickItem*>(harness->find("version_0"));
    return item != nullptr && item->isVisible();
  }, 5000));
  harness->settle(200);
  harness->screenshot("chat-actions-versions-control");
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* item = qobject_cast<QQuickItem*>(harness->find("version_0"));
    return item == nullptr || !item->isVisible();
  }, 5000));

  // Version 1 again: the window shows the first answer, and the second one
  // is now the earlier version.
  ASSERT_NO_FATAL_FAILURE(chooseFirstEarlierVersion());
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto record = storedMessage();
    auto* exchange = onlyExchange();
    return record && text(*record, "response") == firstAnswer && exchange != nullptr &&
           exchange->answerMarkdown().contains("| Utrecht | 361.000 |") && exchange->versionItems().size() == 1 &&
           exchange->versionItems().front().toMap()["text"].toString().contains("Overzicht van steden");
  }, 20000));
  harness->settle(200);
  auto* answer = harness->find("answer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->property("answerOf").value<QObject*>(), onlyExchange());

  // And version 2 once more.
  ASSERT_NO_FATAL_FAILURE(chooseFirstEarlierVersion());
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto record = storedMessage();
    auto* exchange = onlyExchange();
    return record && text(*record, "response") == "Overzicht van steden" && exchange != nullptr &&
           exchange->answerMarkdown() == QStringLiteral("Overzicht van steden");
  }, 20000));
  expectNoViewWarnings(warnings);
}

// Each answer the model gave stays an earlier version, one with the same
// text as the answer after it too: after three answers, two earlier ones.
TEST_F(ChatRoadTest, ThreeAnswersLeaveTwoEarlierVersionsEvenWhenTwoSayTheSame) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(answered());
  for (int round = 1; round <= 2; ++round) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return offers("regenerate"); }, 10000)) << round;
    harness->settle(200);
    click("action_regenerate");
    ASSERT_TRUE(QTest::qWaitFor([&] {
      const auto record = storedMessage();
      auto* exchange = onlyExchange();
      return record && text(*record, "response") == "Overzicht van steden" && text(*record, "status") == "afgerond" &&
             !openChat()->running() && exchange != nullptr &&
             exchange->versionItems().size() == static_cast<qsizetype>(round);
    }, 30000)) << round;
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return offers("versions"); }, 10000));
  const QVariantList versions = onlyExchange()->versionItems();
  ASSERT_EQ(versions.size(), 2);
  EXPECT_TRUE(versions[0].toMap()["text"].toString().contains("Hier is het overzicht."));
  EXPECT_TRUE(versions[1].toMap()["text"].toString().contains("Overzicht van steden"));
  harness->settle(100);
  click("action_versions");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* item = qobject_cast<QQuickItem*>(harness->find("version_1"));
    return item != nullptr && item->isVisible();
  }, 5000));
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  harness->settle(100);
}

// An action the answer refuses says why in the window's notice banner: an
// export needs the cloud, so offline mode refuses it.
TEST_F(ChatRoadTest, AnExportRefusedInOfflineModeShowsItsNoticeInTheWindow) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return offers("export"); }, 10000));
  workspace->setOfflineMode(true);
  ASSERT_TRUE(workspace->offlineMode());
  EXPECT_FALSE(app->notice().shown());
  QSignalSpy exports(onlyExchange(), &rendering::MessageViewModel::exportRequested);

  harness->settle(200);
  click("action_export");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* item = qobject_cast<QQuickItem*>(harness->find("exportFormat_word"));
    return item != nullptr && item->isVisible();
  }, 5000));
  harness->settle(100);
  click("exportFormat_word");
  const QString refusal =
      QString::fromStdString(chatmodel::TextSource::shared().text("OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE"));
  ASSERT_FALSE(refusal.isEmpty());
  EXPECT_NE(refusal, QStringLiteral("OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->notice().shown(); }, 5000));
  EXPECT_EQ(app->notice().text(), refusal);
  EXPECT_EQ(exports.count(), 0);
  harness->settle(100);
  auto* banner = qobject_cast<QQuickItem*>(harness->find("noticeBanner"));
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(harness->find("noticeText")->property("text").toString(), refusal);
  harness->screenshot("chat-road-export-refused-offline");
  expectNoViewWarnings(warnings);
}

// "Set as goal" on an agent's answer makes its prompt the chat's goal: the
// goal row shows it and the notice says it is set.
TEST_F(ChatRoadTest, SetAsGoalOnAnAnswerMakesItsPromptTheChatsGoal) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Schrijf een essay over Delft"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return offers("setAsGoal"); }, 10000));
  QObject* goal = openChat()->page().goal();
  ASSERT_NE(goal, nullptr);
  EXPECT_FALSE(goal->property("hasGoal").toBool());

  harness->settle(200);
  click("action_setAsGoal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return goal->property("hasGoal").toBool(); }, 5000));
  EXPECT_EQ(goal->property("text").toString(), QStringLiteral("Schrijf een essay over Delft"));
  const auto stored = workspace->goal(openChat()->chatId());
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->text, "Schrijf een essay over Delft");
  EXPECT_EQ(stored->status, agent::DesktopGoal::Status::active);
  const QString goalSet = QString::fromStdString(chatmodel::TextSource::shared().text("DESKTOP_PLAN_GOAL.GOAL_SET"));
  EXPECT_EQ(app->notice().text(), goalSet);
  harness->settle(100);
  auto* row = qobject_cast<QQuickItem*>(harness->find("goalRow"));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->isVisible());
  EXPECT_EQ(harness->find("noticeText")->property("text").toString(), goalSet);
  expectNoViewWarnings(warnings);
}

// The restore action on a prompt asks first, then rewinds the chat to before
// that message: it and the later ones go, and its prompt returns to the
// empty composer.
TEST_F(ChatRoadTest, RestoreOnAPromptAsksThenRewindsTheChatToBeforeIt) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn(true));
  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  openChat()->composer().setText(QStringLiteral("En in België?"));
  openChat()->controller().submit();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    chatscreen::OpenChat* chat = openChat();
    return chat->messageCount() == 2 && !chat->running() && chat->messages().messages().back().status == "afgerond";
  }, 30000));
  const std::string firstId = openChat()->messages().messages().front().id;
  const std::string secondId = openChat()->messages().messages().back().id;
  rendering::MessageViewModel* second = openChat()->messageView(secondId);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->restoreShown());
  ASSERT_TRUE(second->restoreEnabled());
  EXPECT_TRUE(openChat()->composer().text().isEmpty());

  harness->settle(300);
  QQuickItem* restore = inMessageView(second, "restorePrompt");
  ASSERT_NO_FATAL_FAILURE(clickItem(restore));
  auto* alert = harness->find("restoreAlert");
  ASSERT_NE(alert, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return alert->property("visible").toBool(); }, 5000));
  // Nothing is removed before the user confirms.
  EXPECT_EQ(openChat()->messageCount(), 2);
  harness->settle(300);
  click("restoreConfirm");

  ASSERT_TRUE(QTest::qWaitFor([&] {
    chatscreen::OpenChat* chat = openChat();
    return chat->messageCount() == 1 && chat->messages().messages().front().id == firstId;
  }, 20000));
  foundation::FlamelinkStore records(app->backend()->backend(), context().uid, context().tenant.tenant);
  EXPECT_FALSE(
      records.database("chatberichten").get(backend::DocumentPath::fromSegments({"chatberichten", secondId})).exists());
  EXPECT_TRUE(
      records.database("chatberichten").get(backend::DocumentPath::fromSegments({"chatberichten", firstId})).exists());
  // The prompt comes back when the restore has ended, which may be after the
  // chat's listener already dropped the message.
  EXPECT_TRUE(QTest::qWaitFor([&] { return openChat()->composer().text() == QStringLiteral("En in België?"); }, 5000))
      << openChat()->composer().text().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->notice().shown(); }, 5000));
  EXPECT_FALSE(app->notice().text().isEmpty());
  harness->settle(200);
  EXPECT_FALSE(alert->property("visible").toBool());
  expectNoViewWarnings(warnings);
}

// Without the permission to delete its own messages a cloud chat offers no
// restore.
TEST_F(ChatRoadTest, ACloudChatOffersNoRestoreWithoutThePermissionToDelete) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  rendering::MessageViewModel* exchange = onlyExchange();
  ASSERT_NE(exchange, nullptr);
  EXPECT_FALSE(exchange->restoreShown());
  harness->settle(200);
  auto* restore = qobject_cast<QQuickItem*>(harness->find("restorePrompt"));
  ASSERT_NE(restore, nullptr);
  EXPECT_FALSE(restore->isVisible());
}

// The sources action on an answer with web sources opens the sources sheet
// with them; a page opens from it after the link question; its close
// button closes it.
TEST_F(ChatRoadTest, TheSourcesActionOpensTheAnswersSourcesSheet) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  const std::string messageId = openChat()->messages().messages().front().id;
  foundation::FlamelinkStore records(app->backend()->backend(), context().uid, context().tenant.tenant);
  using backend::DocumentValue;
  records.update("chatberichten", messageId,
                 {{"internetUrls", DocumentValue(DocumentValue::Array{DocumentValue(std::string("https://example.org/steden"))})}},
                 foundation::FlamelinkStore::kStatusPublished);
  ASSERT_TRUE(QTest::qWaitFor([&] { return offers("sources"); }, 10000));
  rendering::MessageViewModel* exchange = onlyExchange();
  EXPECT_FALSE(exchange->showsSources());

  harness->settle(200);
  click("action_sources");
  ASSERT_TRUE(exchange->showsSources());
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* sheet = qobject_cast<QQuickItem*>(harness->find("sourcesSheet"));
    return sheet != nullptr && sheet->isVisible();
  }, 5000));
  EXPECT_EQ(exchange->sources()->webRows().size(), 1);
  harness->settle(200);
  harness->screenshot("chat-road-sources-sheet");
  harness->screenshot("chat-actions-sources-sheet");
  // A cited page shows shortened: it opens only once the question has shown
  // its whole address, and Cancel opens nothing.
  const auto questionShown = [&] {
    auto* open = qobject_cast<QQuickItem*>(harness->find("linkQuestionOpen"));
    return open != nullptr && open->isVisible();
  };
  click("webRow");
  ASSERT_TRUE(QTest::qWaitFor(questionShown, 5000));
  harness->settle(300);
  EXPECT_EQ(harness->find("linkQuestionAddress")->property("text").toString(), QStringLiteral("https://example.org/steden"));
  EXPECT_TRUE(browserOpened.empty());
  harness->screenshot("chat-sources-link-question");
  click("linkQuestionCancel");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !questionShown(); }, 5000));
  harness->settle(100);
  EXPECT_TRUE(browserOpened.empty());
  ASSERT_TRUE(exchange->showsSources());
  click("webRow");
  ASSERT_TRUE(QTest::qWaitFor(questionShown, 5000));
  harness->settle(300);
  click("linkQuestionOpen");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !browserOpened.empty(); }, 5000));
  EXPECT_EQ(browserOpened, std::vector<std::string>{"https://example.org/steden"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !questionShown(); }, 5000));
  harness->settle(100);
  click("sourcesClose");
  EXPECT_FALSE(exchange->showsSources());
  harness->settle(100);
  EXPECT_EQ(harness->find("sourcesSheet"), nullptr);
  expectNoViewWarnings(warnings);
}

// A speech engine that speaks nothing: the sheet's text is what it was given.
class SilentSpeech : public rendering::SpeechEngine {
 public:
  std::vector<rendering::SpeechVoice> voices() override { return {}; }
  void say(const QString& text, const std::optional<rendering::SpeechVoice>&) override {
    said = text;
    speaking = true;
  }
  void pause() override {}
  void resume() override {}
  void stop() override { speaking = false; }
  bool isSpeaking() const override { return speaking; }
  QString said;
  bool speaking = false;
};

// Read aloud on a finished answer opens its sheet with the answer's text;
// cancel closes it and stops the speech.
// The settings window takes the application's quit key (the menu bar's
// keys are the main window's) and its own close key.
TEST_F(ChatRoadTest, TheSettingsWindowQuitsOnTheQuitKeyAndClosesOnItsCloseKey) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(openSettingsTab("general"));
  // Quitting is watched, not done: the test's process goes on.
  auto* menus = qobject_cast<MenuModel*>(app->menusObject());
  ASSERT_NE(menus, nullptr);
  int quits = 0;
  menus->setHandler("quit", [&quits](const std::string&) { ++quits; });
  settingsWindow->requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(settingsWindow.get()));
  QTest::keyClick(settingsWindow.get(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(settingsWindow->isVisible());
  QTest::keyClick(settingsWindow.get(), Qt::Key_W, Qt::ControlModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !settingsWindow->isVisible(); }, 2000));
  EXPECT_EQ(quits, 1);
  expectNoViewWarnings(warnings);
}

TEST_F(ChatRoadTest, ReadAloudOnAnAnswerOpensItsSheetAndCancelClosesIt) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  // Read aloud waits for the user's voice support, switched on in the settings.
  ASSERT_TRUE(QTest::qWaitFor([&] { return onlyExchange() != nullptr; }, 10000));
  harness->settle(200);
  EXPECT_FALSE(offers("readAloud"));
  ASSERT_NO_FATAL_FAILURE(openSettingsTab("general"));
  ASSERT_NO_FATAL_FAILURE(clickInSettings("voiceSupportSwitch"));
  closeSettings();
  ASSERT_TRUE(QTest::qWaitFor([&] { return offers("readAloud"); }, 10000));
  rendering::MessageViewModel* exchange = onlyExchange();
  SilentSpeech speech;
  exchange->setReadAloudPlayers([&] { return std::make_unique<rendering::ReadAloudPlayer>(speech); });
  EXPECT_FALSE(exchange->showsReadAloud());

  harness->settle(200);
  click("action_readAloud");
  ASSERT_TRUE(exchange->showsReadAloud());
  QQuickItem* sheet = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    sheet = qobject_cast<QQuickItem*>(harness->find("readAloudSheet"));
    return sheet != nullptr && sheet->isVisible();
  }, 5000));
  const QString answer = QString::fromStdString(exchange->message().response);
  ASSERT_FALSE(answer.isEmpty());
  EXPECT_EQ(sheet->property("markdown").toString(), answer);
  EXPECT_EQ(speech.said, exchange->readAloudPlayer()->preparedText(answer));
  EXPECT_FALSE(speech.said.isEmpty());
  EXPECT_TRUE(exchange->readAloudPlayer()->speaking());
  harness->settle(200);
  harness->screenshot("chat-road-read-aloud-sheet");
  harness->screenshot("chat-actions-read-aloud-sheet");
  click("readAloudCancel");
  EXPECT_FALSE(exchange->showsReadAloud());
  EXPECT_FALSE(speech.speaking);
  harness->settle(100);
  EXPECT_EQ(harness->find("readAloudSheet"), nullptr);
  expectNoViewWarnings(warnings);
}

// Opens nothing: records what the desktop would have opened.
class RecordingOpener : public rendering::UrlOpener {
 public:
  void open(const QUrl& url) override { opened.push_back(url); }
  std::vector<QUrl> opened;
};

// Where the answer's text shows a link to `target`, in window coordinates:
// the first point of its inline texts whose link is that target.
std::optional<QPointF> linkPointIn(QQuickItem* answer, const QString& target, QStringList* links = nullptr) {
  std::vector<QQuickItem*> texts;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (std::strcmp(item->metaObject()->className(), "QQuickTextEdit") == 0) texts.push_back(item);
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(answer);
  std::optional<QPointF> at;
  for (QQuickItem* text : texts) {
    for (qreal y = 2; y < text->height(); y += 3) {
      for (qreal x = 2; x < text->width(); x += 3) {
        QString link;
        QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, x), Q_ARG(qreal, y));
        if (link.isEmpty()) continue;
        if (links != nullptr && !links->contains(link)) links->push_back(link);
        if (!at && link == target) at = text->mapToScene({x, y});
      }
    }
  }
  return at;
}

// An answer's quote stands under one bar through its heading and text, its
// task items show check marks, and clicking a linked image asks before its
// link opens (the picture's text is not the address it leads to).
TEST_F(ChatRoadTest, AnAnswersQuoteTasksAndLinkedImageShowAsWritten) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.streaming(); }, 20000));
  model.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  harness->settle(300);
  auto* answer = qobject_cast<QQuickItem*>(harness->find("answer"));
  ASSERT_NE(answer, nullptr);
  std::vector<QQuickItem*> bars, marks;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName() == "quoteBar") bars.push_back(item);
    if (item->objectName() == "taskMark" && item->isVisible()) marks.push_back(item);
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(answer);
  ASSERT_EQ(bars.size(), 2u);  // the quote's heading and its paragraph
  EXPECT_NEAR(bars[0]->mapToScene({0, bars[0]->height()}).y(), bars[1]->mapToScene({0, 0}).y(), 0.5);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_TRUE(marks[0]->property("done").toBool());
  EXPECT_FALSE(marks[1]->property("done").toBool());

  // The linked image, clicked where it shows: the window asks first.
  QStringList links;
  const std::optional<QPointF> at = linkPointIn(answer, QStringLiteral("https://example.org/project"), &links);
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(links, QStringList{QStringLiteral("https://example.org/project")});
  QTest::mouseClick(harness->window(), Qt::LeftButton, {}, at->toPoint());
  QQuickItem* question = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    question = qobject_cast<QQuickItem*>(harness->find("linkQuestionOpen"));
    return question != nullptr && question->isVisible();
  }, 5000));
  harness->settle(300);
  EXPECT_TRUE(browserOpened.empty());
  ASSERT_NO_FATAL_FAILURE(click("linkQuestionOpen"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !browserOpened.empty(); }, 5000));
  EXPECT_EQ(browserOpened, std::vector<std::string>{"https://example.org/project"});
  expectNoViewWarnings(warnings);
}

// A hostile answer: a link whose text names another address opens only
// after the window's question, which shows the real target (Cancel opens
// nothing); a link shown as its own web address opens at once; a picture,
// HTML and script, file or share links load and open nothing.
TEST_F(ChatRoadTest, AnAnswersDisguisedLinkShowsItsTargetBeforeLeavingTheApp) {
  testing::WarningCollector warnings;
  model.setRest(
      "Log in op [https://school.example/login](https://evil.example/login) of zie https://example.org/rooster.\n\n"
      "![pixel](https://tracker.example/p.png)\n\n"
      "<img src=\"file:///etc/passwd\"> <img src=\"https://tracker.example/q.png\">\n\n"
      "[script](javascript:alert(1)) [bestand](file:///etc/hosts) [share](smb://server/share)\n");
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Waar log ik in?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.streaming(); }, 20000));
  model.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  harness->settle(300);
  auto* answer = qobject_cast<QQuickItem*>(harness->find("answer"));
  ASSERT_NE(answer, nullptr);

  // Only the web links are links; the rest is text, and nothing of the
  // answer is a picture to load.
  QStringList links;
  const std::optional<QPointF> disguised = linkPointIn(answer, QStringLiteral("https://evil.example/login"), &links);
  ASSERT_TRUE(disguised.has_value());
  links.sort();
  EXPECT_EQ(links, (QStringList{QStringLiteral("https://evil.example/login"), QStringLiteral("https://example.org/rooster"),
                                QStringLiteral("https://tracker.example/p.png")}));
  auto* markdown = qobject_cast<rendering::MarkdownModel*>(answer->property("model").value<QObject*>());
  ASSERT_NE(markdown, nullptr);
  const QString blocks = QString::fromUtf8(QJsonDocument::fromVariant(markdown->blocks()).toJson());
  EXPECT_FALSE(blocks.contains(QStringLiteral("<img"))) << blocks.toStdString();

  const auto questionShown = [&] {
    auto* open = qobject_cast<QQuickItem*>(harness->find("linkQuestionOpen"));
    return open != nullptr && open->isVisible();
  };
  // Cancel: nothing opens.
  QTest::mouseClick(harness->window(), Qt::LeftButton, {}, disguised->toPoint());
  ASSERT_TRUE(QTest::qWaitFor(questionShown, 5000));
  harness->settle(300);
  EXPECT_EQ(harness->find("linkQuestionAddress")->property("text").toString(), QStringLiteral("https://evil.example/login"));
  harness->screenshot("chat-link-question");
  ASSERT_NO_FATAL_FAILURE(click("linkQuestionCancel"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !questionShown(); }, 5000));
  harness->settle(100);
  EXPECT_TRUE(browserOpened.empty());
  EXPECT_TRUE(WebLinks::shared().pendingAddress().isEmpty());

  // Open: the real target goes to the browser.
  QTest::mouseClick(harness->window(), Qt::LeftButton, {}, disguised->toPoint());
  ASSERT_TRUE(QTest::qWaitFor(questionShown, 5000));
  harness->settle(300);
  ASSERT_NO_FATAL_FAILURE(click("linkQuestionOpen"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !browserOpened.empty(); }, 5000));
  EXPECT_EQ(browserOpened, std::vector<std::string>{"https://evil.example/login"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !questionShown(); }, 5000));

  // A link shown as its own address opens at once.
  const std::optional<QPointF> honest = linkPointIn(answer, QStringLiteral("https://example.org/rooster"));
  ASSERT_TRUE(honest.has_value());
  QTest::mouseClick(harness->window(), Qt::LeftButton, {}, honest->toPoint());
  ASSERT_TRUE(QTest::qWaitFor([&] { return browserOpened.size() == 2; }, 5000));
  EXPECT_EQ(browserOpened.back(), "https://example.org/rooster");
  harness->settle(100);
  EXPECT_FALSE(questionShown());
  expectNoViewWarnings(warnings);
}

// On a fresh embedded backend the installation's own export function makes
// the document: an answer exported to Word lands where the save dialog says,
// and the office reader opens it.
TEST_F(ChatRoadTest, ExportToWordOnAFreshEmbeddedBackendWritesADocumentTheOfficeReaderOpens) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  RecordingOpener opener;
  ASSERT_NE(app->chatScreens()->exporter(), nullptr);
  app->chatScreens()->exporter()->setOpener(opener);
  const std::filesystem::path chosen = temp.path() / "antwoord.docx";
  app->chatScreens()->setSaveDialog(
      [&](const QString&) -> std::optional<QUrl> { return QUrl::fromLocalFile(QString::fromStdString(chosen.string())); });

  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return offers("export"); }, 10000));
  harness->settle(200);
  click("action_export");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* item = qobject_cast<QQuickItem*>(harness->find("exportFormat_word"));
    return item != nullptr && item->isVisible();
  }, 5000));
  harness->settle(100);
  click("exportFormat_word");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* sheet = qobject_cast<QQuickItem*>(harness->find("exportSheet"));
    return sheet != nullptr && sheet->isVisible();
  }, 5000));
  harness->settle(200);
  click("exportButton");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !opener.opened.empty(); }, 30000)) << app->notice().text().toStdString();
  harness->settle(200);
  harness->screenshot("chat-export-word-embedded");
  ASSERT_TRUE(std::filesystem::exists(chosen));
  QFile saved(QString::fromStdString(chosen.string()));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const std::string bytes = saved.readAll().toStdString();
  EXPECT_FALSE(office::DocxRenderer::open(bytes).render().pdf.empty());
  EXPECT_TRUE(workspace->noticeText().isEmpty()) << workspace->noticeText().toStdString();
  expectNoViewWarnings(warnings);
}

// Export to Word, PowerPoint and PDF from an answer's menu: the sheet asks
// about headers, the backend's export function makes the document, which is
// downloaded from storage, saved where the save dialog says and opened.
TEST_F(ChatRoadTest, ExportWritesTheBackendsDocumentToTheChosenPlaceForEachFormat) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  auto* local = dynamic_cast<backend::LocalBackend*>(&app->backend()->backend());
  ASSERT_NE(local, nullptr);
  std::mutex callsMutex;
  std::vector<JSONValue> calls;
  // The scripted export: stores a document named after the format, then
  // writes its file record, and answers with the record's id.
  local->localFunctions().registerHandler(
      "exporteerResponse", [&, local](const JSONValue& data, const backend::CallContext&) {
        const std::string format = *data.member("exportNaar")->stringValue();
        const std::string extension = format == "word" ? "docx" : format == "powerpoint" ? "pptx" : "pdf";
        const std::string file = "antwoord-" + format + "." + extension;
        const std::string content = "document " + format;
        local->storage().putBytes("exports/abc/" + file,
                                  core::byteView(content));
        using backend::DocumentValue;
        backend::WriteBatch batch;
        batch.set(backend::DocumentPath::fromSegments({"bestanden", "file-" + format}),
                  {{"file", DocumentValue(file)}, {"storagePath", DocumentValue(std::string("exports/abc"))}});
        local->database().commit(batch);
        {
          std::lock_guard lock(callsMutex);
          calls.push_back(data);
        }
        return JSONValue::object({{"fileId", JSONValue("file-" + format)}});
      });
  RecordingOpener opener;
  ASSERT_NE(app->chatScreens()->exporter(), nullptr);
  app->chatScreens()->exporter()->setOpener(opener);
  std::vector<QString> proposed;
  std::filesystem::path chosen;
  app->chatScreens()->setSaveDialog([&](const QString& name) -> std::optional<QUrl> {
    proposed.push_back(name);
    return QUrl::fromLocalFile(QString::fromStdString(chosen.string()));
  });

  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return offers("export"); }, 10000));
  const std::string answer = onlyExchange()->message().response;

  struct Case {
    const char* format;
    const char* extension;
    bool headers;
  };
  int done = 0;
  for (const Case& c : {Case{"word", "docx", true}, Case{"powerpoint", "pptx", false}, Case{"pdf", "pdf", true}}) {
    SCOPED_TRACE(c.format);
    chosen = temp.path() / (std::string("gekozen.") + c.extension);
    harness->settle(200);
    click("action_export");
    const QString formatItem = QStringLiteral("exportFormat_") + QString::fromLatin1(c.format);
    ASSERT_TRUE(QTest::qWaitFor([&] {
      auto* item = qobject_cast<QQuickItem*>(harness->find(formatItem.toLatin1().constData()));
      return item != nullptr && item->isVisible();
    }, 5000));
    harness->settle(100);
    click(formatItem.toLatin1().constData());
    QQuickItem* sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      sheet = qobject_cast<QQuickItem*>(harness->find("exportSheet"));
      return sheet != nullptr && sheet->isVisible();
    }, 5000));
    EXPECT_EQ(onlyExchange()->pendingExportFormat(), QString::fromLatin1(c.format));
    harness->settle(200);
    if (done == 0) harness->screenshot("chat-actions-export-sheet");
    if (!c.headers) click("headersSwitch");
    harness->settle(100);
    click("exportButton");
    EXPECT_FALSE(onlyExchange()->showsExport());
    ASSERT_TRUE(QTest::qWaitFor([&] { return opener.opened.size() == static_cast<std::size_t>(done + 1); }, 20000))
        << app->notice().text().toStdString();
    ++done;
    EXPECT_EQ(opener.opened.back(), QUrl::fromLocalFile(QString::fromStdString(chosen.string())));
    ASSERT_TRUE(std::filesystem::exists(chosen));
    QFile saved(QString::fromStdString(chosen.string()));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toStdString(), std::string("document ") + c.format);
    ASSERT_EQ(proposed.size(), static_cast<std::size_t>(done));
    EXPECT_EQ(proposed.back(), QString::fromStdString(std::string("antwoord-") + c.format + "." + c.extension));
    std::lock_guard lock(callsMutex);
    ASSERT_EQ(calls.size(), static_cast<std::size_t>(done));
    const JSONValue& payload = calls.back();
    EXPECT_EQ(*payload.member("exportNaar")->stringValue(), c.format);
    EXPECT_EQ(*payload.member("response")->stringValue(), answer);
    EXPECT_EQ(*payload.member("logoSize")->stringValue(), "small");
    EXPECT_EQ(*payload.member("locale")->stringValue(), context().tenant.tenant);
    EXPECT_EQ(payload.member("includeHeaders")->boolValue(), std::optional<bool>(c.headers));
  }
  // The generating notice went when the document was ready.
  EXPECT_TRUE(workspace->noticeText().isEmpty()) << workspace->noticeText().toStdString();

  // Cancel closes the sheet and makes no call.
  harness->settle(200);
  click("action_export");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* item = qobject_cast<QQuickItem*>(harness->find("exportFormat_pdf"));
    return item != nullptr && item->isVisible();
  }, 5000));
  harness->settle(100);
  click("exportFormat_pdf");
  ASSERT_TRUE(QTest::qWaitFor([&] { return harness->find("exportSheet") != nullptr; }, 5000));
  harness->settle(200);
  click("exportCancel");
  EXPECT_FALSE(onlyExchange()->showsExport());
  harness->settle(300);
  EXPECT_EQ(harness->find("exportSheet"), nullptr);
  std::lock_guard lock(callsMutex);
  EXPECT_EQ(calls.size(), 3u);
  expectNoViewWarnings(warnings);
}

// An export the backend cannot make is said in the app's own words, for
// each format: the notice never shows the backend's text, and nothing
// opens.
TEST_F(ChatRoadTest, AFailedExportIsSaidInTheAppsOwnWordsForEachFormat) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  auto* local = dynamic_cast<backend::LocalBackend*>(&app->backend()->backend());
  ASSERT_NE(local, nullptr);
  // This backend has no export function.
  local->localFunctions().unregisterHandler("exporteerResponse");
  RecordingOpener opener;
  ASSERT_NE(app->chatScreens()->exporter(), nullptr);
  app->chatScreens()->exporter()->setOpener(opener);
  bool dialogShown = false;
  app->chatScreens()->setSaveDialog([&](const QString&) -> std::optional<QUrl> {
    dialogShown = true;
    return std::nullopt;
  });
  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return offers("export"); }, 10000));
  const QString failed = QString::fromStdString(chatmodel::TextSource::shared().text("DOCUMENT_EXPORT.ERROR"));
  for (const char* format : {"pdf", "word", "powerpoint"}) {
    SCOPED_TRACE(format);
    app->notice().close();
    workspace->setNotice(std::nullopt);
    harness->settle(200);
    click("action_export");
    const QByteArray formatItem = QByteArray("exportFormat_") + format;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      auto* item = qobject_cast<QQuickItem*>(harness->find(formatItem.constData()));
      return item != nullptr && item->isVisible();
    }, 5000));
    harness->settle(100);
    click(formatItem.constData());
    ASSERT_TRUE(QTest::qWaitFor([&] {
      auto* sheet = qobject_cast<QQuickItem*>(harness->find("exportSheet"));
      return sheet != nullptr && sheet->isVisible();
    }, 5000));
    harness->settle(200);
    click("exportButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->notice().shown() && app->notice().text().startsWith(failed); }, 20000))
        << app->notice().text().toStdString();
    const QString said = app->notice().text();
    EXPECT_FALSE(said.contains(QStringLiteral("callable"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("exporteerResponse"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("backend"))) << said.toStdString();
    harness->settle(200);
    ASSERT_NE(harness->find("noticeText"), nullptr);
    EXPECT_EQ(harness->find("noticeText")->property("text").toString(), said);
    if (std::string_view(format) == "pdf") harness->screenshot("chat-export-failed-notice");
  }
  EXPECT_FALSE(dialogShown);
  EXPECT_TRUE(opener.opened.empty());
  expectNoViewWarnings(warnings);
}

// A stored answer's reasoning shows folded behind its label; the label
// opens and folds it.
TEST_F(ChatRoadTest, AnAnswersReasoningShowsFoldedAndItsLabelOpensIt) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(answered());
  using backend::DocumentValue;
  updateFirstMessage({{"reasoningBlocks", DocumentValue(DocumentValue::Array{
                                              DocumentValue(std::string("Eerst tel ik de inwoners van elke stad."))})}});
  QQuickItem* toggle = shownInExchange("reasoningToggle");
  ASSERT_NE(toggle, nullptr);
  QQuickItem* reasoning = inMessageView(onlyExchange(), "reasoningText");
  ASSERT_NE(reasoning, nullptr);
  EXPECT_FALSE(reasoning->isVisible());
  harness->settle(200);
  ASSERT_NO_FATAL_FAILURE(clickItem(toggle));
  ASSERT_TRUE(QTest::qWaitFor([&] { return reasoning->isVisible(); }, 5000));
  EXPECT_EQ(reasoning->property("text").toString(), QStringLiteral("Eerst tel ik de inwoners van elke stad."));
  harness->settle(200);
  harness->screenshot("chat-actions-reasoning-shown");
  ASSERT_NO_FATAL_FAILURE(clickItem(toggle));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !reasoning->isVisible(); }, 5000));
  expectNoViewWarnings(warnings);
}

// A repeated request ("herhaler") shows one section per document in place
// of the answer text.
TEST_F(ChatRoadTest, ARepeatedAnswerShowsASectionPerDocument) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(answered());
  using backend::DocumentValue;
  updateFirstMessage(
      {{"type", DocumentValue(std::string("herhaler"))},
       {"response", DocumentValue(DocumentValue::Array{DocumentValue(std::string("# Samenvatting Utrecht")),
                                                       DocumentValue(std::string("Delft in het kort"))})},
       {"herhalingsDocumenten",
        DocumentValue(DocumentValue::Array{DocumentValue(std::string("utrecht.pdf")), DocumentValue(std::string("delft.docx"))})}});
  QQuickItem* repeated = shownInExchange("repeatedAnswers");
  ASSERT_NE(repeated, nullptr);
  EXPECT_EQ(onlyExchange()->mainKind(), QStringLiteral("repeated"));
  EXPECT_EQ(onlyExchange()->repeatedAnswers()->sections().size(), 2);
  int sections = 0;
  testing::findItemBelow(repeated, [&](QQuickItem* item) {
    if (item->objectName() == "answerSection") ++sections;
    return false;
  });
  EXPECT_EQ(sections, 2);
  QQuickItem* answer = inMessageView(onlyExchange(), "answer");
  ASSERT_NE(answer, nullptr);
  EXPECT_FALSE(answer->isVisible());
  expectNoViewWarnings(warnings);
}

// A quiz in the chat is answered and submitted: its answers go to the
// backend with a new message of the chat, and the quiz keeps them.
TEST_F(ChatRoadTest, AQuizInTheChatIsAnsweredAndSubmitted) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  auto* local = dynamic_cast<backend::LocalBackend*>(&app->backend()->backend());
  ASSERT_NE(local, nullptr);
  std::mutex callsMutex;
  std::vector<JSONValue> calls;
  local->localFunctions().registerHandler("generateAIResponse", [&](const JSONValue& data, const backend::CallContext&) {
    std::lock_guard lock(callsMutex);
    calls.push_back(data);
    return JSONValue::object({{"success", JSONValue(true)}});
  });
  ASSERT_NO_FATAL_FAILURE(answered());
  // Quiz feedback comes from a cloud model.
  chatmodel::DesktopModel cloud;
  cloud.identifier = "cloud-model";
  cloud.label = "Cloud";
  cloud.isLocal = false;
  workspace->setModelChoice(cloud, openChat()->chatId());
  using backend::DocumentValue;
  const std::string quiz =
      R"({"title":"Steden","pages":[{"name":"p1","elements":[)"
      R"({"name":"q1","type":"boolean","title":"Is Utrecht groter dan Delft?","isRequired":true}]}]})";
  updateFirstMessage({{"type", DocumentValue(std::string("quiz"))}, {"quizData", DocumentValue(quiz)}});
  QQuickItem* submit = shownInExchange("quizSubmit");
  ASSERT_NE(submit, nullptr);
  rendering::MessageViewModel* exchange = onlyExchange();
  EXPECT_TRUE(exchange->showsQuiz());
  EXPECT_FALSE(exchange->quiz()->canSubmit());
  exchange->quiz()->setBoolean("q1", 1);
  ASSERT_TRUE(exchange->quiz()->canSubmit());
  harness->settle(200);
  harness->screenshot("chat-actions-quiz");
  ASSERT_NO_FATAL_FAILURE(clickItem(submit));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    std::lock_guard lock(callsMutex);
    return !calls.empty();
  }, 20000)) << app->notice().text().toStdString();
  // The answers are stored with the quiz, and a new exchange holds the feedback.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto record = storedMessage();
    return record && record->find("quizResultaat") != record->end() && openChat()->messageCount() == 2;
  }, 20000));
  // The submission has ended: the chat is no longer busy, its send button
  // sends again instead of steering a run.
  QObject* chatComposer = harness->find("chatComposer");
  ASSERT_NE(chatComposer, nullptr);
  auto* send = chatComposer->findChild<QQuickItem*>("sendButton");
  ASSERT_NE(send, nullptr);
  const QString sendText = QString::fromStdString(app->l10n().text("CHAT.SEND_PROMPT"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return send->property("text").toString() == sendText; }, 10000))
      << send->property("text").toString().toStdString();
  EXPECT_FALSE(openChat()->running());
  expectNoViewWarnings(warnings);
}

// A workflow step waiting for approval shows the steps and its card; the
// approval resumes the workflow in a new exchange. The finished workflow's
// end card names its end.
TEST_F(ChatRoadTest, AWorkflowCardsApprovalResumesTheWorkflowAndTheEndCardShows) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(answered());
  using backend::DocumentValue;
  const auto step = [](const std::string& node, const std::string& type, const std::string& label) {
    DocumentValue::Map fields{{"nodeId", DocumentValue(node)},
                              {"stepType", DocumentValue(type)},
                              {"stepLabel", DocumentValue(label)}};
    if (type == "approval") {
      fields.emplace("isHitl", DocumentValue(true));
      fields.emplace("interruptKind", DocumentValue(std::string("approval")));
      fields.emplace("approvalQuestion", DocumentValue(std::string("Mag het overzicht verstuurd worden?")));
    }
    return DocumentValue(std::move(fields));
  };
  updateFirstMessage({{"workflowId", DocumentValue(std::string("wf-1"))},
                      {"awaitingApproval", DocumentValue(true)},
                      {"workflowSteps", DocumentValue(DocumentValue::Array{step("n1", "start", "Begin"),
                                                                           step("n2", "approval", "Controle")})}});
  QQuickItem* approve = shownInExchange("approveButton");
  ASSERT_NE(approve, nullptr);
  EXPECT_EQ(onlyExchange()->workflowCardKind(), QStringLiteral("approval"));
  QQuickItem* steps = inMessageView(onlyExchange(), "workflowSteps");
  ASSERT_NE(steps, nullptr);
  EXPECT_TRUE(steps->isVisible());
  harness->settle(200);
  harness->screenshot("chat-actions-workflow-card");
  const std::string firstId = openChat()->messages().messages().front().id;
  ASSERT_NO_FATAL_FAILURE(clickItem(approve));
  ASSERT_TRUE(QTest::qWaitFor([&] { return openChat()->messageCount() == 2; }, 20000))
      << app->notice().text().toStdString();
  // The answer is the chat's next request, sent with the button's text.
  const QString yes = openChat()->messageView(firstId)->workflowCard()->yesText();
  EXPECT_FALSE(yes.isEmpty());
  EXPECT_EQ(openChat()->messages().messages().back().prompt, yes.toStdString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !openChat()->running(); }, 30000));

  // The first exchange's workflow ended: its end card shows, named by the
  // default end text when the step has no label.
  foundation::FlamelinkStore records(app->backend()->backend(), context().uid, context().tenant.tenant);
  records.update("chatberichten", firstId,
                 {{"awaitingApproval", DocumentValue(false)},
                  {"workflowSteps", DocumentValue(DocumentValue::Array{step("n1", "start", "Begin"), step("n9", "end", "")})}},
                 foundation::FlamelinkStore::kStatusPublished);
  rendering::MessageViewModel* first = openChat()->messageView(firstId);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->showsEndCard(); }, 10000));
  const QString endText = QString::fromStdString(chatmodel::TextSource::shared().text("SHARED.WORKFLOW.NODE_END"));
  EXPECT_NE(endText, QStringLiteral("SHARED.WORKFLOW.NODE_END"));
  EXPECT_EQ(first->endCardHeading(), endText);
  EXPECT_TRUE(first->workflowCardKind().isEmpty());
  harness->settle(200);
  QQuickItem* heading = inMessageView(first, "workflowEndHeading");
  ASSERT_NE(heading, nullptr);
  EXPECT_TRUE(heading->isVisible());
  EXPECT_EQ(heading->property("text").toString(), endText);
  expectNoViewWarnings(warnings);
}

// A follow-up queued during a run shows in the panel at once, and goes from
// it when the run ends and it is sent; the delivery holds the computer awake
// for 25 s.
TEST_F(ChatRoadTest, TheFollowUpPanelFollowsTheQueueDuringARun) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.streaming() && openChat() != nullptr && openChat()->running(); }, 30000));
  auto* panel = qobject_cast<QQuickItem*>(harness->find("followUpPanel"));
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_FALSE(app->activity().holdTimerActive());

  openChat()->controller().queue("En welke in België?");
  QObject* followUps = openChat()->page().followUps();
  ASSERT_NE(followUps, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return followUps->property("count").toInt() == 1 && panel->isVisible(); }, 5000));
  EXPECT_TRUE(openChat()->running());
  harness->settle(200);
  auto* title = harness->find("followUpTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->property("text").toString(), followUps->property("title").toString());
  harness->screenshot("chat-actions-follow-up-panel");

  model.release();
  // The run ends, the queue sends its prompt: the panel empties and a second
  // exchange answers it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return followUps->property("count").toInt() == 0; }, 30000));
  harness->settle(100);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_TRUE(app->activity().holdTimerActive());
  EXPECT_EQ(app->activity().holdTimerInterval(), std::chrono::milliseconds(25000));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    chatscreen::OpenChat* chat = openChat();
    return chat->messageCount() == 2 && chat->messages().messages().back().prompt == "En welke in België?";
  }, 30000));
  expectNoViewWarnings(warnings);
}

// A message sent with Return while a long answer streams steers the run:
// when the run ends, the answer still holds everything the model wrote, the
// steering text shows in it as a quote, and the reply to it follows.
TEST_F(ChatRoadTest, SteeringDuringALongAnswerKeepsTheAnswerAndShowsTheSteeringText) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  std::string longRest;
  for (int line = 1; longRest.size() < 9000; ++line)
    longRest += "Regel " + std::to_string(line) + " van het lange verslag over de steden van Nederland.\n";
  longRest += "Einde van het verslag.";
  model.setRest(longRest);
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Schrijf een lang verslag."));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.streaming() && openChat() != nullptr && openChat()->running(); }, 30000));

  QObject* chatComposer = harness->find("chatComposer");
  ASSERT_NE(chatComposer, nullptr);
  auto* input = chatComposer->findChild<QQuickItem*>("composerInput");
  ASSERT_NE(input, nullptr);
  ASSERT_NO_FATAL_FAILURE(clickItem(input));
  ASSERT_TRUE(QTest::qWaitFor([&] { return input->hasActiveFocus(); }, 5000));
  for (const char c : std::string("Kort graag.")) QTest::keyClick(harness->window(), c);
  QTest::keyClick(harness->window(), Qt::Key_Return);
  // The composer handed the text to the run.
  ASSERT_TRUE(QTest::qWaitFor([&] { return input->property("text").toString().isEmpty(); }, 5000));
  EXPECT_TRUE(openChat()->running());
  model.release();

  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  const auto record = storedMessage();
  ASSERT_TRUE(record.has_value());
  const std::string response = text(*record, "response");
  const auto first = response.find("Hier is het overzicht.");
  const auto end = response.find("Einde van het verslag.");
  const auto steer = response.find("> Kort graag.");
  const auto reply = response.find("Overzicht van steden");
  ASSERT_NE(first, std::string::npos) << response.substr(0, 200);
  ASSERT_NE(end, std::string::npos);
  ASSERT_NE(steer, std::string::npos) << response.substr(response.size() > 300 ? response.size() - 300 : 0);
  ASSERT_NE(reply, std::string::npos);
  EXPECT_LT(first, end);
  EXPECT_LT(end, steer);
  EXPECT_LT(steer, reply);
  EXPECT_NE(response.find(longRest), std::string::npos);
  // The window shows the same answer.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* exchange = onlyExchange();
    return exchange != nullptr && exchange->answerMarkdown().toStdString() == response;
  }, 10000));
}

// The school's extra system instruction, saved by the installation's own
// administrator under Beheer > AI-beleid, reaches the model with the next
// chat's request.
// The administration's overview and its rail are on the Tab round: Enter
// on a focused tile opens its panel, as a click does.
TEST_F(ChatRoadTest, TheKeyboardOpensAnAdministrationPanelFromItsTile) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(QTest::qWaitFor([&] { return admin::AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
  admin::AdminWorkspace* administration = admin::AdminHub::shared().adminWorkspace();
  ASSERT_NO_FATAL_FAILURE(click("nav-admin"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownItem("adminTile_branding") != nullptr; }, 10000));
  harness->settle(200);
  ASSERT_TRUE(harness->activate());
  const auto focusedNamed = [this](const QString& prefix) -> QString {
    for (QQuickItem* item = harness->window()->activeFocusItem(); item != nullptr; item = item->parentItem())
      if (item->objectName().startsWith(prefix)) return item->objectName();
    return {};
  };
  bool railReached = false;
  QString tile;
  for (int i = 0; i < 120 && tile.isEmpty(); ++i) {
    QTest::keyClick(harness->window(), Qt::Key_Tab);
    harness->settle(10);
    railReached = railReached || !focusedNamed("adminSection_").isEmpty();
    tile = focusedNamed("adminTile_");
  }
  EXPECT_TRUE(railReached) << "Tab never reached the administration's rail";
  ASSERT_FALSE(tile.isEmpty()) << "Tab never reached a tile of the overview";
  QTest::keyClick(harness->window(), Qt::Key_Return);
  const QString route = tile.mid(QStringLiteral("adminTile_").size());
  ASSERT_TRUE(QTest::qWaitFor([&] { return administration->selection() == route; }, 5000))
      << route.toStdString() << " gave " << administration->selection().toStdString();
  expectNoViewWarnings(warnings);
}

TEST_F(ChatRoadTest, TheSchoolsExtraSystemInstructionReachesTheModelOfTheNextChat) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  model.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return admin::AdminHub::shared().adminWorkspace() != nullptr; }, 5000));
  admin::AdminWorkspace* administration = admin::AdminHub::shared().adminWorkspace();
  const auto screen = [&] { return qobject_cast<admin::AiPolicyScreenModel*>(administration->screenModel()); };
  ASSERT_NO_FATAL_FAILURE(click("nav-admin"));
  QQuickItem* tile = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (tile = shownItem("adminTile_ai-beleid")) != nullptr; }, 10000));
  ASSERT_NO_FATAL_FAILURE(clickItem(tile));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen() != nullptr && !screen()->loading() && !screen()->rows().isEmpty(); },
                              10000));
  harness->settle(200);
  QQuickItem* row = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (row = shownItem("adminPolicyRow_school:lokale-school")) != nullptr; }, 5000));
  ASSERT_NO_FATAL_FAILURE(clickItem(row));
  QQuickItem* field = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (field = shownItem("adminPolicyText_additionalSystemPrompt")) != nullptr; },
                              5000));
  harness->settle(200);
  testing::RoadApp::scrollIntoView(field);
  harness->settle(100);
  for (int attempt = 0; attempt < 3 && !field->hasActiveFocus(); ++attempt) {
    ASSERT_NO_FATAL_FAILURE(clickItem(field));
    (void)QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 2000);
  }
  ASSERT_TRUE(field->hasActiveFocus());
  for (const char c : std::string("Spreek de leerling aan met je.")) QTest::keyClick(harness->window(), c);
  harness->settle(100);
  ASSERT_TRUE(screen()->canSave());
  QQuickItem* save = shownItem("adminPolicySave");
  ASSERT_NE(save, nullptr);
  testing::RoadApp::scrollIntoView(save);
  harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(clickItem(save));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen()->editorOpen(); }, 10000)) << screen()->editorError().toStdString();

  ASSERT_NO_FATAL_FAILURE(click("newChatButton"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownItem("startComposer") != nullptr; }, 5000));
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Wat is fotosynthese?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  std::optional<JSONValue> asked;
  for (const auto& request : model.server.requests()) {
    if (request.path != "/api/chat") continue;
    const JSONValue body = JSONValue::parse(request.body);
    if (body.member("tools") != nullptr) asked = body;
  }
  ASSERT_TRUE(asked.has_value());
  std::string system;
  for (const auto& message : *asked->member("messages")->arrayValue())
    if (message.string("role") == "system") system = message.string("content").value_or("");
  EXPECT_NE(system.find("Spreek de leerling aan met je."), std::string::npos) << system;
}

// Ctrl+L (Chat > Naar het invoerveld) puts the keyboard focus in the shown
// composer, again after the focus went elsewhere.
TEST_F(ChatRoadTest, CtrlLPutsTheFocusInTheShownComposer) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(answered());
  QObject* chatComposer = harness->find("chatComposer");
  ASSERT_NE(chatComposer, nullptr);
  auto* input = chatComposer->findChild<QQuickItem*>("composerInput");
  ASSERT_NE(input, nullptr);
  ASSERT_TRUE(harness->activate());
  for (int round = 0; round < 2; ++round) {
    input->setFocus(false);  // the focus went elsewhere
    (void)QTest::qWaitFor([&] { return !input->hasActiveFocus(); }, 1000);
    ASSERT_FALSE(input->hasActiveFocus());
    QTest::keyClick(harness->window(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return input->hasActiveFocus(); }, 5000)) << round;
  }
}

// A model chosen in the start view's picker closes its menu, and what is
// typed next goes into the composer.
TEST_F(ChatRoadTest, ChoosingAModelInTheStartPickerClosesItsMenuAndTypingReachesTheComposer) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  QObject* start = harness->find("startComposer");
  ASSERT_NE(start, nullptr);
  composer::ModelPickerModel* picker = app->chatScreens()->startPicker();
  ASSERT_NE(picker, nullptr);
  picker->refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->menu().cloudRows.empty(); }, 10000));
  const std::string label = picker->menu().cloudRows.front().label;
  ASSERT_NO_FATAL_FAILURE(clickItem(shownItem("modelPicker")));
  QObject* slot = harness->find("modelPickerMenu");
  ASSERT_NE(slot, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return slot->property("opened").toBool(); }, 5000));
  QQuickItem* entry = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    entry = testing::findItemBelow(harness->window()->contentItem(), [&](QQuickItem* item) {
      return item->inherits("QQuickMenuItem") && item->isVisible() && item->property("text").toString().toStdString() == label;
    });
    return entry != nullptr;
  }, 5000)) << label;
  // This installation's own backend answers the cloud models with the
  // local server's model, and the menu says which.
  QQuickItem* note = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    note = testing::findItemBelow(harness->window()->contentItem(), [](QQuickItem* item) {
      return item->objectName() == "modelPickerCloudNote" && item->isVisible();
    });
    return note != nullptr;
  }, 5000));
  EXPECT_TRUE(note->property("text").toString().contains(QString::fromUtf8(testing::kRoadModel)))
      << note->property("text").toString().toStdString();
  // Whole, wrapped inside the menu: not cut off at its edge.
  harness->settle(200);
  auto* noteText = note->property("contentItem").value<QQuickItem*>();
  ASSERT_NE(noteText, nullptr);
  ASSERT_TRUE(noteText->property("truncated").isValid()) << "the note is drawn by a text that can wrap";
  EXPECT_FALSE(noteText->property("truncated").toBool());
  EXPECT_GT(noteText->property("lineCount").toInt(), 1);
  EXPECT_LE(note->width(), qobject_cast<QQuickItem*>(note->parentItem())->width() + 0.5);
  harness->screenshot("chat-road-model-picker-cloud-note");
  ASSERT_NO_FATAL_FAILURE(clickItem(entry));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !slot->property("visible").toBool(); }, 5000));
  EXPECT_EQ(picker->title().toStdString(), label);

  auto* input = start->findChild<QQuickItem*>("composerInput");
  ASSERT_NE(input, nullptr);
  ASSERT_NO_FATAL_FAILURE(clickItem(input));
  for (const char c : std::string("Hallo")) QTest::keyClick(harness->window(), c);
  harness->settle(50);
  EXPECT_EQ(input->property("text").toString(), QStringLiteral("Hallo"));
}

// During a run the follow-up panel shows its hint, no send-now and no move
// buttons for one prompt; a second prompt brings the move buttons and the
// edit field stores a changed prompt. A goal the run reports with a blocked
// reason shows in the goal row at once; expanded, the row wraps its text
// and shows the reason.
TEST_F(ChatRoadTest, TheFollowUpRowsAndTheGoalsBlockedReasonDuringARun) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.streaming() && openChat() != nullptr && openChat()->running(); }, 30000));
  QObject* followUps = openChat()->page().followUps();
  ASSERT_NE(followUps, nullptr);
  auto inRow = [&](int index, const char* name) -> QQuickItem* {
    QObject* row = harness->find(QStringLiteral("followUpRow_%1").arg(index));
    return row != nullptr ? row->findChild<QQuickItem*>(name) : nullptr;
  };

  openChat()->controller().queue("En welke in België?");
  ASSERT_TRUE(QTest::qWaitFor([&] { return inRow(0, "followUpRemove") != nullptr; }, 5000));
  harness->settle(100);
  EXPECT_EQ(harness->find("followUpStatus")->property("text").toString(),
            QString::fromStdString(app->chatScreens()->texts()("FOLLOW_UP_QUEUE.HINT")));
  EXPECT_EQ(harness->find("followUpSymbol")->property("symbol").toString(), "clock.arrow.circlepath");
  EXPECT_FALSE(inRow(0, "followUpSendNow")->isVisible());
  EXPECT_FALSE(inRow(0, "followUpMoveUp")->isVisible());
  EXPECT_FALSE(inRow(0, "followUpMoveDown")->isVisible());

  openChat()->controller().queue("En in Duitsland?");
  ASSERT_TRUE(QTest::qWaitFor([&] { return followUps->property("count").toInt() == 2; }, 5000));
  harness->settle(100);
  ASSERT_NE(inRow(1, "followUpMoveUp"), nullptr);
  EXPECT_TRUE(inRow(1, "followUpMoveUp")->isVisible());
  EXPECT_TRUE(inRow(1, "followUpMoveUp")->isEnabled());
  EXPECT_FALSE(inRow(0, "followUpMoveUp")->isEnabled());

  // The second prompt edited in its field and stored with Return.
  ASSERT_NO_FATAL_FAILURE(clickItem(inRow(1, "followUpEdit")));
  harness->settle(100);
  QQuickItem* field = inRow(1, "followUpEditField");
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(field->isVisible());
  EXPECT_EQ(field->property("text").toString(), QStringLiteral("En in Duitsland?"));
  field->forceActiveFocus();
  QTest::keyClick(harness->window(), Qt::Key_A, Qt::ControlModifier);
  for (const char c : std::string("En in Frankrijk?")) QTest::keyClick(harness->window(), c);
  QTest::keyClick(harness->window(), Qt::Key_Return);
  harness->settle(100);
  ASSERT_EQ(followUps->property("count").toInt(), 2);
  EXPECT_EQ(followUps->property("items").toList()[1].toMap()["text"].toString(), QStringLiteral("En in Frankrijk?"));

  // The run reports a goal it is blocked on, the way the agent does.
  auto* runWorkspace = dynamic_cast<chatrun::ChatRunWorkspace*>(&app->chatScreens()->runner());
  ASSERT_NE(runWorkspace, nullptr);
  agent::DesktopGoal goal;
  goal.text = "Een overzicht van alle steden in Nederland, België en Duitsland met hun inwonertal en provincie, "
              "geordend van groot naar klein, met voor elke stad de bron van het inwonertal, het jaar van de telling "
              "en een korte toelichting bij steden die sinds de vorige telling zijn samengevoegd of gesplitst";
  goal.criteria = {{"Nederland", true}, {"België", false}};
  goal.blockedReason = "De bron met inwonertallen van België is niet bereikbaar.";
  runWorkspace->updateGoal(openChat()->chatId(), goal);
  QObject* row = openChat()->page().goal();
  ASSERT_TRUE(QTest::qWaitFor([&] { return row->property("hasGoal").toBool(); }, 5000));
  harness->settle(100);
  auto* goalText = qobject_cast<QQuickItem*>(harness->find("goalText"));
  ASSERT_NE(goalText, nullptr);
  EXPECT_EQ(goalText->property("lineCount").toInt(), 1);
  EXPECT_FALSE(qobject_cast<QQuickItem*>(harness->find("goalBlockedReason"))->isVisible());
  ASSERT_NO_FATAL_FAILURE(click("goalExpand"));
  harness->settle(200);
  EXPECT_GT(goalText->property("lineCount").toInt(), 1);
  EXPECT_TRUE(qobject_cast<QQuickItem*>(harness->find("goalBlockedReason"))->isVisible());
  EXPECT_EQ(harness->find("goalBlockedText")->property("text").toString(), QString::fromStdString(*goal.blockedReason));
  harness->screenshot("chat-actions-followups-running");

  // Removed from the panel, the prompt does not go out when the run ends.
  ASSERT_NO_FATAL_FAILURE(clickItem(inRow(0, "followUpRemove")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return followUps->property("count").toInt() == 1; }, 5000));
  model.release();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    chatscreen::OpenChat* chat = openChat();
    return chat->messageCount() == 2 && chat->messages().messages().back().prompt == "En in Frankrijk?";
  }, 30000));
  expectNoViewWarnings(warnings);
}

// A link in an answer to a file of the chat's work folder opens the file in
// the inspector's files panel; one to a file outside the folder opens
// nothing; a web link goes to the browser.
TEST_F(ChatRoadTest, AnAnswersLinkToAWorkFolderFileOpensItInTheInspector) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(answered());
  const auto notes = work / "notities.md";
  std::ofstream(notes) << "# Notities\n";
  const auto outside = temp.path() / "geheim.txt";
  std::ofstream(outside) << "niet voor de chat\n";
  using backend::DocumentValue;
  updateFirstMessage({{"response", DocumentValue("Zie [de notities](" + notes.string() + ") en [dit](" +
                                                 outside.string() + "). Bron: https://example.org/steden")}});
  QQuickItem* line = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    line = testing::findItemBelow(harness->window()->contentItem(), [](QQuickItem* item) {
      return item->metaObject()->indexOfSignal("linkActivated(QString)") >= 0 &&
             item->property("text").toString().contains(QStringLiteral("notities"));
    });
    return line != nullptr && line->isVisible();
  }, 10000));
  harness->settle(100);

  // Outside the folder: nothing opens.
  QMetaObject::invokeMethod(line, "linkActivated", Q_ARG(QString, QString::fromStdString(outside.string())));
  harness->settle(100);
  EXPECT_TRUE(openChat()->page().shownFile().isEmpty());
  EXPECT_FALSE(workspace->inspectorState(openChat()->chatId()).open);

  QMetaObject::invokeMethod(line, "linkActivated", Q_ARG(QString, QString::fromStdString(notes.string())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !openChat()->page().shownFile().isEmpty(); }, 5000));
  EXPECT_EQ(std::filesystem::path(openChat()->page().shownFile().toStdString()),
            std::filesystem::canonical(notes));
  const auto inspector = workspace->inspectorState(openChat()->chatId());
  EXPECT_TRUE(inspector.open);
  EXPECT_EQ(inspector.panel, workspace::InspectorPanel::files);

  EXPECT_TRUE(browserOpened.empty());
  QMetaObject::invokeMethod(line, "linkActivated", Q_ARG(QString, QStringLiteral("https://example.org/steden")));
  EXPECT_EQ(browserOpened, std::vector<std::string>{"https://example.org/steden"});
  expectNoViewWarnings(warnings);
}

// The basic interface, chosen in the user's settings, takes export off the
// answer's actions and the plan toggle off the chat's composer; back to
// advanced, both return.
TEST_F(ChatRoadTest, TheBasicInterfaceOffersNoExportAndNoPlanToggle) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(answered());
  ASSERT_TRUE(QTest::qWaitFor([&] { return offers("export"); }, 5000));
  QObject* controls = openChat()->controlsObject();
  ASSERT_NE(controls, nullptr);
  EXPECT_TRUE(controls->property("planShown").toBool());
  QObject* settings = app->settingsObject()->property("model").value<QObject*>();
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(QMetaObject::invokeMethod(settings, "setInterfaceMode", Q_ARG(QString, QStringLiteral("basic"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !offers("export") && offers("copy"); }, 10000));
  EXPECT_FALSE(controls->property("planShown").toBool());
  ASSERT_TRUE(QMetaObject::invokeMethod(settings, "setInterfaceMode", Q_ARG(QString, QStringLiteral("advanced"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return offers("export"); }, 10000));
  EXPECT_TRUE(controls->property("planShown").toBool());
}

// Dictation in the open chat: the dictate button starts listening in the
// interface language, the recording spoken into the microphone lands in
// the chat's composer as text, and the button stops it. Without a voice
// host the live-voice button stays hidden.
TEST_F(ChatRoadTest, DictationFromARecordingLandsInTheChatsComposer) {
  testing::WarningCollector warnings;
  const auto samples = recordedSpeech();
  ASSERT_GT(samples.size(), 16000u);
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(answered());
  // Everything below is looked up in the content made in the new language.
  ASSERT_NO_FATAL_FAILURE(switchLanguage("en"));
  composer::DictationController* dictation = openChat()->dictation();
  ASSERT_NE(dictation, nullptr);
  QQuickItem* chatComposer = nullptr;
  QQuickItem* button = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    chatComposer = shownItem("chatComposer");
    button = chatComposer != nullptr ? shownItem("dictateButton", chatComposer) : nullptr;
    return button != nullptr;
  }, 10000));
  auto* liveVoice = testing::findItemBelow(chatComposer, [](QQuickItem* item) {
    return item->objectName() == "liveVoiceSlot";
  });
  ASSERT_NE(liveVoice, nullptr);
  EXPECT_FALSE(liveVoice->isVisible());
  ASSERT_NO_FATAL_FAILURE(clickItem(button));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dictation->recording() && microphones->listening(); }, 60000))
      << dictation->errorKey().toStdString();
  ASSERT_NO_FATAL_FAILURE(microphones->speak(samples));
  ASSERT_TRUE(QTest::qWaitFor([&] { return openChat()->composer().text() == QStringLiteral("go forward ten meters"); },
                              60000))
      << openChat()->composer().text().toStdString();
  auto* input = testing::findItemBelow(chatComposer, [](QQuickItem* item) {
    return item->objectName() == "composerInput";
  });
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->property("text").toString(), QStringLiteral("go forward ten meters"));
  harness->screenshot("chat-actions-dictation");

  // The same button stops; the text stays and nothing was sent.
  harness->settle(100);
  button = shownItem("dictateButton", chatComposer);
  ASSERT_NO_FATAL_FAILURE(clickItem(button));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dictation->recording(); }, 5000));
  EXPECT_FALSE(microphones->listening());
  EXPECT_EQ(openChat()->composer().text(), QStringLiteral("go forward ten meters"));
  EXPECT_EQ(openChat()->messageCount(), 1);
  expectNoViewWarnings(warnings);
}

// The start view's composer dictates too: the recording lands in it, and
// its text starts the new chat.
TEST_F(ChatRoadTest, DictationOnTheStartViewFillsTheNewChatsPrompt) {
  const auto samples = recordedSpeech();
  ASSERT_GT(samples.size(), 16000u);
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(switchLanguage("en"));
  composer::DictationController* dictation = app->chatScreens()->startDictation();
  ASSERT_NE(dictation, nullptr);
  QQuickItem* start = nullptr;
  QQuickItem* button = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    start = shownItem("startComposer");
    button = start != nullptr ? shownItem("dictateButton", start) : nullptr;
    return button != nullptr;
  }, 10000));
  ASSERT_NO_FATAL_FAILURE(clickItem(button));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dictation->recording() && microphones->listening(); }, 60000))
      << dictation->errorKey().toStdString();
  ASSERT_NO_FATAL_FAILURE(microphones->speak(samples));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->chatScreens()->startComposer().text() == QStringLiteral("go forward ten meters"); },
                              60000))
      << app->chatScreens()->startComposer().text().toStdString();
  // Send stops the dictation and starts the chat with the dictated prompt.
  model.release();
  click("sendButton", start);
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  EXPECT_FALSE(dictation->recording());
  EXPECT_EQ(text(*storedMessage(), "prompt"), "go forward ten meters");
}

// A command alone on the start view makes no chat: "/goal" asks for its
// goal and keeps the text, "/plan" switches the new chat to plan mode and
// empties the text; the next prompt then starts the chat in plan mode.
TEST_F(ChatRoadTest, ACommandAloneOnTheStartViewMakesNoChat) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  composer::ContextControlsModel* controls = app->chatScreens()->startControls();
  ASSERT_NE(controls, nullptr);
  EXPECT_FALSE(controls->planOn());
  const auto chatRequests = [&] {
    const auto requests = model.server.requests();
    return std::count_if(requests.begin(), requests.end(),
                         [](const auto& request) { return request.path == "/api/chat"; });
  };

  ASSERT_NO_FATAL_FAILURE(sendFromStart("  /GOAL  "));
  const QString hint =
      QString::fromStdString(chatmodel::TextSource::shared().text("DESKTOP_PLAN_GOAL.GOAL_COMMAND_HINT"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->notice().shown() && app->notice().text() == hint; }, 5000));
  harness->settle(300);
  EXPECT_EQ(openChat(), nullptr);
  EXPECT_FALSE(app->chatScreens()->starting());
  EXPECT_EQ(app->chatScreens()->startComposer().text(), QStringLiteral("  /GOAL  "));

  ASSERT_NO_FATAL_FAILURE(sendFromStart("/plan"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return controls->planOn(); }, 5000));
  harness->settle(300);
  EXPECT_EQ(openChat(), nullptr);
  EXPECT_TRUE(app->chatScreens()->startComposer().text().isEmpty());
  EXPECT_EQ(chatRequests(), 0);
  EXPECT_TRUE(app->chatScreens()->coordinator().planMode().contains("__new__"));

  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Maak een plan voor Delft"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return openChat() != nullptr; }, 20000));
  EXPECT_TRUE(app->chatScreens()->coordinator().planMode().contains(openChat()->chatId()) ||
              !openChat()->messages().messages().empty());
  expectNoViewWarnings(warnings);
}

// Annotate on an answer opens the page's annotation sheet on the answer as
// shown; a selected passage with a comment goes into the composer and out
// with the next prompt.
TEST_F(ChatRoadTest, AnAnnotatedPassageOfAnAnswerGoesOutWithTheNextPrompt) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(answered());
  ASSERT_TRUE(QTest::qWaitFor([&] { return offers("annotate"); }, 10000));
  EXPECT_EQ(openChat()->page().annotating(), nullptr);
  harness->settle(200);
  click("action_annotate");
  ASSERT_NE(openChat()->page().annotating(), nullptr);
  QQuickItem* source = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    source = qobject_cast<QQuickItem*>(harness->find("annotationSource"));
    return source != nullptr && source->isVisible();
  }, 5000));
  // The answer as shown: its table's text without the Markdown marks.
  const QString shown = source->property("text").toString();
  EXPECT_TRUE(shown.contains("Hier is het overzicht.")) << shown.toStdString();
  EXPECT_FALSE(shown.contains("|---|"));
  const int start = static_cast<int>(shown.indexOf("overzicht"));
  ASSERT_GE(start, 0);
  ASSERT_TRUE(QMetaObject::invokeMethod(source, "select", Q_ARG(int, start), Q_ARG(int, start + 9)));
  QObject* sheet = openChat()->page().annotating();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("hasCandidate").toBool(); }, 2000));
  EXPECT_EQ(sheet->property("passage").toString(), QStringLiteral("overzicht"));
  auto* comment = qobject_cast<QQuickItem*>(harness->find("annotationCommentField"));
  ASSERT_NE(comment, nullptr);
  comment->setProperty("text", QStringLiteral("Welk jaar?"));
  harness->settle(200);
  harness->screenshot("chat-actions-annotation-sheet");
  click("annotationAdd");
  ASSERT_TRUE(QTest::qWaitFor([&] { return openChat()->page().annotating() == nullptr; }, 5000));
  ASSERT_EQ(openChat()->composer().annotations().size(), 1u);
  EXPECT_EQ(openChat()->composer().annotations().front().text, "overzicht");
  harness->settle(200);
  EXPECT_EQ(harness->find("annotationSheet"), nullptr);

  openChat()->composer().setText(QStringLiteral("Graag meer uitleg"));
  harness->settle(100);
  click("sendButton", harness->find("chatComposer"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return openChat()->messageCount() == 2; }, 20000));
  const std::string sentId = openChat()->messages().messages().back().id;
  foundation::FlamelinkStore records(app->backend()->backend(), context().uid, context().tenant.tenant);
  const auto sent = records.database("chatberichten").get(backend::DocumentPath::fromSegments({"chatberichten", sentId}));
  ASSERT_TRUE(sent.exists());
  const auto annotations = sent.data->find("textAnnotations");
  ASSERT_NE(annotations, sent.data->end());
  ASSERT_NE(annotations->second.arrayValue(), nullptr);
  EXPECT_EQ(annotations->second.arrayValue()->size(), 1u);
  EXPECT_TRUE(openChat()->composer().annotations().empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !openChat()->running(); }, 30000));
  expectNoViewWarnings(warnings);
}

// The start view's place picker lists the default folder and every approved
// folder; "add folder" approves the chosen one and makes it the new chat's
// place, and the chat is made in it.
TEST_F(ChatRoadTest, ThePlacePickerListsTheApprovedFoldersAndAddsOne) {
  testing::WarningCollector warnings;
  const auto reports = temp.path() / "rapporten";
  const auto photos = temp.path() / "fotos";
  std::filesystem::create_directories(reports);
  std::filesystem::create_directories(photos);
  app->runtime().store().approveRoot(reports.string());
  app->runtime().reloadRoots();
  ASSERT_NO_FATAL_FAILURE(signIn());
  QObject* start = app->chatScreens()->startObject();
  ASSERT_NE(start, nullptr);
  const auto labels = [&] {
    std::vector<std::string> out;
    for (const QVariant& entry : start->property("folders").toList())
      out.push_back(entry.toMap()["label"].toString().toStdString());
    return out;
  };
  ASSERT_EQ(labels().size(), 2u);
  EXPECT_EQ(labels()[0].rfind("work", 0), 0u) << labels()[0];
  EXPECT_EQ(labels()[1], "rapporten");

  chosenFolder = photos.string();
  harness->settle(200);
  click("placePicker");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* item = qobject_cast<QQuickItem*>(harness->find("addFolderItem"));
    return item != nullptr && item->isVisible();
  }, 5000));
  harness->settle(200);
  EXPECT_NE(harness->find("folderItem_1"), nullptr);
  harness->screenshot("chat-actions-start-view-folders");
  click("addFolderItem");
  ASSERT_TRUE(QTest::qWaitFor([&] { return labels().size() == 3u; }, 5000));
  EXPECT_EQ(labels()[2], "fotos");
  const auto place = workspace->place();
  EXPECT_EQ(place.kind, workspace::ChatPlace::Kind::folder);
  EXPECT_EQ(std::filesystem::path(place.value), std::filesystem::canonical(photos));

  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke foto's zijn er?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  EXPECT_EQ(openChat()->messages().workingDirectory().value_or(""), std::filesystem::canonical(photos).string());
  expectNoViewWarnings(warnings);
}

// The message list's header shows the chat's title; with two exchanges that
// both show there is no jump button; once they do not fit, it goes to the
// start from the end and back to the end from anywhere else, as Ctrl+Up and
// Ctrl+Down do; the loading indicator is gone once the messages are read.
TEST_F(ChatRoadTest, TheMessageListsHeaderJumpButtonAndShortcuts) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(answered());
  auto* jump = qobject_cast<QQuickItem*>(harness->find("jumpButton"));
  ASSERT_NE(jump, nullptr);
  EXPECT_FALSE(jump->isVisible());  // one exchange: no jump button
  openChat()->composer().setText(QStringLiteral("En in België?"));
  openChat()->controller().submit();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    chatscreen::OpenChat* chat = openChat();
    return chat->messageCount() == 2 && !chat->running() && chat->messages().messages().back().status == "afgerond";
  }, 30000));
  auto* list = qobject_cast<QQuickItem*>(harness->find("messageList"));
  ASSERT_NE(list, nullptr);
  // In a window tall enough for both exchanges there is nothing to jump
  // to; made smaller, the start leaves the view and the button shows.
  const QSize size = harness->window()->size();
  harness->window()->resize(size.width(), 1500);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    harness->settle(50);
    return list->property("atYBeginning").toBool() && list->property("atYEnd").toBool();
  }, 5000)) << "the two exchanges do not fit a 1500 px window";
  harness->settle(200);
  EXPECT_FALSE(jump->isVisible()) << "a jump button over a list that shows everything";
  harness->screenshot("chat-two-exchanges-no-jump-button");
  harness->window()->resize(size);
  openChat()->page().requestScrollToEnd();
  EXPECT_TRUE(QTest::qWaitFor([&] {
    harness->settle(50);
    return jump->isVisible() && !list->property("atYBeginning").toBool();
  }, 5000)) << "no jump button with the start out of view";
  // A long first answer pushes the start out of view: now it shows.
  std::string longAnswer = openChat()->messages().messages().front().response + "\n\n";
  for (int i = 0; i < 60; ++i) longAnswer += "Regel " + std::to_string(i) + " van het lange antwoord.\n\n";
  updateFirstMessage({{"response", backend::DocumentValue(longAnswer)}});
  openChat()->page().requestScrollToEnd();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    harness->settle(50);
    return jump->isVisible() && list->property("atYEnd").toBool();
  }, 10000));
  EXPECT_FALSE(harness->find("messagesLoading")->property("visible").toBool());
  const QString toStart = QString::fromStdString(chatmodel::TextSource::shared().text("NATIVE.CHAT.SCROLL_TO_START"));
  EXPECT_EQ(openChat()->page().text("NATIVE.CHAT.SCROLL_TO_START"), toStart);
  EXPECT_NE(toStart, QStringLiteral("NATIVE.CHAT.SCROLL_TO_START"));
  // The header: the chat's title.
  auto* title = harness->find("pageTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->property("text").toString(), openChat()->page().title());
  EXPECT_FALSE(title->property("text").toString().isEmpty());

  harness->settle(200);
  ASSERT_NO_FATAL_FAILURE(clickItem(jump));
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->property("atYBeginning").toBool(); }, 5000));
  harness->settle(200);
  ASSERT_NO_FATAL_FAILURE(clickItem(jump));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    harness->settle(50);
    return list->property("atYEnd").toBool();
  }, 5000));
  QTest::keyClick(harness->window(), Qt::Key_Up, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->property("atYBeginning").toBool(); }, 5000));
  QTest::keyClick(harness->window(), Qt::Key_Down, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    harness->settle(50);
    return list->property("atYEnd").toBool();
  }, 5000));
  expectNoViewWarnings(warnings);
}

// With the right panel open beside an answer every action of the answer
// stays inside the message list (the row wraps); a notice ("Het doel is
// ingesteld.") sits above the composer, not over its buttons; and at the
// end of a long chat the jump button leaves the last exchange uncovered.
TEST_F(ChatRoadTest, TheRightPanelLeavesTheActionsInSightAndNoticeAndJumpButtonCoverNothing) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(answered());
  auto* list = qobject_cast<QQuickItem*>(harness->find("messageList"));
  ASSERT_NE(list, nullptr);
  const auto sceneRect = [](QQuickItem* item) {
    return QRectF(item->mapToScene(QPointF(0, 0)), QSizeF(item->width(), item->height()));
  };

  // Weergave > Rechterpaneel, by its keys.
  ASSERT_TRUE(harness->activate());
  QTest::keyClick(harness->window(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownItem("inspectorPane") != nullptr; }, 5000));
  harness->settle(300);
  const QRectF shownList = sceneRect(list);
  const QVariantList actions = onlyExchange()->actionItems();
  std::set<std::string> checked;
  for (const QVariant& entry : actions) {
    const std::string id = entry.toMap()["id"].toString().toStdString();
    QQuickItem* button = shownInExchange(QString::fromStdString("action_" + id));
    ASSERT_NE(button, nullptr) << id;
    const QRectF at = sceneRect(button);
    EXPECT_LE(at.right(), shownList.right() + 0.5) << id << " is cut off at the right edge";
    EXPECT_GE(at.left(), shownList.left() - 0.5) << id;
    checked.insert(id);
  }
  EXPECT_TRUE(checked.contains("regenerate") && checked.contains("export")) << checked.size();
  harness->screenshot("chat-right-panel-beside-an-answer");
  QTest::keyClick(harness->window(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownItem("inspectorPane") == nullptr; }, 5000));

  // A long first answer, then a goal set from the chat's composer.
  std::string longAnswer = openChat()->messages().messages().front().response + "\n\n";
  for (int i = 0; i < 60; ++i) longAnswer += "Regel " + std::to_string(i) + " van het lange antwoord.\n\n";
  updateFirstMessage({{"response", backend::DocumentValue(longAnswer)}});
  ASSERT_NO_FATAL_FAILURE(typeInChat(QStringLiteral("/goal Schrijf een essay over Utrecht")));
  QObject* chatComposer = harness->find("chatComposer");
  ASSERT_NE(chatComposer, nullptr);
  click("sendButton", chatComposer);
  QQuickItem* banner = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (banner = shownItem("noticeBanner")) != nullptr; }, 10000));
  const QString goalSet = QString::fromStdString(app->l10n().text("DESKTOP_PLAN_GOAL.GOAL_SET"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownItem("noticeText")->property("text").toString() == goalSet; }, 5000));
  harness->settle(400);
  auto* composerItem = qobject_cast<QQuickItem*>(chatComposer);
  ASSERT_NE(composerItem, nullptr);
  // Above the composer and what stands over it (the goal row now).
  ASSERT_NE(shownItem("goalRow"), nullptr);
  qreal composerArea = sceneRect(composerItem).top();
  for (const char* above : {"progressLine", "goalRow", "followUpPanel"})
    if (QQuickItem* item = shownItem(above)) composerArea = std::min(composerArea, sceneRect(item).top());
  EXPECT_LT(composerArea, sceneRect(composerItem).top());
  EXPECT_LE(sceneRect(shownItem("noticeText")).bottom(), composerArea) << "the notice covers the composer";
  EXPECT_LE(sceneRect(banner).bottom(), composerArea + 0.5);
  // Over the chat's column, not over the sidebar beside it.
  QQuickItem* sidebar = shownItem("sidebar");
  ASSERT_NE(sidebar, nullptr);
  EXPECT_GE(sceneRect(shownItem("noticeText")).left(), sceneRect(sidebar).right()) << "the notice covers the sidebar";
  EXPECT_NEAR(sceneRect(banner).center().x(), sceneRect(shownItem("goalRow")).center().x(), 1.0);
  harness->screenshot("chat-notice-above-the-composer");

  ASSERT_TRUE(QTest::qWaitFor([&] {
    chatscreen::OpenChat* chat = openChat();
    return chat->messageCount() == 2 && !chat->running() && chat->messages().messages().back().status == "afgerond";
  }, 30000));
  auto* jump = qobject_cast<QQuickItem*>(harness->find("jumpButton"));
  ASSERT_NE(jump, nullptr);
  openChat()->page().requestScrollToEnd();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    harness->settle(50);
    return jump->isVisible() && list->property("atYEnd").toBool();
  }, 10000));
  harness->settle(300);
  rendering::MessageViewModel* last = openChat()->messageView(openChat()->messages().messages().back().id);
  ASSERT_NE(last, nullptr);
  QQuickItem* lastView = testing::findItemBelow(harness->window()->contentItem(), [&](QQuickItem* item) {
    return item->objectName() == "messageView" && item->property("model").value<QObject*>() == last;
  });
  ASSERT_NE(lastView, nullptr);
  EXPECT_LE(sceneRect(lastView).bottom(), sceneRect(jump).top()) << "the jump button covers the last exchange";
  harness->screenshot("chat-jump-button-below-the-last-exchange");
}

// Each refusal of the chat's composer shows its own text in the window's
// notice: a dropped folder, a file that is gone, and files in offline mode
// (the composer follows the workspace's offline mode). A local model is the
// composer's too.
TEST_F(ChatRoadTest, EachComposerRefusalShowsItsNoticeInTheWindow) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(answered());
  composer::ComposerModel& composer = openChat()->composer();
  EXPECT_TRUE(composer.localModel());
  EXPECT_FALSE(composer.offline());
  const auto folder = temp.path() / "map";
  std::filesystem::create_directories(folder);
  const auto file = temp.path() / "notities.txt";
  {
    std::ofstream out(file);
    out << "Utrecht en Delft\n";
  }
  const auto textOf = [](const char* key) { return QString::fromStdString(chatmodel::TextSource::shared().text(key)); };
  struct Case {
    const char* name;
    std::function<void()> act;
    QString expected;  // empty: any text that is not a key
  };
  const std::vector<Case> cases = {
      {"folder", [&] { composer.dropUrls({QUrl::fromLocalFile(QString::fromStdString(folder.string()))}); },
       textOf("CHAT.INPUT.DROP_FOLDER_REFUSED")},
      {"gone", [&] { composer.dropUrls({QUrl::fromLocalFile(QString::fromStdString((temp.path() / "weg.txt").string()))}); },
       textOf("FILE.UNAVAILABLE")},
      {"offline",
       [&] {
         workspace->setOfflineMode(true);
         ASSERT_TRUE(composer.offline());
         composer.attachFiles({QString::fromStdString(file.string())});
       },
       QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->notice().close();
    workspace->setNotice(std::nullopt);
    harness->settle(50);
    c.act();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->notice().shown(); }, 5000));
    const QString shown = app->notice().text();
    if (!c.expected.isEmpty()) {
      EXPECT_EQ(shown, c.expected);
    } else {
      EXPECT_FALSE(shown.isEmpty());
      EXPECT_FALSE(shown.contains('.') && !shown.contains(' ')) << shown.toStdString();
    }
    EXPECT_TRUE(composer.attachmentList().isEmpty());
    harness->settle(50);
    EXPECT_EQ(harness->find("noticeText")->property("text").toString(), shown);
  }
  expectNoViewWarnings(warnings);
}

// Pictures attached to a prompt reach the model as pictures; an SVG among
// them that draws in a picture of this computer never does (it stays an
// attached file, nothing of the local picture is sent).
TEST_F(ChatRoadTest, AnSVGThatDrawsInALocalPictureNeverReachesTheModel) {
  testing::WarningCollector warnings;
  // The local model sees pictures.
  model.server.route("POST", "/api/show",
                     corvane::testing::LoopbackServer::respond(
                         200, R"({"capabilities":["completion","tools","vision"],"model_info":{"qwen3.context_length":8192}})",
                         {{"Content-Type", "application/json"}}));
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(answered());
  composer::ComposerModel& composer = openChat()->composer();
  const auto picture = [&](const char* name, QColor colour) {
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(colour);
    const auto file = temp.path() / name;
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
    return file;
  };
  const auto secret = picture("geheim.png", QColor(255, 0, 255));
  const auto plain = picture("bord.png", QColor(0, 200, 0));
  const auto drawing = temp.path() / "tekening.svg";
  {
    std::ofstream out(drawing);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"32\"><image href=\"" << secret.string()
        << "\" width=\"48\" height=\"32\"/></svg>";
  }
  ASSERT_TRUE(composer.attachFiles({QString::fromStdString(plain.string()), QString::fromStdString(drawing.string())}));
  ASSERT_EQ(composer.attachments().size(), 2u);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return std::all_of(composer.attachments().begin(), composer.attachments().end(),
                       [](composer::ComposerAttachment* a) { return !a->pending() && !a->failed(); });
  }, 20000));
  const std::size_t before = model.bodies().size();
  ASSERT_NO_FATAL_FAILURE(typeInChat("Wat staat er op de plaatjes?"));
  click("sendButton", harness->find("chatComposer"));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    chatscreen::OpenChat* chat = openChat();
    return chat != nullptr && chat->messageCount() == 2 && !chat->running() &&
           chat->messages().messages().back().status == "afgerond";
  }, 30000));
  const auto bodies = model.bodies();
  ASSERT_GT(bodies.size(), before);
  const JSONValue request = JSONValue::parse(bodies[before]);
  std::vector<std::string> images;
  if (const JSONValue* messages = request.member("messages"); messages && messages->isArray())
    for (const JSONValue& message : *messages->arrayValue())
      if (const JSONValue* list = message.member("images"); list && list->isArray())
        for (const JSONValue& image : *list->arrayValue())
          if (image.stringValue()) images.push_back(*image.stringValue());
  ASSERT_EQ(images.size(), 1u) << bodies[before].substr(0, 400);
  const QImage sent = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(images[0])));
  ASSERT_FALSE(sent.isNull());
  const QColor centre = sent.pixelColor(sent.width() / 2, sent.height() / 2);
  EXPECT_GT(centre.green(), 150);
  EXPECT_LT(centre.red(), 80);
  // The drawing itself is still attached to the prompt.
  EXPECT_EQ(openChat()->messages().messages().back().attachments.size(), 2u);
  expectNoViewWarnings(warnings);
}

// A file attached to a prompt that the app does not preview itself (a
// presentation) opens on the desktop when its name is clicked.
TEST_F(ChatRoadTest, AnAttachedPresentationOpensOnTheDesktopFromItsChip) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(answered());
  composer::ComposerModel& composer = openChat()->composer();
  const auto deck = temp.path() / "deck.pptx";
  std::ofstream(deck) << "pk";
  ASSERT_TRUE(composer.attachFiles({QString::fromStdString(deck.string())}));
  ASSERT_EQ(composer.attachments().size(), 1u);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    composer::ComposerAttachment* attachment = composer.attachments().front();
    return !attachment->pending() && !attachment->failed();
  }, 20000));
  browserOpened.clear();
  QQuickItem* name = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    name = testing::findItemBelow(qobject_cast<QQuickItem*>(harness->find("chatComposer")), [](QQuickItem* item) {
      return item->objectName() == "chipNameButton" && item->isVisible() && item->isEnabled();
    });
    return name != nullptr;
  }, 5000));
  const QPointF at = name->mapToScene(QPointF(name->width() / 2, name->height() / 2));
  QTest::mouseClick(harness->window(), Qt::LeftButton, {}, at.toPoint());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !browserOpened.empty(); }, 5000));
  EXPECT_EQ(QUrl(QString::fromStdString(browserOpened.front())).toLocalFile().toStdString(), deck.string());
  expectNoViewWarnings(warnings);
}

// An image that cannot be decoded (a damaged PNG, a "photo" that is really
// text) is refused in the composer: its chip says plainly that the image
// cannot be read, with why in its tooltip and no retry; what its upload
// stored goes, and the prompt is sent without it: no picture and no
// attachment of it reach the model or the message.
TEST_F(ChatRoadTest, AnImageThatCannotBeReadIsSaidSoAndNeverSent) {
  testing::WarningCollector warnings;
  model.server.route("POST", "/api/show",
                     corvane::testing::LoopbackServer::respond(
                         200, R"({"capabilities":["completion","tools","vision"],"model_info":{"qwen3.context_length":8192}})",
                         {{"Content-Type", "application/json"}}));
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(answered());
  composer::ComposerModel& composer = openChat()->composer();
  // The hostile files: a PNG's signature and header cut off in its data,
  // and a text under a photo's name.
  const auto write = [&](const char* name, const std::string& bytes) {
    const auto file = temp.path() / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  };
  const std::string pngStart("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x30\0\0\0\x20\x08\x02\0\0\0", 29);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"kapot.png", pngStart + std::string(40, '\x5a')},
               {"vakantie.jpg", "Dit is geen foto maar een tekst.\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = write(c.name, c.bytes);
    ASSERT_TRUE(composer.attachFiles({QString::fromStdString(file.string())}));
    ASSERT_EQ(composer.attachments().size(), 1u);
    composer::ComposerAttachment* const attachment = composer.attachments().front();
    ASSERT_TRUE(QTest::qWaitFor([&] { return attachment->failed(); }, 20000));
    EXPECT_TRUE(attachment->unreadable());
    EXPECT_FALSE(attachment->pending());
    EXPECT_EQ(attachment->error().toStdString(), app->l10n().text("CHAT.INPUT.IMAGE_UNREADABLE_DETAIL"));
    harness->settle(200);
    QQuickItem* const label = shownItem("chipFailed");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->property("text").toString().toStdString(), app->l10n().text("CHAT.INPUT.IMAGE_UNREADABLE"));
    EXPECT_EQ(shownItem("retryButton"), nullptr);
    harness->screenshot(QStringLiteral("composer-unreadable-%1").arg(QString::fromUtf8(c.name)));
    // Nothing of it stays stored once the upload has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !attachment->uploaded().has_value(); }, 10000));

    const std::size_t before = model.bodies().size();
    const int messagesBefore = openChat()->messageCount();
    ASSERT_NO_FATAL_FAILURE(typeInChat("Wat staat er op de foto?"));
    click("sendButton", harness->find("chatComposer"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
      chatscreen::OpenChat* chat = openChat();
      return chat != nullptr && chat->messageCount() == messagesBefore + 1 && !chat->running() &&
             chat->messages().messages().back().status == "afgerond";
    }, 30000));
    const auto bodies = model.bodies();
    ASSERT_GT(bodies.size(), before);
    const JSONValue request = JSONValue::parse(bodies[before]);
    const JSONValue* messages = request.member("messages");
    ASSERT_TRUE(messages != nullptr && messages->isArray());
    for (const JSONValue& message : *messages->arrayValue()) {
      EXPECT_EQ(message.member("images"), nullptr);
    }
    EXPECT_TRUE(openChat()->messages().messages().back().attachments.empty());
    EXPECT_TRUE(composer.attachments().empty());
  }
  expectNoViewWarnings(warnings);
}

// Ctrl+. stops the chat's run; the start view's input grows from 96 points,
// the chat's from 44.
TEST_F(ChatRoadTest, CtrlPeriodStopsTheRunAndTheInputsHaveTheirHeights) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  QObject* start = harness->find("startComposer");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->property("inputMinimumHeight").toReal(), 96.0);
  EXPECT_EQ(start->property("inputMaximumHeight").toReal(), 200.0);
  auto* startInput = start->findChild<QQuickItem*>("composerInput");
  ASSERT_NE(startInput, nullptr);
  EXPECT_GE(startInput->height(), 90.0);
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.streaming() && openChat() != nullptr && openChat()->running(); }, 30000));
  harness->settle(200);
  QObject* chatComposer = harness->find("chatComposer");
  ASSERT_NE(chatComposer, nullptr);
  EXPECT_EQ(chatComposer->property("inputMinimumHeight").toReal(), 44.0);
  EXPECT_EQ(chatComposer->property("inputMaximumHeight").toReal(), 300.0);
  auto* chatInput = chatComposer->findChild<QQuickItem*>("composerInput");
  ASSERT_NE(chatInput, nullptr);
  EXPECT_LT(chatInput->height(), 90.0);

  // Typing in the composer, Ctrl+. still stops.
  chatInput->forceActiveFocus();
  harness->settle(100);
  ASSERT_TRUE(chatInput->hasActiveFocus());
  QTest::keyClick(harness->window(), Qt::Key_Period, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto record = storedMessage();
    return record && text(*record, "status") == "gestopt" && !openChat()->running();
  }, 20000));
  expectNoViewWarnings(warnings);
}

// The progress line counts from the run's own start: a chat opened again
// while it runs goes on from there.
TEST_F(ChatRoadTest, TheProgressLineOfAChatOpenedAgainMidRunKeepsTheRunsStart) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));
  // The model may be answering before the window has taken the run over
  // from its preparation (that step is posted to this thread): wait for both.
  const chatrun::LiveRun* live = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    if (!model.streaming() || openChat() == nullptr || !openChat()->running()) return false;
    live = app->chatScreens()->coordinator().liveRun(openChat()->chatIdText().toStdString());
    return live != nullptr;
  }, 30000));
  const QString chatId = openChat()->chatIdText();
  const auto startedAt = live->startedAt();

  workspace->setDestination(workspace::Destination::of(workspace::Destination::Kind::start));
  ASSERT_TRUE(QTest::qWaitFor([&] { return openChat() == nullptr; }, 5000));
  harness->settle(100);
  workspace->openChat(chatId);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    chatscreen::OpenChat* chat = openChat();
    return chat != nullptr && chat->running() && chat->page().progress() != nullptr;
  }, 10000));
  auto* progress = qobject_cast<chatscreen::RunProgressModel*>(openChat()->page().progress());
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->startedAt(), startedAt);
  model.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  expectNoViewWarnings(warnings);
}

// "Select existing files" in the chat's composer lists the user's stored
// files; the chosen one becomes an attachment of the next prompt.
TEST_F(ChatRoadTest, TheCloudFilePickerAddsAStoredFileToTheComposer) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(answered());
  auto* local = dynamic_cast<backend::LocalBackend*>(&app->backend()->backend());
  ASSERT_NE(local, nullptr);
  using backend::DocumentValue;
  backend::WriteBatch batch;
  batch.set(backend::DocumentPath::fromSegments({"bestanden", "file-1"}),
            {{"id", DocumentValue(std::string("file-1"))},
             {"ownerUid", DocumentValue(context().uid)},
             {"type", DocumentValue(std::string("files"))},
             {"_fl_meta_", DocumentValue(DocumentValue::Map{{"createdBy", DocumentValue(context().uid)},
                                                            {"createdDate", DocumentValue(backend::Timestamp{1767000000, 0})}})},
             {"file", DocumentValue(std::string("verslag.pdf"))},
             {"storagePath", DocumentValue(std::string("flamelink/media/"))},
             {"originalFileName", DocumentValue(std::string("Verslag Utrecht.pdf"))},
             {"contentType", DocumentValue(std::string("application/pdf"))}});
  local->database().commit(batch);
  composer::CloudFilePickerModel* picker = app->chatScreens()->filePicker();
  ASSERT_NE(picker, nullptr);
  composer::ComposerModel& composer = openChat()->composer();
  EXPECT_TRUE(composer.attachmentList().isEmpty());

  composer.setShowsFilePicker(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return picker->shown() && !picker->loading() && picker->rows().size() == 1; }, 10000))
      << picker->failed();
  harness->settle(200);
  const QString id = picker->rows().front().toMap()["id"].toString();
  EXPECT_EQ(id, QStringLiteral("file-1"));
  picker->toggle(id);
  picker->confirm();
  ASSERT_TRUE(QTest::qWaitFor([&] { return composer.attachmentList().size() == 1; }, 5000));
  EXPECT_FALSE(picker->shown());
  QQuickItem* chip = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (chip = shownItem("chipName")) != nullptr; }, 5000));

  // Sent with a prompt: the chip goes with the sent files, and nothing of
  // the strip reads the file it showed once that is gone.
  QObject* chatComposer = harness->find("chatComposer");
  ASSERT_NE(chatComposer, nullptr);
  auto* input = chatComposer->findChild<QQuickItem*>("composerInput");
  ASSERT_NE(input, nullptr);
  input->setProperty("text", QStringLiteral("Vat het verslag samen."));
  harness->settle(50);
  click("sendButton", chatComposer);
  ASSERT_TRUE(QTest::qWaitFor([&] { return composer.attachmentList().isEmpty() && shownItem("chipName") == nullptr; },
                              10000));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    chatscreen::OpenChat* chat = openChat();
    return chat->messageCount() == 2 && !chat->running() &&
           chat->messages().messages().back().prompt == "Vat het verslag samen.";
  }, 30000));
  harness->settle(200);
  expectNoViewWarnings(warnings);
}

// A long answer's "scroll to start" brings the top of its exchange back into
// view after the list has followed the answer to its end.
TEST_F(ChatRoadTest, ScrollToStartBringsALongAnswersTopIntoView) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  model.release();
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answerFinished(); }, 30000));
  std::string longAnswer = openChat()->messages().messages().front().response + "\n\n";
  for (int i = 0; i < 60; ++i) longAnswer += "Regel " + std::to_string(i) + " van het lange antwoord.\n\n";
  foundation::FlamelinkStore records(app->backend()->backend(), context().uid, context().tenant.tenant);
  records.update("chatberichten", openChat()->messages().messages().front().id,
                 {{"response", backend::DocumentValue(longAnswer)}}, foundation::FlamelinkStore::kStatusPublished);
  ASSERT_TRUE(QTest::qWaitFor([&] { return offers("scrollToStart"); }, 10000));
  auto* list = qobject_cast<QQuickItem*>(harness->find("messageList"));
  ASSERT_NE(list, nullptr);
  openChat()->page().requestScrollToEnd();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    harness->settle(50);
    return list->property("atYEnd").toBool() && !list->property("atYBeginning").toBool();
  }, 10000));

  harness->settle(200);
  click("action_scrollToStart");
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->property("atYBeginning").toBool(); }, 5000))
      << list->property("contentY").toDouble() << " " << list->property("originY").toDouble();
  harness->settle(300);
  // It stays there: the list no longer follows the end.
  EXPECT_TRUE(list->property("atYBeginning").toBool());
  EXPECT_FALSE(list->property("atYEnd").toBool());
  expectNoViewWarnings(warnings);
}

// A chat answered by a local model, the application restarted on the same
// data folder: the chat opened again from the sidebar names its own model
// in the toolbar and its next prompt goes to that model.
TEST_F(ChatRoadTest, AChatOpenedAfterARestartRunsOnItsOwnModel) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(answered());
  const std::string chatId = openChat()->chatId();
  const QString localModel = QString::fromStdString(workspace->localModels().front().label);
  harness->settle(500);

  harness.reset();
  app.reset();
  startApp();
  ASSERT_NO_FATAL_FAILURE(signInThroughTheWindow());
  const std::size_t before = model.bodies().size();
  QQuickItem* row = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (row = shownItem(QString::fromStdString("chat-" + chatId))) != nullptr; }, 20000));
  clickItem(row);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return openChat() != nullptr && openChat()->chatId() == chatId && openChat()->messageCount() == 1;
  }, 20000));
  // The toolbar's picker names the chat's local model.
  ASSERT_NE(openChat()->picker(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return openChat()->picker()->title() == localModel; }, 10000))
      << openChat()->picker()->title().toStdString();
  harness->settle(200);
  QQuickItem* picker = shownItem("modelPicker");
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->property("text").toString().contains(localModel)) << picker->property("text").toString().toStdString();

  ASSERT_NO_FATAL_FAILURE(typeInChat("En welke in België?"));
  click("sendButton", harness->find("chatComposer"));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    chatscreen::OpenChat* chat = openChat();
    if (chat == nullptr || chat->messageCount() != 2 || chat->running()) return false;
    const auto& last = chat->messages().messages().back();
    return last.prompt == "En welke in België?" && last.status == "afgerond";
  }, 30000));
  const auto bodies = model.bodies();
  ASSERT_GT(bodies.size(), before);
  const JSONValue request = JSONValue::parse(bodies[before]);
  EXPECT_EQ(request.string("model").value_or(""), kModel);
  EXPECT_NE(bodies[before].find("En welke in Belgi"), std::string::npos);
  expectNoViewWarnings(warnings);
}

// The organisation forbids adding files: neither composer offers "+", and
// a drop or a paste of files adds nothing and says why in the window.
TEST_F(ChatRoadTest, ClosedModeWithoutUploadsRefusesFilesInTheComposer) {
  testing::WarningCollector warnings;
  auto* local = dynamic_cast<backend::LocalBackend*>(&app->backend()->backend());
  ASSERT_NE(local, nullptr);
  local->localFunctions().registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"geslotenModus", true},
                              {"transcriptionAllowed", true},
                              {"fileUploadAllowed", false},
                              {"assistantsAllowed", true},
                              {"supportAllowed", false}});
  });
  ASSERT_NO_FATAL_FAILURE(signIn());
  // The organisation's answer has arrived (it allows transcription).
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->closedMode()->transcription(); }, 20000));
  harness->settle(100);
  auto* startPlus = harness->find("startComposer")->findChild<QQuickItem*>("attachButton");
  ASSERT_NE(startPlus, nullptr);
  EXPECT_FALSE(startPlus->isVisible());
  ASSERT_NO_FATAL_FAILURE(answered());
  harness->settle(200);
  QObject* chatComposer = harness->find("chatComposer");
  ASSERT_NE(chatComposer, nullptr);
  auto* chatPlus = chatComposer->findChild<QQuickItem*>("attachButton");
  ASSERT_NE(chatPlus, nullptr);
  EXPECT_FALSE(chatPlus->isVisible());

  const auto file = temp.path() / "notities.txt";
  {
    std::ofstream out(file);
    out << "Utrecht en Delft\n";
  }
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
  composer::ComposerModel& composer = openChat()->composer();
  const QString refused = QString::fromStdString(chatmodel::TextSource::shared().text("CHAT.INPUT.PASTE_FILES_NOT_ALLOWED"));
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  const std::vector<Case> cases = {
      {"drop", [&] { composer.dropUrls({url}); }},
      {"paste",
       [&] {
         auto* copied = new QMimeData;
         copied->setUrls({url});
         QGuiApplication::clipboard()->setMimeData(copied);
         ASSERT_NO_FATAL_FAILURE(typeInChat(""));
         QTest::keyClick(harness->window(), Qt::Key_V, Qt::ControlModifier);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->notice().close();
    workspace->setNotice(std::nullopt);
    harness->settle(50);
    c.act();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->notice().shown(); }, 5000));
    EXPECT_EQ(app->notice().text(), refused);
    EXPECT_TRUE(composer.attachmentList().isEmpty());
    harness->settle(50);
    EXPECT_EQ(harness->find("noticeText")->property("text").toString(), refused);
  }
  expectNoViewWarnings(warnings);
}

// Each attachment asks the tenant's policy before it is sent: a policy that
// changed to closed mode since the window last asked keeps the file out
// (its chip fails with the user's line, nothing is stored); once uploads
// are allowed again, the chip's retry sends it. A retry of a file that was
// let in goes on where it stopped.
TEST_F(ChatRoadTest, AnAttachmentAsksTheUploadPolicyBeforeItIsSentAndARetryResumes) {
  testing::WarningCollector warnings;
  auto* local = dynamic_cast<backend::LocalBackend*>(&app->backend()->backend());
  ASSERT_NE(local, nullptr);
  std::atomic<bool> closed = false;
  std::atomic<int> asked = 0;
  local->localFunctions().registerHandler("checkClosedModeRestrictions", [&](const JSONValue&, const backend::CallContext&) {
    ++asked;
    return JSONValue::object({{"geslotenModus", closed.load()},
                              {"transcriptionAllowed", true},
                              {"fileUploadAllowed", true},
                              {"assistantsAllowed", true},
                              {"supportAllowed", false}});
  });
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->closedMode()->fileUpload(); }, 20000));
  ASSERT_NO_FATAL_FAILURE(answered());
  composer::ComposerModel& composer = openChat()->composer();
  const auto file = temp.path() / "notities.txt";
  {
    std::ofstream out(file);
    out << "Utrecht en Delft\n";
  }
  const auto storedFiles = [&] { return local->database().count(backend::Query(backend::CollectionPath("bestanden"))); };
  const std::int64_t before = storedFiles();

  closed = true;
  const int askedBefore = asked.load();
  ASSERT_TRUE(composer.attachFiles({QString::fromStdString(file.string())}));
  ASSERT_EQ(composer.attachments().size(), 1u);
  composer::ComposerAttachment* attachment = composer.attachments().front();
  ASSERT_TRUE(QTest::qWaitFor([&] { return attachment->failed(); }, 10000));
  EXPECT_GT(asked.load(), askedBefore);
  EXPECT_EQ(attachment->error(), QString::fromStdString(chatmodel::TextSource::shared().text("FILE.UNAVAILABLE")));
  EXPECT_EQ(storedFiles(), before);
  ASSERT_NE(shownItem("retryButton"), nullptr);
  harness->settle(100);
  harness->screenshot("chat-attachment-kept-out-by-the-policy");

  closed = false;
  click("retryButton");
  // The retry is a fresh upload of the same file.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    if (composer.attachments().size() != 1) return false;
    attachment = composer.attachments().front();
    return !attachment->pending() && !attachment->failed();
  }, 10000)) << attachment->error().toStdString();
  EXPECT_TRUE(attachment->uploaded().has_value());
  EXPECT_EQ(storedFiles(), before + 1);

  // A file whose processing fails: the retry goes on with the stored file
  // (same id, one record) and asks the policy no more.
  std::mutex processedMutex;
  std::vector<std::string> processed;
  std::atomic<bool> processes = false;
  local->localFunctions().registerHandler("verwerkBestand", [&](const JSONValue& data, const backend::CallContext&) {
    std::lock_guard lock(processedMutex);
    processed.push_back(data.string("fileId").value_or(""));
    return JSONValue::object({{"success", processes.load()}});
  });
  const auto second = temp.path() / "verslag.txt";
  {
    std::ofstream out(second);
    out << "Verslag\n";
  }
  ASSERT_TRUE(composer.attachFiles({QString::fromStdString(second.string())}));
  ASSERT_EQ(composer.attachments().size(), 2u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return composer.attachments().back()->failed(); }, 10000));
  EXPECT_EQ(storedFiles(), before + 2);
  const int askedForSecond = asked.load();
  processes = true;
  ASSERT_TRUE(QMetaObject::invokeMethod(&composer, "retry", Q_ARG(QString, composer.attachments().back()->attachmentId())));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* last = composer.attachments().back();
    return !last->pending() && !last->failed();
  }, 10000)) << composer.attachments().back()->error().toStdString();
  EXPECT_EQ(storedFiles(), before + 2);
  EXPECT_EQ(asked.load(), askedForSecond);
  {
    std::lock_guard lock(processedMutex);
    ASSERT_EQ(processed.size(), 2u);
    EXPECT_EQ(processed[0], processed[1]);
    EXPECT_EQ(composer.attachments().back()->uploaded()->id, processed[0]);
  }
  expectNoViewWarnings(warnings);
}

// With "wait until the task is done" chosen in the settings, Return during
// a run puts the prompt in the chat's queue instead of steering the run;
// the queue sends it once the run has ended.
TEST_F(ChatRoadTest, WithWaitUntilDoneChosenReturnDuringARunQueuesThePrompt) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(openSettingsTab("local"));
  ASSERT_NO_FATAL_FAILURE(clickInSettings("localFollowUp_queue"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->settings().string("velmora.desktopFollowUpBehavior") == "queue"; }, 5000));
  closeSettings();

  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.streaming() && openChat() != nullptr && openChat()->running(); }, 30000));
  harness->settle(200);
  ASSERT_NO_FATAL_FAILURE(typeInChat("En welke in België?"));
  QTest::keyClick(harness->window(), Qt::Key_Return);
  QObject* followUps = openChat()->page().followUps();
  ASSERT_NE(followUps, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return followUps->property("count").toInt() == 1; }, 5000));
  EXPECT_TRUE(openChat()->composer().text().isEmpty());
  EXPECT_TRUE(openChat()->running());

  model.release();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    chatscreen::OpenChat* chat = openChat();
    return followUps->property("count").toInt() == 0 && chat->messageCount() == 2 &&
           chat->messages().messages().back().prompt == "En welke in België?";
  }, 30000));
  expectNoViewWarnings(warnings);
}

// During a run with text typed, the send-options menu sends it either way,
// whatever the follow-up behaviour: "send next" queues it, "steer now"
// hands it to the running request.
TEST_F(ChatRoadTest, TheSendOptionsMenuQueuesOrSteersTheTypedText) {
  testing::WarningCollector warnings;
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(sendFromStart("Welke steden liggen in Nederland?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.streaming() && openChat() != nullptr && openChat()->running(); }, 30000));
  harness->settle(200);
  QObject* chatComposer = harness->find("chatComposer");
  ASSERT_NE(chatComposer, nullptr);
  auto* options = chatComposer->findChild<QQuickItem*>("sendOptionsButton");
  ASSERT_NE(options, nullptr);
  EXPECT_FALSE(options->isVisible());  // nothing typed yet
  QObject* followUps = openChat()->page().followUps();
  ASSERT_NE(followUps, nullptr);

  ASSERT_NO_FATAL_FAILURE(typeInChat("En welke in België?"));
  ASSERT_TRUE(options->isVisible());
  clickItem(options);
  QQuickItem* queueNext = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (queueNext = shownItem("queueNextItem")) != nullptr; }, 5000));
  harness->settle(100);
  harness->screenshot("chat-send-options-menu");
  clickItem(queueNext);
  ASSERT_TRUE(QTest::qWaitFor([&] { return followUps->property("count").toInt() == 1; }, 5000));
  EXPECT_TRUE(openChat()->composer().text().isEmpty());
  harness->settle(100);
  EXPECT_FALSE(options->isVisible());

  ASSERT_NO_FATAL_FAILURE(typeInChat("Alleen de grote steden."));
  clickItem(options);
  QQuickItem* steerNow = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (steerNow = shownItem("steerNowItem")) != nullptr; }, 5000));
  harness->settle(100);
  clickItem(steerNow);
  // The running request took it: it neither came back to the composer nor
  // joined the queue.
  harness->settle(200);
  EXPECT_TRUE(openChat()->composer().text().isEmpty());
  EXPECT_EQ(followUps->property("count").toInt(), 1);
  EXPECT_TRUE(openChat()->running());
  expectNoViewWarnings(warnings);
}

}  // namespace
// A fresh install whose local model server went away after the sign-in.
class GoneModelServerRoadTest : public ::testing::Test {
 protected:
  GoneModelServerRoadTest() { app.chooseWorkFolder(temp.path() / "work"); }

  UiThreadPoster poster;
  testing::ViewFaultWatch faultWatch;
  corvane::testing::TempDir temp;
  std::unique_ptr<testing::ScriptedModel> server = std::make_unique<testing::ScriptedModel>();
  testing::RoadApp app{temp.path(), server->server.baseUrl()};
};

// The local model server gone after the sign-in: the answer and the
// window's notice say so in the interface language (start the model server),
// and the notice, longer than the window is wide, wraps inside it.
TEST_F(GoneModelServerRoadTest, TheNoticeOfAGoneModelServerWrapsInsideTheWindow) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {950, 820}));
  server.reset();  // nobody at the model server's address now
  ASSERT_NO_FATAL_FAILURE(app.send(QStringLiteral("Hallo")));
  const std::string expected = app->l10n().text("LOCAL.MODEL_SERVER_UNREACHABLE");
  ASSERT_NE(expected, "LOCAL.MODEL_SERVER_UNREACHABLE");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    chatscreen::OpenChat* chat = app->chatScreens()->openChat();
    return chat != nullptr && chat->messageCount() == 1 && chat->messages().messages().front().status == "error";
  }, 30000));
  chatscreen::OpenChat* chat = app->chatScreens()->openChat();
  EXPECT_EQ(chat->messages().messages().front().response, expected);
  QQuickItem* notice = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    notice = app.shown("noticeText");
    return notice != nullptr && notice->property("text").toString().toStdString() == expected;
  }, 10000)) << (notice ? notice->property("text").toString().toStdString() : std::string("no notice"));
  app.harness->settle(200);
  app.expectInside("noticeText", app.harness->window()->contentItem());
  EXPECT_GT(notice->property("lineCount").toInt(), 1) << "a long notice in one line";
  app.harness->screenshot("chat-model-server-gone");
}

// A cloud model, which this installation's own backend answers with the
// local model server: with that server gone, the answer says so in the
// interface language, not in the transport's own English text.
TEST_F(GoneModelServerRoadTest, ACloudModelWithoutTheModelServerSaysSoInTheAppsOwnWords) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {950, 820}));
  composer::ModelPickerModel* picker = app->chatScreens()->startPicker();
  ASSERT_NE(picker, nullptr);
  picker->refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->menu().cloudRows.empty(); }, 10000));
  const std::string label = picker->menu().cloudRows.front().label;
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("modelPicker")));
  QQuickItem* entry = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    entry = testing::findItemBelow(app.harness->window()->contentItem(), [&](QQuickItem* item) {
      return item->inherits("QQuickMenuItem") && item->isVisible() && item->property("text").toString().toStdString() == label;
    });
    return entry != nullptr;
  }, 5000)) << label;
  ASSERT_NO_FATAL_FAILURE(app.click(entry));
  ASSERT_TRUE(QTest::qWaitFor([&] { return picker->title().toStdString() == label; }, 5000));
  QObject* menu = app.harness->find("modelPickerMenu");
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu == nullptr || !menu->property("visible").toBool(); }, 5000));
  app.harness->settle(300);

  server.reset();  // nobody at the model server's address now
  ASSERT_NO_FATAL_FAILURE(app.send(QStringLiteral("Hallo")));
  const std::string expected = app->l10n().text("LOCAL.MODEL_SERVER_UNREACHABLE");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    chatscreen::OpenChat* chat = app->chatScreens()->openChat();
    return chat != nullptr && chat->messageCount() == 1 && chat->messages().messages().front().status == "error";
  }, 30000));
  chatscreen::OpenChat* chat = app->chatScreens()->openChat();
  EXPECT_FALSE(app.workspace->model(chat->chatId()).value_or(chatmodel::DesktopModel{}).isLocal) << "not the cloud model's run";
  EXPECT_EQ(chat->messages().messages().front().response, expected);
  app.harness->screenshot("chat-cloud-model-server-gone");
}

// The local model server gone: the picker, opened again, says so in its
// local section, whole (wrapped to the menu's width, not cut off at its
// edge).
TEST_F(GoneModelServerRoadTest, ThePickerSaysWhollyThatTheModelServerIsGone) {
  ASSERT_NO_FATAL_FAILURE((void)app.signIn({}, {950, 820}));
  server.reset();  // nobody at the model server's address now
  composer::ModelPickerModel* picker = app->chatScreens()->startPicker();
  ASSERT_NE(picker, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("modelPicker")));
  const QString expected = QString::fromStdString(app->l10n().text("LOCAL.OLLAMA.DISCONNECTED"));
  ASSERT_NE(expected, QStringLiteral("LOCAL.OLLAMA.DISCONNECTED"));
  QQuickItem* note = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    note = testing::findItemBelow(app.harness->window()->contentItem(), [](QQuickItem* item) {
      return item->objectName() == "localModelsNote" && item->isVisible();
    });
    return note != nullptr && note->property("text").toString() == expected;
  }, 10000)) << (note ? note->property("text").toString().toStdString() : std::string("no note"));
  app.harness->settle(200);
  auto* noteText = note->property("contentItem").value<QQuickItem*>();
  ASSERT_NE(noteText, nullptr);
  ASSERT_TRUE(noteText->property("truncated").isValid()) << "the note is drawn by a text that can wrap";
  EXPECT_FALSE(noteText->property("truncated").toBool());
  EXPECT_GT(noteText->property("lineCount").toInt(), 1) << "the note in one line, wider than the menu";
  EXPECT_LE(note->width(), qobject_cast<QQuickItem*>(note->parentItem())->width() + 0.5);
  app.harness->screenshot("chat-model-picker-server-gone");
}

}  // namespace corvane::app
