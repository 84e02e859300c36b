// The window's road for a chat's settings, offscreen on the embedded backend
// with a scripted local model server: the settings panel of an open chat
// opened from the toolbar, a tool mode pressed there stored on the chat
// record and handed to the chat's next run, and the cloud file picker
// listing the user's files and attaching one.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include <QQuickItem>
#include <QTest>

#include "chatrun/chat_run_coordinator.h"
#include "chatscreen/chat_screen_host.h"
#include "chatsettings/chat_settings_host.h"
#include "chatsettings/chat_settings_model.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/ui_thread_poster.h"
#define emit  // the agent's headers use the name; this target switches the keyword off
#include "chatmodel/chat_messages_store.h"
#include "composer/cloud_file_picker_model.h"
#include "composer/composer_attachment.h"
#include "composer/composer_model.h"
#include "composer/model_picker_model.h"
#include "session/session_host.h"
#include "session/session_model.h"
#include "settings/settings_model.h"
#include "workspace/workspace_model.h"
#include "review/tracked_changes_model.h"
#undef emit

namespace corvane::app {
namespace {

using backend::DocumentValue;
using core::JSONValue;

// A local model server that answers every request at once.
class AnsweringModel {
 public:
  AnsweringModel() {
    testing::addLocalModelRoutes(server);
    server.route("POST", "/api/chat",
                 [](const corvane::testing::LoopbackRequest&, corvane::testing::LoopbackResponseWriter& out) {
                   out.startChunked(200, {{"Content-Type", "application/x-ndjson"}});
                   out.writeChunk(testing::modelAnswerLine("Utrecht en Delft."));
                   out.writeChunk(testing::kModelDoneLine);
                   out.finishChunked();
                 });
  }
  corvane::testing::LoopbackServer server;
};

class ChatSettingsRoadTest : public ::testing::Test {
 protected:
  ChatSettingsRoadTest() { app.chooseWorkFolder(work); }

  backend::LocalBackend& local() { return app.local(); }
  chatrun::ChatRunCoordinator& coordinator() { return app->chatScreens()->coordinator(); }
  chatscreen::OpenChat* openChat() { return app->chatScreens()->openChat(); }
  session::SignedInContext context() { return app->sessionHost()->sessionModel()->session().context().value(); }
  settings::SettingsModel& userSettings() { return app->settingsModels().shared(context()); }
  chatsettings::ChatSettingsModel* panel() {
    auto* host = qobject_cast<chatsettings::ChatSettingsHost*>(app->chatScreens()->chatSettings());
    return host != nullptr ? host->panel() : nullptr;
  }
  // A sheet of the window (a popup, not an item of the visual tree) is open.
  bool popupShown(const char* name) {
    QObject* popup = harness->find(QString::fromUtf8(name));
    return popup != nullptr && popup->property("visible").toBool();
  }
  // Scrolls the nearest scrolling ancestor of `item` until it is in view.
  static void scrollIntoView(QQuickItem* item) {
    for (QQuickItem* up = item->parentItem(); up != nullptr; up = up->parentItem()) {
      if (!up->property("contentY").isValid() || !up->property("contentHeight").isValid()) continue;
      auto* content = up->property("contentItem").value<QQuickItem*>();
      if (content == nullptr) continue;
      const double y = item->mapToItem(content, QPointF(0, 0)).y();
      const double most = std::max(0.0, up->property("contentHeight").toDouble() - up->height());
      up->setProperty("contentY", std::clamp(y - 8.0, 0.0, most));
      return;
    }
  }
  bool runOver() {
    chatscreen::OpenChat* chat = openChat();
    return chat != nullptr && !chat->running() && !coordinator().isRunning(chat->chatId());
  }

  // Signs in and makes a chat answered by the local model.
  void chatAnswered() {
    ASSERT_NO_FATAL_FAILURE(uid = app.signIn());
    ASSERT_NO_FATAL_FAILURE(app.send(QStringLiteral("Welke steden liggen in Nederland?")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openChat() != nullptr && openChat()->messageCount() == 1; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return runOver(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel() != nullptr; }, 5000));
    harness->settle(200);
  }

