// The file manager's model on the embedded backend: uploads through storage,
// record and processing; the actions on stored files; downloads and ZIP
// bundles. The processing function is the test's.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

#include <QSignalSpy>
#include <QTest>

#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/query.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/testing/temp_dir.h"
#include "files/files_model.h"
#include "files/tests/files_test_support.h"
#include "inspector/file_preview_model.h"
#include "rendering/url_opener.h"

namespace corvane::files {
namespace {

namespace fs = std::filesystem;

// The whole content of a file; empty when it cannot be read.
std::string slurp(const std::filesystem::path& file) {
  // An unreadable file and an empty one look the same here, so a comparison with non-empty text
  // also proves that the file exists.
  std::string out;
  if (std::FILE* in = std::fopen(file.c_str(), "rb")) {
    char buffer[4096];
    // The count that fread returns decides how much is appended, so zero bytes and a short last
    // block come through unchanged.
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) out.append(buffer, got);
    std::fclose(in);
  }
  return out;
}
using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

// Several tests spell these ids out in expected paths, such as
// "tenantDocs/lokaal/userDocs/anna/files/f1/Nieuw.txt". Changing either one means changing those
// texts too.
constexpr const char* kUid = "anna";
constexpr const char* kTenant = "lokaal";

using fixtures::keyText;

// Storage whose uploads wait for the test's go while `gate` is closed, and
// end as a cancelled transfer when their stop token fires meanwhile.
class GatedStorage final : public backend::ObjectStorage {
 public:
  using backend::ObjectStorage::putBytes;
  // Keeps a reference, so the wrapped storage must outlive this object. The gate holds putFile
  // alone; the other calls go straight through.
  explicit GatedStorage(backend::ObjectStorage& inner) : inner_(inner) {}
  // Holds uploads that reach the gate from now on. One that has already passed it goes on.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  // Lets every held upload go. The lock is released before the notification, so a woken thread
  // doesn't run straight into a mutex that is still held.
  void open() {
    {
      std::lock_guard lock(mutex_);
      closed_ = false;
    }
    changed_.notify_all();
  }
  // Tells a test that an upload has reached the gate, so that it can act at that moment instead of
  // guessing with a delay. With the gate open the count goes up and down under one lock, so this
  // stays false.
  bool waiting() {
    std::lock_guard lock(mutex_);
    return waiting_ > 0;
  }
  backend::ObjectMetadata putFile(const std::string& path, const fs::path& file, const backend::UploadOptions& options,
                                  const backend::TransferProgress& progress, std::stop_token stop) override {
    {
      std::unique_lock lock(mutex_);
      ++waiting_;
      // This overload returns either when the gate opens or when the stop token fires, so a
      // cancelled upload doesn't hang on a closed gate. The lock is free while it waits, which is
      // what lets close(), open() and waiting() run.
      changed_.wait(lock, stop, [this] { return !closed_; });
      --waiting_;
    }
    // Checked after the wait and before the inner call, so a stopped upload leaves nothing in the
    // real storage.
    if (stop.stop_requested()) throw backend::BackendError(backend::BackendErrorCode::cancelled, "stopped");
    return inner_.putFile(path, file, options, progress, stop);
  }
  // Not held by the gate. An override of this name would hide other putBytes overloads of the base
  // class, which is why the class begins with a using-declaration for them.
  backend::ObjectMetadata putBytes(const std::string& path, core::ByteView bytes, const backend::UploadOptions& options,
                                   std::stop_token stop) override {
    return inner_.putBytes(path, bytes, options, stop);
  }
  backend::ObjectMetadata downloadToFile(const std::string& path, const fs::path& file,
                                         const backend::TransferProgress& progress, std::stop_token stop) override {
    return inner_.downloadToFile(path, file, progress, stop);
  }
  backend::ObjectMetadata metadata(const std::string& path, std::stop_token stop) override {
    return inner_.metadata(path, stop);
  }
  void remove(const std::string& path, std::stop_token stop) override { inner_.remove(path, stop); }

 private:
  backend::ObjectStorage& inner_;
  std::mutex mutex_;
  // The _any variant is needed because it has the wait that takes a stop token;
  // std::condition_variable has none.
  std::condition_variable_any changed_;
  bool closed_ = false;
  int waiting_ = 0;
};

// The local backend with its storage behind the gate. Everything else is passed through, so the
// model and the tests' direct calls on `local` see the same records and functions.
class GatedBackend final : public backend::Backend {
 public:
  explicit GatedBackend(backend::Backend& inner) : inner_(inner), storage_(inner.storage()) {}
  std::string_view kind() const noexcept override { return inner_.kind(); }
  backend::DocumentDatabase& database(std::string_view name) override { return inner_.database(name); }
  backend::Auth& auth() override { return inner_.auth(); }
  backend::Functions& functions(std::string_view region) override { return inner_.functions(region); }
  backend::ObjectStorage& storage() override { return storage_; }
  // The same object as storage(), but with its own type, so a test can reach close(), open() and
  // waiting().
  GatedStorage& gated() { return storage_; }

 private:
  backend::Backend& inner_;
  GatedStorage storage_;
};

// Keeps the URLs in the order they were asked for and starts nothing, so a test can check both
// what was opened and that nothing was.
class RecordingOpener final : public rendering::UrlOpener {
 public:
  void open(const QUrl& url) override { opened.append(url); }
  QList<QUrl> opened;
};

// Each test gets a backend and folders of its own in a temporary directory. Tests seed and inspect
// through `local`, past the gate, while the model works through `gated`. The results arrive over
// the event loop, hence the waits.
class FilesModelTest : public ::testing::Test {
 protected:
  FilesModelTest() {
    backend::BackendConfig config;
    config.dataFolder = temp.path() / "backend";
    local = backend::LocalBackend::open(config);
    gated = std::make_unique<GatedBackend>(*local);
    gateway = std::make_unique<foundation::FunctionGateway>(*gated);
    fs::create_directories(temp.path() / "tmp");
    fs::create_directories(temp.path() / "out");
  }
  // Users go before what they use: the model holds plain pointers to the gateway and the gated
  // backend, the gateway was made on the gated backend, and that one refers to the local backend.
  ~FilesModelTest() override {
    model.reset();
    gateway.reset();
    gated.reset();
    local.reset();
  }

  // Builds and starts a model and returns once its first listing is in. `tweak` runs last, so it
  // can override any service set here. A test that needs a second model resets the first one
  // before calling this again.
  FilesModel& make(std::uint64_t downloadMaxBytes = 1024 * 1024,
                   const std::function<void(FilesModel::Services&)>& tweak = {}) {
    FilesModel::Services services;
    services.backend = gated.get();
    services.gateway = gateway.get();
    services.context = foundation::SignedInContext{kUid, foundation::LoginTenant{kTenant}};
    // Texts come out as keys with their parameters, so the tests don't depend on any translation.
    services.texts = keyText;
    services.opener = &opener;
    services.temporaryRoot = temp.path() / "tmp";
    services.downloadMaxBytes = downloadMaxBytes;
    services.useInChat = [this](std::vector<foundation::PendingChatFile> files) { handedOver.push_back(std::move(files)); };
    services.productName = "Velmora";
    // The sign-in's seconds pass at once on the test's own clock.
    services.driveClock = [this] { return std::chrono::steady_clock::time_point(std::chrono::seconds(clockSeconds.load())); };
    // Takes the place of real waiting: the clock jumps ahead by the whole wait, so minutes of
    // polling pass in an instant. The hook runs in the middle of the wait, and the result is false
    // once a stop was requested, so that the waiting side can give up.
    services.drivePause = [this](std::chrono::seconds wait, std::stop_token stop) {
      clockSeconds += wait.count();
      ++pauses;
      if (pauseHook) pauseHook();
      return !stop.stop_requested();
    };
    if (tweak) tweak(services);
    model = std::make_unique<FilesModel>(std::move(services));
    model->start();
    // qWaitFor keeps the event loop turning while it waits; a plain sleep would block the very
    // events that bring the listing in.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->loaded(); }, 10000));
    return *model;
  }

  // Serves the processing call with `handler`, which is copied into the registration. A test that
  // doesn't call this has nothing serving "verwerkBestand", and one of the failure cases relies on
  // that.
  void process(std::function<JSONValue(const JSONValue&)> handler) {
    local->localFunctions().registerHandler(
        "verwerkBestand", [handler](const JSONValue& data, const backend::CallContext&) { return handler(data); });
  }

