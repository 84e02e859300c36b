// The cloud file picker over a library the test controls: what each load
// asks for, the filtering of a page, the selection across categories and
// searches, paging, and a load superseded by a newer one.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "composer/tests/composer_fakes.h"
#include "composer/cloud_file_picker_model.h"
#include "composer/composer_texts.h"
#include "corvane/core/error.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/testing/temp_dir.h"
#include "rendering/tests/stored_fixture.h"

namespace corvane::composer {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using fakes::waitFor;

// Each file has two names: for "Verslag 2.pdf" the stored one is "Verslag 2.pdf.stored", while the
// original is the one shown and searched. The generated flag separates the two picture categories,
// which share the type images.
DocumentData file(const std::string& name, bool generated = false, const char* type = "files") {
  return {{"file", DocumentValue(name + ".stored")},
          {"originalFileName", DocumentValue(name)},
          {"type", DocumentValue(std::string(type))},
          {"isGegenereerd", DocumentValue(generated)}};
}

// Pages per type; every query is kept. A held library answers only when
// the test lets it go, or gives up when its load is superseded.
class ScriptedLibrary : public CloudFileLibrary {
 public:
  // The query is recorded before any waiting, so a load that is later superseded still counts in
  // asked(). A failure is thrown as an Error whose text the picker shows.
  std::vector<CloudFileDocument> documents(const CloudFileQuery& query, std::stop_token stop) override {
    std::unique_lock lock(mutex);
    queries.push_back(query);
    if (hold) {
      // Wakes on release() or on a stop request, which is why the condition variable is the _any
      // kind: only that one takes a stop token. The check after it tells the two apart, and a
      // stopped load returns an empty list even if the library was released as well.
      changed.wait(lock, stop, [&] { return !hold; });
      if (stop.stop_requested()) return {};
    }
    if (fail) throw Error("De bibliotheek is niet bereikbaar");
    auto& page = pages[query.type];
    std::vector<CloudFileDocument> out;
    // Cuts the page from the front, as a real limit would: of 130 files a limit of 60 gives f0 to
    // f59.
    for (std::size_t i = 0; i < page.size() && static_cast<std::int64_t>(i) < query.limit; ++i) out.push_back(page[i]);
    return out;
  }
  void release() {
    {
      // The flag changes under the mutex so that a load between checking it and going to sleep
      // cannot miss the change. The lock ends before the notification, so a woken load need not
      // wait for it.
      std::lock_guard lock(mutex);
      hold = false;
    }
    changed.notify_all();
  }
  // Returns a copy taken under the lock, because a load may add a query while the test compares.
  std::vector<CloudFileQuery> asked() {
    std::lock_guard lock(mutex);
    return queries;
  }

  // Guards the fields below once a load can be running. The tests set them without it only before
  // the sheet is opened.
  std::mutex mutex;
  std::condition_variable_any changed;
  std::map<std::string, std::vector<CloudFileDocument>> pages;
  std::vector<CloudFileQuery> queries;
  bool hold = false;
  bool fail = false;
};

// Members are built from the ones above them and destroyed in reverse, so the library and the
// texts outlive the picker that refers to them. Keep that order when adding a member.
class CloudFilePickerTest : public ::testing::Test {
 protected:
  CloudFilePickerTest() {
    settings_ = std::make_unique<foundation::SettingsStore>(dir_.path() / "settings.json");
    catalogs_ = std::make_unique<foundation::TranslationCatalogs>(CORVANE_TEST_RESOURCES_DIR, "Corvane");
    l10n_ = std::make_unique<foundation::L10n>(*settings_, *catalogs_);
    texts_ = std::make_unique<ComposerTexts>(*l10n_);
    // The library order, 10 before 2 before notulen, differs from the order by name, so a test can
    // tell which of the two it sees.
    library_.pages["files"] = {{"d1", file("Verslag 10.pdf")},
                               {"d2", file("Verslag 2.pdf")},
                               {"d3", file("notulen.docx")}};
    library_.pages["images"] = {{"g1", file("Zonsondergang.png", true, "images")},
                                {"u1", file("Klas.png", false, "images")}};
    picker_ = std::make_unique<CloudFilePickerModel>(library_, *texts_);
  }

