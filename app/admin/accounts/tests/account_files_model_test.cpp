// The bulk page's export and the inspection's file preview on the
// embedded backend, with the backend's callables scripted: the format
// table, the CSV folder's life, the stored document in the preview, and
// every failure shown with nothing lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QTest>

#include "admin/accounts/account_bulk_model.h"
#include "admin/accounts/account_inspection_model.h"
#include "admin/model/native_admin_model.h"
#include "admin/model/admin_types.h"
#include "admin/shell/admin_texts.h"
#include "corvane/foundation/file_failure.h"
#include "admin_fixture.h"
#include "corvane/backend/query.h"
#include "files/cloud_file_preview.h"

namespace corvane::app::admin::testing {
namespace {

namespace fs = std::filesystem;
using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// Binary, so that the byte order mark and the line ends arrive unchanged. A file that cannot be
// opened reads as "", which a comparison with expected content then reports.
std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Sets up one tenant with a loaded model and hands the pages an AccountFileService setup whose
// download is scripted. Tests steer the backend by registering a callable or by setting
// fileAnswer_, and then look at what the pages show, which calls were sent and what is left in
// temporary_.
class AccountFilesTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    seedTenant();
    model_ = makeModel();
    model_->loadScope();
    // Kept apart from the other files of the test, so whatever is found below it was put there by
    // the export or the preview.
    temporary_ = folder_->path() / "tmp";
    fs::create_directories(temporary_);
    // The export records of the accounts asked for.
    registerCallable("manageAccountInspection", [this](const JSONValue& data) { return inspection(data); });
  }

  // Makes a new setup on each call. It holds plain pointers to the model and the fixture, so the
  // page or service that gets it must be gone before they are.
  AccountFileService::Setup files() {
    AccountFileService::Setup setup;
    setup.backend = &store_->backend();
    setup.tenant = kTenant;
    setup.owner = kAdminUid;
    NativeAdminModel* model = model_.get();
    setup.guard = [model] { model->ensureAccess(); };
    setup.text = [this](std::string_view key) { return texts_.text(key); };
    setup.temporaryRoot = temporary_;
    setup.download = [this](const std::string& url, const fs::path& file, std::stop_token) {
      // Noting the address lets a test prove which ones were really fetched; the fixed bytes tell
      // a download from a copy out of the store.
      downloads_.push_back(url);
      std::ofstream(file, std::ios::binary) << "%PDF-1.4 van de opslag";
      return 200;
    };
    return setup;
  }

  JSONValue inspection(const JSONValue& data) {
    const std::string action = data.string("action").value_or("");
    if (action == "export") {
      JSONValue items = JSONValue::array();
      for (const auto& id : *data.member("accountIds")->arrayValue())
        items.push_back(JSONValue::object({{"id", *id.stringValue()},
                                           {"name", *id.stringValue() == "u-ann" ? "=1+1" : "Bob"},
                                           {"email", *id.stringValue() + "@school.nl"},
                                           {"enabled", true}}));
      return JSONValue::object({{"items", items}});
    }
    if (action == "describe") return JSONValue::parse(R"({"files": true})");
    if (action == "files")
      return JSONValue::parse(R"({"items": [{"id": "f1", "name": "verslag.pdf", "available": true}]})");
    // Read at the time of the call, so a test can change the answer between two openings without
    // registering the callable again.
    if (action == "file-url") return fileAnswer_;
    return JSONValue::object();
  }

  // A stored document of `owner` under its own folder, with its record.
  std::string storeDocument(const std::string& id, const std::string& owner, const std::string& bytes) {
    // For id "f1" and owner "u-ann" the object's path ends in "/userDocs/u-ann/files/f1/f1.pdf".
    const std::string folder = "tenantDocs/" + std::string(kTenant) + "/userDocs/" + owner + "/files/" + id + "/";
    store_->backend().storage().putBytes(folder + id + ".pdf", core::byteView(bytes));
    // The bytes alone are not enough: this record gives the file its owner, its tenant and the
    // name the preview shows.
    put(defaultDb(), "bestanden/" + id,
        {{"file", DocumentValue(id + ".pdf")},
         {"storagePath", DocumentValue(folder)},
         {"originalFileName", DocumentValue("Accounts.pdf")},
         {"_fl_meta_", DocumentValue(DocumentData{{"createdBy", DocumentValue(owner)},
                                                  {"locale", DocumentValue(kTenant)}})}});
    return folder + id + ".pdf";
  }

