// The whole application offscreen on the embedded backend: a local account
// signed in, the files destination chosen in the sidebar, and the user's
// cloud files on the real screen: listed live, uploaded, renamed, saved,
// summarised and deleted, with the stored records and files checked.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>

#include <QBuffer>
#include <QImage>
#include <QDir>
#include <QCoreApplication>
#include <QEvent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "corvane/backend/document_database.h"
#include "corvane/backend/document_value.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "files/files_hub.h"
#include "inspector/file_preview_model.h"
#include "host/runtime_host.h"
#include "rendering/url_opener.h"
#include "shell/corvane_application.h"
#include "shell/qml_registration.h"
#include "shell/root_model.h"
#include "testing/road_app.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"
#include "ui/l10n_bridge.h"
#include "ui/ui_thread_poster.h"
#define emit
#include "session/session_host.h"
#include "session/session_model.h"
#include "workspace/workspace_model.h"
#include "chatscreen/chat_screen_host.h"
#include "composer/composer_model.h"
#undef emit

namespace corvane::app {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;
using testing::ViewFaultWatch;
namespace fs = std::filesystem;

// The whole content of a file; empty when it cannot be read.
std::string slurp(const std::filesystem::path& file) {
  // Starts empty and stays so when the open fails, so a missing fixture does not fail here: it
  // would be stored as an empty object and show up later as a document without content.
  std::string out;
  if (std::FILE* in = std::fopen(file.c_str(), "rb")) {
    char buffer[4096];
    // Each block is appended with its length, not as a C string, so zero bytes inside a DOCX, XLSX
    // or PDF file survive. A file of 5000 bytes takes two reads, 4096 and 904, and the third read
    // returns 0 and ends the loop.
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) out.append(buffer, got);
    std::fclose(in);
  }
  return out;
}

// Asks whether a shared library is in the process by now. The document test asks it before and
// after showing files, to prove that the drawing library comes on demand and QtPdf's Quick module
// not at all.
bool loaded(const std::string& name) { return testing::libraryLoaded(name); }

// Takes the place of the desktop for URLs the application wants opened: signIn hands it to the
// files model, and the tests then read what was asked for. A fresh one is made for each test, so a
// test may count on the list starting empty.
class RecordingOpener final : public rendering::UrlOpener {
 public:
  // Goes through tryOpen so that both ways of opening leave their URL in the same list; the answer
  // is dropped because this call has no way to report it.
  void open(const QUrl& url) override { (void)tryOpen(url); }
  // Records the URL; answers as a desktop with (or, `refuses`, without) an
  // application for it.
  bool tryOpen(const QUrl& url) override {
    // Added before the answer is given, so a refused URL is recorded as well. Index positions
    // taken from the list must allow for that.
    opened.append(url);
    return !refuses;
  }
  QList<QUrl> opened;
  bool refuses = false;
};

// Holds one application per test and the helpers to seed, find and click. A test calls signIn
// first: until it has finished, files is null and uid is empty, and the seeding and path helpers
// depend on uid. After that the usual path is seed, click nav-files, wait for a row, act on it,
// then check both the screen and the stored record and object.
class FilesRoadTest : public ::testing::Test {
 protected:
  // Runs after all members are built, so app already exists here. The work folder lies inside the
  // test's own temporary directory, and no test writes into another's.
  FilesRoadTest() {
    testing::addLocalModelRoutes(models);
    app.chooseWorkFolder(temp.path() / "work");
  }

  ~FilesRoadTest() override {
    {
      // A test that stops at a failed assertion may leave the processing handler waiting for
      // released. This body runs before any member is destroyed, so the handler is let go before
      // app is torn down. The flag changes under the mutex, otherwise a waiter could test it, miss
      // the notification and sleep on.
      std::lock_guard lock(mutex);
      released = true;
    }
    // Notified after the inner block has given the mutex back, so a woken handler can take it at
    // once.
    changed.notify_all();
  }

  backend::LocalBackend& local() { return app.local(); }

  // Returns void because the ASSERT macros leave the function with a plain return. That ends
  // signIn but not its caller, so tests wrap the call in ASSERT_NO_FATAL_FAILURE; without it they
  // would go on with a null files model.
  void signIn(QSize size = {1280, 860}) {
    // The tenant allows uploads (the backend's closed-mode check).
    const auto allowUploads = [this](const std::string&) {
      // Registered inside the callback that app.signIn receives, not before the call. With
      // geslotenModus false and fileUploadAllowed true the upload tests have their way open.
      local().localFunctions().registerHandler("checkClosedModeRestrictions", [](const JSONValue&, const backend::CallContext&) {
        return JSONValue::object({{"geslotenModus", false},
                                  {"transcriptionAllowed", true},
                                  {"fileUploadAllowed", true},
                                  {"assistantsAllowed", true},
                                  {"supportAllowed", false}});
      });
    };
    ASSERT_NO_FATAL_FAILURE((void)app.signIn(allowUploads, size));
    // The model appears some time after the sign-in, so it is waited for. qWaitFor keeps the event
    // loop turning meanwhile, which a plain sleep would not do, and gives up after 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return files::FilesHub::shared().files() != nullptr; }, 20000));
    files::FilesModel* made = files::FilesHub::shared().files();
    if (made == nullptr) FAIL() << "no files model";
    // Set before signIn returns, so a test cannot open a file or a consent page through this model
    // before the recorder is in place.
    made->setUrlOpener(&opener);
    // folderOf and seed build their paths and the record's creator from this. A file seeded before
    // this point would land under an empty user segment.
    uid = made->uid().toStdString();
    files = made;
  }

  std::string folderOf(const std::string& id) {
    // Ends in a slash so that a file name can be added directly: for user u1 and id f-plan it
    // gives tenantDocs/lokaal/userDocs/u1/files/f-plan/, and with the name plan.txt the full
    // object path. The same string is the record's storagePath.
    return "tenantDocs/lokaal/userDocs/" + uid + "/files/" + id + "/";
  }

