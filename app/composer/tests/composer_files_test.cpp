/*
 * Exercises how files get into and out of the composer: drops, pastes, library files, previews and
 * the file picker, with the refusals for offline use and for closed mode. The tests run the real
 * model over fake stores and a temporary directory, and read the result as attachment names,
 * notices and submission contents. Transfers end asynchronously, so a test pumps the event loop
 * with waitFor or a signal spy before it checks their outcome. Tests that fetch or paste pictures,
 * or download a copy, first point XDG_CACHE_HOME at a directory of their own. The picker tests
 * connect a real picker model to the composer over a fake library.
 */
#include <cstdlib>
#include <fstream>

#include <QImage>
#include <QMimeData>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "composer/composer_model.h"
#include "composer/tests/composer_fakes.h"
#include "corvane/core/uuid.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::composer {
namespace {

using fakes::waitFor;

// Shared base of the file, gate, paste and picker tests. Models are locals of the test body, so
// they end before the stores and the directory they work on.
class ComposerFilesTest : public ::testing::Test {
 protected:
  std::unique_ptr<ComposerModel> make(std::optional<std::string> chat = "chat-1") {
    return std::make_unique<ComposerModel>(store_, drafts_, std::move(chat), core::Clock::system(), uuids_);
  }
  QUrl file(const std::string& name, const std::string& content = "x") {
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the URL is handed out.
    std::ofstream(dir_.path() / name) << content;
    return QUrl::fromLocalFile(QString::fromStdString((dir_.path() / name).string()));
  }
  // A picture the composer can read: an unreadable one is refused, and its
  // upload stopped, as soon as its preview has been tried.
  QUrl picture(const std::string& name) {
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString path = QString::fromStdString((dir_.path() / name).string());
    EXPECT_TRUE(image.save(path, "PNG"));
    return QUrl::fromLocalFile(path);
  }
  static QStringList names(const ComposerModel& model) {
    QStringList out;
    for (auto* attachment : model.attachments()) out.append(attachment->name());
    return out;
  }
  corvane::testing::TempDir dir_;
  fakes::FakeAttachmentStore store_;
  fakes::FakeDraftStore drafts_;
  core::SequenceUuidSource uuids_;
};

TEST_F(ComposerFilesTest, ThreeDroppedFilesBecomeThreeChipsInTheDropsOrderAndLinksAreIgnored) {
  auto model = make();
  QSignalSpy notices(model.get(), &ComposerModel::noticeRequested);
  // A braced list is evaluated from left to right, so the files are also created in the order the
  // names are expected in. The web link is skipped without a notice.
  EXPECT_TRUE(model->dropUrls({file("c.txt"), QUrl(QStringLiteral("https://example.org/page")), file("a.pdf"),
                               picture("b.png")}));
  EXPECT_EQ(names(*model), (QStringList{"c.txt", "a.pdf", "b.png"}));
  EXPECT_EQ(notices.count(), 0);
  // Nothing calls finish(), so the three uploads are still blocked when the model goes and can end
  // only through their stop tokens.
  EXPECT_TRUE(waitFor([&] { return store_.waiting() == 3; }));
}

// One refused drop: the state of the composer and the notice it must give. The name becomes the
// test's suffix, so it has to be unique and made of letters, digits or underscores.
struct GateCase {
  const char* name;
  std::optional<std::string> chat;
  bool offline;
  bool uploadAllowed;
  const char* notice;
};

class ComposerGateTest : public ComposerFilesTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(ComposerGateTest, ARefusedDropAddsNothingAndSaysWhy) {
  const auto& c = GetParam();
  auto model = make(c.chat);
  model->setOffline(c.offline);
  model->setFileUploadAllowed(c.uploadAllowed);
  QSignalSpy notices(model.get(), &ComposerModel::noticeRequested);
  // The file exists and can be read, so only the gate can be the reason for the refusal.
  EXPECT_FALSE(model->dropUrls({file("a.txt")}));
  EXPECT_TRUE(model->attachments().empty());
  ASSERT_EQ(notices.count(), 1);
  EXPECT_EQ(notices[0][0].toString(), QString::fromLatin1(c.notice));
  notices.clear();
  EXPECT_FALSE(model->dropUrls({}));  // a drop of nothing usable says the same
  EXPECT_EQ(notices.count(), 1);
}

// The first case has the offline flag off, so the chat id alone causes the refusal. The last case
// has both reasons at once and expects the closed mode notice, so that check goes before the
// offline one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComposerGateTest,
    ::testing::Values(GateCase{"offlineChat", "offline-42", false, true, "OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE"},
                      GateCase{"offlineWindow", "chat-1", true, true, "OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE"},
                      GateCase{"closedMode", "chat-1", false, false, "CHAT.INPUT.PASTE_FILES_NOT_ALLOWED"},
                      GateCase{"closedModeOffline", "offline-1", true, false, "CHAT.INPUT.PASTE_FILES_NOT_ALLOWED"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ComposerFilesTest, DroppedFoldersAndUnreadableFilesAreRefusedTheReadableOnesStillCome) {
  auto model = make();
  std::filesystem::create_directory(dir_.path() / "folder");
  QSignalSpy notices(model.get(), &ComposerModel::noticeRequested);
  // The path gone.txt is never created. The result is still true because one file of the three was
  // taken, and the two notices come in the order of the refused entries.
  EXPECT_TRUE(model->dropUrls({QUrl::fromLocalFile(QString::fromStdString((dir_.path() / "folder").string())),
                               QUrl::fromLocalFile(QString::fromStdString((dir_.path() / "gone.txt").string())),
                               file("kept.txt")}));
  EXPECT_EQ(names(*model), QStringList{"kept.txt"});
  ASSERT_EQ(notices.count(), 2);
  EXPECT_EQ(notices[0][0].toString(), QStringLiteral("CHAT.INPUT.DROP_FOLDER_REFUSED"));
  EXPECT_EQ(notices[1][0].toString(), QStringLiteral("FILE.UNAVAILABLE"));
}

TEST_F(ComposerFilesTest, MenuOffersManageFilesOnlyWithAttachmentsAndNoPerFileForALocalModel) {
  auto model = make();
  // Reads the menu afresh at each call, so the same lambda shows the state before and after the
  // changes.
  auto actions = [&] {
    QStringList out;
    for (const auto& item : model->attachmentMenu()) out.append(item.toMap()[QStringLiteral("action")].toString());
    return out;
  };
  EXPECT_EQ(actions(), (QStringList{"uploadFiles", "selectExisting", "processPerFile"}));
  QSignalSpy changed(model.get(), &ComposerModel::filesStateChanged);
  // No a.txt is written: the path is attached without its file, and that is enough for manageFiles
  // to appear below.
  model->attachFiles({QString::fromStdString((dir_.path() / "a.txt").string())});
  EXPECT_GE(changed.count(), 1);
  model->setLocalModel(true);
  EXPECT_EQ(actions(), (QStringList{"uploadFiles", "selectExisting", "manageFiles"}));
}

// Builds a library entry whose stored file name comes from the id: f1 with the name Plan.pdf is
// stored as f1.pdf. The type is a PDF whatever the name says, so a test that wants a picture sets
// isImage itself.
CloudFileRecord record(std::string id, std::string name) {
  CloudFileRecord r;
  r.id = std::move(id);
  r.file = r.id + ".pdf";
  r.name = std::move(name);
  r.folder = "uploads/user/";
  r.contentType = "application/pdf";
  return r;
}

TEST_F(ComposerFilesTest, ExistingFilesAreAttachedOnceAndRemovingOneLeavesTheLibraryAlone) {
  auto model = make();
  model->addExistingFiles({record("f1", "Plan.pdf"), record("f2", "Budget.pdf")});
  model->addExistingFiles({record("f1", "Plan.pdf")});
  ASSERT_EQ(names(*model), (QStringList{"Plan.pdf", "Budget.pdf"}));
  EXPECT_TRUE(model->canSend() == false);  // attachments alone are nothing to send
  model->setText("summarise");
  const auto sent = model->submission();
  ASSERT_EQ(sent.attachments.size(), 2u);
  // The folder and the stored name are joined here, uploads/user/ and f1.pdf; the display name
  // Plan.pdf plays no part in it.
  EXPECT_EQ(sent.attachments[0].string("storagePath"), "uploads/user/f1.pdf");
  EXPECT_EQ(sent.fileNames, (std::vector<std::string>{"f1.pdf", "f2.pdf"}));
  // The file was in the library before the composer attached it, so taking its chip away must not
  // reach discard().
  model->removeAttachment(model->attachments()[0]->attachmentId());
  EXPECT_TRUE(store_.discarded().empty());
}

TEST_F(ComposerFilesTest, ExistingImagesGetTheirDataUriFromAFetchedCopyAndAFailedFetchIsSilent) {
  // Declared outside the inner block, so the model is gone before the variable is unset and the
  // directory is removed.
  corvane::testing::TempDir cache;
  ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  {
    auto model = make();
    auto image = record("img", "Photo.png");
    image.isImage = true;
    model->addExistingFiles({image});
    ASSERT_EQ(model->attachments().size(), 1u);
    EXPECT_TRUE(model->attachments()[0]->pending());
    EXPECT_FALSE(model->canSend());
    // The fake writes a PNG for a picture, while the data URI checked below is a JPEG, so the
    // model has encoded the fetched picture anew by the time this wait ends.
    EXPECT_TRUE(waitFor([&] { return !model->uploadPending(); }));
    EXPECT_EQ(model->attachments()[0]->uploaded()->id, "img");
    ASSERT_TRUE(model->attachments()[0]->dataURI());
    EXPECT_TRUE(model->attachments()[0]->dataURI()->starts_with("data:image/jpeg;base64,"));
    ASSERT_TRUE(model->attachments()[0]->localFile());
    EXPECT_TRUE(std::filesystem::exists(*model->attachments()[0]->localFile()));
    // Switched on only after the first picture has arrived, so just the fetch for p1 fails.
    store_.downloadFails = true;
    UploadRecord pending;
    pending.id = "p1";
    pending.fileName = "p1.jpg";
    pending.storagePath = "uploads/u/";
    pending.isImage = true;
    // Both entries carry the id p1. The first one wins, so the label stays Holiday.jpg and the
    // second is dropped.
    model->addPendingFiles({{pending, "Holiday.jpg"}, {pending, "again"}});
    ASSERT_EQ(model->attachments().size(), 2u);  // the same file once
    EXPECT_EQ(model->attachments()[1]->name(), QStringLiteral("Holiday.jpg"));
    EXPECT_FALSE(model->attachments()[1]->pending());  // complete at once, the picture follows
    // The fake counts a download before it throws, so 2 means that the failing fetch has begun,
    // not that the model has dealt with it. The checks below hold in both cases, since there is no
    // picture without a fetched copy.
    EXPECT_TRUE(waitFor([&] { return store_.downloads == 2; }));
    model->setText("look");
    const auto sent = model->submission();
    ASSERT_EQ(sent.attachments.size(), 2u);
    EXPECT_EQ(sent.attachments[1].string("label"), "Holiday.jpg");
    ASSERT_EQ(sent.images.size(), 1u);  // the pending picture failed to come: an attachment only
    EXPECT_EQ(sent.images[0].name, "Photo.png");
    model->removeAttachment(model->attachments()[0]->attachmentId());
    // After the first removal the second attachment has moved to index 0, so the same call removes
    // that one.
    model->removeAttachment(model->attachments()[0]->attachmentId());
    EXPECT_TRUE(store_.discarded().empty());  // neither was this composer's upload
  }
  ::unsetenv("XDG_CACHE_HOME");
}

TEST_F(ComposerFilesTest, RepeatDocumentsAreReplacedByTheChoiceAndEmptiedUnderClosedMode) {
  auto model = make();
  QSignalSpy changed(model.get(), &ComposerModel::repeatDocumentsChanged);
  // The choice is kept as given, with r1 in it twice; unlike attachments, repeat documents are not
  // reduced to one per file.
  model->repeatDocumentsChosen({record("r1", "A.pdf"), record("r2", "B.pdf"), record("r1", "A.pdf")});
  EXPECT_EQ(model->repeatDocumentList().size(), 3);
  model->removeRepeatDocument(QStringLiteral("r1"));  // duplicates too
  ASSERT_EQ(model->repeatDocumentRecords().size(), 1u);
  EXPECT_EQ(model->repeatDocumentRecords()[0].id, "r2");
  model->setText("per file");
  // The submission carries the stored name r2.pdf, not the display name B.pdf.
  EXPECT_EQ(model->submission().repeatDocuments, std::vector<std::string>{"r2.pdf"});
  model->setFileUploadAllowed(false);
  // In closed mode a new choice is not just ignored: r2, chosen earlier, has gone as well.
  model->repeatDocumentsChosen({record("r3", "C.pdf")});
  EXPECT_TRUE(model->repeatDocumentRecords().empty());
  // One signal each for the first choice, the removal of both r1 entries and the emptying.
  EXPECT_EQ(changed.count(), 3);
}

TEST_F(ComposerFilesTest, PreviewShowsTextInTheAppAndHandsOtherKindsToTheDesktop) {
  auto model = make();
  model->attachFiles({QString::fromStdString((dir_.path() / "notes.txt").string()),
                      QString::fromStdString((dir_.path() / "deck.pptx").string())});
  // Written only after attaching, yet the preview shows this text: the file is read when it is
  // opened, not when it is attached.
  std::ofstream(dir_.path() / "notes.txt") << "first line";
  std::ofstream(dir_.path() / "deck.pptx") << "pk";
  QSignalSpy external(model.get(), &ComposerModel::openExternallyRequested);
  model->openAttachment(model->attachments()[0]->attachmentId());
  EXPECT_EQ(model->previewKindText(), QStringLiteral("text"));
  EXPECT_EQ(model->previewText(), QStringLiteral("first line"));
  model->closePreview();
  EXPECT_TRUE(model->previewFile().isEmpty());
  model->openAttachment(model->attachments()[1]->attachmentId());
  EXPECT_TRUE(model->previewFile().isEmpty());
  ASSERT_EQ(external.count(), 1);
  EXPECT_EQ(external[0][0].toUrl().fileName(), QStringLiteral("deck.pptx"));
  // The upload of this file was never finished, so there is no stored copy that could be fetched
  // in its place.
  std::filesystem::remove(dir_.path() / "notes.txt");
  model->openAttachment(model->attachments()[0]->attachmentId());  // gone: nothing opens
  EXPECT_TRUE(model->previewFile().isEmpty());
}

TEST_F(ComposerFilesTest, AStoredFileWhoseLocalCopyIsGoneIsDownloadedOnceIntoThePrivateCache) {
  corvane::testing::TempDir cache;
  const char* old = std::getenv("XDG_CACHE_HOME");
  // The value is copied before setenv runs, because the pointer from getenv may not survive a
  // change of the environment. An unset variable is kept apart from an empty one, so that the end
  // of the test can restore either.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  {
    auto model = make();
    model->addExistingFiles({record("f1", "Plan.pdf")});
    store_.downloadFails = true;
    model->openAttachment(model->attachments()[0]->attachmentId());
    EXPECT_TRUE(waitFor([&] { return store_.downloads == 1; }));
    store_.downloadFails = false;
    // Made after the failed attempt, so the wait can only end on a preview that the second click
    // brings.
    QSignalSpy shown(model.get(), &ComposerModel::previewChanged);
    model->openAttachment(model->attachments()[0]->attachmentId());  // a later click tries again
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_EQ(store_.downloads, 2);
    EXPECT_EQ(model->previewKindText(), QStringLiteral("pdf"));
    const std::filesystem::path copy = model->previewFile().toStdString();
    EXPECT_EQ(copy.filename(), "f1.pdf");
    // The copy lies one folder below the composer's cache, as in corvane/composer/<folder>/f1.pdf,
    // so two steps up lead to the composer directory.
    EXPECT_EQ(copy.parent_path().parent_path(), cache.path() / "corvane" / "composer");
    model->closePreview();
    model->openAttachment(model->attachments()[0]->attachmentId());  // the copy opens at once
    // The count stays at 2, one failed and one successful download: closing the preview leaves the
    // copy in place for the next click.
    EXPECT_EQ(store_.downloads, 2);
    EXPECT_EQ(model->previewFile().toStdString(), copy.string());
  }
  if (saved) {
    ::setenv("XDG_CACHE_HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("XDG_CACHE_HOME");
  }
}

// One clipboard content with the state it is pasted in. The field handled is the expected result
// of paste(): a refused paste counts as handled, with a notice and nothing attached, while text
// gives false and no notice.
struct PasteCase {
  const char* name;
  bool offline;
  bool uploadAllowed;
  bool files;
  bool image;
  bool text;
  bool handled;
  int attached;
  const char* notice;  // "" for none
};

class ComposerPasteTest : public ComposerFilesTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(ComposerPasteTest, PasteRules) {
  const auto& c = GetParam();
  corvane::testing::TempDir cache;
  ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  auto model = make();
  model->setOffline(c.offline);
  model->setFileUploadAllowed(c.uploadAllowed);
  QMimeData data;
  if (c.files) data.setUrls({file("one.txt"), file("two.txt")});
  if (c.image) {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    data.setImageData(picture);
  }
  if (c.text) data.setText(QStringLiteral("some words"));
  QSignalSpy notices(model.get(), &ComposerModel::noticeRequested);
  EXPECT_EQ(model->paste(data), c.handled);
  EXPECT_EQ(static_cast<int>(model->attachments().size()), c.attached);
  if (std::string(c.notice).empty()) {
    EXPECT_EQ(notices.count(), 0);
  } else {
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices[0][0].toString(), QString::fromLatin1(c.notice));
  }
  // The model must go before the variable is unset and before the cache directory is removed at
  // the end of the test.
  model.reset();
  ::unsetenv("XDG_CACHE_HOME");
}

// The mixed cases fix the order of precedence. Files with an image attach the 2 files and not 3
// items, and an image with text attaches nothing, because it counts as text. Plain text gets no
// notice even when offline, so the gate applies to files and images alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComposerPasteTest,
    ::testing::Values(
        PasteCase{"plainText", false, true, false, false, true, false, 0, ""},
        PasteCase{"offlineFiles", true, true, true, false, false, true, 0, "OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE"},
        PasteCase{"offlinePlainText", true, true, false, false, true, false, 0, ""},
        PasteCase{"closedModeImage", false, false, false, true, false, true, 0, "CHAT.INPUT.PASTE_FILES_NOT_ALLOWED"},
        PasteCase{"twoFiles", false, true, true, false, false, true, 2, ""},
        PasteCase{"filesWinOverAnImage", false, true, true, true, false, true, 2, ""},
        PasteCase{"anImage", false, true, false, true, false, true, 1, ""},
        PasteCase{"imageWithTextIsText", false, true, false, true, true, false, 0, ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ComposerFilesTest, APendingUploadHoldsPastesBackButAFailedOneDoesNot) {
  auto model = make();
  model->attachFiles({QString::fromStdString((dir_.path() / "a.txt").string())});
  QMimeData data;
  data.setUrls({file("b.txt")});
  QSignalSpy notices(model.get(), &ComposerModel::noticeRequested);
  // The paste is handled, so it returns true, but the upload of a.txt is still blocked in the fake
  // and nothing is attached.
  EXPECT_TRUE(model->paste(data));
  ASSERT_EQ(notices.count(), 1);
  EXPECT_EQ(notices[0][0].toString(), QStringLiteral("CHAT.INPUT.PASTE_WAIT_FOR_UPLOAD"));
  EXPECT_EQ(model->attachments().size(), 1u);
  store_.finish("a.txt", false);
  EXPECT_TRUE(waitFor([&] { return !model->uploadPending(); }));
  EXPECT_TRUE(model->paste(data));
  // The failed attachment stays in the list, so b.txt makes two. Of the two files pasted over,
  // only the one still uploading held the paste back.
  EXPECT_EQ(model->attachments().size(), 2u);
}

}  // namespace
}  // namespace corvane::composer