  // A bulk page prepared, with Ann and Bob ticked.
  std::unique_ptr<AccountBulkModel> bulkWithTwo() {
    auto bulk = std::make_unique<AccountBulkModel>(*model_, texts_, files());
    bulk->prepare();
    // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal form.
    // The rows must be there before they are ticked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bulk->loading() && bulk->rows().size() >= 2; }, 10000));
    bulk->setSelected("u-ann", true);
    bulk->setSelected("u-bob", true);
    return bulk;
  }
  // A fatal failure leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
  // stop their own test as well.
  void exportAndWait(AccountBulkModel& bulk) {
    bulk.exportSelected();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bulk.loading(); }, 10000));
  }
  std::vector<fs::path> exportFolders() {
    std::vector<fs::path> found;
    // Looks only at the direct children of the temporary folder, which is where the export folders
    // are made.
    for (const auto& entry : fs::directory_iterator(temporary_))
      if (entry.path().filename().string().starts_with("native-account-export-")) found.push_back(entry.path());
    return found;
  }
  // Earlier calls stay in the list, so a test that repeats an action takes back() for the latest
  // one.
  std::vector<JSONValue> calls(const std::string& name) {
    std::vector<JSONValue> out;
    for (const auto& [called, data] : services_->requests())
      if (called == name) out.push_back(data);
    return out;
  }

  AdminTexts texts_{"nl"};
  std::unique_ptr<NativeAdminModel> model_;
  fs::path temporary_;
  JSONValue fileAnswer_ = JSONValue::object();
  std::vector<std::string> downloads_;
};

// Follows one export folder through its life: made by the first export, replaced by the second,
// and removed with the page.
TEST_P(AccountFilesTest, CsvGoesIntoAFreshFolderThatTheNextExportAndThePageRemove) {
  auto bulk = bulkWithTwo();
  ASSERT_EQ(bulk->selectedCount(), 2);
  EXPECT_EQ(bulk->format(), "csv");
  ASSERT_NO_FATAL_FAILURE(exportAndWait(*bulk));
  ASSERT_EQ(bulk->error(), "");
  const fs::path first = bulk->exportedFile().toStdString();
  EXPECT_EQ(first.filename(), "Accounts.csv");
  const std::string folder = first.parent_path().filename().string();
  EXPECT_TRUE(folder.starts_with("native-account-export-")) << folder;
  // A UUID in text has 32 hexadecimal digits and 4 hyphens, 36 characters together.
  EXPECT_EQ(folder.size(), std::string("native-account-export-").size() + 36);
  const std::string uuid = folder.substr(std::string("native-account-export-").size());
  EXPECT_EQ(uuid, QString::fromStdString(uuid).toUpper().toStdString());
  const std::string csv = readAll(first);
  // rfind from position 0 can match only at the very start, so this asks whether the file begins
  // with the UTF-8 byte order mark.
  EXPECT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u);
  // Ann's name "=1+1" gets an apostrophe in front, which keeps a spreadsheet from calculating it.
  EXPECT_NE(csv.find("\"'=1+1\""), std::string::npos) << csv;
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);  // headers and two accounts
  // The CSV is written on this side; the backend's export callable is not used for it.
  EXPECT_TRUE(calls("exporteerResponse").empty());

  // A copy where the user wants it, the export staying.
  const fs::path chosen = folder_->path() / "mijn-accounts.csv";
  bulk->saveExportTo(QUrl::fromLocalFile(QString::fromStdString(chosen.string())));
  EXPECT_EQ(readAll(chosen), csv);

  // The second export removes the first folder and makes its own, so exactly one is left. The copy
  // saved above lies outside the temporary folder.
  ASSERT_NO_FATAL_FAILURE(exportAndWait(*bulk));
  EXPECT_FALSE(fs::exists(first.parent_path()));
  ASSERT_EQ(exportFolders().size(), 1u);
  bulk.reset();  // the page goes
  EXPECT_TRUE(exportFolders().empty());
}