  // A stored file of the user: its object and its record.
  void seed(const std::string& id, const std::string& name, const std::string& bytes, DocumentData extra = {},
            std::int64_t createdMillis = 1735000000000) {
    // The object is written before its record. The list follows the records live, so a row can
    // only appear once the bytes behind it are there.
    local().storage().putBytes(folderOf(id) + name,
                               core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    // The defaults describe a finished, uploaded text file. The default creation time of
    // 1735000000000 ms is 24 December 2024, 00:26:40 UTC; tests that seed several files mostly set
    // the times 100000 ms, or 100 seconds, apart so that each has its own moment.
    DocumentData record{{"file", name},
                        {"originalFileName", name},
                        {"storagePath", folderOf(id)},
                        {"type", "files"},
                        {"contentType", "text/plain"},
                        {"status", "afgerond"},
                        {"isGegenereerd", false},
                        {"_fl_meta_", DocumentData{{"createdBy", uid},
                                                   {"createdDate", backend::Timestamp::fromUnixMillis(createdMillis)}}}};
    // Replaces whole values key by key and adds new keys. Nothing is merged deeper: an extra
    // _fl_meta_ would drop the creator and the date set above, so it has to bring both itself.
    for (auto& [key, value] : extra) record[key] = value;
    local().database().commit(backend::WriteBatch().set(DocumentPath::fromSegments({"bestanden", id}), record));
  }

  // Asks for the metadata, which throws when there is no such object, and turns that into a yes or
  // no. Every BackendError counts as no; an exception of another type passes through to the test.
  bool objectExists(const std::string& path) {
    try {
      local().storage().metadata(path);
      return true;
    } catch (const backend::BackendError&) {
      return false;
    }
  }
  // Reads the stored record straight from the database, past the model and the screen, so a test
  // can tell a real change from one that is only shown. A deleted or unknown id gives nullopt,
  // which is how the delete test sees that the record went.
  std::optional<DocumentData> record(const std::string& id) {
    const auto snapshot = local().database().get(DocumentPath::fromSegments({"bestanden", id}));
    if (!snapshot.exists()) return std::nullopt;
    return *snapshot.data;
  }

  // The named item: on the object tree, else on the visual tree (delegates,
  // popups), where a shown one is preferred.
  QQuickItem* item(const QString& name) {
    // A hidden match is not taken yet, because a visible item of the same name may still be found
    // in the visual tree.
    if (auto* found = qobject_cast<QQuickItem*>(harness->find(name)); found != nullptr && found->isVisible()) return found;
    QQuickItem* below = testing::findItemBelow(harness->window()->contentItem(), [&](QQuickItem* candidate) {
      return candidate->objectName() == name && candidate->isVisible();
    });
    // The last resort may be hidden, or null when nothing has the name. A result is therefore no
    // proof that the user sees it: pass it through shown, or let clickAt refuse it.
    return below != nullptr ? below : qobject_cast<QQuickItem*>(harness->find(name));
  }
  // Matches the name the row displays, not the id or the stored name: the file stored as
  // notities_2024-05-01_10-20-30.md is found as notities.md. Null means no visible row. Fetch the
  // row again after anything that changes the list, since a redraw can replace the item behind an
  // old pointer.
  QQuickItem* row(const QString& name) {
    return testing::findItemBelow(harness->window()->contentItem(), [&](QQuickItem* candidate) {
      return candidate->objectName() == "fileRow" && candidate->property("name").toString() == name &&
             candidate->isVisible();
    });
  }
  // Takes a QObject and reads its visible property, because sheets, dialogs and popups are not
  // items. Null counts as not shown, so a wait may pass in a lookup that has not found anything
  // yet.
  bool shown(QObject* object) { return object != nullptr && object->property("visible").toBool(); }
  void clickAt(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton) {
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->isVisible()) << target->objectName().toStdString();
    // The centre is turned from the item's own coordinates into the window's: an item of 100 by 20
    // at (300, 40) is clicked at (350, 50). The click goes to the window, so something lying on
    // top at that point, such as an open menu, would receive it instead.
    const QPointF center = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(harness->window(), button, {}, center.toPoint());
  }
  // Looks the item up at the moment of the click. A missing or hidden item is a fatal failure in
  // clickAt, though the calling test runs on unless it wraps the call.
  void click(const QString& name) { ASSERT_NO_FATAL_FAILURE(clickAt(item(name))); }
  // Opens the row menu of the file shown as `name` and picks `action`.
  // On a busy machine the live list may redraw the row (and close its
  // menu) between the menu showing and the click: then it is opened again.
  void menu(const QString& name, const QString& action) {
    // Tries three times in all. An attempt is given up when the entry does not show within 5
    // seconds, or when it has gone again after the short settle; the next one starts from the row.
    // Only a click on a visible entry returns, and anything else ends in the failure below the
    // loop.
    for (int attempt = 0; attempt < 3; ++attempt) {
      QQuickItem* target = nullptr;
      // The row is looked up anew in each attempt, since the redraw that closed the menu may have
      // replaced it.
      ASSERT_TRUE(QTest::qWaitFor([&] { return (target = row(name)) != nullptr; }, 10000)) << name.toStdString();
      ASSERT_NO_FATAL_FAILURE(clickAt(target, Qt::RightButton));
      if (!QTest::qWaitFor([&] { return shown(item("menu_" + action)); }, 5000)) continue;
      // Gives a pending redraw the time to happen before the entry is fetched for the click. The
      // entry found while waiting is not kept, as it may belong to a menu that has closed by now.
      harness->settle(100);
      QQuickItem* entry = item("menu_" + action);
      if (entry == nullptr || !entry->isVisible()) continue;
      ASSERT_NO_FATAL_FAILURE(clickAt(entry));
      harness->settle(100);
      return;
    }
    FAIL() << "the menu of " << name.toStdString() << " did not stay open for " << action.toStdString();
  }

  ViewFaultWatch faultWatch;
  UiThreadPoster poster;
  corvane::testing::TempDir temp;
  corvane::testing::LoopbackServer models;
  // What the application's handlers and opener reach outlives it.
  RecordingOpener opener;
  std::mutex mutex;
  // The plain condition_variable has no wait that takes a stop token; the processing handler uses
  // that form, so that a stopped call also ends its wait.
  std::condition_variable_any changed;
  // Read and written under mutex by the processing handler and by the test or the destructor. It
  // goes from false to true once and is not reset.
  bool released = false;
  // Built from temp and models, so it must stay below both. Members are destroyed in reverse
  // order, which takes the application down first, while the opener, mutex and flag its handlers
  // use still exist.
  testing::RoadApp app{temp.path(), models.baseUrl()};
  // Refers to the pointer inside app, not to the harness it points at, so it follows whatever app
  // puts there later.
  std::unique_ptr<testing::ViewHarness>& harness = app.harness;
  workspace::WorkspaceModel& workspace() { return *app.workspace; }
  // Fetched from FilesHub and not deleted here. The member has the name of the namespace files,
  // yet files::FilesModel keeps working: in front of a double colon the language looks for
  // namespaces and types and skips members like this.
  files::FilesModel* files = nullptr;
  std::string uid;
};

// A file the user uploaded through the screen, on the embedded backend's
// own handlers, is downloaded with the toolbar's "Bestand downloaden": the
// save dialog is answered as a user does (a folder, a name, its Save
// button) and the stored file is written there.
// At a narrow window the toolbar fits: upload, download and delete show
// their symbols (their texts as tooltips) and the filter field keeps room.
TEST_F(FilesRoadTest, TheToolbarFitsANarrowWindow) {
  // 950 pixels wide where the other tests use 1280. The size is given at sign-in, so the screen is
  // laid out narrow from the start.
  ASSERT_NO_FATAL_FAILURE(signIn({950, 700}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("nav-files")); }, 10000));
  // Lets the layout come to rest first: click works out the centre of the item once, and an item
  // that still moves would be missed.
  harness->settle(100);
  click("nav-files");
  // Two conditions, because the screen can be visible while its first listing is still on the way.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("filesScreen")) && files->loaded(); }, 10000));
  QQuickItem* const screen = app.waitShown("filesScreen");
  for (const char* name : {"kind_files", "kind_images", "filesSearch", "uploadButton", "sourceFilter", "downloadButton",
                           "deleteButton"})
    app.expectInside(name, screen);
  // The filter field is the part that can shrink. At least 100 pixels must remain, so a toolbar
  // that fits by squeezing the field to nothing still fails.
  EXPECT_GE(app.waitShown("filesSearch")->width(), 100);
  // A symbol alone still says what it does.
  EXPECT_FALSE(app.waitShown("deleteButton")->property("text").toString().isEmpty());
  harness->screenshot("files-toolbar-narrow");
}

