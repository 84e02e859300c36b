// The library model against the embedded backend, with "manageAssistant"
// scripted in its handler registry: its lists and poll, the account record
// and the preferences kept in it, share codes and deletions.
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include <QSignalSpy>
#include <QTest>

#include "assistants/assistant_backend.h"
#include "assistants/assistants_model.h"
#include "assistants/library_sheet.h"
#include "assistants/tests/assistant_test_support.h"
#include "corvane/backend/document_path.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/foundation/cloud_only_callables.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/temp_dir.h"

#include <QFile>
#include <QUrl>

namespace corvane::assistants {
namespace {

using fixtures::kTenant;
using fixtures::kUid;

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// Expected texts are looked up by key rather than written out, so an expectation survives a change
// of wording.
std::string localized(std::string_view key, const foundation::TextParams& params = {}) {
  return foundation::L10n::localized(key, params);
}

// The scripted handler and the test body share state under two locks: mutex_ for the recorded
// calls, records, failures and convertedId_, gateMutex_ for the held action and its counters. A
// test sets up records and failures, makes a model over the same backend, runs the event loop with
// QTest::qWaitFor until the result arrives, then compares the model with the calls received or
// with the stored account.
class AssistantsLibraryTest : public ::testing::Test {
 protected:
  // The backend is opened on the temporary folder first, because the sign-in, the gateway (which
  // takes a reference to it) and the handler registration all need it.
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path();
    backend_ = backend::LocalBackend::open(config);
    // A plain sign-in without claims. signInAsTeacher() repeats it for the same uid with a staff
    // claim.
    backend_->auth().signInWithCustomToken(backend_->createCustomToken(kUid));
    gateway_ = std::make_unique<foundation::FunctionGateway>(*backend_);
    // One handler serves all actions, chosen by the "action" member. The order inside matters: a
    // call first passes the gate, is then recorded, may then fail as scripted, and gets its normal
    // answer last.
    backend_->localFunctions().registerHandler(
        "manageAssistant", [this](const JSONValue& data, const backend::CallContext&) {
          {
            // A held action waits here until the test lets it go.
            std::unique_lock gate(gateMutex_);
            // Decided once, before the wait, so a call remembers that it was held even after the
            // test has reset heldAction_.
            const bool held = heldAction_ && data.string("action") == heldAction_;
            // Goes on when nothing is held any more, when another action is held, or while fewer
            // than heldAfter_ calls have passed. With heldAfter_ = 2 the first two calls see 0 and
            // 1 and pass; the third sees 2 and waits for the reset. With 0 the first call waits
            // already.
            gateChanged_.wait(gate, [&] { return !heldAction_ || !held || heldPassed_ < heldAfter_; });
            // A call let go by the reset finds heldAction_ empty and is not counted as one of
            // those that passed the gate.
            if (held && heldAction_) ++heldPassed_;
          }
          // Taken after the gate's lock is released, so a waiting call does not block serve(),
          // fail() or calls(). It also means that a held call is missing from calls_ until it is
          // let go.
          std::lock_guard lock(mutex_);
          // Recorded before the failure is looked up, so refused calls count too: the copy test
          // expects one more "save" also for the row that fails.
          calls_.push_back(data);
          const std::string action = data.string("action").value_or("");
          if (const auto failure = failures_.find(action); failure != failures_.end()) {
            // An error the backend cannot name for the user.
            if (failure->second == "throw") throw std::runtime_error("de server viel om");
            // What the embedded backend answers: not served here.
            if (failure->second == "cloud") throw foundation::cloudOnlyError("manageAssistant");
            // Any other scripted text is a normal answer with an "error" member, not an exception,
            // so the model has to look for it in the result.
            return JSONValue::object({{"error", failure->second}});
          }
          if (action == "read-list") {
            // The published list, the user's records in review, or all.
            const auto* constraints = data.member("constraints");
            // The first constraint's value is taken as the status. Without constraints it stays
            // empty and all records match. The further constraints, such as the user's id, are not
            // applied here, so tests check them in the recorded call instead.
            std::string status;
            if (constraints != nullptr && constraints->arrayValue() != nullptr && !constraints->arrayValue()->empty()) {
              status = constraints->arrayValue()->front().string("value").value_or("");
            }
            JSONValue::Array records;
            for (const auto& record : records_) {
              const std::string recordStatus = record.second;
              if (status.empty() || status == recordStatus) records.push_back(record.first);
            }
            return JSONValue::object({{"records", JSONValue(records)}});
          }
          if (action == "creation-capabilities") {
            return JSONValue::object({{"canCreate", true}, {"canCreateWithAi", true}});
          }
          if (action == "convert-to-workflow") {
            // An empty convertedId_ plays a backend that answers without an error but also without
            // the new id.
            if (convertedId_.empty()) return JSONValue::object({});
            return JSONValue::object({{"id", convertedId_}});
          }
          if (action == "delete") {
            const std::string id = data.string("id").value_or("");
            // Removing the record here is what makes the next "read-list" come back without it. An
            // unknown id removes nothing and is still answered as a success.
            std::erase_if(records_, [&](const auto& r) { return r.first.string("id") == id; });
            return JSONValue::object({});
          }
          // Actions without a script, such as "save", "redeem" and "preset", succeed with an empty
          // object. Nothing is stored, so a copied assistant does not turn up in a later list.
          return JSONValue::object({});
        });
  }

  // The models made here share backend_, gateway_, polls_ and opened_, so two models in one test
  // see the same records and add to the same list of polls. The model gets raw pointers to the
  // backend, the gateway and the preferences, which therefore have to outlive it.
  std::unique_ptr<AssistantsModel> makeModel(std::vector<std::string> roles = {"medewerker"}, bool teacher = false,
                                             foundation::SettingsStore* preferences = nullptr) {
    app::session::SignedInContext context;
    context.uid = kUid;
    context.tenant.tenant = kTenant;
    context.realRoles = std::move(roles);
    // The profile is filled for a teacher alone; the roles do not say it. A model with the role
    // "medewerker" but without "isDocent" is expected to have no lessons tab.
    if (teacher) context.session.profile = DocumentData{{"isDocent", DocumentValue(true)}};
    AssistantsModel::Services services;
    services.backend = backend_.get();
    services.functions = gateway_.get();
    // The clock is read from now_ at the time of the call, so share codes are worked out for a
    // fixed hour.
    services.now = [this] { return now_; };
    services.timeZone = "UTC";
    services.language = [] { return std::string("nl"); };
    // The model's next poll is kept rather than timed. A test runs it by hand, so no reload
    // happens behind its back and the size of polls_ tells how many rounds were scheduled.
    services.schedulePoll = [this](std::function<void()> next) { polls_.push_back(std::move(next)); };
    // Addresses are noted and not opened, so a test can compare them and no browser starts.
    services.openURL = [this](const std::string& url) { opened_.push_back(url); };
    services.preferences = preferences;
    return std::make_unique<AssistantsModel>(std::move(context), services);
  }

  // The answer of an action becomes that error; none clears them all.
  void fail(const std::string& action, const std::string& error) {
    std::lock_guard lock(mutex_);
    // An empty action clears the whole script, so fail({}, {}) and fail("", "") both bring the
    // normal answers back.
    if (action.empty()) {
      failures_.clear();
    } else {
      // A second failure for the same action replaces the first. It holds for all later calls of
      // that action until it is cleared.
      failures_[action] = error;
    }
  }

  // Adds a record to what "read-list" answers. The model is not told: a record served after the
  // start shows up with the next poll or reload. The status decides whether it comes with the
  // published list or with the list in review.
  void serve(const char* record, const char* status = "publish") {
    std::lock_guard lock(mutex_);
    records_.emplace_back(JSONValue::parse(record), status);
  }

  // Returns copies made under the lock, in the order of arrival, so the test can go through them
  // while the handler still records new calls.
  std::vector<JSONValue> calls(std::string_view action) {
    std::lock_guard lock(mutex_);
    std::vector<JSONValue> out;
    for (const auto& call : calls_) {
      if (call.string("action") == action) out.push_back(call);
    }
    return out;
  }

  foundation::FlamelinkStore store() { return foundation::FlamelinkStore(*backend_, kUid, kTenant); }
  // The user as a teacher, with the claim the backend's rules know staff by.
  void signInAsTeacher() {
    // The uid stays kUid, so the account record and the tenant are those of the other tests and
    // just the claim is new.
    backend_->auth().signInWithCustomToken(backend_->createCustomToken(kUid, JSONValue::object({{"medewerker", true}})));
  }

  // Reads the record from the store and not from the model. Tests use the difference: the model
  // shows a change at once, while this shows when it has been saved. It is empty as long as the
  // user has no record.
  std::optional<DocumentData> storedAccount() {
    const auto snapshot = store().database("accounts").get(backend::DocumentPath::fromSegments({"accounts", kUid}));
    if (!snapshot.exists()) return std::nullopt;
    return *snapshot.data;
  }

  // A missing field and one that is not a list both give an empty result.
  static std::vector<std::string> texts(const DocumentData& data, const std::string& field) {
    std::vector<std::string> out;
    const auto it = data.find(field);
    if (it == data.end() || it->second.arrayValue() == nullptr) return out;
    // An element that is not a string becomes "?", so it shows up in a failed comparison instead
    // of being dropped.
    for (const auto& v : *it->second.arrayValue()) out.push_back(v.stringValue() != nullptr ? *v.stringValue() : "?");
    return out;
  }

  // Turns the items into texts such as "assistant:a1", so that one comparison checks kind, id and
  // order together.
  static std::vector<std::string> keys(const std::vector<AssistantItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(selectionKey(item));
    return out;
  }