  // The open chat's record as the database holds it.
  std::optional<backend::DocumentData> chatRecord() {
    foundation::FlamelinkStore records(local(), context().uid, context().tenant.tenant);
    const auto snapshot =
        records.database("chats").get(backend::DocumentPath::fromSegments({"chats", openChat()->chatId()}));
    if (!snapshot.exists()) return std::nullopt;
    return *snapshot.data;
  }
  std::optional<std::string> storedMode(const std::string& tool) {
    const auto record = chatRecord();
    if (!record) return std::nullopt;
    const auto found = record->find("toolSettings");
    if (found == record->end() || found->second.mapValue() == nullptr) return std::nullopt;
    const DocumentValue* mode = found->second.member(tool);
    return mode != nullptr && mode->stringValue() != nullptr ? std::optional<std::string>(*mode->stringValue())
                                                             : std::nullopt;
  }

  // A "bestanden" record of the signed-in user's, as an upload writes it,
  // made `minute` minutes into the day.
  void file(const std::string& id, const std::string& name, const std::string& type, bool hidden, int minute) {
    backend::WriteBatch batch;
    batch.set(backend::DocumentPath::fromSegments({"bestanden", id}),
              {{"id", DocumentValue(id)},
               {"file", DocumentValue(id + ".pdf")},
               {"originalFileName", DocumentValue(name)},
               {"storagePath", DocumentValue(std::string("flamelink/media/"))},
               {"contentType", DocumentValue(std::string("application/pdf"))},
               {"type", DocumentValue(type)},
               {"isGegenereerd", DocumentValue(false)},
               {"hiddenInFileManager", DocumentValue(hidden)},
               {"_fl_meta_", DocumentValue(DocumentValue::Map{
                                 {"createdBy", DocumentValue(context().uid)},
                                 {"createdDate", DocumentValue(backend::Timestamp{1767000000 + minute * 60, 0})}})}});
    local().database().commit(batch);
  }

  UiThreadPoster poster;
  testing::ViewFaultWatch faultWatch;
  corvane::testing::TempDir temp;
  std::filesystem::path work = temp.path() / "work";
  AnsweringModel model;
  testing::RoadApp app{temp.path(), model.server.baseUrl()};
  std::unique_ptr<testing::ViewHarness>& harness = app.harness;
  workspace::WorkspaceModel*& workspace = app.workspace;
  std::string uid;
};

TEST_F(ChatSettingsRoadTest, ThePanelOpensBesideTheComposerAndAPressedToolModeReachesTheNextRun) {
  ASSERT_NO_FATAL_FAILURE(chatAnswered());
  const std::string chatId = openChat()->chatId();
  // The backend's side of a cloud run: the generation policy hears the
  // run's tool modes; the model's call is kept and ends the run.
  std::mutex callsMutex;
  std::vector<JSONValue> policyCalls;
  std::vector<JSONValue> modelCalls;
  local().localFunctions().registerHandler(
      "prepareLocalGenerationPolicy", [&](const JSONValue& data, const backend::CallContext&) {
        std::lock_guard lock(callsMutex);
        policyCalls.push_back(data);
        return JSONValue::parse(R"({"success":true,"data":{"policyInteractionId":"p-1","policyLimits":{}}})");
      });
  local().localFunctions().registerHandler("generateAIResponse",
                                           [&](const JSONValue& data, const backend::CallContext&) -> JSONValue {
                                             {
                                               std::lock_guard lock(callsMutex);
                                               modelCalls.push_back(data);
                                             }
                                             throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable,
                                                                           "scripted end");
                                           });

