// The student history of the group page on the embedded backend: the chat
// and message converters, the twenty newest published chats of an account,
// the account found by e-mail in the tenant, the sheet's model selecting
// chats and dropping a stale answer, and the students table's history
// entries following the account and the teacher's permission.
#include <gtest/gtest.h>

#include <QTest>

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/testing/temp_dir.h"
#include "groups/group_detail_model.h"
#include "groups/groups_model.h"
#include "groups/student_history.h"
#include "groups/tests/groups_test_support.h"

namespace corvane::groups {
namespace {

using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using backend::Timestamp;

using fixtures::kTenant;
// A fixed instant rather than the current time, so that dates are repeatable. Documents are placed
// a number of minutes after it, and the larger number is the newer document.
const auto kEpoch = std::chrono::system_clock::time_point(std::chrono::seconds(1'760'000'000));

// Builds the `_fl_meta_` map of a seeded document. The defaults describe a published production
// document of the test school, so a test overrides one argument to make a document fail just that
// condition.
DocumentValue::Map meta(const std::string& schema, const std::string& createdBy, int minute,
                        const std::string& tenant = kTenant, const std::string& status = "publish",
                        const std::string& env = "production") {
  return {{"locale", tenant},
          {"env", env},
          {"schema", schema},
          {"status", status},
          {"createdBy", createdBy},
          {"createdDate", Timestamp::fromTimePoint(kEpoch + std::chrono::minutes(minute))}};
}

// Wraps bare fields in a snapshot, so a converter can run without a database. The document id
// comes from the last part of the path: "chats/c1" gives "c1".
backend::DocumentSnapshot document(const std::string& path, backend::DocumentData data) {
  return backend::DocumentSnapshot{DocumentPath(path), std::move(data), std::nullopt, std::nullopt, {}};
}

TEST(StudentHistoryValues, AChatIsListedUnderItsTitleOrNameAndDatedOnlyByATimestamp) {
  const Timestamp stamp = Timestamp::fromTimePoint(kEpoch);
  struct Case {
    const char* what;
    backend::DocumentData data;
    std::string title;
    bool dated;
  };
  // The fallback from `titel` to `naam` depends on the type and not on the content: an empty text
  // stays the title, while the number 12 gives way to "Procenten". The date is as strict:
  // 1760000000 is the same second as kEpoch, yet as a plain number it leaves `created` unset.
  const Case cases[] = {
      {"title and name", {{"titel", "Breuken"}, {"naam", "Oud"}, {"_fl_meta_", DocumentValue::Map{{"createdDate", stamp}}}},
       "Breuken", true},
      {"only a name", {{"naam", "Procenten"}}, "Procenten", false},
      {"an empty title wins over the name", {{"titel", ""}, {"naam", "Procenten"}}, "", false},
      {"a title that is no text", {{"titel", 12}, {"naam", "Procenten"}}, "Procenten", false},
      {"neither", {}, "", false},
      {"a date as text", {{"_fl_meta_", DocumentValue::Map{{"createdDate", "2025-10-09T08:00:00Z"}}}}, "", false},
      {"a date as a number", {{"_fl_meta_", DocumentValue::Map{{"createdDate", 1760000000}}}}, "", false},
      {"meta that is no map", {{"_fl_meta_", "x"}}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChatSummary summary = ChatSummary::from(document("chats/c1", c.data));
    EXPECT_EQ(summary.id, "c1");
    EXPECT_EQ(summary.title, c.title);
    EXPECT_EQ(summary.created.has_value(), c.dated);
    if (c.dated) {
      EXPECT_EQ(*summary.created, kEpoch);
    }
  }
}

TEST(StudentHistoryValues, AMessageKeepsItsPromptAndJoinsAListAnswerWithARule) {
  struct Case {
    const char* what;
    backend::DocumentData data;
    std::string prompt;
    std::string response;
  };
  // A list answer is joined only when its elements are texts. One number among them empties the
  // whole response instead of leaving "Eerst" behind. Missing fields and fields of the wrong type
  // become empty text, never an error.
  const Case cases[] = {
      {"text", {{"prompt", "Wat is 1/2?"}, {"response", "Een half."}, {"status", "done"}}, "Wat is 1/2?", "Een half."},
      {"a list of texts", {{"response", DocumentValue::Array{"Eerst", "Dan"}}}, "", "Eerst\n\n---\n\nDan"},
      {"a list with a number", {{"response", DocumentValue::Array{"Eerst", 2}}}, "", ""},
      {"neither", {}, "", ""},
      {"fields of another type", {{"prompt", 3}, {"response", true}}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto message = historyMessage("m1", c.data);
    EXPECT_EQ(message.id, "m1");
    EXPECT_EQ(message.prompt, c.prompt);
    EXPECT_EQ(message.response, c.response);
    EXPECT_EQ(message.type, "tekst");
    EXPECT_EQ(message.thinking, "");
    EXPECT_EQ(message.modelIdentifier, "");
  }
  // The second element is a text and not a map, so it is dropped and one attachment remains.
  const auto attached = historyMessage(
      "m2", {{"attachments", DocumentValue::Array{DocumentValue::Map{{"type", "file"}, {"fileName", "a.pdf"}}, "skip"}}});
  ASSERT_EQ(attached.attachments.size(), 1u);
  EXPECT_EQ(attached.attachments.front().fileName, "a.pdf");
  // The older name fields count too, each type and name once.
  const auto older = historyMessage(
      "m3", {{"attachments", DocumentValue::Array{DocumentValue::Map{{"type", "image"}, {"fileName", "a.png"}}}},
             {"afbeeldingNamen", DocumentValue::Array{"a.png", "b.png"}},
             {"beeldUrls", DocumentValue::Array{"https://cdn.example.org/c.jpg"}}});
  // The map gives a.png, the name list adds only b.png because its a.png is already there as an
  // image, and the URL adds c.jpg: three in that order.
  ASSERT_EQ(older.attachments.size(), 3u);
  // An entry known only by its name gets its storage path from the media folder plus that name;
  // one known only by its URL gets its file name from the end of the URL.
  EXPECT_EQ(older.attachments[1].storagePath, "flamelink/media/b.png");
  EXPECT_EQ(older.attachments[2].fileName, "c.jpg");
  EXPECT_EQ(older.attachments[2].role, "context");
}

// Gives each test its own backend in a temporary folder, with a teacher who is a member of group
// h1 and three students in that group. Tests seed their accounts, chats and messages on top of
// this and then call openPage(), which builds the models from `context` and `services`.
class StudentHistoryTest : public ::testing::Test {
 protected:
  StudentHistoryTest() {
    backend::BackendConfig config;
    config.dataFolder = temp.path();
    local = backend::LocalBackend::open(config);
    context.uid = "u1";
    context.tenant.tenant = kTenant;
    context.realRoles = {"medewerker"};
    context.session.profile = backend::DocumentData{{"id", "m1"}, {"isDocent", true}};
    context.session.memberGroupIDs = {"h1"};
    allowHistory(true);
    // A plain pointer: `local` keeps ownership and has to outlive whatever uses the services.
    services.backend = local.get();
    // The page's callables are not part of the history: they fail here.
    services.call = [](const std::string& name, const core::JSONValue&, double, std::stop_token) -> core::JSONValue {
      throw backend::FunctionsError(backend::FunctionsErrorCode::notFound, name);
    };
    // Stands in for the translations by returning the key followed by its parameters, such as
    // "GROUP_PAGE.TABLE.VIEW_HISTORY name=Ada". Tests can then check which text was chosen and
    // with which values.
    services.text = [](std::string_view key, const foundation::TextParams& params) {
      std::string text(key);
      for (const auto& [name, value] : params) text += " " + name + "=" + value;
      return text;
    };
    seed("groepen/h1", {{"_fl_meta_", meta("groepen", "beheer", 0)}, {"naam", "1A"}, {"order", 1}});
    // The capitals in the address are deliberate: the account test expects the row to carry it in
    // lower case. The third student has neither address nor account, for the menu without entries.
    seedStudent("s1", "Ada", "Jansen", "Ada@School.example", true);
    seedStudent("s2", "Bram", "", "bram@school.example", true);
    seedStudent("s3", "Cas", "Visser", "", false);
  }

  // Replaces the whole permissions document, so this is the only permission the session holds. The
  // tests set it before they call openPage().
  void allowHistory(bool allowed) {
    context.session.permissions =
        backend::DocumentData{{"inzage", DocumentValue::Map{{"geschiedenisLeerling", allowed}}}};
  }

  backend::DocumentDatabase& tenantDb() { return local->database(kTenant); }

  // Writes one document in a batch of its own. A null `db` means the school's database; a default
  // argument cannot call the member function tenantDb(), so the choice is made in the body.
  void seed(const std::string& path, backend::DocumentData data, backend::DocumentDatabase* db = nullptr) {
    backend::WriteBatch batch;
    batch.set(DocumentPath(path), std::move(data));
    (db != nullptr ? *db : tenantDb()).commit(batch);
  }

  // `account` sets only the flag on the student's own document. The account document itself comes
  // from seedAccount(), so a student can be flagged as having an account while none can be found.
  void seedStudent(const std::string& id, const std::string& first, const std::string& last, const std::string& email,
                   bool account) {
    seed("leerlingen/" + id, {{"_fl_meta_", meta("leerlingen", "beheer", 0)}, {"voornaam", first}, {"achternaam", last},
                              {"email", email}, {"heeftAccount", account},
                              {"stamgroep", DocumentValue(DocumentReference{tenantDb().name(), "groepen/h1"})}});
  }

  // Accounts go to the default database and not to the school's. Their school is recorded only in
  // `locale`, which is why the same address can occur under two schools.
  void seedAccount(const std::string& id, const std::string& email, const std::string& tenant = kTenant) {
    seed("accounts/" + id, {{"_fl_meta_", DocumentValue::Map{{"locale", tenant}}}, {"email", email}}, &local->database());
  }

  // An empty `chatMeta` stands for the ordinary published meta of `owner` at `minute`. When a map
  // is passed, those two arguments are ignored, so the map must carry them itself.
  void seedChat(const std::string& id, const std::string& owner, int minute, DocumentValue::Map chatMeta = {}) {
    seed("chats/" + id, {{"_fl_meta_", chatMeta.empty() ? meta("chats", owner, minute) : std::move(chatMeta)},
                         {"titel", "Chat " + id}});
  }

  // The message points to its chat by a document reference, not by a bare id. The response is
  // derived from the prompt, so a test can tell which message an answer belongs to.
  void seedMessage(const std::string& id, const std::string& chat, int minute, const std::string& prompt) {
    seed("chatberichten/" + id, {{"_fl_meta_", meta("chatberichten", "acc-ada", minute)},
                                 {"chat", DocumentValue(DocumentReference{tenantDb().name(), "chats/" + chat})},
                                 {"prompt", prompt},
                                 {"response", "Antwoord op " + prompt}});
  }

  // Loads the groups, selects h1 and loads its page, waiting up to ten seconds for each load.
  // Returns null on a timeout or when there is no detail, so callers assert on the result first.
  // Each call replaces `model`, which destroys the previous GroupsModel; don't keep using a page
  // from an earlier call.
  GroupDetailModel* openPage() {
    model = std::make_unique<GroupsModel>(context, services);
    model->load();
    // The wait keeps the Qt event loop running, so queued results can be delivered. The group is
    // selected only after the list has loaded.
    if (!QTest::qWaitFor([&] { return model->loaded() && !model->loading(); }, 10000)) return nullptr;
    model->select({"groep:h1"});
    GroupDetailModel* page = model->detail();
    if (page == nullptr) return nullptr;
    page->load();
    if (!QTest::qWaitFor([&] { return !page->loading(); }, 10000)) return nullptr;
    return page;
  }

  static std::vector<std::string> chatIDs(const StudentHistoryModel& history) {
    std::vector<std::string> ids;
    for (const auto& chat : history.chats()) ids.push_back(chat.id);
    return ids;
  }

  static std::vector<std::string> prompts(const StudentHistoryModel& history) {
    std::vector<std::string> list;
    for (const auto& message : history.messages()) list.push_back(message.prompt);
    return list;
  }

  // Members are destroyed in reverse order: the model goes first, then the services and context,
  // then the backend, and the folder last. Moving `model` above `local` would let the backend
  // disappear while the model still exists.
  corvane::testing::TempDir temp;
  std::unique_ptr<backend::LocalBackend> local;
  app::session::SignedInContext context;
  GroupsServices services;
  std::unique_ptr<GroupsModel> model;
};

TEST_F(StudentHistoryTest, TheTwentyNewestPublishedChatsOfTheAccountComeNewestFirst) {
  // Five more than the limit, with c24 the newest. The expected result is c24 down to c5, and c0
  // to c4 fall off.
  for (int i = 0; i < 25; ++i) seedChat("c" + std::to_string(i), "acc-ada", i);
  // These four chats are newer than c24 and each fails one condition: owner, school, status or
  // environment. If a condition were not applied, its chat would appear at the front of the list.
  seedChat("other-user", "acc-bram", 100);
  seedChat("other-tenant", "acc-ada", 101, meta("chats", "acc-ada", 101, "elders"));
  seedChat("withdrawn", "acc-ada", 102, meta("chats", "acc-ada", 102, kTenant, "review"));
  seedChat("staging", "acc-ada", 103, meta("chats", "acc-ada", 103, kTenant, "publish", "staging"));
  GroupDetailModel* page = openPage();
  ASSERT_NE(page, nullptr);
  const auto chats = page->studentChats("acc-ada");
  ASSERT_EQ(chats.size(), 20u);
  for (std::size_t i = 0; i < chats.size(); ++i) EXPECT_EQ(chats[i].id, "c" + std::to_string(24 - i));
  EXPECT_EQ(chats.front().title, "Chat c24");
}

TEST_F(StudentHistoryTest, TheAccountIsFoundByTheRowsAddressInTheTenantOnly) {
  // The same address under another school must not match, so the first lookup throws although an
  // account with that address exists.
  seedAccount("acc-elsewhere", "ada@school.example", "elders");
  GroupDetailModel* page = openPage();
  ASSERT_NE(page, nullptr);
  const StudentRow ada = page->students().front();
  ASSERT_EQ(ada.email, "ada@school.example");
  EXPECT_THROW((void)page->accountID(ada), HistoryFailure);
  // Added after the page has loaded and after a failed lookup. The next call finds it, so
  // accountID() must neither rely on data from the page load nor remember the failure.
  seedAccount("acc-ada", "ada@school.example");
  EXPECT_EQ(page->accountID(ada), "acc-ada");
}

TEST_F(StudentHistoryTest, TheSheetSelectsTheNewestChatAndFollowsTheSelection) {
  seedAccount("acc-ada", "ada@school.example");
  seedChat("older", "acc-ada", 1);
  seedChat("newer", "acc-ada", 2);
  // Written in the opposite order of their dates, so the expected "eerste", "tweede" can only come
  // from sorting by date. Messages run oldest first, while chats run newest first.
  seedMessage("m2", "newer", 5, "tweede");
  seedMessage("m1", "newer", 4, "eerste");
  seedMessage("m3", "older", 3, "oud");
  GroupDetailModel* page = openPage();
  ASSERT_NE(page, nullptr);
  page->openStudentHistory("s1");
  StudentHistoryModel* history = page->history();
  ASSERT_NE(history, nullptr);
  EXPECT_TRUE(history->loading());
  EXPECT_EQ(history->name(), "Ada Jansen");
  // Waits for the messages as well as for `loading`, since the messages belong to the chat that is
  // selected once the list of chats is known.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !history->loading() && history->messages().size() == 2; }, 10000));
  EXPECT_EQ(chatIDs(*history), (std::vector<std::string>{"newer", "older"}));
  EXPECT_EQ(history->selected(), "newer");
  EXPECT_EQ(prompts(*history), (std::vector<std::string>{"eerste", "tweede"}));
  EXPECT_EQ(history->messageRows().front().toMap().value("response").toString(), "Antwoord op eerste");

  // A quick second choice: only the last chosen chat's messages show.
  history->select("older");
  history->select("newer");
  history->select("older");
  ASSERT_TRUE(QTest::qWaitFor([&] { return prompts(*history) == std::vector<std::string>{"oud"}; }, 10000));
  // The wait above ends at the first match. This pause gives a late answer for "newer" the time to
  // arrive, and the next check shows that it does not replace "oud".
  QTest::qWait(200);
  EXPECT_EQ(prompts(*history), (std::vector<std::string>{"oud"}));

  // Clearing the selection takes effect at once, without a wait, and is not an error.
  history->select("");
  EXPECT_TRUE(history->messages().empty());
  EXPECT_TRUE(history->error().isEmpty());
  page->closeHistory();
  EXPECT_EQ(page->history(), nullptr);
}

TEST_F(StudentHistoryTest, AStudentWithoutAnAccountDocumentShowsTheNoAccountText) {
  seedChat("c1", "", 1);  // a chat without an owner is never taken for theirs
  GroupDetailModel* page = openPage();
  ASSERT_NE(page, nullptr);
  // This student is flagged as having an account, but no account document was seeded, so the
  // lookup by address finds nothing.
  page->openStudentHistory("s2");
  StudentHistoryModel* history = page->history();
  ASSERT_NE(history, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !history->loading(); }, 10000));
  EXPECT_EQ(history->error(), "APP_MESSAGES.M_3A875F0A7F5F");
  EXPECT_TRUE(history->chats().empty());
  EXPECT_TRUE(history->messages().empty());
  // The failed lookup is reported as an error and not as the empty state, even though the list of
  // chats is empty.
  EXPECT_FALSE(history->empty());
}

TEST_F(StudentHistoryTest, AnAccountTargetReadsThatAccountsChatsWithoutALookup) {
  seedChat("c1", "acc-code", 1);
  GroupDetailModel* page = openPage();
  ASSERT_NE(page, nullptr);
  // The target carries the account id itself. No account document was seeded for "acc-code", so a
  // lookup would have ended in an error instead of the chat.
  page->showHistory(HistoryTarget{"acc-code", "Anoniem", std::nullopt, std::string("acc-code")});
  StudentHistoryModel* history = page->history();
  ASSERT_NE(history, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !history->loading(); }, 10000));
  EXPECT_EQ(history->error(), "");
  EXPECT_EQ(chatIDs(*history), (std::vector<std::string>{"c1"}));

  // No chats: the empty state.
  page->showHistory(HistoryTarget{"acc-none", "Niemand", std::nullopt, std::string("acc-none")});
  // Fetched again because showing another target may put a different model in place.
  history = page->history();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !history->loading(); }, 10000));
  EXPECT_TRUE(history->empty());
  EXPECT_EQ(history->selected(), "");
}