  // Starts the model and waits for its first reload.
  void startLoaded(AssistantsModel& model) {
    // A failed assertion in here leaves this helper but not the test, which is why callers wrap it
    // in ASSERT_NO_FATAL_FAILURE. loaded() also becomes true after a reload that failed, so it
    // does not prove that there are items.
    model.startListening();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.loaded(); }, 10000));
  }

  // Declared before the backend and so destroyed after it: the data folder is still there while
  // the backend is taken down. In the same way the gateway goes before the backend it refers to.
  corvane::testing::TempDir dir_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<foundation::FunctionGateway> gateway_;
  // Guards calls_, records_, failures_ and convertedId_. The worksheet tests also use it for the
  // answers and calls of their own handler.
  std::mutex mutex_;
  std::vector<JSONValue> calls_;
  // The record as the backend sends it, with the status that "read-list" filters on. The status
  // here is separate from a status inside the record's own "_fl_meta_".
  std::vector<std::pair<JSONValue, std::string>> records_;
  // The scripted failure by action. "throw" and "cloud" are special words that raise an exception;
  // other texts are sent back as the error.
  std::map<std::string, std::string> failures_;
  std::string convertedId_ = "wf-nieuw";
  // Separate from mutex_, so that a handler waiting at the gate keeps no one from the records and
  // the call log.
  std::mutex gateMutex_;
  // A test that resets heldAction_ has to notify this as well, or the waiting handler does not
  // look at the condition again.
  std::condition_variable gateChanged_;
  // Empty means that nothing is held. Set and reset it under gateMutex_, since the handler reads
  // it there.
  std::optional<std::string> heldAction_;
  // How many calls of the held action go through before it holds.
  std::size_t heldAfter_ = 0;
  // Counts from the moment an action is held; calls made before that are not in it. No test sets
  // it back, as googletest makes a new fixture object for each test.
  std::size_t heldPassed_ = 0;
  std::vector<std::string> opened_;
  // The polls the model asked for, oldest first. back() is the pending one, and earlier entries
  // stay in the list after they have run.
  std::vector<std::function<void()>> polls_;
  // Twenty past the hour, in the middle of a clock hour: one hour earlier falls in another hour
  // and gives another share code.
  std::chrono::system_clock::time_point now_ =
      std::chrono::sys_days{std::chrono::year{2026} / 3 / 9} + std::chrono::hours{10} + std::chrono::minutes{20};
};

// Published and review records are sorted by type and status. Published assistants and those in
// review go to separate lists, while workflows of both statuses share one. The two "systeem-"
// records are served as published but expected in none of the lists.
TEST_F(AssistantsLibraryTest, ListsPublishedDraftsAndWorkflowsAndPollsUntilStopped) {
  serve(R"({"id": "a1", "naam": "Rekenhulp"})");
  serve(R"({"id": "w1", "naam": "Verslag", "type": "workflow"})");
  serve(R"({"id": "systeem-x", "type": "workflow"})");
  serve(R"({"id": "systeem-y"})");
  serve(R"({"id": "d1", "naam": "Concept"})", "review");
  serve(R"({"id": "w2", "naam": "Eigen flow", "type": "workflow"})", "review");
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(startLoaded(*model));
  EXPECT_EQ(keys(model->assistants()), (std::vector<std::string>{"assistant:a1"}));
  EXPECT_EQ(keys(model->drafts()), (std::vector<std::string>{"assistant:d1"}));
  // The published workflow comes before the one in review, which is the order of the two reads.
  EXPECT_EQ(keys(model->workflows()), (std::vector<std::string>{"workflow:w1", "workflow:w2"}));
  EXPECT_TRUE(model->error().isEmpty());
  // The reads as the backend gets them: published, then the user's own in review.
  const auto reads = calls("read-list");
  // One reload is two reads. The constraint at index 0 is the status the handler answers by; the
  // one at index 1 differs: the creation date in the first read, the user's id in the second.
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[1].member("constraints")->arrayValue()->at(1).string("value"), kUid);
  EXPECT_EQ(reads[0].member("constraints")->arrayValue()->at(1).string("field"), "_fl_meta_.createdDate");
  // What the user may create comes from a call of its own, "creation-capabilities", so a loaded
  // list does not mean that it has arrived and it needs its own wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->canCreate() && model->canCreateWithAi(); }, 5000));

  // The next poll reloads what changed.
  ASSERT_EQ(polls_.size(), 1u);
  serve(R"({"id": "a2", "naam": "Taalhulp"})");
  // Copied out so that the call does not depend on an element of polls_, which grows again when
  // the reload it starts has ended.
  const auto next = polls_.back();
  next();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->assistants().size() == 2; }, 5000));
  ASSERT_EQ(polls_.size(), 2u);

  // Stopped, a pending poll does nothing; stopping twice is harmless.
  model->stopListening();
  model->stopListening();
  const std::size_t before = calls("read-list").size();
  polls_.back()();
  // That nothing happens cannot be waited for with a condition, so the event loop runs briefly to
  // give an unwanted reload the chance to reach the handler.
  QTest::qWait(50);
  EXPECT_EQ(calls("read-list").size(), before);
  // The stopped model has not scheduled a further poll either, so the chain ends here.
  EXPECT_EQ(polls_.size(), 2u);
}

// A chat started from an item runs on the item's own model; without one
// on the window's default at the start, and a chat that exists keeps its.
TEST_F(AssistantsLibraryTest, AStartedChatNamesTheModelItRunsOn) {
  auto model = makeModel();
  StartPlace place;
  // Differs from the models the items name, so the expected value shows where the model was taken
  // from.
  place.defaultModel = "qwen3:8b";
  struct Case {
    const char* name;
    LibraryItem item;
    std::string model;
  };
  const Case cases[] = {
      {"own model", {ItemKind::assistant, "a-own", {{"naam", DocumentValue("Rekenhulp")}, {"model", DocumentValue("gpt-5-mini")}}},
       "gpt-5-mini"},
      {"no model", {ItemKind::assistant, "a-none", {{"naam", DocumentValue("Taalhulp")}}}, "qwen3:8b"},
      {"a role's model", {ItemKind::role, "r-own", {{"naam", DocumentValue("Mentor")}, {"model", DocumentValue("claude-x")}}},
       "claude-x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting gives its result directly, without a wait, and needs no loaded library: the item is
    // passed whole and the model was not even started.
    const auto started = model->startItem(c.item, place, false);
    ASSERT_TRUE(started.error.empty()) << started.error;
    ASSERT_FALSE(started.chatId.empty());
    EXPECT_EQ(started.model, c.model);
    // Started again later with another default: the stored chat's model.
    StartPlace later = place;
    // A default that none of the cases expects, so a stored chat that took over the new default
    // would be noticed.
    later.defaultModel = "llama3";
    const auto again = model->startItem(c.item, later, false);
    // The second start may also make a new chat. The rule that the model is kept is about the same
    // chat, so it is checked just when the ids are equal.
    if (again.chatId == started.chatId) {
      EXPECT_EQ(again.model, c.model);
    }
  }
}

TEST_F(AssistantsLibraryTest, AFailedFirstReloadShowsItsErrorALaterOneKeepsTheLists) {
  // Scripted before the start, so that the very first reload meets it.
  fail("read-list", "ASSISTANTS.OWNERSHIP.ERROR");
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(startLoaded(*model));
  EXPECT_EQ(model->error().toStdString(), localized("ASSISTANTS.OWNERSHIP.ERROR"));
  fail({}, {});
  serve(R"({"id": "a1", "naam": "Rekenhulp"})");
  // There is a poll to run although the first reload failed: a failure does not break the chain of
  // polls.
  polls_.back()();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->assistants().size() == 1; }, 5000));
  EXPECT_TRUE(model->error().isEmpty());
  fail("read-list", "ASSISTANTS.OWNERSHIP.ERROR");
  polls_.back()();
  // The failed reload changes neither the list nor the error, so there is nothing visible to wait
  // for. The third scheduled poll marks its end: one after the first load, one after the good
  // reload, one after this.
  ASSERT_TRUE(QTest::qWaitFor([&] { return polls_.size() == 3; }, 5000));
  EXPECT_EQ(model->assistants().size(), 1u);
  EXPECT_TRUE(model->error().isEmpty());
}