  // On the local model the tools are shown but cannot be changed.
  QQuickItem* button = app.waitShown(QStringLiteral("chatSettingsButton"));
  ASSERT_NE(button, nullptr);
  // The button sits beside the chat's composer, not in the window's toolbar.
  {
    bool besideComposer = false;
    bool inToolbar = false;
    for (QQuickItem* up = button->parentItem(); up != nullptr; up = up->parentItem()) {
      besideComposer = besideComposer || up->objectName() == QStringLiteral("chatComposerRow");
      inToolbar = inToolbar || up->objectName() == QStringLiteral("workspaceToolbar");
    }
    EXPECT_TRUE(besideComposer);
    EXPECT_FALSE(inToolbar);
  }
  ASSERT_NO_FATAL_FAILURE(app.click(button));
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel()->shown(); }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return popupShown("chatSettingsPanel"); }, 5000));
  QQuickItem* weather = app.waitShown(QStringLiteral("chatSettingsTool_get_weather"), 5000);
  ASSERT_NE(weather, nullptr);
  EXPECT_FALSE(weather->isEnabled());
  // The chat's system prompt, as its record holds it, in its popover.
  ASSERT_TRUE(panel()->showsSystemPrompt());
  {
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QStringLiteral("chatSettingsViewPrompt"), 5000)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return popupShown("chatSettingsPromptPopover"); }, 5000));
    QQuickItem* prompt = app.waitShown(QStringLiteral("chatSettingsPromptText"), 5000);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->property("text").toString(), panel()->systemPromptText());
    EXPECT_FALSE(panel()->systemPromptText().trimmed().isEmpty());
    panel()->setPromptOpen(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popupShown("chatSettingsPromptPopover"); }, 5000));
  }
  // A long prompt of many lines (an assistant's, the school's and the
  // user's own together) shows whole in a small window: inside the window,
  // scrolling to its last line, its text selectable.
  {
    std::string longPrompt;
    for (int line = 1; line <= 40; ++line)
      longPrompt += "Regel " + std::to_string(line) + " van de systeemprompt, een zin die lang genoeg is om af te breken.\n";
    longPrompt += "De laatste regel.";
    foundation::FlamelinkStore(local(), context().uid, context().tenant.tenant)
        .update("chats", openChat()->chatId(), {{"systeemPrompt", DocumentValue(longPrompt)}},
                foundation::FlamelinkStore::kStatusPublished);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel()->systemPromptText().toStdString() == longPrompt; }, 10000));
    harness->window()->resize(1000, 620);
    harness->settle(300);
    ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QStringLiteral("chatSettingsViewPrompt"), 5000)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return popupShown("chatSettingsPromptPopover"); }, 5000));
    harness->settle(300);
    QQuickItem* prompt = app.waitShown(QStringLiteral("chatSettingsPromptText"), 5000);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->property("text").toString().toStdString(), longPrompt);
    EXPECT_GE(prompt->property("lineCount").toInt(), 41);
    auto* sheet = harness->find(QStringLiteral("chatSettingsPromptPopover"));
    ASSERT_NE(sheet, nullptr);
    auto* frame = sheet->property("background").value<QQuickItem*>();
    ASSERT_NE(frame, nullptr);
    const QRectF shown(frame->mapToScene(QPointF(0, 0)), QSizeF(frame->width(), frame->height()));
    EXPECT_TRUE(QRectF(0, 0, harness->window()->width(), harness->window()->height()).contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    // Its list scrolls over the whole text, down to the last line.
    QQuickItem* scroll = app.waitShown(QStringLiteral("chatSettingsPromptScroll"), 5000);
    ASSERT_NE(scroll, nullptr);
    auto* flick = scroll->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flick, nullptr);
    EXPECT_GE(flick->property("contentHeight").toReal() + 0.5, prompt->height());
    EXPECT_LT(flick->height(), prompt->height()) << "the prompt scrolls in the sheet";
    harness->screenshot(QStringLiteral("chat-settings-system-prompt"));
    flick->setProperty("contentY", std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height()));
    harness->settle(200);
    // Selected with the keyboard, all of it.
    ASSERT_TRUE(prompt->hasActiveFocus());
    QTest::keyClick(harness->window(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(prompt->property("selectedText").toString().toStdString(), longPrompt);
    harness->screenshot(QStringLiteral("chat-settings-system-prompt-end"));
    QTest::keyClick(harness->window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popupShown("chatSettingsPromptPopover"); }, 5000));
    EXPECT_FALSE(panel()->promptOpen());
    harness->window()->resize(1280, 900);
    harness->settle(300);
  }
  panel()->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !popupShown("chatSettingsPanel"); }, 5000));

  // A model of the organisation's catalogue from OpenAI for this chat.
  const auto offered = userSettings().textModels();
  const auto cloud = std::find_if(offered.begin(), offered.end(),
                                  [](const chatmodel::DesktopModel& m) { return m.provider == "OpenAI"; });
  ASSERT_NE(cloud, offered.end()) << "the catalogue offers no OpenAI model";
  // Chosen in the chat's model menu, as the user would.
  ASSERT_NE(openChat()->picker(), nullptr);
  openChat()->picker()->choose(QString::fromStdString(cloud->id()));
  ASSERT_EQ(workspace->model(chatId)->identifier, cloud->identifier);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QStringLiteral("chatSettingsButton"))));
  QQuickItem* search = app.waitShown(QStringLiteral("chatSettingsTool_openai_web_search"), 5000);
  ASSERT_NE(search, nullptr);
  EXPECT_TRUE(search->isEnabled());
  const auto before = panel()->effectiveToolModes();
  const auto was = before.find("openai_web_search");
  const std::string expected = chatsettings::nextToolMode(
      was == before.end() ? std::nullopt : std::optional<std::string>(was->second));
  ASSERT_NO_FATAL_FAILURE(app.click(search));
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedMode("openai_web_search") == expected; }, 10000))
      << storedMode("openai_web_search").value_or("none");
  // The record has come back to the chat's store; the label follows it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return chatsettings::storedToolSettings(openChat()->messages().chat()).contains("openai_web_search"); }, 10000));
  harness->settle(200);
  harness->screenshot(QStringLiteral("chat-settings-panel"));
  panel()->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !popupShown("chatSettingsPanel"); }, 5000));
  harness->settle(300);

  // The next prompt of the chat runs with the chat's own mode.
  ASSERT_NO_FATAL_FAILURE(app.send(QStringLiteral("En in België?"), "chatComposer"));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    std::lock_guard lock(callsMutex);
    return !policyCalls.empty();
  }, 30000)) << coordinator().lastError().value_or("-") << " notice " << coordinator().notice().value_or("-")
               << " text " << openChat()->composer().text().toStdString() << " messages " << openChat()->messageCount()
               << " model " << workspace->model(chatId)->identifier << " calls " << modelCalls.size() << " send "
               << harness->find("chatComposer")->findChild<QQuickItem*>("sendButton")->isEnabled();
  ASSERT_TRUE(QTest::qWaitFor([&] { return runOver(); }, 30000));
  std::lock_guard lock(callsMutex);
  const JSONValue* modes = policyCalls.back().member("toolSettings");
  ASSERT_NE(modes, nullptr);
  EXPECT_EQ(modes->string("openai_web_search"), std::optional<std::string>(expected)) << modes->jsonString();
}

