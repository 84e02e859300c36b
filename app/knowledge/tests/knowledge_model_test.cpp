// The knowledge model over the embedded backend: every source loaded into
// its sections, pins and the remembered view kept in the account record,
// notes written, kept and deleted through their functions, a course's
// nodes ticked in the account record with the certificate requested at the
// end, and the private copies of protected media going with their viewer.
#include <filesystem>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "corvane/backend/document_database.h"
#include "corvane/backend/write_batch.h"
#include "corvane/testing/temp_dir.h"
#include "corvane/foundation/settings_store.h"
#include "session/auth_client.h"
#include "knowledge/content_access.h"
#include "knowledge/content_viewer.h"
#include "knowledge/course_model.h"
#include "knowledge/knowledge_model.h"
#include "knowledge/model/content_media.h"
#include "knowledge/central_knowledge_model.h"
#include "knowledge/knowledge_hub.h"
#include "knowledge/tests/knowledge_seed.h"

namespace corvane::knowledge {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

// Every test gets its own backend, account and seeded content from the constructor. A test first
// changes documents or the seed, then builds a model with `loadedModel()`, because the model reads
// its sources during `load()`. Models are locals of the test body, so they are gone before the
// members their callbacks reach through `this`.
class KnowledgeModelTest : public ::testing::Test {
 protected:
  // The user has to exist before the sign-in, because the custom token is made for its uid.
  // Seeding runs here too, so a test body can already overwrite or extend the seeded documents.
  KnowledgeModelTest() {
    backend::BackendConfig config;
    config.dataFolder = temp.path() / "backend";
    local = backend::LocalBackend::open(config);
    uid = local->auth().createUser("anna@example.org", "geheim123").uid;
    (void)local->auth().signInWithCustomToken(
        local->createCustomToken(uid, JSONValue::object({{"medewerker", true}, {"admin", true}})));
    content.seed(*local);
  }

  // Builds a model without loading it. Two models made in one test share the backend, `calls` and
  // `opened`, but no memory of their own, so what the second one knows must have been stored by
  // the first.
  std::unique_ptr<KnowledgeModel> makeModel() {
    app::session::SignedInContext context;
    context.uid = uid;
    context.displayName = "Anna de Vries";
    context.tenant.tenant = "lokaal";
    // The roles and the claims below repeat the two claims of the token signed in with in the
    // constructor. Change them together, or the model and the backend will disagree about the
    // user.
    context.realRoles = {"medewerker", "admin"};
    context.claims = JSONValue::object({{"medewerker", true}, {"admin", true}});
    KnowledgeModel::Services services;
    services.backend = local.get();
    // Ties the model to this uid being signed in. Tests that call `signOut()` halfway depend on
    // it: what loaded earlier stays, but later reads are refused.
    services.ownerSignedIn = app::session::ownerSignedInCheck(local->auth(), signIns, {uid, "default"});
    // The name is recorded before the call is forwarded, so a call that fails counts as well. The
    // optional number is dropped and default options go to the backend; the stop token is passed
    // on, so cancelling still reaches the call.
    services.call = [this](const std::string& name, const JSONValue& payload, std::optional<double>, std::stop_token stop) {
      calls.push_back(name);
      return local->functions().call(name, payload, {}, stop);
    };
    // A key without a catalogue entry comes back as itself, which lets tests compare messages with
    // keys such as DOCUMENTATIE.PERSONAL.SAVED. The parameters are ignored, so an expected text
    // can't depend on them.
    services.texts = [this](std::string_view key, const foundation::TextParams&) {
      const auto found = catalogue.find(std::string(key));
      return found != catalogue.end() ? found->second : std::string(key);
    };
    // Both ways of opening write to one list, with a prefix telling them apart, so a single
    // comparison checks the way, the address and the order.
    services.openURL = [this](const std::string& url) { opened.push_back("url:" + url); };
    services.openCompanion = [this](const std::string& path) { opened.push_back("companion:" + path); };
    services.language = [] { return std::string("nl"); };
    // Private copies of protected media end up below this folder, in native-content; the protected
    // picture test checks that path.
    services.temporaryFolder = temp.path() / "tmp";
    // Stands in for the network: it writes the six bytes of "secret" and reports status 200. The
    // handler in the protected picture test announces size 6 to match, so the two must change
    // together.
    services.download = [](const std::string&, const std::filesystem::path& file, std::stop_token) {
      std::ofstream(file, std::ios::binary) << "secret";
      return 200;
    };
    return std::make_unique<KnowledgeModel>(context, services);
  }

  // Waits up to 20 seconds while the event loop keeps running. A gtest ASSERT can't be used in a
  // function that returns a value, so after a timeout the failure is recorded and the model is
  // returned anyway.
  std::unique_ptr<KnowledgeModel> loadedModel() {
    auto model = makeModel();
    model->load();
    // `loading()` is also false for a model that hasn't started, so `loaded()` has to hold as
    // well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->loaded() && !model->loading(); }, 20000));
    return model;
  }

  // Reads the record anew from the server source on each call, so it can be polled while a write
  // is under way. A record that doesn't exist yet gives empty data, which makes `contains()` false
  // instead of failing. The result is a copy: keep it in a variable before pointing into it.
  backend::DocumentData account() {
    const auto snapshot = local->database().get(DocumentPath("accounts/" + uid), backend::Source::server);
    return snapshot.exists() ? *snapshot.data : backend::DocumentData{};
  }

  // Keeps the order of the rows, so comparing the result checks sorting as well as membership. A
  // row without a key shows up as an empty string rather than vanishing.
  static std::vector<std::string> keys(const QVariantList& rows) {
    std::vector<std::string> out;
    for (const QVariant& row : rows) out.push_back(row.toMap().value("key").toString().toStdString());
    return out;
  }