// The account record is written before the model starts. Its second role has an empty id and is
// expected to be left out of roles(), and "zz" in the stored order belongs to no item, to see
// whether unknown ids survive a new order.
TEST_F(AssistantsLibraryTest, TheAccountRecordGivesRolesAndKeepsFavouritesAndOrder) {
  serve(R"({"id": "a1", "naam": "Alfa"})");
  serve(R"({"id": "b1", "naam": "Bravo"})");
  serve(R"({"id": "c1", "naam": "Charlie"})");
  store().create("accounts", kUid,
                 {{"rollen", DocumentValue(DocumentValue::Array{
                                 DocumentValue(DocumentData{{"id", DocumentValue(std::string("r1"))},
                                                            {"naam", DocumentValue(std::string("Mentor"))}}),
                                 DocumentValue(DocumentData{{"id", DocumentValue(std::string(""))}})})},
                  {"assistentVolgordeIds", DocumentValue(DocumentValue::Array{DocumentValue(std::string("zz"))})},
                  {"naam", DocumentValue(std::string("Juf Ans"))}});
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(startLoaded(*model));
  // The roles come from the account record and not from "read-list", so they may arrive at another
  // moment than the lists.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->roles().size() == 1; }, 5000));
  EXPECT_EQ(selectionKey(model->roles().front()), "role:r1");
  const auto names = [&] {
    std::vector<std::string> out;
    for (const auto& row : model->rows("assistants", "all", "")) out.push_back(row.toMap()["key"].toString().toStdString());
    return out;
  };
  // An order that names just an unknown id moves nothing: the assistants come first and the role
  // after them.
  EXPECT_EQ(names(), (std::vector<std::string>{"assistant:a1", "assistant:b1", "assistant:c1", "role:r1"}));

  // A favourite shows first at once and is stored.
  model->toggleFavorite("assistant:c1");
  // Checked without a wait, since the model has to show the change before it is stored. The wait
  // that follows is for the store.
  EXPECT_EQ(names().front(), "assistant:c1");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto stored = storedAccount();
    return stored && texts(*stored, "favorietAssistentIds") == std::vector<std::string>{"c1"};
  }, 5000));
  // Dragging Bravo above Alfa: the shown order first, the stored rest after it.
  model->moveRow("assistants", 2, 1);
  // With the favourite on top the rows were c1, a1, b1, r1. Moving index 2 to index 1 puts b1
  // before a1 and leaves the other two in place.
  EXPECT_EQ(names(), (std::vector<std::string>{"assistant:c1", "assistant:b1", "assistant:a1", "role:r1"}));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto stored = storedAccount();
    // The stored ids have no kind in front. The four shown rows come first, role included, then
    // "zz", which no row shows and which a plain overwrite would have lost.
    return stored && texts(*stored, "assistentVolgordeIds") == std::vector<std::string>{"c1", "b1", "a1", "r1", "zz"};
  }, 5000));
  // The record's other fields are kept.
  EXPECT_EQ(*storedAccount()->at("naam").stringValue(), "Juf Ans");
  // A new model (the next start) reads them back.
  auto again = makeModel();
  ASSERT_NO_FATAL_FAILURE(startLoaded(*again));
  ASSERT_TRUE(QTest::qWaitFor([&] { return again->roles().size() == 1; }, 5000));
  // assistants() keeps the order of the records, so its last one is c1, the favourite. The user's
  // own order shows in rows(), which the next line looks at.
  EXPECT_TRUE(isFavorite(again->account(), again->assistants().back()));
  EXPECT_EQ(again->rows("assistants", "all", "").at(1).toMap()["key"].toString(), "assistant:b1");

  // Hiding shows its notice at once; restoring brings the item back.
  again->hide("assistant:a1");
  EXPECT_EQ(again->notice().toStdString(), localized("SHARED.ASSISTANTS.MESSAGES.ASSISTANT_REMOVED"));
  // Four rows less the hidden one. restoreHidden() takes no key and brings the count back to four.
  EXPECT_EQ(again->rows("assistants", "all", "").size(), 3);
  again->restoreHidden();
  EXPECT_EQ(again->rows("assistants", "all", "").size(), 4);
}

TEST_F(AssistantsLibraryTest, TheDetailPaneIsAsWideAsTheStoredPreferenceSays) {
  // Declared before the model, which keeps a pointer to it and so has to be destroyed first.
  foundation::SettingsStore preferences(dir_.path() / "preferences.json");
  auto model = makeModel({"medewerker"}, false, &preferences);
  EXPECT_DOUBLE_EQ(model->detailWidth(), 380.0);
  struct Case {
    JSONValue stored;
    double width;
  };
  // Just a positive number is used as the width. A text, a negative number and zero fall back to
  // 380. The same model is asked again after each change, so the width follows the preference
  // without a restart.
  for (const Case& c : {Case{JSONValue(440.0), 440.0}, Case{JSONValue("breed"), 380.0}, Case{JSONValue(-5.0), 380.0},
                        Case{JSONValue(0.0), 380.0}}) {
    preferences.set("native.assistants.detailWidth", c.stored);
    EXPECT_DOUBLE_EQ(model->detailWidth(), c.width) << c.stored.jsonString();
  }
  EXPECT_DOUBLE_EQ(makeModel()->detailWidth(), 380.0);  // no preferences at all
}

TEST_F(AssistantsLibraryTest, AShareCodeOfThisHourIsRedeemedAndOthersAreRefused) {
  serve(R"({"id": "a1", "naam": "Rekenhulp"})");
  serve(R"({"id": "a2"})");
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(startLoaded(*model));
  // Builds the code from the id and the clock hour in UTC, the zone the model is given as well.
  // With another zone on one side the hours could differ and no code would match.
  const auto codeAt = [](const std::string& id, std::chrono::system_clock::time_point at) {
    return QString::fromStdString(assistantShareCode(id, clockHourOf(at, "UTC")));
  };
  struct Case {
    const char* name;
    QString entered;
    std::string error;
    std::string redeemedName;
    // Whether the backend is expected to be asked at all: a code of the wrong length is refused
    // before any call, while one that is merely unknown needs the list to find that out.
    bool calls;
  };
  // The code of an hour ago is built for 9:20 and does not match the hour of 10:20. In "ab-c.d!e"
  // the punctuation does not count, which leaves the five characters abcde, one short of a code.
  const Case cases[] = {
      {"this hour, blanks and capitals", "  " + codeAt("a1", now_).toUpper() + "\n", "", "Rekenhulp", true},
      {"a record without a name", codeAt("a2", now_), "", "a2", true},
      {"the previous hour", codeAt("a1", now_ - std::chrono::hours{1}),
       localized("SHARED.ASSISTANT_SHARE.ERROR_CODE_NOT_FOUND"), "", true},
      {"five characters", "abcde", localized("SHARED.ASSISTANT_SHARE.ERROR_INVALID_CODE"), "", false},
      {"five and punctuation", "ab-c.d!e", localized("SHARED.ASSISTANT_SHARE.ERROR_INVALID_CODE"), "", false},
      // As the code field keeps it: separators go, a seventh character is dropped.
      {"a dash, a blank and a seventh character",
       codeAt("a1", now_).left(3) + "- " + codeAt("a1", now_).mid(3).toUpper() + "z", "", "Rekenhulp", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The model is the same for all rows, so what the previous row left behind has to be cleared
    // or it could pass for this row's result.
    model->clearCodeError();
    model->clearNotice();
    QString redeemed;
    // The slot writes to a variable of this round of the loop, so the connection is cut before the
    // round ends.
    const auto connection =
        QObject::connect(model.get(), &AssistantsModel::redeemed, [&](const QString& name) { redeemed = name; });
    const std::size_t listsBefore = calls("read-list").size();
    const std::size_t redeemsBefore = calls("redeem").size();
    model->redeemShareCode(c.entered);
    // A refused code does not make the model busy, and its error is there at once, so there is
    // nothing to wait for.
    if (c.calls) {
      EXPECT_TRUE(model->busy());
      ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy(); }, 5000));
    }
    QObject::disconnect(connection);
    EXPECT_EQ(model->codeError().toStdString(), c.error);
    EXPECT_EQ(redeemed.toStdString(), c.redeemedName);
    if (!c.calls) {
      EXPECT_EQ(calls("read-list").size(), listsBefore);
    }
    if (c.redeemedName.empty()) {
      // A code that matches no record stops after the list has been read; the redeem action is not
      // called with it.
      EXPECT_EQ(calls("redeem").size(), redeemsBefore);
      continue;
    }
    const auto redeem = calls("redeem").back();
    // What is sent is the cleaned code, in lower case and without blanks or separators, whatever
    // the user typed. The record without a name is recognised here by its id, which takes the
    // name's place.
    EXPECT_EQ(redeem.string("code"), codeAt(c.redeemedName == "a2" ? "a2" : "a1", now_).toStdString());
    EXPECT_EQ(redeem.string("timeZone"), "UTC");
    EXPECT_EQ(model->notice().toStdString(), localized("SHARED.ASSISTANT_SHARE.SUCCESS", {{"name", c.redeemedName}}));
  }
  // A failing redeem call: a message of the backend is shown as it is; in
  // place of the generic text, the share code's own names the error.
  fail("redeem", "ASSISTANTS.OWNERSHIP.ERROR");
  model->clearCodeError();
  model->redeemShareCode(codeAt("a1", now_));
  // The error was cleared before, so waiting until it is filled and the model is idle makes sure
  // that the text belongs to this call.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy() && !model->codeError().isEmpty(); }, 5000));
  EXPECT_EQ(model->codeError().toStdString(), localized("ASSISTANTS.OWNERSHIP.ERROR"));
  fail("redeem", "throw");
  model->clearCodeError();
  model->redeemShareCode(codeAt("a1", now_));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy() && !model->codeError().isEmpty(); }, 5000));
  // The text of the inner error is not fixed, so "@" marks its place in the sentence and just the
  // part in front of it is compared.
  const std::string general = localized("SHARED.ASSISTANT_SHARE.ERROR_GENERAL", {{"error", "@"}});
  const std::string shown = model->codeError().toStdString();
  EXPECT_NE(shown, localized("ERRORS.GENERIC"));
  EXPECT_EQ(shown.substr(0, general.find('@')), general.substr(0, general.find('@'))) << shown;
}