TEST_F(ChatSettingsRoadTest, TheCloudFilePickerListsTheUsersFilesAndAttachesOne) {
  ASSERT_NO_FATAL_FAILURE(chatAnswered());
  // Two documents of the user's, one hidden from the file manager, and a
  // picture, as the upload writes their records.
  file("file-1", "Verslag Utrecht.pdf", "files", false, 1);
  file("file-2", "Notulen.pdf", "files", false, 2);
  file("file-3", "Verborgen.pdf", "files", true, 3);
  file("img-1", "Klas.png", "images", false, 4);

  composer::CloudFilePickerModel* picker = app->chatScreens()->filePicker();
  ASSERT_NE(picker, nullptr);
  composer::ComposerModel& composer = openChat()->composer();
  composer.setShowsFilePicker(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return picker->shown() && !picker->loading(); }, 10000)) << picker->failure().toStdString();
  // The newest first; the hidden one and the picture are not among the documents.
  ASSERT_EQ(picker->rows().size(), 2) << picker->failure().toStdString();
  EXPECT_EQ(picker->rows()[0].toMap()["id"].toString(), QStringLiteral("file-2"));
  EXPECT_EQ(picker->rows()[1].toMap()["id"].toString(), QStringLiteral("file-1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return popupShown("cloudFilePicker"); }, 5000));
  QQuickItem* row = app.waitShown(QStringLiteral("pickerRow_file-1"), 5000);
  ASSERT_NE(row, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(row));
  ASSERT_TRUE(QTest::qWaitFor([&] { return picker->selectedCount() == 1; }, 5000));
  harness->settle(200);
  harness->screenshot(QStringLiteral("chat-settings-cloud-file-picker"));
  // The uploaded pictures, with their thumbnails; the document stays chosen.
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QStringLiteral("pickerCategory_uploaded"), 5000)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->loading() && picker->rows().size() == 1; }, 10000));
  ASSERT_NE(app.waitShown(QStringLiteral("pickerRow_img-1"), 5000), nullptr);
  harness->settle(200);
  EXPECT_EQ(picker->selectedCount(), 1);
  QQuickItem* confirm = app.waitShown(QStringLiteral("pickerConfirm"), 5000);
  ASSERT_NE(confirm, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(confirm));
  ASSERT_TRUE(QTest::qWaitFor([&] { return composer.attachmentList().size() == 1; }, 5000));
  EXPECT_FALSE(picker->shown());
  EXPECT_EQ(composer.attachments().front()->name(), QStringLiteral("Verslag Utrecht.pdf"));
}