TEST_F(FilesRoadTest, TheToolbarDownloadWritesAnUploadedFileWhereTheSaveDialogPoints) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("nav-files")); }, 10000));
  harness->settle(100);
  click("nav-files");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("filesScreen")) && files->loaded(); }, 10000));
  const fs::path picked = temp.path() / "bron" / "Jaarplan.txt";
  fs::create_directories(picked.parent_path());
  // The stream is a temporary: it is closed at the end of this statement, so the text is on disk
  // before the upload below reads the file.
  std::ofstream(picked) << "Het plan voor volgend jaar.";
  // Goes to the model directly, so no file picker has to be driven. The row and an empty job list
  // are both awaited next: the row shows that the record is listed, the empty list that the upload
  // has finished.
  files->upload({QUrl::fromLocalFile(QString::fromStdString(picked.string()))});
  ASSERT_TRUE(QTest::qWaitFor([&] { return row("Jaarplan.txt") != nullptr && files->uploadJobs().empty(); }, 15000));
  // The user's downloads folder (the harness's home is the test's own).
  const fs::path downloads = fs::path(QDir::homePath().toStdString()) / "Downloads";
  // Made beforehand, since the dialog is expected to propose this folder for the file.
  fs::create_directories(downloads);

  ASSERT_NO_FATAL_FAILURE(clickAt(row("Jaarplan.txt")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return files->selection().size() == 1; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return item("downloadButton") != nullptr && item("downloadButton")->isEnabled(); }, 5000));
  // The button's text follows the number of chosen files: this label for one, the ZIP label
  // further down for two. Comparing with the model's own text keeps the check independent of the
  // language.
  EXPECT_EQ(item("downloadButton")->property("text").toString(), files->text("BESTANDSBEHEER.DOWNLOAD_FILE"));
  click("downloadButton");
  QObject* dialog = harness->find("filesSaveDialog");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->property("visible").toBool(); }, 5000));
  // The dialog proposes the file's own name in a folder of the user's.
  const QUrl proposed = dialog->property("selectedFile").toUrl();
  // A URL that is not local gives an empty path from toLocalFile, and the comparisons below would
  // then be about nothing. The test stops here instead, showing the URL.
  ASSERT_TRUE(proposed.isLocalFile()) << proposed.toString().toStdString();
  EXPECT_EQ(fs::path(proposed.toLocalFile().toStdString()), downloads / "Jaarplan.txt");
  // The dialog counts as visible before its name field is necessarily filled, and accepting too
  // early could save under another name. The field is recognised by its class name as a string,
  // because QQuickTextInput is not a public Qt class.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return testing::findItemBelow(harness->window()->contentItem(), [](QQuickItem* candidate) {
             return candidate->isVisible() && candidate->inherits("QQuickTextInput") &&
                    candidate->property("text").toString() == QStringLiteral("Jaarplan.txt");
           }) != nullptr;
  }, 5000));
  harness->settle(300);
  harness->screenshot("files-toolbar-save-dialog");
  // Its accept button, as a user presses it.
  QQuickItem* save = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The accept button has no name to search by here, so it is found by class, by being enabled
    // and by its Dutch label. Both Opslaan and Openen are accepted as that label.
    save = testing::findItemBelow(harness->window()->contentItem(), [](QQuickItem* candidate) {
      const QString text = candidate->property("text").toString();
      return candidate->isVisible() && candidate->isEnabled() && candidate->inherits("QQuickAbstractButton") &&
             (text == QStringLiteral("Opslaan") || text == QStringLiteral("Openen"));
    });
    return save != nullptr;
  }, 5000));
  ASSERT_NO_FATAL_FAILURE(clickAt(save));
  const fs::path saved = proposed.toLocalFile().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(saved); }, 10000))
      << "selected " << dialog->property("selectedFile").toUrl().toString().toStdString();
  EXPECT_EQ(slurp(saved), "Het plan voor volgend jaar.");

  // Two files: the same button makes one ZIP where the dialog points.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->property("visible").toBool(); }, 5000));
  const fs::path second = temp.path() / "bron" / "Rooster.txt";
  std::ofstream(second) << "Maandag tot vrijdag.";
  files->upload({QUrl::fromLocalFile(QString::fromStdString(second.string()))});
  ASSERT_TRUE(QTest::qWaitFor([&] { return row("Rooster.txt") != nullptr && files->uploadJobs().empty(); }, 15000));
  // A click on one and a Ctrl+click on the other, as a user chooses two.
  ASSERT_NO_FATAL_FAILURE(clickAt(row("Rooster.txt")));
  {
    // clickAt has no parameter for keyboard modifiers, so the Ctrl+click is sent by hand, with the
    // same centre calculation. The null check comes first because the row is dereferenced in the
    // next call.
    QQuickItem* other = row("Jaarplan.txt");
    ASSERT_NE(other, nullptr);
    QTest::mouseClick(harness->window(), Qt::LeftButton, Qt::ControlModifier,
                      other->mapToScene(QPointF(other->width() / 2, other->height() / 2)).toPoint());
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return files->selection().size() == 2; }, 5000)) << files->selection().size();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // Waits for the label, not just the count: it shows that the toolbar has taken up the second
    // file, so the click that follows asks for a ZIP.
    return item("downloadButton") != nullptr &&
           item("downloadButton")->property("text").toString() == files->text("BESTANDSBEHEER.DOWNLOAD_ZIP");
  }, 5000));
  click("downloadButton");
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->property("visible").toBool(); }, 5000));
  const QUrl zipProposed = dialog->property("selectedFile").toUrl();
  // The name of the archive is left open; the folder and the ending are what is checked, and the
  // file is later looked for under the name proposed here.
  EXPECT_EQ(fs::path(zipProposed.toLocalFile().toStdString()).parent_path(), downloads);
  EXPECT_TRUE(zipProposed.fileName().endsWith(QStringLiteral(".zip"))) << zipProposed.toString().toStdString();
  harness->settle(300);
  save = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    save = testing::findItemBelow(harness->window()->contentItem(), [](QQuickItem* candidate) {
      const QString text = candidate->property("text").toString();
      return candidate->isVisible() && candidate->isEnabled() && candidate->inherits("QQuickAbstractButton") &&
             (text == QStringLiteral("Opslaan") || text == QStringLiteral("Openen"));
    });
    return save != nullptr;
  }, 5000));
  ASSERT_NO_FATAL_FAILURE(clickAt(save));
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(zipProposed.toLocalFile().toStdString()); }, 15000));
  EXPECT_GT(fs::file_size(zipProposed.toLocalFile().toStdString()), 0u);
}

// A failed audio file says why in the interface language, and says it
// again in the new language after a switch.
TEST_F(FilesRoadTest, AFailedAudioFileSaysWhyInTheInterfaceLanguage) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  // The record holds a text key, not a sentence. That is what lets the same stored failure be
  // shown in Dutch first and in English after the switch.
  seed("f-opname", "opname.m4a", "m4a",
       {{"status", DocumentValue("error")}, {"statusBericht", DocumentValue("FILE_PROCESSING.AUDIO_LIMIT")}},
       1735000000000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("nav-files")); }, 10000));
  harness->settle(100);
  click("nav-files");
  const auto statusOf = [&] {
    // The row and its status are fetched again on each call, and a missing one gives an empty
    // string. The waits can therefore poll this while the list is still loading or being rebuilt.
    QQuickItem* found = row("opname.m4a");
    QQuickItem* status = found != nullptr ? found->findChild<QQuickItem*>("fileStatus") : nullptr;
    return status != nullptr ? status->property("text").toString() : QString();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return !statusOf().isEmpty(); }, 10000));
  EXPECT_TRUE(statusOf().contains(QStringLiteral("De opname is te lang of te groot om uit te schrijven.")))
      << statusOf().toStdString();
  EXPECT_FALSE(statusOf().contains(QStringLiteral("FILE_PROCESSING")));
  // The date with the month in Dutch.
  QQuickItem* created = row("opname.m4a")->findChild<QQuickItem*>("fileDate");
  ASSERT_NE(created, nullptr);
  // The seeded time is early on 24 December 2024 in UTC, so the month and year are the same in
  // every time zone; the day is not checked.
  EXPECT_TRUE(created->property("text").toString().contains(QStringLiteral("dec. 2024")))
      << created->property("text").toString().toStdString();
  harness->screenshot("files-audio-limit-nl");

  // Set up before the language is changed, so the signal cannot slip by between the change and the
  // wait.
  QSignalSpy switched(L10nBridge::instance(), &L10nBridge::languageChanged);
  // The changed flag also proves that the interface was not in English already, which would make
  // the second half of the test empty.
  ASSERT_TRUE(app->l10n().setLanguage("en").changed);
  ASSERT_TRUE(QTest::qWaitFor([&] { return switched.count() > 0; }, 10000));
  harness->settle(300);
  // After the switch the files screen may no longer be the one that shows. In that case statusOf
  // gives no English text, and the destination is chosen again before the real check.
  if (!statusOf().contains(QStringLiteral("recording"))) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("nav-files")); }, 10000));
    click("nav-files");
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return statusOf().contains(QStringLiteral("The recording is too long or too large to transcribe.")); },
                              10000))
      << statusOf().toStdString();
  EXPECT_TRUE(row("opname.m4a")->findChild<QQuickItem*>("fileDate")->property("text").toString().contains(QStringLiteral("Dec 2024")));
  harness->screenshot("files-audio-limit-en");
}

