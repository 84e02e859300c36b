/*
 * Checks the reasoning-effort menu, the plan toggle and the model picker against a fake host, with
 * real preferences and translations over a settings file in a temporary directory. Tests act
 * through a model's setters, then compare its getters with what reached the host's maps or the
 * stored preferences. When a test edits the host after a model exists, it calls refresh() before
 * reading the model again. Without a chat id, the host keeps plan and model choices under
 * "__new__".
 */
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "composer/composer_preferences.h"
#include "composer/composer_texts.h"
#include "composer/context_controls_model.h"
#include "composer/model_picker_model.h"
#include "composer/tests/composer_fakes.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::composer {
namespace {

chatmodel::DesktopModel cloud(std::string id) { return {id, "Cloud " + id, "openai", false, {}}; }
// The id passed in is bare, but the finished model reports it with the provider in front:
// local("qwen") is looked up and stored as "ollama:qwen".
chatmodel::DesktopModel local(std::string id) { return {id, "Local " + id, "Ollama", true, {}}; }

class ContextControlsTest : public ::testing::Test {
 protected:
  // Builds from the bottom up, because each object is constructed from the ones before it. The
  // language is set before L10n exists. Only "o3" gets effort levels; "plain" and "qwen" have
  // none.
  void SetUp() override {
    settings_ = std::make_unique<foundation::SettingsStore>(dir_.path() / "settings.json");
    settings_->set("native.language", core::JSONValue("en"));
    catalogs_ = std::make_unique<foundation::TranslationCatalogs>(CORVANE_TEST_RESOURCES_DIR, "Corvane");
    l10n_ = std::make_unique<foundation::L10n>(*settings_, *catalogs_);
    texts_ = std::make_unique<ComposerTexts>(*l10n_);
    preferences_ = std::make_unique<ComposerPreferences>(*settings_);
    host_.clouds = {cloud("o3"), cloud("plain")};
    host_.locals = {local("qwen")};
    host_.options["o3"] = {"low", "medium", "high"};
  }
  // Models from here share the fixture's host and preferences, so a choice made through one
  // outlives it. Passing nullopt for the chat stands for one that has no id yet.
  std::unique_ptr<ContextControlsModel> controls(std::optional<std::string> chat, bool start = false) {
    return std::make_unique<ContextControlsModel>(host_, *preferences_, *texts_, std::move(chat), start);
  }