  // Confirming stores the records in chosen_, and the cancel callback does nothing, so chosen_
  // stays empty unless the picker hands something back.
  void open(bool documentsOnly = false, std::set<std::string> selected = {}) {
    picker_->open(documentsOnly, "CHAT.SELECT_EXISTING_FILES", std::move(selected),
                  [this](std::vector<CloudFileRecord> records) { chosen_ = std::move(records); }, [] {});
  }
  // Loads finish later than the call that starts them, so a test waits here before it reads rows.
  // It gives false when the load does not finish in time, hence the ASSERT at the calls.
  bool loaded() { return waitFor([&] { return !picker_->loading(); }); }
  std::vector<std::string> rowIds() const {
    std::vector<std::string> ids;
    for (const auto& row : picker_->rows()) ids.push_back(row.toMap()["id"].toString().toStdString());
    return ids;
  }
  std::vector<std::string> chosenNames() const {
    std::vector<std::string> names;
    for (const auto& record : chosen_) names.push_back(record.name);
    return names;
  }

  corvane::testing::TempDir dir_;
  std::unique_ptr<foundation::SettingsStore> settings_;
  std::unique_ptr<foundation::TranslationCatalogs> catalogs_;
  std::unique_ptr<foundation::L10n> l10n_;
  std::unique_ptr<ComposerTexts> texts_;
  ScriptedLibrary library_;
  std::unique_ptr<CloudFilePickerModel> picker_;
  std::vector<CloudFileRecord> chosen_;
};

// Holding the library keeps the first load unfinished, so the waiting state can be checked before
// the page arrives.
TEST_F(CloudFilePickerTest, AFreshSheetWaitsThenShowsTheNewestPageOfDocuments) {
  library_.hold = true;
  open();
  EXPECT_TRUE(picker_->shown());
  EXPECT_TRUE(picker_->waiting());
  // The key joins the category and the limit; a change of either means a new load.
  EXPECT_EQ(picker_->loadKey(), QStringLiteral("documents-60"));
  library_.release();
  ASSERT_TRUE(loaded());
  EXPECT_FALSE(picker_->waiting());
  EXPECT_EQ(library_.asked(), (std::vector<CloudFileQuery>{{"files", 60}}));
  EXPECT_EQ(rowIds(), (std::vector<std::string>{"d1", "d2", "d3"}));  // the library's order, newest first
}

// Generated and uploaded both ask for images, and the picker splits the page by the generated
// flag: g1 on one side, u1 on the other. The unknown category text adds no fourth query, because
// names are matched with their exact letter case.
TEST_F(CloudFilePickerTest, EachCategoryAsksForItsTypeAndShowsItsPictures) {
  open();
  ASSERT_TRUE(loaded());
  picker_->setCategory(CloudFilePickerModel::Category::generated);
  ASSERT_TRUE(loaded());
  EXPECT_EQ(rowIds(), std::vector<std::string>{"g1"});
  picker_->setCategoryText(QStringLiteral("uploaded"));
  ASSERT_TRUE(loaded());
  EXPECT_EQ(rowIds(), std::vector<std::string>{"u1"});
  picker_->setCategoryText(QStringLiteral("Documents"));  // no such category: nothing changes
  EXPECT_EQ(picker_->category(), CloudFilePickerModel::Category::uploaded);
  EXPECT_EQ(library_.asked(), (std::vector<CloudFileQuery>{{"files", 60}, {"images", 60}, {"images", 60}}));
}

// The refused switch also starts no load, so the single query is the one from opening.
TEST_F(CloudFilePickerTest, DocumentsOnlyOffersNoOtherCategory) {
  open(true);
  ASSERT_TRUE(loaded());
  EXPECT_TRUE(picker_->documentsOnly());
  picker_->setCategory(CloudFilePickerModel::Category::uploaded);
  EXPECT_EQ(picker_->category(), CloudFilePickerModel::Category::documents);
  EXPECT_EQ(library_.asked().size(), 1u);
}

// Spaces and tabs around the search are dropped and blanks alone match everything, but a line
// break is kept and so matches no name.
TEST_F(CloudFilePickerTest, SearchMatchesTheNameOnlyIgnoringCaseAndSurroundingBlanks) {
  open();
  ASSERT_TRUE(loaded());
  struct Case {
    const char* search;
    std::vector<std::string> ids;
  } cases[] = {
      {"   ", {"d1", "d2", "d3"}},
      {" \tVERSLAG ", {"d1", "d2"}},
      {"stored", {}},  // the stored name is not searched
      {"notulen\n", {}},  // a line break is part of the search
  };
  for (const auto& c : cases) {
    picker_->setSearch(QString::fromUtf8(c.search));
    EXPECT_EQ(rowIds(), c.ids) << c.search;
  }
  EXPECT_EQ(library_.asked().size(), 1u);  // searching never reads the library
}

// The limit grows by 60 and the whole list is read again from the start: 60, 120, then 180. It
// grows only if the page came back full, so the 130 files end it.
TEST_F(CloudFilePickerTest, TheLastRowOfAFullPageAsksForTheNextSixty) {
  std::vector<CloudFileDocument> many;
  for (int i = 0; i < 130; ++i) many.push_back({"f" + std::to_string(i), file("Bestand " + std::to_string(i))});
  library_.pages["files"] = many;
  open();
  ASSERT_TRUE(loaded());
  ASSERT_EQ(picker_->rows().size(), 60);
  picker_->rowShown(QStringLiteral("f10"));  // not the last row
  EXPECT_EQ(picker_->limit(), 60);
  // Narrowed by a search, the narrowed list's last row checks the whole page.
  picker_->setSearch(QStringLiteral("Bestand 5"));
  // The search leaves f5 and f50 to f59, so the last row is f59. The page holds 60 of 60 records,
  // which allows the next limit of 120.
  picker_->rowShown(rowIds().back().c_str());
  EXPECT_EQ(picker_->loadKey(), QStringLiteral("documents-120"));
  ASSERT_TRUE(loaded());
  // The search has to go first, as otherwise the rows would count only the matches and not the
  // loaded page.
  picker_->setSearch({});
  EXPECT_EQ(picker_->rows().size(), 120);
  picker_->rowShown(QStringLiteral("f119"));
  ASSERT_TRUE(loaded());
  EXPECT_EQ(picker_->rows().size(), 130);
  picker_->rowShown(QStringLiteral("f129"));  // 130 of 180: the end of the library
  EXPECT_EQ(picker_->limit(), 180);
  EXPECT_EQ(library_.asked().size(), 3u);
}

// The selection is kept by id apart from the rows, so d3 can be taken off while pictures are
// shown. Three documents plus u1 less d3 leaves 3.
TEST_F(CloudFilePickerTest, ASelectionOutlivesCategorySwitchesAndConfirmSortsByName) {
  open();
  ASSERT_TRUE(loaded());
  picker_->toggle(QStringLiteral("d1"));
  picker_->toggle(QStringLiteral("d3"));
  picker_->toggle(QStringLiteral("d2"));
  picker_->setCategory(CloudFilePickerModel::Category::uploaded);
  ASSERT_TRUE(loaded());
  picker_->toggle(QStringLiteral("u1"));
  picker_->toggle(QStringLiteral("d3"));  // off again while not shown
  EXPECT_EQ(picker_->selectedCount(), 3);
  picker_->confirm();
  EXPECT_FALSE(picker_->shown());
  // Toggled as d1, d2, u1, but returned by name, with 2 before 10 because digits compare by value.
  EXPECT_EQ(chosenNames(), (std::vector<std::string>{"Klas.png", "Verslag 2.pdf", "Verslag 10.pdf"}));
}

// The count and the button text go by selected ids, so they say 2, while confirming can return
// only records that were read. old-document has none and is left out.
TEST_F(CloudFilePickerTest, PreselectedRecordsComeBackOnlyWhenTheyWereLoaded) {
  open(true, {"d2", "old-document"});
  ASSERT_TRUE(loaded());
  EXPECT_EQ(picker_->selectedCount(), 2);
  EXPECT_EQ(picker_->confirmText(),
            QString::fromStdString(l10n_->text("MEDIA.SELECT_COUNT", {{"count", "2"}, {"fileWord", l10n_->text("MEDIA.FILES")}})));
  picker_->confirm();
  EXPECT_EQ(chosenNames(), std::vector<std::string>{"Verslag 2.pdf"});
}

// Only a count of one takes the singular word; zero takes the plural.
TEST_F(CloudFilePickerTest, TheConfirmButtonNamesOneFileOrSeveral) {
  open();
  ASSERT_TRUE(loaded());
  // Builds the text from the same catalog as the picker, so the test does not depend on the
  // wording.
  auto expected = [&](int count, const char* word) {
    return QString::fromStdString(
        l10n_->text("MEDIA.SELECT_COUNT", {{"count", std::to_string(count)}, {"fileWord", l10n_->text(word)}}));
  };
  EXPECT_EQ(picker_->confirmText(), expected(0, "MEDIA.FILES"));
  picker_->toggle(QStringLiteral("d1"));
  EXPECT_EQ(picker_->confirmText(), expected(1, "MEDIA.FILE"));
  picker_->toggle(QStringLiteral("d2"));
  EXPECT_EQ(picker_->confirmText(), expected(2, "MEDIA.FILES"));
}

TEST_F(CloudFilePickerTest, AFailedLoadKeepsTheListAndTheNextSuccessClearsTheMessage) {
  open();
  ASSERT_TRUE(loaded());
  {
    // The lock is held only for this block. The load started below needs the same mutex in
    // documents().
    std::lock_guard lock(library_.mutex);
    library_.fail = true;
  }
  picker_->setCategory(CloudFilePickerModel::Category::generated);
  ASSERT_TRUE(loaded());
  EXPECT_TRUE(picker_->failed());
  EXPECT_EQ(picker_->failure(), QStringLiteral("De bibliotheek is niet bereikbaar"));
  // The three records of the earlier load are still there although the category has changed, since
  // a failed load replaces nothing.
  EXPECT_EQ(picker_->records().size(), 3u);  // the documents stay
  {
    std::lock_guard lock(library_.mutex);
    library_.fail = false;
  }
  picker_->setCategory(CloudFilePickerModel::Category::uploaded);
  ASSERT_TRUE(loaded());
  EXPECT_FALSE(picker_->failed());
  EXPECT_EQ(rowIds(), std::vector<std::string>{"u1"});
}

// The first load is blocked inside the library when the category changes, and the stop request
// makes it return an empty list. That empty answer must not replace or clear the newer rows.
TEST_F(CloudFilePickerTest, ALoadSupersededByANewerKeyNeverShows) {
  library_.hold = true;
  open();
  picker_->setCategory(CloudFilePickerModel::Category::generated);  // the documents' read gives up
  library_.release();
  ASSERT_TRUE(loaded());
  EXPECT_EQ(rowIds(), std::vector<std::string>{"g1"});
  for (const auto& record : picker_->records()) EXPECT_TRUE(record.isImage) << record.id;
}

// False means the key press was not used. Both cases give it: a selected id without a loaded
// record, and, after the toggle takes that id off, no selection at all.
TEST_F(CloudFilePickerTest, SpaceWithoutALoadedSelectionLeavesTheKeyToTheList) {
  open(false, {"never-loaded"});
  ASSERT_TRUE(loaded());
  EXPECT_FALSE(picker_->previewSelection());
  picker_->toggle(QStringLiteral("never-loaded"));
  EXPECT_FALSE(picker_->previewSelection());
}

// The eye of a row opens the record's downloaded copy; where that cannot
// happen the sheet says why beside the list, in the interface language: the
// copy could not be downloaded (the stored file is gone, the backend
// failed), or it would run a program.
TEST_F(CloudFilePickerTest, APreviewThatCannotOpenSaysWhyInTheSheet) {
  // Shares the fixture's texts for the duration of this test, so that notices made outside the
  // picker use the language of the expected strings.
  foundation::L10n::setShared(l10n_.get());
  rendering::fixture::StoredWorld world(dir_.path() / "stored");
  // The path ends in the stored name. d2 gets no file, so its download fails, and notulen.docx
  // holds a shell script, so it is refused for its content despite its harmless extension.
  world.store.putBytes("flamelink/media/Verslag 10.pdf.stored", "%PDF-1.4\n");
  world.store.putBytes("flamelink/media/notulen.docx.stored", "#!/bin/sh\necho gestart\n");
  // A picker of its own, because the fixture's is built without the stored files that a preview
  // needs.
  CloudFilePickerModel picker(library_, *texts_, &world.files);
  picker.open(false, "CHAT.SELECT_EXISTING_FILES", {}, [](std::vector<CloudFileRecord>) {}, [] {});
  ASSERT_TRUE(waitFor([&] { return !picker.loading(); }));
  const QString downloadFailed = QString::fromStdString(l10n_->text(rendering::kCopyDownloadFailedKey));
  // A text equal to its key would mean the translation is missing, and the notices below would
  // then prove little.
  ASSERT_NE(downloadFailed.toStdString(), rendering::kCopyDownloadFailedKey);
  struct Case {
    const char* id;
    QString notice;  // empty: it opened
    int opened;      // copies handed to the desktop so far
  };
  const Case cases[] = {
      {"d2", downloadFailed, 0},  // its stored file is missing
      {"d1", QString(), 1},
      {"d3", QString::fromStdString(l10n_->text("NATIVE.FILES.OPEN_REFUSED_PROGRAM", {{"name", "notulen.docx"}})), 1},
      {"d2", downloadFailed, 1},  // asked again: said again
  };
  // Counts all attempts so far, failed ones included. Waiting for the store to reach it makes sure
  // that this case's download has been tried, not just an earlier one.
  int downloads = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    picker.preview(QString::fromLatin1(c.id));
    EXPECT_TRUE(picker.notice().isEmpty()) << "the last notice goes when a preview is asked";
    ++downloads;
    ASSERT_TRUE(rendering::fixture::waitFor([&] { return world.store.downloads.load() >= downloads; }));
    // Both conditions are awaited together, since the notice and the opening follow some time
    // after the download.
    ASSERT_TRUE(rendering::fixture::waitFor([&] {
      return picker.notice() == c.notice && world.opener.opened.size() == c.opened;
    })) << picker.notice().toStdString();
    (void)waitFor([] { return false; }, 100);  // nothing more arrives
    // Checked again after the pause, so a late notice or a second opening of the same copy would
    // fail here.
    EXPECT_EQ(picker.notice(), c.notice);
    EXPECT_EQ(world.opener.opened.size(), c.opened);
  }
  foundation::L10n::setShared(nullptr);
}