  // Must stay the first member: the initialiser of `signIns` uses its path, and being destroyed
  // last it outlives the backend that keeps its data in it.
  corvane::testing::TempDir temp;
  // Where the window keeps the sign-in tenant ("default": none kept).
  foundation::SettingsStore signIns{temp.path() / "settings.json"};
  // Models hold this as a plain pointer, so it has to outlive them.
  std::unique_ptr<backend::LocalBackend> local;
  std::string uid;
  // Supplies the seeded content. Tests also reach into it: `notes` can be replaced before a load,
  // and `certificates` collects the requests that arrived.
  testing::SeededKnowledge content;
  // Names of the backend functions called through the model's services, in order. Clear it after
  // loading when a test counts the calls of a later step.
  std::vector<std::string> calls;
  // Texts the catalogue has (every other key reads as itself) and what
  // opening links handed on.
  std::map<std::string, std::string> catalogue;
  // What was handed to the browser or to the window, in order, with the prefix given in
  // `makeModel()`.
  std::vector<std::string> opened;
};

// The expected keys join a source prefix and a document id, and a template's key also names its
// section, as in sjabloon:board:t1. Other methods, such as `open()` and `toggleFavourite()`, take
// these same keys.
TEST_F(KnowledgeModelTest, EverySourceIsLoadedIntoItsSectionAndView) {
  auto model = loadedModel();
  // Checked first, with the failing sources in the message, because a source that failed would
  // otherwise show up merely as a missing row further down.
  EXPECT_TRUE(model->sourceErrors().isEmpty()) << model->sourceErrors().keys().join(",").toStdString();
  EXPECT_EQ(keys(model->entries("videos")), (std::vector<std::string>{"platform:v1", "platform:v2", "platform:s1"}));
  EXPECT_EQ(keys(model->entries("cursussen")), std::vector<std::string>{"platform:c1"});
  EXPECT_EQ(keys(model->entries("nieuws")), (std::vector<std::string>{"nieuws:n1", "nieuws:n2"}));
  EXPECT_EQ(keys(model->entries("bestuur-links")), std::vector<std::string>{"bestuur-link:l1"});
  EXPECT_EQ(keys(model->entries("bestuur-documenten")), std::vector<std::string>{"kennis:f1"});
  EXPECT_EQ(keys(model->entries("bestuur-sjablonen")), std::vector<std::string>{"sjabloon:board:t1"});
  // The latest video and the "nieuw" view are separate answers: here the first gives v1 while the
  // second lists v2.
  EXPECT_EQ(model->latestVideo().value("key").toString(), "platform:v1");
  EXPECT_EQ(keys(model->entries("nieuw")), std::vector<std::string>{"platform:v2"});

  const QVariantList sections = model->sections();
  ASSERT_EQ(sections.size(), 4);
  QStringList ids;
  for (const QVariant& s : sections) ids << s.toMap().value("id").toString();
  EXPECT_EQ(ids, (QStringList{"platform", "personal", "school", "board"}));
  EXPECT_EQ(keys(model->search("KENNISBANK")), std::vector<std::string>{"platform:v1"});

  // A second load while one runs starts nothing.
  calls.clear();
  // Both calls come before the event loop runs again, so the second meets a load in progress. With
  // `calls` cleared just above, a count of 1 means one load; without the clear, the call of the
  // first load would be counted too.
  model->load();
  model->load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->loading(); }, 20000));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "listPersonalKnowledgeItems"), 1);
}

// The cards of the videos, courses and news: the categories to filter the
// videos by, each card's date, tags and open help, the news cards' sides
// and categories, and a picture read through the media cache.
TEST_F(KnowledgeModelTest, CardsCarryTheirCategoriesDatesTagsAndPictures) {
  // The value "Lessen" is looked up under its upper-case form at the end of the key. The English
  // label differs from the value, so a label that merely repeats the value would fail.
  catalogue["DOCUMENTATIE.TABS.LESSEN"] = "Lessons";
  // Adds "Starten" next to the seeded "starten", to show that categories differing only in case
  // remain two options.
  local->database().commit(backend::WriteBatch().set(
      DocumentPath("documentatie/v3"), {{"_fl_meta_", testing::meta("documentatie")}, {"titel", "Kleine letters"},
                                        {"linkType", "video"}, {"medewerker", true}, {"order", 5}, {"categorie", "Starten"}}));
  auto model = loadedModel();
  // Code point order: capitals first; the catalogue's label where it has one.
  QStringList values, labels;
  for (const QVariant& option : model->videoCategories()) {
    values << option.toMap().value("value").toString();
    labels << option.toMap().value("label").toString();
  }
  // The first letters have the code points 76 for L, 83 for S and 115 for s, hence this order. A
  // sort that ignores case would not settle the order of the last two.
  EXPECT_EQ(values, (QStringList{"Lessen", "Starten", "starten"}));
  EXPECT_EQ(labels, (QStringList{"Lessons", "Starten", "starten"}));

  const QVariantList videos = model->entries("videos");
  const QVariantMap first = videos.at(0).toMap();
  EXPECT_EQ(first.value("category").toString(), "starten");
  EXPECT_EQ(first.value("tags").toStringList(), (QStringList{"rondleiding", "begin"}));
  // Only the presence of a date is checked here, not its wording; the second video shows that a
  // missing date gives an empty text and no placeholder.
  EXPECT_FALSE(first.value("date").toString().isEmpty());
  EXPECT_EQ(first.value("openHelp").toString(), "ADMIN.DOCUMENTATIE_CARD.VIEW_VIDEO");
  EXPECT_TRUE(videos.at(1).toMap().value("date").toString().isEmpty());
  EXPECT_EQ(model->entries("cursussen").at(0).toMap().value("openHelp").toString(), "ADMIN.DOCUMENTATIE_CARD.VIEW_COURSE");
  EXPECT_EQ(videos.at(2).toMap().value("openHelp").toString(), "ADMIN.DOCUMENTATIE_CARD.OPEN_IN_SIDEBAR");
  EXPECT_EQ(model->entries("bestuur-links").at(0).toMap().value("openHelp").toString(),
            "ADMIN.DOCUMENTATIE_CARD.OPEN_EXTERNAL_LINK");

  // News cards alternate their picture's side; a category is matched exactly.
  const QVariantList all = model->newsCards("");
  ASSERT_EQ(all.size(), 2);
  // The anchor uses a hyphen where the key has a colon: nieuws-n1 against nieuws:n1.
  EXPECT_EQ(all.at(0).toMap().value("card").toMap().value("anchor").toString(), "nieuws-n1");
  EXPECT_TRUE(all.at(0).toMap().value("card").toMap().value("imageLeading").toBool());
  EXPECT_FALSE(all.at(1).toMap().value("card").toMap().value("imageLeading").toBool());
  const QVariantList updates = model->newsCards("Update");
  ASSERT_EQ(updates.size(), 1);
  EXPECT_EQ(updates.at(0).toMap().value("key").toString(), "nieuws:n1");
  // The card is at index 0 with and without the filter, so its picture keeps the leading side.
  EXPECT_TRUE(updates.at(0).toMap().value("card").toMap().value("imageLeading").toBool());
  EXPECT_TRUE(model->newsCards("update").isEmpty());

  // A picture is read once, through the media cache; one without any stays empty.
  QSignalSpy pictures(model.get(), &KnowledgeModel::picturesChanged);
  // The first request returns empty and starts the read; the picture arrives later through the
  // event loop. The wait below asks again and again, and the single signal shows that this
  // repeated asking started no second read.
  EXPECT_TRUE(model->picture("platform:v1").isEmpty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->picture("platform:v1").isEmpty(); }, 10000));
  EXPECT_TRUE(model->picture("platform:v1").startsWith("file://")) << model->picture("platform:v1").toStdString();
  // Count before asking for the news picture, which is a read of its own.
  EXPECT_EQ(pictures.count(), 1);
  EXPECT_TRUE(model->picture("platform:v2").isEmpty());
  // An unknown key gives an empty text, just like an entry without a picture.
  EXPECT_TRUE(model->picture("platform:onbekend").isEmpty());
  (void)model->picture("nieuws:n1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->picture("nieuws:n1").isEmpty(); }, 10000));
}