// A stored file that would run a program is not previewed: the sheet says
// so, with the file's name, next to the row the user clicked.
TEST_F(ChatSettingsRoadTest, ThePickersPreviewOfAProgramIsRefusedInTheSheet) {
  ASSERT_NO_FATAL_FAILURE(chatAnswered());
  file("file-1", "Verslag Utrecht.pdf", "files", false, 1);
  const std::string script = "#!/bin/sh\necho gestart\n";
  local().storage().putBytes("flamelink/media/file-1.pdf",
                             core::ByteView(reinterpret_cast<const std::uint8_t*>(script.data()), script.size()));
  composer::CloudFilePickerModel* picker = app->chatScreens()->filePicker();
  ASSERT_NE(picker, nullptr);
  openChat()->composer().setShowsFilePicker(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return popupShown("cloudFilePicker") && !picker->loading(); }, 10000));
  EXPECT_EQ(app.shown(QStringLiteral("pickerNotice")), nullptr);
  QQuickItem* row = app.waitShown(QStringLiteral("pickerRow_file-1"), 5000);
  ASSERT_NE(row, nullptr);
  QQuickItem* eye = row->findChild<QQuickItem*>(QStringLiteral("pickerPreview"));
  ASSERT_NE(eye, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(eye));
  QQuickItem* notice = app.waitShown(QStringLiteral("pickerNoticeText"), 10000);
  ASSERT_NE(notice, nullptr) << "no refusal shown";
  const QString said = notice->property("text").toString();
  EXPECT_TRUE(said.contains(QStringLiteral("Verslag Utrecht.pdf"))) << said.toStdString();
  EXPECT_FALSE(said.contains(QStringLiteral("OPEN_REFUSED_PROGRAM"))) << said.toStdString();
  harness->settle(200);
  harness->screenshot(QStringLiteral("chat-settings-cloud-file-picker-refused"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QStringLiteral("pickerNoticeClose"), 5000)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown(QStringLiteral("pickerNotice")) == nullptr; }, 5000));
  EXPECT_TRUE(picker->shown());
}

