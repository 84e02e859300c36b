// The file library sheet's state over the embedded backend: the user's
// records of one kind, newest first and without hidden ones, searched by the
// shown name, at most ten chosen, and Save's list.
#include <gtest/gtest.h>

#include <QTest>

#include "assistants/file_library_model.h"
#include "corvane/backend/document_path.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::assistants {
namespace {

using backend::DocumentData;
using backend::DocumentValue;

// Gives each test its own signed-in backend over a temporary folder, so records written by one
// test can't show up in another.
class FileLibraryModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path();
    backend_ = backend::LocalBackend::open(config);
    // The records below count as the user's own only when their createdBy is this same u-1.
    backend_->auth().signInWithCustomToken(backend_->createCustomToken("u-1"));
    gateway_ = std::make_unique<foundation::FunctionGateway>(*backend_);
  }

  // Writes one library record straight to the database. A higher minute means a newer file, and
  // that is all the tests use to steer the order.
  void record(const std::string& id, const char* uid, const char* type, int minute, bool hidden = false,
              const char* original = nullptr) {
    // The stored name is a generated id, an underscore and the record's id. Without an original
    // name, record oud is therefore shown as oud.pdf.
    DocumentData data{{"file", DocumentValue("3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f_" + id + ".pdf")},
                      {"type", DocumentValue(type)},
                      {"hiddenInFileManager", DocumentValue(hidden)},
                      {"_fl_meta_", DocumentValue(DocumentValue::Map{
                                        {"createdBy", DocumentValue(uid)},
                                        {"createdDate", DocumentValue(backend::Timestamp::fromUnixMillis(
                                                            1'700'000'000'000 + minute * 60'000))}})}};
    // The key is left out rather than written empty, so the fallback to the stored name gets
    // tested too.
    if (original != nullptr) data["originalFileName"] = original;
    backend::WriteBatch batch;
    batch.set(backend::DocumentPath::fromSegments({"bestanden", id}), data);
    backend_->database().commit(batch);
  }

  // The model holds plain pointers to the fixture's backend and gateway, so it must not outlive
  // the test. Loading ends in the event loop, which qWaitFor keeps running for up to ten seconds.
  // A timeout marks the test failed but still returns the model.
  std::unique_ptr<FileLibraryModel> loaded(FileLibraryKind kind) {
    auto model = std::make_unique<FileLibraryModel>(
        FileLibraryModel::Services{backend_.get(), gateway_.get(), {"u-1", {"school-a"}}}, kind);
    model->load();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->loading(); }, 10000));
    return model;
  }

  static QStringList shown(const FileLibraryModel& model) {
    QStringList out;
    for (const auto& row : model.rows()) out.push_back(row.toMap().value("display").toString());
    return out;
  }

  // Members are destroyed in reverse order: the gateway goes before the backend it refers to, and
  // the folder goes last.
  corvane::testing::TempDir dir_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<foundation::FunctionGateway> gateway_;
};

TEST_F(FileLibraryModelTest, ListsTheUsersOwnFilesOfTheKindNewestFirst) {
  record("oud", "u-1", "files", 1);
  record("nieuw", "u-1", "files", 5, false, "Nieuw plan.pdf");
  // This record and the next two each break one condition (hidden, other kind, other user) and are
  // newer than the expected rows, so a leaked one would show up at the front.
  record("verborgen", "u-1", "files", 6, true);
  record("plaatje", "u-1", "images", 7);
  record("van-een-ander", "u-2", "files", 8);
  auto model = loaded(FileLibraryKind::files);
  EXPECT_TRUE(model->error().isEmpty()) << model->error().toStdString();
  EXPECT_EQ(shown(*model), (QStringList{"Nieuw plan.pdf", "oud.pdf"}));
  // The search looks at the shown name only, in any letter case.
  model->setSearch("PLAN");
  EXPECT_EQ(shown(*model), QStringList{"Nieuw plan.pdf"});
  // Both stored names start with this text, but neither shown name contains it.
  model->setSearch("3f2a9c1e");
  EXPECT_TRUE(shown(*model).isEmpty());
  EXPECT_FALSE(model->empty());  // the empty state follows the loaded list
  EXPECT_EQ(shown(*loaded(FileLibraryKind::images)), QStringList{"plaatje.pdf"});
}

TEST_F(FileLibraryModelTest, SavesAtMostTenChosenAfterTheCallersList) {
  // Eleven files, one more than may be saved; f10 is the newest.
  for (int i = 0; i < 11; ++i) record("f" + std::to_string(i), "u-1", "files", i);
  auto model = loaded(FileLibraryKind::files);
  ASSERT_EQ(model->rows().size(), 11);
  EXPECT_FALSE(model->canSave());
  for (int i = 0; i < 10; ++i) model->setChosen(QString("f%1").arg(i), true);
  EXPECT_TRUE(model->canSave());
  // The eleventh choice is accepted and counted. The limit works through canSave, which turns true
  // again only once the choice is back within ten.
  model->setChosen("f10", true);
  EXPECT_EQ(model->chosenCount(), 11);
  EXPECT_FALSE(model->canSave());
  model->setChosen("f10", false);
  for (int i = 2; i < 10; ++i) model->setChosen(QString("f%1").arg(i), false);
  // f1 is newer than f0: the list's order, each name once.
  const QString f0 = "3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f_f0.pdf";
  const QString f1 = "3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f_f1.pdf";
  // The caller's a and f0 keep their places. The chosen files follow in list order, f1 then f0,
  // and f0 is skipped because it is already there.
  EXPECT_EQ(model->selection({"a", f0}), (QStringList{"a", f0, f1}));
  // Addresses that are no local files are not uploaded.
  model->upload({QUrl("https://example.org/x.pdf")});
  EXPECT_EQ(model->uploading(), 0);
}

}  // namespace
}  // namespace corvane::assistants