// Opening a link: web and mail addresses go to the browser, a path of the
// web application to the window, and any other scheme nowhere.
TEST_F(KnowledgeModelTest, AnEntrysLinkOpensByItsKind) {
  // `handed` is the complete list expected in `opened`; an empty one means that nothing may be
  // opened at all.
  struct Case {
    const char* link;
    std::vector<std::string> handed;
  };
  // A path reaches the window unchanged, with or without a leading slash and with its query. Two
  // leading slashes are a different matter: that form names another host, so it must not pass as a
  // path.
  const std::vector<Case> cases{
      {"https://example.org/uitleg", {"url:https://example.org/uitleg"}},
      {"mailto:helpdesk@example.org", {"url:mailto:helpdesk@example.org"}},
      {"/auth/nieuws", {"companion:/auth/nieuws"}},
      {"auth/assistenten?x=1", {"companion:auth/assistenten?x=1"}},
      {"file:///etc/passwd", {}},
      {"javascript:alert(1)", {}},
      {"vscode://open", {}},
      {"//elders.example.org/pad", {}},
      {"", {}},
  };
  backend::WriteBatch batch;
  // Document link0 belongs to the first case, link1 to the second, and so on; the loop after
  // loading rebuilds the same ids from the index.
  for (std::size_t i = 0; i < cases.size(); ++i)
    batch.set(DocumentPath("documentatie/link" + std::to_string(i)),
              {{"_fl_meta_", testing::meta("documentatie")}, {"titel", "Link " + std::to_string(i)},
               {"link", cases[i].link}, {"medewerker", true}, {"order", 10 + static_cast<int>(i)}});
  local->database().commit(batch);
  auto model = loadedModel();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Without this, the links opened for earlier cases would still be in the list and the
    // comparison would fail.
    opened.clear();
    const QVariantMap action = model->open(QString::fromStdString("platform:link" + std::to_string(i)));
    // A link asks the screen for no sheet, and neither does a refused one. The difference between
    // them shows only in `opened`.
    EXPECT_EQ(action.value("sheet").toString(), "none") << cases[i].link;
    EXPECT_EQ(opened, cases[i].handed) << cases[i].link;
  }
}

// A news card's link button on the knowledge screen: a referenced video in
// the video sheet, a web address in the browser, a path of the web
// application in the window, anything else nowhere.
TEST_F(KnowledgeModelTest, ANewsCardsLinkOpensByItsKind) {
  // Merging keeps the seeded fields of n1 and n2, such as their titles. The cards n3 and n4 are
  // new, so they are written below with all the fields they need.
  local->database().commit(
      backend::WriteBatch()
          .setMerge(DocumentPath("nieuws/n1"),
                    {{"linkType", "video"}, {"videoReference", DocumentValue(backend::DocumentReference{"(default)", "videos/v2"})}})
          .setMerge(DocumentPath("nieuws/n2"), {{"link", "https://example.org/studiedag"}}));
  local->database().commit(backend::WriteBatch().set(
      DocumentPath("nieuws/n3"), {{"_fl_meta_", testing::meta("nieuws")}, {"titel", "Pad"}, {"link", "/auth/nieuws"},
                                  {"medewerker", true}, {"order", 3}}));
  local->database().commit(backend::WriteBatch().set(
      DocumentPath("nieuws/n4"), {{"_fl_meta_", testing::meta("nieuws")}, {"titel", "Bestand"}, {"link", "file:///etc/passwd"},
                                  {"medewerker", true}, {"order", 4}}));
  auto model = loadedModel();
  // Attached before the first `openLink()`, because the signal comes during that call; the count
  // is checked right after it without waiting.
  QSignalSpy sheets(model.get(), &KnowledgeModel::sheetRequested);
  // Takes the bare document id of the news item, not the prefixed key that `open()` expects.
  model->openLink("n1");
  ASSERT_EQ(sheets.count(), 1);
  EXPECT_EQ(sheets.at(0).at(0).toMap().value("sheet").toString(), "video");
  // The stored value is a reference to videos/v2; the sheet gets just the id at its end.
  EXPECT_EQ(sheets.at(0).at(0).toMap().value("videoId").toString(), "v2");
  model->openLink("n2");
  model->openLink("n3");
  model->openLink("n4");
  model->openLink("onbekend");
  // The four later calls asked for no sheet. Together with the two entries in `opened`, this shows
  // that the file address and the unknown id had no effect.
  EXPECT_EQ(sheets.count(), 1);
  EXPECT_EQ(opened, (std::vector<std::string>{"url:https://example.org/studiedag", "companion:/auth/nieuws"}));
}