TEST_F(AssistantsLibraryTest, DeletionsByKindReloadAndAFailedOneLeavesTheListWithItsError) {
  serve(R"({"id": "a1", "naam": "Rekenhulp"})");
  serve(R"({"id": "w1", "naam": "Verslag", "type": "workflow"})");
  // The middle role has no id. It is not shown, so roles() has two, but it has to stay in the
  // record when another role is deleted.
  store().create("accounts", kUid,
                 {{"rollen", DocumentValue(DocumentValue::Array{
                                 DocumentValue(DocumentData{{"id", DocumentValue(std::string("r1"))}}),
                                 DocumentValue(DocumentData{{"naam", DocumentValue(std::string("zonder id"))}}),
                                 DocumentValue(DocumentData{{"id", DocumentValue(std::string("r2"))}})})}});
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(startLoaded(*model));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->roles().size() == 2; }, 5000));

  // A failed delete: the friendly message, no notice, the list unchanged.
  fail("delete", "ASSISTANTS.OWNERSHIP.ERROR");
  // Starts as true, so the check for false proves that the signal came and said so.
  bool finished = true;
  QObject::connect(model.get(), &AssistantsModel::actionFinished, [&](bool ok) { finished = ok; });
  model->deleteItem("assistant:a1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy(); }, 5000));
  EXPECT_FALSE(finished);
  EXPECT_EQ(model->error().toStdString(), localized("ASSISTANTS.OWNERSHIP.ERROR"));
  EXPECT_TRUE(model->notice().isEmpty());
  EXPECT_EQ(keys(model->assistants()), (std::vector<std::string>{"assistant:a1"}));

  struct Case {
    const char* key;
    const char* notice;
  };
  // The three kinds take different ways: the assistant and the workflow are deleted through the
  // backend's function, the role by changing the account record. Each has its own notice.
  const Case cases[] = {{"assistant:a1", "ASSISTANTS.MESSAGES.ASSISTANT_DELETED"},
                        {"workflow:w1", "SHARED.WORKFLOW.DELETED"},
                        {"role:r1", "ASSISTANTS.PERSONAL_ASSISTANT_DELETED"}};
  fail({}, {});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // deleteItem is called on the same model each time, so the error of the failed attempt is
    // cleared before the check that there is none.
    model->clearError();
    model->deleteItem(c.key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy(); }, 5000));
    EXPECT_TRUE(finished);
    EXPECT_TRUE(model->error().isEmpty()) << model->error().toStdString();
    EXPECT_EQ(model->notice().toStdString(), localized(c.notice));
  }
  // The role was deleted last, yet the last "delete" the backend received is for the workflow: the
  // role's deletion did not go through that action.
  EXPECT_EQ(calls("delete").back().string("id"), "w1");
  EXPECT_TRUE(model->assistants().empty());
  EXPECT_TRUE(model->workflows().empty());
  // The other roles stay in their order, the map without an id too.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->roles().size() == 1; }, 5000));
  const auto stored = storedAccount();
  ASSERT_TRUE(stored);
  const auto& roles = *stored->at("rollen").arrayValue();
  // Of three stored roles two are left: the one without an id at index 0 and r2 at index 1.
  // roles() counts one, because it leaves out the role without an id.
  ASSERT_EQ(roles.size(), 2u);
  EXPECT_EQ(*roles[1].mapValue()->at("id").stringValue(), "r2");
}

// Where the backend does not serve the library's function (the embedded
// backend), the entries that go through it stay in the menu unavailable,
// with the reason the screen shows, and the shortcut makes nothing; what
// lives in the account (a personal assistant, a collection) stays
// available. Served again, every entry is available again.
TEST_F(AssistantsLibraryTest, TheCreateMenuOffersOnlyWhatTheBackendServes) {
  auto staff = makeModel({"medewerker"});
  ASSERT_NO_FATAL_FAILURE(startLoaded(*staff));
  // The user is first allowed to create, so the entries that become unavailable later do so
  // because of the backend and not for lack of permission.
  ASSERT_TRUE(QTest::qWaitFor([&] { return staff->canCreate(); }, 5000));
  // With "cloud" the handler throws the error for functions that need the cloud backend. One such
  // list read is enough for the model to set its cloud notice.
  fail("read-list", "cloud");
  staff->reload();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !staff->cloudNotice().isEmpty(); }, 5000));
  const std::string needsCloud = localized(foundation::kNeedsCloudBackendKey);
  EXPECT_EQ(staff->cloudNotice().toStdString(), needsCloud);
  // Maps the id of an entry to whether it can be chosen. Separators are left out, and the map
  // sorts its keys, so the order of the menu is not checked here.
  const auto availability = [](const QVariantList& entries) {
    std::map<std::string, bool> out;
    for (const auto& e : entries) {
      if (!e.toMap()["separator"].toBool()) out[e.toMap()["id"].toString().toStdString()] = e.toMap()["enabled"].toBool();
    }
    return out;
  };
  const QVariantList assistants = staff->createEntries("assistants");
  EXPECT_EQ(availability(assistants), (std::map<std::string, bool>{{"editor", false}, {"assistent-maken", false},
                                                                   {"role", true}, {"code", false}, {"collection", true}}));
  for (const auto& e : assistants) {
    const QVariantMap entry = e.toMap();
    if (!entry["separator"].toBool()) {
      // The reason stands with the unavailable entries; an available one has an empty help text.
      EXPECT_EQ(entry["help"].toString().toStdString(), entry["enabled"].toBool() ? "" : needsCloud)
          << entry["id"].toString().toStdString();
    }
  }
  // No templates submenu, nothing to choose on the workflows tab.
  const QVariantList templates{QVariantMap{{"id", "lesplan"}, {"label", "Lesplan"}, {"description", "Een plan"}}};
  EXPECT_EQ(availability(staff->createEntries("workflows", templates)),
            (std::map<std::string, bool>{{"ai-workflow", false}, {"blank-workflow", false}, {"les-assistent", false},
                                         {"deep-research", false}}));
  EXPECT_EQ(staff->newItemShortcutEntry("assistants"), "");
  EXPECT_EQ(staff->newItemShortcutEntry("workflows"), "");

  fail("", "");
  staff->reload();
  // The notice goes away by itself with a reload that succeeds; nothing else has to reset it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return staff->cloudNotice().isEmpty(); }, 5000));
  for (const auto& [id, enabled] : availability(staff->createEntries("assistants"))) EXPECT_TRUE(enabled) << id;
  EXPECT_EQ(staff->newItemShortcutEntry("assistants"), "editor");
}

// The embedded backend keeps the library but no presets: a preset started
// there says it needs the organisation's cloud backend (not that something
// went wrong), and from then on the presets stand in the menu unavailable
// with that reason, while a blank workflow can still be made.
TEST_F(AssistantsLibraryTest, APresetTheBackendDoesNotKeepSaysItNeedsTheCloud) {
  auto staff = makeModel({"medewerker"});
  ASSERT_NO_FATAL_FAILURE(startLoaded(*staff));
  ASSERT_TRUE(QTest::qWaitFor([&] { return staff->canCreate(); }, 5000));
  const std::string needsCloud = localized(foundation::kNeedsCloudBackendKey);
  // Just the preset action fails; the lists are still served. That is why the blank workflow has
  // to remain available.
  fail("preset", "cloud");
  staff->startPreset("deep-research");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !staff->starting() && !staff->error().isEmpty(); }, 5000));
  EXPECT_EQ(staff->error().toStdString(), needsCloud);
  // By id, as the order does not matter here and two entries are looked up by name.
  std::map<std::string, QVariantMap> entries;
  for (const auto& e : staff->createEntries("workflows")) entries[e.toMap()["id"].toString().toStdString()] = e.toMap();
  for (const char* preset : {"les-assistent", "deep-research"}) {
    EXPECT_FALSE(entries[preset]["enabled"].toBool()) << preset;
    EXPECT_EQ(entries[preset]["help"].toString().toStdString(), needsCloud) << preset;
  }
  EXPECT_TRUE(entries["blank-workflow"]["enabled"].toBool());
  // Any other failure keeps the preset's own text.
  auto other = makeModel({"medewerker"});
  // A second model, because the first has already learned that presets are not served and would
  // keep them unavailable.
  ASSERT_NO_FATAL_FAILURE(startLoaded(*other));
  fail("preset", "throw");
  other->startPreset("deep-research");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !other->starting() && !other->error().isEmpty(); }, 5000));
  EXPECT_EQ(other->error().toStdString(), localized("SHARED.WORKFLOW.PRESET_START_ERROR"));
}