// A stored file whose copy cannot be downloaded (its record is there, the
// file itself is gone from storage): the eye of its row in the sheet the
// composer's attach menu opens says so next to the list, in the interface
// language, instead of doing nothing.
TEST_F(ChatSettingsRoadTest, ThePickersPreviewOfAFileThatCannotBeDownloadedSaysSoInTheSheet) {
  ASSERT_NO_FATAL_FAILURE(chatAnswered());
  file("file-1", "Verslag Utrecht.pdf", "files", false, 1);  // no stored file behind it
  composer::CloudFilePickerModel* picker = app->chatScreens()->filePicker();
  ASSERT_NE(picker, nullptr);
  QObject* chatComposer = harness->find(QStringLiteral("chatComposer"));
  ASSERT_NE(chatComposer, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(chatComposer->findChild<QQuickItem*>(QStringLiteral("attachButton"))));
  QQuickItem* choose = app.waitShown(QStringLiteral("menu_selectExisting"), 5000);
  ASSERT_NE(choose, nullptr) << "no entry for the stored files";
  ASSERT_TRUE(testing::waitPopupOpened(choose));
  ASSERT_NO_FATAL_FAILURE(app.click(choose));
  ASSERT_TRUE(QTest::qWaitFor([&] { return popupShown("cloudFilePicker") && !picker->loading(); }, 10000));
  QQuickItem* row = app.waitShown(QStringLiteral("pickerRow_file-1"), 5000);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(testing::waitPopupOpened(row));
  EXPECT_EQ(app.shown(QStringLiteral("pickerNotice")), nullptr);
  QQuickItem* eye = row->findChild<QQuickItem*>(QStringLiteral("pickerPreview"));
  ASSERT_NE(eye, nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(eye));
  QQuickItem* notice = app.waitShown(QStringLiteral("pickerNoticeText"), 10000);
  ASSERT_NE(notice, nullptr) << "the failed download is not shown";
  const std::string said = notice->property("text").toString().toStdString();
  EXPECT_EQ(said, app->l10n().text("BESTANDSBEHEER.DOWNLOAD_FAILED"));
  EXPECT_EQ(said.find("BESTANDSBEHEER"), std::string::npos) << said;
  harness->settle(200);
  harness->screenshot(QStringLiteral("chat-settings-cloud-file-picker-download-failed"));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QStringLiteral("pickerNoticeClose"), 5000)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown(QStringLiteral("pickerNotice")) == nullptr; }, 5000));
  EXPECT_TRUE(picker->shown()) << "the sheet stays open for another choice";
}