TEST_F(KnowledgeModelTest, PinsAndTheRememberedViewAreKeptInTheAccountRecord) {
  auto model = loadedModel();
  model->toggleFavourite("platform:v1");
  // Checked without waiting: the overview follows the pin at once, while the account record is
  // written afterwards, which is why the next line waits.
  EXPECT_EQ(keys(model->entries("overzicht")), std::vector<std::string>{"platform:v1"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return account().contains("kennisbankFavorieten"); }, 10000));
  EXPECT_EQ(account()["kennisbankFavorieten"], DocumentValue(DocumentValue::Array{"platform:v1"}));
  // Two views follow each other directly, and the stored state must hold the second as soon as it
  // appears. An intermediate write of "cursussen" could be caught by the wait and fail the check.
  model->rememberView("cursussen");
  model->rememberView("nieuws");
  ASSERT_TRUE(QTest::qWaitFor([&] { return account().contains("kennisbankStaat"); }, 10000));
  EXPECT_EQ(*account()["kennisbankStaat"].member("view"), DocumentValue("nieuws"));

  // A fresh model has nothing in memory, so the pin and the view it shows come from the account
  // record.
  auto again = loadedModel();
  EXPECT_EQ(keys(again->entries("overzicht")), std::vector<std::string>{"platform:v1"});
  EXPECT_EQ(again->savedView(), "nieuws");
  // Removing the last pin leaves an empty array in the record, not a missing field. The wait
  // therefore compares the value, since `contains()` was already true.
  again->toggleFavourite("platform:v1");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return account()["kennisbankFavorieten"] == DocumentValue(DocumentValue::Array{}); }, 10000));
  EXPECT_TRUE(again->entries("overzicht").isEmpty());
}

// The limits are 200 for a title and 20000 for the content, both inclusive. A title is cut while
// content is merely flagged, so no typed content is lost. No load is needed, as these methods work
// on their argument alone.
TEST_F(KnowledgeModelTest, TheNoteEditorCutsTheTitleAndFlagsTooLongTextByUserPerceivedCharacters) {
  auto model = makeModel();
  // One visible character made of two code points, a hand and a skin tone, which take four UTF-16
  // units in a QString.
  const QString thumb = QString::fromUtf8("\U0001F44D\U0001F3FD");
  EXPECT_EQ(model->noteTitleCut(QString(250, QLatin1Char('t'))), QString(200, QLatin1Char('t')));
  // 199 letters and two thumbs are 201 characters, so one thumb goes and the other stays whole.
  // The result is 203 UTF-16 units long; cutting at 200 units would split the emoji.
  EXPECT_EQ(model->noteTitleCut(QString(199, QLatin1Char('t')) + thumb + thumb), QString(199, QLatin1Char('t')) + thumb);
  // Spaces at the ends stay while the title is being typed; they are trimmed when the note is
  // saved.
  EXPECT_EQ(model->noteTitleCut(QStringLiteral("  kort  ")), QStringLiteral("  kort  "));
  EXPECT_FALSE(model->noteContentTooLong(QString(20000, QLatin1Char('c'))));
  EXPECT_TRUE(model->noteContentTooLong(QString(20001, QLatin1Char('c'))));
  // 19999 letters and one thumb make exactly 20000 characters, although `size()` would report
  // 20003.
  EXPECT_FALSE(model->noteContentTooLong(QString(19999, QLatin1Char('c')) + thumb));
}