TEST_F(FilesRoadTest, TheFilesScreenManagesTheUsersCloudFiles) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  // Four files, each in another state: finished, generated, being processed and failed. One
  // listing then covers the plain row, the name without its time stamp, the progress text and the
  // failure text.
  seed("f-rapport", "rapport.txt", "De cijfers van dit jaar.", {}, 1735000300000);
  seed("f-notities", "notities_2024-05-01_10-20-30.md", "# Notities", {{"isGegenereerd", DocumentValue(true)}, {"originalFileName", DocumentValue(nullptr)}},
       1735000200000);
  // Processing with phase extraheren, part 2 of 5. The row must turn this into the progress
  // sentence with the translated phase name and both numbers, which is checked below.
  seed("f-les", "les.docx", "docx",
       {{"status", DocumentValue("verwerken")},
        {"verwerking", DocumentValue(DocumentData{{"fase", "extraheren"}, {"deel", std::int64_t{2}}, {"van", std::int64_t{5}}})}},
       1735000100000);
  seed("f-scan", "scan.pdf", "pdf",
       {{"status", DocumentValue("error")}, {"statusBericht", DocumentValue("FILE_PROCESSING.PDF_PROTECTED")}},
       1735000000000);
  // Paragraphs of the report, as the backend writes them.
  for (int i = 0; i < 2; ++i) {
    // A paragraph belongs to a file through a document reference inside an array, here to
    // bestanden/f-rapport, and carries the user as its creator. Two are written, and the summary
    // sheet later has to count exactly 2.
    local().database().commit(backend::WriteBatch().set(
        DocumentPath::fromSegments({"documenten", "p" + std::to_string(i)}),
        DocumentData{{"file", DocumentValue(backend::DocumentValue::Array{DocumentValue(backend::DocumentReference{
                                  std::string(backend::kDefaultDatabase), "bestanden/f-rapport"})})},
                     {"_fl_meta_", DocumentData{{"createdBy", uid}}},
                     {"volgnummer", std::int64_t{i}},
                     {"samenvatting", i == 0 ? "Omzet steeg." : "Kosten daalden."},
                     {"tekstUitDocument", i == 0 ? "De omzet steeg met tien procent." : "De kosten daalden."},
                     {"tokens", std::int64_t{12}}}));
  }

  // The destination in the sidebar shows the screen, listing live.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("nav-files")); }, 10000))
      << app->root().phaseName().toStdString() << " sidebar " << (harness->find("sidebar") != nullptr) << " ws "
      << (app->workspaceObject() != nullptr) << " nav "
      << (harness->find("navigationEntries") ? harness->find("navigationEntries")->property("count").toInt() : -1)
      << [&] {
           std::string names;
           // Answers false for every candidate, so the search never stops early and visits the
           // whole tree. It serves to collect the names of the sidebar entries, a plus for visible
           // and a minus for hidden, and is evaluated only when the assertion fails.
           testing::findItemBelow(harness->window()->contentItem(), [&](QQuickItem* candidate) {
             if (candidate->objectName().startsWith("nav-"))
               names += candidate->objectName().toStdString() + (candidate->isVisible() ? "+ " : "- ");
             return false;
           });
           return names;
         }();
  harness->settle(100);
  click("nav-files");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("filesScreen")) && files->loaded(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return row("rapport.txt") && row("notities.md") && row("les.docx") && row("scan.pdf"); },
                              10000))
      << files->itemCount() << " listed, " << files->rowCount() << " rows";
  // The expected sentence is made with the same text function, filled with the phase text, 2 and
  // 5. The test thus checks the values and the key that were chosen, and a new translation does
  // not break it.
  EXPECT_EQ(row("les.docx")->findChild<QQuickItem*>("fileProgress")->property("text").toString().toStdString(),
            files->text("FILE_PROCESSING.PROGRESS_PART",
                        {{"phase", files->text("FILE_PROCESSING.PHASE_EXTRAHEREN")}, {"deel", "2"}, {"van", "5"}})
                .toStdString());
  EXPECT_TRUE(row("scan.pdf")->findChild<QQuickItem*>("fileStatus")->property("text").toString().contains(
      files->text("FILE_PROCESSING.PDF_PROTECTED")));
  // The window's toolbar without a chat stands above the screen's own: the
  // running tasks and the search.
  QQuickItem* windowBar = item("filesWindowToolbar");
  ASSERT_NE(windowBar, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // Searches below the window's bar alone, so a search button elsewhere in the window cannot
    // satisfy the check. The model picker is looked for the same way and has to be absent, because
    // there is no chat.
    return testing::findItemBelow(windowBar, [](QQuickItem* candidate) {
             return candidate->objectName() == "searchButton" && candidate->isVisible();
           }) != nullptr;
  }, 5000));
  EXPECT_EQ(testing::findItemBelow(windowBar, [](QQuickItem* candidate) {
              return candidate->objectName() == "modelPickerSlot" && candidate->isVisible();
            }),
            nullptr);
  // Each row's symbol tells its kind.
  EXPECT_EQ(row("scan.pdf")->findChild<QQuickItem*>("fileKindSymbol")->property("name").toString(), "doc.richtext");
  EXPECT_EQ(row("les.docx")->findChild<QQuickItem*>("fileKindSymbol")->property("name").toString(), "doc.text");
  // A file kept for good shows the symbol, named by the never-expires text;
  // the source filter's symbol fills while a source is chosen.
  QQuickItem* never = row("rapport.txt")->findChild<QQuickItem*>("fileNeverExpires");
  ASSERT_NE(never, nullptr);
  // The seeded record has no expiry field at all, and that is the case in which the row shows the
  // infinity symbol and hides the expiry date.
  EXPECT_TRUE(never->isVisible());
  EXPECT_EQ(never->property("name").toString(), "infinity");
  EXPECT_FALSE(row("rapport.txt")->findChild<QQuickItem*>("fileExpires")->isVisible());
  EXPECT_EQ(item("sourceFilterSymbol")->property("name").toString(), "line.3.horizontal.decrease.circle");
  // The source is set on the model, and the symbol has to follow it. It goes back to all
  // afterwards, since most of the seeded files are not generated and are needed below.
  files->setSource("generated");
  EXPECT_EQ(item("sourceFilterSymbol")->property("name").toString(), "line.3.horizontal.decrease.circle.fill");
  files->setSource("all");
  // The list shows the new source's rows once its listing is in: the row is
  // taken once it is there after the window has settled.
  QQuickItem* target = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    harness->settle(50);
    return (target = row("rapport.txt")) != nullptr;
  }, 5000));
  ASSERT_NO_FATAL_FAILURE(clickAt(target, Qt::RightButton));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("menu_rename")); }, 5000));
  harness->settle(200);
  harness->screenshot("files-table-row-menu");
  // Closes the menu opened with the mouse. It must be gone before the menu key is tried, otherwise
  // the check for menu_rename would see the old menu and pass without the key doing anything.
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  harness->settle(100);
  // The row is on the Tab round, and the menu key opens the same menu.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(item("menu_rename")); }, 5000));
  target = row("rapport.txt");
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->property("activeFocusOnTab").toBool());
  // Key events go to the item with the active focus, so the row needs it first; the Tab reason
  // makes it the same kind of focus as a keyboard user gives.
  target->forceActiveFocus(Qt::TabFocusReason);
  QTest::keyClick(harness->window(), Qt::Key_Menu);
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown(item("menu_rename")); }, 5000)) << "the menu key opened no menu";
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  harness->settle(100);

  // An upload through the model shows in the upload list while the
  // processing runs, then joins the table by itself.
  local().localFunctions().registerHandler("verwerkBestand", [this](const JSONValue& data, const backend::CallContext& call) {
    {
      std::unique_lock lock(mutex);
      // Holds the processing until the test sets released, which keeps the upload in its
      // processing state long enough to be seen and pictured. A stop of the call wakes it too. The
      // lock ends with the inner block, so the commit below does not run while holding the mutex.
      changed.wait(lock, call.stop, [this] { return released; });
    }
    // Marks the record as finished. The live listing picks this change up, which is how the file
    // reaches the table without a reload.
    local().database().commit(backend::WriteBatch().update(
        DocumentPath::fromSegments({"bestanden", *data.string("fileId")}),
        {{"status", DocumentValue("afgerond")}, {"processingStartedAt", DocumentValue::serverTimestamp()}}));
    return JSONValue::object({{"success", true}});
  });
  const fs::path picked = temp.path() / "Jaarplan.txt";
  std::ofstream(picked) << "Het plan voor volgend jaar.";
  files->upload({QUrl::fromLocalFile(QString::fromStdString(picked.string()))});
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The test for an empty list stands before front, which may not be called on an empty one. The
    // state is compared as well, so the picture shows the processing and not the sending of the
    // bytes.
    return shown(item("uploadList")) && !files->uploadJobs().empty() &&
           files->uploadJobs().front()->state == files::FileUpload::State::processing;
  }, 10000));
  harness->settle(200);
  harness->screenshot("files-upload-list");
  {
    // Changed under the mutex for the same reason as in the fixture's destructor. The notification
    // follows outside the block.
    std::lock_guard lock(mutex);
    released = true;
  }
  changed.notify_all();
  ASSERT_TRUE(QTest::qWaitFor([&] { return row("Jaarplan.txt") != nullptr; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return files->uploadJobs().empty(); }, 10000));

  // Rename through the row menu and its sheet: record and stored file move.
  ASSERT_NO_FATAL_FAILURE(menu("rapport.txt", "rename"));
  QObject* sheet = harness->find("renameSheet");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(sheet); }, 5000));
  QQuickItem* field = item("renameField");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->property("text").toString(), "rapport.txt");
  EXPECT_EQ(item("renameFieldLabel")->property("text").toString(), files->text("DIALOGS.FILE_NAME"));
  // Save is off while the field still holds the current name. The steps below then try a name that
  // differs only by spaces, and after it a really new one.
  EXPECT_FALSE(item("renameSave")->isEnabled());
  // Spaces around the current name enable Save, but it keeps the sheet open.
  field->setProperty("text", "  rapport.txt ");
  harness->settle(50);
  ASSERT_TRUE(item("renameSave")->isEnabled());
  click("renameSave");
  harness->settle(100);
  EXPECT_TRUE(shown(sheet));
  // Checked in the database too: an open sheet alone would not prove that nothing was written.
  EXPECT_EQ(*record("f-rapport")->at("file").stringValue(), "rapport.txt");
  field->setProperty("text", "verslag 2025.txt");
  harness->settle(150);
  harness->screenshot("files-rename-sheet");
  QSignalSpy operations(files, &files::FilesModel::operationFinished);
  click("renameSave");
  ASSERT_TRUE(QTest::qWaitFor([&] { return row("verslag 2025.txt") != nullptr; }, 10000));
  EXPECT_EQ(*record("f-rapport")->at("file").stringValue(), "verslag 2025.txt");
  // The file's name is part of the object path, so a rename has to move the stored bytes as well.
  // Both halves are checked: the new path exists and the old one is gone.
  EXPECT_TRUE(objectExists(folderOf("f-rapport") + "verslag 2025.txt"));
  EXPECT_FALSE(objectExists(folderOf("f-rapport") + "rapport.txt"));
  EXPECT_FALSE(shown(sheet));

  // The summary sheet lists the paragraphs of the file.
  ASSERT_NO_FATAL_FAILURE(menu("verslag 2025.txt", "summary"));
  QObject* summary = harness->find("summarySheet");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The summary is null until the sheet has one, so that is tested before its count is read. The
    // count of 2 matches the paragraphs seeded above.
    return shown(summary) && files->summary() != nullptr && files->summary()->property("count").toInt() == 2;
  }, 10000));
  harness->settle(200);
  harness->screenshot("files-summary-sheet");
  click("summaryClose");
  ASSERT_TRUE(QTest::qWaitFor([&] { return files->summary() == nullptr; }, 5000));

  // Saving a copy writes the stored file where the save dialog points.
  ASSERT_NO_FATAL_FAILURE(menu("verslag 2025.txt", "download"));
  {
    // Qt's own save dialog speaks the interface language: its buttons are
    // not Qt's English.
    QStringList buttons;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      // Every poll starts with an empty list, so buttons from an earlier pass, before the dialog
      // was ready, do not linger in the checks that follow.
      buttons.clear();
      // A std::function, because a lambda cannot call itself by name. The walk turns back at a
      // hidden item together with all below it, so buttons inside a closed popup are not
      // collected. Its parameter hides the fixture's item method within the body.
      std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item == nullptr || !item->isVisible()) return;
        if (item->inherits("QQuickAbstractButton")) buttons << item->property("text").toString();
        for (QQuickItem* child : item->childItems()) walk(child);
      };
      walk(harness->window()->contentItem());
      return buttons.contains(QStringLiteral("Annuleren"));
    }, 5000)) << buttons.join(", ").toStdString();
    for (const QString english : {"Cancel", "Save", "Open"}) EXPECT_FALSE(buttons.contains(english)) << english.toStdString();
    harness->settle(300);
    harness->screenshot("files-save-dialog-dutch");
  }
  QObject* screen = harness->find("filesScreen");
  // The name differs from the stored verslag 2025.txt on purpose of the check: the copy must take
  // the name of the chosen URL, not that of the file.
  const fs::path saved = temp.path() / "Downloads" / "verslag.txt";
  fs::create_directories(saved.parent_path());
  operations.clear();
  // Calls the screen's own function with the chosen URL instead of driving the dialog, which
  // another test does. The argument is wrapped in a QVariant because a function written in QML
  // takes its untyped parameters that way; a bare QUrl would not match.
  ASSERT_TRUE(QMetaObject::invokeMethod(screen, "saveChosen",
                                        Q_ARG(QVariant, QUrl::fromLocalFile(QString::fromStdString(saved.string())))));
  // The dialog was not accepted by a button, so it is still open and has to be closed here, or it
  // would cover the rows used next.
  QMetaObject::invokeMethod(harness->find("filesSaveDialog"), "close");
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(saved); }, 10000));
  EXPECT_EQ(slurp(saved), "De cijfers van dit jaar.");

  // Opening hands the private copy to the desktop's default application.
  ASSERT_NO_FATAL_FAILURE(menu("notities.md", "openWithDefault"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return opener.opened.size() == 1; }, 10000));
  // The URL must point to a file on disk, since an outside application cannot read from the cloud
  // storage.
  EXPECT_TRUE(fs::exists(opener.opened.front().toLocalFile().toStdString()));

  // Delete through the menu and its confirmation: record and file go.
  ASSERT_NO_FATAL_FAILURE(menu("scan.pdf", "delete"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(harness->find("confirmDelete")); }, 5000));
  harness->settle(150);
  click("confirmDeleteButton");
  // Record and row are awaited together: the row goes by way of the live listing and can lag
  // behind the database.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !record("f-scan") && row("scan.pdf") == nullptr; }, 10000));
  // The record goes first and the stored file after it: the line that says
  // so comes once both are gone.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return item("filesStatusLine")->property("text").toString() ==
           files->text("DASHBOARD.BESTANDEN.MESSAGES.FILE_DELETED");
  }, 5000));
  EXPECT_FALSE(objectExists(folderOf("f-scan") + "scan.pdf"));

  // The empty states: a search without matches, and a kind without files.
  files->setSearch("zzz");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("noResults")); }, 5000));
  harness->settle(100);
  harness->screenshot("files-empty-search");
  // The search is emptied before the kind changes, so the empty state that follows comes from the
  // kind having no files and not from the search text.
  files->setSearch("");
  click("kind_images");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("filesEmpty")); }, 10000));
  EXPECT_EQ(item("emptyIcon")->property("name").toString(), "photo.on.rectangle");
  harness->settle(100);
  harness->screenshot("files-empty-images");
}

