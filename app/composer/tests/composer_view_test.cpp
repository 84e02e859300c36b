/*
 * Loads the real QML of the composer and the annotation sheet in a test window, with real models
 * on top of fake stores and hosts. The fixture builds settings, texts and a model; a test fills
 * the model, calls load, finds objects by their objectName and checks what they show. QML updates
 * after the call that causes them, so a test lets the harness settle between an action and its
 * check. Many tests also save a screenshot and require that QML gave no warnings. The second
 * fixture covers the parts that are made only on first use.
 */
#include <fstream>

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "composer/annotation_sheet_model.h"
#include "composer/cloud_file_picker_model.h"
#include "composer/composer_model.h"
#include "composer/composer_preferences.h"
#include "composer/composer_texts.h"
#include "composer/context_controls_model.h"
#include "composer/live_voice_button_model.h"
#include "composer/model_picker_model.h"
#include "composer/tests/composer_fakes.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/testing/temp_dir.h"
#include "testing/view_harness.h"

// Qt's build generates one such function for each QML module. They are declared by hand at global
// scope, because inside the namespace below the declarations would name other functions.
void qml_register_types_Corvane_Ui();
void qml_register_types_Corvane_Composer();

namespace corvane::composer {
namespace {

// A voice host that is ready but has no session, so the button shows in its resting state.
// Starting and stopping do nothing, and the two chatbots give the chatbot menu something to list.
class IdleVoice : public LiveVoiceHost {
 public:
  bool available() const override { return true; }
  bool active() const override { return false; }
  std::optional<std::string> sessionChatId() const override { return std::nullopt; }
  std::vector<core::JSONValue> voiceChatbots() const override {
    return {core::JSONValue::object({{"naam", "Tutor"}}), core::JSONValue::object({{"naam", "Coach"}})};
  }
  void start(const std::optional<std::string>&) override {}
  void startVoiceChat(const core::JSONValue&) override {}
  void stop() override {}
};

// Answers at once from a fixed list, so it has no need to look at the stop token. Queries for
// another type than documents get an empty list.
class ListedLibrary : public CloudFileLibrary {
 public:
  std::vector<CloudFileDocument> documents(const CloudFileQuery& query, std::stop_token) override {
    using backend::DocumentValue;
    std::vector<CloudFileDocument> out;
    if (query.type != kDocumentsType) return out;
    for (const char* name : {"Essay Jan.pdf", "Essay Piet.docx", "Essay Sara.pdf", "Rubric.xlsx"}) {
      // The name doubles as the record's id, so a test can mark a row as chosen by giving "Essay
      // Jan.pdf" as the id.
      out.push_back({name,
                     {{"file", DocumentValue(std::string(name) + ".stored")},
                      {"originalFileName", DocumentValue(std::string(name))},
                      {"storagePath", DocumentValue(std::string("uploads/u/"))},
                      {"type", DocumentValue(std::string(kDocumentsType))}}});
    }
    return out;
  }
};

// The composer view with fixture models and the real English texts.
class ComposerViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs for each test, but the static local makes the registration happen once in the
    // process.
    static const bool registered = [] {
      qml_register_types_Corvane_Ui();
      qml_register_types_Corvane_Composer();
      return true;
    }();
    (void)registered;
    harness_.engine().addImportPath(QStringLiteral("qrc:/"));
    settings_ = std::make_unique<foundation::SettingsStore>(dir_.path() / "settings.json");
    // Set before L10n is built from these settings, so the labels that the tests compare are
    // English whatever language the machine uses.
    settings_->set("native.language", core::JSONValue("en"));
    catalogs_ = std::make_unique<foundation::TranslationCatalogs>(CORVANE_TEST_RESOURCES_DIR, "Corvane");
    l10n_ = std::make_unique<foundation::L10n>(*settings_, *catalogs_);
    texts_ = std::make_unique<ComposerTexts>(*l10n_);
    model_ = std::make_unique<ComposerModel>(store_, drafts_, std::string("chat-1"));
  }
  // The model and texts are passed by the pointers they have at this moment, so a test that
  // replaces model_ must do so before the call. Entries in extra win over the two defaults. A
  // failed load is reported here and returns null, which the caller must assert on.
  QObject* load(QVariantMap extra = {}, QSize size = {760, 300}) {
    QVariantMap properties{{"model", QVariant::fromValue(model_.get())}, {"texts", QVariant::fromValue(texts_.get())}};
    properties.insert(extra);
    QObject* root = harness_.load(QUrl("qrc:/Corvane/Composer/ComposerView.qml"), properties, size);
    EXPECT_NE(root, nullptr) << harness_.errors().join("\n").toStdString();
    harness_.settle();
    return root;
  }
  // Leaves out Qt's message about fonts without OpenType support, since it depends on the fonts of
  // the machine and not on the QML under test.
  QStringList qmlWarnings() const {
    QStringList out;
    for (const auto& warning : warnings_.warnings())
      if (!warning.contains(QStringLiteral("OpenType support missing"))) out.push_back(warning);
    return out;
  }
  // False has three causes: the object is missing, it is not a QQuickItem, or it or a parent is
  // hidden. A check for false therefore doesn't prove that the object exists.
  bool shown(const char* name) {
    auto* item = qobject_cast<QQuickItem*>(harness_.find(name));
    return item != nullptr && item->isVisible();
  }
  // A missing object gives an empty text, so a comparison with a real label fails without a crash.
  QString textOf(const char* name) {
    QObject* object = harness_.find(name);
    return object == nullptr ? QString() : object->property("text").toString();
  }
  // Seven files attached from the user's folder (they exist there, so a
  // failed one can be retried).
  std::vector<std::filesystem::path> attachSeven(bool failOne) {
    std::vector<std::filesystem::path> files;
    for (const char* name : {"Report Q3.pdf", "budget.xlsx", "photo.jpg", "notes.txt", "plan.docx", "slides.pptx",
                             "extra.csv"}) {
      files.push_back(dir_.path() / name);
      std::ofstream(files.back()) << "content of " << name;
    }
    model_->addFiles(files, false);
    // With failOne the file at index 1, budget.xlsx, fails. That place is among the six visible
    // chips, so its retry button can be seen.
    for (std::size_t i = 0; i < files.size(); ++i) store_.finish(files[i].filename().string(), !(failOne && i == 1));
    EXPECT_TRUE(fakes::waitFor([&] { return !model_->uploadPending(); }));
    return files;
  }