TEST_P(AccountFilesTest, EachOfficeFormatIsMadeByTheBackendAndOpensInThePreview) {
  registerCallable("exporteerResponse", [this](const JSONValue&) {
    // The document is stored during the call, as the page looks it up as soon as the answer names
    // its id. The owner must be the administrator, or the preview would refuse it.
    storeDocument("doc1", kAdminUid, "%PDF-1.4 document");
    return JSONValue::object({{"fileId", "doc1"}});
  });
  auto bulk = bulkWithTwo();
  for (const char* format : {"excel", "word", "pdf", "powerpoint"}) {
    SCOPED_TRACE(format);
    bulk->setFormat(format);
    ASSERT_EQ(bulk->format(), format);
    ASSERT_NO_FATAL_FAILURE(exportAndWait(*bulk));
    EXPECT_EQ(bulk->error(), "");
    EXPECT_EQ(bulk->exportedFile(), "");  // nothing written here
    AccountFileService* service = bulk->fileService();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->error(), "");
    ASSERT_NE(service->previewModel(), nullptr);
    const fs::path copy = service->previewURL().toLocalFile().toStdString();
    // The name comes from the record's "originalFileName", not from the stored "doc1.pdf" or from
    // the format, so it is the same in all four rounds.
    EXPECT_EQ(copy.filename(), "Accounts.pdf");
    EXPECT_EQ(readAll(copy), "%PDF-1.4 document");

    const JSONValue sent = calls("exporteerResponse").back();
    EXPECT_EQ(sent.string("exportNaar"), format);
    EXPECT_EQ(sent.string("baseName"), "Accounts");
    EXPECT_EQ(sent.string("locale"), kTenant);
    EXPECT_EQ(sent.string("schoolId"), "s1");
    const auto& items = *sent.member("items")->arrayValue();
    ASSERT_EQ(items.size(), 2u);
    // The items are keyed by the column titles in the user's language, so the expected key has to
    // come from the texts too.
    const std::string nameHeader = texts_.text("SHARED.ACCOUNTS.TABLE_HEADERS.NAME");
    // Unlike in the CSV, the name goes out as it is, without an apostrophe.
    EXPECT_EQ(items[0].string(nameHeader), "=1+1");
    EXPECT_EQ(items[0].objectValue()->size(), 12u);
    const std::string response = sent.string("response").value_or("");
    // "response" carries the same accounts as a text table with bars between the columns; it must
    // open with the name column.
    EXPECT_EQ(response.rfind("| " + nameHeader, 0), 0u) << response;

    // Closing must remove the copy with its folder, which also lets the next format start with no
    // preview open.
    service->closePreview();
    EXPECT_TRUE(service->previewURL().isEmpty());
    EXPECT_FALSE(fs::exists(copy.parent_path()));
  }
  EXPECT_TRUE(exportFolders().empty());
}

TEST_P(AccountFilesTest, AFailedExportOrPreviewShowsWhyAndKeepsTheSelection) {
  struct Case {
    const char* why;
    std::function<JSONValue()> reply;
    bool pageError;  // else the file service's
  };
  // A failure shows in one of two places. When the call fails or its answer holds no usable id, as
  // with "../x", the page shows it. When the id is well formed but the file may not or cannot be
  // opened, the file service does.
  const std::vector<Case> cases{
      {"the call fails", [] () -> JSONValue { throw std::runtime_error("backend down"); }, true},
      {"no file id", [] { return JSONValue::object({{"fileId", "../x"}}); }, true},
      {"someone else's file",
       [this] {
         // Ann's document really exists with bytes and a record, so the refusal can come only from
         // whose it is.
         storeDocument("doc2", "u-ann", "%PDF-1.4 van Ann");
         return JSONValue::object({{"fileId", "doc2"}});
       },
       false},
      {"a file without a record", [] { return JSONValue::object({{"fileId", "nergens"}}); }, false},
  };
  auto bulk = bulkWithTwo();
  // A format of the backend's is needed here, since a CSV export would never reach the scripted
  // call.
  bulk->setFormat("pdf");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The callable refers to the loop's case, which is fine because exportAndWait returns only
    // after the export has ended.
    registerCallable("exporteerResponse", [&c](const JSONValue&) { return c.reply(); });
    ASSERT_NO_FATAL_FAILURE(exportAndWait(*bulk));
    AccountFileService* service = bulk->fileService();
    const QString shown = c.pageError ? bulk->error() : service->error();
    EXPECT_FALSE(shown.isEmpty());
    // The other place must be empty. This also shows that an old message goes away: the third case
    // expects none on the page, right after the second one left one there.
    EXPECT_EQ(c.pageError ? service->error() : bulk->error(), "");
    EXPECT_EQ(service->previewModel(), nullptr);
    EXPECT_TRUE(service->previewURL().isEmpty());
    EXPECT_EQ(bulk->selectedCount(), 2);
    EXPECT_TRUE(bulk->canExport());
  }
  // Nothing of Ann's was copied anywhere.
  for (const auto& entry : fs::recursive_directory_iterator(temporary_))
    EXPECT_NE(readAll(entry.path()), "%PDF-1.4 van Ann") << entry.path();
}