TEST_F(AssistantsLibraryTest, TheCreateMenuFollowsTheTabTheRolesAndTheCapabilities) {
  // Two models over the same backend with the same answers, so the differences between their menus
  // come from the roles.
  auto staff = makeModel({"medewerker"});
  auto student = makeModel({"leerling"});
  ASSERT_NO_FATAL_FAILURE(startLoaded(*staff));
  ASSERT_NO_FATAL_FAILURE(startLoaded(*student));
  ASSERT_TRUE(QTest::qWaitFor([&] { return staff->canCreate() && student->canCreate(); }, 5000));
  // Keeps the order and writes a separator as "-", so that a misplaced, doubled or leftover
  // separator fails the comparison.
  const auto ids = [](const QVariantList& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.toMap()["separator"].toBool() ? "-" : e.toMap()["id"].toString().toStdString());
    return out;
  };
  // Ctrl+Shift+N: a new assistant, a blank workflow for staff; nothing on
  // the lessons tab or where the menu lacks the entry.
  EXPECT_EQ(staff->newItemShortcutEntry("assistants"), "editor");
  EXPECT_EQ(staff->newItemShortcutEntry("workflows"), "blank-workflow");
  EXPECT_EQ(student->newItemShortcutEntry("workflows"), "");
  EXPECT_EQ(staff->newItemShortcutEntry("lessons"), "editor");  // not offered: the assistants tab
  EXPECT_EQ(ids(staff->createEntries("assistants")),
            (std::vector<std::string>{"editor", "assistent-maken", "role", "code", "-", "collection"}));
  // The student's menu lacks "role" but keeps the separator before the collection.
  EXPECT_EQ(ids(student->createEntries("assistants")),
            (std::vector<std::string>{"editor", "assistent-maken", "code", "-", "collection"}));
  EXPECT_EQ(ids(staff->createEntries("workflows")),
            (std::vector<std::string>{"ai-workflow", "blank-workflow", "-", "les-assistent", "deep-research"}));
  // With just the presets left there is no group above them, so no separator is expected either.
  EXPECT_EQ(ids(student->createEntries("workflows")), (std::vector<std::string>{"les-assistent", "deep-research"}));
  // The editor's templates in their submenu, before the presets.
  const QVariantList templates{QVariantMap{{"id", "lesplan"}, {"label", "Lesplan"}, {"description", "Een plan"}}};
  const QVariantList withTemplates = staff->createEntries("workflows", templates);
  EXPECT_EQ(ids(withTemplates),
            (std::vector<std::string>{"ai-workflow", "blank-workflow", "templates", "-", "les-assistent", "deep-research"}));
  // Index 2 is the "templates" entry, after "ai-workflow" and "blank-workflow". It opens a submenu
  // and stands for no template itself.
  const QVariantMap heading = withTemplates.at(2).toMap();
  EXPECT_TRUE(heading["enabled"].toBool());
  EXPECT_EQ(heading["text"].toString().toStdString(), localized("SHARED.WORKFLOW.USE_AS_TEMPLATE"));
  const QVariantList submenu = heading["submenu"].toList();
  ASSERT_EQ(submenu.size(), 1);
  // The prefix tells a template's id from the ids of the fixed entries, so a template may have any
  // id of its own.
  EXPECT_EQ(submenu.at(0).toMap()["id"].toString(), "template:lesplan");
  EXPECT_EQ(submenu.at(0).toMap()["text"].toString(), "Lesplan");
  EXPECT_EQ(submenu.at(0).toMap()["help"].toString(), "Een plan");
  EXPECT_TRUE(ids(student->createEntries("workflows", templates)) ==
              (std::vector<std::string>{"les-assistent", "deep-research"}));
  // Not a teacher: the lessons tab is not offered, and a stored "lessons" shows the assistants.
  EXPECT_EQ(staff->tabs(), (QStringList{"assistants", "workflows"}));
  EXPECT_EQ(staff->effectiveTab("lessons"), "assistants");
}

TEST_F(AssistantsLibraryTest, ATeachersLessonWorksheetIsSavedWhereTheUserChoseAndALessonIsDeletedDirectly) {
  // Done before the lesson is created, since the backend's rules know staff by the claim in the
  // sign-in.
  signInAsTeacher();
  store().create("lessen", "les-1",
                 {{"naam", DocumentValue(std::string("Breuken"))},
                  {"lesvorm", DocumentValue(DocumentData{{"werkblad", DocumentValue(true)}})}});
  std::vector<JSONValue> sheets;
  // Shared with the handler below, which reads it under mutex_ when called. Changing it later in
  // the test changes the next answer.
  JSONValue answer = JSONValue::object(
      {{"data", JSONValue::object({{"pdfBase64", QByteArray("%PDF-1.4 werkblad").toBase64().toStdString()},
                                   {"fileName", "Breuken-werkblad.pdf"}})}});
  // Worksheets come from a function of their own, so their calls end up in sheets and not in
  // calls_.
  backend_->localFunctions().registerHandler("maakLesWerkblad", [&](const JSONValue& data, const backend::CallContext&) {
    std::lock_guard lock(mutex_);
    sheets.push_back(data);
    return answer;
  });
  auto model = makeModel({"medewerker"}, true);
  ASSERT_TRUE(model->lessonsAvailable());
  ASSERT_NO_FATAL_FAILURE(startLoaded(*model));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->lessons().size() == 1; }, 5000));
  {
    // A lesson with a worksheet and no "digitaal" is both digital and on paper.
    const QVariantList badges = model->rows("lessons", "all", "").at(0).toMap()["badges"].toList();
    ASSERT_EQ(badges.size(), 1);
    EXPECT_EQ(badges[0].toMap()["key"].toString(), "LESSONS.WORKSHEET.CHIP_BOTH");
    EXPECT_EQ(badges[0].toMap()["text"].toString().toStdString(), localized("LESSONS.WORKSHEET.CHIP_BOTH"));
    EXPECT_EQ(badges[0].toMap()["tone"].toString(), "teal");
  }

  QString proposed;
  QObject::connect(model.get(), &AssistantsModel::worksheetReady,
                   [&](const QString& name, const QUrl&) { proposed = name; });
  model->downloadWorksheet("lesson:les-1", true);
  // The signal announces that the PDF is there and proposes a name. Nothing is written yet: the
  // file is made when saveWorksheet() gets the chosen place.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !proposed.isEmpty(); }, 5000));
  EXPECT_EQ(proposed, "Breuken-werkblad.pdf");
  EXPECT_FALSE(model->busy());
  {
    std::lock_guard lock(mutex_);
    ASSERT_EQ(sheets.size(), 1u);
    // The second argument of downloadWorksheet() was true, which asks for the variant with the
    // answers.
    EXPECT_EQ(sheets[0].string("variant"), "antwoorden");
    EXPECT_EQ(sheets[0].string("id"), "les-1");
    EXPECT_EQ(sheets[0].string("tenant"), kTenant);
  }
  const QString target = QString::fromStdString((dir_.path() / "gekozen.pdf").string());
  ASSERT_TRUE(model->saveWorksheet(QUrl::fromLocalFile(target)));
  QFile written(target);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // The file holds the decoded bytes, not the base64 text of the answer, and has the name the user
  // chose instead of the proposed one.
  EXPECT_EQ(written.readAll(), QByteArray("%PDF-1.4 werkblad"));
  // Saved once: nothing is left to save.
  EXPECT_FALSE(model->saveWorksheet(QUrl::fromLocalFile(target + ".2")));

  // An answer without a readable PDF, and the backend's own worksheet text.
  struct Case {
    JSONValue answer;
    std::string error;
  };
  // Text that is not base64 and an answer without a PDF both end in the general worksheet error.
  // An error that the backend names itself is shown with its own text.
  const Case cases[] = {
      {JSONValue::object({{"pdfBase64", "!!geen base64!!"}}), localized("LESSONS.WORKSHEET.ERROR")},
      {JSONValue::object({{"fileName", "x.pdf"}}), localized("LESSONS.WORKSHEET.ERROR")},
      {JSONValue::object({{"error", "LESSONS.WORKSHEET.MAKING"}}), localized("LESSONS.WORKSHEET.MAKING")},
  };
  for (const auto& c : cases) {
    model->clearError();
    proposed.clear();
    {
      // Under the lock the handler uses, because the handler may read the answer while the test
      // runs on.
      std::lock_guard lock(mutex_);
      answer = c.answer;
    }
    model->downloadWorksheet("lesson:les-1", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->error().isEmpty(); }, 5000));
    EXPECT_EQ(model->error().toStdString(), c.error);
    // A failed download proposes no file name, so no save dialog could follow from it.
    EXPECT_TRUE(proposed.isEmpty());
    EXPECT_FALSE(model->busy());
  }

  // A lesson is deleted in the tenant's database, without a notice.
  model->clearError();
  model->clearNotice();
  model->deleteItem("lesson:les-1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->lessons().empty(); }, 5000));
  EXPECT_TRUE(model->error().isEmpty());
  EXPECT_TRUE(model->notice().isEmpty());
  // The lesson was removed from the database directly; the "delete" action of the library's
  // function was not used for it.
  EXPECT_TRUE(calls("delete").empty());
}

TEST_F(AssistantsLibraryTest, AWorksheetsFileNameNeverLeadsOutOfTheProposedFolderAndAnEmptyPdfIsRefused) {
  signInAsTeacher();
  store().create("lessen", "les-1",
                 {{"naam", DocumentValue(std::string("Breuken"))},
                  {"lesvorm", DocumentValue(DocumentData{{"werkblad", DocumentValue(true)}})}});
  const std::string pdf = QByteArray("%PDF-1.4 werkblad").toBase64().toStdString();
  // Filled anew for each case under mutex_; the handler returns what it finds there at the time of
  // the call.
  JSONValue answer;
  backend_->localFunctions().registerHandler("maakLesWerkblad", [&](const JSONValue&, const backend::CallContext&) {
    std::lock_guard lock(mutex_);
    return answer;
  });
  auto model = makeModel({"medewerker"}, true);
  ASSERT_NO_FATAL_FAILURE(startLoaded(*model));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->lessons().size() == 1; }, 5000));
  QString proposed;
  QObject::connect(model.get(), &AssistantsModel::worksheetReady,
                   [&](const QString& name, const QUrl&) { proposed = name; });

  struct Case {
    JSONValue fileName;
    QString proposed;
  };
  // Just the last part of a path is used: "../../Breuken antwoorden.pdf" becomes "Breuken
  // antwoorden.pdf" and "/tmp/map/blad.pdf" becomes "blad.pdf". If no usable name is left, as with
  // "..", an empty text or no text at all, the lesson's name with ".pdf" is proposed.
  const Case cases[] = {
      {JSONValue("../../Breuken antwoorden.pdf"), "Breuken antwoorden.pdf"},
      {JSONValue("/tmp/map/blad.pdf"), "blad.pdf"},
      {JSONValue(".."), "Breuken.pdf"},
      {JSONValue(""), "Breuken.pdf"},
      {JSONValue(), "Breuken.pdf"},
  };
  for (const auto& c : cases) {
    proposed.clear();
    {
      std::lock_guard lock(mutex_);
      answer = JSONValue::object({{"pdfBase64", pdf}, {"fileName", c.fileName}});
    }
    model->downloadWorksheet("lesson:les-1", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !proposed.isEmpty(); }, 5000));
    EXPECT_EQ(proposed, c.proposed);
    EXPECT_FALSE(model->busy());
    // The PDF is dropped without being saved, so the next case starts without one from the case
    // before.
    model->discardWorksheet();
  }

  // An answer whose PDF is empty has nothing to save.
  {
    std::lock_guard lock(mutex_);
    answer = JSONValue::object({{"pdfBase64", ""}, {"fileName", "leeg.pdf"}});
  }
  proposed.clear();
  // The wait below ends as soon as there is an error, so an older one must not be there.
  model->clearError();
  model->downloadWorksheet("lesson:les-1", false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->error().isEmpty(); }, 5000));
  EXPECT_EQ(model->error().toStdString(), localized("LESSONS.WORKSHEET.ERROR"));
  EXPECT_TRUE(proposed.isEmpty());
  // After the refused answer no PDF is held, so saving reports false even for a place that could
  // be written to.
  EXPECT_FALSE(model->saveWorksheet(QUrl::fromLocalFile(QString::fromStdString((dir_.path() / "x.pdf").string()))));
}

