// The whole application offscreen on the embedded backend: the user starts a
// voice conversation from the start composer's voice button, the panel
// floats beside the window while the conversation runs over a relay on
// 127.0.0.1 with synthetic audio, the spoken turn becomes a message of the
// new chat, and "continue in text" ends the conversation with the chat open
// in text mode.
// The agent's headers before any Qt header, whose "emit" keyword they use as a name.
#include "corvane/agent/runner/agent_run_request.h"

#include <gtest/gtest.h>

#include <thread>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <cmath>
#include <atomic>
#include <mutex>

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include "corvane/backend/local_backend.h"
#include "corvane/backend/query.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "corvane/foundation/l10n.h"
#include "host/runtime_host.h"
#include "shell/corvane_application.h"
#include "shell/menu_model.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "voice/live_voice_controller.h"
#include "voice/tests/answering_peer.h"
#include "voice/tests/relay_fake.h"
#include "voice/tests/synthetic_audio.h"
#define emit
#include "chatscreen/chat_screen_host.h"
#include "workspace/workspace_model.h"
#undef emit

namespace corvane::app {
namespace {

using core::JSONValue;
using testing::ViewFaultWatch;

class VoiceRoadTest : public ::testing::Test {
 protected:
  VoiceRoadTest() { testing::addLocalModelRoutes(models); }

  backend::LocalBackend& local() { return app.local(); }

