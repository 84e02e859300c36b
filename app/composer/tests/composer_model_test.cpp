/*
 * Drives ComposerModel without a window, through its text, attachments, annotations, sending,
 * drafts and pasted images. The models of one test share one fake attachment store and one fake
 * draft store, so a second model can find what the first left behind. An upload goes on after
 * addFiles returns: a test settles it by file name with finish, then waits for uploadPending to
 * turn false before it checks the outcome. What a send decides is read from the model's signals,
 * caught with QSignalSpy.
 */
#include "composer/composer_model.h"

#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "composer/tests/composer_fakes.h"
#include "corvane/core/clock.h"
#include "corvane/core/uuid.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::composer {
namespace {

using fakes::waitFor;

// The stores and the id source are members, so they outlive the models that the test bodies own.
// GoogleTest builds a new fixture for each test, so no draft or upload passes from one test to the
// next.
class ComposerModelTest : public ::testing::Test {
 protected:
  // The chat id decides which draft a model gets. Two calls with the same id in one test see the
  // same draft, another id sees none of it.
  std::unique_ptr<ComposerModel> make(std::optional<std::string> chat = "chat-1") {
    return std::make_unique<ComposerModel>(store_, drafts_, std::move(chat), core::Clock::system(), uuids_);
  }
  fakes::FakeAttachmentStore store_;
  fakes::FakeDraftStore drafts_;
  core::SequenceUuidSource uuids_;
};

TEST_F(ComposerModelTest, TextNotifiesOnlyOnRealChanges) {
  auto model = make();
  QSignalSpy spy(model.get(), &ComposerModel::textChanged);
  model->setText("hi");
  model->setText("hi");
  EXPECT_EQ(spy.count(), 1);
}

TEST_F(ComposerModelTest, PendingUploadBlocksSendingAndAFailedOneIsLeftOut) {
  auto model = make();
  model->setText("look");
  // addFiles returns a text key when it refuses, so an empty result means that both files were
  // taken.
  EXPECT_FALSE(model->addFiles({"/data/a.pdf", "/data/b.txt"}, false));
  EXPECT_FALSE(model->canSend());
  EXPECT_TRUE(waitFor([&] { return store_.waiting() == 2; }));
  store_.finish("a.pdf", true);
  store_.finish("b.txt", false);
  EXPECT_TRUE(waitFor([&] { return !model->uploadPending(); }));
  EXPECT_TRUE(model->canSend());
  // Attachments keep the order in which they were added, so index 1 is b.txt. Its chip stays in
  // the list after the failure, yet the submission below holds one attachment and not two.
  EXPECT_TRUE(model->attachments()[1]->failed());
  const auto sent = model->submission();
  EXPECT_EQ(sent.text, "look");
  ASSERT_EQ(sent.attachments.size(), 1u);
  // The stored name and the user's name part ways here: a.pdf was stored as file-a.pdf. The path
  // and fileNames carry the stored name, the label keeps the user's.
  EXPECT_EQ(sent.attachments[0].string("storagePath"), "uploads/user/file-a.pdf");
  EXPECT_EQ(sent.attachments[0].string("label"), "a.pdf");
  EXPECT_EQ(sent.fileNames, std::vector<std::string>{"file-a.pdf"});
}

TEST_F(ComposerModelTest, OfflineRefusesFilesEvenAnEmptyList) {
  auto model = make();
  // The offline check comes before any look at the list, so even a call that would add nothing
  // gets the refusal.
  EXPECT_EQ(model->addFiles({}, true), "OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE");
  EXPECT_EQ(model->addFiles({"/data/a.pdf"}, true), "OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE");
  EXPECT_TRUE(model->attachments().empty());
}

TEST_F(ComposerModelTest, RemovingAChipCancelsItsUploadAndDeletesWhatWasStored) {
  auto model = make();
  model->addFiles({"/data/a.pdf", "/data/b.pdf"}, false);
  EXPECT_TRUE(waitFor([&] { return store_.waiting() == 2; }));
  store_.finish("a.pdf", true);
  EXPECT_TRUE(waitFor([&] { return model->attachments()[0]->uploaded().has_value(); }));
  // Removal shifts the list: once a.pdf is gone, b.pdf sits at index 0, so the next line removes
  // the other chip with the same expression.
  model->removeAttachment(model->attachments()[0]->attachmentId());  // stored: deleted
  model->removeAttachment(model->attachments()[0]->attachmentId());  // still uploading: cancelled
  EXPECT_TRUE(model->attachments().empty());
  // The chips leave the list at once, but the store's side is waited for. One discard and one
  // cancel are expected, since a chip gets the one that fits its state.
  EXPECT_TRUE(waitFor([&] { return store_.discarded().size() == 1 && store_.cancelled() == 1; }));
  EXPECT_EQ(store_.discarded(), std::vector<std::string>{"file-a"});
}

// A chip whose upload failed after storing its file (a refused processing)
// leaves nothing behind when it is removed.
TEST_F(ComposerModelTest, RemovingAFailedChipDeletesWhatItsUploadStored) {
  auto model = make();
  model->addFiles({"/data/a.pdf"}, false);
  EXPECT_TRUE(waitFor([&] { return store_.waiting() == 1; }));
  store_.finish("a.pdf", false);
  EXPECT_TRUE(waitFor([&] { return !model->uploadPending(); }));
  // A failed chip reports no upload result, so the removal can't take the stored file's id from
  // there.
  ASSERT_FALSE(model->attachments()[0]->uploaded().has_value());
  model->removeAttachment(model->attachments()[0]->attachmentId());
  // The expected entry is "steps:file-a", where a finished upload gives plain "file-a". The prefix
  // shows that the discard went by the record of a partly done upload.
  EXPECT_TRUE(waitFor([&] { return store_.discarded() == std::vector<std::string>{"steps:file-a"}; }))
      << store_.discarded().size();
}

TEST_F(ComposerModelTest, RetryKeepsThePlaceOfTheFailedChip) {
  auto model = make();
  model->addFiles({"/data/a.pdf", "/data/b.pdf"}, false);
  EXPECT_TRUE(waitFor([&] { return store_.waiting() == 2; }));
  store_.finish("a.pdf", false);
  store_.finish("b.pdf", true);
  EXPECT_TRUE(waitFor([&] { return !model->uploadPending(); }));
  // The id is kept before the retry because the retry puts a new attachment with a new id in the
  // old one's place.
  const auto failedId = model->attachments()[0]->attachmentId();
  // An id that is not in the list must change nothing; the checks below would show an extra or a
  // missing chip.
  model->retry(QStringLiteral("not-listed"));
  model->retry(failedId);
  ASSERT_EQ(model->attachments().size(), 2u);
  // The retry goes on from what the failed upload stored: nothing deleted.
  EXPECT_TRUE(store_.discarded().empty());
  EXPECT_NE(model->attachments()[0]->attachmentId(), failedId);
  EXPECT_EQ(model->attachments()[0]->name(), QStringLiteral("a.pdf"));
  EXPECT_TRUE(model->attachments()[0]->pending());
  // The same file name is settled a second time, now with success, and the chip ends with the
  // stored id of a normal upload.
  store_.finish("a.pdf", true);
  EXPECT_TRUE(waitFor([&] { return !model->uploadPending(); }));
  EXPECT_EQ(model->attachments()[0]->uploaded()->id, "file-a");
}

// An image whose upload ends before its data URI is made stays pending
// until it is: the submission carries the picture.
TEST_F(ComposerModelTest, AnImageUploadedBeforeItsDataURIWaitsForIt) {
  corvane::testing::TempDir dir;
  const auto photo = dir.path() / "board.png";
  // Large enough that encoding takes longer than the upload's answer.
  QImage picture(5000, 4000, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(QString::fromStdString(photo.string()), "PNG"));
  auto model = make();
  model->setText("what is on the board?");
  model->addFiles({photo}, false);
  ASSERT_TRUE(waitFor([&] { return store_.waiting() == 1; }));
  store_.finish("board.png", true);
  // The upload result can be there while the chip still counts as pending, so this wait and the
  // next one look at two separate steps.
  ASSERT_TRUE(waitFor([&] { return model->attachments()[0]->uploaded().has_value(); }));
  ASSERT_TRUE(waitFor([&] { return !model->uploadPending(); }, 20000));
  // Sendable now, and the picture is there to send.
  EXPECT_TRUE(model->canSend());
  ASSERT_TRUE(model->attachments()[0]->dataURI().has_value());
  // rfind with start position 0 can match only at the very start, so this is a prefix check. The
  // picture was saved as PNG and is carried as JPEG.
  EXPECT_EQ(model->attachments()[0]->dataURI()->rfind("data:image/jpeg;base64,", 0), 0u);
}

TEST_F(ComposerModelTest, BlankTextWithAnAnnotationSubmitsButNeverSteersEmpty) {
  auto model = make();
  chatmodel::ChatTextAnnotation note;
  note.sourceMessageId = "m";
  note.text = "passage";
  note.comment = "why?";
  model->setText("  \n ");
  model->addAnnotation(note);
  QSignalSpy submit(model.get(), &ComposerModel::submitRequested);
  QSignalSpy steer(model.get(), &ComposerModel::steerRequested);
  model->send(true);
  EXPECT_EQ(submit.count(), 1);
  // The typed spaces and newline are not passed on: the submission holds an empty text. Submitting
  // leaves the annotation in the model, which the second half of the test builds on.
  EXPECT_EQ(model->submission().text, "");
  EXPECT_EQ(model->submission().textAnnotations.size(), 1u);
  model->setRunning(true);
  // While a run goes on the annotation alone is no longer enough, since steering needs text.
  EXPECT_FALSE(model->canSend());
  model->send(true);
  EXPECT_EQ(steer.count(), 0);
  model->setText("go left");
  model->send(true);
  ASSERT_EQ(steer.count(), 1);
  EXPECT_EQ(steer[0][0].toString(), QStringLiteral("go left"));
  // Steering takes the text with it and empties the input.
  EXPECT_EQ(model->text(), QString());
  EXPECT_EQ(model->annotations().size(), 1u);  // stays for the next send
}

// During a run the send reads the follow-up behaviour at that moment; the
// send-options items go their own way whatever it says.
TEST_F(ComposerModelTest, ASendDuringARunFollowsTheBehaviourReadAtThatMoment) {
  auto model = make();
  FollowUpBehavior chosen = FollowUpBehavior::steer;
  // The callback captures the variable by reference, so the loop below changes the behaviour
  // without telling the model.
  model->setFollowUpSource([&chosen] { return chosen; });
  model->setRunning(true);
  QSignalSpy steer(model.get(), &ComposerModel::steerRequested);
  QSignalSpy queue(model.get(), &ComposerModel::queueRequested);
  // One user action and the number of each signal it must cause. In each row one count is 1 and
  // the other 0, which the choice of spy in the loop relies on.
  struct Case {
    const char* name;
    FollowUpBehavior behaviour;
    std::function<void()> act;
    int steers;
    int queues;
  };
  // send(true) follows the chosen behaviour and send(false) does the opposite: with queue chosen,
  // tab steers. steerNow and queueNext are run against the contrary choice, so a pass can't come
  // from the setting.
  const std::vector<Case> cases{
      {"return, steer chosen", FollowUpBehavior::steer, [&] { model->send(true); }, 1, 0},
      {"return, queue chosen", FollowUpBehavior::queue, [&] { model->send(true); }, 0, 1},
      {"tab, queue chosen", FollowUpBehavior::queue, [&] { model->send(false); }, 1, 0},
      {"steer now, queue chosen", FollowUpBehavior::queue, [&] { model->steerNow(); }, 1, 0},
      {"send next, steer chosen", FollowUpBehavior::steer, [&] { model->queueNext(); }, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One model and two spies serve all rows. The spies are emptied and the text is set again
    // because each action clears the input.
    steer.clear();
    queue.clear();
    chosen = c.behaviour;
    model->setText("go left");
    c.act();
    EXPECT_EQ(steer.count(), c.steers);
    EXPECT_EQ(queue.count(), c.queues);
    const QSignalSpy& taken = c.steers > 0 ? steer : queue;
    ASSERT_EQ(taken.count(), 1);
    EXPECT_EQ(taken[0][0].toString(), QStringLiteral("go left"));
    EXPECT_EQ(model->text(), QString());
  }
}

TEST_F(ComposerModelTest, DraftSurvivesRecreatingTheComposer) {
  {
    // The inner scope destroys this model before the next one is made, so what comes back can only
    // have come through the draft store.
    auto model = make();
    model->setText("half a thought");
    model->addFiles({"/data/a.pdf"}, false);
    store_.finish("a.pdf", true);
    EXPECT_TRUE(waitFor([&] { return !model->uploadPending(); }));
  }
  auto again = make();
  EXPECT_EQ(again->text(), QStringLiteral("half a thought"));
  ASSERT_EQ(again->attachments().size(), 1u);
  EXPECT_EQ(again->attachments()[0]->name(), QStringLiteral("a.pdf"));
  // The restored attachment can be submitted under its stored name with no second upload.
  EXPECT_EQ(again->submission().fileNames, std::vector<std::string>{"file-a.pdf"});
  auto other = make("chat-2");
  EXPECT_EQ(other->text(), QString());
}

TEST_F(ComposerModelTest, RestoreFillsOnlyAnEmptyComposer) {
  auto model = make("chat-9");
  agent::StoredDraft draft;
  draft.text = "from draft";
  draft.attachments.push_back(core::JSONValue::object({{"fileId", "f"}, {"fileName", "f.png"}, {"storagePath", "u/"}}));
  // A numeric id and no name: this entry is dropped, and the good one before it is still restored.
  draft.attachments.push_back(core::JSONValue::object({{"fileId", 3}}));
  // Text of spaces alone counts as empty, so the restore may replace it.
  model->setText("   ");
  model->restore(draft);
  EXPECT_EQ(model->text(), QStringLiteral("from draft"));
  ASSERT_EQ(model->attachments().size(), 1u);
  EXPECT_TRUE(model->attachments()[0]->isImage());
  // The composer now has content, so a second restore must leave it as it is.
  draft.text = "other";
  model->restore(draft);
  EXPECT_EQ(model->text(), QStringLiteral("from draft"));
}

TEST_F(ComposerModelTest, SevenAttachmentsShowSixChipsAndPlusOne) {
  auto model = make();
  std::vector<std::filesystem::path> files;
  // The uploads are never settled here, since a chip takes its place in the strip while still
  // pending. Folded, seven files give 6 chips and 1 over; expanded, 7 and 0.
  for (int i = 0; i < 7; ++i) files.emplace_back("/data/f" + std::to_string(i) + ".txt");
  model->addFiles(files, false);
  EXPECT_EQ(model->visibleAttachments().size(), 6);
  EXPECT_EQ(model->overflowCount(), 1);
  model->setStripExpanded(true);
  EXPECT_EQ(model->visibleAttachments().size(), 7);
  EXPECT_EQ(model->overflowCount(), 0);
}

}  // namespace
}  // namespace corvane::composer

