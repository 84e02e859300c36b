// The agreement page's model with scripted bookkeeping calls: the form read
// once, the stored documents each time, previews as temporary PDFs removed
// with the page, sign-and-save, the import of a PDF made elsewhere, opening
// a stored attachment and the start date's sheet; the calls in the
// administration's operation frame (one at a time, the access guard after
// each, its messages).
#include "admin/agreements/agreement_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "admin/agreements/agreement_documents.h"
#include "admin/model/native_admin_model.h"
#include "admin_fixture.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::app::admin::agreements {
namespace {

using core::JSONValue;
using foundation::FileFailure;
using foundation::FileFailureCode;

const char* kStoredForm = R"({"title": "Verwerkersovereenkomst", "pages": [{"elements": [
  {"type": "html", "name": "intro", "html": "<p>Voor {organisatie}</p>"},
  {"type": "text", "name": "organisatie", "title": {"nl": "Organisatie", "en": "Organisation"}, "isRequired": true},
  {"type": "text", "name": "ingangsdatum", "title": "Ingangsdatum", "inputType": "date"},
  {"type": "checkbox", "name": "vink"},
  {"type": "image", "name": "logo", "imageLink": "https://example.org/logo.png"},
  {"type": "signaturepad", "name": "handtekening", "title": "Handtekening"}]}]})";

QByteArray signaturePng() {
  QImage image(300, 160, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter(&image).drawLine(10, 80, 290, 80);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class AgreementModelTest : public testing::AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    admin = makeModel();
    writeFile(temp.path() / "Agreement.json", kStoredForm);
    std::filesystem::create_directories(temp.path() / "previews");
  }

  static void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }

  std::unique_ptr<AgreementModel> makePage(const std::string& form = "Agreement.json", bool ownPreviewFolder = true) {
    AgreementModel::Services services;
    services.documents = [this](std::stop_token) {
      std::lock_guard lock(mutex);
      ++listed;
      if (failList) throw FileFailure(FileFailureCode::unavailable, "scripted");
      return stored;
    };
    services.upload = [this](const core::Bytes& pdf, std::stop_token) {
      // As the tenant model: only PDFs of the allowed size.
      if (!isAgreementPdf(core::ByteView(pdf))) throw FileFailure(FileFailureCode::unavailable, "no PDF");
      if (duringUpload) duringUpload();
      std::lock_guard lock(mutex);
      uploads.push_back(pdf);
      stored.push_back({"doc-" + std::to_string(uploads.size()),
                        JSONValue::object({{"reference", "Verwerkersovereenkomst - De Linde"},
                                           {"attachments", JSONValue::array({JSONValue::object(
                                                               {{"id", "att-1"}, {"filename", "verwerkersovereenkomst.pdf"}})})}})});
      if (failListAfterUpload) failList = true;
    };
    services.download = [this](const std::string& document, const std::string& attachment, std::stop_token) {
      std::lock_guard lock(mutex);
      downloads.push_back(document + "/" + attachment);
      return core::toBytes("%PDF-1.4 stored");
    };
    services.admin = admin.get();
    services.definitionFile = QString::fromStdString((temp.path() / form).string());
    if (ownPreviewFolder) services.previewFolder = QString::fromStdString((temp.path() / "previews").string());
    services.showFile = [this](const QString& file) { shownFiles.push_back(file); };
    services.today = [] { return QDate(2024, 2, 20); };
    return std::make_unique<AgreementModel>(std::move(services));
  }

  static void settle(AgreementModel& model) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 10000));
  }
  // Fills the required answer and signs.
  static void fillIn(AgreementModel& model) {
    model.setAnswer(1, "De Linde & Co");
    model.setSignature(signaturePng(), true);
  }

  // The failure message of a file or document that cannot be had, as the
  // administration texts give it.
  QString unavailableText() const { return QString::fromStdString(admin->adminText("FILE.UNAVAILABLE")); }

  corvane::testing::TempDir temp;
  std::unique_ptr<NativeAdminModel> admin;
  std::mutex mutex;
  std::vector<AgreementDocument> stored;
  std::vector<core::Bytes> uploads;
  std::vector<std::string> downloads;
  int listed = 0;
  bool failList = false;
  bool failListAfterUpload = false;
  std::function<void()> duringUpload;
  QStringList shownFiles;
};

