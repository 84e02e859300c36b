/*
 * Drives ExportController with canned services and follows its signals. After start() a first
 * notice says that the document is being made; success then clears it and emits readyToSave with
 * the file's path and suggested name, while a failure replaces it and emits no readyToSave. The
 * path goes back into saveTo(), which puts the document at the chosen place and has it opened. The
 * tests wait for the signals before they look at the results.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include <fstream>
#include <stdexcept>

#include "chatmodel/text_source.h"
#include "rendering/export_controller.h"
#include "stored_fixture.h"

namespace corvane::rendering {
namespace {

namespace fs = std::filesystem;

using fixture::RecordingOpener;
using fixture::waitFor;

class ExportControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs at the same time out of each other's folder; one left behind
    // under the same id is removed first.
    dir_ = fs::temp_directory_path() / ("corvane-export-test-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "cache");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // With fail set, the export call throws a plain runtime_error rather than an ExportFailure, so
  // the controller has to cope with errors that carry no text meant for the user.
  ExportServices services(bool fail) {
    ExportServices s;
    s.callExport = [fail](const core::JSONValue&) -> core::JSONValue {
      if (fail) throw std::runtime_error("network down");
      return core::JSONValue::parse(R"({"fileId": "f1"})");
    };
    s.readFileRecord = [](const std::string&) {
      backend::DocumentData data;
      data.emplace("file", backend::DocumentValue(std::string("doc.docx")));
      return std::optional(data);
    };
    s.download = [](const std::string& path, const fs::path& folder) {
      const fs::path file = folder / fs::path(path).filename();
      // The temporary stream closes at the end of this statement, so the file is complete before
      // its path is returned.
      std::ofstream(file) << "document";
      return file;
    };
    s.newFolder = [this] { return dir_ / "cache"; };
    s.sleep = [](std::chrono::milliseconds) {};
    return s;
  }

  fs::path dir_;
};

TEST_F(ExportControllerTest, HandsTheDocumentToTheSaveDialogWithTheSuggestedName) {
  RecordingOpener opener;
  ExportController controller(services(false), {"t", ""}, opener);
  QSignalSpy notices(&controller, &ExportController::noticeChanged);
  QSignalSpy ready(&controller, &ExportController::readyToSave);
  controller.start("# Report", "word", true, "Report.docx");
  ASSERT_TRUE(waitFor([&] { return ready.count() == 1; }));
  EXPECT_EQ(ready[0][1].toString(), "Report.docx");
  ASSERT_EQ(notices.count(), 2);
  EXPECT_FALSE(notices[0][0].toString().isEmpty());  // generating
  EXPECT_TRUE(notices[1][0].toString().isEmpty());   // cleared

  const fs::path target = dir_ / "Report.docx";
  // The target exists already, so saveTo() has to replace it; a leftover "old" would show in the
  // content below.
  std::ofstream(target) << "old";
  ASSERT_TRUE(controller.saveTo(ready[0][0].toString(), QUrl::fromLocalFile(QString::fromStdString(target.string()))));
  std::ifstream in(target);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "document");
  EXPECT_EQ(opener.opened, QStringList{QString::fromStdString(target.string())});
  // A web address is no place to save to, so the same document is refused there.
  EXPECT_FALSE(controller.saveTo(ready[0][0].toString(), QUrl("https://example.org/x")));
}

TEST_F(ExportControllerTest, FailureGoesToTheNotice) {
  ExportController controller(services(true), {"t", ""});
  QSignalSpy notices(&controller, &ExportController::noticeChanged);
  QSignalSpy ready(&controller, &ExportController::readyToSave);
  controller.start("# Report", "pdf", false, "Report.pdf");
  // The first notice is the one about generating, the second the failure.
  ASSERT_TRUE(waitFor([&] { return notices.count() == 2; }));
  // Said in the app's words: the error's own text never reaches the notice.
  const QString said = notices[1][0].toString();
  EXPECT_TRUE(said.startsWith(QString::fromStdString(chatmodel::TextSource::shared().text("DOCUMENT_EXPORT.ERROR"))))
      << said.toStdString();
  EXPECT_FALSE(said.contains(QStringLiteral("network down"))) << said.toStdString();
  EXPECT_EQ(ready.count(), 0);
}

}  // namespace
}  // namespace corvane::rendering
