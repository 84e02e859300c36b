#include <fstream>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "composer/composer_model.h"
#include "composer/tests/composer_fakes.h"
#include "corvane/core/uuid.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::composer {
namespace {

using fakes::waitFor;

class ComposerFilesTest : public ::testing::Test {
 protected:
  std::unique_ptr<ComposerModel> make(std::optional<std::string> chat = "chat-1") {
    return std::make_unique<ComposerModel>(store_, drafts_, std::move(chat), core::Clock::system(), uuids_);
  }
  QUrl file(const std::string& name, const std::string& content = "x") {
    std::ofstream(dir_.path() / name) << content;
    return QUrl::fromLocalFile(QString::fromStdString((dir_.path() / name).string()));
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
  EXPECT_TRUE(model->dropUrls({file("c.txt"), QUrl(QStringLiteral("https://example.org/page")), file("a.pdf"),
                               file("b.png")}));
  EXPECT_EQ(names(*model), (QStringList{"c.txt", "a.pdf", "b.png"}));
  EXPECT_EQ(notices.count(), 0);
  EXPECT_TRUE(waitFor([&] { return store_.waiting() == 3; }));
}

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
  EXPECT_FALSE(model->dropUrls({file("a.txt")}));
  EXPECT_TRUE(model->attachments().empty());
  ASSERT_EQ(notices.count(), 1);
  EXPECT_EQ(notices[0][0].toString(), QString::fromLatin1(c.notice));
  notices.clear();
  EXPECT_FALSE(model->dropUrls({}));  // a drop of nothing usable says the same
  EXPECT_EQ(notices.count(), 1);
}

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
  auto actions = [&] {
    QStringList out;
    for (const auto& item : model->attachmentMenu()) out.append(item.toMap()[QStringLiteral("action")].toString());
    return out;
  };
  EXPECT_EQ(actions(), (QStringList{"uploadFiles", "selectExisting", "processPerFile"}));
  QSignalSpy changed(model.get(), &ComposerModel::filesStateChanged);
  model->attachFiles({QString::fromStdString((dir_.path() / "a.txt").string())});
  EXPECT_GE(changed.count(), 1);
  model->setLocalModel(true);
  EXPECT_EQ(actions(), (QStringList{"uploadFiles", "selectExisting", "manageFiles"}));
}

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
  EXPECT_EQ(sent.attachments[0].string("storagePath"), "uploads/user/f1.pdf");
  EXPECT_EQ(sent.fileNames, (std::vector<std::string>{"f1.pdf", "f2.pdf"}));
  model->removeAttachment(model->attachments()[0]->attachmentId());
  EXPECT_TRUE(store_.discarded().empty());
}

TEST_F(ComposerFilesTest, RepeatDocumentsAreReplacedByTheChoiceAndEmptiedUnderClosedMode) {
  auto model = make();
  QSignalSpy changed(model.get(), &ComposerModel::repeatDocumentsChanged);
  model->repeatDocumentsChosen({record("r1", "A.pdf"), record("r2", "B.pdf"), record("r1", "A.pdf")});
  EXPECT_EQ(model->repeatDocumentList().size(), 3);
  model->removeRepeatDocument(QStringLiteral("r1"));  // duplicates too
  ASSERT_EQ(model->repeatDocumentRecords().size(), 1u);
  EXPECT_EQ(model->repeatDocumentRecords()[0].id, "r2");
  model->setText("per file");
  EXPECT_EQ(model->submission().repeatDocuments, std::vector<std::string>{"r2.pdf"});
  model->setFileUploadAllowed(false);
  model->repeatDocumentsChosen({record("r3", "C.pdf")});
  EXPECT_TRUE(model->repeatDocumentRecords().empty());
  EXPECT_EQ(changed.count(), 3);
}

TEST_F(ComposerFilesTest, PreviewShowsTextInTheAppAndHandsOtherKindsToTheDesktop) {
  auto model = make();
  model->attachFiles({QString::fromStdString((dir_.path() / "notes.txt").string()),
                      QString::fromStdString((dir_.path() / "deck.pptx").string())});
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
  std::filesystem::remove(dir_.path() / "notes.txt");
  model->openAttachment(model->attachments()[0]->attachmentId());  // gone: nothing opens
  EXPECT_TRUE(model->previewFile().isEmpty());
}

}  // namespace
}  // namespace corvane::composer