TEST_F(StudentHistoryTest, TheRowMenuAndDoubleClickFollowTheAccountAndThePermission) {
  struct Case {
    const char* what;
    bool permission;
    const char* row;
    std::vector<std::string> actions;
    bool opens;
  };
  // The permission removes only the history entry; copying the address stays possible. Opening by
  // double-click must agree with the menu: it works just where "history" is offered.
  const Case cases[] = {
      {"a student with an account", true, "s1", {"history", "copyEmail"}, true},
      {"without the permission", false, "s1", {"copyEmail"}, false},
      {"no account and no address", true, "s3", {}, false},
      {"an unknown row", true, "zz", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    allowHistory(c.permission);
    GroupDetailModel* page = openPage();
    ASSERT_NE(page, nullptr);
    std::vector<std::string> actions;
    for (const auto& item : page->studentMenu(c.row)) actions.push_back(item.toMap().value("action").toString().toStdString());
    EXPECT_EQ(actions, c.actions);
    page->openSelectedHistory({c.row});
    EXPECT_EQ(page->history() != nullptr, c.opens);
    page->closeHistory();
  }
  allowHistory(true);
  GroupDetailModel* page = openPage();
  ASSERT_NE(page, nullptr);
  const QVariantList menu = page->studentMenu("s1");
  ASSERT_FALSE(menu.isEmpty());
  EXPECT_EQ(menu.front().toMap().value("text").toString(), "GROUP_PAGE.TABLE.VIEW_HISTORY name=Ada");
  // Two selected rows: no items.
  page->selectStudent("s1", false);
  // With `true` the row is toggled within the selection instead of replacing it: here s2 is added,
  // and the same call further down takes it out again.
  page->selectStudent("s2", true);
  EXPECT_EQ(page->studentSelection(), (QStringList{"s1", "s2"}));
  EXPECT_TRUE(page->studentMenu("s1").isEmpty());
  // A right-click on a row outside the selection acts on that row.
  EXPECT_EQ(page->studentMenu("s3").size(), 0);
  page->selectStudent("s2", true);
  EXPECT_EQ(page->studentSelection(), (QStringList{"s1"}));
  EXPECT_EQ(page->studentMenu("s1").size(), 2);
}

TEST_F(StudentHistoryTest, ARangeSelectionRunsFromTheLastClickedRowInTheTablesOrder) {
  GroupDetailModel* page = openPage();
  ASSERT_NE(page, nullptr);
  QStringList order;
  // The ids are taken in the order the table shows them, so the test does not depend on how the
  // table sorts.
  for (const auto& entry : page->studentRows()) order << entry.toMap().value("id").toString();
  ASSERT_GE(order.size(), 3);
  page->selectStudent(order[2], false);
  // The range runs upwards from row 2 to row 0, yet the selection is reported in table order: rows
  // 0, 1 and 2.
  page->selectStudentRange(order[0]);
  EXPECT_EQ(page->studentSelection(), order.mid(0, 3));
  // The anchor stays: a second range from the same row.
  page->selectStudentRange(order[1]);
  // Rows 1 and 2: the new range replaces the previous one, so row 0 is no longer selected.
  EXPECT_EQ(page->studentSelection(), order.mid(1, 2));
  // An id the table does not show changes nothing.
  page->selectStudentRange("nobody");
  EXPECT_EQ(page->studentSelection(), order.mid(1, 2));
}

}  // namespace
}  // namespace corvane::groups