  QQuickWindow* panel() const {
    voice::LiveVoiceController* controller = voice::LiveVoiceHub::shared().controller();
    return controller != nullptr ? controller->panel().window() : nullptr;
  }
  QQuickItem* inPanel(const QString& name) const {
    QQuickWindow* window = panel();
    if (window == nullptr) return nullptr;
    return testing::findItemBelow(window->contentItem(), [&](QQuickItem* i) { return i->objectName() == name; });
  }
  QString panelText(const QString& name) const {
    QQuickItem* item = inPanel(name);
    return item != nullptr ? item->property("text").toString() : QString();
  }
  void clickInPanel(const QString& name) {
    QQuickItem* item = inPanel(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    ASSERT_TRUE(item->isVisible()) << name.toStdString();
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(panel(), Qt::LeftButton, {}, center.toPoint());
  }
  void panelShot(const QString& name) {
    QQuickWindow* window = panel();
    ASSERT_NE(window, nullptr);
    app.harness->settle(100);
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    QDir().mkpath(testing::screenshotFolder());
    ASSERT_TRUE(image.save(testing::screenshotFolder() + "/" + name + ".png"));
  }
  std::vector<JSONValue> messages(const std::string& tenant) {
    std::vector<JSONValue> out;
    const auto snapshot =
        local().database(tenant).query(backend::Query(backend::CollectionPath::fromSegments({"chatberichten"})));
    for (const auto& document : snapshot.documents) {
      if (document.data) out.push_back(backend::documentDataToJSON(*document.data));
    }
    return out;
  }

  ViewFaultWatch faultWatch;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer models;
  voice::voicetest::RelayFake relay;
  // The Gemini live service the app reaches directly, in place of its own
  // address.
  voice::voicetest::RelayFake live;
  voice::voicetest::SyntheticAudio audio;
  // Written by the tool handler on a backend thread.
  std::mutex toolMutex;
  // Whether the backend's tool call may answer (the panel's tool row is seen first).
  std::atomic<bool> toolReleased{true};
  std::vector<JSONValue> toolCalls;
  std::size_t toolCallCount() {
    std::lock_guard lock(toolMutex);
    return toolCalls.size();
  }
  // Usage reports the backend received (written on a backend thread).
  std::atomic<int> usageReports{0};
  // The provider of a live-turn call, answering the offer the backend passes on.
  std::unique_ptr<voice::voicetest::AnsweringPeer> provider;
  testing::RoadApp app{temp.path(), models.baseUrl(),
                      [this](CorvaneApplication::Options& options) { options.geminiLiveAddress = live.url(); }};
};

// The voice entry of the window's menus: its label and whether it is enabled.
std::optional<std::pair<QString, bool>> voiceMenuItem(const MenuModel& menus) {
  for (const QVariant& menu : menus.menus()) {
    for (const QVariant& item : menu.toMap().value("items").toList()) {
      const QVariantMap entry = item.toMap();
      if (entry.value("command").toString() == "toggleVoice") {
        return std::make_pair(entry.value("label").toString(), entry.value("enabled").toBool());
      }
    }
  }
  return std::nullopt;
}

TEST_F(VoiceRoadTest, TheMenuCommandStartsAndEndsVoiceAndTheShortcutMutes) {
  const auto script = [this](const std::string&) {
    auto& functions = local().localFunctions();
    functions.registerHandler("checkRealtimeAccess", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"allowed", true}});
    });
    functions.registerHandler("createRealtimeClientSecret", [this](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"relayUrl", relay.url()}, {"value", "ticket-menu"}});
    });
  };
  ASSERT_NO_FATAL_FAILURE((void)app.signIn(script));
  app->l10n().setLanguage("nl");
  voice::LiveVoiceController* controller = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (controller = voice::LiveVoiceHub::shared().controller()) != nullptr; }, 20000));
  controller->sessionServices().relayTrust = relay.trust();
  controller->sessionServices().audio = audio.factory();
  auto& menus = *qobject_cast<MenuModel*>(app->menusObject());
  const QString start = QString::fromStdString(app->l10n().text("NATIVE.VOICE.START"));
  const QString end = QString::fromStdString(app->l10n().text("NATIVE.VOICE.END"));
  // Enabled once the backend allowed voice.
  ASSERT_TRUE(QTest::qWaitFor([&] { return voiceMenuItem(menus) == std::make_pair(start, true); }, 20000))
      << voiceMenuItem(menus).value_or(std::make_pair(QString("none"), false)).first.toStdString();

  menus.trigger("toggleVoice");
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel() != nullptr && panel()->isVisible(); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const voice::NativeVoiceModel* session = controller->session();
        return session != nullptr && session->connected();
      },
      20000));
  EXPECT_EQ(relay.ticket, "ticket-menu");
  ASSERT_TRUE(QTest::qWaitFor([&] { return voiceMenuItem(menus) == std::make_pair(end, true); }, 20000));

  // Ctrl+Shift+M in the panel mutes and unmutes.
  panel()->requestActivate();
  QTest::keyClick(panel(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  const auto muted = [&] {
    const voice::NativeVoiceModel* session = controller->session();
    return session != nullptr && session->muted();
  };
  ASSERT_TRUE(QTest::qWaitFor(muted, 10000));
  const QString mutedText = QString::fromStdString(app->l10n().text("NATIVE.VOICE.MUTED"));
  EXPECT_EQ(inPanel("voiceMuteButton")->property("text").toString(),
            QString::fromStdString(app->l10n().text("NATIVE.VOICE.UNMUTE")));
  // Muted: the meter empty with the crossed-out microphone, the status says so.
  EXPECT_EQ(inPanel("voiceLevelIcon")->property("name").toString(), "mic.slash");
  EXPECT_EQ(controller->meterValue(), 0.0);
  EXPECT_EQ(controller->meterText(), mutedText);
  EXPECT_EQ(panelText("voiceStatus"), mutedText);
  ASSERT_NO_FATAL_FAILURE(panelShot("voice-panel-muted"));
  QTest::keyClick(panel(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !muted(); }, 10000));

  // A long answer: the transcript follows its newest words.
  std::string longAnswer;
  for (int i = 1; i <= 80; ++i) longAnswer += "Dit is zin " + std::to_string(i) + " van een lang antwoord. ";
  relay.say(R"({"type":"serverContent","outputTranscription":{"text":")" + longAnswer + R"("}})");
  QObject* flick = inPanel("voiceTranscriptArea")->property("contentItem").value<QObject*>();
  ASSERT_NE(flick, nullptr);
  const auto atEnd = [&] {
    const double contentHeight = flick->property("contentHeight").toDouble();
    const double height = flick->property("height").toDouble();
    return contentHeight > height && std::abs(flick->property("contentY").toDouble() - (contentHeight - height)) < 1.0;
  };
  ASSERT_TRUE(QTest::qWaitFor(atEnd, 20000)) << flick->property("contentY").toDouble() << " of "
                                             << flick->property("contentHeight").toDouble();
  ASSERT_NO_FATAL_FAILURE(panelShot("voice-panel-long-answer"));

  // Escape in the panel ends the conversation and closes the panel.
  QTest::keyClick(panel(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->active() && panel() == nullptr; }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return voiceMenuItem(menus) == std::make_pair(start, true); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.closeCode == 1000; }, 20000)) << relay.closeCode;
  // Started again from the menu: a new relay connection with its own ticket.
  relay.ticket.clear();
  relay.closeCode = 0;
  menus.trigger("toggleVoice");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const voice::NativeVoiceModel* session = controller->session();
        return panel() != nullptr && session != nullptr && session->connected();
      },
      20000));

  // The same command ends the conversation.
  menus.trigger("toggleVoice");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->active(); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.closeCode == 1000; }, 20000)) << relay.closeCode;
  ASSERT_TRUE(QTest::qWaitFor([&] { return voiceMenuItem(menus) == std::make_pair(start, true); }, 20000));
}