TEST_F(FilesRoadTest, UseInChatStartsANewChatWithTheFileAttached) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  seed("f-rapport", "rapport.txt", "De cijfers van dit jaar.", {{"contentType", DocumentValue("text/plain")}});
  // Left in the processing state, to try the chat action on a file that is not ready; the report
  // keeps the finished state that seed gives.
  seed("f-les", "les.docx", "docx", {{"status", DocumentValue("verwerken")}}, 1735000100000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("nav-files")); }, 10000));
  harness->settle(100);
  click("nav-files");
  ASSERT_TRUE(QTest::qWaitFor([&] { return row("rapport.txt") && row("les.docx"); }, 10000));

  // Offline, the screen says the cloud library cannot be reached; back
  // online it lists again.
  workspace().setOfflineMode(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("filesOffline")); }, 5000));
  EXPECT_FALSE(shown(item("filesToolbar")));
  harness->settle(100);
  harness->screenshot("files-offline");
  workspace().setOfflineMode(false);
  // Both conditions matter: the offline notice has to go, and the row has to be back, which shows
  // that the listing works again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(item("filesOffline")) && row("rapport.txt") != nullptr; }, 5000));

  // A picture shows its thumbnail (here from the original: no sized copy
  // was made), larger while the pointer rests on it.
  {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(20, 140, 60));
    QByteArray png;
    // The picture is encoded in memory: the buffer writes into png, whose bytes then become the
    // stored object. No image file is needed as a fixture.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The type has to be given, since seed files everything under files and the row would then not
    // be in the images list.
    seed("f-foto", "foto.png", png.toStdString(), {{"type", DocumentValue("images")}, {"contentType", DocumentValue("image/png")}});
  }
  click("kind_images");
  QQuickItem* thumbnail = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QQuickItem* picture = row("foto.png");
    thumbnail = picture == nullptr ? nullptr
                                   : testing::findItemBelow(picture, [](QQuickItem* i) {
                                       return i->objectName() == "thumbnailImage" && i->isVisible();
                                     });
    return thumbnail != nullptr;
  }, 10000));
  const QPointF middle = thumbnail->mapToScene(QPointF(thumbnail->width() / 2, thumbnail->height() / 2));
  // Only moves the pointer, without a click, to the middle of the thumbnail. The popover is looked
  // up from the thumbnail's parent, because it is not a child of the image itself.
  QTest::mouseMove(harness->window(), middle.toPoint());
  QObject* popover = thumbnail->parentItem()->findChild<QObject*>("thumbnailPopover");
  ASSERT_NE(popover, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(popover); }, 10000));
  harness->settle(150);
  harness->screenshot("files-picture-thumbnail");
  // Takes the pointer away from the picture, so the enlarged view does not stay over the screen
  // while the next button is clicked.
  QTest::mouseMove(harness->window(), QPoint(5, 5));
  click("kind_files");
  ASSERT_TRUE(QTest::qWaitFor([&] { return row("rapport.txt") != nullptr; }, 10000));

  // A file still being processed cannot go to a chat yet.
  QQuickItem* target = row("les.docx");
  ASSERT_NO_FATAL_FAILURE(clickAt(target, Qt::RightButton));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("menu_useInChat")); }, 5000));
  // The entry is shown but disabled, which is why menu is not used here: it would click the entry
  // and return as if it had worked.
  EXPECT_FALSE(item("menu_useInChat")->isEnabled());
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  harness->settle(150);

  ASSERT_NO_FATAL_FAILURE(menu("rapport.txt", "useInChat"));
  // The start page of a new chat shows, its composer holding the file.
  auto& composer = app->chatScreens()->startComposer();
  // The file passes through the workspace on its way to the composer, so its arrival is awaited
  // rather than expected at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return composer.attachments().size() == 1; }, 10000));
  EXPECT_EQ(composer.attachments().front()->name(), "rapport.txt");
  ASSERT_TRUE(composer.attachments().front()->uploaded().has_value());
  // The attachment counts as uploaded under the id of the stored file, so the chat refers to the
  // existing cloud file and no second copy is sent.
  EXPECT_EQ(composer.attachments().front()->uploaded()->id, "f-rapport");
  EXPECT_EQ(composer.attachments().front()->uploaded()->mimeType, "text/plain");
  // The files handed over must have been taken out again. One left behind would still be waiting
  // for the next chat.
  EXPECT_TRUE(workspace().pendingChatFiles().empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.shown("startComposer") != nullptr; }, 10000));
  QQuickItem* strip = app.waitShown("attachmentStrip", 5000);
  ASSERT_NE(strip, nullptr);
  EXPECT_NE(testing::findItemBelow(strip, [](QQuickItem* i) {
              return i->objectName() == "chipName" && i->property("text").toString() == "rapport.txt";
            }),
            nullptr);
  harness->settle(150);
  harness->screenshot("files-use-in-chat");
}

