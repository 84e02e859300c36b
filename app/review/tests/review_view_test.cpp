// The change review panel and the tracked-changes editor drawn offscreen
// over their real models, with screenshots.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "corvane/agent/runner/active_runs.h"
#include "corvane/foundation/translation_catalogs.h"
#include "journal_test_support.h"
#include "chatmodel/chat_messages_store.h"
#include "review/changes_model.h"
#include "review/change_marking.h"
#include "review/qml_registration.h"
#include "review/tracked_changes_model.h"
#include "testing/view_harness.h"

namespace corvane::review {
namespace {

// The English texts of the catalogues.
std::string shownText(std::string_view key, const foundation::TextParams& params) {
  // Uses the real catalogue with the language fixed to "en", so expected texts such as "Version 2
  // of 2" do not depend on the machine's language.
  return foundation::TranslationCatalogs::shared().text(key, "en", params);
}

// Items that exist but are hidden are passed over, so a null result means "not on screen" and the
// tests use it to check that something is not shown.
QQuickItem* shownItem(app::testing::ViewHarness& harness, const QString& name) {
  return app::testing::findItemBelow(harness.window()->contentItem(),
                                     [&](QQuickItem* i) { return i->objectName() == name && i->isVisible(); });
}

void click(app::testing::ViewHarness& harness, QQuickItem* item) {
  // A fatal assertion returns only from this helper, not from the test that called it. The test
  // carries on after a missing item, so its later checks fail as well.
  ASSERT_NE(item, nullptr);
  // The mouse event needs a position in the window, while the item knows only its own size, so its
  // centre is mapped to the scene first.
  const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QTest::mouseClick(harness.window(), Qt::LeftButton, {}, center.toPoint());
}

TEST(ReviewViewTest, ThePanelShowsTheHunkTheFilesAndAComment) {
  files::testing::JournalFixture fixture;
  fixture.write(fixture.work() / "plan.md", "# Plan\n\nStap een\nStap twee\nStap drie\n");
  fixture.change("m1", "/plan.md", "# Plan\n\nStap een\nStap 2, nu beter\nStap drie\nStap vier\n");
  fixture.change("m1", "/docs/notes.txt", "nieuw\n");
  agent::ActiveRuns active;
  ChangesModel::Services services;
  services.store = &fixture.store();
  services.active = &active;
  services.account = fixture.chat().account;
  services.texts = shownText;
  ChangesModel model("chat-1", services);
  bool loaded = false;
  // Two files have changed, so plan.md is chosen explicitly; the header checked later belongs to
  // that file.
  model.selectFile(QStringLiteral("/plan.md"));
  model.reload([&] { loaded = true; });
  // Loading reports back through the callback. `qWaitFor` keeps the event loop running until the
  // flag is set, and the test stops after ten seconds, because nothing below makes sense without
  // loaded changes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 10000));
  model.addComment(0, 3, QStringLiteral("Schrijf het getal uit."));

  // Created before the view is loaded, so that warnings given during loading also count in the
  // check at the end of the test.
  app::testing::WarningCollector warnings;
  app::testing::ViewHarness harness;
  registerReviewQml(harness.engine());
  // The view works on the model by pointer. The model is declared before the harness and locals
  // are destroyed in reverse order, so the view is gone before its model.
  ASSERT_NE(harness.load(QUrl(QStringLiteral("qrc:/Corvane/Review/ChangeReviewPanel.qml")),
                         {{"model", QVariant::fromValue(static_cast<QObject*>(&model))}}, {520, 600}),
            nullptr)
      << harness.errors().join("\n").toStdString();
  harness.settle(200);
  // Must stop the test when the header is missing, because the next check reads a property through
  // the same lookup.
  ASSERT_NE(shownItem(harness, QStringLiteral("reviewHunkHeader")), nullptr);
  EXPECT_EQ(shownItem(harness, QStringLiteral("reviewHunkHeader"))->property("text").toString(),
            QStringLiteral("@@ -1,5 +1,6 @@"));
  EXPECT_NE(shownItem(harness, QStringLiteral("reviewFeedback")), nullptr);
  EXPECT_NE(shownItem(harness, QStringLiteral("reviewRevertAll")), nullptr);
  EXPECT_EQ(shownItem(harness, QStringLiteral("reviewMessageBar")), nullptr);
  harness.screenshot(QStringLiteral("review-hunk-and-comment"));

  // A filter that matches nothing leaves the placeholder and no revert-all.
  model.setFilter(QStringLiteral("zzz"));
  harness.settle(50);
  EXPECT_NE(shownItem(harness, QStringLiteral("reviewEmpty")), nullptr);
  EXPECT_EQ(shownItem(harness, QStringLiteral("reviewRevertAll")), nullptr);
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

// The callback only records what a quick edit would send, so prompts and settings can be checked
// without an agent run.
TEST(ReviewViewTest, TheTrackedChangesEditorMarksTheChangedWords) {
  std::vector<std::pair<std::string, std::map<std::string, std::string>>> sent;
  TrackedChangesModel model(
      shownText, [&](const std::string& prompt, const std::map<std::string, std::string>& settings) {
        sent.emplace_back(prompt, settings);
      },
      {});
  model.setVersions({{"1", "Schrijf een uitnodiging", "Beste collega's, kom vrijdag naar de borrel om vier uur.", "afgerond"},
                     {"2", "Maak het vriendelijker", "Lieve collega's, kom gezellig vrijdag naar de borrel om vijf uur!",
                      "afgerond"}});
  // Setting the versions shows the latest one. The index counts from 0, so index 1 is what the
  // view later calls "Version 2 of 2".
  EXPECT_EQ(model.currentIndex(), 1);
  EXPECT_TRUE(model.changesMarked());
  EXPECT_TRUE(model.markedText().contains(QStringLiteral("line-through")));

  app::testing::WarningCollector warnings;
  app::testing::ViewHarness harness;
  registerReviewQml(harness.engine());
  ASSERT_NE(harness.load(QUrl(QStringLiteral("qrc:/Corvane/Review/TrackedChangesView.qml")),
                         {{"model", QVariant::fromValue(static_cast<QObject*>(&model))}}, {900, 420}),
            nullptr)
      << harness.errors().join("\n").toStdString();
  harness.settle(200);
  EXPECT_EQ(shownItem(harness, QStringLiteral("trackedVersion"))->property("text").toString(), QStringLiteral("Version 2 of 2"));
  EXPECT_NE(shownItem(harness, QStringLiteral("trackedChangesMarked")), nullptr);
  harness.screenshot(QStringLiteral("review-tracked-changes"));

  // Back to the first version: nothing to mark, a restore offered.
  model.previous();
  harness.settle(50);
  // The first version has no earlier one to compare with, so the marked view gives way even though
  // the model holds two versions.
  EXPECT_EQ(shownItem(harness, QStringLiteral("trackedChangesMarked")), nullptr);
  EXPECT_NE(shownItem(harness, QStringLiteral("trackedRestore")), nullptr);
  model.quickEdit(QStringLiteral("verification"), QStringLiteral("wikipedia"));
  ASSERT_EQ(sent.size(), 1u);
  // A quick edit works on the version being shown, not on the latest: "Beste collega's" occurs
  // only in version 1, while version 2 begins with "Lieve".
  EXPECT_NE(sent[0].first.find("Beste collega's"), std::string::npos);
  EXPECT_EQ(sent[0].second, (std::map<std::string, std::string>{{"wikipedia_search", "enabled"}}));
  // A new version arriving follows the latest again.
  auto versions = std::vector<TrackedChangesModel::Version>{
      {"1", "a", "een", "afgerond"}, {"2", "b", "twee", "afgerond"}, {"3", "c", "drie", "streaming"}};
  model.setVersions(versions);
  EXPECT_EQ(model.currentIndex(), 2);
  EXPECT_TRUE(model.busy());
  model.quickEdit(QStringLiteral("length"), QStringLiteral("korter"));
  // The latest version is still streaming, so the model is busy and the second quick edit is
  // dropped. The count stays at the one request sent before.
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

// A plain answer goes through the app's Markdown renderer, so its code
// block has its copy button; an answer being generated shows the progress
// indicator with its line instead.
TEST(ReviewViewTest, ThePlainAnswerIsRenderedAsMarkdownAndAGeneratingOneShowsItsProgress) {
  TrackedChangesModel model(shownText, {}, {});
  // A single finished version leaves nothing to compare, so the view shows the rendered answer and
  // not the marked changes.
  model.setVersions({{"m1", "Toon de code", "Zo:\n\n```python\nprint(1)\n```\n\nEn $x^2$.", "afgerond"}});
  app::testing::WarningCollector warnings;
  app::testing::ViewHarness harness;
  registerReviewQml(harness.engine());
  ASSERT_NE(harness.load(QUrl(QStringLiteral("qrc:/Corvane/Review/TrackedChangesView.qml")),
                         {{"model", QVariant::fromValue(static_cast<QObject*>(&model))}}, {900, 560}),
            nullptr)
      << harness.errors().join("\n").toStdString();
  harness.settle(200);
  QQuickItem* markdown = shownItem(harness, QStringLiteral("trackedMarkdown"));
  ASSERT_NE(markdown, nullptr);
  EXPECT_GT(markdown->height(), 0);
  // Searches below the given item only, so the copy button found must belong to the rendered
  // answer and not to another part of the view.
  const auto below = [&](QQuickItem* root, const char* name) {
    return app::testing::findItemBelow(root, [&](QQuickItem* i) { return i->objectName() == QLatin1String(name) && i->isVisible(); });
  };
  EXPECT_NE(below(markdown, "copyCodeButton"), nullptr);
  EXPECT_EQ(shownItem(harness, QStringLiteral("trackedGenerating")), nullptr);
  harness.screenshot(QStringLiteral("review-tracked-changes-markdown"));

  model.setVersions({{"m1", "Toon de code", "Zo:\n\n```python\nprint(1)\n```\n\nEn $x^2$.", "afgerond"},
                     {"m2", "Maak het korter", "Zo", "streaming"}});
  harness.settle(100);
  // Checked in the model first, so that a missing indicator afterwards points to the view and not
  // to the status.
  ASSERT_TRUE(model.inProgress());
  QQuickItem* indicator = shownItem(harness, QStringLiteral("trackedGeneratingIndicator"));
  ASSERT_NE(indicator, nullptr);
  EXPECT_TRUE(indicator->property("running").toBool());
  EXPECT_EQ(shownItem(harness, QStringLiteral("trackedMarkdown")), nullptr);
  harness.screenshot(QStringLiteral("review-tracked-changes-generating"));
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::review

namespace corvane::review {
namespace {

TEST(TrackedChangesModelTest, FollowsTheVersionsOfTheChatsMessages) {
  files::testing::JournalFixture fixture;
  // The chat and its messages are stored under the same user and school as the signed-in context
  // given to the message store below.
  const agent::AccountScope scope{"u1", "school-a", "production"};
  auto& runtime = fixture.store();
  runtime.saveLocalChat(scope, "offline-1", {{"titel", "Versies"}}, false);
  runtime.saveLocalMessage(scope, "m1", "offline-1", {{"prompt", "een"}, {"response", "de kat"}, {"status", "afgerond"}}, false);
  chatmodel::ChatMessagesStore::Services services;
  services.runtime = &runtime;
  services.context = foundation::SignedInContext{"u1", {"school-a"}};
  // No chat counts as running, so the stored status alone decides whether an answer is finished.
  services.isRunning = [](const std::string&) { return false; };
  services.setLastMessage = [](const std::string&, const chatmodel::ChatMessage*) {};
  chatmodel::ChatMessagesStore store("offline-1", services);
  store.start();
  TrackedChangesModel model(shownText, {}, {});
  // Following takes over the messages already there: the count is 1 straight away, without waiting
  // for a change. The model is declared after the store it follows and so is destroyed before it.
  model.follow(store);
  EXPECT_EQ(model.count(), 1);
  EXPECT_FALSE(model.changesMarked());

  runtime.saveLocalMessage(scope, "m2", "offline-1", {{"prompt", "korter"}, {"response", "de hond"}, {"status", "afgerond"}}, false);
  // Saving writes to the runtime's storage; the reload makes the message store read it again. The
  // model then picks up the second message without another call to `follow` and moves on to it.
  store.reloadLocal();
  EXPECT_EQ(model.count(), 2);
  EXPECT_EQ(model.currentIndex(), 1);
  EXPECT_TRUE(model.markedText().contains(QStringLiteral("hond")));
  EXPECT_TRUE(model.markedText().contains(QStringLiteral("line-through")));
}

// An editor over two finished versions whose actions are recorded.
struct RecordedEditor {
  // The actions capture `this`, so an editor has to stay where it was made: in a copy they would
  // still record into the original. The tests therefore keep it as a local variable.
  RecordedEditor() {
    TrackedChangesModel::Actions actions;
    actions.save = [this](const std::string& id, const std::string& text,
                          std::function<void(std::optional<std::string>)> done) {
      saved.emplace_back(id, text);
      // The callback is kept and not called, so the save stays pending until the test ends it:
      // `std::nullopt` reports success, a string reports the error.
      pendingSave = std::move(done);
    };
    actions.exportAnswer = [this](const std::string& response, const std::string& format, bool headers,
                                  const std::string& name) { exported.push_back({response, format, headers, name}); };
    actions.notice = [this](const std::string& text) { notices.push_back(text); };
    actions.copy = [this](const std::string& markdown) { copied.push_back(markdown); };
    model.setActions(std::move(actions));
    model.setVersions({{"m1", "Schrijf een uitnodiging", "Kom vrijdag om vier uur.", "afgerond"},
                       {"m2", "Maak het korter", "# Borrel\n\nVrijdag om vier!", "afgerond"}});
  }
  struct Export {
    std::string response, format;
    bool headers;
    std::string name;
  };
  TrackedChangesModel model{shownText, {}, {}};
  std::vector<std::pair<std::string, std::string>> saved;
  std::function<void(std::optional<std::string>)> pendingSave;
  std::vector<Export> exported;
  std::vector<std::string> notices;
  std::vector<std::string> copied;
};

// Follows one edit from start to finished save. Until the save is answered the editor stays open
// and locked; only success closes it and frees the version buttons again.
TEST(TrackedChangesModelTest, AnAnswerEditedByHandIsSavedIntoItsMessage) {
  RecordedEditor editor;
  TrackedChangesModel& model = editor.model;
  model.startEdit();
  ASSERT_TRUE(model.editing());
  EXPECT_EQ(model.editText(), QStringLiteral("# Borrel\n\nVrijdag om vier!"));
  // Stepping through the versions waits while the answer is edited.
  EXPECT_FALSE(model.canGoBack());
  model.previous();
  EXPECT_EQ(model.currentIndex(), 1);

  model.setEditText(QStringLiteral("# Borrel\n\nVrijdag om vijf!"));
  model.save();
  ASSERT_EQ(editor.saved.size(), 1u);
  // The text goes to the message of the shown version, m2, and keeps its Markdown source, heading
  // mark and line breaks included.
  EXPECT_EQ(editor.saved[0], (std::pair<std::string, std::string>{"m2", "# Borrel\n\nVrijdag om vijf!"}));
  EXPECT_TRUE(model.saving());
  EXPECT_TRUE(model.busy());
  // A second press while the first save is on its way does nothing.
  model.save();
  // Cancel is refused too while a save is pending, so the typed text cannot disappear before its
  // outcome is known.
  model.cancelEdit();
  EXPECT_EQ(editor.saved.size(), 1u);
  EXPECT_TRUE(model.editing());

  // Success ends both the saving and the editing, and gives exactly one notice.
  editor.pendingSave(std::nullopt);
  EXPECT_FALSE(model.saving());
  EXPECT_FALSE(model.editing());
  ASSERT_EQ(editor.notices.size(), 1u);
  EXPECT_EQ(editor.notices[0], shownText("APP_MESSAGES.M_79931A8143FD", {}));
  EXPECT_TRUE(model.canGoBack());
}

TEST(TrackedChangesModelTest, AFailedSaveKeepsTheEditorAndTheTypedText) {
  RecordedEditor editor;
  TrackedChangesModel& model = editor.model;
  model.startEdit();
  model.setEditText(QStringLiteral("Mijn eigen versie"));
  model.save();
  // Calling an empty `std::function` throws, so the test stops here if the save never reached the
  // action.
  ASSERT_TRUE(editor.pendingSave);
  editor.pendingSave(std::string("the record is locked"));
  EXPECT_FALSE(model.saving());
  EXPECT_TRUE(model.editing());
  EXPECT_EQ(model.editText(), QStringLiteral("Mijn eigen versie"));
  ASSERT_EQ(editor.notices.size(), 1u);
  // The error has to appear in the notice itself, and no "{{" may remain, which would mean that a
  // placeholder of the translated text was not filled in.
  EXPECT_NE(editor.notices[0].find("the record is locked"), std::string::npos) << editor.notices[0];
  EXPECT_EQ(editor.notices[0].find("{{"), std::string::npos) << editor.notices[0];

  // Cancel drops the edit from view; the next edit starts from the answer.
  model.cancelEdit();
  EXPECT_FALSE(model.editing());
  model.startEdit();
  // The typed "Mijn eigen versie" was never saved, so the new edit holds the answer's text again.
  EXPECT_EQ(model.editText(), QStringLiteral("# Borrel\n\nVrijdag om vier!"));
}

TEST(TrackedChangesModelTest, TheShownAnswerIsCopiedAndExportedOnlyWhenFinishedAndInTheCloud) {
  // Copying needs a finished answer and no run going; exporting also needs a chat that is not
  // offline. The offline case is the one where the two differ: the answer can be copied but not
  // exported.
  struct Case {
    const char* name;
    const char* status;
    bool offline;
    bool running;
    bool exports;
    bool copies;
  };
  const Case cases[] = {
      {"finished", "afgerond", false, false, true, true},
      {"offline chat", "afgerond", true, false, false, true},
      {"run going", "afgerond", false, true, false, false},
      {"still streaming", "streaming", false, false, false, false},
      {"stopped", "gestopt", false, false, false, false},
  };
  for (const Case& c : cases) {
    RecordedEditor editor;
    TrackedChangesModel& model = editor.model;
    model.setVersions({{"m1", "a", "Kom vrijdag om vier uur.", "afgerond"}, {"m2", "b", "# Borrel\n\nVrijdag!", c.status}});
    model.setOffline(c.offline);
    model.setRunning(c.running);
    EXPECT_EQ(model.canExport(), c.exports) << c.name;
    model.copy();
    EXPECT_EQ(editor.copied.size(), c.copies ? 1u : 0u) << c.name;
    // Choosing a format exports nothing yet: it is kept in `exportFormat` until the confirmation.
    // When exporting is not allowed the format stays empty, and the confirmation that follows has
    // nothing to do.
    model.exportAs(QStringLiteral("powerpoint"));
    EXPECT_EQ(model.exportFormat(), c.exports ? QStringLiteral("powerpoint") : QString()) << c.name;
    model.confirmExport(false);
    ASSERT_EQ(editor.exported.size(), c.exports ? 1u : 0u) << c.name;
    if (!c.exports) continue;
    EXPECT_EQ(editor.exported[0].response, "# Borrel\n\nVrijdag!");
    EXPECT_EQ(editor.exported[0].format, "powerpoint");
    EXPECT_FALSE(editor.exported[0].headers);
    // The file name comes from the answer's heading plus the extension of the format: "# Borrel"
    // as powerpoint becomes "Borrel.pptx".
    EXPECT_EQ(editor.exported[0].name, "Borrel.pptx");
    // The choice is cleared once it has been used, so a second confirmation would find no format.
    EXPECT_TRUE(model.exportFormat().isEmpty());
  }

  // An unknown format and a cancelled sheet export nothing.
  RecordedEditor editor;
  editor.model.exportAs(QStringLiteral("rtf"));
  EXPECT_TRUE(editor.model.exportFormat().isEmpty());
  editor.model.exportAs(QStringLiteral("word"));
  // Cancelling clears the chosen format, so confirming afterwards exports nothing although "word"
  // was accepted before.
  editor.model.cancelExport();
  editor.model.confirmExport(true);
  EXPECT_TRUE(editor.exported.empty());
}

// Goes through the view with real clicks and keys, in one sequence where each step starts from the
// state the previous one left: read the prompt, edit, save, export. An open popup or a pending
// save would block the next step, so each is ended first.
TEST(ReviewViewTest, TheEditorEditsTheAnswerByHandAndShowsTheFullPrompt) {
  RecordedEditor editor;
  TrackedChangesModel& model = editor.model;
  const std::string longPrompt =
      "Schrijf een uitnodiging voor de vrijdagmiddagborrel van de afdeling, met de tijd, de plaats, wie er komt en "
      "wat iedereen meeneemt, in een vriendelijke toon.";
  model.setVersions({{"m1", "Schrijf een uitnodiging", "Kom vrijdag om vier uur.", "afgerond"},
                     {"m2", longPrompt, "# Borrel\n\nKom vrijdag om vijf uur!", "afgerond"}});
  app::testing::WarningCollector warnings;
  app::testing::ViewHarness harness;
  registerReviewQml(harness.engine());
  ASSERT_NE(harness.load(QUrl(QStringLiteral("qrc:/Corvane/Review/TrackedChangesView.qml")),
                         {{"model", QVariant::fromValue(static_cast<QObject*>(&model))}}, {900, 560}),
            nullptr)
      << harness.errors().join("\n").toStdString();
  harness.settle(200);
  EXPECT_NE(shownItem(harness, QStringLiteral("trackedCopy")), nullptr);
  EXPECT_NE(shownItem(harness, QStringLiteral("trackedExport")), nullptr);
  {
    // An answer that finishes while shown gains its copy and export buttons
    // in the row, beside the others.
    model.setVersions({{"m1", "Schrijf een uitnodiging", "Kom vrijdag om vier uur.", "afgerond"},
                       {"m2", longPrompt, "# Borrel", "streaming"}, {"m3", longPrompt, "", "streaming"}});
    harness.settle(100);
    // The latest version is streaming, so the copy button is hidden here. That makes its return
    // below a real change of the row and not the layout of the first load.
    EXPECT_EQ(shownItem(harness, QStringLiteral("trackedCopy")), nullptr);
    model.setVersions({{"m1", "Schrijf een uitnodiging", "Kom vrijdag om vier uur.", "afgerond"},
                       {"m2", longPrompt, "# Borrel\n\nKom vrijdag om vijf uur!", "afgerond"}});
    harness.settle(200);
    QQuickItem* copyButton = shownItem(harness, QStringLiteral("trackedCopy"));
    QQuickItem* editButton = shownItem(harness, QStringLiteral("trackedEdit"));
    ASSERT_NE(copyButton, nullptr);
    ASSERT_NE(editButton, nullptr);
    EXPECT_GT(copyButton->width(), 0);
    // Guards against buttons drawn on top of each other when one appears later: with copy at 10
    // and 80 wide, edit has to start beyond 90.
    EXPECT_GT(editButton->x(), copyButton->x() + copyButton->width()) << copyButton->x() << " " << editButton->x();
  }

  // The full prompt opens beside its button.
  QQuickItem* expand = shownItem(harness, QStringLiteral("trackedFullPrompt"));
  ASSERT_NE(expand, nullptr);
  click(harness, expand);
  QQuickItem* full = nullptr;
  // The condition also stores the item it finds, so after the wait `full` points to the opened
  // text. The popup need not be there right after the click, hence the wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return (full = shownItem(harness, QStringLiteral("trackedFullPromptText"))) != nullptr; }, 5000));
  EXPECT_EQ(full->property("text").toString().toStdString(), longPrompt);
  harness.settle(100);
  harness.screenshot(QStringLiteral("review-tracked-changes-full-prompt"));
  QTest::keyClick(harness.window(), Qt::Key_Escape);
  // The popup has to be gone before the next click, which is meant for the edit button in the row.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownItem(harness, QStringLiteral("trackedFullPromptText")) == nullptr; }, 5000));
  harness.settle(100);

  // Edit: the answer's source in the editor, the actions give way to save
  // and cancel.
  click(harness, shownItem(harness, QStringLiteral("trackedEdit")));
  harness.settle(100);
  QQuickItem* area = shownItem(harness, QStringLiteral("trackedEditor"));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->property("text").toString(), QStringLiteral("# Borrel\n\nKom vrijdag om vijf uur!"));
  EXPECT_EQ(shownItem(harness, QStringLiteral("trackedAnswer")), nullptr);
  EXPECT_EQ(shownItem(harness, QStringLiteral("trackedQuickEdits")), nullptr);
  // The button stays visible but disabled during an edit, which is why it is looked up and read
  // here and not expected to be missing.
  EXPECT_FALSE(shownItem(harness, QStringLiteral("trackedPrevious"))->isEnabled());
  // Key events go to the window and from there to the item with focus. Ctrl+End then puts the
  // cursor behind the last character, so the typed words are added at the end of the answer.
  area->forceActiveFocus();
  QTest::keyClick(harness.window(), Qt::Key_End, Qt::ControlModifier);
  for (const QChar c : QStringLiteral(" Tot dan.")) QTest::keyClick(harness.window(), c.toLatin1());
  harness.settle(50);
  // The typed characters must have reached the model, since the model's text is what gets saved.
  EXPECT_EQ(model.editText(), QStringLiteral("# Borrel\n\nKom vrijdag om vijf uur! Tot dan."));
  harness.screenshot(QStringLiteral("review-tracked-changes-editing"));

  click(harness, shownItem(harness, QStringLiteral("trackedSave")));
  ASSERT_EQ(editor.saved.size(), 1u);
  EXPECT_EQ(editor.saved[0].second, "# Borrel\n\nKom vrijdag om vijf uur! Tot dan.");
  harness.settle(50);
  // The recorded save is still open, so the button has to stay visible and show the saving text
  // until the callback below is called.
  EXPECT_EQ(shownItem(harness, QStringLiteral("trackedSave"))->property("text").toString(),
            QString::fromStdString(shownText("CHAT.TRACKED_CHANGES.SAVING", {})));
  editor.pendingSave(std::nullopt);
  harness.settle(50);
  EXPECT_NE(shownItem(harness, QStringLiteral("trackedAnswer")), nullptr);
  EXPECT_EQ(shownItem(harness, QStringLiteral("trackedEditor")), nullptr);

  // Export: the format's sheet, confirmed.
  click(harness, shownItem(harness, QStringLiteral("trackedExport")));
  QQuickItem* word = nullptr;
  // The format entry and the confirm button each appear after a click, so both are waited for and
  // stored by the condition. The short settling afterwards lets them reach their final place
  // before their centre is clicked.
  ASSERT_TRUE(QTest::qWaitFor([&] { return (word = shownItem(harness, QStringLiteral("trackedExport_word"))) != nullptr; }, 5000));
  harness.settle(100);
  click(harness, word);
  QQuickItem* confirm = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (confirm = shownItem(harness, QStringLiteral("exportButton"))) != nullptr; }, 5000));
  harness.settle(100);
  click(harness, confirm);
  ASSERT_EQ(editor.exported.size(), 1u);
  EXPECT_EQ(editor.exported[0].format, "word");
  // The heading gives the name here too, now with the extension for word.
  EXPECT_EQ(editor.exported[0].name, "Borrel.docx");
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::review