TEST_F(VoiceRoadTest, AConversationFromTheComposerIsTranscribedSavedAndEndsInTextMode) {
  const auto script = [this](const std::string&) {
    auto& functions = local().localFunctions();
    functions.registerHandler("checkRealtimeAccess", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"allowed", true}});
    });
    functions.registerHandler("createRealtimeClientSecret", [this](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"relayUrl", relay.url()}, {"value", "ticket-road"}});
    });
    functions.registerHandler("executeRealtimeTool", [this](const JSONValue& data, const backend::CallContext&) {
      {
        std::lock_guard lock(toolMutex);
        toolCalls.push_back(data);
      }
      // The call takes until the test has seen the panel's tool row.
      while (!toolReleased.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return JSONValue::object({{"content", "Maandag wiskunde."}});
    });
  };
  toolReleased = false;
  ASSERT_NO_FATAL_FAILURE((void)app.signIn(script));
  app->l10n().setLanguage("nl");
  voice::LiveVoiceController* controller = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (controller = voice::LiveVoiceHub::shared().controller()) != nullptr; }, 20000));
  controller->sessionServices().relayTrust = relay.trust();
  controller->sessionServices().audio = audio.factory();
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->accessAllowed() == std::optional<bool>(true); }, 20000));

  // The voice button in the start composer.
  QQuickItem* button = app.waitShown("liveVoiceButton");
  ASSERT_NE(button, nullptr);
  app.harness->screenshot("voice-composer-button");

  // The relay holds the ready message back: the panel says it connects.
  const std::string ready = relay.firstAnswer;
  relay.firstAnswer.clear();
  // The button's own click handler, as a press of it runs it.
  ASSERT_TRUE(QMetaObject::invokeMethod(button, "clicked"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel() != nullptr && panel()->isVisible(); }, 20000))
      << "chat " << controller->chatId().value_or("none") << " preparing " << controller->preparing() << " notice "
      << controller->notice().toStdString();
  EXPECT_TRUE(panel()->flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(panel()->flags().testFlag(Qt::Tool));
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.ticket == "ticket-road"; }, 20000));
  const auto text = [&](const char* key) { return QString::fromStdString(app->l10n().text(key)); };
  const auto shown = [&](const char* name) { return inPanel(name) != nullptr && inPanel(name)->isVisible(); };
  EXPECT_EQ(panelText("voiceStatus"), text("FEATURES.TRANSCRIPTIE.CONNECTING"));
  // While it connects: End, no Start, no meter, no hint.
  EXPECT_TRUE(shown("voiceEndButton"));
  EXPECT_FALSE(shown("voiceRetryButton"));
  EXPECT_FALSE(shown("voiceLevel"));
  EXPECT_FALSE(shown("voiceSpeakHint"));
  EXPECT_TRUE(shown("voiceConnectingIndicator"));
  // Not live yet: the session's waveform is struck through.
  EXPECT_EQ(inPanel("voiceSessionIcon")->property("name").toString(), "waveform.slash");
  ASSERT_NO_FATAL_FAILURE(panelShot("voice-panel-connecting"));
  const std::string chatId = controller->chatId().value_or("");
  ASSERT_FALSE(chatId.empty());

  relay.say(ready);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const voice::NativeVoiceModel* session = controller->session();
        return session != nullptr && session->connected();
      },
      20000));
  // Live and nothing said yet: the speak hint, the meter, listening.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("voiceSpeakHint"); }, 20000));
  EXPECT_EQ(panelText("voiceSpeakHint"), text("NATIVE.VOICE.SPEAK_HINT"));
  EXPECT_EQ(panelText("voiceStatus"), text("FEATURES.TRANSCRIPTIE.ACTIVE_RECORDING"));
  EXPECT_TRUE(shown("voiceLevel"));
  EXPECT_FALSE(shown("voiceNotice"));
  EXPECT_EQ(inPanel("voiceSessionIcon")->property("name").toString(), "waveform");
  audio.speak(core::Bytes(6400, 0x30));
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.audioBytes() > 0; }, 20000));
  // The meter is the root of the level: a peak of 0x3030 over full scale.
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->meterValue() > 0; }, 20000));
  EXPECT_NEAR(controller->meterValue(), std::sqrt(12336.0 / 32767.0), 1e-9);
  // The gauge shows the part of the green-to-orange scale the level reaches.
  QQuickItem* bar = inPanel("voiceLevelBar");
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->width() > 0; }, 20000));
  QQuickItem* scale = inPanel("voiceLevelGradient");
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->width(), bar->parentItem()->width());
  relay.say(R"({"type":"serverContent","inputTranscription":{"text":"Wat heb ik maandag?"}})");
  relay.say(R"({"type":"toolCall","functionCalls":[{"id":"c1","name":"personal_knowledge","args":{"query":"maandag"}}]})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return toolCallCount() > 0; }, 20000));
  // The running tool shows in its own row; this one has no label of its own.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("voiceToolRow"); }, 20000));
  EXPECT_EQ(panelText("voiceToolLabel"), text("PENDING_MESSAGE.USING_TOOLS"));
  EXPECT_FALSE(shown("voiceSpeakHint"));
  ASSERT_NO_FATAL_FAILURE(panelShot("voice-panel-tool"));
  toolReleased = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("voiceToolRow"); }, 20000));
  relay.say(R"({"type":"serverContent","outputTranscription":{"text":"Maandag heb je wiskunde."}})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return panelText("voiceAssistantTranscript") == "Maandag heb je wiskunde."; }, 20000));
  EXPECT_EQ(panelText("voiceUserTranscript"), "Wat heb ik maandag?");
  audio.speak(core::Bytes(6400, 0x60));
  ASSERT_NO_FATAL_FAILURE(panelShot("voice-panel-live"));
  relay.say(R"({"type":"serverContent","turnComplete":true})");

  // The spoken turn is a message of the new chat.
  const std::string tenant = controller->sessionServices().tenant;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto all = messages(tenant == "default" ? std::string(backend::kDefaultDatabase) : tenant);
        return all.size() == 1 && all[0].string("status") == std::optional<std::string>("afgerond");
      },
      20000));
  const JSONValue message = messages(tenant == "default" ? std::string(backend::kDefaultDatabase) : tenant).at(0);
  EXPECT_EQ(message.string("prompt"), "Wat heb ik maandag?");
  EXPECT_EQ(message.string("response"), "Maandag heb je wiskunde.");
  {
    std::lock_guard lock(toolMutex);
    EXPECT_EQ(toolCalls.at(0).string("chatId"), chatId);
  }

  // The relay goes away: the panel says so and offers to start again.
  relay.drop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->active(); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return inPanel("voiceRetryButton") && inPanel("voiceRetryButton")->isVisible(); }, 20000));
  // Start instead of End; the error in its own line, apart from the status.
  EXPECT_FALSE(shown("voiceEndButton"));
  EXPECT_EQ(panelText("voiceRetryButton"), text("NATIVE.VOICE.START"));
  EXPECT_EQ(panelText("voiceStatus"), text("FEATURES.TRANSCRIPTIE.CLICK_TO_START"));
  EXPECT_TRUE(shown("voiceNotice"));
  EXPECT_EQ(panelText("voiceNotice"), text("CHAT.GENERIC_ERROR"));
  EXPECT_FALSE(shown("voiceLevel"));
  ASSERT_NO_FATAL_FAILURE(panelShot("voice-panel-ended"));

  // Return starts again; the relay answers and the conversation is live.
  relay.firstAnswer = ready;
  relay.ticket.clear();  // a new relay connection with its own ticket
  panel()->requestActivate();
  QTest::keyClick(panel(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const voice::NativeVoiceModel* session = controller->session();
        return session != nullptr && session->connected();
      },
      20000));
  EXPECT_TRUE(shown("voiceEndButton"));
  EXPECT_FALSE(shown("voiceRetryButton"));
  EXPECT_FALSE(shown("voiceNotice"));
  relay.drop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->active() && shown("voiceRetryButton"); }, 20000));

  // Back in text mode: the panel closes and the chat is open.
  ASSERT_NO_FATAL_FAILURE(clickInPanel("voiceTextChatButton"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel() == nullptr; }, 20000));
  EXPECT_FALSE(controller->chatId().has_value());
  ASSERT_NE(app.workspace, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("chatComposer") != nullptr; }, 20000));
}

