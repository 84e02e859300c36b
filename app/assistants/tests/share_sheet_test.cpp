// The share sheet: recipients read from the session, the staff records and
// the backend's "recipients", and the sharing fields a save writes.
#include <gtest/gtest.h>

#include <mutex>

#include <QTest>

#include "assistants/assistant_backend.h"
#include "assistants/share_sheet.h"
#include "assistants/tests/assistant_test_support.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/core/json_value.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/l10n.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::assistants {
namespace {

using fixtures::json;
using fixtures::refs;

using backend::DocumentData;
using backend::DocumentReference;
using backend::DocumentValue;
using core::JSONValue;

std::vector<std::string> pathsOf(const DocumentData& record, const char* key) {
  std::vector<std::string> out;
  const auto it = record.find(key);
  if (it == record.end() || it->second.arrayValue() == nullptr) return {"<none>"};
  for (const auto& v : *it->second.arrayValue()) out.push_back(v.referenceValue() ? v.referenceValue()->path : "<?>");
  return out;
}

TEST(ShareSheet, RecipientsAreNamedByTheirRecordsAndSortedLikeFileNames) {
  // The path is the collection and the id joined by a slash; choices and saved references are both
  // expressed in it.
  EXPECT_EQ(shareTarget("leerlingen", json(R"({"id": "s1", "name": "Sam"})")),
            (ShareTarget{"s1", "leerlingen/s1", "Sam", ""}));
  // An empty name is kept, and only a missing one is replaced by the id. An id that is not a
  // string gives no target at all.
  EXPECT_EQ(shareTarget("groepen", json(R"({"id": "g1", "name": ""})"))->name, "");
  EXPECT_EQ(shareTarget("groepen", json(R"({"id": "g1"})"))->name, "g1");
  EXPECT_FALSE(shareTarget("groepen", json(R"({"id": 4, "name": "x"})")).has_value());
  struct Case {
    const char* record;
    const char* name;
    const char* detail;
  };
  // A "naam" that is present decides, even when empty: the first record falls back to its id "m1"
  // and not to "Els". First and last name are joined only when there is no "naam". One department
  // that is not text drops the whole detail, so "Onderbouw" is not shown alone.
  const Case cases[] = {
      {R"({"naam": "", "voornaam": "Els"})", "m1", ""},
      {R"({"voornaam": "Els", "achternaam": "de Vries"})", "Els de Vries", ""},
      {R"({"achternaam": "de Vries"})", "de Vries", ""},
      {R"({"naam": "Juf Els", "afdelingen": ["Onderbouw", "ICT"]})", "Juf Els", "Onderbouw, ICT"},
      {R"({"naam": "Juf Els", "afdelingen": ["Onderbouw", 3]})", "Juf Els", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    const ShareTarget t = colleagueTarget("m1", json(c.record));
    EXPECT_EQ(t.name, c.name);
    EXPECT_EQ(t.detail, c.detail);
    EXPECT_EQ(t.path, "medewerkers/m1");
  }
  // Sorting ignores case and reads digits as numbers: "Groep 2" comes before "groep 10", where
  // plain text order would compare "1" with "2" and turn them round.
  const auto sorted = sortedByName({{"a", "", "groep 10", ""}, {"b", "", "Groep 2", ""}, {"c", "", "Anna", ""}});
  EXPECT_EQ(sorted[0].name, "Anna");
  EXPECT_EQ(sorted[1].name, "Groep 2");
  // The search ignores case and looks in the name and the detail. It is not trimmed, so the
  // leading space in " juf" prevents a match.
  EXPECT_TRUE(shareMatches({"a", "", "Juf ELS", "ICT"}, "els"));
  EXPECT_TRUE(shareMatches({"a", "", "Juf", "Onderbouw"}, "bouw"));
  EXPECT_FALSE(shareMatches({"a", "", "Juf", ""}, " juf"));

  const std::vector<DocumentData> groups{json(R"({"id": "g1", "naam": "Groep 5"})"), json(R"({"id": "g2"})"),
                                         json(R"({"naam": "zonder id"})")};
  // With false, only groups whose id is among the given ones are listed; with true, the ids do not
  // matter. The record without an id is dropped either way, which leaves two of three below.
  EXPECT_EQ(groupTargets(groups, {"g2"}, false), (std::vector<ShareTarget>{{"g2", "groepen/g2", "g2", ""}}));
  EXPECT_EQ(groupTargets(groups, {}, true).size(), 2u);
}

TEST(ShareSheet, TheSaveWritesTheSharingFieldsByKindAndRole) {
  // The time is passed in, so the record does not depend on the clock.
  const backend::Timestamp now = backend::Timestamp::fromUnixMillis(1'700'000'000'000);
  AssistantItem assistant{ItemKind::assistant, "a1", json(R"({"naam": "Rekenhulp"})")};
  // Three collections stand in one field on purpose: a group, a lesson group and a collection that
  // the save does not know.
  assistant.data["gedeeldMetGroepen"] = refs({"groepen/g1", "lesgroepen/l1", "klassen/k1"}, "db");
  assistant.data["gedeeldMetMedewerkers"] = refs({"medewerkers/m1"});
  assistant.data["gedeeldMetLeerlingen"] = refs({"leerlingen/s1"});
  const std::vector<ShareTarget> groups{{"g1", "groepen/g1", "Groep 5", ""}, {"g2", "groepen/g2", "Groep 6", ""}};
  const std::vector<ShareTarget> colleagues{{"m1", "medewerkers/m1", "Els", ""}, {"m2", "medewerkers/m2", "Piet", ""}};
  // The first flag marks a student, the second the right to share board-wide.
  const ShareUser staff{false, false};
  const ShareUser board{false, true};
  const ShareUser student{true, false};
  ShareChoice unchanged{sharedPaths(assistant.data), false, "Hoi"};
  // Three group paths, one colleague and one student. The unknown collection is still counted here
  // and only dropped when the record is made.
  EXPECT_EQ(unchanged.chosen.size(), 5u);

  // A staff user: staff and groups (the lesson group kept, the unknown
  // collection dropped), the names of the shown chosen rows; the student
  // record the staff user cannot send counts as newly added.
  DocumentData record = shareRecord(assistant, unchanged, groups, colleagues, staff, "db", now);
  EXPECT_EQ(pathsOf(record, "gedeeldMetGroepen"), (std::vector<std::string>{"groepen/g1", "lesgroepen/l1"}));
  EXPECT_EQ(pathsOf(record, "gedeeldMetMedewerkers"), (std::vector<std::string>{"medewerkers/m1"}));
  EXPECT_FALSE(record.contains("gedeeldMetLeerlingen"));
  EXPECT_FALSE(record.contains("isBestuurBreedGedeeldMetMedewerkers"));
  ASSERT_NE(record.at("gedeeldMetNamen").arrayValue(), nullptr);
  // "Groep 5" and "Els". The lesson group is kept as a reference but has no row among the given
  // targets, so there is no name to write for it.
  EXPECT_EQ(record.at("gedeeldMetNamen").arrayValue()->size(), 2u);
  EXPECT_EQ(*record.at("gedeeldMetNamen").arrayValue()->at(0).stringValue(), "Groep 5");
  EXPECT_TRUE(record.contains("gedeeldOp"));
  EXPECT_EQ(*record.at("id").stringValue(), "a1");
  // For an assistant only the id and the sharing fields are sent, not the rest of its data.
  EXPECT_FALSE(record.contains("naam"));

  struct Case {
    const char* name;
    std::set<std::string> chosen;
    bool boardWide;
    ShareUser user;
    bool stamped;
  };
  // The stamp depends on what is added to the item's present sharing, not on any difference. The
  // first case drops three of the five paths and "nobody" drops all, yet neither is stamped; one
  // new colleague or switching on board-wide sharing is enough.
  const Case cases[] = {
      {"nothing new", {"groepen/g1", "medewerkers/m1"}, false, staff, false},
      {"one colleague more", {"groepen/g1", "medewerkers/m1", "medewerkers/m2"}, false, staff, true},
      {"nobody", {}, false, staff, false},
      {"board-wide switched on", {"groepen/g1"}, true, board, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DocumentData sent = shareRecord(assistant, {c.chosen, c.boardWide, ""}, groups, colleagues, c.user, "db", now);
    EXPECT_EQ(sent.contains("gedeeldOp"), c.stamped);
    // The message goes with the moment of sharing, and is written even when empty.
    EXPECT_EQ(sent.contains("gedeeldBericht"), c.stamped);
    if (c.stamped) {
      EXPECT_EQ(*sent.at("gedeeldBericht").stringValue(), "");
    }
    // The field depends on the user's right and not on the choice: without that right it is left
    // out altogether.
    EXPECT_EQ(sent.contains("isBestuurBreedGedeeldMetMedewerkers"), c.user.mayShareBoardWide);
  }
  const DocumentData none = shareRecord(assistant, {}, groups, colleagues, staff, "db", now);
  EXPECT_EQ(pathsOf(none, "gedeeldMetMedewerkers"), std::vector<std::string>{});
  EXPECT_TRUE(none.at("gedeeldMetNamen").arrayValue()->empty());

  // A student sends classmates and groups only.
  const DocumentData fromStudent =
      shareRecord(assistant, {{"leerlingen/s2", "groepen/g2", "medewerkers/m1"}, true, "x"}, groups, colleagues, student, "db", now);
  // The id and the two lists below. The colleague, the names, the message, the stamp and the
  // board-wide flag are all left out, although the choice contains a colleague, a message and
  // board-wide sharing.
  EXPECT_EQ(fromStudent.size(), 3u);
  EXPECT_EQ(pathsOf(fromStudent, "gedeeldMetLeerlingen"), (std::vector<std::string>{"leerlingen/s2"}));
  EXPECT_EQ(pathsOf(fromStudent, "gedeeldMetGroepen"), (std::vector<std::string>{"groepen/g2"}));

  // A lesson: its whole record with new groups and unchanged staff.
  AssistantItem lesson{ItemKind::lesson, "l1", json(R"({"naam": "Breuken", "lesduur": 45})")};
  lesson.data["gedeeldMetMedewerkers"] = refs({"medewerkers/m1"});
  // Board-wide sharing, a message and no colleague are passed on purpose: for a lesson the first
  // two leave no trace, and m1 stays because its staff list is taken from the item and not from
  // the choice.
  const DocumentData lessonRecord = shareRecord(lesson, {{"groepen/g2"}, true, "Hoi"}, groups, colleagues, board, "db", now);
  EXPECT_EQ(*lessonRecord.at("naam").stringValue(), "Breuken");
  EXPECT_EQ(pathsOf(lessonRecord, "gedeeldMetGroepen"), (std::vector<std::string>{"groepen/g2"}));
  EXPECT_EQ(pathsOf(lessonRecord, "gedeeldMetMedewerkers"), (std::vector<std::string>{"medewerkers/m1"}));
  EXPECT_FALSE(lessonRecord.contains("gedeeldOp"));
  EXPECT_FALSE(lessonRecord.contains("isBestuurBreedGedeeldMetMedewerkers"));
}

// Runs the sheet's model against a local backend with a scripted "manageAssistant" function. Calls
// are recorded and can be made to fail through failure_, so a test can follow one sheet from
// loading, through a refused save, to the save that succeeds.
class ShareSheetModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path();
    backend_ = backend::LocalBackend::open(config);
    backend_->auth().signInWithCustomToken(backend_->createCustomToken("u-1"));
    gateway_ = std::make_unique<foundation::FunctionGateway>(*backend_);
    // A call is recorded before failure_ is looked at, so failed calls appear in the list too. The
    // failure travels as an "error" field in an ordinary answer, not as an exception. One student
    // has no id and must not reach the list, and the group is called "5B" to tell it from the
    // session's "Groep 5".
    backend_->localFunctions().registerHandler(
        "manageAssistant", [this](const JSONValue& data, const backend::CallContext&) {
          std::lock_guard lock(mutex_);
          calls_.push_back(data);
          if (!failure_.empty()) return JSONValue::object({{"error", failure_}});
          if (data.string("action") == "recipients") {
            return JSONValue::object({{"students", JSONValue::array({JSONValue::object({{"id", "s1"}, {"name", "Sam"}}),
                                                                     JSONValue::object({{"name", "zonder id"}})})},
                                      {"groups", JSONValue::array({JSONValue::object({{"id", "g1"}, {"name", "5B"}})})}});
          }
          return JSONValue::object({});
        });
  }

  // The same session for every role: school "sch1", own record "m-self", two groups known and
  // membership of g1 only. The roles passed in therefore account for the differences between
  // sheets.
  std::unique_ptr<ShareSheetModel> make(std::vector<std::string> roles, AssistantItem item) {
    ShareSheetModel::Services services;
    services.functions = gateway_.get();
    services.backend = backend_.get();
    services.context.uid = "u-1";
    services.context.tenant.tenant = "school-a";
    services.context.realRoles = std::move(roles);
    services.context.session.schoolID = "sch1";
    services.context.session.profile = DocumentData{{"id", DocumentValue("m-self")}};
    services.context.session.groups = {json(R"({"id": "g1", "naam": "Groep 5"})"), json(R"({"id": "g2", "naam": "Groep 6"})")};
    services.context.session.memberGroupIDs = {"g1"};
    return std::make_unique<ShareSheetModel>(std::move(services), std::move(item));
  }

  // Copies the recorded calls of one action, in the order they came, so loading and saving can be
  // counted separately.
  std::vector<JSONValue> sent(std::string_view action) {
    std::lock_guard lock(mutex_);
    std::vector<JSONValue> out;
    for (const auto& call : calls_)
      if (call.string("action") == action) out.push_back(call);
    return out;
  }

  // Declared first so that it is destroyed last, after the backend that keeps its data in this
  // folder.
  corvane::testing::TempDir dir_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<foundation::FunctionGateway> gateway_;
  std::mutex mutex_;
  std::vector<JSONValue> calls_;
  // While this is not empty, each call is answered with it as the error key that the sheet turns
  // into its message.
  std::string failure_;
};

TEST_F(ShareSheetModelTest, StaffChooseColleaguesOfTheirSchoolAndTheSaveSendsThem) {
  // Used only to learn the name of the staff database, which the school references below must
  // carry.
  foundation::FlamelinkStore store(*backend_, "u-1", "school-a");
  const std::string database = store.database("medewerkers").name();
  // Schools are kept as a list of references, so a colleague belongs to the session's school when
  // "scholen/sch1" is among them.
  const auto staffRecord = [&](const char* name, const char* school) {
    return foundation::RecordFields{
        {"naam", DocumentValue(name)},
        {"alleVestigingen", DocumentValue(DocumentValue::Array{DocumentValue(DocumentReference{database, school})})}};
  };
  // The staff records as the tenant's administrator keeps them.
  backend_->auth().signInWithCustomToken(backend_->createCustomToken("beheer", JSONValue::object({{"admin", true}})));
  foundation::FlamelinkStore administration(*backend_, "beheer", "school-a");
  // The user's own record is at the right school too, so its absence from the list below cannot be
  // explained by the school. Only m4 is left out for being at another one.
  administration.create("medewerkers", "m-self", staffRecord("Ikzelf", "scholen/sch1"));
  administration.create("medewerkers", "m2", staffRecord("Piet 10", "scholen/sch1"));
  administration.create("medewerkers", "m3", staffRecord("piet 2", "scholen/sch1"));
  administration.create("medewerkers", "m4", staffRecord("Anders", "scholen/sch9"));
  // Must come before the sheet is made and loaded, since its context speaks for "u-1".
  backend_->auth().signInWithCustomToken(backend_->createCustomToken("u-1"));
  AssistantItem item{ItemKind::assistant, "a1", json(R"({"naam": "Rekenhulp"})")};
  // A lesson group that will not appear among the sheet's rows, to see whether a save keeps what
  // the user could not see.
  item.data["gedeeldMetGroepen"] = refs({"lesgroepen/l1"});
  auto sheet = make({"medewerker"}, item);
  // Already true before load() is called, so an empty list is not taken for a result.
  EXPECT_TRUE(sheet->loading());
  EXPECT_FALSE(sheet->showsBoardWide());
  EXPECT_TRUE(sheet->showsMessage());
  sheet->load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->loading(); }, 5000));
  // The user's own groups; the school's colleagues without the user, by name.
  ASSERT_EQ(sheet->groups().size(), 1);
  EXPECT_EQ(sheet->groups().at(0).toMap()["name"].toString(), "Groep 5");
  ASSERT_EQ(sheet->people().size(), 2);
  // Number order and no regard for case: "piet 2" comes before "Piet 10".
  EXPECT_EQ(sheet->people().at(0).toMap()["name"].toString(), "piet 2");
  EXPECT_EQ(sheet->people().at(1).toMap()["name"].toString(), "Piet 10");
  // Matches "Piet 10" alone. The search is cleared again so the rest of the test starts from the
  // full list.
  sheet->setSearch("10");
  EXPECT_EQ(sheet->people().size(), 1);
  sheet->setSearch("");
  // For staff the lists come from the session and the staff records, so the backend is not asked
  // for recipients.
  EXPECT_TRUE(sent("recipients").empty());

  // Rows are chosen by path and not by position, so sorting or searching cannot change what is
  // chosen.
  sheet->toggle("medewerkers/m2");
  sheet->toggle("groepen/g1");
  sheet->setMessage("Kijk eens");
  bool done = false;
  QObject::connect(sheet.get(), &ShareSheetModel::done, [&] { done = true; });
  // A failed save keeps the choices and says why.
  failure_ = "ASSISTANTS.OWNERSHIP.ERROR";
  sheet->save();
  // Waits for the end of the attempt and not for done, which a failed save does not send.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->saving(); }, 5000));
  EXPECT_EQ(sheet->error().toStdString(), foundation::L10n::localized("ASSISTANTS.OWNERSHIP.ERROR"));
  EXPECT_FALSE(done);
  EXPECT_TRUE(sheet->choice().chosen.contains("medewerkers/m2"));
  // The second save uses the same sheet and the choices it kept; nothing is toggled again.
  failure_.clear();
  sheet->save();
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  // The failed attempt was recorded as well, so the last entry is the save that succeeded. It is
  // copied into a local because the list is a temporary and the pointers below point into the
  // value.
  const JSONValue save = sent("save").back();
  EXPECT_EQ(save.string("status"), "publish");
  const JSONValue* record = save.member("record");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->string("gedeeldBericht"), "Kijk eens");
  // The moment of sharing travels as plain ISO text.
  ASSERT_NE(record->member("gedeeldOp"), nullptr);
  EXPECT_TRUE(record->member("gedeeldOp")->isString()) << record->member("gedeeldOp")->jsonString();
  const JSONValue* groups = record->member("gedeeldMetGroepen");
  ASSERT_NE(groups, nullptr);
  // The new group and the lesson group that was already shared but had no row. They are in the
  // order of their paths, not of choosing: the lesson group was there first but comes second.
  ASSERT_EQ(groups->arrayValue()->size(), 2u);
  // A reference is sent as an object whose "__ref" holds the path.
  EXPECT_EQ(groups->arrayValue()->at(0).string("__ref"), "groepen/g1");
  EXPECT_EQ(groups->arrayValue()->at(1).string("__ref"), "lesgroepen/l1");
  EXPECT_EQ(record->member("gedeeldMetMedewerkers")->arrayValue()->at(0).string("__ref"), "medewerkers/m2");
}