// The notes view and the editor's tags: options by tag regardless of case
// under the first spelling, the cleaned preview, the meta line and the
// source symbol; typed tags spelled as the other notes spell them, cut,
// capped and not repeated; suggestions.
TEST_F(KnowledgeModelTest, NoteTagsPreviewsAndTypedTagsFollowTheOtherNotes) {
  // All notes get the same update time, so sorting by "updated" can't tell them apart. The test
  // therefore collects the rows by id instead of relying on their order.
  const auto note = [](const char* id, const char* source, std::string text, std::vector<std::string> tags) {
    JSONValue list = JSONValue::array();
    for (const std::string& tag : tags) list.push_back(JSONValue(tag));
    return JSONValue::object({{"id", id}, {"title", std::string("Notitie ") + id}, {"content", text}, {"source", source},
                              {"tags", list}, {"updatedAt", "2026-12-29T06:00:00.000Z"}});
  };
  // Replaces the seeded notes before the model loads. The texts of 181 and 180 characters lie on
  // either side of the preview's limit.
  content.notes = {note("a", "chat", "# Kop\n\n**Vet** en _schuin_ [link](x) - lijst!", {"Rapport", "klas 10"}),
                   note("b", "voice", std::string(181, 'x'), {"rapport", "klas 2"}),
                   note("c", "manual", std::string(180, 'y'), {})};
  auto model = loadedModel();
  QStringList labels;
  QList<int> counts;
  for (const QVariant& option : model->noteTags()) {
    labels << option.toMap().value("tag").toString();
    counts << option.toMap().value("count").toInt();
  }
  // Numbers inside a tag are compared as numbers, so "klas 2" precedes "klas 10"; a comparison by
  // character would reverse them. "Rapport" and "rapport" form one option with count 2, spelled as
  // in the first note.
  EXPECT_EQ(labels, (QStringList{"klas 2", "klas 10", "Rapport"}));
  EXPECT_EQ(counts, (QList<int>{1, 1, 2}));
  // Finds two notes, because the filter ignores case in the same way as the options do.
  EXPECT_EQ(model->notes("", "Rapport", "updated").size(), 2);
  // Notes without tags have a filter value of their own, to be taken from `untaggedFilter()`; an
  // empty filter means no filtering, as the call below uses it.
  EXPECT_EQ(model->notes("", model->untaggedFilter(), "updated").size(), 1);

  std::map<QString, QVariantMap> rows;
  for (const QVariant& row : model->notes("", "", "updated")) rows[row.toMap().value("id").toString()] = row.toMap();
  // Markup and punctuation are dropped as characters and runs of white space become one space. The
  // link's brackets go but its target stays, so [link](x) turns into linkx.
  EXPECT_EQ(rows["a"].value("preview").toString(), "Kop Vet en schuin linkx lijst");
  // Of 181 characters, 180 remain and an ellipsis is added; the text of exactly 180 below is left
  // as it is.
  EXPECT_EQ(rows["b"].value("preview").toString(), QString(180, QLatin1Char('x')) + QChar(0x2026));
  EXPECT_EQ(rows["c"].value("preview").toString(), QString(180, QLatin1Char('y')));
  // The day alone; the tags come as a list of their own (chips).
  EXPECT_FALSE(rows["a"].value("meta").toString().contains(QStringLiteral("Rapport")));
  // The note's row keeps its own tags in their stored order, unlike the sorted options of
  // `noteTags()`.
  EXPECT_EQ(rows["a"].value("tags").toStringList(), (QStringList{"Rapport", "klas 10"}));
  EXPECT_EQ(rows["a"].value("sourceIcon").toString(), "bubble.left");
  EXPECT_EQ(rows["b"].value("sourceIcon").toString(), "mic");
  EXPECT_EQ(rows["c"].value("sourceIcon").toString(), "square.and.pencil");

  // The tags already on the note, the text typed, and the full list expected afterwards.
  struct Case {
    QStringList tags;
    QString input;
    QStringList after;
  };
  // Twenty tags is the cap, so the case using this list expects it back unchanged, with the new
  // tag left out.
  QStringList twenty;
  for (int i = 0; i < 20; ++i) twenty << QStringLiteral("t%1").arg(i);
  // Typed text is split at commas and the parts are trimmed. The last part counts without a comma
  // after it, so "een, twee,drie" gives three tags; blank parts give none. A tag of 70 characters
  // is cut to 60.
  const std::vector<Case> cases{
      {{}, "een, twee,drie", {"een", "twee", "drie"}},
      {{}, "rapport,", {"Rapport"}},             // spelled as another note spells it
      {{"ouders"}, "OUDERS,", {"ouders"}},       // already there
      {{}, " , ,", {}},
      {{}, QString(70, QLatin1Char('z')), {QString(60, QLatin1Char('z'))}},
      {twenty, "nog een", twenty},
      {{}, "\t klas 2 \t", {"klas 2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(model->committedTags(c.tags, c.input), c.after) << c.input.toStdString();

  // With nothing typed there are no suggestions, rather than the whole list of tags.
  EXPECT_TRUE(model->tagSuggestions({}, "").isEmpty());
  EXPECT_EQ(model->tagSuggestions({}, "KLAS"), (QStringList{"klas 2", "klas 10"}));
  // A tag the note already has in exactly this spelling is left out.
  EXPECT_EQ(model->tagSuggestions({"klas 2"}, "klas"), QStringList{"klas 10"});
  // The spelling differs only in case: still offered.
  EXPECT_EQ(model->tagSuggestions({"rapport"}, "rap"), QStringList{"Rapport"});
}

TEST_F(KnowledgeModelTest, ANoteIsSavedKeptAndDeletedAndABadOneIsRefusedUnsent) {
  auto model = loadedModel();
  QSignalSpy saved(model.get(), &KnowledgeModel::noteSaved);
  // Drops the calls made by the load, so that an empty list below proves the bad note was not
  // sent.
  calls.clear();
  // A title of spaces is empty once trimmed. The refusal comes during the call itself, so the
  // signal is counted without waiting.
  model->saveNote({{"id", ""}, {"title", "   "}, {"content", "tekst"}, {"tags", ""}});
  ASSERT_EQ(saved.count(), 1);
  EXPECT_FALSE(saved.takeFirst().at(0).toBool());
  EXPECT_TRUE(calls.empty());

  // The empty id asks for a new note. Spaces and the line break around the title are trimmed, and
  // "Ouders" is dropped as a repeat of "ouders", whose spelling came first.
  model->saveNote({{"id", ""}, {"title", "  Oudergesprek \n"}, {"content", "Afspraken"}, {"tags", "ouders, Ouders ,klas"}});
  ASSERT_TRUE(saved.wait(10000));
  EXPECT_TRUE(saved.takeFirst().at(0).toBool());
  // The list must already hold the note when the signal arrives, since nothing waits in between.
  ASSERT_EQ(model->noteList().size(), 1u);
  EXPECT_EQ(model->noteList()[0].title, "Oudergesprek");
  EXPECT_EQ(model->noteList()[0].tags, (std::vector<std::string>{"ouders", "klas"}));
  EXPECT_EQ(model->notice(), "DOCUMENTATIE.PERSONAL.SAVED");

  // Kept: a new model reads it back.
  auto again = loadedModel();
  ASSERT_EQ(again->noteList().size(), 1u);
  // The new note was saved with an empty id, so the id to delete it by is taken from the list read
  // back.
  const QString id = QString::fromStdString(again->noteList()[0].id);
  again->deleteNote(id);
  // Relies on the model being busy from the moment `deleteNote()` returns; otherwise the wait
  // would end before the note is gone.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !again->busy(); }, 10000));
  EXPECT_TRUE(again->noteList().empty());
}

// A node's video is looked up in the course read again: the published
// video plays; a node without one, a video that is gone or a session that
// changed says the video could not be loaded, and nothing plays.
TEST_F(KnowledgeModelTest, ACourseNodesVideoIsLookedUpInTheCourseAndAFailureIsNamed) {
  auto model = loadedModel();
  // Passed as the owner of the course model. It is declared after `model`, so it is destroyed
  // first and the course model does not outlast the model it came from.
  std::unique_ptr<QObject> owner = std::make_unique<QObject>();
  auto* course = qobject_cast<CourseModel*>(model->courseModel("platform:c1", owner.get()));
  ASSERT_NE(course, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !course->loading() && course->skillCount() == 2; }, 10000));
  QSignalSpy ready(course, &CourseModel::videoReady);
  QSignalSpy changed(course, &CourseModel::changed);
  course->playSkill("n1");
  ASSERT_TRUE(ready.wait(10000));
  // The signal carries the video's id first and its title second.
  EXPECT_EQ(ready.at(0).at(0).toString(), "v2");
  EXPECT_EQ(ready.at(0).at(1).toString(), "Goede vragen");
  EXPECT_TRUE(course->error().isEmpty());

  // The seeded node n0 has no video, and the other id names no node of this course; both end in
  // the same message.
  for (const char* node : {"n0", "onbekend"}) {
    changed.clear();
    course->playSkill(node);
    ASSERT_TRUE(changed.wait(10000)) << node;
    EXPECT_EQ(course->error(), "COURSE_REPAIR.VIDEO_ERROR") << node;
    // The expected message is the same each time, so a leftover one would let the next step pass
    // without a new failure. Reset it before clearing the spy, in case the reset itself signals a
    // change.
    course->setError("");
  }
  // The video is gone.
  local->database().commit(backend::WriteBatch().remove(DocumentPath("videos/v2")));
  changed.clear();
  // The course was loaded while v2 still existed. The failure shows that the video is read when it
  // is played, not taken from that load.
  course->playSkill("n1");
  ASSERT_TRUE(changed.wait(10000));
  EXPECT_EQ(course->error(), "COURSE_REPAIR.VIDEO_ERROR");
  // Signed out: nothing is read.
  course->setError("");
  local->auth().signOut();
  changed.clear();
  course->playSkill("n1");
  ASSERT_TRUE(changed.wait(10000));
  EXPECT_EQ(course->error(), "COURSE_REPAIR.VIDEO_ERROR");
  // Still the single signal from the first call: none of the four failed attempts started a video.
  EXPECT_EQ(ready.count(), 1);
}

// Content read again under the user's rules: a video of another school is
// refused, a video shown only in courses opens only through a course that
// holds it, a node's video carries its course, and a preview leads to its
// whole course.
TEST_F(KnowledgeModelTest, ContentIsReadAgainUnderTheUsersSchoolAndCourseRules) {
  // Three changes to the seed: v1 now belongs to another school, v2 is shown only in courses, and
  // p1 is a new preview that points to course c1.
  local->database().commit(
      backend::WriteBatch()
          .setMerge(DocumentPath("videos/v1"), {{"school", DocumentValue(DocumentValue::Map{{"id", "andere-school"}})}})
          .setMerge(DocumentPath("videos/v2"), {{"visibility", "e-learning"}})
          .set(DocumentPath("documentatie/p1"), {{"_fl_meta_", testing::meta("documentatie")}, {"titel", "Proefles"},
                                                 {"linkType", "e-learning"}, {"medewerker", true}, {"admin", true},
                                                 {"previewOf", "c1"}}));
  auto model = loadedModel();
  // Taken once and used throughout, even after the sign-out at the end. The refusal there shows
  // that the session is checked at each read and not when this object is made.
  const ContentAccess access = model->contentAccess();
  // With a null course the field is left out altogether, which stands for a video opened directly
  // rather than from a course.
  const auto video = [](const char* id, const char* course) {
    backend::DocumentData data;
    if (course != nullptr) data["_nativeCourseId"] = DocumentValue(course);
    return NativeContentItem{id, "default", NativeContentItem::Kind::video, data, "nl"};
  };
  EXPECT_THROW((void)reloadPublishedVideo(access, video("v1", nullptr), {}), ContentUnavailable);
  EXPECT_THROW((void)reloadPublishedVideo(access, video("v2", nullptr), {}), ContentUnavailable);
  EXPECT_THROW((void)reloadPublishedVideo(access, video("v2", "p1"), {}), ContentUnavailable);  // not in that course
  // Ends in the name of a course that does hold the video, but is no plain document id and must
  // not be resolved as a path.
  EXPECT_THROW((void)reloadPublishedVideo(access, video("v2", "../c1"), {}), ContentUnavailable);
  // The course id survives the reload, so the item that comes back can be reloaded again under the
  // same rule.
  const NativeContentItem through = reloadPublishedVideo(access, video("v2", "c1"), {});
  EXPECT_EQ(*textField(through.data, "_nativeCourseId"), "c1");

  const NativeContentItem course{"c1", "default", NativeContentItem::Kind::knowledge, {}, "nl"};
  // The returned video has its course id filled in. Without it, v2 would be refused on its next
  // reload, as the second check above shows.
  const NativeContentItem nodeVideo = courseSkillVideo(access, course, "n1", {});
  EXPECT_EQ(nodeVideo.sourceID, "v2");
  EXPECT_EQ(*textField(nodeVideo.data, "_nativeCourseId"), "c1");
  EXPECT_THROW((void)courseSkillVideo(access, course, "n0", {}), ContentUnavailable);

  // Follows the preview's previewOf field to the course; c1 itself has no such field, so the same
  // call on it is refused.
  const NativeContentItem whole = fullCourseOf(access, {"p1", "default", NativeContentItem::Kind::knowledge, {}, "nl"}, {});
  EXPECT_EQ(whole.sourceID, "c1");
  EXPECT_THROW((void)fullCourseOf(access, course, {}), ContentUnavailable);  // no preview

  // Signed out: nothing is read.
  local->auth().signOut();
  // The same request succeeded earlier, so only the sign-out can explain the refusal.
  EXPECT_THROW((void)reloadPublishedVideo(access, video("v2", "c1"), {}), ContentUnavailable);
}

// A course's video exercises come from its nodes' published videos that
// carry a quiz, and its results from the account record.
TEST_F(KnowledgeModelTest, ACourseBuildsItsVideoExercisesAndReadsItsResults) {
  // Gives the one video used by the course a quiz. Merging leaves its title and its other fields
  // as seeded.
  local->database().commit(backend::WriteBatch().setMerge(
      DocumentPath("videos/v2"),
      {{"heeftVerwerking", true},
       {"verwerking", DocumentValue::fromJSON(JSONValue::parse(R"({"pages":[{"elements":[{"type":"text","name":"q"}]}]})"))}}));
  // The two results are keyed differently: assessments by course and then by id, video exercises
  // by one key such as c1_v2. The c9 entries belong to another course and must not appear in the
  // results.
  local->database().commit(backend::WriteBatch().setMerge(
      DocumentPath("accounts/" + uid),
      {{"beoordelingProgress", DocumentValue::fromJSON(JSONValue::parse(R"({"c1":{"b1":{"score":80}},"c9":{"b2":{}}})"))},
       {"videoExerciseCompletions", DocumentValue::fromJSON(JSONValue::parse(R"({"c1_v2":{"passed":true},"c9_v2":{}})"))}}));
  auto model = loadedModel();
  std::unique_ptr<QObject> owner = std::make_unique<QObject>();
  auto* course = qobject_cast<CourseModel*>(model->courseModel("platform:c1", owner.get()));
  ASSERT_NE(course, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !course->loading() && course->skillCount() == 2; }, 10000));
  EXPECT_TRUE(course->error().isEmpty()) << course->error().toStdString();
  // Two nodes give one exercise, because n0 has no video to take a quiz from.
  ASSERT_EQ(course->videoAssessments().size(), 1u);
  const CourseModel::Assessment& exercise = course->videoAssessments().front();
  EXPECT_EQ(exercise.id, -2);  // the second node
  EXPECT_EQ(exercise.skillID, "n1");
  EXPECT_EQ(exercise.videoID, "v2");
  EXPECT_EQ(exercise.data.string("type"), "quiz");
  // This is not the title that `playSkill()` hands on for the same video, so the two shouldn't be
  // swapped.
  EXPECT_EQ(exercise.data.string("titel"), "Lesvoorbereiding");
  const QVariantMap results = course->completionMap();
  // Both kinds of result share one map. The prefix "video:" keeps video ids apart from assessment
  // ids, and the entries of c9 are gone.
  EXPECT_EQ(results.keys(), (QStringList{"b1", "video:v2"}));
  EXPECT_EQ(results.value("b1").toMap().value("score").toInt(), 80);
  EXPECT_TRUE(results.value("video:v2").toMap().value("passed").toBool());
}