TEST_P(AgreementModelTest, TheFormIsReadOnceAndTheDocumentsEachTime) {
  {
    std::lock_guard lock(mutex);
    stored.push_back({"d1", JSONValue::object({{"document_attachments", JSONValue::array({JSONValue::object({{"id", "a"}})})}})});
  }
  auto model = makePage();
  model->load();
  settle(*model);
  EXPECT_EQ(model->error(), "");
  const auto rows = model->rows();
  ASSERT_EQ(rows.size(), 6);
  const QStringList kinds{"html", "field", "date", "", "", "signature"};
  for (int i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].toMap().value("kind").toString(), kinds[i]) << i;
  EXPECT_EQ(rows[1].toMap().value("label"), "Organisatie");
  const auto documents = model->documents();
  ASSERT_EQ(documents.size(), 1);
  EXPECT_EQ(documents[0].toMap().value("title"), "d1");
  EXPECT_EQ(documents[0].toMap().value("attachments").toList().at(0).toMap().value("label"), "PDF");

  // Shown again: the form stays as read, the documents come again.
  std::filesystem::remove(temp.path() / "Agreement.json");
  model->load();
  settle(*model);
  EXPECT_EQ(model->error(), "");
  EXPECT_EQ(model->rows().size(), 6);
  EXPECT_EQ(listed, 2);
  // A checkbox makes the form impossible to complete.
  fillIn(*model);
  EXPECT_FALSE(model->canPreview());
}

TEST_P(AgreementModelTest, WithoutItsFormThePageShowsTheErrorAndOffersNothingToSign) {
  auto model = makePage("missing.json");
  model->load();
  settle(*model);
  EXPECT_EQ(model->error(), unavailableText());
  EXPECT_TRUE(model->rows().isEmpty());
  EXPECT_TRUE(model->documents().isEmpty());
  EXPECT_EQ(listed, 0);
  EXPECT_FALSE(model->canPreview());
  EXPECT_FALSE(model->canSignAndSave());
  // The list failing leaves the documents empty with the message.
  writeFile(temp.path() / "missing.json", "[1, 2]");
  failList = true;
  model->load();
  settle(*model);
  EXPECT_EQ(model->error(), unavailableText());
  EXPECT_TRUE(model->documents().isEmpty());
}