TEST_F(AssistantsLibraryTest, ACopyIsSavedAsANewPersonalRecordAndAFailedOneKeepsTheList) {
  // A school's assistant made by someone else: it may be copied, but converting it is not offered.
  // The fields "ownership" and "_fl_meta_" are there to see that the copy does not take them over.
  serve(R"({"id": "a1", "naam": "Rekenhulp", "systeemPrompt": "Leg uit.", "ownership": "school",
            "_fl_meta_": {"createdBy": "beheer"}})");
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(startLoaded(*model));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->canCreate(); }, 5000));
  // The menu offers the copy, and no conversion of someone else's assistant.
  std::vector<std::string> offered;
  for (const auto& entry : model->itemMenu("assistant:a1")) offered.push_back(entry.toMap()["id"].toString().toStdString());
  EXPECT_NE(std::find(offered.begin(), offered.end(), "copy"), offered.end());
  EXPECT_EQ(std::find(offered.begin(), offered.end(), "convert"), offered.end());
  EXPECT_EQ(model->itemName("assistant:a1"), "Rekenhulp");

  struct Case {
    const char* name;
    const char* failure;
    QString visibility;
    std::string error;
    std::string notice;
  };
  // The refused row comes first, so the two that follow also show that a failure does not stand in
  // the way of the next copy.
  const Case cases[] = {
      {"refused", "ASSISTANTS.OWNERSHIP.ERROR", "openbaar", localized("ASSISTANTS.OWNERSHIP.ERROR"), ""},
      {"public", "", "openbaar", "", localized("ASSISTANTS.MESSAGES.ASSISTANT_COPIED")},
      {"personal", "", "persoonlijk", "", localized("ASSISTANTS.MESSAGES.ASSISTANT_COPIED")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fail({}, {});
    if (*c.failure != '\0') fail("save", c.failure);
    model->clearError();
    model->clearNotice();
    // Empty until the signal comes, which keeps "not finished yet" apart from "finished with a
    // failure".
    std::optional<bool> finished;
    const auto connection = QObject::connect(model.get(), &AssistantsModel::actionFinished, [&](bool ok) { finished = ok; });
    const std::size_t saves = calls("save").size();
    model->copyItem("assistant:a1", c.visibility);
    // Busy at once, before the backend has answered, so the screen can block a second click.
    EXPECT_TRUE(model->busy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.has_value(); }, 5000));
    QObject::disconnect(connection);
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(*finished, c.error.empty());
    EXPECT_EQ(model->error().toStdString(), c.error);
    EXPECT_EQ(model->notice().toStdString(), c.notice);
    ASSERT_EQ(calls("save").size(), saves + 1);
    const JSONValue sent = calls("save").back();
    const JSONValue* record = sent.member("record");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->string("naam"), "Rekenhulp (kopie)");
    // The visibility is the one chosen for the copy, whereas the ownership is "personal" in all
    // three rows, whatever the original had.
    EXPECT_EQ(record->string("zichtbaarheid"), c.visibility.toStdString());
    EXPECT_EQ(record->string("ownership"), "personal");
    EXPECT_EQ(record->string("copyFromAssistantId"), "a1");
    EXPECT_EQ(record->flag("expectNew"), true);
    // The original's metadata names its maker and must not travel with the copy.
    EXPECT_EQ(record->member("_fl_meta_"), nullptr);
    // A missing id is read as "a1" and so fails as well: the copy has to carry an id, and not the
    // original's.
    EXPECT_NE(record->string("id").value_or("a1"), "a1");
    EXPECT_EQ(sent.string("status"), "publish");
    EXPECT_EQ(sent.flag("clearExpiry"), false);
    // Still one, after a success too, because the scripted "save" stores nothing. For the refused
    // row it shows that the list was kept.
    EXPECT_EQ(model->assistants().size(), 1u);
  }
  // Only assistants are copied.
  const std::size_t saves = calls("save").size();
  // The kind in the key decides: the id a1 exists, but as a workflow key it leads to no call and
  // no busy state.
  model->copyItem("workflow:a1", "openbaar");
  EXPECT_FALSE(model->busy());
  EXPECT_EQ(calls("save").size(), saves);
}

TEST_F(AssistantsLibraryTest, AnOwnAssistantBecomesAWorkflowAndAFailedConversionChangesNothing) {
  // Made by "u-1", the signed-in user. That is the difference from the copied assistant above, for
  // which the conversion is not offered.
  serve(R"({"id": "a1", "naam": "Rekenhulp", "_fl_meta_": {"createdBy": "u-1"}})");
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(startLoaded(*model));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->canCreate(); }, 5000));
  std::vector<std::string> offered;
  for (const auto& entry : model->itemMenu("assistant:a1")) offered.push_back(entry.toMap()["id"].toString().toStdString());
  ASSERT_NE(std::find(offered.begin(), offered.end(), "convert"), offered.end());

  struct Case {
    const char* name;
    const char* failure;
    std::string answerId;
    std::string converted;
    std::string error;
    std::string notice;
  };
  // An answer without an id is neither a failure nor a conversion: there is no error, no notice
  // and no signal, though the lists are read again. The refused row sets an id too, but the
  // failure is answered first.
  const Case cases[] = {
      {"refused", "ASSISTANTS.OWNERSHIP.ERROR", "wf-1", "", localized("ASSISTANTS.OWNERSHIP.ERROR"), ""},
      {"an answer without an id", "", "", "", "", ""},
      {"converted", "", "wf-1", "wf-1", "", localized("ASSISTANTS.TO_WORKFLOW.HINT")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fail({}, {});
    if (*c.failure != '\0') fail("convert-to-workflow", c.failure);
    {
      std::lock_guard lock(mutex_);
      // The handler reads this under the same lock when it answers the conversion.
      convertedId_ = c.answerId;
    }
    model->clearError();
    model->clearNotice();
    QString converted;
    const auto connection =
        QObject::connect(model.get(), &AssistantsModel::converted, [&](const QString& id) { converted = id; });
    const std::size_t lists = calls("read-list").size();
    model->convertToWorkflow("assistant:a1");
    EXPECT_TRUE(model->busy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy(); }, 5000));
    QObject::disconnect(connection);
    EXPECT_EQ(converted.toStdString(), c.converted);
    EXPECT_EQ(model->error().toStdString(), c.error);
    EXPECT_EQ(model->notice().toStdString(), c.notice);
    // A failure reloads nothing; a conversion reloads the lists.
    EXPECT_EQ(calls("read-list").size() > lists, c.error.empty());
    const JSONValue sent = calls("convert-to-workflow").back();
    EXPECT_EQ(sent.string("id"), "a1");
    EXPECT_EQ(sent.string("language"), "nl");
    EXPECT_EQ(sent.string("copyId").value_or("").size(), 36u);
  }
}

