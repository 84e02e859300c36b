#include <gtest/gtest.h>

#include <fstream>

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "assistants/intake_file_service.h"
#include "assistants/n8n_intake.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::assistants {
namespace {

using core::JSONValue;

class IntakeFileServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path() / "data";
    backend_ = backend::LocalBackend::open(config);
    backend_->auth().signInWithCustomToken(backend_->createCustomToken("u-1"));
    gateway_ = std::make_unique<foundation::FunctionGateway>(*backend_);
    backend_->localFunctions().registerHandler("verwerkBestand", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"success", true}});
    });
  }
  corvane::testing::TempDir dir_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<foundation::FunctionGateway> gateway_;
};

TEST_F(IntakeFileServiceTest, APickedFileJoinsTheSelectionUnderItsStoredIdAndAFailedOneLeavesIt) {
  IntakeFileService files(*backend_, *gateway_, {"u-1", {"school-a"}});
  const auto path = dir_.path() / "notities.txt";
  std::ofstream(path) << "De les ging over breuken.";
  files.upload(QUrl::fromLocalFile(QString::fromStdString(path.string())));
  EXPECT_TRUE(files.uploading());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !files.uploading(); }, 10000));
  ASSERT_EQ(files.selected().size(), 1) << files.error().toStdString();
  EXPECT_EQ(files.selected().front().fileName, "notities.txt");
  EXPECT_TRUE(intake::isSafeId(files.selected().front().id));
  EXPECT_TRUE(files.error().isEmpty());

  // A file that cannot be read: its reason, and the selection as it was.
  files.upload(QUrl::fromLocalFile(QString::fromStdString((dir_.path() / "weg.txt").string())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !files.uploading(); }, 10000));
  EXPECT_FALSE(files.error().isEmpty());
  EXPECT_EQ(files.selected().size(), 1);
}

// A service made for a user who is not the one signed in uploads nothing.
TEST_F(IntakeFileServiceTest, AServiceOfAnotherUserSendsNothing) {
  bool processed = false;
  backend_->localFunctions().registerHandler("verwerkBestand", [&](const JSONValue&, const backend::CallContext&) {
    processed = true;
    return JSONValue::object({{"success", true}});
  });
  IntakeFileService files(*backend_, *gateway_, {"u-2", {"school-a"}});
  const auto path = dir_.path() / "notities.txt";
  std::ofstream(path) << "De les ging over breuken.";
  files.upload(QUrl::fromLocalFile(QString::fromStdString(path.string())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !files.uploading(); }, 10000));
  EXPECT_TRUE(files.selected().isEmpty());
  EXPECT_EQ(files.error().toStdString(),
            foundation::nativeErrorMessage(foundation::FileFailure(foundation::FileFailureCode::unavailable, "x")));
  EXPECT_FALSE(processed);
}

// A processing call the backend refuses: the user's line for it, never the
// server's own message, and nothing joins the selection.
TEST_F(IntakeFileServiceTest, ARefusedProcessingShowsTheUsersLineNotTheServersMessage) {
  backend_->localFunctions().registerHandler("verwerkBestand", [](const JSONValue&, const backend::CallContext&) -> JSONValue {
    throw backend::FunctionsError(backend::FunctionsErrorCode::internal, "stack trace at worker-7");
  });
  IntakeFileService files(*backend_, *gateway_, {"u-1", {"school-a"}});
  const auto path = dir_.path() / "notities.txt";
  std::ofstream(path) << "De les ging over breuken.";
  files.upload(QUrl::fromLocalFile(QString::fromStdString(path.string())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !files.uploading(); }, 10000));
  EXPECT_TRUE(files.selected().isEmpty());
  ASSERT_FALSE(files.error().isEmpty());
  EXPECT_FALSE(files.error().contains(QStringLiteral("worker-7"))) << files.error().toStdString();
  EXPECT_EQ(files.error().toStdString(),
            foundation::nativeErrorMessage(backend::FunctionsError(backend::FunctionsErrorCode::internal, "x")));
}

// A failed upload stays as a row with its reason: sent again, it joins the
// selection and its row goes; dropped, it goes with its error.
TEST_F(IntakeFileServiceTest, AFailedUploadKeepsItsRowUntilItIsSentAgainOrDropped) {
  IntakeFileService files(*backend_, *gateway_, {"u-1", {"school-a"}});
  EXPECT_TRUE(files.listsUploads());
  const auto late = dir_.path() / "later.txt";
  const auto gone = dir_.path() / "weg.txt";
  for (const auto& path : {late, gone}) files.upload(QUrl::fromLocalFile(QString::fromStdString(path.string())));
  ASSERT_EQ(files.uploadList().size(), 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !files.uploading(); }, 10000));
  const QVariantList rows = files.uploadList();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].toMap()["name"].toString(), "later.txt");
  for (const QVariant& row : rows) EXPECT_FALSE(row.toMap()["error"].toString().isEmpty());
  EXPECT_FALSE(files.error().isEmpty());

  // The file is there now: sent again, it is uploaded.
  std::ofstream(late) << "Alsnog.";
  files.retryUpload(rows[0].toMap()["id"].toString());
  EXPECT_TRUE(files.uploading());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !files.uploading(); }, 10000));
  ASSERT_EQ(files.selected().size(), 1);
  EXPECT_EQ(files.selected().front().fileName, "later.txt");
  ASSERT_EQ(files.uploadList().size(), 1);
  EXPECT_EQ(files.uploadList()[0].toMap()["name"].toString(), "weg.txt");

  files.removeUpload(rows[1].toMap()["id"].toString());
  EXPECT_TRUE(files.uploadList().isEmpty());
  EXPECT_TRUE(files.error().isEmpty());
  EXPECT_EQ(files.selected().size(), 1);
}

}  // namespace
}  // namespace corvane::assistants