  // Writes a file as the user might pick it, in a "picked" folder outside the model's temporary
  // root, so it isn't taken for one of the model's own copies.
  fs::path localFile(const std::string& name, const std::string& bytes) {
    const fs::path path = temp.path() / "picked" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // A stored file of the user: its object and its record.
  std::string seed(const std::string& id, const std::string& name, const std::string& bytes,
                   const std::string& folderOverride = {}) {
    // Without an override the folder is the user's own: "f1" gives
    // "tenantDocs/lokaal/userDocs/anna/files/f1/".
    const std::string folder =
        folderOverride.empty() ? "tenantDocs/" + std::string(kTenant) + "/userDocs/" + kUid + "/files/" + id + "/"
                               : folderOverride;
    // Goes to the local storage directly, so a closed gate doesn't hold it up.
    local->storage().putBytes(folder + name, core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    // The record is finished, not generated and of type "files", so it shows in the listing a new
    // model opens with. Its date comes from the server, so records seeded later are newer. Seeding
    // an id again replaces its record.
    local->database().commit(backend::WriteBatch().set(
        DocumentPath::fromSegments({"bestanden", id}),
        DocumentData{{"file", name},
                     {"originalFileName", name},
                     {"storagePath", folder},
                     {"type", "files"},
                     {"status", "afgerond"},
                     {"isGegenereerd", false},
                     {"_fl_meta_", DocumentData{{"createdBy", kUid}, {"createdDate", DocumentValue::serverTimestamp()}}}}));
    return folder + name;
  }

  // Metadata of a missing object throws, so the exception is the answer "no". Other backend errors
  // count as missing too.
  bool objectExists(const std::string& path) {
    try {
      local->storage().metadata(path);
      return true;
    } catch (const backend::BackendError&) {
      return false;
    }
  }
  // Reads the database itself, not the model's listing, which may lag behind a change.
  std::optional<DocumentData> record(const std::string& id) {
    const auto snapshot = local->database().get(DocumentPath::fromSegments({"bestanden", id}));
    if (!snapshot.exists()) return std::nullopt;
    return *snapshot.data;
  }
  // Counts the whole collection, so zero proves that no record was left under any id.
  std::size_t records() {
    return local->database().query(backend::Query(backend::CollectionPath("bestanden"))).size();
  }
  bool listed(const std::string& id) { return model->item(id) != nullptr; }
  // Waits for an operationFinished whose first argument is `operation`. Signals recorded earlier
  // count as well, so waiting for a second run of the same operation needs a cleared or new spy
  // first.
  bool finished(QSignalSpy& spy, const QString& operation) {
    return QTest::qWaitFor(
        [&] {
          for (const auto& call : spy) {
            if (call.at(0).toString() == operation) return true;
          }
          return false;
        },
        10000);
  }

  corvane::testing::TempDir temp;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<GatedBackend> gated;
  std::unique_ptr<foundation::FunctionGateway> gateway;
  RecordingOpener opener;
  // Atomic because the pause that moves it forward can run on another thread than the test's.
  std::atomic<std::int64_t> clockSeconds{0};
  std::atomic<int> pauses{0};
  // Called inside each pause when set, so a test can act exactly while the sign-in waits.
  std::function<void()> pauseHook;
  // What "use in chat" handed to a new chat, call by call.
  std::vector<std::vector<foundation::PendingChatFile>> handedOver;
  // Declared last, so that by language rules it would also be destroyed before the members it
  // depends on.
  std::unique_ptr<FilesModel> model;
};

TEST_F(FilesModelTest, AnUploadIsStoredRegisteredProcessedAndListedLive) {
  std::vector<JSONValue> calls;
  // Plays the processing function: it marks the record finished, as the model expects to find it,
  // and then reports success.
  process([&](const JSONValue& data) {
    calls.push_back(data);
    const std::string id = *data.string("fileId");
    local->database().commit(backend::WriteBatch().update(
        DocumentPath::fromSegments({"bestanden", id}),
        {{"status", DocumentValue("afgerond")}, {"processingStartedAt", DocumentValue::serverTimestamp()}}));
    return JSONValue::object({{"success", true}});
  });
  FilesModel& files = make();
  files.upload({QUrl::fromLocalFile(QString::fromStdString(localFile("Verslag.txt", "hallo").string()))});
  // The job is in the list as soon as upload() returns; its work goes on in the background.
  // Holding the shared job lets the test read it after it has left the list.
  ASSERT_EQ(files.uploadJobs().size(), 1u);
  const auto upload = files.uploadJobs().front();
  ASSERT_TRUE(QTest::qWaitFor([&] { return upload->state == FileUpload::State::done; }, 10000))
      << upload->statusText(keyText);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].string("fileId"), upload->id);
  const auto stored = record(upload->id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored->at("originalFileName").stringValue(), "Verslag.txt");
  // The object is named after the upload's id plus the extension. The user's own name lives in
  // "originalFileName", which is why the display name further down is still "Verslag.txt".
  EXPECT_EQ(*stored->at("file").stringValue(), upload->id + ".txt");
  EXPECT_TRUE(objectExists(*stored->at("storagePath").stringValue() + upload->id + ".txt"));
  EXPECT_EQ(files.notice().toStdString(), "APP_MESSAGES.M_1FA53C674994 value1=Verslag.txt");
  // The listing follows the database by itself, so the new record can turn up a little after the
  // job is done.
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed(upload->id); }, 10000));
  EXPECT_EQ(files.item(upload->id)->displayName(), "Verslag.txt");
  // The finished job leaves the list with its private copy.
  ASSERT_TRUE(QTest::qWaitFor([&] { return files.uploadJobs().empty(); }, 10000));
  EXPECT_FALSE(fs::exists(upload->url));
}

TEST_F(FilesModelTest, AnImageIsNotSentForProcessing) {
  int calls = 0;
  process([&](const JSONValue&) {
    ++calls;
    return JSONValue::object({{"success", true}});
  });
  FilesModel& files = make();
  files.upload({QUrl::fromLocalFile(QString::fromStdString(localFile("foto.png", "png").string()))});
  const auto upload = files.uploadJobs().front();
  ASSERT_TRUE(QTest::qWaitFor([&] { return upload->state == FileUpload::State::done; }, 10000));
  // The job has reached its end by now, so a call for processing would have been counted.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(*record(upload->id)->at("type").stringValue(), "images");
  // With no processing to finish it, the record must be stored as finished right away.
  EXPECT_EQ(*record(upload->id)->at("status").stringValue(), "afgerond");
}

// One way for the processing call to fail, with the state of the job, the text shown and the
// status the record is left with.
struct ProcessingFailure {
  const char* name;
  std::function<JSONValue(const JSONValue&)> handler;  // empty: nothing serves the call
  FileUpload::State state;
  const char* text;
  const char* recordStatus;
};

class ProcessingFailureTest : public FilesModelTest, public ::testing::WithParamInterface<ProcessingFailure> {};

TEST_P(ProcessingFailureTest, TheRecordStaysWithTheFailure) {
  const auto& c = GetParam();
  // The case without a handler leaves the function unregistered, so the call itself fails.
  if (c.handler) process(c.handler);
  // The spy is set up before the upload starts, so a quick end can't be missed.
  QSignalSpy operations(&make(), &FilesModel::operationFinished);
  model->upload({QUrl::fromLocalFile(QString::fromStdString(localFile("tekst.txt", "abc").string()))});
  const auto upload = model->uploadJobs().front();
  ASSERT_TRUE(finished(operations, "process"));
  // A refusal or a missing function is a certain failure. An unreachable one is not: the work may
  // still be going on, so the job stays in processing and the record keeps "verwerken".
  EXPECT_EQ(upload->state, c.state);
  EXPECT_EQ(upload->statusText(keyText), c.text);
  const auto stored = record(upload->id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored->at("status").stringValue(), c.recordStatus);
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed(upload->id); }, 10000));
  if (c.state == FileUpload::State::processing) {
    // The record arriving again with no phase of its own (as its first
    // snapshot can, late) leaves the remark in place.
    local->database().commit(backend::WriteBatch().update(DocumentPath::fromSegments({"bestanden", upload->id}),
                                                          {{"aangeraakt", DocumentValue(true)}}));
    // There is no event to wait for when nothing should change, so this gives the new snapshot a
    // fixed time to arrive before the text is checked again.
    QTest::qWait(300);
    EXPECT_EQ(upload->statusText(keyText), c.text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessingFailureTest,
    ::testing::Values(
        ProcessingFailure{"Refused",
                          [](const JSONValue&) -> JSONValue {
                            // The error's details carry "statusBericht", and that key becomes the
                            // reason shown. The case below without such details ends as
                            // UNKNOWN_ERROR.
                            throw backend::FunctionsError(backend::FunctionsErrorCode::failedPrecondition, "no",
                                                          JSONValue::object({{"statusBericht", "FILE_PROCESSING.NO_TEXT"}}));
                          },
                          FileUpload::State::failed, "FILE_PROCESSING.FAILED FILE_PROCESSING.NO_TEXT", "error"},
        ProcessingFailure{"NothingServesIt", {}, FileUpload::State::failed,
                          "FILE_PROCESSING.FAILED FILE_PROCESSING.UNKNOWN_ERROR", "error"},
        ProcessingFailure{"Unreachable",
                          [](const JSONValue&) -> JSONValue {
                            throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "down");
                          },
                          FileUpload::State::processing, "DASHBOARD.BESTANDEN.MESSAGES.PROCESSING_UNCONFIRMED",
                          "verwerken"}),
    [](const ::testing::TestParamInfo<ProcessingFailure>& param) { return std::string(param.param.name); });

TEST_F(FilesModelTest, CancellingMidUploadLeavesNoObjectAndNoRecord) {
  FilesModel& files = make();
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  // Closed before the upload starts, so the transfer is certain to be under way and unfinished
  // when it is discarded.
  gated->gated().close();
  files.upload({QUrl::fromLocalFile(QString::fromStdString(localFile("groot.txt", "inhoud").string()))});
  const auto upload = files.uploadJobs().front();
  ASSERT_TRUE(QTest::qWaitFor([&] { return gated->gated().waiting(); }, 10000));
  // The job leaves the list at once, while the background work ends later and reports itself as
  // "upload".
  files.discardUpload(QString::fromStdString(upload->id));
  EXPECT_TRUE(files.uploadJobs().empty());
  ASSERT_TRUE(finished(operations, "upload"));
  // Opened after the operation has ended, so it was the stop that freed the waiting transfer, not
  // the gate.
  gated->gated().open();
  EXPECT_EQ(records(), 0u);
  EXPECT_FALSE(objectExists("tenantDocs/lokaal/userDocs/anna/files/" + upload->id + "/" + upload->id + ".txt"));
  // The private copy goes together with the folder made for it.
  EXPECT_FALSE(fs::exists(upload->url.parent_path()));
}

