#include <QQuickItem>
#include <gtest/gtest.h>

#include "composer/composer_model.h"
#include "composer/composer_texts.h"
#include "composer/tests/composer_fakes.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/testing/temp_dir.h"
#include "testing/view_harness.h"

void qml_register_types_Corvane_Ui();
void qml_register_types_Corvane_Composer();

namespace corvane::composer {
namespace {

// The composer view with fixture models and the real English texts.
class ComposerViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      qml_register_types_Corvane_Ui();
      qml_register_types_Corvane_Composer();
      return true;
    }();
    (void)registered;
    harness_.engine().addImportPath(QStringLiteral("qrc:/"));
    settings_ = std::make_unique<foundation::SettingsStore>(dir_.path() / "settings.json");
    settings_->set("native.language", core::JSONValue("en"));
    catalogs_ = std::make_unique<foundation::TranslationCatalogs>(CORVANE_TEST_RESOURCES_DIR, "Corvane");
    l10n_ = std::make_unique<foundation::L10n>(*settings_, *catalogs_);
    texts_ = std::make_unique<ComposerTexts>(*l10n_);
    model_ = std::make_unique<ComposerModel>(store_, drafts_, std::string("chat-1"));
  }
  QObject* load() {
    QObject* root = harness_.load(QUrl("qrc:/Corvane/Composer/ComposerView.qml"),
                                  {{"model", QVariant::fromValue(model_.get())},
                                   {"texts", QVariant::fromValue(texts_.get())}},
                                  {760, 300});
    EXPECT_NE(root, nullptr) << harness_.errors().join("\n").toStdString();
    harness_.settle();
    return root;
  }
  QStringList qmlWarnings() const {
    QStringList out;
    for (const auto& warning : warnings_.warnings())
      if (!warning.contains(QStringLiteral("OpenType support missing"))) out.push_back(warning);
    return out;
  }
  bool shown(const char* name) {
    auto* item = qobject_cast<QQuickItem*>(harness_.find(name));
    return item != nullptr && item->isVisible();
  }
  QString textOf(const char* name) {
    QObject* object = harness_.find(name);
    return object == nullptr ? QString() : object->property("text").toString();
  }
  void attachSeven(bool failOne) {
    std::vector<std::filesystem::path> files{"/home/ann/Report Q3.pdf", "/home/ann/budget.xlsx", "/home/ann/photo.jpg",
                                             "/home/ann/notes.txt",     "/home/ann/plan.docx",   "/home/ann/slides.pptx",
                                             "/home/ann/extra.csv"};
    model_->addFiles(files, false);
    for (std::size_t i = 0; i < files.size(); ++i) store_.finish(files[i].filename().string(), !(failOne && i == 1));
    ASSERT_TRUE(fakes::waitFor([&] { return !model_->uploadPending(); }));
  }

  corvane::testing::TempDir dir_;
  fakes::FakeAttachmentStore store_;
  fakes::FakeDraftStore drafts_;
  std::unique_ptr<foundation::SettingsStore> settings_;
  std::unique_ptr<foundation::TranslationCatalogs> catalogs_;
  std::unique_ptr<foundation::L10n> l10n_;
  std::unique_ptr<ComposerTexts> texts_;
  std::unique_ptr<ComposerModel> model_;
  app::testing::WarningCollector warnings_;
  app::testing::ViewHarness harness_;
};

TEST_F(ComposerViewTest, SevenAttachmentsShowSixChipsAndPlusOneWithARetryOnTheFailedOne) {
  attachSeven(true);
  model_->setText("Compare the budget with the report");
  ASSERT_NE(load(), nullptr);
  EXPECT_TRUE(shown("overflowChip"));
  EXPECT_EQ(textOf("overflowChip"), QStringLiteral("+1"));
  EXPECT_TRUE(shown("retryButton"));
  EXPECT_EQ(textOf("sendButton"), QStringLiteral("Send"));
  harness_.screenshot(QStringLiteral("composer_attachments"));
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

TEST_F(ComposerViewTest, AnnotationRowAndTheControlRowDuringARun) {
  chatmodel::ChatTextAnnotation note;
  note.sourceMessageId = "m1";
  note.text = "The deadline moves to the second week of March";
  note.comment = "Which teams does this affect?";
  model_->addAnnotation(note);
  model_->setText("Can you list them?");
  model_->setRunning(true);
  ASSERT_NE(load(), nullptr);
  EXPECT_EQ(textOf("annotationComment"), QStringLiteral("Which teams does this affect?"));
  EXPECT_TRUE(shown("stopButton"));
  EXPECT_EQ(textOf("stopButton"), QStringLiteral("Stop"));
  EXPECT_EQ(textOf("sendButton"), QStringLiteral("Steer"));
  EXPECT_FALSE(shown("dictateButton"));
  harness_.screenshot(QStringLiteral("composer_running_annotation"));
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::composer