// A voice assistant of the library starts in the live voice panel: its
// start writes a voice chat linked to the assistant, opens that chat and
// connects, rather than opening a text chat or being refused.
// The start composer offers the application's default voices; its button
// starts the one of the interface language. A microphone that will not
// open is the desktop's refusal: the panel says so in its microphone
// section (not again in the notice line), offers the desktop's sound
// settings (or says plainly that there are none) and starts again once the
// microphone opens.
TEST_F(VoiceRoadTest, ARefusedMicrophoneShowsTheMicrophoneSectionWithTheSoundSettings) {
  const auto script = [this](const std::string&) {
    auto& functions = local().localFunctions();
    functions.registerHandler("checkRealtimeAccess", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"allowed", true}});
    });
    functions.registerHandler("createRealtimeClientSecret", [this](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"relayUrl", relay.url()}, {"value", "ticket-mic"}});
    });
  };
  ASSERT_NO_FATAL_FAILURE((void)app.signIn(script));
  app->l10n().setLanguage("nl");
  voice::LiveVoiceController* controller = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (controller = voice::LiveVoiceHub::shared().controller()) != nullptr; }, 20000));
  controller->sessionServices().relayTrust = relay.trust();
  audio.refuse = true;
  controller->sessionServices().audio = audio.factory();
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->accessAllowed() == std::optional<bool>(true); }, 20000));

  // The default voices of the catalogue, one per language, in the menu.
  QQuickItem* button = app.waitShown("liveVoiceButton");
  ASSERT_NE(button, nullptr);
  QObject* voiceButton = button->property("voice").value<QObject*>();
  ASSERT_NE(voiceButton, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return voiceButton->property("menuForm").toBool(); }, 20000));
  EXPECT_EQ(voiceButton->property("chatbots").toList().size(), 5);
  EXPECT_EQ(voiceButton->property("chatbots").toList().value(0).toString(), "Spraakassistent");
  EXPECT_TRUE(app.waitShown("chatbotMenuButton") != nullptr);

  const auto text = [&](const char* key) { return QString::fromStdString(app->l10n().text(key)); };
  const auto shown = [&](const char* name) { return inPanel(name) != nullptr && inPanel(name)->isVisible(); };
  const std::string ready = relay.firstAnswer;
  relay.firstAnswer.clear();
  ASSERT_TRUE(QMetaObject::invokeMethod(button, "clicked"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel() != nullptr && panel()->isVisible(); }, 20000));
  // The Dutch default voice of the catalogue.
  EXPECT_EQ(panelText("voiceTitle"), "Spraakassistent");
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.ticket == "ticket-mic"; }, 20000));
  // Not tried yet while it connects: the microphone opens with the conversation.
  EXPECT_EQ(controller->microphone(), voice::LiveVoiceController::Microphone::undetermined);
  EXPECT_TRUE(shown("voiceMicPrompt"));
  EXPECT_FALSE(shown("voiceMicDenied"));

  relay.say(ready);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("voiceMicDenied"); }, 20000));
  EXPECT_EQ(controller->microphone(), voice::LiveVoiceController::Microphone::denied);
  EXPECT_FALSE(shown("voiceMicPrompt"));
  EXPECT_EQ(panelText("voiceMicDeniedTitle"), text("CHAT.MICROPHONE_PERMISSION_REQUIRED"));
  EXPECT_EQ(panelText("voiceMicDeniedText"), text("NATIVE.VOICE.MIC_DENIED"));
  EXPECT_EQ(panelText("voiceMicSettingsButton"), text("NATIVE.TRANSCRIPTION.MIC_SETTINGS"));
  // Said once, in the section; Start asks the microphone again.
  EXPECT_FALSE(shown("voiceNotice"));
  EXPECT_EQ(panelText("voiceStatus"), text("FEATURES.TRANSCRIPTIE.CLICK_TO_START"));
  ASSERT_TRUE(shown("voiceRetryButton"));
  EXPECT_TRUE(inPanel("voiceRetryButton")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(panelShot("voice-panel-microphone-denied"));

  // The settings button opens the desktop's sound settings program found on
  // the search path; with none there, the notice says so.
  const QByteArray path = qgetenv("PATH");
  const std::filesystem::path bin = temp.path() / "sound-bin";
  const std::filesystem::path none = temp.path() / "no-bin";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(none);
  const std::filesystem::path marker = temp.path() / "sound-settings-opened";
  {
    std::ofstream program(bin / "pavucontrol");
    program << "#!/bin/sh\necho \"$@\" > '" << marker.string() << "'\n";
  }
  std::filesystem::permissions(bin / "pavucontrol", std::filesystem::perms::owner_all);
  qputenv("PATH", QByteArray::fromStdString(bin.string()));
  clickInPanel("voiceMicSettingsButton");
  qputenv("PATH", path);
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(marker) && std::filesystem::file_size(marker) > 0; },
                              10000));
  std::string arguments;
  std::getline(std::ifstream(marker) >> std::ws, arguments);
  EXPECT_EQ(arguments, "--tab=4");
  EXPECT_FALSE(shown("voiceNotice"));
  qputenv("PATH", QByteArray::fromStdString(none.string()));
  clickInPanel("voiceMicSettingsButton");
  qputenv("PATH", path);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("voiceNotice"); }, 10000));
  EXPECT_EQ(panelText("voiceNotice"), text("NATIVE.TRANSCRIPTION.MIC_SETTINGS_HINT"));
  ASSERT_NO_FATAL_FAILURE(panelShot("voice-panel-no-sound-settings"));

  // Started again on a computer without any microphone: said as such.
  audio.refusedWith = voice::VoiceAudio::Refusal::noMicrophone;
  relay.ticket.clear();
  relay.firstAnswer = ready;
  clickInPanel("voiceRetryButton");
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->microphoneMissing(); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown("voiceMicDenied") && !controller->active(); }, 20000));
  EXPECT_EQ(panelText("voiceMicDeniedTitle"), text("FEATURES.TRANSCRIPTIE.NO_MICROPHONE"));
  EXPECT_FALSE(shown("voiceMicDeniedText"));
  EXPECT_FALSE(shown("voiceNotice"));

  // Mended in the settings: Start opens it and the conversation runs.
  audio.refuse = false;
  relay.ticket.clear();
  clickInPanel("voiceRetryButton");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const voice::NativeVoiceModel* session = controller->session();
        return session != nullptr && session->connected();
      },
      20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("voiceMicDenied"); }, 20000));
  EXPECT_EQ(controller->microphone(), voice::LiveVoiceController::Microphone::allowed);
  EXPECT_FALSE(shown("voiceMicPrompt"));
  EXPECT_FALSE(shown("voiceNotice"));
  controller->stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->active() && panel() == nullptr; }, 20000));
}