TEST_F(FilesModelTest, ANameWithoutExtensionFailsTheUploadWithItsReason) {
  FilesModel& files = make();
  // "README" has no extension, so no stored name can be made from it. The upload fails with the
  // invalid-name reason, and the count below shows that no record was written first.
  files.upload({QUrl::fromLocalFile(QString::fromStdString(localFile("README", "x").string()))});
  const auto upload = files.uploadJobs().front();
  ASSERT_TRUE(QTest::qWaitFor([&] { return upload->state == FileUpload::State::failed; }, 10000));
  EXPECT_EQ(upload->statusText(keyText),
            "DASHBOARD.BESTANDEN.MESSAGES.UPLOAD_FAILED error=" + foundation::nativeErrorMessage(
                                                                      foundation::FileFailure(
                                                                          foundation::FileFailureCode::invalidName, "")));
  EXPECT_EQ(records(), 0u);
}

TEST_F(FilesModelTest, RefusedFilesAreReportedTogetherAndTheOthersGo) {
  FilesModel& files = make();
  // Four entries: two old formats, the folder that holds the picked files, and a picture that may
  // go.
  files.upload({QUrl::fromLocalFile(QString::fromStdString(localFile("oud.doc", "x").string())),
                QUrl::fromLocalFile(QString::fromStdString(localFile("oud.ppt", "x").string())),
                QUrl::fromLocalFile(QString::fromStdString((temp.path() / "picked").string())),
                QUrl::fromLocalFile(QString::fromStdString(localFile("goed.png", "x").string()))});
  // The picture is the single job. The folder is passed over without a word, so the alert holds
  // just the two refusals, joined by a middle dot.
  EXPECT_EQ(files.uploadJobs().size(), 1u);
  EXPECT_EQ(files.alert().toStdString(),
            "FILE_PROCESSING.LEGACY_FORMAT extension=doc modern=docx \u00b7 "
            "FILE_PROCESSING.LEGACY_FORMAT extension=ppt modern=pptx");
}

TEST_F(FilesModelTest, RenameMovesTheStoredFileWithItsRecord) {
  const std::string old = seed("f1", "oud.txt", "inhoud");
  FilesModel& files = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1"); }, 10000));
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  // Spaces around the new name are dropped before it is used, as the stored fields below show.
  files.rename("f1", "  Nieuw.txt ");
  ASSERT_TRUE(finished(operations, "rename"));
  EXPECT_EQ(files.notice().toStdString(), "DASHBOARD.BESTANDEN.MESSAGES.FILE_RENAMED");
  EXPECT_EQ(*record("f1")->at("file").stringValue(), "Nieuw.txt");
  EXPECT_EQ(*record("f1")->at("originalFileName").stringValue(), "Nieuw.txt");
  // The object's name is part of its path, so renaming means storing it under the new name in the
  // same folder and removing the old one. Both fields of the record change with it.
  EXPECT_FALSE(objectExists(old));
  EXPECT_TRUE(objectExists("tenantDocs/lokaal/userDocs/anna/files/f1/Nieuw.txt"));
}

TEST_F(FilesModelTest, ARenameThatCannotUpdateTheRecordKeepsTheOldFile) {
  const std::string old = seed("f1", "oud.txt", "inhoud");
  FilesModel& files = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1"); }, 10000));
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  // Holds the transfer of the renamed object, which gives the test time to take the record away.
  gated->gated().close();
  files.rename("f1", "Nieuw.txt");
  ASSERT_TRUE(QTest::qWaitFor([&] { return gated->gated().waiting(); }, 10000));
  // The record goes while the new file is on its way: its update fails.
  local->database().commit(backend::WriteBatch().remove(DocumentPath::fromSegments({"bestanden", "f1"})));
  gated->gated().open();
  ASSERT_TRUE(finished(operations, "rename"));
  EXPECT_TRUE(files.alert().startsWith("APP_MESSAGES.M_93EE6B5F256A value1="));
  // The old object goes last, after the record has been updated. When that update fails, the new
  // object is removed again and the old one is still there, so no file is lost.
  EXPECT_TRUE(objectExists(old));
  EXPECT_FALSE(objectExists("tenantDocs/lokaal/userDocs/anna/files/f1/Nieuw.txt"));
}

struct RenameRefusal {
  const char* name;
  const char* folder;  // empty: the user's own
  const char* newName;
  const char* alertStart;
};

// Renames that are turned down before anything is stored or changed.
class RenameRefusalTest : public FilesModelTest, public ::testing::WithParamInterface<RenameRefusal> {};

TEST_P(RenameRefusalTest, ChangesNothing) {
  const auto& c = GetParam();
  // An empty folder in the case makes seed() use the user's own folder.
  const std::string old = seed("f1", "oud.txt", "x", c.folder);
  FilesModel& files = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1"); }, 10000));
  files.rename("f1", c.newName);
  // The alert is there as soon as rename() returns, with no operation to wait for. Just its start
  // is compared, because one case ends in a system message.
  EXPECT_TRUE(files.alert().startsWith(QString::fromUtf8(c.alertStart))) << files.alert().toStdString();
  EXPECT_EQ(*record("f1")->at("file").stringValue(), "oud.txt");
  EXPECT_TRUE(objectExists(old));
}

// The first record lies outside the user's own folder, so it can't be renamed at all. The second
// new name lacks an extension, and the third is refused as a file name.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenameRefusalTest,
    ::testing::Values(RenameRefusal{"OtherFolder", "flamelink/media/", "nieuw.txt", "BESTANDSBEHEER.RENAME_NOT_ALLOWED"},
                      RenameRefusal{"NoExtension", "", "nieuw", "DASHBOARD.BESTANDEN.MESSAGES.NO_EXTENSION"},
                      RenameRefusal{"BadName", "", "../", "APP_MESSAGES.M_93EE6B5F256A value1="}),
    [](const ::testing::TestParamInfo<RenameRefusal>& param) { return std::string(param.param.name); });

// What the user typed over the current name "café.txt", whether Save is enabled, and the name that
// would be saved.
struct RenameSheetCase {
  const char* name;
  const char* typed;
  bool enabled;
  const char* saved;  // empty: Save does nothing and the sheet stays open
};

class RenameSheetRuleTest : public ::testing::TestWithParam<RenameSheetCase> {};

TEST_P(RenameSheetRuleTest, EnablesAndSavesAsTheSheetShould) {
  const auto& c = GetParam();
  const QString current = QString::fromUtf8("caf\u00e9.txt");
  const QString typed = QString::fromUtf8(c.typed);
  // Two separate rules. Enabling compares the text as typed with the current name, while the
  // target is trimmed first. So "  café.txt " enables Save, yet trims to the current name and
  // saves nothing.
  EXPECT_EQ(renameSaveEnabled(typed, current), c.enabled);
  EXPECT_EQ(renameTarget(typed, current).toStdString(), std::string(c.saved));
}

// "cafe" plus a combining accent is the same name as the composed form, so it counts as unchanged.
// Spaces and tabs alone count as empty when enabling, but line breaks do not: "\n\n" enables Save
// and still gives no target. A change of case is a real change.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenameSheetRuleTest,
    ::testing::Values(RenameSheetCase{"Unchanged", "caf\u00e9.txt", false, ""},
                      RenameSheetCase{"Decomposed", "cafe\u0301.txt", false, ""},
                      RenameSheetCase{"Empty", "", false, ""},
                      RenameSheetCase{"OnlySpacesAndTabs", " \t  ", false, ""},
                      RenameSheetCase{"OnlyLineBreaks", "\n\n", true, ""},
                      RenameSheetCase{"SpacesAroundTheCurrentName", "  caf\u00e9.txt ", true, ""},
                      RenameSheetCase{"LineBreakAfterTheCurrentName", "caf\u00e9.txt\n", true, ""},
                      RenameSheetCase{"NewNameWithSpaces", "  thee.txt\t", true, "thee.txt"},
                      RenameSheetCase{"OnlyTheCaseChanged", "Caf\u00e9.txt", true, "Caf\u00e9.txt"}),
    [](const ::testing::TestParamInfo<RenameSheetCase>& param) { return std::string(param.param.name); });

TEST_F(FilesModelTest, TheRenameSheetSavesOnlyANewNameOfAListedRecord) {
  seed("f1", "oud.txt", "inhoud");
  FilesModel& files = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1"); }, 10000));
  EXPECT_FALSE(files.renameEnabled("f1", "oud.txt"));
  // The leading space makes the text differ, so Save is enabled; saving it, on the next line,
  // finds the same name after trimming and does nothing.
  EXPECT_TRUE(files.renameEnabled("f1", " oud.txt"));
  EXPECT_FALSE(files.saveRename("f1", " oud.txt "));
  // An id that isn't listed has no current name to compare with, so both calls refuse it.
  EXPECT_FALSE(files.renameEnabled("gone", "nieuw.txt"));
  EXPECT_FALSE(files.saveRename("gone", "nieuw.txt"));
  EXPECT_EQ(*record("f1")->at("file").stringValue(), "oud.txt");
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  // True means that the rename was started; its result comes with the "rename" operation.
  EXPECT_TRUE(files.saveRename("f1", " nieuw.txt\n"));
  ASSERT_TRUE(finished(operations, "rename"));
  EXPECT_EQ(*record("f1")->at("originalFileName").stringValue(), "nieuw.txt");
}

TEST_F(FilesModelTest, DeleteRemovesRecordAndStoredFileTogether) {
  const std::string a = seed("f1", "a.txt", "a");
  const std::string b = seed("f2", "b.txt", "b");
  FilesModel& files = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1") && listed("f2"); }, 10000));
  files.setSelection({"f1", "f2"});
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  // "gone" has no record. It is passed over and counted neither as deleted nor as failed, which is
  // why the notice says 2.
  files.deleteFiles({"f1", "f2", "gone"});
  // Set before deleteFiles() returns, so the screen shows that work is going on from the first
  // moment.
  EXPECT_EQ(files.activity().toStdString(), "DASHBOARD.BESTANDEN.MESSAGES.DELETING");
  ASSERT_TRUE(finished(operations, "delete"));
  EXPECT_EQ(files.notice().toStdString(), "DASHBOARD.BESTANDEN.MESSAGES.FILES_DELETED count=2");
  EXPECT_TRUE(files.activity().isEmpty());
  // Deleted ids may not stay selected, or a later action would be asked for files that are gone.
  EXPECT_TRUE(files.selection().isEmpty());
  EXPECT_FALSE(record("f1") || record("f2"));
  EXPECT_FALSE(objectExists(a) || objectExists(b));
  // The database is already empty of them here; the listing catches up over the event loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return files.items().empty(); }, 10000));
}