#include "composer/cloud_file_picker_model.h"
#include "composer/composer_texts.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::composer {
namespace {

// A library whose list the test sets, answered as the database's documents
// of the asked type; it can fail like an unreachable one.
class FakeLibrary : public CloudFileLibrary {
 public:
  // Runs under the mutex because a load may happen off the test's thread. With fail set it throws
  // in place of returning an empty list, which lets the picker tell a failure from an empty
  // library.
  std::vector<CloudFileDocument> documents(const CloudFileQuery& query, std::stop_token) override {
    std::lock_guard lock(mutex);
    if (fail) throw Error("unreachable");
    using backend::DocumentValue;
    std::vector<CloudFileDocument> out;
    for (const auto& r : list) {
      // The type follows from isImage alone, so each record answers exactly one of the two types.
      // With a, img and b in the list, a query for documents returns a and b, in list order.
      const std::string type(r.isImage ? kImagesType : kDocumentsType);
      if (type != query.type) continue;
      // The record is taken apart into raw fields, so the picker has to read them back as it would
      // a database document.
      out.push_back({r.id,
                     {{"file", DocumentValue(r.file)},
                      {"originalFileName", DocumentValue(r.name)},
                      {"storagePath", DocumentValue(r.folder)},
                      {"contentType", DocumentValue(r.contentType)},
                      {"type", DocumentValue(type)},
                      {"isGegenereerd", DocumentValue(r.generated)}}});
    }
    return out;
  }
  std::mutex mutex;
  std::vector<CloudFileRecord> list;
  bool fail = false;
};

class CloudPickerTest : public ComposerFilesTest {
 protected:
  // Builds the chain from the bottom up: settings and catalogs feed the localisation, which feeds
  // the texts, which the picker needs together with the library. The base class has no files in
  // place yet; the directory is used here only for the settings path.
  void SetUp() override {
    settings_ = std::make_unique<foundation::SettingsStore>(dir_.path() / "settings.json");
    catalogs_ = std::make_unique<foundation::TranslationCatalogs>(CORVANE_TEST_RESOURCES_DIR, "Corvane");
    l10n_ = std::make_unique<foundation::L10n>(*settings_, *catalogs_);
    texts_ = std::make_unique<ComposerTexts>(*l10n_);
    auto image = record("img", "Photo.png");
    image.isImage = true;
    library_.list = {record("a", "A.pdf"), image, record("b", "B.pdf")};
    picker_ = std::make_unique<CloudFilePickerModel>(library_, *texts_);
  }
  // Returns at once when nothing is loading, so it says something only right after a call that
  // starts a load. False means that the load did not end in time.
  bool loaded() { return waitFor([&] { return !picker_->loading(); }); }
  // Declared in the order they are built, and so destroyed in reverse: the picker goes first,
  // before the texts and the library it was given.
  std::unique_ptr<foundation::SettingsStore> settings_;
  std::unique_ptr<foundation::TranslationCatalogs> catalogs_;
  std::unique_ptr<foundation::L10n> l10n_;
  std::unique_ptr<ComposerTexts> texts_;
  FakeLibrary library_;
  std::unique_ptr<CloudFilePickerModel> picker_;
};

TEST_F(CloudPickerTest, ExistingFilesAreAttachedAndTheFlagFallsBackWhenTheSheetCloses) {
  auto model = make();
  model->setFilePicker(picker_.get());
  model->setShowsFilePicker(true);
  EXPECT_TRUE(picker_->shown());
  ASSERT_TRUE(loaded());
  EXPECT_EQ(picker_->rows().size(), 2);  // the documents
  // The pair of toggles leaves img unselected whether an unlisted id is ignored or switched on and
  // off again, so the single toggle further down is what selects it.
  picker_->toggle(QStringLiteral("img"));  // not loaded in this category: not returned
  picker_->toggle(QStringLiteral("img"));
  picker_->toggle(QStringLiteral("b"));
  // The choice of b has to survive this switch, although b is not among the rows of the new
  // category.
  picker_->setCategory(CloudFilePickerModel::Category::uploaded);
  ASSERT_TRUE(loaded());
  ASSERT_EQ(picker_->rows().size(), 1);  // the uploaded picture
  picker_->toggle(QStringLiteral("img"));
  picker_->confirm();
  EXPECT_FALSE(picker_->shown());
  // Confirming closes the picker itself, and the composer's own flag must follow without a call to
  // setShowsFilePicker(false).
  EXPECT_FALSE(model->showsFilePicker());
  EXPECT_EQ(names(*model), (QStringList{"B.pdf", "Photo.png"}));  // by name, across both categories
}

TEST_F(CloudPickerTest, RepeatPickerOffersDocumentsShowsTheCurrentChoiceAndConfirmingNoneEmptiesIt) {
  auto model = make();
  model->setFilePicker(picker_.get());
  model->repeatDocumentsChosen({record("a", "A.pdf")});
  model->setShowsRepeatPicker(true);
  ASSERT_TRUE(loaded());
  ASSERT_EQ(picker_->rows().size(), 2);  // no pictures
  EXPECT_TRUE(picker_->rows()[0].toMap()[QStringLiteral("checked")].toBool());
  EXPECT_EQ(picker_->title(), QString::fromStdString(l10n_->text("CHAT.PROCESS_PER_FILE")));
  // Row a was ticked from the current choice, so this toggle clears it. Confirming then replaces
  // the old choice with an empty one, where the file picker would add to the attachments.
  picker_->toggle(QStringLiteral("a"));
  picker_->confirm();
  EXPECT_TRUE(model->repeatDocumentRecords().empty());
  EXPECT_FALSE(model->showsRepeatPicker());
}

TEST_F(CloudPickerTest, AnUnreadableLibraryShowsTheFailureAndCancelChangesNothing) {
  // Set before the picker opens, because opening it starts the load that has to fail.
  library_.fail = true;
  auto model = make();
  model->setFilePicker(picker_.get());
  model->setShowsFilePicker(true);
  // Loading ends on a failure as well, so failed() and not loaded() tells how it went.
  ASSERT_TRUE(loaded());
  EXPECT_TRUE(picker_->failed());
  EXPECT_TRUE(picker_->rows().isEmpty());
  picker_->cancel();
  EXPECT_FALSE(model->showsFilePicker());
  EXPECT_TRUE(model->attachments().empty());
}

TEST_F(CloudPickerTest, ClosedModeAddsNothingFromThePicker) {
  auto model = make();
  model->setFilePicker(picker_.get());
  model->setShowsFilePicker(true);
  ASSERT_TRUE(loaded());
  // Closed mode starts while the picker is open with its rows loaded, so the permission has to be
  // checked on confirming and not just on opening.
  model->setFileUploadAllowed(false);
  picker_->toggle(QStringLiteral("a"));
  picker_->confirm();
  EXPECT_TRUE(model->attachments().empty());
}

}  // namespace
}  // namespace corvane::composer