namespace corvane::composer {
namespace {

TEST_F(ComposerModelTest, PastedImagesGoToAPrivateCacheFolderThatIsRemovedWithTheComposer) {
  corvane::testing::TempDir cache;
  const char* old = std::getenv("XDG_CACHE_HOME");
  // The value is copied before setenv runs, because setenv may make the pointer from getenv
  // invalid.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  std::filesystem::path pasted;
  {
    auto model = make();
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    EXPECT_EQ(model->addPastedImage(image, true), "OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE");
    EXPECT_EQ(model->addPastedImage(image, false), std::nullopt);
    ASSERT_EQ(model->attachments().size(), 1u);
    pasted = model->attachments()[0]->file();
    EXPECT_TRUE(std::filesystem::exists(pasted));
    // The path is cache/corvane/composer/own folder/file, so two steps up from the file lead to
    // the shared composer folder.
    EXPECT_EQ(pasted.parent_path().parent_path(), cache.path() / "corvane" / "composer");
    // Masking with all leaves the nine permission bits, which must be 0700: the owner may do
    // everything, group and others nothing.
    EXPECT_EQ(std::filesystem::status(pasted.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_TRUE(model->attachments()[0]->isImage());
    store_.finish(pasted.filename().string(), true);
    EXPECT_TRUE(waitFor([&] { return !model->uploadPending() && model->attachments()[0]->dataURI(); }));
  }
  // The file's whole folder must go with the model, not just the picture in it.
  EXPECT_FALSE(std::filesystem::exists(pasted.parent_path()));
  // The environment belongs to the whole process, so the old value is put back for later tests. A
  // variable that was not set is unset again, which differs from setting it to an empty text.
  if (saved) {
    ::setenv("XDG_CACHE_HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("XDG_CACHE_HOME");
  }
}

}  // namespace
}  // namespace corvane::composer