TEST_F(KnowledgeModelTest, ACourseTicksItsNodesInTheAccountRecordAndRequestsTheCertificate) {
  auto model = loadedModel();
  std::unique_ptr<QObject> owner = std::make_unique<QObject>();
  auto* course = qobject_cast<CourseModel*>(model->courseModel("platform:c1", owner.get()));
  ASSERT_NE(course, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !course->loading() && course->skillCount() == 2; }, 10000));
  EXPECT_FALSE(course->canRequestCertificate());

  // Waits for the running change to finish. It works only if the course is busy as soon as a
  // toggle or request returns, because otherwise it would end at once.
  auto settled = [&] { return QTest::qWaitFor([&] { return !course->busy(); }, 10000); };
  course->toggleSkill("n1");  // locked under an open node
  ASSERT_TRUE(settled());
  // The refusal leaves a message and, as the next check shows, writes nothing to the record.
  EXPECT_EQ(course->error(), "FILE.UNAVAILABLE");
  EXPECT_FALSE(account().contains("elearningProgress"));

  // Ticking n0 is what unlocks n1 for the toggle further down.
  course->toggleSkill("n0");
  ASSERT_TRUE(settled());
  EXPECT_EQ(course->error(), "");
  EXPECT_TRUE(course->isCompleted("n0"));
  // A named copy is needed, because `stored` points into it; pointing into the temporary that
  // `account()` returns would leave a dangling pointer.
  const auto record = account();
  // The progress is kept under the course id and n0 together, and beneath that by node. Node n1 is
  // stored under this same c1-n0 key, so the n0 in the key is not the node being ticked.
  const DocumentValue* stored = record.at("elearningProgress").member("c1-n0");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(*stored->member("n0")->member("nodeState"), DocumentValue("selected"));

  course->toggleSkill("n1");
  ASSERT_TRUE(settled());
  EXPECT_EQ(course->completedSkillCount(), 2);
  // The certificate can be requested now that both nodes are ticked; at the start of the test,
  // with none ticked, it could not.
  ASSERT_TRUE(course->canRequestCertificate());
  course->requestCertificate();
  ASSERT_TRUE(settled());
  EXPECT_EQ(course->notice(), "DOCUMENTATIE_DETAIL.CERTIFICATE_REQUESTED");
  ASSERT_EQ(content.certificates.size(), 1u);
  EXPECT_EQ(*content.certificates[0].member("courseId"), JSONValue("c1"));
  EXPECT_EQ(*content.certificates[0].member("courseTitle"), JSONValue("Basiscursus AI"));
  // The tenant comes from the signed-in context, not from the course.
  EXPECT_EQ(*content.certificates[0].member("tenant"), JSONValue("lokaal"));

  // Another device unticked n1 since this sheet loaded: the toggle is refused
  // and the other device's record stays.
  local->database().commit(backend::WriteBatch().update(
      DocumentPath("accounts/" + uid),
      {{backend::FieldPath::fromSegments({"elearningProgress", "c1-n0", "n1"}),
        DocumentValue(DocumentValue::Map{{"nodeState", "unlocked"}})}}));
  // This sheet still shows n1 as ticked, so the toggle would untick it, but the record now says
  // "unlocked". The stored state is compared before writing, and the mismatch stops the change.
  course->toggleSkill("n1");
  ASSERT_TRUE(settled());
  EXPECT_EQ(course->error(), "FILE.UNAVAILABLE");
  EXPECT_EQ(*account()["elearningProgress"].member("c1-n0")->member("n1")->member("nodeState"), DocumentValue("unlocked"));
}