TEST_F(FilesModelTest, AFailedDeleteLeavesRecordAndFileAndSaysSo) {
  seed("f1", "a.txt", "a");
  // A recording is deleted through a backend function, unlike a text file. The upper-case
  // extension shows that the choice doesn't depend on case.
  const std::string audio = seed("f2", "opname.M4A", "m4a");
  local->localFunctions().registerHandler("verwijderAudioBestand", [](const JSONValue&, const backend::CallContext&) -> JSONValue {
    throw backend::FunctionsError(backend::FunctionsErrorCode::internal, "no");
  });
  FilesModel& files = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1") && listed("f2"); }, 10000));
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  files.deleteFiles({"f1", "f2"});
  ASSERT_TRUE(finished(operations, "delete"));
  // One went and one failed. A single failure turns the result into an alert, and no success
  // notice is shown beside it.
  EXPECT_EQ(files.alert().toStdString(), "DASHBOARD.BESTANDEN.MESSAGES.DELETE_RESULT count=1 failed=1");
  EXPECT_TRUE(files.notice().isEmpty());
  // The refused function leaves both parts: a record without its file, or a file without its
  // record, would be half a delete.
  EXPECT_TRUE(record("f2"));
  EXPECT_TRUE(objectExists(audio));
}

TEST_F(FilesModelTest, DownloadSavesWithinTheLimitAndReplacesTheChosenFile) {
  seed("small", "klein.txt", "klein");
  seed("big", "groot.txt", std::string(64, 'x'));
  // With 32 bytes as the limit, "klein" (5 bytes) passes and the file of 64 bytes does not.
  FilesModel& files = make(/*downloadMaxBytes=*/32);
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("small") && listed("big"); }, 10000));
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  const fs::path target = temp.path() / "out" / "klein.txt";
  // The user chose an existing file, so the download has to replace its content instead of
  // refusing.
  std::ofstream(target) << "ouder";
  files.download("small", QUrl::fromLocalFile(QString::fromStdString(target.string())));
  ASSERT_TRUE(finished(operations, "download"));
  EXPECT_EQ(slurp(target), "klein");
  EXPECT_TRUE(files.alert().isEmpty());

  // Otherwise the first download's signal would end the second wait at once.
  operations.clear();
  const fs::path tooBig = temp.path() / "out" / "groot.txt";
  files.download("big", QUrl::fromLocalFile(QString::fromStdString(tooBig.string())));
  ASSERT_TRUE(finished(operations, "download"));
  // The limit is shown in a larger unit, in which 32 bytes come to 0.
  EXPECT_EQ(files.alert().toStdString(), "BESTANDSBEHEER.DOWNLOAD_TOO_LARGE max=0");
  // A refused download leaves no partial or empty file at the chosen place.
  EXPECT_FALSE(fs::exists(tooBig));
}

TEST_F(FilesModelTest, AStrangeStoredNameStaysInThePrivateFolder) {
  seed("f1", "x.txt", "inhoud");
  // The display name comes from the record and can hold anything, here backslashes and "..", which
  // must not steer where the copy is written.
  local->database().commit(backend::WriteBatch().update(DocumentPath::fromSegments({"bestanden", "f1"}),
                                                        {{"originalFileName", DocumentValue("..\\..\\..\\evil.txt")}}));
  FilesModel& files = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1"); }, 10000));
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  files.openWithDefaultApplication("f1");
  ASSERT_TRUE(finished(operations, "open"));
  ASSERT_EQ(opener.opened.size(), 1);
  const fs::path opened = fs::path(opener.opened.front().toLocalFile().toStdString());
  // What precedes the last backslash is dropped, so just a plain file name is left.
  EXPECT_EQ(opened.filename(), "evil.txt");
  // Each cached file sits in a folder of its own, so the cache root is two levels up.
  EXPECT_EQ(opened.parent_path().parent_path(), temp.path() / "tmp" / "ai-files-cache");
}

// A stored file whose type would run a program when the desktop opens it
// (a script, a launcher) is copied but not handed on: the alert says why,
// and the copy keeps no execute bit.
TEST_F(FilesModelTest, AProgramOrLauncherIsNotOpenedWithTheDefaultApplication) {
  seed("sh", "evil.sh", "#!/bin/sh\necho");
  seed("desk", "start.desktop", "[Desktop Entry]");
  FilesModel& files = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("sh") && listed("desk"); }, 10000));
  // One case is a script and the other a desktop launcher; neither reaches the opener.
  for (const auto& [id, name] : {std::pair{"sh", "evil.sh"}, std::pair{"desk", "start.desktop"}}) {
    SCOPED_TRACE(id);
    // A new spy for each pass, since the "open" of the first file would otherwise satisfy the wait
    // for the second.
    QSignalSpy operations(&files, &FilesModel::operationFinished);
    files.openWithDefaultApplication(id);
    ASSERT_TRUE(finished(operations, "open"));
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(files.alert().toStdString(), std::string("NATIVE.FILES.OPEN_REFUSED_PROGRAM name=") + name);
    // Searches the whole temporary root, so the check doesn't depend on which folder the copy was
    // put in.
    for (const auto& entry : fs::recursive_directory_iterator(temp.path() / "tmp")) {
      if (entry.path().filename() != name) continue;
      // Masks out the three execute bits (owner, group, others); none of them may be set.
      EXPECT_EQ(entry.status().permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
                fs::perms::none);
    }
  }
}

// The row menu's actions, by record state: which are offered and which of
// them can be chosen.
TEST_F(FilesModelTest, TheRowMenuOffersUseInChatOnlyForRecordsReadyForChat) {
  seed("ready", "klaar.txt", "a");
  seed("busy", "bezig.txt", "b");
  seed("failed", "mislukt.txt", "c");
  seed("uncleaned", "opname.m4a", "d");
  seed("gone", "weg.m4a", "e");
  seed("picture", "foto.png", "f");
  // Changes single fields of a seeded record and leaves the others as seed() wrote them.
  const auto update = [&](const std::string& id, std::vector<std::pair<backend::FieldPath, DocumentValue>> fields) {
    local->database().commit(backend::WriteBatch().update(DocumentPath::fromSegments({"bestanden", id}), std::move(fields)));
  };
  update("busy", {{"status", DocumentValue("hergenereren")}});
  update("failed", {{"status", DocumentValue("error")}});
  update("uncleaned", {{"audioCleanup", DocumentValue("failed")}});
  update("gone", {{"audioDeleted", DocumentValue(true)}});
  update("picture", {{"type", DocumentValue("images")}});
  FilesModel& files = make();
  // Six records were seeded, but the picture belongs to another kind, so five are listed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return files.itemCount() == 5 && files.item("gone")->audioDeleted; }, 10000));

  // "action:enabled" of each entry, separators as "|".
  const auto layout = [&](const QStringList& ids) {
    std::string out;
    for (const QVariant& value : files.menuFor(ids)) {
      const QVariantMap entry = value.toMap();
      if (entry.value("separator").toBool()) {
        out += "| ";
        continue;
      }
      out += entry.value("action").toString().toStdString() + (entry.value("enabled").toBool() ? "+ " : "- ");
    }
    return out;
  };
  struct Case {
    QStringList ids;
    std::string expected;
  };
  // Chat needs a record that is finished and whose audio cleanup did not fail. A running record
  // can't be made again, a failed one can. Without audio there is nothing to open, download or
  // make again, but chat stays possible. For several records one that isn't ready blocks chat for
  // all, and an unknown id gives an empty menu.
  const std::vector<Case> cases = {
      {{"ready"}, "open+ openWithDefault+ download+ useInChat+ | summary+ regenerate+ autoDelete+ rename+ | delete+ "},
      {{"busy"}, "open+ openWithDefault+ download+ useInChat- | summary+ regenerate- autoDelete+ rename+ | delete+ "},
      {{"failed"}, "open+ openWithDefault+ download+ useInChat- | summary+ regenerate+ autoDelete+ rename+ | delete+ "},
      {{"uncleaned"}, "open+ openWithDefault+ download+ useInChat- | summary+ regenerate+ autoDelete+ rename+ | delete+ "},
      {{"gone"}, "open- openWithDefault- download- useInChat+ | summary+ regenerate- autoDelete+ rename+ | delete+ "},
      {{"ready", "gone"}, "downloadZip+ useInChat+ | delete+ "},
      {{"ready", "busy", "gone"}, "downloadZip+ useInChat- | delete+ "},
      {{"no-such-record"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids.join(",").toStdString());
    EXPECT_EQ(layout(c.ids), c.expected);
  }
  // A picture has no summary to show or make again.
  files.setKind("images");
  ASSERT_TRUE(QTest::qWaitFor([&] { return files.loaded() && files.itemCount() == 1; }, 10000));
  EXPECT_EQ(layout({"picture"}), "open+ openWithDefault+ download+ useInChat+ | autoDelete+ rename+ | delete+ ");
}

TEST_F(FilesModelTest, UseInChatHandsTheRecordsToANewChatInTheirOrder) {
  seed("f1", "rapport.txt", "a");
  seed("f2", "foto.png", "b");
  seed("f3", "notities.md", "c");
  local->database().commit(backend::WriteBatch().update(
      DocumentPath::fromSegments({"bestanden", "f1"}),
      {{"contentType", DocumentValue("text/plain")}, {"originalFileName", DocumentValue("Rapport 2025.txt")}}));
  local->database().commit(backend::WriteBatch().update(
      DocumentPath::fromSegments({"bestanden", "f2"}),
      {{"contentType", DocumentValue("image/png")}, {"type", DocumentValue("images")}}));
  FilesModel& files = make();
  // Waits for the content type as well as the count, since the check below depends on that field.
  // The picture is not in this listing, so two records remain.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return files.itemCount() == 2 && files.item("f1") != nullptr && files.item("f1")->contentType == "text/plain";
  }, 10000));

  // The ids are given against their age, with an unknown one in the middle: the order asked for is
  // kept and the unknown id is left out.
  files.useInChat({"f3", "gone", "f1"});
  ASSERT_EQ(handedOver.size(), 1u);
  const auto& handed = handedOver.front();
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_EQ(handed[0].file.id, "f3");
  EXPECT_EQ(handed[0].file.mimeType, "application/octet-stream");  // the record has no content type
  EXPECT_FALSE(handed[0].file.isImage);
  EXPECT_EQ(handed[1].file.id, "f1");
  // "fileName" is the stored name, which together with "storagePath" finds the object. The name
  // for the reader travels separately as `name` and as the label.
  EXPECT_EQ(handed[1].file.fileName, "rapport.txt");
  EXPECT_EQ(handed[1].file.storagePath, "tenantDocs/" + std::string(kTenant) + "/userDocs/" + kUid + "/files/f1/");
  EXPECT_EQ(handed[1].file.mimeType, "text/plain");
  EXPECT_EQ(handed[1].name, files.item("f1")->displayName());
  EXPECT_EQ(handed[1].file.label, handed[1].name);

  // Records that are gone hand nothing over.
  files.useInChat({"gone"});
  // With no usable record the callback isn't called at all, so no empty chat opens.
  EXPECT_EQ(handedOver.size(), 1u);

  // A picture goes as an image.
  files.setKind("images");
  ASSERT_TRUE(QTest::qWaitFor([&] { return files.loaded() && files.item("f2") != nullptr; }, 10000));
  files.useInChat({"f2"});
  ASSERT_EQ(handedOver.size(), 2u);
  ASSERT_EQ(handedOver.back().size(), 1u);
  EXPECT_TRUE(handedOver.back().front().file.isImage);
  EXPECT_EQ(handedOver.back().front().file.mimeType, "image/png");
}