TEST_F(VoiceRoadTest, AVoiceAssistantOfTheLibraryStartsALiveVoiceChat) {
  const auto script = [this](const std::string&) {
    auto& functions = local().localFunctions();
    functions.registerHandler("checkRealtimeAccess", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"allowed", true}});
    });
    functions.registerHandler("createRealtimeClientSecret", [this](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"relayUrl", relay.url()}, {"value", "ticket-assistant"}});
    });
    functions.registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"assistantsAllowed", true}});
    });
    functions.registerHandler("manageAssistant", [](const JSONValue& data, const backend::CallContext&) {
      const JSONValue record = JSONValue::object({{"id", "spraak-1"},
                                                  {"naam", "Spreekmaatje"},
                                                  {"beschrijving", "Oefen je Engels hardop"},
                                                  {"isSpraakChatBot", true}});
      if (data.string("action") == "read-list") return JSONValue::object({{"records", JSONValue::array({record})}});
      return JSONValue::object({{"record", record}});
    });
  };
  // A work folder chosen, so no welcome sheet covers the library.
  app.chooseWorkFolder(temp.path() / "work");
  ASSERT_NO_FATAL_FAILURE((void)app.signIn(script, {1280, 860}));
  app->l10n().setLanguage("nl");
  voice::LiveVoiceController* controller = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (controller = voice::LiveVoiceHub::shared().controller()) != nullptr; }, 20000));
  controller->sessionServices().relayTrust = relay.trust();
  controller->sessionServices().audio = audio.factory();
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->accessAllowed() == std::optional<bool>(true); }, 20000));

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-assistants")));
  ASSERT_NE(app.waitShown("assistantRow-spraak-1"), nullptr);
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("assistantStart-spraak-1")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel() != nullptr && panel()->isVisible(); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.ticket == "ticket-assistant"; }, 20000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const voice::NativeVoiceModel* session = controller->session();
        return session != nullptr && session->connected();
      },
      20000));
  const std::string chatId = controller->chatId().value_or("");
  ASSERT_FALSE(chatId.empty());
  EXPECT_EQ(panelText("voiceTitle"), "Spreekmaatje");

  // The chat record is the assistant's voice chat, and the window shows it.
  const std::string tenant = controller->sessionServices().tenant;
  const auto snapshot = local()
                            .database(tenant == "default" ? std::string(backend::kDefaultDatabase) : tenant)
                            .get(backend::DocumentPath::fromSegments({"chats", chatId}));
  ASSERT_TRUE(snapshot.exists());
  const JSONValue record = backend::documentDataToJSON(*snapshot.data);
  EXPECT_EQ(record.string("spraakId"), "spraak-1");
  EXPECT_EQ(record.string("inputMode"), "spraakchat");
  EXPECT_EQ(record.string("titel"), "Spreekmaatje");
  ASSERT_NE(app.workspace, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.workspace->shownChatId() == QString::fromStdString(chatId); }, 20000))
      << app.workspace->shownChatId().toStdString();
  ASSERT_NO_FATAL_FAILURE(panelShot("voice-panel-assistant"));

  // Ending it leaves the library's start free again.
  controller->stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->active(); }, 20000));
}