TEST_F(FilesRoadTest, FilesGoToALinkedDriveThroughTheSheetTheConsentAndTheSignIn) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  seed("f-rapport", "rapport.txt", "De cijfers van dit jaar.", {}, 1735000300000);
  seed("f-les", "les.docx", "docx", {}, 1735000200000);
  seed("f-plan", "plan.txt", "Het plan.", {}, 1735000100000);
  for (const auto& [id, data] :
       std::vector<std::pair<std::string, DocumentData>>{
           {"d-school", DocumentData{{"isActief", true}, {"aangemaakt", 1}, {"naam", "Schooldrive"}, {"type", "google_drive"},
                                     {"doelFolderNaam", "Lessen"}, {"doelFolderPad", "/Lessen/2026"}}},
           {"d-team", DocumentData{{"isActief", true}, {"aangemaakt", 2}, {"type", "sharepoint"}}},
           {"d-oud", DocumentData{{"isActief", false}, {"aangemaakt", 0}, {"naam", "Oud"}}}}) {
    // Three links for the user: d-school with a name and a target folder, d-team with neither, and
    // d-oud, which is not active. d-oud has the lowest aangemaakt, so the sheet starting on
    // d-school shows that the inactive link is passed over.
    local().database().commit(backend::WriteBatch().set(
        DocumentPath::fromSegments({"accounts", uid, "externe-drive-koppelingen", id}), data));
  }
  // The drive function: the report goes at once, the lesson needs the
  // connector's consent until the sign-in completed.
  std::vector<std::string> sent;
  // Atomic because the test changes these flags while the function handlers read them, possibly on
  // another thread. completeSignIn is the test's order to finish; signedIn is what the upload
  // handler looks at.
  std::atomic<bool> signedIn{false};
  std::atomic<bool> completeSignIn{false};
  local().localFunctions().registerHandler("uploadToExternalDrive", [&](const JSONValue& data, const backend::CallContext&) {
    const std::string id = data.string("fileId").value_or("");
    {
      std::lock_guard lock(mutex);
      // Noted before the consent check, so a refused attempt counts too. That is why the list
      // reaches 3 later: the report, the lesson refused, and the lesson again after the sign-in.
      sent.push_back(id + ">" + data.string("koppelingId").value_or(""));
    }
    if (id == "f-les" && !signedIn)
      throw backend::FunctionsError(backend::FunctionsErrorCode::failedPrecondition, "EXTERNAL_DRIVE.CONNECT_REQUIRED",
                                    JSONValue::object({{"provider", "Google"}, {"scopes", JSONValue::array({"drive.file"})}}));
    return JSONValue::object({{"success", true}});
  });
  local().localFunctions().registerHandler("startConnectorOAuth", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"authorizationUrl", "https://accounts.example.test/consent"}, {"attemptId", "poging-1"}});
  });
  local().localFunctions().registerHandler("getConnectorOAuthStatus", [&](const JSONValue&, const backend::CallContext&) {
    // The status answer and the permission change together: once the test has set completeSignIn,
    // the next question makes signedIn true before completed is reported, so the upload that
    // follows is let through.
    if (completeSignIn) signedIn = true;
    return JSONValue::object({{"completed", completeSignIn.load()}, {"failed", false}});
  });
  const auto sentNow = [&] {
    // Returns a copy made under the lock, as the handler may add to the list while the test is
    // comparing it.
    std::lock_guard lock(mutex);
    return sent;
  };

  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("nav-files")); }, 10000));
  harness->settle(100);
  click("nav-files");
  // The links are loaded apart from the files, so the rows alone are not enough: the drive actions
  // need canUploadToDrive to be true.
  ASSERT_TRUE(QTest::qWaitFor([&] { return row("rapport.txt") && row("les.docx") && files->canUploadToDrive(); }, 10000));

  // One file through the row menu and the sheet, to the first link.
  ASSERT_NO_FATAL_FAILURE(menu("rapport.txt", "driveUpload"));
  QObject* sheet = harness->find("driveUploadSheet");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(sheet); }, 5000));
  // The choice with index 1 being visible means that the second active link has arrived as well;
  // the sheet could open before both are listed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("driveChoice_1")) && item("driveUploadConfirm")->isEnabled(); }, 5000));
  EXPECT_EQ(sheet->property("selection").toString(), "d-school");
  harness->settle(150);
  harness->screenshot("files-drive-sheet");
  click("driveUploadConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The target in the sentence is Lessen, the folder name of the link, and not the link's own
    // name Schooldrive.
    return item("filesStatusLine")->property("text").toString() ==
           files->text("BESTANDSBEHEER.DRIVE_UPLOAD_SUCCESS_SINGLE", {{"count", "1"}, {"target", "Lessen"}});
  }, 10000)) << item("filesStatusLine")->property("text").toString().toStdString();
  EXPECT_EQ(sentNow(), (std::vector<std::string>{"f-rapport>d-school"}));
  EXPECT_FALSE(shown(sheet));

  // The toolbar sends the selection; the lesson asks for consent first,
  // then waits for the sign-in in the browser.
  ASSERT_NO_FATAL_FAILURE(clickAt(row("les.docx")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("driveUploadButton")) && item("driveUploadButton")->isEnabled(); }, 5000));
  click("driveUploadButton");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(sheet); }, 5000));
  harness->settle(100);
  click("driveChoice_1");
  EXPECT_EQ(sheet->property("selection").toString(), "d-team");
  click("driveUploadConfirm");
  QObject* consent = harness->find("driveConsent");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(consent); }, 10000));
  EXPECT_EQ(consent->property("title").toString(), files->text("MCP.CONSENT.TITLE", {{"provider", "Google"}}));
  harness->settle(150);
  harness->screenshot("files-drive-consent");
  click("driveConsentContinue");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("driveSignInCancel")); }, 10000));
  // The page is recorded by the opener and no browser starts. It is the first URL in this test, so
  // a count of 1 means that the page was opened once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return opener.opened.size() == 1; }, 10000));
  EXPECT_EQ(opener.opened.front().toString(), "https://accounts.example.test/consent");
  EXPECT_EQ(item("filesStatusLine")->property("text").toString(), files->text("NATIVE.SETTINGS.OAUTH_WAITING"));
  harness->settle(150);
  harness->screenshot("files-drive-signin-waiting");
  // Up to here the status handler answers that the sign-in is not complete. From now on the next
  // question succeeds, and the model sends the lesson again by itself.
  completeSignIn = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return sentNow().size() == 3; }, 10000));
  EXPECT_EQ(sentNow().back(), "f-les>d-team");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The target is empty here because d-team has no folder name. The waiting has to be over and
    // the activity line empty as well, so the next part starts from a quiet screen.
    return !files->driveAuthorizing() && files->activity().isEmpty() &&
           files->notice() == files->text("BESTANDSBEHEER.DRIVE_UPLOAD_SUCCESS_SINGLE",
                                          {{"count", "1"}, {"target", ""}});
  }, 10000)) << files->notice().toStdString();
  EXPECT_FALSE(shown(item("driveSignInCancel")));

  // The connector asks again; the user stops waiting for the sign-in:
  // nothing is said and nothing more is sent.
  signedIn = false;
  completeSignIn = false;
  ASSERT_NO_FATAL_FAILURE(menu("les.docx", "driveUpload"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(sheet); }, 5000));
  harness->settle(100);
  click("driveUploadConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(consent); }, 10000));
  harness->settle(100);
  click("driveConsentContinue");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("driveSignInCancel")); }, 10000));
  // Counted while the sign-in is being waited for, so the refused attempt is already in it. An
  // unchanged count after the cancel means that no retry was sent.
  const std::size_t before = sentNow().size();
  click("driveSignInCancel");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !files->driveAuthorizing(); }, 10000));
  EXPECT_FALSE(shown(item("driveSignInCancel")));
  // Stopping is the user's own choice and must not be reported as a failure.
  EXPECT_TRUE(files->alert().isEmpty());
  EXPECT_EQ(sentNow().size(), before);

  // A drive function that nothing serves: the failure is said, and the
  // file stays listed and usable.
  local().localFunctions().unregisterHandler("uploadToExternalDrive");
  ASSERT_NO_FATAL_FAILURE(menu("plan.txt", "driveUpload"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(sheet); }, 5000));
  harness->settle(100);
  click("driveUploadConfirm");
  QObject* alert = harness->find("filesAlert");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(alert); }, 10000));
  // One file was sent and it failed, so the sentence has 0 for success and 1 for failed.
  EXPECT_EQ(files->alert(), files->text("BESTANDSBEHEER.DRIVE_UPLOAD_PARTIAL", {{"success", "0"}, {"failed", "1"}}));
  harness->settle(150);
  harness->screenshot("files-drive-failed");
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  // Closing the alert has to clear the model's text too; otherwise the same message could come up
  // again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return files->alert().isEmpty(); }, 5000));
  EXPECT_NE(row("plan.txt"), nullptr);
  EXPECT_TRUE(objectExists(folderOf("f-plan") + "plan.txt"));
  // Opening the rename sheet is the proof that the row still works after the failure. Nothing is
  // renamed.
  ASSERT_NO_FATAL_FAILURE(menu("plan.txt", "rename"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(harness->find("renameSheet")); }, 5000));
}