TEST_F(FilesModelTest, AZipBundleOfThreeFilesReadsBackWithUnzip) {
  // Two names that differ just in case and one with a colon: both must be changed inside the
  // bundle to unpack anywhere without loss.
  seed("f1", "Notes.txt", "een");
  seed("f2", "notes.txt", "twee");
  seed("f3", "b:c.txt", "drie");
  FilesModel& files = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1") && listed("f2") && listed("f3"); }, 10000));
  files.setSelection({"f1", "f2", "f3"});
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  const fs::path target = temp.path() / "out" / "Export 2025.zip";
  files.downloadZip({"f1", "f2", "f3"}, QUrl::fromLocalFile(QString::fromStdString(target.string())));
  ASSERT_TRUE(finished(operations, "zip"));
  EXPECT_EQ(files.notice().toStdString(), "BESTANDSBEHEER.DOWNLOAD_ZIP_SUCCESS count=3");
  EXPECT_TRUE(files.selection().isEmpty());
  // The files fetched for the bundle, and the bundle while it was being made, leave nothing behind
  // in the temporary folder.
  EXPECT_TRUE(fs::is_empty(temp.path() / "tmp" / "ai-files-zip"));
  const fs::path unpacked = temp.path() / "unpacked";
  // The quotes are needed because the target's name holds a space. The test needs an "unzip"
  // program on the path; a bundle it can't read makes the exit code non-zero.
  const std::string command = "unzip -q '" + target.string() + "' -d '" + unpacked.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The entries lie in one folder named after the archive without its extension. "notes.txt"
  // clashed with "Notes.txt" and became "notes (1).txt", and the colon became an underscore.
  const auto read = [&](const std::string& name) { return slurp(unpacked / "Export 2025" / name); };
  EXPECT_EQ(read("Notes.txt"), "een");
  EXPECT_EQ(read("notes (1).txt"), "twee");
  EXPECT_EQ(read("b_c.txt"), "drie");
}

// No deletion term is configured here, so there is no date to store.
TEST_F(FilesModelTest, AutomaticDeletionWithoutATermWritesNullAndSaysItIsOn) {
  seed("f1", "a.txt", "a");
  FilesModel& files = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1"); }, 10000));
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  files.toggleAutoDelete("f1");
  ASSERT_TRUE(finished(operations, "autoDelete"));
  EXPECT_EQ(files.notice().toStdString(), "DASHBOARD.BESTANDEN.MESSAGES.AUTO_DELETE_ENABLED");
  const auto stored = record("f1");
  ASSERT_TRUE(stored);
  // at() would throw if the field were missing, so this proves that a null was written rather than
  // the field left out.
  EXPECT_TRUE(stored->at("vervaltOp").isNull());
}

// The error the processing call ends with, and whether the user is told.
struct RegenerationCase {
  const char* name;
  backend::FunctionsErrorCode code;
  bool alerted;
};

class RegenerationTest : public FilesModelTest, public ::testing::WithParamInterface<RegenerationCase> {};

TEST_P(RegenerationTest, OnlyARefusalIsReported) {
  const auto& c = GetParam();
  std::vector<JSONValue> calls;
  // Each call is kept before it fails, so the request itself can be checked afterwards.
  process([&](const JSONValue& data) -> JSONValue {
    calls.push_back(data);
    throw backend::FunctionsError(c.code, "no");
  });
  seed("f1", "a.txt", "a");
  FilesModel& files = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1"); }, 10000));
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  files.regenerate("f1");
  // Shown right when the request is sent, before any answer: regeneration can take longer than the
  // user should wait.
  EXPECT_EQ(files.notice().toStdString(), "DASHBOARD.BESTANDEN.MESSAGES.REGENERATION_STARTED");
  ASSERT_TRUE(finished(operations, "regenerate"));
  ASSERT_EQ(calls.size(), 1u);
  // This flag tells the function that a finished record is to be made again, not processed for the
  // first time.
  EXPECT_EQ(calls[0].flag("isHergenereren"), std::optional<bool>(true));
  // After a timeout or a lost connection the work may still be going on, so an alert could be
  // wrong. A refusal is certain and is reported.
  EXPECT_EQ(files.alert().toStdString(), c.alerted ? "DASHBOARD.BESTANDEN.MESSAGES.REGENERATION_FAILED" : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, RegenerationTest,
                         ::testing::Values(RegenerationCase{"Unreachable", backend::FunctionsErrorCode::unavailable, false},
                                           RegenerationCase{"TimedOut", backend::FunctionsErrorCode::deadlineExceeded, false},
                                           RegenerationCase{"Refused", backend::FunctionsErrorCode::permissionDenied, true}),
                         [](const ::testing::TestParamInfo<RegenerationCase>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(FilesModelTest, ADraggedFileIsAPrivateCopyThatIsNotUploadedAgain) {
  seed("f1", "rapport.txt", "inhoud");
  FilesModel& files = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1"); }, 10000));
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  // A drag can't wait for a download. The first call therefore starts the fetch and returns an
  // empty URL; a call after "dragCopy" has finished returns the copy.
  EXPECT_TRUE(files.dragCopy("f1").isEmpty());  // fetched first
  ASSERT_TRUE(finished(operations, "dragCopy"));
  const QUrl copy = files.dragCopy("f1");
  ASSERT_TRUE(copy.isLocalFile());
  const fs::path path = fs::path(copy.toLocalFile().toStdString());
  EXPECT_EQ(slurp(path), "inhoud");
  EXPECT_EQ(path.filename(), "rapport.txt");
  // A copy of its own in the drag folder, never the cached file itself.
  EXPECT_EQ(path.parent_path().parent_path(), temp.path() / "tmp" / "ai-files-drag");
  // Dropped back onto the screen, our own copy is not uploaded again.
  files.upload({copy});
  EXPECT_TRUE(files.uploadJobs().empty());
}

TEST_F(FilesModelTest, DragCopiesGoWhenTheDragIsCancelledAndAfterADropWhenTheNextDragStarts) {
  seed("f1", "rapport.txt", "inhoud");
  FilesModel& files = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1"); }, 10000));
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  // Fetches the file once, so that the calls below get a copy straight away.
  files.dragCopy("f1");
  ASSERT_TRUE(finished(operations, "dragCopy"));
  const auto pathOf = [](const QUrl& url) { return fs::path(url.toLocalFile().toStdString()); };

  // Cancelled: its copy goes at once.
  const fs::path cancelled = pathOf(files.dragCopy("f1"));
  ASSERT_TRUE(fs::exists(cancelled));
  files.dragFinished(false);
  // The folder made for this one copy goes too, not just the file in it.
  EXPECT_FALSE(fs::exists(cancelled.parent_path()));

  // Dropped: the receiver may still be reading; the copy stays until the
  // next drag, which gets a copy of its own.
  const fs::path dropped = pathOf(files.dragCopy("f1"));
  files.dragFinished(true);
  EXPECT_TRUE(fs::exists(dropped));
  // The receiver changing its file leaves the next drag's copy alone.
  std::ofstream(dropped, std::ios::trunc) << "veranderd";
  const fs::path next = pathOf(files.dragCopy("f1"));
  EXPECT_NE(next, dropped);
  // Starting the next drag is what clears the dropped copy; by then its receiver has had its time
  // to read.
  EXPECT_FALSE(fs::exists(dropped.parent_path()));
  // The content comes from the cached file, so what the receiver wrote into the earlier copy
  // doesn't show up here.
  EXPECT_EQ(slurp(next), "inhoud");
  files.dragFinished(true);

  // The model going takes the rest with it.
  model.reset();
  EXPECT_FALSE(fs::exists(next));
  EXPECT_TRUE(fs::is_empty(temp.path() / "tmp" / "ai-files-drag"));
}

// The pointer let go before the copy came: that fetch is not handed to a
// later drag, which fetches afresh (from the cache when the first got there).
TEST_F(FilesModelTest, AnAbandonedDragFetchIsNotHandedToTheNextDrag) {
  seed("f1", "rapport.txt", "inhoud");
  FilesModel& files = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1"); }, 10000));
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  // Counts the announcements that a copy is ready, which make the view start its drag.
  QSignalSpy copies(&files, &FilesModel::dragCopyMade);
  EXPECT_TRUE(files.dragCopy("f1").isEmpty());
  // The fetch itself isn't stopped and still reports its end below; just its result is no longer
  // handed over.
  files.dragAbandoned("f1");
  ASSERT_TRUE(finished(operations, "dragCopy"));
  EXPECT_TRUE(files.dragCopy("f1").isEmpty());  // a new fetch, no copy yet
  // An announcement here would start a drag although the pointer was let go long ago.
  EXPECT_EQ(copies.count(), 0);
  const fs::path drags = temp.path() / "tmp" / "ai-files-drag";
  // The folder may not have been made yet, so both its absence and its being empty count as no
  // copy.
  EXPECT_TRUE(!fs::exists(drags) || fs::is_empty(drags));
  // Drops the first fetch's signal, so that the wait below can end just with the second one.
  operations.clear();
  ASSERT_TRUE(finished(operations, "dragCopy"));
  const QUrl copy = files.dragCopy("f1");
  ASSERT_TRUE(copy.isLocalFile());
  EXPECT_EQ(slurp(fs::path(copy.toLocalFile().toStdString())), "inhoud");
  // The row calls it by name when the pointer lets go.
  EXPECT_GE(files.metaObject()->indexOfMethod("dragAbandoned(QString)"), 0);
  // Abandoning a file with no fetch running changes nothing.
  files.dragAbandoned("f1");
  files.dragAbandoned("nope");
  // Of the two fetches just the second was announced, and the abandon calls after it added
  // nothing.
  EXPECT_EQ(copies.count(), 1);
}

TEST_F(FilesModelTest, ColumnsSortTheTableAndTheNewestComeFirst) {
  // The seeding order sets the dates, so f3 is the newest record.
  seed("f1", "b.txt", "x");
  seed("f2", "A.txt", "x");
  seed("f3", "c.txt", "x");
  FilesModel& files = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return files.itemCount() == 3; }, 10000));
  const auto names = [&] {
    std::string out;
    for (const auto& item : files.visibleItems()) out += item.displayName() + " ";
    return out;
  };
  // Without a chosen column the newest record comes first.
  EXPECT_EQ(names(), "c.txt A.txt b.txt ");  // created last first
  files.sortBy("name");
  EXPECT_EQ(names(), "A.txt b.txt c.txt ");  // case does not count
  // Asking for the same column again turns its order round.
  files.sortBy("name");
  EXPECT_EQ(names(), "c.txt b.txt A.txt ");
  files.setSelection({"f1", "f3"});
  // A selection takes the status line over from the number of files.
  EXPECT_EQ(files.statusLine().toStdString(), "2 BESTANDSBEHEER.FILES_SELECTED");
}