TEST_P(AccountFilesTest, TheInspectionOpensOnlyAddressesTheFileServiceAccepts) {
  const std::string object = storeDocument("f1", "u-ann", "%PDF-1.4 verslag");
  const std::string storeURL = store_->backend().storage().downloadUrl(object);
  // A real, readable file, so its refusal is about where it lies and not about a missing file.
  const fs::path outside = folder_->path() / "geheim.txt";
  std::ofstream(outside) << "geheim";
  AccountInspectionModel inspection(*model_, texts_, accountRow("u-ann"), std::nullopt, files());
  inspection.prepare();
  ASSERT_TRUE(QTest::qWaitFor([&] { return inspection.fileService() != nullptr && !inspection.loading(); }, 10000));
  inspection.setPage("files");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !inspection.loading() && inspection.heldRecords().size() == 1; }, 10000));

  struct Case {
    const char* why;
    JSONValue answer;
    std::string viewError;  // empty: none
    bool serviceError;
    std::string previewed;  // the copy's content, empty: no preview
  };
  // Built from the same kind of error the page should meet, so the test does not depend on the
  // wording.
  const std::string unavailableText = foundation::nativeErrorMessage(std::make_exception_ptr(unavailable("x")));
  // An answer without an address or a name fails before the file service sees it, so the view
  // shows the error. A complete answer with an address the service does not accept gives the error
  // there. Only the last two cases may leave a copy, and its content tells which way it came.
  const std::vector<Case> cases{
      {"no url", JSONValue::object({{"name", "verslag.pdf"}}), unavailableText, false, ""},
      {"no name", JSONValue::object({{"url", storeURL}}), unavailableText, false, ""},
      {"a file elsewhere",
       JSONValue::object({{"url", "file://" + outside.string()}, {"name", "verslag.pdf"}}), "", true, ""},
      {"another host", JSONValue::object({{"url", "https://example.com/verslag.pdf"}, {"name", "verslag.pdf"}}), "",
       true, ""},
      {"the store's own file", JSONValue::object({{"url", storeURL}, {"name", "verslag.pdf"}}), "", false,
       "%PDF-1.4 verslag"},
      {"the storage's download",
       JSONValue::object({{"url", "https://firebasestorage.googleapis.com/v0/b/p/o/f1?alt=media"}, {"name", "v.pdf"}}),
       "", false, "%PDF-1.4 van de opslag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fileAnswer_ = c.answer;
    inspection.reload();  // the list again, without the last message
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inspection.loading(); }, 10000));
    // Clears what the case before left behind; otherwise an old preview or message could decide
    // the checks below.
    inspection.fileService()->closePreview();
    inspection.fileService()->setError({});
    inspection.openFile("f1");
    // Opening a file is followed through busy(), while reading the list is followed through
    // loading().
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inspection.busy(); }, 10000));
    EXPECT_EQ(inspection.error().toStdString(), c.viewError);
    EXPECT_EQ(!inspection.fileService()->error().isEmpty(), c.serviceError);
    EXPECT_EQ(inspection.heldRecords().size(), 1u);  // the list stays
    if (c.previewed.empty()) {
      EXPECT_TRUE(inspection.fileService()->previewURL().isEmpty());
    } else {
      EXPECT_EQ(readAll(inspection.fileService()->previewURL().toLocalFile().toStdString()), c.previewed);
    }
  }
  EXPECT_EQ(calls("manageAccountInspection").back().string("fileId"), "f1");
  // Of the six answers only the storage's https address is downloaded: the store's own file is
  // copied from its folder, and the other host is refused before any fetch.
  EXPECT_EQ(downloads_.size(), 1u);  // only the storage's address went out

  // A failing call shows its message; the list stays.
  registerCallable("manageAccountInspection", [this](const JSONValue& data) -> JSONValue {
    if (data.string("action") == std::optional<std::string>("file-url")) throw std::runtime_error("down");
    // "this->" is needed, as the local variable "inspection" hides the fixture's method of that
    // name. Only "file-url" fails; the other actions are answered as before.
    return this->inspection(data);
  });
  inspection.openFile("f1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !inspection.busy(); }, 10000));
  EXPECT_FALSE(inspection.error().isEmpty());
  EXPECT_EQ(inspection.heldRecords().size(), 1u);
}