TEST_F(KnowledgeModelTest, AProtectedPictureIsCopiedPrivatelyAndRemovedWhenItsViewerCloses) {
  // The picture takes two documents: the file record in the default database, and in the tenant's
  // own database an entry whose afbeelding list names that file by its id.
  local->database().commit(backend::WriteBatch().set(
      DocumentPath("bestanden/p1"), {{"file", "rooster.png"}, {"storagePath", "tenantDocs/lokaal/sharedDocs/files/p1"}}));
  local->database("lokaal").commit(backend::WriteBatch().set(
      DocumentPath("documentatie/l2"), {{"_fl_meta_", testing::meta("documentatie", "lokaal")}, {"titel", "Rooster"}, {"order", 2},
                                        {"medewerker", true}, {"afbeelding", DocumentValue::Array{DocumentValue(
                                                                                 DocumentValue::Map{{"id", "p1"}})}}}));
  // Answers in place of the media function and checks that it is asked for the bare document id
  // l2, without the prefix of the entry's key.
  local->localFunctions().registerHandler("getContentMedia", [](const JSONValue& data, const backend::CallContext&) {
    EXPECT_EQ(*data.member("sourceId"), JSONValue("l2"));
    return JSONValue::object({{"url", "https://files.example.org/p1"}, {"fileName", "rooster.png"}, {"size", 6}});
  });
  auto model = loadedModel();
  auto owner = std::make_unique<QObject>();
  auto* viewer = qobject_cast<ContentViewer*>(model->imageViewer("bestuur-link:l2", owner.get()));
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->loading(); }, 10000));
  ASSERT_EQ(viewer->error(), "");
  // The viewer exposes the copy as a local file address, which gives the path to check on disk.
  const std::filesystem::path copy = viewer->imageUrl().toLocalFile().toStdString();
  EXPECT_TRUE(std::filesystem::exists(copy));
  // Two levels up from the file is native-content, so the copy sits in a folder of its own there.
  EXPECT_EQ(copy.parent_path().parent_path(), temp.path() / "tmp" / "native-content");
  // Destroying the owner destroys the viewer with it. The copy has to go during that destruction,
  // since the next line looks without waiting.
  owner.reset();
  // Checks the copy's own folder, so removing just the file is not enough.
  EXPECT_FALSE(std::filesystem::exists(copy.parent_path()));
}