TEST_F(FilesModelTest, ABundleRefusesTooManyFilesBeforeFetchingAny) {
  FilesModel& files = make();
  // One hundred files may still go; the next one is refused, before any download is started.
  EXPECT_TRUE(files.zipLimitMessage(100).isEmpty());
  EXPECT_EQ(files.zipLimitMessage(101).toStdString(), "BESTANDSBEHEER.DOWNLOAD_ZIP_TOO_MANY max=100");
}

TEST_F(FilesModelTest, TheListingFollowsKindSearchAndSource) {
  seed("f1", "rapport.pdf", "x");
  seed("f2", "notities.txt", "x");
  local->database().commit(backend::WriteBatch().update(DocumentPath::fromSegments({"bestanden", "f2"}),
                                                        {{"isGegenereerd", DocumentValue(true)}}));
  // Named like one part of a split recording. Such parts are working files, so it has to stay out
  // of the listing, whatever the case of its extension.
  local->database().commit(backend::WriteBatch().set(
      DocumentPath::fromSegments({"bestanden", "part"}),
      DocumentData{{"file", "transcription_x1_part3.WAV"},
                   {"type", "files"},
                   {"_fl_meta_", DocumentData{{"createdBy", kUid}, {"createdDate", DocumentValue::serverTimestamp()}}}}));
  FilesModel& files = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return files.itemCount() == 2; }, 10000));
  EXPECT_FALSE(listed("part"));
  // The source narrows what is visible, not what is loaded: "f1" was uploaded, while "f2" was
  // marked as generated above.
  files.setSource("uploaded");
  EXPECT_EQ(files.visibleCount(), 1);
  files.setSource("all");
  // Part of a name is enough: "notit" finds "notities.txt".
  files.setSearch("notit");
  EXPECT_EQ(files.visibleCount(), 1);
  // A single visible file has its own text, not a count of 1 in the plural form.
  EXPECT_EQ(files.statusLine().toStdString(), "NATIVE.FILES.COUNT_ONE");
  files.setSearch("");
  files.setSelection({"f1"});
  files.setKind("images");
  // The selected file isn't part of the new kind, so the selection goes at once, as does the
  // loaded state, before the new listing is in.
  EXPECT_TRUE(files.selection().isEmpty());
  EXPECT_FALSE(files.loaded());
  ASSERT_TRUE(QTest::qWaitFor([&] { return files.loaded(); }, 10000));
  EXPECT_EQ(files.itemCount(), 0);
}

// ------------------------------------------------------------- previews

struct PreviewCase {
  const char* name;
  const char* file;
  const char* bytes;
  const char* kind;
};

// Runs the whole path for each kind: the stored file is fetched into the cache, a preview model is
// made on the copy, and its actions are tried.
class FilePreviewTest : public FilesModelTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(FilePreviewTest, AStoredFileOpensInThePreviewOfItsKind) {
  const PreviewCase& c = GetParam();
  seed("f1", c.file, c.bytes);
  FilesModel& files = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1"); }, 10000));
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  files.openPreview("f1");
  ASSERT_TRUE(finished(operations, "preview"));
  // Null when no preview is open, so the alert is printed as the likely reason before anything is
  // read from it.
  CloudFilePreview* preview = files.openPreviewModel();
  ASSERT_NE(preview, nullptr) << files.alert().toStdString();
  EXPECT_EQ(preview->kind().toStdString(), c.kind);
  EXPECT_EQ(preview->model().name().toStdString(), c.file);
  // The pane shows our private copy, never a path of the user's.
  EXPECT_EQ(preview->copy().parent_path().parent_path(), temp.path() / "tmp" / "ai-files-cache");
  EXPECT_EQ(slurp(preview->copy()), c.bytes);
  // Just the text preview has its content as text to compare; the other kinds are checked by the
  // bytes of their copy.
  if (std::string(c.kind) == "text") {
    EXPECT_EQ(preview->model().text().toStdString(), c.bytes);
  }
  // Its actions open only that copy; back closes the preview.
  preview->openWithDefaultApp("/etc/passwd");
  ASSERT_EQ(opener.opened.size(), 1);
  EXPECT_EQ(opener.opened[0].toLocalFile().toStdString(), preview->copy().string());
  // Going back ends the preview in the model as well, so the screen has nothing left to show.
  preview->back();
  EXPECT_EQ(files.preview(), nullptr);
}