TEST_F(FilesRoadTest, AFileOpensInThePreviewAndADragOutCarriesAPrivateCopy) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  seed("f-notities", "notities.md", "# Notities\nEerste punt.", {}, 1735000300000);
  seed("f-plan", "plan.txt", "Het plan.", {}, 1735000200000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("nav-files")); }, 10000));
  harness->settle(100);
  click("nav-files");
  ASSERT_TRUE(QTest::qWaitFor([&] { return row("notities.md") && row("plan.txt"); }, 10000));

  // A double click opens the preview pane over the file's private copy.
  QQuickItem* target = row("notities.md");
  const QPointF middle = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
  // Sent by hand, since clickAt makes a single click, which would only choose the row.
  QTest::mouseDClick(harness->window(), Qt::LeftButton, {}, middle.toPoint());
  ASSERT_TRUE(QTest::qWaitFor([&] { return files->preview() != nullptr && shown(item("textPreview")); }, 10000));
  EXPECT_TRUE(item("textPreviewArea")->property("text").toString().contains("Eerste punt."));
  EXPECT_EQ(item("previewName")->property("text").toString(), "notities.md");
  harness->settle(150);
  harness->screenshot("files-preview-text");
  click("backToFilesButton");
  // The model and the pane are both checked, as either could be left behind on its own.
  ASSERT_TRUE(QTest::qWaitFor([&] { return files->preview() == nullptr && !shown(item("filePreview")); }, 5000));

  // The row menu's open does the same; Escape closes it.
  ASSERT_NO_FATAL_FAILURE(menu("plan.txt", "open"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return files->preview() != nullptr && shown(item("textPreview")); }, 10000));
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return files->preview() == nullptr; }, 5000));
  harness->settle(100);

  // On a chosen row Space previews it too, and Delete asks to delete it.
  ASSERT_NO_FATAL_FAILURE(clickAt(row("plan.txt")));
  harness->settle(50);
  QTest::keyClick(harness->window(), Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return files->preview() != nullptr; }, 10000));
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return files->preview() == nullptr; }, 5000));
  harness->settle(100);
  ASSERT_NO_FATAL_FAILURE(clickAt(row("plan.txt")));
  harness->settle(50);
  QTest::keyClick(harness->window(), Qt::Key_Delete);
  QObject* confirm = harness->find("confirmDelete");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(confirm); }, 5000));
  // Leaves the confirmation without agreeing; the record being still there afterwards shows that
  // the Delete key alone removes nothing.
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(confirm); }, 5000));
  EXPECT_TRUE(record("f-plan"));
  harness->settle(100);

  // A picture shows in the same pane.
  {
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(QColor(40, 110, 190));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    seed("f-foto", "foto.png", png.toStdString(),
         {{"type", DocumentValue("images")}, {"contentType", DocumentValue("image/png")}});
  }
  click("kind_images");
  ASSERT_TRUE(QTest::qWaitFor([&] { return row("foto.png") != nullptr; }, 10000));
  ASSERT_NO_FATAL_FAILURE(menu("foto.png", "open"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return files->preview() != nullptr && shown(item("imagePreview")); }, 10000));
  harness->settle(200);
  harness->screenshot("files-preview-picture");
  QTest::keyClick(harness->window(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return files->preview() == nullptr; }, 5000));
  click("kind_files");
  ASSERT_TRUE(QTest::qWaitFor([&] { return row("plan.txt") != nullptr; }, 10000));
  harness->settle(100);

  // Dragging a row out: once its copy is there the drag carries a fresh
  // private copy of the file, which goes when the drag ends without a drop.
  QQuickItem* dragged = row("plan.txt");
  ASSERT_NE(dragged, nullptr);
  std::vector<QString> carried;
  ASSERT_NE(dragged->findChild<QObject*>("fileDragPayload"), nullptr);
  // The signal carries the URL of each copy made for a drag. The drop target would be another
  // application, so this is how the test learns where the copy lies.
  QObject::connect(files, &files::FilesModel::dragCopyMade, files, [&](const QUrl& copy) {
    carried.push_back(copy.toLocalFile());
  });
  QSignalSpy operations(files, &files::FilesModel::operationFinished);
  // The press is 40 pixels into the row. Twelve moves of (6, 3) follow, ending at (72, 36) from
  // there, which is also where the button is let go. The many small steps with a pause let the
  // drag be recognised and give the copy time to be made.
  const QPointF from = dragged->mapToScene(QPointF(40, dragged->height() / 2));
  QTest::mousePress(harness->window(), Qt::LeftButton, {}, from.toPoint());
  for (int step = 1; step <= 12; ++step) {
    QTest::mouseMove(harness->window(), (from + QPointF(step * 6, step * 3)).toPoint());
    harness->settle(20);
  }
  // The result is kept and asserted only after the release. An assertion here would leave the test
  // with the mouse button still down when no copy came.
  const bool carriedOne = QTest::qWaitFor([&] { return !carried.empty(); }, 10000);
  QTest::mouseRelease(harness->window(), Qt::LeftButton, {}, (from + QPointF(72, 36)).toPoint());
  ASSERT_TRUE(carriedOne) << operations.size() << " operations, drag handler active "
                          << dragged->findChild<QObject*>("fileDragHandler")->property("active").toBool();
  const fs::path copy = carried.front().toStdString();
  EXPECT_EQ(copy.filename(), "plan.txt");
  // The copy lies two levels down, as ai-files-drag, a folder of its own, and then plan.txt. The
  // receiver therefore sees the file's real name.
  EXPECT_EQ(copy.parent_path().parent_path().filename(), "ai-files-drag");
  // No drop took place, so the copy has to disappear again; the stored object checked next must
  // stay.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::exists(copy); }, 10000)) << copy;
  EXPECT_TRUE(objectExists(folderOf("f-plan") + "plan.txt"));
}