// The quiet periods of live turns, a twentieth as long (the road waits less).
voice::DeadlineFactory quickTimers() {
  return [](std::chrono::milliseconds delay, std::function<void()> fire) -> voice::DeadlineHandle {
    auto* timer = new QTimer();
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [fire = std::move(fire)] { fire(); });
    timer->start(static_cast<int>(delay.count() / 20));
    return voice::DeadlineHandle(timer, [](void* held) { static_cast<QTimer*>(held)->deleteLater(); });
  };
}

// A library voice assistant on the live-turn model: the call connects over
// WebRTC with the offer exchanged through the backend, the provider's
// running transcripts show in the panel, and every turn of the
// conversation becomes a message of the assistant's voice chat.
TEST_F(VoiceRoadTest, ALiveTurnAssistantsConversationBecomesChatMessages) {
  provider = std::make_unique<voice::voicetest::AnsweringPeer>();
  const auto script = [this](const std::string&) {
    auto& functions = local().localFunctions();
    functions.registerHandler("checkRealtimeAccess", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"allowed", true}});
    });
    functions.registerHandler("createRealtimeClientSecret", [this](const JSONValue& data, const backend::CallContext&) {
      const std::string answer = provider->answerNow(data.string("sdpOffer").value_or(""));
      return JSONValue::object({{"sdpAnswer", answer}, {"liveSessionId", "live-road"}, {"watchToken", "w-road"}});
    });
    functions.registerHandler("watchRealtimeCall", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"ok", true}});
    });
    functions.registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"assistantsAllowed", true}});
    });
    functions.registerHandler("manageAssistant", [](const JSONValue& data, const backend::CallContext&) {
      const JSONValue record = JSONValue::object({{"id", "live-1"},
                                                  {"naam", "Praatpaal"},
                                                  {"beschrijving", "Vraag het hardop"},
                                                  {"voiceModel", "gpt-live-1"},
                                                  {"isSpraakChatBot", true}});
      if (data.string("action") == "read-list") return JSONValue::object({{"records", JSONValue::array({record})}});
      return JSONValue::object({{"record", record}});
    });
  };
  app.chooseWorkFolder(temp.path() / "work");
  ASSERT_NO_FATAL_FAILURE((void)app.signIn(script, {1280, 860}));
  app->l10n().setLanguage("nl");
  voice::LiveVoiceController* controller = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (controller = voice::LiveVoiceHub::shared().controller()) != nullptr; }, 20000));
  controller->sessionServices().webrtc = voice::voicetest::tone(false);
  controller->sessionServices().liveTurnTimers = quickTimers();
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->accessAllowed() == std::optional<bool>(true); }, 20000));

  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("nav-assistants")));
  ASSERT_NO_FATAL_FAILURE(app.click(app.waitShown("assistantStart-live-1")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel() != nullptr && panel()->isVisible(); }, 20000));
  // Connected as soon as the call is open: the backend set the session up.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const voice::NativeVoiceModel* session = controller->session();
        return session != nullptr && session->connected();
      },
      30000))
      << controller->notice().toStdString();
  EXPECT_EQ(controller->session()->sessionID(), "live-road");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        std::lock_guard lock(provider->mutex);
        return provider->open;
      },
      10000));
  const std::string chatId = controller->chatId().value_or("");
  ASSERT_FALSE(chatId.empty());

  // The first turn: the user's words, then the answer as it grows.
  for (const char* event : {R"({"type":"session.input_transcript.delta","delta":"Hoe ver is ","start_ms":0})",
                            R"({"type":"session.input_transcript.delta","delta":"de maan?","start_ms":300})",
                            R"({"type":"session.output_transcript.delta","delta":"Ongeveer ","start_ms":900})",
                            R"({"type":"session.output_transcript.delta","delta":"384.000 km.","start_ms":1200})"}) {
    ASSERT_TRUE(provider->peer->sendText(event)) << event;
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return panelText("voiceAssistantTranscript") == "Ongeveer 384.000 km."; }, 20000))
      << panelText("voiceAssistantTranscript").toStdString();
  EXPECT_EQ(panelText("voiceUserTranscript"), "Hoe ver is de maan?");
  ASSERT_NO_FATAL_FAILURE(panelShot("voice-panel-live-turn"));
  const std::string tenant = controller->sessionServices().tenant;
  const std::string database = tenant == "default" ? std::string(backend::kDefaultDatabase) : tenant;
  const auto finished = [&](const std::string& prompt) -> std::optional<JSONValue> {
    for (const auto& m : messages(database)) {
      if (m.string("prompt") == std::optional<std::string>(prompt) &&
          m.string("status") == std::optional<std::string>("afgerond")) {
        return m;
      }
    }
    return std::nullopt;
  };
  // The quiet after the answer ends the turn.
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished("Hoe ver is de maan?").has_value(); }, 20000));
  EXPECT_EQ(finished("Hoe ver is de maan?")->string("response"), "Ongeveer 384.000 km.");

  // The second turn ends with the conversation, which the provider closes.
  for (const char* event : {R"({"type":"session.input_transcript.delta","delta":"Dank je!","start_ms":9000})",
                            R"({"type":"session.output_transcript.delta","delta":"Graag gedaan.","start_ms":9600})",
                            R"({"type":"session.closed"})"}) {
    ASSERT_TRUE(provider->peer->sendText(event)) << event;
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->active(); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished("Dank je!").has_value(); }, 20000));
  const JSONValue second = *finished("Dank je!");
  EXPECT_EQ(second.string("response"), "Graag gedaan.");
  EXPECT_EQ(second.string("modelIdentifier"), "gpt-live-1");
  EXPECT_EQ(second.string("realtimeSessionId"), "live-road");
  EXPECT_EQ(messages(database).size(), 2u);
  EXPECT_TRUE(controller->session() == nullptr || controller->session()->error().isEmpty());
  // Both turns are messages of the assistant's voice chat.
  for (const auto& m : messages(database)) EXPECT_EQ(m.string("chat"), "chats/" + chatId);
}