// The result is exactly -1, 0 or 1. Zero does not mean the same text: "file 007" equals "file 7"
// because both numbers are 7. A name that is the start of another comes first.
TEST(FileBrowserOrder, NamesGoByLetterIgnoringCaseAndByTheValueOfTheirNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"Verslag 2.pdf", "Verslag 10.pdf", -1}, {"verslag.pdf", "Verslag.pdf", 0}, {"a", "B", -1},
      {"file 007", "file 7", 0},               {"file 7", "file 7b", -1},         {"10", "9", 1},
      {"", "a", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fileBrowserCompare(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.order) << c.a << " / " << c.b;
    // Swapping the names must flip the sign, and 0 must stay 0, or sorting with this comparison
    // would not be reliable.
    EXPECT_EQ(fileBrowserCompare(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), -c.order) << c.b << " / " << c.a;
  }
}

// A file is selected first, so an empty result shows that cancelling skips the confirm callback
// and not that there was nothing to return.
TEST_F(CloudFilePickerTest, CancelHandsBackNothing) {
  open();
  ASSERT_TRUE(loaded());
  picker_->toggle(QStringLiteral("d1"));
  picker_->cancel();
  EXPECT_FALSE(picker_->shown());
  EXPECT_TRUE(chosen_.empty());
}

}  // namespace
}  // namespace corvane::composer