// Counts the objects of a name that are let go (deleteLater) while it
// watches: a view made twice for one document lets the first one go at
// once.
class LetGoWatch final : public QObject {
 public:
  // A filter on the application object sees the events of all objects in the main thread, so views
  // that do not exist yet need not be known here.
  explicit LetGoWatch(QString name) : name_(std::move(name)) { QCoreApplication::instance()->installEventFilter(this); }
  ~LetGoWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
  int count() const { return count_; }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // deleteLater posts this event, and it arrives once control is back in the event loop. A count
    // is therefore only meaningful after the window has settled for a moment.
    if (event->type() == QEvent::DeferredDelete && watched->objectName() == name_) ++count_;
    // False passes the event on. Returning true would swallow it, and the object would not be
    // deleted.
    return false;
  }

 private:
  QString name_;
  int count_ = 0;
};

// Documents open in the same pane as the inspector's files: a Word document
// and a presentation drawn by our own renderers, a workbook and a CSV file
// as a grid, and a PDF file in the shared PDF view, which draws its pages
// through Qt's image reader (QtPdf's Quick module is never needed); the
// drawing library comes with the first document shown.
TEST_F(FilesRoadTest, DocumentsOpenInThePreviewOfTheirKind) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  const fs::path source(CORVANE_SOURCE_DIR);
  // These records keep the text/plain type that seed gives, yet the kinds expected below are
  // office, sheet and pdf. The content type alone can therefore not be what decides the preview.
  seed("f-docx", "verslag.docx", slurp(source / "tools/documents/tests/data/verslag.docx"), {}, 1735000500000);
  seed("f-pptx", "plan.pptx", slurp(source / "tools/documents/tests/data/plan.pptx"), {}, 1735000400000);
  seed("f-xlsx", "uitgaven.xlsx", slurp(source / "tools/office/tests/spreadsheet/data/reading.xlsx"), {},
       1735000300000);
  seed("f-csv", "lijst.csv", "naam;aantal\nappels;3\nperen;12\n", {}, 1735000200000);
  seed("f-pdf", "offerte.pdf", slurp(source / "tools/documents/tests/data/offerte.pdf"), {}, 1735000100000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item("nav-files")); }, 10000));
  harness->settle(100);
  click("nav-files");
  ASSERT_TRUE(QTest::qWaitFor([&] { return row("verslag.docx") && row("offerte.pdf"); }, 10000));
  // Both libraries must be absent at this point, with the list shown but no document opened.
  // Without this, the check at the end could not tell that the drawing library came with a
  // document.
  EXPECT_FALSE(loaded("libQt6PdfQuick"));
  EXPECT_FALSE(loaded("libcorvane_office_drawing"));

  // One document with the kind the model must report and the name of the view that must show.
  // Office documents expect pdfPreview because they are drawn to a PDF first and share that view
  // with real PDF files.
  struct Case {
    QString name;
    QString kind;
    QString view;
    const char* screenshot;
  };
  const Case cases[] = {
      {"verslag.docx", "office", "pdfPreview", "files-preview-docx"},
      {"plan.pptx", "office", "pdfPreview", "files-preview-pptx"},
      {"uitgaven.xlsx", "sheet", "sheetPreview", "files-preview-xlsx"},
      {"lijst.csv", "sheet", "sheetPreview", "files-preview-csv"},
      {"offerte.pdf", "pdf", "pdfPreview", "files-preview-pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    // Made before the document is opened and new in each round, so it counts the views let go
    // during this document alone. The count is read before Escape closes the pane, as closing lets
    // the view go quite rightly.
    LetGoWatch madeAgain(QStringLiteral("pdfPreview"));
    ASSERT_NO_FATAL_FAILURE(menu(c.name, "open"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->openPreviewModel() != nullptr; }, 10000)) << files->alert().toStdString();
    // Refers into the open preview, so it may be used up to the Escape at the end of the round and
    // not after it.
    inspector::FilePreviewModel& preview = files->openPreviewModel()->model();
    EXPECT_EQ(preview.kind(), c.kind);
    EXPECT_EQ(preview.name(), c.name);
    // Allows 30 seconds where other waits have 10, since an office document is drawn before its
    // view appears. On failure the model's own reason is printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(item(c.view)); }, 30000)) << preview.failure().toStdString();
    if (c.view == "pdfPreview") {
      // The pages are there: the office renderers' PDF or the file itself.
      QObject* view = item("pdfPreview");
      ASSERT_NE(view, nullptr);
      ASSERT_TRUE(QTest::qWaitFor([&] { return view->property("pageCount").toInt() > 0; }, 10000));
      // One view for the one document: none was made and let go again.
      harness->settle(300);
      EXPECT_EQ(madeAgain.count(), 0);
      // The same pointer as before the pause: a view replaced by another of the same name would
      // show here.
      EXPECT_EQ(item("pdfPreview"), view);
    } else {
      EXPECT_FALSE(preview.sheetEmpty());
      EXPECT_FALSE(preview.rows().isEmpty());
    }
    EXPECT_EQ(item("previewName")->property("text").toString(), c.name);
    harness->settle(c.view == "pdfPreview" ? 1500 : 200);
    harness->screenshot(c.screenshot);
    // The pane's two file actions open the private copy and its folder.
    if (&c == &cases[0]) {
      const fs::path copy = files->openPreviewModel()->copy();
      // The opener keeps its list over the whole test, so the two new URLs are found relative to
      // this point: the file at before, its folder at before + 1.
      const qsizetype before = opener.opened.size();
      click("openDefaultAppButton");
      click("showInFolderButton");
      // No wait comes between the clicks and this check, so both actions must reach the opener
      // while the click is being handled.
      ASSERT_EQ(opener.opened.size(), before + 2);
      EXPECT_EQ(opener.opened[before].toLocalFile().toStdString(), copy.string());
      EXPECT_EQ(opener.opened[before + 1].toLocalFile().toStdString(), copy.parent_path().string());
      EXPECT_EQ(copy.parent_path().parent_path().filename(), "ai-files-cache");
      // A desktop that opens nothing: each action says so.
      opener.refuses = true;
      for (const auto& [button, key] : {std::pair{"openDefaultAppButton", "NATIVE.FILES.OPEN_IN_APP_FAILED"},
                                        std::pair{"showInFolderButton", "NATIVE.FILES.SHOW_IN_FOLDER_FAILED"}}) {
        SCOPED_TRACE(button);
        // Emptied before each click, so the alert that shows next belongs to this button and is
        // not left over from the other.
        files->setAlert({});
        click(button);
        QObject* alert = harness->find("filesAlert");
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(alert); }, 5000));
        EXPECT_EQ(files->alert(), files->text(key));
        // The comparison above uses the same lookup on both sides and would hold even if the bare
        // key came back. This line catches that: a missing text would start with NATIVE.
        EXPECT_FALSE(files->alert().startsWith(QStringLiteral("NATIVE."))) << files->alert().toStdString();
        harness->settle(200);
        if (std::string_view(button) == "showInFolderButton") harness->screenshot("files-show-in-folder-failed");
        files->setAlert({});
        harness->settle(100);
      }
      // The later documents go on with a desktop that accepts URLs, as at the start of the test.
      opener.refuses = false;
    }
    QTest::keyClick(harness->window(), Qt::Key_Escape);
    // The pane has to be closed before the next round, whose menu call needs the list and its
    // rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->preview() == nullptr; }, 5000));
    harness->settle(100);
  }
  EXPECT_FALSE(loaded("libQt6PdfQuick"));
  EXPECT_TRUE(loaded("libcorvane_office_drawing"));
}

}  // namespace
}  // namespace corvane::app