// The records carry no content type, and "a;b" alone doesn't look like a sheet, so the name's
// extension decides. The bytes are just beginnings, not whole documents; they suffice because the
// kind and the copy are what is checked.
INSTANTIATE_TEST_SUITE_P(Kinds, FilePreviewTest,
                         ::testing::Values(PreviewCase{"Text", "notities.md", "# Notities", "text"},
                                           PreviewCase{"Picture", "foto.png", "\x89PNG", "image"},
                                           PreviewCase{"Pdf", "verslag.pdf", "%PDF-1.4", "pdf"},
                                           PreviewCase{"Sheet", "cijfers.csv", "a;b", "sheet"},
                                           PreviewCase{"Other", "archief.zip", "PK", "other"}),
                         [](const ::testing::TestParamInfo<PreviewCase>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(FilesModelTest, APreviewThatCannotBeFetchedSaysSoAndARecordingWithoutAudioOpensNothing) {
  seed("f1", "rapport.txt", "inhoud");
  seed("f2", "opname.txt", "tekst");
  local->database().commit(backend::WriteBatch().update(DocumentPath::fromSegments({"bestanden", "f2"}),
                                                        {{"audioDeleted", DocumentValue(true)}}));
  FilesModel& files = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1") && listed("f2"); }, 10000));
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  // The audio is gone, so there is nothing to fetch: no operation starts and none is reported.
  files.openPreview("f2");
  // Seeding again stores the same object and returns its path, which is then removed. The record
  // stays, so the file is listed but can't be fetched.
  local->storage().remove(seed("f1", "rapport.txt", "inhoud"));
  files.openPreview("f1");
  ASSERT_TRUE(finished(operations, "preview"));
  // One signal for two requests, which proves that the recording without audio started nothing.
  EXPECT_EQ(operations.size(), 1);
  EXPECT_EQ(files.preview(), nullptr);
  EXPECT_EQ(files.alert().toStdString(), "BESTANDSBEHEER.DOWNLOAD_FAILED");
}

// ---------------------------------------------------------- drive upload

class DriveUploadTest : public FilesModelTest {
 protected:
  // Writes one drive link under the user's own account, replacing the link with that id if there
  // is one.
  void link(const std::string& id, DocumentData data) {
    local->database().commit(
        backend::WriteBatch().set(DocumentPath::fromSegments({"accounts", kUid, "externe-drive-koppelingen", id}), data));
  }
  // The upload function: throws the scripted error for a file id, else
  // succeeds; every request is kept.
  void serveUploads(std::map<std::string, std::function<void()>> failures = {}) {
    // The failures are copied into the handler, so the caller's map need not live on.
    local->localFunctions().registerHandler(
        "uploadToExternalDrive", [this, failures](const JSONValue& data, const backend::CallContext&) {
          {
            // The handler can run on another thread than the test that reads the list.
            std::lock_guard lock(mutex);
            // Kept before the failure is looked up, so requests that fail are counted as well.
            uploads.push_back(data);
          }
          const auto found = failures.find(data.string("fileId").value_or(""));
          // A scripted failure leaves by throwing, so the success below is not reached.
          if (found != failures.end()) found->second();
          return JSONValue::object({{"success", true}});
        });
  }
  // The answer of a drive that needs the user's consent first. The details name the provider and
  // the rights it asks for, which the model shows and keeps.
  static void connectRequired() {
    throw backend::FunctionsError(
        backend::FunctionsErrorCode::failedPrecondition, "EXTERNAL_DRIVE.CONNECT_REQUIRED",
        JSONValue::object({{"provider", "Google"}, {"scopes", JSONValue::array({"drive.file"})}}));
  }
  // A failure of one file that has nothing to do with consent, so the run may go on after it.
  static void ordinaryFailure() {
    throw backend::FunctionsError(backend::FunctionsErrorCode::internal, "INTERNAL");
  }
  // Builds a model and has it read the drive links. With roles given it returns without waiting
  // for that, because the role used here leads to no links and no "driveLinks" end is counted on.
  FilesModel& withLinks(std::vector<std::string> roles = {}) {
    FilesModel& files = make(1024 * 1024, [roles](FilesModel::Services& services) { services.roles = roles; });
    QSignalSpy operations(&files, &FilesModel::operationFinished);
    files.refreshDriveLinks();
    if (!roles.empty()) return files;
    EXPECT_TRUE(finished(operations, "driveLinks"));
    return files;
  }
  // Lists the requests in order as "file>link", for example "f1>d1", with "?" for a missing id.
  std::vector<std::string> uploadedIds() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& call : uploads) out.push_back(call.string("fileId").value_or("?") + ">" + call.string("koppelingId").value_or("?"));
    return out;
  }
  void seedThree() {
    seed("f1", "een.txt", "1");
    seed("f2", "twee.txt", "2");
    seed("f3", "drie.txt", "3");
  }
  // Like finished(), but counts, so a test can wait for the second run of an operation without
  // clearing the spy.
  bool runFinished(QSignalSpy& spy, const QString& operation, int times = 1) {
    return QTest::qWaitFor(
        [&] {
          int seen = 0;
          for (const auto& call : spy) seen += call.at(0).toString() == operation ? 1 : 0;
          return seen >= times;
        },
        10000);
  }

  std::mutex mutex;
  std::vector<JSONValue> uploads;
};

TEST_F(DriveUploadTest, OnlyActiveLinksAreOfferedOldestFirstAndAStudentSeesNone) {
  link("later", DocumentData{{"isActief", true}, {"aangemaakt", 20}, {"naam", "Projecten"}, {"type", "onedrive"},
                             {"doelFolderPad", "/Projecten/2026"}});
  link("first", DocumentData{{"isActief", true}, {"aangemaakt", 10}, {"type", "sharepoint"}, {"doelFolderNaam", "Team"}});
  // The text "true" is not the boolean true, so this link isn't active, and neither is the one
  // without the field.
  link("text", DocumentData{{"isActief", "true"}, {"aangemaakt", 5}, {"naam", "Tekst"}});
  link("off", DocumentData{{"isActief", false}, {"aangemaakt", 1}, {"naam", "Uit"}});
  link("none", DocumentData{{"aangemaakt", 2}, {"naam", "Zonder"}});
  FilesModel& files = withLinks();
  const QVariantList rows = files.driveLinkRows();
  // Two of the five remain, ordered by "aangemaakt": 10 before 20, although the later one was
  // written first.
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].toMap().value("id").toString().toStdString(), "first");
  // This link has no name, so its type supplies the title. The folder line takes the target's name
  // here and its path for the other link.
  EXPECT_EQ(rows[0].toMap().value("title").toString().toStdString(), "SETTINGS.EXTERNAL_DRIVE.TYPES.SHAREPOINT");
  EXPECT_EQ(rows[0].toMap().value("folder").toString().toStdString(), "Team");
  EXPECT_EQ(rows[0].toMap().value("icon").toString().toStdString(), "building.2");
  EXPECT_EQ(rows[1].toMap().value("title").toString().toStdString(), "Projecten");
  EXPECT_EQ(rows[1].toMap().value("folder").toString().toStdString(), "/Projecten/2026");
  EXPECT_TRUE(files.canUploadToDrive());
  files.setKind("images");
  // The links are still there, but pictures can't be sent to a drive.
  EXPECT_FALSE(files.canUploadToDrive());

  model.reset();
  FilesModel& student = withLinks({"leerling"});
  EXPECT_TRUE(student.driveLinks().empty());
  // Returns false with an alert, so the screen has no empty list of links to offer.
  EXPECT_FALSE(student.prepareDriveUpload({"f1"}));
  EXPECT_EQ(student.alert().toStdString(), "BESTANDSBEHEER.DRIVE_NO_ACTIVE_CONNECTION");
}

TEST_F(DriveUploadTest, TheRowMenuOffersTheDriveOnlyWithALinkAndNotForARecordingWithoutAudio) {
  seed("f1", "een.txt", "1");
  seed("f2", "opname.txt", "2");
  local->database().commit(backend::WriteBatch().update(DocumentPath::fromSegments({"bestanden", "f2"}),
                                                        {{"audioDeleted", DocumentValue(true)}}));
  const auto actions = [](const QVariantList& menu) {
    std::string out;
    for (const auto& entry : menu) {
      const QVariantMap map = entry.toMap();
      if (map.value("separator").toBool()) {
        out += "| ";
        continue;
      }
      out += map.value("action").toString().toStdString() + (map.value("enabled").toBool() ? " " : "(off) ");
    }
    return out;
  };
  FilesModel& without = withLinks();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1") && listed("f2"); }, 10000));
  // With no link the entry is left out altogether, not shown as disabled.
  EXPECT_EQ(actions(without.menuFor({"f1"})).find("driveUpload"), std::string::npos);
  // The first model goes before the link is added, so the second one starts by reading it.
  model.reset();

  link("d1", DocumentData{{"isActief", true}, {"aangemaakt", 1}, {"naam", "Drive"}});
  FilesModel& files = withLinks();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1") && listed("f2"); }, 10000));
  EXPECT_EQ(actions(files.menuFor({"f1"})),
            "open openWithDefault download useInChat driveUpload | summary regenerate autoDelete rename | delete ");
  // With a link the entry is there, but switched off for a recording whose audio is gone.
  EXPECT_NE(actions(files.menuFor({"f2"})).find("driveUpload(off)"), std::string::npos);
  // Next to a file that can be sent, the recording without audio doesn't switch the entry off.
  EXPECT_EQ(actions(files.menuFor({"f1", "f2"})), "downloadZip useInChat driveUpload | delete ");
}

TEST_F(DriveUploadTest, OneFailedFileDoesNotStopTheRunAndTheAlertCountsBoth) {
  seedThree();
  link("d1", DocumentData{{"isActief", true}, {"aangemaakt", 1}, {"naam", "Drive"}});
  // Just the middle file fails, so the third one shows whether the run goes on.
  serveUploads({{"f2", ordinaryFailure}});
  FilesModel& files = withLinks();
  ASSERT_TRUE(QTest::qWaitFor([&] { return files.itemCount() == 3; }, 10000));
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  ASSERT_TRUE(files.prepareDriveUpload({"f1", "f2", "f3"}));
  files.uploadToDrive({"f1", "gone", "f2", "f3"}, "d1");
  EXPECT_EQ(files.activity().toStdString(), "BESTANDSBEHEER.DRIVE_UPLOAD\u2026");
  // A second long action does not start meanwhile.
  files.uploadToDrive({"f1"}, "d1");
  ASSERT_TRUE(runFinished(operations, "driveUpload"));
  // Three requests in the order given: the unknown id was passed over and the second call added
  // nothing.
  EXPECT_EQ(uploadedIds(), (std::vector<std::string>{"f1>d1", "f2>d1", "f3>d1"}));
  // The unknown file counts on neither side, so the sum is 3 and not 4.
  EXPECT_EQ(files.alert().toStdString(), "BESTANDSBEHEER.DRIVE_UPLOAD_PARTIAL failed=1 success=2");
  EXPECT_TRUE(files.activity().isEmpty());
}

TEST_F(DriveUploadTest, OneFileSentNamesTheLinkWhenItHasNoTargetFolderName) {
  seed("f1", "een.txt", "1");
  // The target folder's name is there but empty, which has to count as missing.
  link("d1", DocumentData{{"isActief", true}, {"aangemaakt", 1}, {"naam", "Mijn drive"}, {"doelFolderNaam", ""}});
  serveUploads();
  FilesModel& files = withLinks();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1"); }, 10000));
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  files.uploadToDrive({"f1"}, "d1");
  ASSERT_TRUE(runFinished(operations, "driveUpload"));
  // A single file has its own text, which names the target; with no folder name that is the link's
  // name.
  EXPECT_EQ(files.notice().toStdString(), "BESTANDSBEHEER.DRIVE_UPLOAD_SUCCESS_SINGLE count=1 target=Mijn drive");
  EXPECT_TRUE(files.alert().isEmpty());
}