// A download address previews a file of at most 64 MiB; one byte more is
// refused and leaves no copy behind.
TEST_P(AccountFilesTest, AnAddressPreviewIsLimitedToSixtyFourMiB) {
  // Tries the limit itself and the first size above it, the two values between which the outcome
  // must change.
  for (const std::uint64_t size : {kAddressPreviewMaxBytes, kAddressPreviewMaxBytes + 1}) {
    SCOPED_TRACE(size);
    AccountFileService::Setup setup = files();
    // A sparse file: its size is set without writing its bytes.
    setup.download = [size](const std::string&, const fs::path& file, std::stop_token) {
      // resize_file needs a file that exists, so an empty one is made first.
      std::ofstream(file, std::ios::binary).close();
      fs::resize_file(file, size);
      return 200;
    };
    AccountFileService service(std::move(setup));
    // Set by the callback, which comes after success and after failure alike, so one wait serves
    // both rounds.
    bool done = false;
    service.openPreview(QStringLiteral("https://firebasestorage.googleapis.com/v0/b/p/o/f1?alt=media"),
                        QStringLiteral("groot.bin"), [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    if (size == kAddressPreviewMaxBytes) {
      EXPECT_TRUE(service.error().isEmpty()) << service.error().toStdString();
      EXPECT_FALSE(service.previewURL().isEmpty());
      // Here the test closes the preview itself. In the other round nothing is closed, so a file
      // counted at the end would be one the service left after refusing it.
      service.closePreview();
    } else {
      EXPECT_FALSE(service.error().isEmpty());
      EXPECT_TRUE(service.previewURL().isEmpty());
    }
  }
  // No copy stays in the temporary folder.
  std::size_t left = 0;
  // Counts regular files only; an empty folder that stays behind does not matter here.
  for (const auto& entry : fs::recursive_directory_iterator(temporary_)) left += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(left, 0u);
}

TEST_P(AccountFilesTest, LeavingTheInspectionClearsThePreviewAndItsCopy) {
  const std::string object = storeDocument("f1", "u-ann", "%PDF-1.4 verslag");
  fileAnswer_ = JSONValue::object({{"url", store_->backend().storage().downloadUrl(object)}, {"name", "verslag.pdf"}});
  // Declared outside the block, so the path can still be checked after the inspection is gone.
  fs::path copy;
  {
    AccountInspectionModel inspection(*model_, texts_, accountRow("u-ann"), std::nullopt, files());
    inspection.prepare();
    ASSERT_TRUE(QTest::qWaitFor([&] { return inspection.fileService() != nullptr && !inspection.loading(); }, 10000));
    inspection.setPage("files");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inspection.loading() && !inspection.heldRecords().empty(); }, 10000));
    inspection.openFile("f1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inspection.fileService()->previewURL().isEmpty(); }, 10000));
    copy = inspection.fileService()->previewURL().toLocalFile().toStdString();
    // Proves that the copy was there, so that its absence after the block means it was removed.
    ASSERT_TRUE(fs::exists(copy));
  }
  // The inspection was destroyed at the end of the block without closePreview(), so its own
  // clean-up must have taken the file and the folder around it.
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(copy.parent_path()));
}

// Without this the TEST_P cases above would have no parameter to run with. They run once, on the
// local store, and backendName supplies the ending of each test's name.
INSTANTIATE_TEST_SUITE_P(Backends, AccountFilesTest, ::testing::Values(foundation::testing::localStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
