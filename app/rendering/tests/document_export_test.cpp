/*
 * Runs exportResponse from answer text to downloaded file against scripted services, without a
 * network or real waiting. A Script holds the canned replies and records what it is asked, through
 * callbacks that write back into it. The reply to the export call gives a file id, the record with
 * that id is read until it is there, and its folder and file name form the path to download. The
 * failure table breaks one step at a time and checks the reason and that nothing was downloaded.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "rendering/document_export.h"

namespace corvane::rendering {
namespace {

namespace fs = std::filesystem;

// Answers with the key itself, so the failure cases can compare messages with keys instead of
// translations.
const chatmodel::TextSource kTexts{[](std::string_view key, const foundation::TextParams&) { return std::string(key); }, ""};

struct Script {
  std::vector<core::JSONValue> payloads;
  core::JSONValue result = core::JSONValue::parse(R"({"fileId": "f1"})");
  int recordAfter = 0;  // reads that find nothing first
  std::optional<backend::DocumentData> record;
  int reads = 0;
  std::vector<std::string> downloads;
  std::vector<std::chrono::milliseconds> sleeps;

  // The callbacks capture this, so the Script must outlive the returned services.
  ExportServices services() {
    ExportServices s;
    s.callExport = [this](const core::JSONValue& payload) {
      payloads.push_back(payload);
      return result;
    };
    s.readFileRecord = [this](const std::string& id) -> std::optional<backend::DocumentData> {
      EXPECT_EQ(id, "f1");
      // The count before this read decides: with recordAfter 3, the reads at 0, 1 and 2 miss and
      // the fourth returns the record. The first miss throws and later ones return nothing, so
      // both kinds have to lead to another try.
      if (reads++ < recordAfter) {
        if (reads == 1) throw std::runtime_error("unavailable");
        return std::nullopt;
      }
      return record;
    };
    // Writes no file: exports/abc/x.pdf with folder /cache/abc is noted and answered with
    // /cache/abc/x.pdf.
    s.download = [this](const std::string& path, const fs::path& folder) {
      downloads.push_back(path);
      return folder / fs::path(path).filename();
    };
    s.newFolder = [] { return fs::path("/cache/abc"); };
    s.sleep = [this](std::chrono::milliseconds wait) { sleeps.push_back(wait); };
    return s;
  }
};

// Without a folder the storagePath field is absent, not empty; DefaultFolder relies on that.
backend::DocumentData record(std::optional<std::string> folder, std::string file = "x.pdf") {
  backend::DocumentData data;
  data.emplace("file", backend::DocumentValue(file));
  if (folder) data.emplace("storagePath", backend::DocumentValue(*folder));
  return data;
}

TEST(DocumentExport, CallsTheBackendAndDownloadsTheRecordsFile) {
  Script script;
  script.record = record("exports/abc");
  script.recordAfter = 3;
  const fs::path file =
      exportResponse("## Answer", HistoryExportFormat::pdf, false, {"school1", ""}, script.services(), kTexts);
  EXPECT_EQ(file, fs::path("/cache/abc/x.pdf"));
  ASSERT_EQ(script.payloads.size(), 1u);
  // Compared as one string, so an extra field or another key order fails too.
  EXPECT_EQ(script.payloads[0].jsonString(),
            R"({"exportNaar":"pdf","includeHeaders":false,"locale":"school1","logoSize":"small","response":"## Answer","schoolId":""})");
  EXPECT_EQ(script.reads, 4);  // found on the fourth read
  // One wait after each of the three misses, none after the read that succeeds.
  EXPECT_EQ(script.sleeps.size(), 3u);
  EXPECT_EQ(script.downloads, std::vector<std::string>{"exports/abc/x.pdf"});
}

TEST(DocumentExport, DefaultFolder) {
  Script script;
  script.record = record(std::nullopt, "report.docx");
  exportResponse("a", HistoryExportFormat::word, true, {"t", "s"}, script.services(), kTexts);
  EXPECT_EQ(script.downloads, std::vector<std::string>{"flamelink/media/report.docx"});
}

// recordExists and file together give no record, a record without a file field, or a record naming
// file. calls counts the export calls expected.
struct FailureCase {
  const char* name;
  std::string response;
  std::string result;
  bool recordExists;
  std::optional<std::string> file;
  std::string message;
  int calls;
};

class ExportFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ExportFailures, FailWithTheirReason) {
  const FailureCase& c = GetParam();
  Script script;
  script.result = core::JSONValue::parse(c.result);
  if (c.recordExists) {
    backend::DocumentData data;
    if (c.file) data.emplace("file", backend::DocumentValue(*c.file));
    script.record = data;
  }
  try {
    exportResponse(c.response, HistoryExportFormat::word, true, {"t", ""}, script.services(), kTexts);
    ADD_FAILURE() << "no failure";
  } catch (const ExportFailure& failure) {
    EXPECT_EQ(std::string(failure.what()), c.message);
  }
  EXPECT_EQ(static_cast<int>(script.payloads.size()), c.calls);
  EXPECT_TRUE(script.downloads.empty());
}

// A blank answer is refused before the backend is called. A reply without a usable fileId gives
// DOCUMENT_EXPORT.ERROR, and a missing or refused record gives DOCUMENT_EXPORT.OPEN_ERROR. The id
// ../x must be refused before the lookup, since readFileRecord expects f1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportFailures,
    ::testing::Values(FailureCase{"BlankResponse", " \n\t", R"({"fileId":"f1"})", true, "x", "MESSAGE.NO_RESPONSE_AVAILABLE", 0},
                    FailureCase{"NoFileId", "a", R"({"other":1})", true, "x", "DOCUMENT_EXPORT.ERROR", 1},
                    FailureCase{"EmptyFileId", "a", R"({"fileId":""})", true, "x", "DOCUMENT_EXPORT.ERROR", 1},
                    FailureCase{"FileIdIsAPath", "a", R"({"fileId":"../x"})", true, "x", "DOCUMENT_EXPORT.ERROR", 1},
                    FailureCase{"NotAMap", "a", R"("f1")", true, "x", "DOCUMENT_EXPORT.ERROR", 1},
                    FailureCase{"NeverWritten", "a", R"({"fileId":"f1"})", false, std::nullopt, "DOCUMENT_EXPORT.OPEN_ERROR", 1},
                    FailureCase{"NoFileField", "a", R"({"fileId":"f1"})", true, std::nullopt, "DOCUMENT_EXPORT.OPEN_ERROR", 1},
                    // The record's name is joined to a private folder: one
                    // naming the folder itself or the one above is refused.
                    FailureCase{"FileIsAPath", "a", R"({"fileId":"f1"})", true, "../x.pdf", "DOCUMENT_EXPORT.OPEN_ERROR", 1},
                    FailureCase{"FileIsTheFolderAbove", "a", R"({"fileId":"f1"})", true, "..", "DOCUMENT_EXPORT.OPEN_ERROR", 1},
                    FailureCase{"FileIsTheFolder", "a", R"({"fileId":"f1"})", true, ".", "DOCUMENT_EXPORT.OPEN_ERROR", 1}),
    [](const auto& test) { return std::string(test.param.name); });

// The record would come long after the limit. Ten waits for ten reads mean that the last miss is
// followed by a wait too.
TEST(DocumentExport, TenReadsAtMost) {
  Script script;
  script.recordAfter = 100;
  EXPECT_THROW(exportResponse("a", HistoryExportFormat::word, true, {"t", ""}, script.services(), kTexts), ExportFailure);
  EXPECT_EQ(script.reads, 10);
  EXPECT_EQ(script.sleeps.size(), 10u);
}

}  // namespace
}  // namespace corvane::rendering