TEST_F(DriveUploadTest, ACallNothingServesShowsTheFailureAndTheFileStaysUsable) {
  const std::string object = seed("f1", "een.txt", "1");
  link("d1", DocumentData{{"isActief", true}, {"aangemaakt", 1}, {"naam", "Drive"}});
  FilesModel& files = withLinks();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1"); }, 10000));
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  // No upload function was registered, so the call fails at the backend. That counts as a failed
  // file like any other.
  files.uploadToDrive({"f1"}, "d1");
  ASSERT_TRUE(runFinished(operations, "driveUpload"));
  EXPECT_EQ(files.alert().toStdString(), "BESTANDSBEHEER.DRIVE_UPLOAD_PARTIAL failed=1 success=0");
  EXPECT_TRUE(files.activity().isEmpty());
  // A failed upload may not touch the stored file: its listing, object, record and menu are as
  // they were.
  EXPECT_TRUE(listed("f1"));
  EXPECT_TRUE(objectExists(object));
  EXPECT_TRUE(record("f1"));
  EXPECT_FALSE(files.menuFor({"f1"}).isEmpty());
}

TEST_F(DriveUploadTest, AConsentHoldsTheRestAndASecondRequestAfterSignInCountsThemFailed) {
  seedThree();
  link("d1", DocumentData{{"isActief", true}, {"aangemaakt", 1}, {"naam", "Drive"}});
  // Fails in the same way on each request, also after the sign-in.
  serveUploads({{"f2", connectRequired}});
  std::vector<JSONValue> started;
  local->localFunctions().registerHandler("startConnectorOAuth", [&](const JSONValue& data, const backend::CallContext&) {
    started.push_back(data);
    return JSONValue::object({{"authorizationUrl", "https://login.example.test/start?x=1"}, {"attemptId", "a1"}});
  });
  std::atomic<int> polls{0};
  local->localFunctions().registerHandler("getConnectorOAuthStatus", [&](const JSONValue& data, const backend::CallContext&) {
    EXPECT_EQ(data.string("attemptId"), "a1");
    // The first poll says "not yet" and the second "completed", so the model has to ask more than
    // once.
    return JSONValue::object({{"completed", ++polls >= 2}, {"failed", false}});
  });
  FilesModel& files = withLinks();
  ASSERT_TRUE(QTest::qWaitFor([&] { return files.itemCount() == 3; }, 10000));
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  files.uploadToDrive({"f1", "f2", "f3"}, "d1");
  ASSERT_TRUE(runFinished(operations, "driveUpload"));
  // The first went; the consent holds the second and third, nothing said yet.
  EXPECT_EQ(uploadedIds(), (std::vector<std::string>{"f1>d1", "f2>d1"}));
  // The run stops at f2, since the files after it would meet the same demand. It keeps f2 and f3
  // for later, and f1 isn't sent again.
  ASSERT_TRUE(files.pendingDriveConsent());
  EXPECT_EQ(files.pendingDriveConsent()->required.provider, "Google");
  EXPECT_EQ(files.pendingDriveConsent()->required.scopes, std::vector<std::string>{"drive.file"});
  ASSERT_EQ(files.pendingDriveConsent()->items.size(), 2u);
  EXPECT_EQ(files.pendingDriveConsent()->items[0].id, "f2");
  // Nothing has failed for good yet, so a result now would be too early.
  EXPECT_TRUE(files.alert().isEmpty());
  EXPECT_TRUE(files.notice().isEmpty());
  const QVariantMap view = files.driveConsentView();
  EXPECT_EQ(view.value("title").toString().toStdString(), "MCP.CONSENT.TITLE provider=Google");
  EXPECT_EQ(view.value("message").toString().toStdString(),
            "MCP.CONSENT.BRIEF_INTRO app=Velmora provider=Google\n\nMCP.CONSENT.BRIEF_WRITE MCP.CONSENT.FILES_UPLOAD."
            "\n\nMCP.CONSENT.RETENTION");

  // Takes the held files out of the pending state and starts the sign-in, so pressing twice can't
  // start it twice.
  files.continueDriveConsent();
  EXPECT_FALSE(files.pendingDriveConsent());
  EXPECT_TRUE(files.driveAuthorizing());
  EXPECT_EQ(files.statusLine().toStdString(), "NATIVE.SETTINGS.OAUTH_WAITING");
  ASSERT_TRUE(runFinished(operations, "driveSignIn"));
  // The first run's signal is still in the spy, hence a count of two.
  ASSERT_TRUE(runFinished(operations, "driveUpload", 2));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].string("provider"), "Google");
  // That field belongs to another provider and has to be left out here, not sent empty.
  EXPECT_FALSE(started[0].member("microsoftTenantId"));
  ASSERT_EQ(opener.opened.size(), 1);
  EXPECT_EQ(opener.opened[0].toString().toStdString(), "https://login.example.test/start?x=1");
  EXPECT_FALSE(files.driveAuthorizing());
  // After the sign-in the rest starts again with f2. It is refused once more, so f3 isn't tried.
  EXPECT_EQ(uploadedIds(), (std::vector<std::string>{"f1>d1", "f2>d1", "f2>d1"}));
  // Counts the second run alone: f2 failed and f3 was not sent, so 2 failed and none succeeded.
  // The file sent before the consent is not in it.
  EXPECT_EQ(files.alert().toStdString(), "BESTANDSBEHEER.DRIVE_UPLOAD_PARTIAL failed=2 success=0");
  // A second demand for consent ends the run; asking again could go round without end.
  EXPECT_FALSE(files.pendingDriveConsent());
}

// How the connector sign-in ends, and what the user is told.
struct SignInCase {
  const char* name;
  JSONValue start;     // the answer of "startConnectorOAuth"
  JSONValue status;    // every answer of "getConnectorOAuthStatus"
  bool cancelOnPoll;   // the user stops waiting during the first wait
  bool browserOpened;
  std::string alert;
};

// Each case begins with one file held for consent and changes just the answers to the sign-in
// calls.
class DriveSignInTest : public DriveUploadTest, public ::testing::WithParamInterface<SignInCase> {};

TEST_P(DriveSignInTest, TheSignInEndsAsTheBackendOrTheUserSays) {
  const SignInCase& c = GetParam();
  seed("f1", "een.txt", "1");
  link("d1", DocumentData{{"isActief", true}, {"aangemaakt", 1}, {"naam", "Drive"}});
  serveUploads({{"f1", connectRequired}});
  // The answers are read from the test's parameter by reference, which lives as long as the test
  // itself.
  local->localFunctions().registerHandler("startConnectorOAuth",
                                          [&](const JSONValue&, const backend::CallContext&) { return c.start; });
  local->localFunctions().registerHandler("getConnectorOAuthStatus",
                                          [&](const JSONValue&, const backend::CallContext&) { return c.status; });
  FilesModel& files = withLinks();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed("f1"); }, 10000));
  QSignalSpy operations(&files, &FilesModel::operationFinished);
  files.uploadToDrive({"f1"}, "d1");
  ASSERT_TRUE(runFinished(operations, "driveUpload"));
  ASSERT_TRUE(files.pendingDriveConsent());
  // The hook runs in the pause, off the model's thread. The blocking call carries the cancellation
  // over to that thread and waits until it is set, so the pause can't end before it. Called on the
  // model's own thread it would block for good.
  if (c.cancelOnPoll) {
    // The screen's cancel button, pressed while the sign-in waits.
    pauseHook = [&] { QMetaObject::invokeMethod(&files, [&] { files.setDriveAuthorizationCancelled(true); },
                                                Qt::BlockingQueuedConnection); };
  }
  files.continueDriveConsent();
  ASSERT_TRUE(runFinished(operations, "driveSignIn"));
  EXPECT_FALSE(files.driveAuthorizing());
  // The page is checked before it is opened, so two of the cases end without any browser.
  EXPECT_EQ(opener.opened.size(), c.browserOpened ? 1 : 0);
  EXPECT_EQ(files.alert().toStdString(), c.alert);
  // Just the request that asked for consent. A sign-in that doesn't succeed sends no file.
  EXPECT_EQ(uploadedIds().size(), 1u);  // nothing sent again
}

// The first case gives up by the test's clock, so its ten minutes take no real time. A status that
// is both completed and failed counts as failed. A page without https or an empty attempt id stops
// before the browser. These four report the held file as failed; stopping by the user's own choice
// gives no alert.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriveSignInTest,
    ::testing::Values(
        SignInCase{"NeverCompletesAndGivesUpAfterTenMinutes",
                   JSONValue::object({{"authorizationUrl", "https://login.example.test/a"}, {"attemptId", "a"}}),
                   JSONValue::object({{"completed", false}}), false, true,
                   "BESTANDSBEHEER.DRIVE_UPLOAD_PARTIAL failed=1 success=0"},
        SignInCase{"FailedWinsOverCompleted",
                   JSONValue::object({{"authorizationUrl", "https://login.example.test/a"}, {"attemptId", "a"}}),
                   JSONValue::object({{"completed", true}, {"failed", true}}), false, true,
                   "BESTANDSBEHEER.DRIVE_UPLOAD_PARTIAL failed=1 success=0"},
        SignInCase{"APlainHttpPageIsNeverOpened",
                   JSONValue::object({{"authorizationUrl", "http://login.example.test/a"}, {"attemptId", "a"}}),
                   JSONValue::object({{"completed", true}}), false, false,
                   "BESTANDSBEHEER.DRIVE_UPLOAD_PARTIAL failed=1 success=0"},
        SignInCase{"NoAttemptIdIsNeverOpened",
                   JSONValue::object({{"authorizationUrl", "https://login.example.test/a"}, {"attemptId", ""}}),
                   JSONValue::object({{"completed", true}}), false, false,
                   "BESTANDSBEHEER.DRIVE_UPLOAD_PARTIAL failed=1 success=0"},
        SignInCase{"CancelledByTheUserSaysNothing",
                   JSONValue::object({{"authorizationUrl", "https://login.example.test/a"}, {"attemptId", "a"}}),
                   JSONValue::object({{"completed", false}}), true, true, ""}),
    [](const ::testing::TestParamInfo<SignInCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace corvane::files