  // Builds the controls and the picker for a screen with no chat. The tests fill host_ first and
  // pass both objects to load afterwards.
  void makeControls() {
    preferences_ = std::make_unique<ComposerPreferences>(*settings_);
    controls_ = std::make_unique<ContextControlsModel>(host_, *preferences_, *texts_, std::nullopt, true);
    picker_ = std::make_unique<ModelPickerModel>(host_, *texts_, std::nullopt);
  }
  // -1 stands for a menu that was not found, which keeps it apart from an empty menu with count 0.
  int menuCount(const char* name) {
    QObject* menu = harness_.find(name);
    return menu == nullptr ? -1 : menu->property("count").toInt();
  }
  // The assertion leaves only this helper, not the test that called it; the test goes on and fails
  // at its next check.
  void open(const char* name) {
    QObject* menu = harness_.find(name);
    ASSERT_NE(menu, nullptr) << name;
    QMetaObject::invokeMethod(menu, "open");
    harness_.settle();
  }

  // Members are destroyed in reverse order, so the folder stays until the objects that use its
  // files are gone.
  corvane::testing::TempDir dir_;
  fakes::FakeAttachmentStore store_;
  fakes::FakeControlsHost host_;
  fakes::FakeDraftStore drafts_;
  // These four depend on each other from top to bottom: L10n is built from the settings and the
  // catalogs, the texts from L10n. Reordering them would destroy one while a later one still uses
  // it.
  std::unique_ptr<foundation::SettingsStore> settings_;
  std::unique_ptr<foundation::TranslationCatalogs> catalogs_;
  std::unique_ptr<foundation::L10n> l10n_;
  std::unique_ptr<ComposerTexts> texts_;
  std::unique_ptr<ComposerModel> model_;
  // Outlive the view: the harness goes first.
  std::unique_ptr<ComposerPreferences> preferences_;
  std::unique_ptr<ContextControlsModel> controls_;
  std::unique_ptr<ModelPickerModel> picker_;
  // Stands before filePicker_, which is built on it, so the picker is destroyed first.
  std::unique_ptr<CloudFileLibrary> library_;
  IdleVoice voiceHost_;
  std::unique_ptr<LiveVoiceButtonModel> voice_;
  std::unique_ptr<CloudFilePickerModel> filePicker_;
  // Stands before the harness, so it is already collecting when the engine and the view are made.
  app::testing::WarningCollector warnings_;
  app::testing::ViewHarness harness_;
};