// A Gemini conversation whose relay the backend refuses runs over the direct
// live channel (a live service on 127.0.0.1): the application sets the
// session up itself, the spoken turn becomes a message of the chat, and
// the session's usage is reported when it ends.
TEST_F(VoiceRoadTest, AGeminiConversationWithoutRelayRunsOverTheDirectChannel) {
  live.firstAnswer = R"({"setupComplete":{}})";
  const auto script = [this](const std::string&) {
    auto& functions = local().localFunctions();
    functions.registerHandler("checkRealtimeAccess", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"allowed", true}, {"usageSessionId", "usage-road"}});
    });
    functions.registerHandler("createRealtimeClientSecret", [](const JSONValue&, const backend::CallContext&) -> JSONValue {
      throw backend::FunctionsError(backend::FunctionsErrorCode::failedPrecondition, "no relay for this school");
    });
    functions.registerHandler("reportGeminiLiveUsage", [this](const JSONValue&, const backend::CallContext&) {
      ++usageReports;
      return JSONValue::object({{"ok", true}});
    });
  };
  ASSERT_NO_FATAL_FAILURE((void)app.signIn(script));
  app->l10n().setLanguage("nl");
  voice::LiveVoiceController* controller = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (controller = voice::LiveVoiceHub::shared().controller()) != nullptr; }, 20000));
  controller->sessionServices().audio = audio.factory();
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->accessAllowed() == std::optional<bool>(true); }, 20000));

  QQuickItem* button = app.waitShown("liveVoiceButton");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(QMetaObject::invokeMethod(button, "clicked"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel() != nullptr && panel()->isVisible(); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const voice::NativeVoiceModel* session = controller->session();
        return session != nullptr && session->connected();
      },
      20000))
      << controller->notice().toStdString();
  // The user's own credential from the backend, nothing of the refused relay.
  EXPECT_EQ(live.authorization, "Bearer " + app->backend()->backend().auth().idToken().token);
  ASSERT_NE(live.greeting.member("setup"), nullptr);
  EXPECT_EQ(live.greeting.member("setup")->string("model"), "models/gemini-3.8-live");

  audio.speak(core::Bytes(6400, 0x30));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return std::any_of(live.texts.begin(), live.texts.end(),
                           [](const JSONValue& t) { return t.member("realtimeInput") != nullptr; });
      },
      20000));
  live.say(R"({"serverContent":{"inputTranscription":{"text":"Hoeveel is zeven keer acht?"}}})");
  live.say(R"({"serverContent":{"outputTranscription":{"text":"Zesenvijftig."}}})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return panelText("voiceAssistantTranscript") == "Zesenvijftig."; }, 20000));
  EXPECT_EQ(panelText("voiceUserTranscript"), "Hoeveel is zeven keer acht?");
  ASSERT_NO_FATAL_FAILURE(panelShot("voice-panel-direct"));
  live.say(R"({"serverContent":{"turnComplete":true}})");

  const std::string tenant = controller->sessionServices().tenant;
  const std::string database = tenant == "default" ? std::string(backend::kDefaultDatabase) : tenant;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto all = messages(database);
        return all.size() == 1 && all[0].string("status") == std::optional<std::string>("afgerond");
      },
      20000));
  EXPECT_EQ(messages(database)[0].string("response"), "Zesenvijftig.");
  EXPECT_EQ(messages(database)[0].string("chat"), "chats/" + controller->chatId().value_or(""));

  // Ending it closes the live session and reports what it used.
  controller->stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->active(); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return live.closeCode == 1000; }, 20000)) << live.closeCode;
  ASSERT_TRUE(QTest::qWaitFor([&] { return usageReports.load() == 1; }, 20000)) << usageReports.load();
}

}  // namespace
}  // namespace corvane::app
