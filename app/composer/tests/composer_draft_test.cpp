/*
 * Checks when a composer's draft reaches the draft store: after a pause in typing, on request,
 * once an upload finishes, on reset and when the model goes. Each test drives a real ComposerModel
 * over fakes; the draft fake counts save calls and keeps drafts by chat id. Delayed saves need the
 * event loop, so those tests wait for draftSaved before they read the stored draft.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "composer/composer_model.h"
#include "composer/tests/composer_fakes.h"
#include "corvane/core/uuid.h"

namespace corvane::composer {
namespace {

using fakes::waitFor;

// The delayed draft save: the timer runs on the event loop, and the tests
// wait for its signal rather than for a fixed time.
class ComposerDraftTest : public ::testing::Test {
 protected:
  // The failure notice is given once per process, so without this reset an earlier test could use
  // up the one that a later test counts.
  void SetUp() override { ComposerModel::resetDraftFailureNotice(); }
  std::unique_ptr<ComposerModel> make(std::optional<std::string> chat = "chat-1") {
    return std::make_unique<ComposerModel>(store_, drafts_, std::move(chat), core::Clock::system(), uuids_);
  }
  fakes::FakeAttachmentStore store_;
  fakes::FakeDraftStore drafts_;
  core::SequenceUuidSource uuids_;
};

TEST_F(ComposerDraftTest, ABurstOfTypingWritesTheDraftOnceAfterTheLastKeystroke) {
  auto model = make();
  QSignalSpy saved(model.get(), &ComposerModel::draftSaved);
  for (const char* text : {"h", "he", "hel", "hell", "hello"}) {
    model->setText(QString::fromLatin1(text));
    EXPECT_TRUE(model->draftSavePending());
  }
  EXPECT_EQ(drafts_.saves, 0);  // nothing before the event loop ran the timer
  ASSERT_TRUE(saved.wait(5000));
  EXPECT_EQ(drafts_.saves, 1);
  EXPECT_FALSE(model->draftSavePending());
  EXPECT_EQ(drafts_.drafts.at("chat-1").text, "hello");
}

TEST_F(ComposerDraftTest, TheStoredDraftIsNotOverwrittenWhileItIsRead) {
  agent::StoredDraft stored;
  stored.text = "kept from last time";
  drafts_.drafts["chat-1"] = stored;
  auto model = make();
  EXPECT_EQ(model->text(), QStringLiteral("kept from last time"));
  EXPECT_FALSE(model->draftSavePending());  // restoring is no change to save
  EXPECT_EQ(drafts_.saves, 0);
}

TEST_F(ComposerDraftTest, AFinishedUploadReachesTheDraft) {
  auto model = make();
  model->addFiles({"/data/a.pdf"}, false);
  EXPECT_TRUE(waitFor([&] { return store_.waiting() == 1; }));
  model->saveDraftNow();
  EXPECT_TRUE(drafts_.drafts.at("chat-1").attachments.empty());  // still uploading: not part of a draft
  // Made after saveDraftNow, so the wait ends on the save set off by the finished upload and not
  // on the explicit one.
  QSignalSpy saved(model.get(), &ComposerModel::draftSaved);
  store_.finish("a.pdf", true);
  ASSERT_TRUE(saved.wait(5000));
  ASSERT_EQ(drafts_.drafts.at("chat-1").attachments.size(), 1u);
  EXPECT_EQ(drafts_.drafts.at("chat-1").attachments[0].string("fileId"), "file-a");
}

TEST_F(ComposerDraftTest, NothingTypedIsLostWhenTheComposerGoesBeforeTheDelay) {
  {
    auto model = make("chat-2");
    model->setText("typed just before closing");
    EXPECT_TRUE(model->draftSavePending());
  }
  // The event loop never ran, so the timer can't have saved: this one save comes from the model's
  // destruction.
  EXPECT_EQ(drafts_.saves, 1);
  auto again = make("chat-2");
  EXPECT_EQ(again->text(), QStringLiteral("typed just before closing"));
}

TEST_F(ComposerDraftTest, AFailingStoreIsToldOncePerProcessAndTheInputStays) {
  drafts_.fail = true;
  auto first = make("chat-1");
  auto second = make("chat-2");
  QSignalSpy notices1(first.get(), &ComposerModel::noticeRequested);
  QSignalSpy notices2(second.get(), &ComposerModel::noticeRequested);
  first->setText("one");
  first->saveDraftNow();
  second->setText("two");
  second->saveDraftNow();
  first->saveDraftNow();
  // The fake counts a call before it throws, so all three failed attempts show, while only the
  // first of them gives a notice.
  EXPECT_EQ(drafts_.saves, 3);
  ASSERT_EQ(notices1.count() + notices2.count(), 1);
  EXPECT_EQ(notices1[0][0].toString(), QStringLiteral("DESKTOP_PREMIUM.DRAFT_UNAVAILABLE"));
  EXPECT_EQ(first->text(), QStringLiteral("one"));
  EXPECT_EQ(second->text(), QStringLiteral("two"));
  EXPECT_FALSE(first->draftSavePending());
}

TEST_F(ComposerDraftTest, EmptyingTheComposerSavesTheEmptyDraftThatDeletesTheStoredOne) {
  auto model = make();
  model->setText("draft");
  model->saveDraftNow();
  QSignalSpy saved(model.get(), &ComposerModel::draftSaved);
  model->reset();
  ASSERT_TRUE(saved.wait(5000));
  // The fake keeps the empty draft as an entry instead of erasing it, which is why at() still
  // finds chat-1.
  EXPECT_EQ(drafts_.drafts.at("chat-1").text, "");
  EXPECT_TRUE(drafts_.drafts.at("chat-1").attachments.empty());
}

}  // namespace
}  // namespace corvane::composer
