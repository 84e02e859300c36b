// The chat settings panel's model over fixture services: which sections it
// offers, the tool rows under the four levels and closed mode, a press
// saving the chat's own modes, and what a run then gets of them.
#include <gtest/gtest.h>

#include "chatsettings/chat_settings_model.h"
#include "composer/composer_model.h"
#include "composer/tests/composer_fakes.h"
#include "corvane/core/uuid.h"

namespace corvane::chatsettings {
namespace {

using backend::DocumentData;
using backend::DocumentValue;

DocumentValue text(const char* value) { return DocumentValue(std::string(value)); }

// `isLocal` keeps its default; the test that needs a local model sets it itself.
chatmodel::DesktopModel cloudModel(const char* provider) {
  chatmodel::DesktopModel model;
  model.identifier = "m-1";
  model.provider = provider;
  return model;
}

// Runs the panel over plain members: the service lambdas read them at each call, so a test changes
// what the panel sees by assigning a member, even after make(). The lambdas capture the fixture,
// and the panel gets a bare pointer to `composer_`, so a panel may not outlive its test.
class ChatSettingsModelTest : public ::testing::Test {
 protected:
  std::unique_ptr<ChatSettingsModel> make(std::string chatId = "chat-1") {
    ChatSettingsModel::Services s;
    s.chatId = std::move(chatId);
    s.chat = [this] { return chat; };
    // Copied here, unlike the lambdas below, so a test has to set `account` before it calls
    // make().
    s.account = account;
    s.model = [this] { return model; };
    s.interfaceMode = [this] { return interfaceMode; };
    s.familyModes = [this](std::string_view provider) {
      // Kept so that a test can check which provider's family the panel asked for.
      askedProvider = std::string(provider);
      return family;
    };
    s.fileUploadAllowed = [this] { return fileUpload; };
    s.deniedTools = [this] { return denied; };
    s.trackedChanges = [this] { return tracked; };
    s.setTrackedChanges = [this](bool on) { tracked = on; };
    // Appending makes the size the number of saves, which lets a test prove that a press saved
    // nothing.
    s.saveToolSettings = [this](const ToolModes& modes) { saved.push_back(modes); };
    // Echoes the key and its parameters instead of translating, so expectations name keys: a count
    // of 3 gives "CHAT.REPEAT_DOCUMENTS_COUNT count=3".
    s.text = [](std::string_view key, const foundation::TextParams& params) {
      std::string out(key);
      for (const auto& [name, value] : params) out += " " + name + "=" + value;
      return out;
    };
    // This edition has the eleven general tools without the school's two searches, which the size
    // expected in the hidden tools test relies on.
    s.brand = foundation::DesktopBrand::corporate;
    return std::make_unique<ChatSettingsModel>(std::move(s), composer_.get(), nullptr);
  }

  // A tool that is not listed gives an empty map; its lookups are invalid variants, which equal no
  // expected text and read as false.
  QVariantMap row(const ChatSettingsModel& panel, const QString& tool) const {
    for (const auto& entry : panel.toolRows())
      if (entry.toMap()["name"] == tool) return entry.toMap();
    return {};
  }