TEST_F(ComposerViewTest, SevenAttachmentsShowSixChipsAndPlusOneWithARetryOnTheFailedOne) {
  attachSeven(true);
  model_->setText("Compare the budget with the report");
  ASSERT_NE(load(), nullptr);
  // Six of the seven chips are drawn and the seventh is counted in the "+1" chip.
  EXPECT_TRUE(shown("overflowChip"));
  EXPECT_EQ(textOf("overflowChip"), QStringLiteral("+1"));
  EXPECT_TRUE(shown("retryButton"));
  EXPECT_EQ(textOf("sendButton"), QStringLiteral("Send"));
  harness_.screenshot(QStringLiteral("composer_attachments"));
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

// A failed upload whose local file is gone offers only removal; once the
// file is back, retry shows at the chip's next drawing.
TEST_F(ComposerViewTest, RetryIsOfferedOnlyWhileTheLocalFileExists) {
  const auto files = attachSeven(true);
  ASSERT_NE(load(), nullptr);
  EXPECT_TRUE(shown("retryButton"));
  // The file is renamed, not deleted, so that the same file can come back later in the test.
  const auto moved = dir_.path() / "budget moved.xlsx";
  std::filesystem::rename(files[1], moved);
  // Chips are told apart by two properties: only an item with a drawings counter is looked at, and
  // its attachment must be the very object at index 1, the failed one.
  QQuickItem* failed = app::testing::findItemBelow(harness_.window()->contentItem(), [&](QQuickItem* item) {
    return item->property("drawings").isValid() &&
           item->property("attachment").value<QObject*>() == model_->attachments()[1];
  });
  ASSERT_NE(failed, nullptr);
  // A file that disappears sends no signal to QML. Raising the counter makes the chip look at the
  // disk again, as its next drawing would.
  failed->setProperty("drawings", failed->property("drawings").toInt() + 1);
  harness_.settle();
  EXPECT_FALSE(shown("retryButton"));
  // The search starts at the failed chip, because other chips can have a remove button with the
  // same name.
  QQuickItem* remove = app::testing::findItemBelow(failed, [](QQuickItem* item) {
    return item->objectName() == "removeButton" && item->isVisible();
  });
  ASSERT_NE(remove, nullptr);
  // The button's face lies inside the chip's rounded frame.
  const QRectF face = remove->mapRectToItem(failed, QRectF(0, 0, remove->width(), remove->height()));
  EXPECT_GE(face.top(), 2) << face.top();
  EXPECT_LE(face.bottom(), failed->height() - 2) << face.bottom() << " of " << failed->height();
  EXPECT_LE(face.right(), failed->width() - 2) << face.right() << " of " << failed->width();
  std::filesystem::rename(moved, files[1]);
  failed->setProperty("drawings", failed->property("drawings").toInt() + 1);
  harness_.settle();
  EXPECT_TRUE(shown("retryButton"));
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

// The composer's icon buttons: no highlight at rest, a soft one under the
// pointer, a stronger one while pressed (not the two added up); disabled,
// dimmed and never highlighted.
TEST_F(ComposerViewTest, IconButtonsHighlightOnHoverAndPressAndDimWhenDisabled) {
  ASSERT_NE(load(), nullptr);
  auto* button = qobject_cast<QQuickItem*>(harness_.find("attachButton"));
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  EXPECT_GE(button->width(), 32);
  EXPECT_GE(button->height(), 28);
  EXPECT_DOUBLE_EQ(button->property("highlight").toDouble(), 0);
  // Scene coordinates are the window's coordinates, which the mouse calls below expect.
  const QPoint center = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
  QTest::mouseMove(harness_.window(), center);
  harness_.settle();
  EXPECT_DOUBLE_EQ(button->property("highlight").toDouble(), 0.08);
  QTest::mousePress(harness_.window(), Qt::LeftButton, {}, center);
  harness_.settle();
  // The pointer is still over the button, so adding hover and press would give 0.08 + 0.16 = 0.24.
  // The press value has to replace the hover value.
  EXPECT_DOUBLE_EQ(button->property("highlight").toDouble(), 0.16);
  QTest::mouseRelease(harness_.window(), Qt::LeftButton, {}, center);
  harness_.settle();
  QMetaObject::invokeMethod(harness_.find("attachMenu"), "close");
  // The pointer has not moved away, so the zero below shows that being disabled outweighs the
  // hover.
  button->setEnabled(false);
  harness_.settle();
  EXPECT_DOUBLE_EQ(button->property("highlight").toDouble(), 0);
  EXPECT_DOUBLE_EQ(button->opacity(), 0.45);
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
  EXPECT_EQ(textOf("annotationToggle"), QStringLiteral("✎ 1 comment"));
  EXPECT_EQ(harness_.find("annotationComment"), nullptr);  // folded at first
  // Calling the signal by name runs the QML handler without needing the button's place on screen.
  QMetaObject::invokeMethod(harness_.find("annotationToggle"), "clicked");
  harness_.settle();
  EXPECT_EQ(textOf("annotationComment"), QStringLiteral("Which teams does this affect?"));
  EXPECT_TRUE(shown("stopButton"));
  EXPECT_EQ(textOf("stopButton"), QStringLiteral("Stop"));
  // No follow-up source was set, so the default, steer, gives the send button its label during a
  // run.
  EXPECT_EQ(textOf("sendButton"), QStringLiteral("Steer"));
  EXPECT_FALSE(shown("dictateButton"));
  harness_.screenshot(QStringLiteral("composer_running_annotation"));
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

TEST_F(ComposerViewTest, StartScreenControlRowHasEffortPlanModeAndTheModelPicker) {
  host_.clouds = {{"o3", "Reasoner o3", "openai", false, {}}, {"mini", "Mini", "openai", false, {}}};
  host_.locals = {chatmodel::DesktopModel::local("qwen3")};
  // These levels are what gives the model an effort menu: a title, the default and one item for
  // each of the three.
  host_.options["o3"] = {"low", "medium", "high"};
  makeControls();
  controls_->chooseEffort(QStringLiteral("high"));
  controls_->setPlanOn(true);
  // A model without a chat id stands for the start screen. It replaces the one from SetUp before
  // load reads the pointer.
  model_ = std::make_unique<ComposerModel>(store_, drafts_, std::nullopt);
  voice_ = std::make_unique<LiveVoiceButtonModel>(voiceHost_, *texts_, std::nullopt);
  model_->setLiveVoice(voice_.get());
  model_->setText("Plan the migration");
  ASSERT_NE(load({{"controls", QVariant::fromValue(controls_.get())},
                  {"picker", QVariant::fromValue(picker_.get())},
                  {"voice", QVariant::fromValue(voice_.get())}}),
            nullptr);
  EXPECT_TRUE(shown("liveVoiceButton"));
  EXPECT_TRUE(shown("chatbotMenuButton"));
  EXPECT_TRUE(shown("effortButton"));
  EXPECT_TRUE(shown("planToggle"));
  // Only the end is compared, which leaves room for a mark in front of the label.
  EXPECT_TRUE(textOf("planToggle").endsWith(QStringLiteral("Plan mode")));
  EXPECT_TRUE(shown("modelPicker"));
  EXPECT_TRUE(textOf("modelPicker").contains(QStringLiteral("Reasoner o3")));
  harness_.screenshot(QStringLiteral("composer_context_controls"));
  open("effortMenu");
  EXPECT_EQ(menuCount("effortMenu"), 5);  // its title, the default and three levels
  harness_.screenshot(QStringLiteral("composer_effort_menu"));
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

TEST_F(ComposerViewTest, BasicModeAndALocalModelLeaveOnlyThePicker) {
  host_.locals = {chatmodel::DesktopModel::local("qwen3")};
  // The local model does have an effort level, so the button's absence below can't be put down to
  // a lack of choices.
  host_.options["qwen3"] = {"low"};
  host_.offline = true;
  host_.mode = "basic";
  makeControls();
  ASSERT_NE(load({{"controls", QVariant::fromValue(controls_.get())}, {"picker", QVariant::fromValue(picker_.get())}}), nullptr);
  EXPECT_FALSE(shown("effortButton"));
  EXPECT_FALSE(shown("planToggle"));
  EXPECT_TRUE(shown("modelPicker"));
  open("modelPickerMenu");
  EXPECT_FALSE(picker_->showsCloud());
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

TEST_F(ComposerViewTest, FilesMenuRepeatDocumentsAndTheClosedModeGate) {
  model_->addFiles({"/home/ann/Report Q3.pdf", "/home/ann/budget.xlsx"}, false);
  store_.finish("Report Q3.pdf", true);
  store_.finish("budget.xlsx", true);
  ASSERT_TRUE(fakes::waitFor([&] { return !model_->uploadPending(); }));
  CloudFileRecord repeat;
  repeat.id = "r1";
  repeat.file = "r1.pdf";
  repeat.name = "Essay Jan.pdf";
  // The record goes straight to the model, as if a picker had returned it, so the strip can be
  // checked without opening one.
  model_->repeatDocumentsChosen({repeat});
  model_->setText("Grade each essay");
  ASSERT_NE(load({}, {760, 420}), nullptr);
  EXPECT_TRUE(shown("repeatDocumentStrip"));
  EXPECT_TRUE(shown("attachButton"));
  open("attachmentMenu");
  EXPECT_EQ(menuCount("attachmentMenu"), 4);
  EXPECT_NE(harness_.find("menu_manageFiles"), nullptr);
  harness_.screenshot(QStringLiteral("composer_files_menu"));
  // Changed after the view was loaded, so this also checks that the button follows the model and
  // isn't decided once at the start.
  model_->setFileUploadAllowed(false);
  harness_.settle();
  EXPECT_FALSE(shown("attachButton"));
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

TEST_F(ComposerViewTest, RepeatDocumentsPickerShowsTheLibraryWithTheCurrentChoice) {
  library_ = std::make_unique<ListedLibrary>();
  filePicker_ = std::make_unique<CloudFilePickerModel>(*library_, *texts_);
  auto& picker = *filePicker_;
  // The model and the view get the same picker: the model opens it, the view draws it.
  model_->setFilePicker(&picker);
  CloudFileRecord chosen;
  chosen.id = "Essay Jan.pdf";
  chosen.name = "Essay Jan.pdf";
  model_->repeatDocumentsChosen({chosen});
  ASSERT_NE(load({{"filePicker", QVariant::fromValue(&picker)}}, {760, 480}), nullptr);
  model_->setShowsRepeatPicker(true);
  // The library answers immediately, but the picker still fetches apart from this call, so the
  // rows are checked only after loading has ended.
  ASSERT_TRUE(fakes::waitFor([&] { return !picker.loading(); }));
  harness_.settle();
  ASSERT_NE(harness_.find("cloudFilePicker"), nullptr);
  // visible is read as a property, which also works for an object that is not a QQuickItem; shown
  // would answer false for that.
  EXPECT_TRUE(harness_.find("cloudFilePicker")->property("visible").toBool());
  QObject* rows = harness_.find("pickerRows");
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->property("count").toInt(), 4);
  harness_.screenshot(QStringLiteral("composer_repeat_picker"));
  picker.cancel();
  harness_.settle();
  // Cancelling closes the picker through the model and leaves the earlier choice of one document
  // in place.
  EXPECT_FALSE(model_->showsRepeatPicker());
  EXPECT_EQ(model_->repeatDocumentRecords().size(), 1u);
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

TEST_F(ComposerViewTest, QuickPreviewShowsAnAttachedTextFileInTheWindow) {
  const auto file = dir_.path() / "notes.txt";
  {
    // The inner scope closes the stream, so the text is on disk before the file is attached and
    // previewed.
    std::ofstream out(file);
    out << "Agenda\n1. Budget review\n2. Planning for March\n";
  }
  model_->addFiles({file}, false);
  store_.finish("notes.txt", true);
  ASSERT_TRUE(fakes::waitFor([&] { return !model_->uploadPending(); }));
  ASSERT_NE(load({}, {760, 480}), nullptr);
  const QObject* closed = harness_.find("attachmentPreview");
  // Closed may mean that the preview was never made or that it exists but is hidden; both are
  // accepted.
  EXPECT_TRUE(closed == nullptr || !closed->property("visible").toBool());
  model_->openAttachment(model_->attachments()[0]->attachmentId());
  harness_.settle();
  EXPECT_TRUE(harness_.find("attachmentPreview")->property("visible").toBool());
  EXPECT_TRUE(textOf("previewText").startsWith(QStringLiteral("Agenda")));
  harness_.screenshot(QStringLiteral("composer_preview"));
  QMetaObject::invokeMethod(harness_.find("closePreviewButton"), "clicked");
  harness_.settle();
  // The close button has to clear the model's file, not just hide the preview, since the model
  // decides what is open.
  EXPECT_TRUE(model_->previewFile().isEmpty());
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

TEST_F(ComposerViewTest, AnnotationSheetPreviewsTheSelectionAndAddsToTheComposer) {
  AnnotationSheetModel::Source source;
  source.messageId = "m1";
  // The response keeps its Markdown marks and renderedText has them removed. The positions of a
  // selection count in the text as shown.
  source.response = "The **deadline** moves to the second week of March, after the spring break.";
  source.renderedText = "The deadline moves to the second week of March, after the spring break.";
  AnnotationSheetModel sheet(source, [this](const auto& annotation) { model_->addAnnotation(annotation); });
  QObject* root = harness_.load(QUrl("qrc:/Corvane/Composer/AnnotationSheet.qml"),
                                {{"sheet", QVariant::fromValue(&sheet)}, {"texts", QVariant::fromValue(texts_.get())}},
                                {620, 560});
  ASSERT_NE(root, nullptr) << harness_.errors().join("\n").toStdString();
  harness_.settle();
  EXPECT_FALSE(shown("annotationPreview"));
  QObject* text = harness_.find("annotationSource");
  ASSERT_NE(text, nullptr);
  // "The deadline " takes 13 characters and the wanted passage 33, so the selection runs from 13
  // up to 46, the end not included.
  QMetaObject::invokeMethod(text, "select", Q_ARG(int, 13), Q_ARG(int, 46));
  harness_.settle();
  EXPECT_TRUE(shown("annotationPreview"));
  EXPECT_EQ(textOf("annotationPreviewText"), QStringLiteral("moves to the second week of March"));
  // A selection alone is not enough to add; the button waits for a comment.
  EXPECT_FALSE(harness_.find("annotationAdd")->property("enabled").toBool());
  sheet.setComment(QStringLiteral("Which teams does this affect?"));
  harness_.settle();
  EXPECT_TRUE(harness_.find("annotationAdd")->property("enabled").toBool());
  harness_.screenshot(QStringLiteral("composer_annotation_sheet"));
  QMetaObject::invokeMethod(harness_.find("annotationAdd"), "clicked");
  // The click has reached the composer's model through the callback that was given to the sheet.
  ASSERT_EQ(model_->annotations().size(), 1u);
  EXPECT_EQ(model_->annotations()[0].comment, "Which teams does this affect?");
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

// The composer's menus, file chooser and preview parts are made when they
// are first asked for: none exists before, each works once made.
class ComposerOnDemandTest : public ComposerViewTest {
 protected:
  // A named handle stands in the view from the start, and its item property holds the real part
  // once that is made. Null means that the part is not made yet, but also that no handle has this
  // name.
  QObject* made(const char* slot) {
    QObject* handle = harness_.find(slot);
    return handle == nullptr ? nullptr : handle->property("item").value<QObject*>();
  }
  QObject* menuItem(QObject* menu, const QString& text) {
    for (QObject* item : menu->findChildren<QObject*>()) {
      // The class is checked by its name, so Qt's private menu header isn't needed. The check also
      // skips labels inside an item that carry the same text.
      if (item->inherits("QQuickMenuItem") && item->property("text").toString() == text) return item;
    }
    return nullptr;
  }
};

TEST_F(ComposerOnDemandTest, TheEffortAndModelMenusAreMadeOnTheirFirstOpeningAndWorkThen) {
  host_.clouds = {{"o3", "Reasoner o3", "openai", false, {}}};
  host_.options["o3"] = {"low", "medium", "high"};
  makeControls();
  model_ = std::make_unique<ComposerModel>(store_, drafts_, std::nullopt);
  ASSERT_NE(load({{"controls", QVariant::fromValue(controls_.get())}, {"picker", QVariant::fromValue(picker_.get())}}),
            nullptr);
  EXPECT_EQ(made("effortMenu"), nullptr);
  EXPECT_EQ(made("modelPickerMenu"), nullptr);

  QMetaObject::invokeMethod(harness_.find("effortButton"), "clicked");
  harness_.settle();
  QObject* effort = made("effortMenu");
  ASSERT_NE(effort, nullptr);
  EXPECT_TRUE(effort->property("opened").toBool());
  // The handle must report the same state as the menu it made, since callers ask the handle.
  EXPECT_TRUE(harness_.find("effortMenu")->property("opened").toBool());
  EXPECT_EQ(menuCount("effortMenu"), 5);
  QObject* high = menuItem(effort, QStringLiteral("High"));
  ASSERT_NE(high, nullptr);
  QMetaObject::invokeMethod(high, "triggered");
  harness_.settle();
  EXPECT_TRUE(controls_->effortActive());
  // Opened again, it is the same menu.
  QMetaObject::invokeMethod(harness_.find("effortMenu"), "open");
  harness_.settle();
  // Comparing with the first pointer proves that the menu is kept and not built again for each
  // opening.
  EXPECT_EQ(made("effortMenu"), effort);

  QMetaObject::invokeMethod(harness_.find("modelPicker"), "clicked");
  harness_.settle();
  QObject* picker = made("modelPickerMenu");
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->property("opened").toBool());
  EXPECT_NE(menuItem(picker, QStringLiteral("Reasoner o3")), nullptr);
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

TEST_F(ComposerOnDemandTest, UploadFilesMakesTheFileChooserOnFirstUseAndItsChoiceIsAttached) {
  const auto file = dir_.path() / "notes.txt";
  std::ofstream(file) << "Agenda\n";
  ASSERT_NE(load({}, {760, 480}), nullptr);
  // The file dialog property sits on an object somewhere above the input, so the loop climbs the
  // parents. isValid tells whether the property exists, even while its value is null.
  QObject* composer = harness_.find("composerInput")->parent();
  while (composer != nullptr && !composer->property("fileDialog").isValid()) composer = composer->parent();
  ASSERT_NE(composer, nullptr);
  // The property exists but holds nothing: no dialog has been made yet.
  EXPECT_EQ(composer->property("fileDialog").value<QObject*>(), nullptr);
  EXPECT_EQ(made("attachmentMenu"), nullptr);

  QMetaObject::invokeMethod(harness_.find("attachButton"), "clicked");
  harness_.settle();
  ASSERT_NE(made("attachmentMenu"), nullptr);
  QObject* upload = harness_.find("menu_uploadFiles");
  ASSERT_NE(upload, nullptr);
  QMetaObject::invokeMethod(upload, "triggered");
  harness_.settle();
  auto* dialog = composer->property("fileDialog").value<QObject*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->objectName(), QStringLiteral("composerFileDialog"));
  EXPECT_TRUE(dialog->property("visible").toBool());

  // Accepting passes the dialog's choice on; the choice becomes an
  // attachment. (Picking inside the dialog is the dialog's own.)
  QSignalSpy chosen(dialog, SIGNAL(chosen(QVariant)));
  QMetaObject::invokeMethod(dialog, "accept");
  harness_.settle();
  EXPECT_EQ(chosen.count(), 1);
  EXPECT_FALSE(dialog->property("visible").toBool());
  // The signal is sent by hand with a list of URLs in a QVariant, the form in which QML passes a
  // value of any type. The handler has to turn the file URL back into a path.
  QMetaObject::invokeMethod(dialog, "chosen", Q_ARG(QVariant, QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(file.string()))})));
  harness_.settle();
  // One attachment after two chosen signals, so accepting the dialog with nothing picked added
  // none.
  ASSERT_EQ(model_->attachments().size(), 1u);
  EXPECT_EQ(model_->attachments()[0]->property("name").toString(), QStringLiteral("notes.txt"));
  // Asked again, the same dialog opens. (The menu's items were made again
  // for the new attachment; the old ones go first.)
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QMetaObject::invokeMethod(harness_.find("attachButton"), "clicked");
  harness_.settle();
  QMetaObject::invokeMethod(harness_.find("menu_uploadFiles"), "triggered");
  harness_.settle();
  // The pointer is the one from the first use, so the dialog was shown again and not made anew.
  EXPECT_EQ(composer->property("fileDialog").value<QObject*>(), dialog);
  EXPECT_TRUE(dialog->property("visible").toBool());
  EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

TEST_F(ComposerOnDemandTest, APdfPreviewMakesThePdfViewAndATextPreviewDoesNot) {
  const auto pdf = dir_.path() / "one page.pdf";
  // Just enough of a PDF for one empty page of 200 by 200 points, so no sample file has to be kept
  // beside the test.
  std::ofstream(pdf) << "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                        "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
                        "trailer<</Root 1 0 R>>\n%%EOF\n";
  const auto text = dir_.path() / "notes.txt";
  std::ofstream(text) << "Agenda\n";
  // The order fixes the indexes used below: 0 is the text file, 1 the PDF.
  model_->addFiles({text, pdf}, false);
  store_.finish("notes.txt", true);
  store_.finish("one page.pdf", true);
  ASSERT_TRUE(fakes::waitFor([&] { return !model_->uploadPending(); }));
  ASSERT_NE(load({}, {760, 480}), nullptr);
  EXPECT_EQ(harness_.find("previewText"), nullptr);  // nothing of the preview is made while it is shut

  model_->openAttachment(model_->attachments()[0]->attachmentId());
  harness_.settle();
  EXPECT_NE(harness_.find("previewText"), nullptr);
  // Opening a text file must not bring in the PDF view, which is the costlier part.
  EXPECT_EQ(harness_.find("previewPdf"), nullptr);
  QMetaObject::invokeMethod(harness_.find("closePreviewButton"), "clicked");
  harness_.settle();
  EXPECT_TRUE(model_->previewFile().isEmpty());

  model_->openAttachment(model_->attachments()[1]->attachmentId());
  harness_.settle();
  EXPECT_TRUE(harness_.find("attachmentPreview")->property("visible").toBool());
  // QML objects that are let go wait for a deferred delete event. Without sending it here the old
  // text view could still be found by name.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the text view let go
  QObject* view = harness_.find("previewPdf");
  ASSERT_NE(view, nullptr);
  // The file name has a space, so this also checks that the path comes through its way to a URL
  // unchanged.
  EXPECT_EQ(view->property("file").toUrl(), QUrl::fromLocalFile(QString::fromStdString(pdf.string())));
  EXPECT_EQ(harness_.find("previewText"), nullptr);
  harness_.screenshot(QStringLiteral("composer_preview_pdf"));
}

}  // namespace
}  // namespace corvane::composer
