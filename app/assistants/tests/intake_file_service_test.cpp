#include <gtest/gtest.h>

#include <fstream>

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "assistants/intake_file_service.h"
#include "assistants/n8n_intake.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/l10n.h"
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
    allowUploads(true);
  }
  // The tenant's policy: uploads allowed or not, out of closed mode.
  void allowUploads(bool allowed) {
    backend_->localFunctions().registerHandler(
        "checkClosedModeRestrictions", [this, allowed](const JSONValue&, const backend::CallContext&) {
          ++policyAsked_;
          return JSONValue::object({{"geslotenModus", false},
                                    {"transcriptionAllowed", true},
                                    {"fileUploadAllowed", allowed},
                                    {"assistantsAllowed", true},
                                    {"supportAllowed", true}});
        });
  }
  int policyAsked_ = 0;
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

// The tenant's policy is asked before a file goes anywhere: refused, the
// service says why and keeps no upload, stores nothing, processes nothing.
TEST_F(IntakeFileServiceTest, AFileThePolicyKeepsOutLeavesNoUploadAndSaysWhy) {
  allowUploads(false);
  int processed = 0;
  backend_->localFunctions().registerHandler("verwerkBestand", [&](const JSONValue&, const backend::CallContext&) {
    ++processed;
    return JSONValue::object({{"success", true}});
  });
  IntakeFileService files(*backend_, *gateway_, {"u-1", {"school-a"}});
  const auto path = dir_.path() / "notities.txt";
  std::ofstream(path) << "De les ging over breuken.";
  files.upload(QUrl::fromLocalFile(QString::fromStdString(path.string())));
  ASSERT_EQ(files.uploadList().size(), 1);
  EXPECT_EQ(files.uploadList()[0].toMap()["phase"].toString().toStdString(),
            foundation::L10n::localized("CHAT.UPLOAD_PREPARING"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !files.uploading(); }, 10000));
  EXPECT_EQ(policyAsked_, 1);
  EXPECT_TRUE(files.uploadList().isEmpty());
  EXPECT_TRUE(files.selected().isEmpty());
  EXPECT_EQ(files.error().toStdString(), foundation::L10n::localized("FILE.UNAVAILABLE"));
  EXPECT_EQ(processed, 0);
  EXPECT_TRUE(backend_->storage().list("tenantDocs").prefixes.empty());

  // Allowed again, the next file goes in.
  allowUploads(true);
  files.upload(QUrl::fromLocalFile(QString::fromStdString(path.string())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !files.uploading(); }, 10000));
  EXPECT_EQ(files.selected().size(), 1) << files.error().toStdString();
  EXPECT_TRUE(files.error().isEmpty());
}

// A retry goes on after the last step that was done: a file whose processing
// failed is not sent again (its local file may be gone), keeps its id, and
// only the processing runs again; the phases say which step runs.
TEST_F(IntakeFileServiceTest, ARetryAfterAFailedProcessingProcessesTheStoredFileAgainWithoutSendingIt) {
  std::vector<std::string> processedIds;
  bool refuse = true;
  backend_->localFunctions().registerHandler("verwerkBestand", [&](const JSONValue& data, const backend::CallContext&) {
    processedIds.push_back(data.string("fileId").value_or(""));
    return JSONValue::object({{"success", !refuse}});
  });
  IntakeFileService files(*backend_, *gateway_, {"u-1", {"school-a"}});
  std::vector<QString> phases;
  QObject::connect(&files, &forms::FormFileService::uploadsChanged, [&] {
    const QVariantList rows = files.uploadList();
    if (rows.isEmpty()) return;
    const QString phase = rows[0].toMap()["phase"].toString();
    if (phases.empty() || phases.back() != phase) phases.push_back(phase);
  });
  const auto path = dir_.path() / "notities.txt";
  std::ofstream(path) << "De les ging over breuken.";
  files.upload(QUrl::fromLocalFile(QString::fromStdString(path.string())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !files.uploading(); }, 10000));
  ASSERT_EQ(files.uploadList().size(), 1);
  EXPECT_EQ(files.error().toStdString(), foundation::nativeErrorMessage(foundation::CloudFileError::processing()));
  const auto text = [](const char* key) { return QString::fromStdString(foundation::L10n::localized(key)); };
  EXPECT_EQ(phases, (std::vector<QString>{text("CHAT.UPLOAD_PREPARING"), text("COMMON.UPLOADING"), text("COMMON.LOADING"),
                                          text("CHAT.UPLOAD_ERROR")}));

  // The local file is gone; the stored one is processed again.
  std::filesystem::remove(path);
  refuse = false;
  phases.clear();
  files.retryUpload(files.uploadList()[0].toMap()["id"].toString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !files.uploading(); }, 10000));
  ASSERT_EQ(files.selected().size(), 1) << files.error().toStdString();
  EXPECT_TRUE(files.uploadList().isEmpty());
  // Failed until the processing starts again.
  EXPECT_EQ(phases, (std::vector<QString>{text("CHAT.UPLOAD_ERROR"), text("COMMON.LOADING")}));
  ASSERT_EQ(processedIds.size(), 2u);
  EXPECT_EQ(processedIds[0], processedIds[1]);
  EXPECT_EQ(files.selected().front().id.toStdString(), processedIds[0]);
  EXPECT_EQ(policyAsked_, 1);  // asked when the file came in, not again for the retry
}

}  // namespace
}  // namespace corvane::assistants