TEST_F(AssistantsLibraryTest, AWorkflowsNameAndDescriptionAreSavedWithItsStatus) {
  // The numbers of nodes differ on purpose: one in the record itself, one in the first version and
  // four in the last. The steps shown below are the last version's four.
  serve(R"({"id": "w1", "type": "workflow", "naam": "Verslag", "_fl_meta_": {"status": "draft"},
            "workflowVersions": [{"nodes": [1]}, {"nodes": [1, 2, 3, 4]}], "nodes": [1]})");
  serve(R"({"id": "w2", "type": "workflow"})");
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(startLoaded(*model));
  const QVariantMap info = model->workflowInfo("workflow:w1");
  EXPECT_EQ(info["name"].toString(), "Verslag");
  EXPECT_EQ(info["summary"].toString(), "");
  EXPECT_EQ(info["steps"].toInt(), 4);
  EXPECT_TRUE(info["webEditor"].toString().endsWith("/auth/assistenten/workflow/w1")) << info["webEditor"].toString().toStdString();
  EXPECT_TRUE(info["webEditor"].toString().startsWith("https://"));
  // Its steps open in the web app's editor.
  model->openWorkflowEditor("workflow:w1");
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], info["webEditor"].toString().toStdString());
  // The id w1 exists, but the key says assistant, so nothing is opened and the count stays at one.
  model->openWorkflowEditor("assistant:w1");
  EXPECT_EQ(opened_.size(), 1u);
  const QVariantMap unnamed = model->workflowInfo("workflow:w2");
  // A workflow without a name is shown by its id, and without nodes it has zero steps.
  EXPECT_EQ(unnamed["name"].toString(), "w2");
  EXPECT_EQ(unnamed["steps"].toInt(), 0);
  EXPECT_TRUE(model->workflowInfo("assistant:w1").isEmpty());

  struct Case {
    const char* name;
    const char* key;
    const char* failure;
    QString entered;
    std::string error;
    std::string status;
  };
  // The status sent is the stored one, so saving a name does not publish a draft. Without a stored
  // status it is "publish". The blanks around " Verslag 2 " are kept as typed.
  const Case cases[] = {
      {"refused", "workflow:w1", "ASSISTANTS.OWNERSHIP.ERROR", " Verslag 2 ", localized("ASSISTANTS.OWNERSHIP.ERROR"), "draft"},
      {"saved as typed", "workflow:w1", "", " Verslag 2 ", "", "draft"},
      {"no status stored", "workflow:w2", "", "Nieuw", "", "publish"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fail({}, {});
    if (*c.failure != '\0') fail("save", c.failure);
    // The signal comes for success and for failure; the error text is empty on success. Being
    // optional, it tells an empty error from a signal that has not come.
    std::optional<QString> ended;
    const auto connection = QObject::connect(model.get(), &AssistantsModel::workflowSaved,
                                             [&](const QString&, const QString& error) { ended = error; });
    model->saveWorkflowInfo(c.key, c.entered, "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 5000));
    QObject::disconnect(connection);
    EXPECT_EQ(ended->toStdString(), c.error);
    const JSONValue sent = calls("save").back();
    const JSONValue* record = sent.member("record");
    ASSERT_NE(record, nullptr);
    // Three fields and no more: the nodes and versions of the stored workflow are not sent back
    // with a change of its name.
    EXPECT_EQ(record->objectValue()->size(), 3u);
    EXPECT_EQ(record->string("naam"), c.entered.toStdString());
    EXPECT_EQ(record->string("beschrijving"), "");
    EXPECT_EQ(sent.string("status"), c.status);
    EXPECT_EQ(sent.flag("clearExpiry"), false);
  }
}

TEST_F(AssistantsLibraryTest, CollectionsAreRenamedAndItemsMovedInTheAccountRecord) {
  serve(R"({"id": "a1", "naam": "Alfa"})");
  store().create("accounts", kUid,
                 {{"assistentCollecties",
                   DocumentValue(DocumentValue::Array{DocumentValue(DocumentData{{"id", DocumentValue("k1")},
                                                                                 {"naam", DocumentValue("Rekenen")}}),
                                                      DocumentValue(DocumentData{{"id", DocumentValue("k2")},
                                                                                 {"naam", DocumentValue("Taal")}})})}});
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(startLoaded(*model));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->collectionList("assistants").size() == 2; }, 5000));
  // Reads the collections from the store, so it shows when a change made in the model has been
  // saved.
  const auto storedNames = [&] {
    std::vector<std::string> out;
    if (const auto stored = storedAccount()) {
      for (const auto& c : collections(*stored, fields::kAssistantCollections)) out.push_back(c.name);
    }
    return out;
  };
  // Compared without the blanks and regardless of capitals, "  TAAL " is the name of the other
  // collection, Taal, and is refused.
  EXPECT_FALSE(model->renameCollection("k1", "  TAAL ", false));
  EXPECT_FALSE(model->renameCollection("k1", "\n", false));
  // The name is kept without the blanks around it. The list shows it at once; the store is waited
  // for afterwards.
  ASSERT_TRUE(model->renameCollection("k1", " Sommen ", false));
  EXPECT_EQ(model->collectionList("assistants").at(0).toMap()["name"].toString(), "Sommen");
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedNames() == std::vector<std::string>{"Sommen", "Taal"}; }, 5000));

  // The sections as the list shows them: a placeholder for each one without
  // items, the empty collections saying so, and the count without them.
  const auto sections = [&] {
    // One text per row, "section=key" for an item and "section=(text)" for a placeholder, so the
    // grouping, the order and the empty sections are compared in one go.
    std::vector<std::string> out;
    for (const auto& v : model->rows("assistants", "all", "")) {
      const QVariantMap row = v.toMap();
      out.push_back(row["section"].toString().toStdString() + "=" +
                    (row["placeholder"].toBool() ? "(" + row["text"].toString().toStdString() + ")"
                                                 : row["key"].toString().toStdString()));
    }
    return out;
  };
  const std::string empty = "(" + localized("ASSISTANTS.COLLECTIONS.EMPTY") + ")";
  EXPECT_EQ(sections(), (std::vector<std::string>{"collection:k1=" + empty, "collection:k2=" + empty,
                                                  "unassigned=assistant:a1"}));
  // Moved into Taal, the list shows it under that collection's section.
  model->assign("assistant:a1", "k2");
  // With its one item gone, the section outside the collections is a placeholder as well, but
  // without a text, hence "()".
  EXPECT_EQ(sections(), (std::vector<std::string>{"collection:k1=" + empty, "collection:k2=assistant:a1",
                                                  "unassigned=()"}));
  // There are three rows now, two of them placeholders, and the count says one.
  EXPECT_EQ(model->listTexts("assistants", "all", "")["count"].toString().toStdString(),
            localized("ASSISTANTS.FILTERS.RESULT_COUNT", {{"count", "1"}}));
  // A search shows one plain section.
  EXPECT_EQ(model->rows("assistants", "all", "alfa").size(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto stored = storedAccount();
    return stored && assignments(*stored, fields::kAssistantAssignments) == std::map<std::string, std::string>{{"a1", "k2"}};
  }, 5000));
  model->assign("assistant:a1", "");
  EXPECT_EQ(sections().back(), "unassigned=assistant:a1");
  // The items outside every collection keep their own order by dragging;
  // a drag into or out of a collection's section changes nothing.
  serve(R"({"id": "b1", "naam": "Bravo"})");
  model->reload();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->assistants().size() == 2; }, 5000));
  // Puts a1 in a collection so that a drag from there to the items outside can be tried. The rows
  // are then 0: a1 in k1, 1: the placeholder of k2, 2: b1, 3: c1.
  model->assign("assistant:a1", "k1");
  serve(R"({"id": "c1", "naam": "Charlie"})");
  model->reload();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->assistants().size() == 3; }, 5000));
  ASSERT_EQ(sections(), (std::vector<std::string>{"collection:k1=assistant:a1", "collection:k2=" + empty,
                                                  "unassigned=assistant:b1", "unassigned=assistant:c1"}));
  model->moveRow("assistants", 0, 2);
  // Row 0 lies in k1 and row 2 outside the collections, so the drag is ignored and no order is
  // written.
  EXPECT_EQ(idList(model->account(), fields::kAssistantOrder), std::vector<std::string>{});
  model->moveRow("assistants", 3, 2);
  EXPECT_EQ(sections().at(2), "unassigned=assistant:c1");
  // Both rows lie in the same section, so c1 moves before b1. The order holds the items of that
  // section; a1, in its collection, is not added.
  EXPECT_EQ(idList(model->account(), fields::kAssistantOrder), (std::vector<std::string>{"c1", "b1"}));
  // Its deletion asks with the collection's name, then removes it.
  EXPECT_EQ(model->collectionConfirmation("k2", false)["message"].toString().toStdString(),
            localized("ASSISTANTS.COLLECTIONS.DELETE_MESSAGE", {{"name", "Taal"}}));
  // With the other value of the second argument k2 is not found, and there is nothing to ask.
  EXPECT_TRUE(model->collectionConfirmation("k2", true).isEmpty());
  model->removeCollection("k2", false);
  // Just k2 goes; the renamed k1 keeps its new name.
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedNames() == std::vector<std::string>{"Sommen"}; }, 5000));
}

TEST_F(AssistantsLibraryTest, TheLessonsTabOffersANewLessonAsAChoice) {
  // The profile has to say teacher, as the role alone does not give the lessons tab.
  auto model = makeModel({"medewerker"}, true);
  ASSERT_NO_FATAL_FAILURE(startLoaded(*model));
  const QVariantList entries = model->createEntries("lessons");
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries.at(0).toMap()["id"].toString(), "lesson");
  EXPECT_TRUE(entries.at(0).toMap()["enabled"].toBool());
  EXPECT_TRUE(entries.at(1).toMap()["enabled"].toBool());
}

// Two actions that overlap keep `busy` until the last of them ends: the
// first one to end does not say the other is done.
TEST_F(AssistantsLibraryTest, BusyHoldsUntilTheLastOverlappingActionEnds) {
  serve(R"({"id": "a1", "naam": "Rekenhulp"})");
  serve(R"({"id": "w1", "naam": "Verslag", "type": "workflow"})");
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(startLoaded(*model));
  // The state of busy at each actionFinished: true at the first and false at the last is what is
  // expected, whichever action ends first.
  std::vector<bool> atEnd;
  // Starts with the idle state and grows when busy differs from the last entry, so a short drop to
  // false between the two actions would show as extra entries.
  std::vector<bool> seen{model->busy()};
  QObject::connect(model.get(), &AssistantsModel::actionFinished, [&](bool) { atEnd.push_back(model->busy()); });
  QObject::connect(model.get(), &AssistantsModel::stateChanged, [&] {
    if (seen.back() != model->busy()) seen.push_back(model->busy());
  });
  {
    std::lock_guard gate(gateMutex_);
    // Set before the copy starts, otherwise its "save" could pass the gate unseen.
    heldAction_ = "save";
  }
  model->copyItem("assistant:a1", "openbaar");  // held at its save
  model->deleteItem("workflow:w1");
  EXPECT_TRUE(model->busy());
  {
    std::lock_guard gate(gateMutex_);
    // Reset under the lock and notified after it, so the waiting handler either sees the reset or
    // is woken by the notification.
    heldAction_.reset();
  }
  gateChanged_.notify_all();
  ASSERT_TRUE(QTest::qWaitFor([&] { return atEnd.size() == 2; }, 10000));
  EXPECT_EQ(atEnd, (std::vector<bool>{true, false}));
  // One change to true and one back, although two actions ran.
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(model->error().isEmpty()) << model->error().toStdString();
  EXPECT_EQ(calls("save").size(), 1u);
  EXPECT_EQ(calls("delete").size(), 1u);
}