class AgreementFormModelTest : public AgreementModelTest {
 protected:
  void SetUp() override {
    AgreementModelTest::SetUp();
    std::string form = kStoredForm;
    // Without the checkbox and the picture the form can be completed.
    const auto cut = [&](const std::string& part) { form.erase(form.find(part), part.size()); };
    cut(R"({"type": "checkbox", "name": "vink"},)");
    cut(R"({"type": "image", "name": "logo", "imageLink": "https://example.org/logo.png"},)");
    writeFile(temp.path() / "Agreement.json", form);
    model = makePage();
    model->load();
    settle(*model);
  }
  std::unique_ptr<AgreementModel> model;
};

TEST_P(AgreementFormModelTest, AnswersFillTheTextBlocksEscaped) {
  EXPECT_FALSE(model->canPreview());
  model->setAnswer(1, "Jansen <b>&</b>");
  EXPECT_EQ(model->answer(1), "Jansen <b>&</b>");
  EXPECT_NE(model->html(0).indexOf("Voor Jansen &lt;b&gt;&amp;&lt;/b&gt;"), -1) << model->html(0).toStdString();
  EXPECT_TRUE(model->html(0).contains("<style>"));
  // A signature needs a line: a tap alone is none.
  model->setSignature(signaturePng(), false);
  EXPECT_FALSE(model->hasSignature());
  model->setSignature(signaturePng(), true);
  EXPECT_TRUE(model->canPreview());
  EXPECT_TRUE(model->canSignAndSave());
  model->setSignature(QByteArray(), false);
  EXPECT_FALSE(model->canPreview());
}

TEST_P(AgreementFormModelTest, PreviewsAreTemporaryPdfsRemovedWithThePage) {
  fillIn(*model);
  model->preview();
  settle(*model);
  model->preview();
  settle(*model);
  EXPECT_EQ(model->error(), "");
  ASSERT_EQ(shownFiles.size(), 2);
  EXPECT_NE(shownFiles[0], shownFiles[1]);
  for (const QString& file : shownFiles) {
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << file.toStdString();
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
    EXPECT_EQ(pdf.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
  }
  EXPECT_TRUE(uploads.empty());
  model.reset();
  for (const QString& file : shownFiles) EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
}

TEST_P(AgreementFormModelTest, SignAndSaveStoresThePdfOnceUntilSomethingChanges) {
  fillIn(*model);
  model->signAndSave();
  settle(*model);
  EXPECT_EQ(model->error(), "");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(std::string(uploads[0].begin(), uploads[0].begin() + 5), "%PDF-");
  EXPECT_TRUE(model->saved());
  EXPECT_FALSE(model->canSignAndSave());
  EXPECT_TRUE(model->canPreview());
  EXPECT_EQ(model->documents().size(), 1);
  // One changed answer makes it savable again.
  model->setAnswer(1, "De Linde");
  EXPECT_FALSE(model->saved());
  EXPECT_TRUE(model->canSignAndSave());
  // Stored, but the list does not come back: both show.
  failListAfterUpload = true;
  model->signAndSave();
  settle(*model);
  EXPECT_EQ(uploads.size(), 2u);
  EXPECT_TRUE(model->saved());
  EXPECT_EQ(model->error(), unavailableText());
  EXPECT_EQ(model->documents().size(), 1);  // the list as it was
  EXPECT_FALSE(model->canSignAndSave());
  // A new stroke makes it savable again.
  QByteArray other = signaturePng();
  other.append('x');
  model->setSignature(other, true);
  EXPECT_FALSE(model->saved());
}

TEST_P(AgreementFormModelTest, ImportedFilesAreCheckedBeforeTheyGoOut) {
  const auto write = [&](const char* name, const std::string& content) {
    writeFile(temp.path() / name, content);
    return QUrl::fromLocalFile(QString::fromStdString((temp.path() / name).string()));
  };
  const struct {
    const char* name;
    std::string content;
    bool uploaded;
  } cases[] = {
      {"empty.pdf", "", false},
      {"too-large.pdf", "%PDF-" + std::string(kMaxAgreementPdfBytes - 4, 'x'), false},
      {"not-a-pdf.pdf", "PK\x03\x04 a zip", false},
      {"largest.pdf", "%PDF-" + std::string(kMaxAgreementPdfBytes - 5, 'x'), true},
  };
  for (const auto& c : cases) {
    const std::size_t before = uploads.size();
    model->importFile(write(c.name, c.content));
    settle(*model);
    EXPECT_EQ(uploads.size() - before, c.uploaded ? 1u : 0u) << c.name;
    EXPECT_EQ(model->error(), c.uploaded ? QString() : unavailableText()) << c.name;
    EXPECT_EQ(model->saved(), c.uploaded) << c.name;
  }
  EXPECT_EQ(uploads.back().size(), kMaxAgreementPdfBytes);
  model->importFile(QUrl::fromLocalFile(QString::fromStdString((temp.path() / "gone.pdf").string())));
  settle(*model);
  EXPECT_EQ(model->error(), unavailableText());
  EXPECT_TRUE(model->saved());  // left as it was
}

TEST_P(AgreementFormModelTest, AStoredAttachmentOpensAsATemporaryPdf) {
  {
    std::lock_guard lock(mutex);
    stored.push_back({"d1", JSONValue::parse(R"({"attachments": [{"filename": "zonder-id.pdf"}, {"id": "a2"}]})")});
  }
  model->load();
  settle(*model);
  model->openAttachment(0, 0);  // no id: nothing
  EXPECT_FALSE(model->busy());
  model->openAttachment(0, 1);
  settle(*model);
  ASSERT_EQ(downloads, std::vector<std::string>{"d1/a2"});
  ASSERT_EQ(shownFiles.size(), 1);
  EXPECT_TRUE(model->localFiles() == shownFiles);
}

// As the application makes it (no folder named): the preview is a 0600 file
// in the user's private temporary folder, not the shared /tmp, gone with
// the page.
TEST_P(AgreementFormModelTest, APreviewGoesToTheUsersPrivateTemporaryFolder) {
  std::optional<std::string> saved;
  if (const char* old = std::getenv("XDG_CACHE_HOME")) saved = old;
  ::setenv("XDG_CACHE_HOME", (temp.path() / "cache").c_str(), 1);
  {
    std::lock_guard lock(mutex);
    stored.push_back({"d1", JSONValue::parse(R"({"attachments": [{"id": "a2"}]})")});
  }
  auto page = makePage("Agreement.json", false);
  page->load();
  settle(*page);
  page->openAttachment(0, 0);
  settle(*page);
  ASSERT_EQ(shownFiles.size(), 1);
  const std::filesystem::path shown = shownFiles[0].toStdString();
  EXPECT_EQ(shown.parent_path(), temp.path() / "cache" / "corvane" / "temporary");
  EXPECT_EQ(std::filesystem::status(shown).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  page.reset();
  EXPECT_FALSE(std::filesystem::exists(shown));
  if (saved) {
    ::setenv("XDG_CACHE_HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("XDG_CACHE_HOME");
  }
}

TEST_P(AgreementFormModelTest, TheDateSheetStoresTheStartDate) {
  EXPECT_EQ(model->dateLabel(2), "Ingangsdatum: ");
  model->chooseStartDate();
  EXPECT_TRUE(model->choosingDate());
  EXPECT_EQ(model->shownMonth(), 1);  // February, the month of today
  model->moveMonth(1);
  EXPECT_EQ(model->shownMonth(), 2);
  model->pickDay(2024, 2, 5);
  EXPECT_TRUE(model->isChosenDay(2024, 2, 5));
  model->applyStartDate();
  EXPECT_FALSE(model->choosingDate());
  EXPECT_EQ(model->answers().at("ingangsdatum"), "2024-03-05");
  EXPECT_EQ(model->dateLabel(2), "Ingangsdatum: 2024-03-05");
  // Signed and saved, then a new date: savable again.
  fillIn(*model);
  model->signAndSave();
  settle(*model);
  ASSERT_TRUE(model->saved());
  model->chooseStartDate();
  model->applyStartDate();
  EXPECT_FALSE(model->saved());
  // Dismissed: nothing stored.
  model->chooseStartDate();
  model->pickDay(2025, 0, 1);
  model->dismissDate();
  EXPECT_EQ(model->answers().at("ingangsdatum"), "2024-03-05");
}

TEST_P(AgreementFormModelTest, WhileAnotherAdministrationOperationRunsThePageStartsNothing) {
  {
    std::lock_guard lock(mutex);
    stored.push_back({"d1", JSONValue::parse(R"({"attachments": [{"id": "a1"}]})")});
  }
  model->load();
  settle(*model);
  fillIn(*model);
  const QUrl file = QUrl::fromLocalFile(QString::fromStdString((temp.path() / "elders.pdf").string()));
  writeFile(temp.path() / "elders.pdf", "%PDF-1.4 elders");
  const int lists = listed;
  ASSERT_TRUE(admin->claimBusy());
  model->signAndSave();
  model->importFile(file);
  model->openAttachment(0, 0);
  // Refused plainly: nothing runs, nothing is said, the answers stay.
  EXPECT_FALSE(model->busy());
  EXPECT_EQ(model->error(), "");
  QTest::qWait(50);
  EXPECT_TRUE(uploads.empty());
  EXPECT_TRUE(downloads.empty());
  EXPECT_EQ(listed, lists);
  EXPECT_FALSE(model->saved());
  EXPECT_TRUE(model->canSignAndSave());
  admin->setBusy(false);

  // Its own second call while the first runs is refused as well.
  model->signAndSave();
  EXPECT_TRUE(model->busy());
  model->importFile(file);
  settle(*model);
  EXPECT_EQ(uploads.size(), 1u);
  EXPECT_TRUE(model->saved());
  EXPECT_FALSE(admin->busy());
}

// The page opened while another administration operation holds the frame:
// its read of the stored agreements waits (the page busy, however often it
// is asked for) and runs once, as soon as the frame is free; a page closed
// while its read waits reads nothing.
TEST_P(AgreementModelTest, TheReadAskedForWhileTheFrameIsHeldRunsOnceWhenItIsFree) {
  {
    std::lock_guard lock(mutex);
    stored.push_back({"d1", JSONValue::parse(R"({"attachments": [{"id": "a1"}]})")});
  }
  ASSERT_TRUE(admin->claimBusy());
  auto model = makePage();
  model->load();
  EXPECT_TRUE(model->busy());
  EXPECT_EQ(model->rows().size(), 6);  // the form is read at once
  model->load();
  QTest::qWait(50);
  EXPECT_EQ(listed, 0);
  EXPECT_TRUE(model->documents().isEmpty());
  EXPECT_EQ(model->error(), "");
  admin->setBusy(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->documents().size() == 1; }, 5000));
  settle(*model);
  EXPECT_EQ(model->error(), "");
  QTest::qWait(50);
  EXPECT_EQ(listed, 1);
  EXPECT_FALSE(admin->busy());

  // Another operation takes the frame first each time it is free: the read
  // still waits and runs once that one ends too.
  ASSERT_TRUE(admin->claimBusy());
  model->load();
  admin->setBusy(false);
  ASSERT_TRUE(admin->claimBusy());
  QTest::qWait(50);
  EXPECT_TRUE(model->busy());
  admin->setBusy(false);
  settle(*model);
  QTest::qWait(50);
  EXPECT_EQ(listed, 2);

  ASSERT_TRUE(admin->claimBusy());
  model->load();
  model.reset();
  admin->setBusy(false);
  QTest::qWait(50);
  EXPECT_EQ(listed, 2);
}

TEST_P(AgreementFormModelTest, ASignOutDuringTheUploadFailsWithTheAccessMessage) {
  fillIn(*model);
  duringUpload = [this] { services_->signOut(); };
  model->signAndSave();
  settle(*model);
  const std::string denied = admin->adminText("ADMIN.ERRORS.ACCESS_DENIED");
  EXPECT_EQ(model->error().toStdString(), denied);
  EXPECT_EQ(admin->error(), std::optional<std::string>(denied));
  EXPECT_FALSE(model->saved());
  EXPECT_FALSE(admin->busy());
}

INSTANTIATE_TEST_SUITE_P(Local, AgreementModelTest, ::testing::Values(foundation::testing::localStoreBackend()),
                         testing::backendName);
INSTANTIATE_TEST_SUITE_P(Local, AgreementFormModelTest, ::testing::Values(foundation::testing::localStoreBackend()),
                         testing::backendName);

}  // namespace
}  // namespace corvane::app::admin::agreements
