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
  return foundation::TranslationCatalogs::shared().text(key, "en", params);
}

QQuickItem* shownItem(app::testing::ViewHarness& harness, const QString& name) {
  return app::testing::findItemBelow(harness.window()->contentItem(),
                                     [&](QQuickItem* i) { return i->objectName() == name && i->isVisible(); });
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
  model.selectFile(QStringLiteral("/plan.md"));
  model.reload([&] { loaded = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 10000));
  model.addComment(0, 3, QStringLiteral("Schrijf het getal uit."));

  app::testing::WarningCollector warnings;
  app::testing::ViewHarness harness;
  registerReviewQml(harness.engine());
  ASSERT_NE(harness.load(QUrl(QStringLiteral("qrc:/Corvane/Review/ChangeReviewPanel.qml")),
                         {{"model", QVariant::fromValue(static_cast<QObject*>(&model))}}, {520, 600}),
            nullptr)
      << harness.errors().join("\n").toStdString();
  harness.settle(200);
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
  EXPECT_EQ(shownItem(harness, QStringLiteral("trackedChangesMarked")), nullptr);
  EXPECT_NE(shownItem(harness, QStringLiteral("trackedRestore")), nullptr);
  model.quickEdit(QStringLiteral("verification"), QStringLiteral("wikipedia"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].first.find("Beste collega's"), std::string::npos);
  EXPECT_EQ(sent[0].second, (std::map<std::string, std::string>{{"wikipedia_search", "enabled"}}));
  // A new version arriving follows the latest again.
  auto versions = std::vector<TrackedChangesModel::Version>{
      {"1", "a", "een", "afgerond"}, {"2", "b", "twee", "afgerond"}, {"3", "c", "drie", "streaming"}};
  model.setVersions(versions);
  EXPECT_EQ(model.currentIndex(), 2);
  EXPECT_TRUE(model.busy());
  model.quickEdit(QStringLiteral("length"), QStringLiteral("korter"));
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace corvane::review

namespace corvane::review {
namespace {

TEST(TrackedChangesModelTest, FollowsTheVersionsOfTheChatsMessages) {
  files::testing::JournalFixture fixture;
  const agent::AccountScope scope{"u1", "school-a", "production"};
  auto& runtime = fixture.store();
  runtime.saveLocalChat(scope, "offline-1", {{"titel", "Versies"}}, false);
  runtime.saveLocalMessage(scope, "m1", "offline-1", {{"prompt", "een"}, {"response", "de kat"}, {"status", "afgerond"}}, false);
  chatmodel::ChatMessagesStore::Services services;
  services.runtime = &runtime;
  services.context = foundation::SignedInContext{"u1", {"school-a"}};
  services.isRunning = [](const std::string&) { return false; };
  services.setLastMessage = [](const std::string&, const chatmodel::ChatMessage*) {};
  chatmodel::ChatMessagesStore store("offline-1", services);
  store.start();
  TrackedChangesModel model(shownText, {}, {});
  model.follow(store);
  EXPECT_EQ(model.count(), 1);
  EXPECT_FALSE(model.changesMarked());

  runtime.saveLocalMessage(scope, "m2", "offline-1", {{"prompt", "korter"}, {"response", "de hond"}, {"status", "afgerond"}}, false);
  store.reloadLocal();
  EXPECT_EQ(model.count(), 2);
  EXPECT_EQ(model.currentIndex(), 1);
  EXPECT_TRUE(model.markedText().contains(QStringLiteral("hond")));
  EXPECT_TRUE(model.markedText().contains(QStringLiteral("line-through")));
}

}  // namespace
}  // namespace corvane::review