// Two reloads that overlap (a poll beside an action's reload) keep
// `loading` until the last of them has listed the library.
TEST_F(AssistantsLibraryTest, LoadingHoldsUntilTheLastOverlappingReloadEnds) {
  serve(R"({"id": "a1", "naam": "Rekenhulp"})");
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(startLoaded(*model));
  const std::size_t readsBefore = calls("read-list").size();
  {
    // The first reload's two reads go through; the second's wait.
    std::lock_guard gate(gateMutex_);
    // Set after the first load, whose two reads therefore do not count towards the two that may
    // pass.
    heldAction_ = "read-list";
    heldAfter_ = 2;
  }
  QSignalSpy listed(model.get(), &AssistantsModel::itemsChanged);
  model->reload();
  model->reload();
  // One reload has listed its items while the other still waits at its reads. The wait has to end
  // at exactly one; two would mean that nothing was held.
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed.count() == 1; }, 10000));
  EXPECT_TRUE(model->loading());  // the second reload is still reading
  {
    std::lock_guard gate(gateMutex_);
    heldAction_.reset();
  }
  gateChanged_.notify_all();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->loading(); }, 10000));
  EXPECT_EQ(listed.count(), 2);
  // Neither of the two reload() calls was dropped or merged with the other: two times two reads on
  // top of the earlier ones.
  EXPECT_EQ(calls("read-list").size(), readsBefore + 4);  // two reads a reload
}

// One sheet at a time, by identity: the same sheet asked for again stays
// as it is, another replaces it, and a sheet whose item (or the collection
// it renames) left the library closes.
TEST_F(AssistantsLibraryTest, TheSheetRouteShowsOneSheetByItsIdentity) {
  serve(R"({"id": "a1", "naam": "Rekenhulp", "_fl_meta_": {"createdBy": "u-1"}})");
  serve(R"({"id": "a2", "naam": "Taalhulp"})");
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(startLoaded(*model));
  // Made after the model, which it points to, and so destroyed before it.
  LibrarySheetRoute route(model.get());
  QSignalSpy changed(&route, &LibrarySheetRoute::sheetChanged);

  // present() tells whether a sheet was opened. The identity is the kind and the item's key
  // together, here "copy:assistant:a1", so the same kind for another item is another sheet.
  EXPECT_TRUE(route.present(QVariantMap{{"kind", "copy"}, {"key", "assistant:a1"}}));
  EXPECT_EQ(route.id(), "copy:assistant:a1");
  EXPECT_EQ(route.itemKey(), "assistant:a1");
  EXPECT_EQ(route.kind(), "copy");
  // Asked again: nothing opens and nothing changes.
  EXPECT_FALSE(route.present(QVariantMap{{"kind", "copy"}, {"key", "assistant:a1"}}));
  // Counts from the creation of the spy: the first request gave one signal, the repeated one none.
  EXPECT_EQ(changed.count(), 1);
  // The copy sheet of another item replaces it.
  EXPECT_TRUE(route.present(QVariantMap{{"kind", "copy"}, {"key", "assistant:a2"}}));
  EXPECT_EQ(route.id(), "copy:assistant:a2");
  // The closing of a sheet that was replaced leaves the new one up.
  route.dismiss("copy:assistant:a1");
  // dismiss() names the sheet it means. A late close for an identity that is no longer shown is
  // ignored.
  EXPECT_EQ(route.id(), "copy:assistant:a2");
  route.dismiss("copy:assistant:a2");
  EXPECT_TRUE(route.id().isEmpty());

  // An item the library does not hold gets no sheet; a bad request neither.
  EXPECT_FALSE(route.present(QVariantMap{{"kind", "share"}, {"key", "assistant:weg"}}));
  // A share sheet needs an item, so a request without a key is refused. The "code" sheet further
  // down has none and is accepted.
  EXPECT_FALSE(route.present(QVariantMap{{"kind", "share"}}));
  EXPECT_TRUE(route.id().isEmpty());

  // Deleted while its sheet shows: the sheet closes.
  EXPECT_TRUE(route.present(QVariantMap{{"kind", "share"}, {"key", "assistant:a1"}}));
  model->deleteItem("assistant:a1");
  // No one calls dismiss() here: the route closes the sheet itself when the item is gone from the
  // reloaded lists.
  ASSERT_TRUE(QTest::qWaitFor([&] { return route.id().isEmpty(); }, 5000));
  EXPECT_TRUE(model->error().isEmpty());

  // A sheet of no item stays through reloads; renaming a collection that
  // is deleted meanwhile closes.
  EXPECT_TRUE(route.present(QVariantMap{{"kind", "code"}}));
  model->reload();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->loading(); }, 5000));
  // With no item to look for, a reload gives no reason to close it.
  EXPECT_EQ(route.id(), "code");
  ASSERT_TRUE(model->createCollection("Rekenen", false));
  const QString collectionId = model->collectionList("assistants").front().toMap().value("id").toString();
  // A collection that does not exist gets no sheet, and the "code" sheet is then replaced by the
  // valid request that follows.
  EXPECT_FALSE(route.present(QVariantMap{{"kind", "collection"}, {"collection", "k-onbekend"}}));
  EXPECT_TRUE(route.present(QVariantMap{{"kind", "collection"}, {"collection", collectionId}}));
  EXPECT_EQ(route.id(), "collection:" + collectionId + ":false:");
  model->removeCollection(collectionId, false);
  // Checked without a wait: the collection is gone from the model at once, before the store has
  // the change.
  EXPECT_TRUE(route.id().isEmpty());
}

// One library per user and tenant: the same user seen again (another role
// view) keeps the model and its lists with the new context; another user
// or another tenant replaces it, the previous one gone first.
TEST_F(AssistantsLibraryTest, TheLibraryIsOnePerUserAndTenant) {
  serve(R"({"id": "a1", "naam": "Rekenhulp"})");
  AssistantsModels models;
  int made = 0;
  // Returns the function that makes a model when one is needed. The context is copied into it,
  // while the counter is shared, so made counts the models really built.
  const auto makeFor = [&](const app::session::SignedInContext& context) {
    return [&, context] {
      ++made;
      auto model = makeModel();
      model->attach(context, nullptr);
      return model;
    };
  };
  app::session::SignedInContext anna;
  anna.uid = kUid;
  anna.tenant.tenant = kTenant;
  anna.realRoles = {"admin"};
  AssistantsModel& first = models.shared(anna, nullptr, makeFor(anna));
  ASSERT_NO_FATAL_FAILURE(startLoaded(first));
  ASSERT_EQ(first.assistants().size(), 1u);

  app::session::SignedInContext viewing = anna;
  // The view as another role does not belong to the library's identity, which is the user and the
  // tenant.
  viewing.viewAs = app::session::SignedInContext::RoleView::medewerker;
  AssistantsModel& again = models.shared(viewing, nullptr, makeFor(viewing));
  // The same object, not an equal one: the second factory was not called, but the model did take
  // over the new context.
  EXPECT_EQ(&again, &first);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(again.context().viewAs, app::session::SignedInContext::RoleView::medewerker);
  EXPECT_EQ(again.assistants().size(), 1u);  // shown at once, before any reload

  struct Case {
    const char* uid;
    const char* tenant;
  };
  // The rows build on each other. From u-1 at school-a the first changes the user, the second just
  // the tenant and the third just the user again, so both parts of the identity are tried on their
  // own.
  const Case others[] = {{"u-2", kTenant}, {"u-2", "school-b"}, {kUid, "school-b"}};
  for (const auto& other : others) {
    SCOPED_TRACE(std::string(other.uid) + "|" + other.tenant);
    // A QPointer becomes null when its object is deleted, so it can be asked about the old model
    // afterwards. The references first and again above must not be used any more once the loop has
    // replaced that model.
    const QPointer<AssistantsModel> before(models.current());
    app::session::SignedInContext next;
    next.uid = other.uid;
    next.tenant.tenant = other.tenant;
    AssistantsModel& replaced = models.shared(next, nullptr, makeFor(next));
    EXPECT_TRUE(before.isNull());
    EXPECT_EQ(models.current(), &replaced);
    // The new model starts with empty lists; nothing of the previous user or tenant is carried
    // over.
    EXPECT_TRUE(replaced.assistants().empty());
    EXPECT_EQ(AssistantsModels::keyOf(replaced.context()), std::string(other.uid) + "|" + other.tenant);
  }
  // One for the first user and one for each of the three replacements; the other role view made
  // none.
  EXPECT_EQ(made, 4);

  // Signed out: the model stays for the same user's return, quiet.
  models.current()->startListening();
  models.detach();
  // detach() stops the listening, while current() still returns the model.
  EXPECT_FALSE(models.current()->listening());
}

}  // namespace
}  // namespace corvane::assistants