// A video's address is stored text: only a web page opens in the viewer;
// a script, a local file or a video host id that is none shows the error,
// with nothing to load.
TEST_F(KnowledgeModelTest, AVideoOpensOnlyAWebPageOrTheVideoHostAndNothingElse) {
  // The stored fields that differ per video, and the page the viewer should show for them.
  struct Case {
    const char* id;
    backend::DocumentData fields;
    const char* page;  // "" for none
  };
  // Only the first has a page. The mixed-case script address shows that the scheme is judged
  // without regard to case, and the last two put the text in the video host's id field instead of
  // the link.
  const std::vector<Case> cases = {
      {"vw1", {{"link", "https://example.org/film"}}, "https://example.org/film"},
      {"vw2", {{"link", "javascript:alert(document.cookie)"}}, ""},
      {"vw3", {{"link", "file:///etc/passwd"}}, ""},
      {"vw4", {{"link", "JavaScript://%0aalert(1)"}}, ""},
      {"vw5", {{"link", "data:text/html,<script>alert(1)</script>"}}, ""},
      {"vw6", {{"youtubeId", "javascript:alert(1)"}}, ""},
      {"vw7", {{"youtubeId", "../../etc/passwd"}}, ""},
  };
  backend::WriteBatch batch;
  for (const Case& c : cases) {
    // The shared fields are added to a copy, as the cases are constant.
    backend::DocumentData data = c.fields;
    data["_fl_meta_"] = testing::meta("videos");
    data["titel"] = "Film";
    batch.set(DocumentPath(std::string("videos/") + c.id), data);
  }
  local->database().commit(batch);
  auto model = loadedModel();
  auto owner = std::make_unique<QObject>();
  for (const Case& c : cases) {
    // Takes the bare video id instead of an entry key.
    auto* viewer = qobject_cast<ContentViewer*>(model->videoViewer(c.id, "Film", "", owner.get()));
    ASSERT_NE(viewer, nullptr) << c.id;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->loading(); }, 10000)) << c.id;
    // Holds for the web page too: its address belongs in `pageUrl()`, and `videoUrl()` stays
    // empty.
    EXPECT_EQ(viewer->videoUrl(), QUrl()) << c.id;
    if (*c.page != '\0') {
      EXPECT_EQ(viewer->pageUrl(), QUrl(c.page)) << c.id;
      EXPECT_EQ(viewer->error(), "") << c.id;
    } else {
      EXPECT_EQ(viewer->pageUrl(), QUrl()) << c.id;
      // Any message will do here; what matters is that an empty viewer gives a reason.
      EXPECT_NE(viewer->error(), "") << c.id;
    }
  }
}

// The administration's central knowledge page of the tenant it works on:
// the model sends that tenant, and for another tenant than the sign-in's it
// may call the central knowledge functions alone.
TEST_F(KnowledgeModelTest, TheCentralKnowledgeOfTheAdministeredTenantSendsThatTenant) {
  // Guards `sent`, which the handler fills and the test reads, so that it doesn't matter on which
  // thread the handler runs.
  std::mutex sentLock;
  std::vector<std::string> sent;
  local->localFunctions().registerHandler("listCentralKnowledge", [&](const JSONValue& data, const backend::CallContext&) {
    std::lock_guard lock(sentLock);
    // A payload without a tenant is recorded as a visible marker, so a forgotten tenant shows up
    // in the comparison below.
    sent.push_back(data.string("tenant").value_or("<none>"));
    return JSONValue::object({{"files", JSONValue::array()}});
  });
  // Not loaded, so the test depends on the calls it makes itself.
  auto model = makeModel();
  // The hub is shared by the whole process and takes a plain pointer. It is set back to null at
  // the end, before this model is destroyed, so that later tests don't find a dead one.
  KnowledgeHub::shared().setModel(model.get());
  QObject parent;
  // An empty tenant stands for the one signed in to, which is why "lokaal" is expected as the
  // first value sent.
  auto* own = qobject_cast<CentralKnowledgeModel*>(KnowledgeHub::shared().centralKnowledgeOf(&parent, ""));
  auto* other = qobject_cast<CentralKnowledgeModel*>(KnowledgeHub::shared().centralKnowledgeOf(&parent, "andere-school"));
  ASSERT_NE(own, nullptr);
  ASSERT_NE(other, nullptr);
  // The payload is empty, so the tenant that reaches the handler was added by the model.
  EXPECT_NO_THROW((void)own->callKnowledgeFunction("listCentralKnowledge", JSONValue::object(), {}));
  EXPECT_NO_THROW((void)other->callKnowledgeFunction("listCentralKnowledge", JSONValue::object(), {}));
  {
    std::lock_guard lock(sentLock);
    EXPECT_EQ(sent, (std::vector<std::string>{"lokaal", "andere-school"}));
  }
  // This function reads personal items, not central knowledge, so the model for the other tenant
  // refuses it by name.
  EXPECT_THROW((void)other->callKnowledgeFunction("listPersonalKnowledgeItems", JSONValue::object(), {}),
               ContentUnavailable);
  KnowledgeHub::shared().setModel(nullptr);
}

}  // namespace
}  // namespace corvane::knowledge