TEST_F(ShareSheetModelTest, AStudentSharesWithClassmatesTheBackendNames) {
  // The item has no data, so there is no earlier sharing and what is saved comes from this sheet
  // alone.
  auto sheet = make({"leerling"}, {ItemKind::assistant, "a1", {}});
  EXPECT_EQ(sheet->peopleTitle().toStdString(), foundation::L10n::localized("NATIVE.ASSISTANTS.CLASSMATES"));
  EXPECT_FALSE(sheet->showsMessage());
  EXPECT_FALSE(sheet->showsBoardWide());
  sheet->load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->loading(); }, 5000));
  // Unlike staff, a student gets the recipients from the backend, in one call that names the item.
  ASSERT_EQ(sent("recipients").size(), 1u);
  EXPECT_EQ(sent("recipients")[0].string("id"), "a1");
  // The function answered with two students; the one without an id is left out, as it would have
  // no path to share with.
  ASSERT_EQ(sheet->people().size(), 1);
  EXPECT_EQ(sheet->people().at(0).toMap()["path"].toString(), "leerlingen/s1");
  ASSERT_EQ(sheet->groups().size(), 1);
  // The backend's group, not the session's "Groep 5", although both have the id g1.
  EXPECT_EQ(sheet->groups().at(0).toMap()["name"].toString(), "5B");
  sheet->toggle("leerlingen/s1");
  bool done = false;
  QObject::connect(sheet.get(), &ShareSheetModel::done, [&] { done = true; });
  sheet->save();
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  // Kept in a local for as long as record is used, because record points into it.
  const JSONValue saved = sent("save").back();
  const JSONValue* record = saved.member("record");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->string("id"), "a1");
  // No names and no moment of sharing are sent for a student, even though a classmate was newly
  // added.
  EXPECT_EQ(record->member("gedeeldMetNamen"), nullptr);
  EXPECT_EQ(record->member("gedeeldOp"), nullptr);
  // No group was chosen, and the field is sent as an empty list instead of being left out.
  EXPECT_EQ(record->member("gedeeldMetGroepen")->arrayValue()->size(), 0u);
  EXPECT_EQ(record->member("gedeeldMetLeerlingen")->arrayValue()->at(0).string("__ref"), "leerlingen/s1");

  // Recipients that cannot be read: the message, and no one to choose.
  failure_ = "ASSISTANTS.OWNERSHIP.ERROR";
  // Made after failure_ is set, so its first call for recipients is the one that fails.
  auto failed = make({"leerling"}, {ItemKind::lesson, "l1", {}});
  EXPECT_FALSE(failed->showsPeople());
  failed->load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !failed->loading(); }, 5000));
  EXPECT_EQ(failed->error().toStdString(), foundation::L10n::localized("ASSISTANTS.OWNERSHIP.ERROR"));
  // The session still holds two groups, but a student's sheet does not fall back on them when the
  // call fails.
  EXPECT_TRUE(failed->groups().isEmpty());
}

}  // namespace
}  // namespace corvane::assistants