  DocumentData chat;
  std::optional<DocumentData> account;
  std::optional<chatmodel::DesktopModel> model = cloudModel("OpenAI");
  std::string interfaceMode = "advanced";
  // Stands for the modes of the three levels above the chat, already merged.
  ToolModes family;
  std::string askedProvider;
  bool fileUpload = true;
  std::set<std::string> denied;
  bool tracked = false;
  std::vector<ToolModes> saved;
  // Declared before `composer_`, which is built from them: members are constructed in this order
  // and destroyed in reverse.
  composer::fakes::FakeAttachmentStore store_;
  composer::fakes::FakeDraftStore drafts_;
  core::SequenceUuidSource uuids_;
  std::unique_ptr<composer::ComposerModel> composer_ =
      std::make_unique<composer::ComposerModel>(store_, drafts_, "chat-1", core::Clock::system(), uuids_);
};

TEST_F(ChatSettingsModelTest, OpeningReadsTheChatsToolModesAndShowsThePanel) {
  // The number under "x" is no text, so only the weather entry is expected after opening.
  chat["toolSettings"] = DocumentValue(DocumentValue::Map{{"get_weather", text("disabled")}, {"x", DocumentValue(1)}});
  auto panel = make();
  EXPECT_TRUE(panel->toolSettings().empty());  // empty until it appears
  panel->open();
  EXPECT_TRUE(panel->shown());
  EXPECT_TRUE(composer_->showsSettings());
  EXPECT_EQ(panel->toolSettings(), (ToolModes{{"get_weather", "disabled"}}));
  // The record changed elsewhere: the next opening reads it again.
  chat["toolSettings"] = DocumentValue(DocumentValue::Map{{"detect_ai", text("enabled")}});
  panel->close();
  EXPECT_FALSE(composer_->showsSettings());
  panel->open();
  EXPECT_EQ(panel->toolSettings(), (ToolModes{{"detect_ai", "enabled"}}));
}

TEST_F(ChatSettingsModelTest, ThePressedModeIsSavedWholeAndIsWhatTheNextRunGets) {
  family = {{"internet_search", "enabled"}, {"detect_ai", "hidden"}};
  chat["toolSettings"] = DocumentValue(DocumentValue::Map{{"get_weather", text("enabled")}});
  auto panel = make();
  panel->open();
  // Enabled by the organisation, no chat entry: one press stores "disabled".
  EXPECT_EQ(row(*panel, "internet_search")["tone"], QStringLiteral("enabled"));
  panel->cycleToolMode(QStringLiteral("internet_search"));
  ASSERT_EQ(saved.size(), 1u);
  // "get_weather" stays enabled, because a press demotes other tools only when its own result is
  // "enabled".
  EXPECT_EQ(saved.back(), (ToolModes{{"get_weather", "enabled"}, {"internet_search", "disabled"}}));
  // No mode anywhere: enabled, and the chat's other enabled tool turns automatic.
  panel->cycleToolMode(QStringLiteral("search_images"));
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved.back(),
            (ToolModes{{"get_weather", "auto"}, {"internet_search", "disabled"}, {"search_images", "enabled"}}));
  // What a run then decides its tools by: the family's modes with the
  // chat's over them, a hidden tool staying hidden.
  EXPECT_EQ(panel->effectiveToolModes(), (ToolModes{{"detect_ai", "hidden"},
                                                    {"get_weather", "auto"},
                                                    {"internet_search", "disabled"},
                                                    {"search_images", "enabled"}}));
  // The provider is passed on as the model spells it; lower-casing happens only inside
  // providerTools.
  EXPECT_EQ(askedProvider, "OpenAI");
}

TEST_F(ChatSettingsModelTest, HiddenToolsAreNotListedWhateverTheChatSays) {
  family = {{"openai_web_search", "hidden"}};
  // Covers both directions: a tool hidden by the family stays hidden although the chat enables it,
  // and the chat can hide one by itself.
  chat["toolSettings"] =
      DocumentValue(DocumentValue::Map{{"openai_web_search", text("enabled")}, {"get_weather", text("hidden")}});
  auto panel = make();
  panel->open();
  const auto names = panel->toolNames();
  // Provider tools come before the general ones, so with the web search gone the second OpenAI
  // tool leads the list.
  EXPECT_EQ(names.front(), "openai_code_interpreter");
  EXPECT_EQ(std::count(names.begin(), names.end(), "openai_web_search"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "get_weather"), 0);
  // One of the two OpenAI tools is left, and ten of the eleven general ones, as "get_weather" is
  // hidden.
  EXPECT_EQ(names.size(), 1u + 10u);
}

TEST_F(ChatSettingsModelTest, AToolClosedModeDeniesShowsDisabledWithItsNoteAndCannotBePressed) {
  family = {{"internet_search", "enabled"}};
  denied = {"internet_search"};
  auto panel = make();
  panel->open();
  const auto r = row(*panel, "internet_search");
  // The family enables this tool, so the disabled state can only come from the denial.
  EXPECT_EQ(r["state"], QStringLiteral("disabled"));
  EXPECT_EQ(r["stateLabel"], QStringLiteral("SHARED.SIDENAV.TOOL_STATE_DISABLED"));
  EXPECT_EQ(r["policyNote"], QStringLiteral("CHAT.TOOL_DISABLED_BY_POLICY"));
  EXPECT_FALSE(r["enabled"].toBool());
  // Calls the model directly, past the disabled row, to show that the model itself refuses the
  // press.
  panel->cycleToolMode(QStringLiteral("internet_search"));
  EXPECT_TRUE(saved.empty());
  // The denial is per tool: another row of the same panel can still be pressed.
  EXPECT_TRUE(row(*panel, "get_weather")["enabled"].toBool());
}

TEST_F(ChatSettingsModelTest, ALocalOfflineOrLinkedChatShowsEveryRowDisabledAndNoFiles) {
  // Each case changes one thing against an editable chat, so each reason is shown to be enough on
  // its own.
  struct Case {
    const char* name;
    std::string chatId;
    bool localModel;
    const char* linkField;
  } cases[] = {
      {"local model", "chat-1", true, nullptr},
      {"offline chat", "offline-1", false, nullptr},
      {"assistant", "chat-1", false, "assistentId"},
      {"lesson", "chat-1", false, "lesId"},
      {"workflow", "chat-1", false, "workflowId"},
  };
  for (const auto& c : cases) {
    // The cases share one fixture, so the record and the model are reset before each; otherwise an
    // earlier case's link field would lock the later ones.
    chat.clear();
    model = cloudModel("OpenAI");
    model->isLocal = c.localModel;
    if (c.linkField) chat[c.linkField] = text("x");
    auto panel = make(c.chatId);
    panel->open();
    EXPECT_FALSE(panel->editable()) << c.name;
    // Without this check the loop below would pass on an empty list.
    EXPECT_FALSE(panel->toolRows().isEmpty()) << c.name;
    for (const auto& entry : panel->toolRows()) EXPECT_FALSE(entry.toMap()["enabled"].toBool()) << c.name;
    EXPECT_FALSE(panel->showsFiles()) << c.name;
    panel->cycleToolMode(QStringLiteral("get_weather"));
    // `saved` is not cleared between cases, so one unwanted save would fail the later cases as
    // well.
    EXPECT_TRUE(saved.empty()) << c.name;
  }
}

TEST_F(ChatSettingsModelTest, SectionsFollowTheInterfaceModeRoleAndPrompt) {
  account = DocumentData{{"rollen", DocumentValue(DocumentValue::Array{DocumentValue(
                                        DocumentValue::Map{{"id", text("r-1")}, {"naam", text("Docent")}})})}};
  chat = {{"rolId", text("r-1")}, {"systeemPrompt", text("\nWees kort.")}};
  auto panel = make();
  EXPECT_TRUE(panel->showsModel());
  EXPECT_EQ(panel->roleNameText(), QStringLiteral("Docent"));
  EXPECT_TRUE(panel->showsSystemPrompt());
  // The leading line break is still there: the white space test decides only whether the prompt
  // shows, not its text.
  EXPECT_EQ(panel->systemPromptText(), QStringLiteral("\nWees kort."));
  // The panel made above is kept on purpose. Its getters ask the services at each call, so the new
  // values show without refresh().
  interfaceMode = "basic";
  // Both fields are present but count as absent: the role id is empty and the prompt is only white
  // space.
  chat = {{"rolId", text("")}, {"systeemPrompt", text("  \n")}};
  EXPECT_FALSE(panel->showsModel());
  EXPECT_FALSE(panel->showsRole());
  EXPECT_FALSE(panel->showsSystemPrompt());
  // The open flag is the panel's own state and can be set even while there is no prompt to show.
  panel->setPromptOpen(true);
  EXPECT_TRUE(panel->promptOpen());
}

TEST_F(ChatSettingsModelTest, TrackedChangesAreThePagesSwitchNotACopy) {
  auto panel = make();
  EXPECT_FALSE(panel->trackedChanges());
  panel->setTrackedChanges(true);
  EXPECT_TRUE(tracked);
  tracked = false;  // changed elsewhere
  EXPECT_FALSE(panel->trackedChanges());
}

TEST_F(ChatSettingsModelTest, RepeatDocumentsShowTheirCountAndRemovingEmptiesTheList) {
  auto panel = make();
  EXPECT_TRUE(panel->showsFiles());
  composer::CloudFileRecord a{"a", "a.pdf", "A.pdf", "f/"};
  composer::CloudFileRecord b{"b", "b.pdf", "B.pdf", "f/"};
  composer::CloudFileRecord c{"c", "c.pdf", "C.pdf", "f/"};
  // Set on the composer, not on the panel, which keeps no list of its own and has to report the
  // composer's.
  composer_->setRepeatDocuments({a, b, c});
  EXPECT_EQ(panel->repeatCount(), 3);
  EXPECT_EQ(panel->repeatCountText(), QStringLiteral("CHAT.REPEAT_DOCUMENTS_COUNT count=3"));
  panel->clearRepeatDocuments();
  EXPECT_EQ(panel->repeatCount(), 0);
  EXPECT_TRUE(composer_->repeatDocumentRecords().empty());
  // The section does not depend on the list: it stays when the last document is gone and
  // disappears only once uploads are disallowed.
  EXPECT_TRUE(panel->showsFiles());
  fileUpload = false;
  EXPECT_FALSE(panel->showsFiles());
}

// The panel and the picker are both flags of the composer, so choosing documents has to clear the
// one and set the other.
TEST_F(ChatSettingsModelTest, ProcessPerFileOpensTheRepeatDocumentsPickerInThePanelsPlace) {
  auto panel = make();
  panel->open();
  panel->pickRepeatDocuments();
  EXPECT_TRUE(composer_->showsRepeatPicker());
  EXPECT_FALSE(panel->shown());
}

}  // namespace
}  // namespace corvane::chatsettings