  // Members are destroyed in reverse order, so the settings store goes before the directory that
  // holds its file.
  corvane::testing::TempDir dir_;
  std::unique_ptr<foundation::SettingsStore> settings_;
  std::unique_ptr<foundation::TranslationCatalogs> catalogs_;
  std::unique_ptr<foundation::L10n> l10n_;
  std::unique_ptr<ComposerTexts> texts_;
  std::unique_ptr<ComposerPreferences> preferences_;
  fakes::FakeControlsHost host_;
};

TEST_F(ContextControlsTest, PickingALevelStoresItAsTheCatalogueSpelledItAndTheDefaultStoresDefault) {
  auto model = controls(std::string("chat-1"));
  ASSERT_TRUE(model->effortShown());
  // Three levels from the host plus the default entry make four rows.
  EXPECT_EQ(model->effortRows().size(), 4);
  EXPECT_FALSE(model->effortActive());
  QSignalSpy changed(model.get(), &ContextControlsModel::changed);
  model->chooseEffort(QStringLiteral("medium"));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(model->effortActive());
  EXPECT_EQ(preferences_->reasoningEffort(std::string("chat-1")), "medium");
  EXPECT_EQ(preferences_->reasoningEffort(std::nullopt), "medium");  // the last choice
  model->chooseEffort(QStringLiteral("default"));
  EXPECT_FALSE(model->effortActive());
  // The default is saved as the word "default" for this chat, yet reads back as no effort at all,
  // so both forms are checked.
  EXPECT_EQ(preferences_->reasoningEffort(std::string("chat-1")), std::nullopt);
  EXPECT_EQ(*settings_->get(ComposerPreferences::kEffortKey)->objectValue()->find("chat-1")->stringValue(),
            std::string("default"));
}

TEST_F(ContextControlsTest, ALocalModelHidesTheMenuAndSwitchingBackShowsTheEarlierChoice) {
  auto model = controls(std::string("chat-1"));
  model->chooseEffort(QStringLiteral("high"));
  host_.choice.insert_or_assign("chat-1", local("qwen"));
  model->refresh();
  EXPECT_FALSE(model->effortShown());
  host_.choice.insert_or_assign("chat-1", cloud("o3"));
  model->refresh();
  ASSERT_TRUE(model->effortShown());
  EXPECT_TRUE(model->effortActive());
  // Index 3 is "high": the default row comes first, followed by low, medium and high.
  EXPECT_TRUE(model->effortRows()[3].toMap()[QStringLiteral("checked")].toBool());
}

TEST_F(ContextControlsTest, StartScreenTogglesTheNewChatKeyAndBasicModeHidesTheToggle) {
  auto model = controls(std::nullopt, true);
  EXPECT_TRUE(model->pickerShown());
  model->setPlanOn(true);
  EXPECT_TRUE(host_.plan.contains("__new__"));
  EXPECT_TRUE(model->planOn());
  model->setPlanOn(false);
  EXPECT_TRUE(host_.plan.empty());
  host_.mode = "basic";
  model->refresh();
  EXPECT_FALSE(model->planShown());
  EXPECT_TRUE(model->effortShown());  // the effort menu stays
  // In basic mode the setter itself must refuse, not just the hidden toggle, so the host's plan
  // set stays empty.
  model->setPlanOn(true);
  EXPECT_TRUE(host_.plan.empty());
}

TEST_F(ContextControlsTest, PickerChoosesUnderTheNewChatKeyAndFollowsTheChoice) {
  ModelPickerModel picker(host_, *texts_, std::nullopt);
  EXPECT_EQ(picker.title(), QStringLiteral("Cloud o3"));
  EXPECT_EQ(picker.symbol(), QStringLiteral("cpu"));
  picker.appeared();
  EXPECT_EQ(host_.refreshes, 1);
  QSignalSpy changed(&picker, &ModelPickerModel::changed);
  picker.choose(QStringLiteral("ollama:qwen"));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(host_.choice.at("__new__").id(), "ollama:qwen");
  EXPECT_EQ(picker.symbol(), QStringLiteral("desktopcomputer"));
  EXPECT_TRUE(picker.localRows()[0].toMap()[QStringLiteral("checked")].toBool());
  picker.choose(QStringLiteral("unknown"));
  EXPECT_EQ(host_.choice.at("__new__").id(), "ollama:qwen");
  picker.refresh();
  // Still 1 after two further calls: the unknown id was ignored and the refresh found the same
  // state.
  EXPECT_EQ(changed.count(), 1);  // nothing changed: no notification
}

TEST_F(ContextControlsTest, PickerWithoutAnyModelSaysSoAndOfflineHidesTheCloud) {
  host_.clouds.clear();
  host_.locals.clear();
  ModelPickerModel picker(host_, *texts_, std::nullopt);
  EXPECT_EQ(picker.title(), QString::fromStdString(l10n_->text("CHAT.MODEL_MISSING")));
  EXPECT_EQ(picker.localNote(), QString::fromStdString(l10n_->text("LOCAL.OLLAMA.NO_MODELS")));
  // A cloud model is present again, so the empty rows below can come only from being offline.
  host_.clouds = {cloud("c")};
  host_.offline = true;
  picker.refresh();
  EXPECT_FALSE(picker.showsCloud());
  EXPECT_TRUE(picker.cloudRows().isEmpty());
}

}  // namespace
}  // namespace corvane::composer