// Process per file in the panel of a chat on a cloud model: the picker of
// documents only, the chosen one the chat's repeat document, its count in
// the panel, and the remove button emptying the list.
TEST_F(ChatSettingsRoadTest, ThePanelsProcessPerFileChoosesTheRepeatDocumentsAndRemovesThem) {
  ASSERT_NO_FATAL_FAILURE(chatAnswered());
  file("file-1", "Toets A.pdf", "files", false, 1);
  file("img-1", "Klas.png", "images", false, 2);
  const auto offered = userSettings().textModels();
  const auto cloud = std::find_if(offered.begin(), offered.end(), [](const chatmodel::DesktopModel& m) { return !m.isLocal; });
  ASSERT_NE(cloud, offered.end());
  openChat()->picker()->choose(QString::fromStdString(cloud->id()));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QStringLiteral("chatSettingsButton"))));
  QQuickItem* perFile = app.waitShown(QStringLiteral("chatSettingsProcessPerFile"), 5000);
  ASSERT_NE(perFile, nullptr) << "no files section";
  EXPECT_EQ(app.shown(QStringLiteral("chatSettingsRepeatRow")), nullptr);
  scrollIntoView(perFile);
  harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(app.click(perFile));

  composer::CloudFilePickerModel* picker = app->chatScreens()->filePicker();
  ASSERT_TRUE(QTest::qWaitFor([&] { return popupShown("cloudFilePicker") && !picker->loading(); }, 10000));
  EXPECT_FALSE(popupShown("chatSettingsPanel"));
  EXPECT_TRUE(picker->documentsOnly());
  EXPECT_EQ(app.shown(QStringLiteral("pickerCategories")), nullptr);
  ASSERT_EQ(picker->rows().size(), 1);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QStringLiteral("pickerRow_file-1"), 5000)));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QStringLiteral("pickerConfirm"), 5000)));
  composer::ComposerModel& composer = openChat()->composer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return composer.repeatDocumentRecords().size() == 1; }, 5000));
  EXPECT_EQ(composer.repeatDocumentRecords().front().name, "Toets A.pdf");

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QStringLiteral("chatSettingsButton"))));
  QQuickItem* count = app.waitShown(QStringLiteral("chatSettingsRepeatCount"), 5000);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->property("text").toString(), panel()->repeatCountText());
  EXPECT_TRUE(panel()->repeatCountText().contains(QLatin1Char('1')));
  QQuickItem* remove = app.waitShown(QStringLiteral("chatSettingsRemoveRepeat"), 5000);
  ASSERT_NE(remove, nullptr);
  scrollIntoView(remove);
  harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(app.click(remove));
  ASSERT_TRUE(QTest::qWaitFor([&] { return composer.repeatDocumentRecords().empty(); }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown(QStringLiteral("chatSettingsRepeatRow")) == nullptr; }, 5000));
  EXPECT_NE(app.shown(QStringLiteral("chatSettingsProcessPerFile")), nullptr);
}

TEST_F(ChatSettingsRoadTest, TheTrackChangesSwitchShowsTheChatsAnswersAsVersionsInPlaceOfTheMessages) {
  ASSERT_NO_FATAL_FAILURE(chatAnswered());
  const std::string chatId = openChat()->chatId();
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown(QStringLiteral("chatSettingsButton"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return popupShown("chatSettingsPanel"); }, 5000));
  QQuickItem* toggle = app.waitShown(QStringLiteral("chatSettingsTrackChanges"), 5000);
  ASSERT_NE(toggle, nullptr);
  scrollIntoView(toggle);
  harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(app.click(toggle));

  // The editor takes the message list's place, on the chat's one answer;
  // the chat's runs now know it is tracked.
  ASSERT_TRUE(QTest::qWaitFor([&] { return openChat()->trackedChangesObject() != nullptr; }, 5000));
  EXPECT_TRUE(coordinator().trackedChangesChats().contains(chatId));
  panel()->close();
  QQuickItem* editor = app.waitShown(QStringLiteral("trackedChangesView"), 5000);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(app.shown(QStringLiteral("messageList")), nullptr);
  auto* tracked = qobject_cast<review::TrackedChangesModel*>(openChat()->trackedChangesObject());
  ASSERT_NE(tracked, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tracked->count() == 1; }, 5000));
  EXPECT_NE(tracked->response().toStdString().find("Utrecht"), std::string::npos);

  // A quick edit is a new request of the chat: its answer is the next
  // version, which the editor follows.
  tracked->quickEdit(QStringLiteral("length"), QStringLiteral("shorter"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tracked->count() == 2 && !tracked->busy(); }, 30000));
  EXPECT_EQ(tracked->currentIndex(), 1);
  EXPECT_TRUE(tracked->canGoBack());
  harness->settle(200);
  harness->screenshot("review-tracked-changes-in-chat");

  // Closing the editor turns the switch off: the messages are back.
  ASSERT_TRUE(QMetaObject::invokeMethod(editor, "closeRequested"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown(QStringLiteral("messageList")) != nullptr; }, 5000));
  EXPECT_FALSE(coordinator().trackedChangesChats().contains(chatId));
  EXPECT_EQ(openChat()->trackedChangesObject(), nullptr);
}

}  // namespace
}  // namespace corvane::app
