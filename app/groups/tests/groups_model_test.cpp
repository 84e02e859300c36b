// The groups models on the embedded backend with seeded records: the
// dashboard's reads (slices of at most 30 ids), its badges from scripted
// callables, deletion with one record that cannot be deleted, a new lesson
// group saved with its members, and the group page's access and policy
// actions through a scripted "manageAiAccess".
#include <gtest/gtest.h>

#include <mutex>

#include <QTest>

#include "corvane/backend/backend.h"
#include "corvane/backend/backend_error.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/testing/temp_dir.h"
#include "groups/group_detail_model.h"
#include "groups/groups_model.h"
#include "groups/lesson_group_editor_model.h"
#include "groups/tests/groups_test_support.h"

namespace corvane::groups {
namespace {

using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using core::JSONValue;

using fixtures::kTenant;

// The default creator differs from the signed-in uid "u1", so a record counts as the teacher's own
// only where a test passes "u1", as seedLessonGroup does.
DocumentValue::Map meta(const std::string& schema, const std::string& createdBy = "beheer") {
  return {{"locale", kTenant}, {"env", "production"}, {"schema", schema}, {"status", "publish"}, {"createdBy", createdBy}};
}

// A database that answers as the one it wraps, counts the document-id
// queries it is asked (and their sizes), and refuses to delete the paths
// it is told to.
class WatchedDatabase final : public backend::DocumentDatabase {
 public:
  explicit WatchedDatabase(backend::DocumentDatabase& inner) : inner_(inner) {}
  const std::string& name() const noexcept override { return inner_.name(); }
  backend::DocumentSnapshot get(const DocumentPath& path, backend::Source source, std::stop_token stop) override {
    return inner_.get(path, source, stop);
  }
  // The lock covers just the bookkeeping and is released before the query is forwarded, so a slow
  // query does not hold up others. An `in` filter on the document id must carry an array, because
  // its size is read without a check.
  backend::QuerySnapshot query(const backend::Query& query, backend::Source source, std::stop_token stop) override {
    for (const auto& filter : query.filters()) {
      if (filter.field.isDocumentId() && filter.op == backend::FilterOperator::in) {
        std::lock_guard lock(mutex);
        idSlices.push_back(filter.value.arrayValue()->size());
      }
    }
    return inner_.query(query, source, stop);
  }
  std::int64_t count(const backend::Query& query, std::stop_token stop) override { return inner_.count(query, stop); }
  // The refusal is thrown before anything reaches the wrapped database, so a batch with one
  // refused path changes nothing, its other writes included. A model that wants the other
  // deletions to succeed must therefore commit them separately.
  backend::CommitResult commit(const backend::WriteBatch& batch, std::stop_token stop) override {
    for (const auto& write : batch.writes()) {
      if (const auto* removal = std::get_if<backend::DeleteWrite>(&write)) {
        std::lock_guard lock(mutex);
        if (refused.contains(removal->path.string()))
          throw backend::BackendError(backend::BackendErrorCode::permissionDenied, "refused");
      }
    }
    return inner_.commit(batch, stop);
  }
  // Transactions are forwarded whole: a delete made inside the body is not checked against
  // `refused`, and its reads are not counted.
  backend::CommitResult runTransaction(const std::function<void(backend::Transaction&)>& body,
                                       backend::TransactionOptions options, std::stop_token stop) override {
    return inner_.runTransaction(body, options, stop);
  }
  backend::ListenerRegistration listenDocument(const DocumentPath& path, backend::DocumentListener listener,
                                               backend::ListenErrorHandler onError) override {
    return inner_.listenDocument(path, std::move(listener), std::move(onError));
  }
  backend::ListenerRegistration listenQuery(const backend::Query& query, backend::QueryListener listener,
                                            backend::ListenErrorHandler onError) override {
    return inner_.listenQuery(query, std::move(listener), std::move(onError));
  }

  // Guards the two members below while query and commit run. The tests fill `refused` before they
  // build a model and read `idSlices` once the model has settled.
  std::mutex mutex;
  // One entry per document-id `in` filter, in the order the queries arrive; 65 ids asked in slices
  // give 30, 30, 5.
  std::vector<std::size_t> idSlices;
  std::set<std::string> refused;

 private:
  backend::DocumentDatabase& inner_;
};

// Gives the model the watched database for the test tenant and passes everything else on to the
// wrapped backend. The fixture seeds and checks through the wrapped backend itself, so its own
// reads and writes are neither counted nor refused.
class WatchedBackend final : public backend::Backend {
 public:
  // The tenant database is looked up once, here, and held by reference, so the wrapped backend has
  // to outlive this object.
  explicit WatchedBackend(backend::Backend& inner) : inner_(inner), tenant_(inner.database(kTenant)) {}
  std::string_view kind() const noexcept override { return inner_.kind(); }
  backend::DocumentDatabase& database(std::string_view name) override {
    if (name == kTenant) return tenant_;
    return inner_.database(name);
  }
  backend::Auth& auth() override { return inner_.auth(); }
  backend::Functions& functions(std::string_view region) override { return inner_.functions(region); }
  backend::ObjectStorage& storage() override { return inner_.storage(); }
  WatchedDatabase& tenant() { return tenant_; }

 private:
  backend::Backend& inner_;
  WatchedDatabase tenant_;
};

class GroupsModelTest : public ::testing::Test {
 protected:
  // Signs in a teacher with two identities that must not be mixed up: the account "u1", which
  // records name as their creator, and the staff record "m1", which groups reference under
  // "medewerkers". Tests adjust the context first and build the model afterwards.
  GroupsModelTest() {
    backend::BackendConfig config;
    config.dataFolder = temp.path();
    local = backend::LocalBackend::open(config);
    watched = std::make_unique<WatchedBackend>(*local);
    context.uid = "u1";
    context.email = "anna@example.org";
    context.tenant.tenant = kTenant;
    context.realRoles = {"medewerker"};
    context.session.profile = backend::DocumentData{{"id", "m1"}, {"isDocent", true}};
    context.session.schoolID = "s1";
    // Rights on lesson groups reach own records only, and there are none on home groups. A test
    // that needs more replaces the whole map, as the home group deletion does.
    context.session.permissions = backend::DocumentData{
        {"tenant", DocumentValue::Map{{"lesgroepen", DocumentValue::Map{{"create", DocumentValue::Map{{"eigenRecords", true}}},
                                                                        {"delete", DocumentValue::Map{{"eigenRecords", true}}},
                                                                        {"update", DocumentValue::Map{{"eigenRecords", true}}}}}}}};
    services.backend = watched.get();
    // Stands in for the translations: the key followed by its parameters, so "count" 3 under key K
    // reads "K count=3". Expected messages can thus be written without depending on a language.
    services.text = [](std::string_view key, const foundation::TextParams& params) {
      std::string text(key);
      for (const auto& [name, value] : params) text += " " + name + "=" + value;
      return text;
    };
    // A call is recorded before its handler is looked up, so calls that end in notFound are listed
    // too. The handler runs with the mutex held: it must not lock the mutex itself, and any state
    // it reads can be changed by a test under the same lock.
    services.call = [this](const std::string& name, const JSONValue& payload, double, std::stop_token) {
      std::lock_guard lock(mutex);
      calls.emplace_back(name, payload);
      const auto handler = handlers.find(name);
      if (handler == handlers.end()) throw backend::FunctionsError(backend::FunctionsErrorCode::notFound, name);
      return handler->second(payload);
    };
  }

  // The unwatched database, so seeding and checking work even for paths the model is refused.
  backend::DocumentDatabase& tenantDb() { return local->database(kTenant); }
  DocumentReference ref(const std::string& path) { return {tenantDb().name(), path}; }

  void seed(const std::string& path, backend::DocumentData data) {
    backend::WriteBatch batch;
    batch.set(DocumentPath(path), std::move(data));
    tenantDb().commit(batch);
  }

  // Creator "u1" makes the group fall under the own-records rights, and the reference to "m1"
  // makes it one of the teacher's groups. The order is a parameter because the dashboard sorts by
  // it and leaves out groups without one.
  void seedLessonGroup(const std::string& id, const std::string& name, int order, DocumentValue::Array students = {}) {
    seed("lesgroepen/" + id, {{"_fl_meta_", meta("lesgroepen", "u1")},
                              {"naam", name},
                              {"order", order},
                              {"inlogcode", false},
                              {"school", DocumentValue(ref("scholen/s1"))},
                              {"leerlingen", std::move(students)},
                              {"medewerkers", DocumentValue::Array{DocumentValue(ref("medewerkers/m1"))}}});
  }

  std::unique_ptr<GroupsModel> makeModel() {
    return std::make_unique<GroupsModel>(context, services);
  }

  // Returns void because the ASSERT macros need that. A fatal failure leaves only this helper, so
  // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well. The short extra wait lets
  // events still queued after loading be handled.
  static void waitLoaded(GroupsModel& model) {
    model.load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.loaded() && !model.loading(); }, 10000));
    QTest::qWait(50);
  }

  // Members are destroyed in reverse order, so the declaration order matters: the watched backend
  // goes before the local one it refers to, and the local one before the folder holding its data.
  corvane::testing::TempDir temp;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<WatchedBackend> watched;
  app::session::SignedInContext context;
  GroupsServices services;
  std::mutex mutex;
  std::vector<std::pair<std::string, JSONValue>> calls;
  // Looked up by name at each call, so a test can replace a handler halfway and the same page gets
  // the new answer.
  std::map<std::string, std::function<JSONValue(const JSONValue&)>> handlers;
};

TEST_F(GroupsModelTest, ReadsSixtyFiveHomeGroupsInSlicesOfThirtyAndTheOrderedLessonGroups) {
  DocumentValue::Array profileGroups;
  for (int i = 0; i < 65; ++i) {
    const std::string id = "g" + std::to_string(i);
    seed("groepen/" + id, {{"_fl_meta_", meta("groepen")}, {"naam", "Groep " + std::to_string(i)}, {"order", 1}});
    profileGroups.emplace_back(ref("groepen/" + id));
  }
  // The home groups of this teacher come from the references in the profile; the tests further
  // down use the session's memberGroupIDs instead.
  context.session.profile->insert_or_assign("groepen", DocumentValue(profileGroups));
  seedLessonGroup("l2", "Wiskunde", 2);
  seedLessonGroup("l1", "Engels", 1);
  seed("lesgroepen/l3", {{"_fl_meta_", meta("lesgroepen")}, {"naam", "Zonder volgorde"},
                         {"medewerkers", DocumentValue::Array{DocumentValue(ref("medewerkers/m1"))}}});
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(waitLoaded(*model));
  EXPECT_EQ(model->error(), "");
  // 65 ids make two full slices and a rest of 5. The exact list also shows that the groups were
  // read once, since a repeated read would append further slices.
  EXPECT_EQ(watched->tenant().idSlices, (std::vector<std::size_t>{30, 30, 5}));
  ASSERT_EQ(model->homeGroups().size(), 65u);
  // Each home group has order 1, so the name decides. Plain text order would put "Groep 10" at
  // index 2, directly after "Groep 1".
  EXPECT_EQ(model->homeGroups()[0].group.name, "Groep 0");
  EXPECT_EQ(model->homeGroups()[9].group.name, "Groep 9");   // natural order: 9 before 10
  EXPECT_EQ(model->homeGroups()[10].group.name, "Groep 10");
  ASSERT_EQ(model->lessonGroups().size(), 2u);  // the group without "order" is not listed
  // "Wiskunde" was seeded first, so the listing follows the order field and not the order of
  // writing.
  EXPECT_EQ(model->lessonGroups()[0].group.name, "Engels");
  EXPECT_EQ(model->lessonGroups()[1].group.name, "Wiskunde");
  EXPECT_TRUE(model->canCreateLessonGroups());
  EXPECT_FALSE(model->needsGroupSelection());
}

TEST_F(GroupsModelTest, TheCentralTenantAndNonTeachersReadNothing) {
  context.tenant.tenant = "default";
  auto central = makeModel();
  central->load();
  // There is no signal to wait for when nothing should happen, so a fixed pause gives a wrongly
  // started read time to show.
  QTest::qWait(100);
  EXPECT_FALSE(central->loaded());
  context.tenant.tenant = kTenant;
  context.session.profile = backend::DocumentData{{"id", "m1"}, {"isDocent", false}};
  auto staff = makeModel();
  EXPECT_FALSE(staff->available());
  staff->load();
  QTest::qWait(100);
  EXPECT_FALSE(staff->loaded());
  EXPECT_TRUE(watched->tenant().idSlices.empty());
}

TEST_F(GroupsModelTest, BadgesCountOpenAlertsAndReportsAfterTheSeenMark) {
  services.edition = foundation::DesktopBrand::school;
  // The entries are empty objects, so the badge has to count entries without needing any field of
  // them.
  handlers["listAiAlerts"] = [](const JSONValue&) {
    return JSONValue::parse(R"({"alerts": [{}, {}, {}]})");
  };
  // Three of the four are unread. The first counts by generatedAt; the second has a null there and
  // falls back to periodEnd; the fourth gives its moment as a seconds object, which lies in 2030.
  // The third, at 1000, lies in 1970 whether read as seconds or milliseconds, and is taken as
  // seen.
  handlers["listWeeklyAiReports"] = [](const JSONValue&) {
    return JSONValue::parse(R"({"reports": [{"generatedAt": "2030-01-01T00:00:00Z"},
                                            {"generatedAt": null, "periodEnd": "2030-01-01T00:00:00Z"},
                                            {"periodEnd": 1000},
                                            {"periodEnd": {"_seconds": 1900000000}}]})");
  };
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(waitLoaded(*model));
  // The badges arrive by calls of their own and may come after the groups have loaded, so each is
  // waited for separately.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->openAlertCount() == 3; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->unreadReportCount() == 3; }, 5000));
  EXPECT_EQ(model->alertsHelp().toStdString(), "GROUPS_DASHBOARD.ALL_ALERTS, GROUPS_DASHBOARD.OPEN_ALERTS_COUNT count=3");
  // Takes effect at once, without a new call, and clears the reports dated in the future too.
  model->markReportsSeen();
  EXPECT_EQ(model->unreadReportCount(), 0);
  std::lock_guard lock(mutex);
  const auto alerts = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.first == "listAiAlerts"; });
  ASSERT_NE(alerts, calls.end());
  // The limit travels inside "filters" while the tenant stands beside it at the top level of the
  // request.
  EXPECT_EQ(alerts->second.member("filters")->number("limit"), 100);
  EXPECT_EQ(alerts->second.string("tenant"), kTenant);

  // Other editions ask nothing.
  EXPECT_FALSE(GroupsModel::isUnreadReport(JSONValue::parse(R"({"generatedAt": 1000})"), 1000));
  // The comparison is strict: a report made exactly at the seen mark of 1000 is seen, one at 1001
  // is unread.
  EXPECT_TRUE(GroupsModel::isUnreadReport(JSONValue::parse(R"({"generatedAt": 1001})"), 1000));
}

TEST_F(GroupsModelTest, AFailedDeletionLeavesThatGroupAndReportsTheOthers) {
  seedLessonGroup("l1", "Een", 1);
  seedLessonGroup("l2", "Twee", 2);
  seedLessonGroup("l3", "Drie", 3);
  watched->tenant().refused.insert("lesgroepen/l2");
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(waitLoaded(*model));
  ASSERT_EQ(model->lessonGroups().size(), 3u);
  // A marker text: if the partly failed deletion announced success, this notice would be replaced.
  model->setNotice("before");
  // Each key carries the kind of group before the id, "lesgroep:" for lesson groups and "groep:"
  // for home groups, because the two live in different collections and could share an id.
  model->requestDeletion({"lesgroep:l1", "lesgroep:l2", "lesgroep:l3"});
  // The request only prepares the question, and does so asynchronously; nothing is deleted until
  // confirmDeletion.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->deletionPending(); }, 5000));
  EXPECT_EQ(model->deleteMessage().toStdString(),
            "GROUPS_DASHBOARD.DELETE_GROUPS_MESSAGE count=3\n\nGROUPS_DASHBOARD.DELETE_LOGIN_GROUPS_WARNING\n\n"
            "GROUPS_DASHBOARD.DELETE_GROUPS_CONFIRM");
  model->confirmDeletion();
  // deleting() is false before the work starts as well as after it, so the wait also asks for the
  // error that marks the end.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->deleting() && !model->error().isEmpty(); }, 10000));
  // The count is of the groups that were deleted, not of those that failed: three asked, l2
  // refused, so 2. That l3 is gone shows the work went on past the refusal.
  EXPECT_EQ(model->error().toStdString(), "GROUPS_DASHBOARD.DELETE_GROUPS_ERROR count=2");
  EXPECT_EQ(model->notice(), "before");
  ASSERT_EQ(model->lessonGroups().size(), 1u);
  EXPECT_EQ(model->lessonGroups()[0].group.id, "l2");
  EXPECT_TRUE(tenantDb().get(DocumentPath("lesgroepen/l2")).exists());
  EXPECT_FALSE(tenantDb().get(DocumentPath("lesgroepen/l1")).exists());
}

TEST_F(GroupsModelTest, DeletingHomeGroupsWarnsAboutTheirStudentsAndKeepsARefusedOne) {
  // The home groups here are created by "beheer", so the right to delete own records would not
  // cover them; the test gives the right for all records instead.
  context.realRoles = {"medewerker", "admin"};
  context.session.permissions = backend::DocumentData{
      {"tenant", DocumentValue::Map{{"groepen", DocumentValue::Map{{"delete", DocumentValue::Map{{"alleRecords", true}}}}}}}};
  context.session.memberGroupIDs = {"h1", "h2"};
  seed("groepen/h1", {{"_fl_meta_", meta("groepen")}, {"naam", "1A"}, {"order", 1}});
  seed("groepen/h2", {{"_fl_meta_", meta("groepen")}, {"naam", "1B"}, {"order", 2}});
  // The 12 students all belong to h1 and none to h2, so the warning's count of 12 is the total
  // over the chosen groups.
  for (int i = 0; i < 12; ++i)
    seed("leerlingen/s" + std::to_string(i), {{"_fl_meta_", meta("leerlingen")}, {"stamgroep", DocumentValue(ref("groepen/h1"))}});
  watched->tenant().refused.insert("groepen/h2");
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(waitLoaded(*model));
  ASSERT_EQ(model->homeGroups().size(), 2u);
  model->requestDeletion({"groep:h1", "groep:h2"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->deletionPending(); }, 5000));
  EXPECT_EQ(model->deleteMessage().toStdString(),
            "GROUPS_DASHBOARD.DELETE_GROUPS_MESSAGE count=2\n\nGROUPS_DASHBOARD.DELETE_HOME_GROUPS_STUDENTS_WARNING count=12\n\n"
            "GROUPS_DASHBOARD.DELETE_GROUPS_CONFIRM");
  model->confirmDeletion();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->deleting() && !model->error().isEmpty(); }, 10000));
  // The dashboard drops the deleted h1 without a reload by the test and keeps the refused h2.
  ASSERT_EQ(model->homeGroups().size(), 1u);
  EXPECT_EQ(model->homeGroups()[0].group.id, "h2");
}

TEST_F(GroupsModelTest, ANewLessonGroupIsSavedWithItsTeachersAndStudents) {
  seed("groepen/h1", {{"_fl_meta_", meta("groepen")}, {"naam", "1A"}, {"order", 1}, {"school", DocumentValue(ref("scholen/s1"))}});
  seed("leerlingen/st1", {{"_fl_meta_", meta("leerlingen")}, {"voornaam", "Bram"}, {"achternaam", "Berg"},
                          {"stamgroep", DocumentValue(ref("groepen/h1"))}});
  // No last name on purpose: the shown name is then just "Ada", without a trailing space.
  seed("leerlingen/st2", {{"_fl_meta_", meta("leerlingen")}, {"voornaam", "Ada"}, {"stamgroep", DocumentValue(ref("groepen/h1"))}});
  seed("medewerkers/m1", {{"_fl_meta_", meta("medewerkers")}, {"voornaam", "Anna"},
                          {"alleVestigingen", DocumentValue::Array{DocumentValue(ref("scholen/s1"))}}});
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(waitLoaded(*model));
  model->openNewLessonGroup();
  LessonGroupEditorModel* editor = model->editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->purposePending());
  // Saving stays blocked until a purpose, a name and members have been given; the same check
  // further down expects it to be open.
  EXPECT_TRUE(editor->saveDisabled());
  editor->load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->loading(); }, 5000));
  ASSERT_EQ(editor->teacherRows().size(), 1);
  editor->choosePurpose("leerlingen");
  // The surrounding spaces and the tab are dropped before the name is stored, as the check on
  // "naam" shows.
  editor->setName("  Biologie\t");
  // Choosing a home group loads its students asynchronously. Toggling before the rows are there
  // would select nobody, hence the wait.
  editor->setHomeGroup("h1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->homeGroupStudentRows().size() == 2; }, 5000));
  editor->toggleAllHomeGroupStudents();
  EXPECT_TRUE(editor->homeGroupFullySelected());
  ASSERT_EQ(editor->selectedStudents().size(), 2u);
  // Bram was seeded first and has the lower id, so Ada in front shows that the selection is sorted
  // by name. The stored references keep that order: st2, then st1.
  EXPECT_EQ(editor->selectedStudents()[0].name, "Ada");
  EXPECT_FALSE(editor->saveDisabled());
  // Copied before saving, because a successful save closes the editor and the pointer must not be
  // used afterwards.
  const std::string id = editor->id();
  editor->save();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->lessonGroups().size() == 1; }, 10000));
  EXPECT_EQ(model->notice().toStdString(), "APP_MESSAGES.M_83B41435933D");
  const auto stored = tenantDb().get(DocumentPath("lesgroepen/" + id));
  ASSERT_TRUE(stored.exists());
  EXPECT_EQ(*stored.data->at("naam").stringValue(), "Biologie");
  EXPECT_EQ(stored.data->at("inlogcode"), DocumentValue(false));
  EXPECT_EQ(referenceIDs(&stored.data->at("leerlingen")), (std::vector<std::string>{"st2", "st1"}));
  // The test never picks a teacher, so the editor itself adds the signed-in one to a new group.
  EXPECT_EQ(referenceIDs(&stored.data->at("medewerkers")), (std::vector<std::string>{"m1"}));
  // Written as an empty array and not left out: at() would throw if the field were missing.
  EXPECT_TRUE(stored.data->at("accounts").arrayValue()->empty());
  EXPECT_EQ(model->lessonGroups()[0].group.name, "Biologie");
}

TEST_F(GroupsModelTest, TheGroupPageStartsExtendsAndStopsAccessAndSavesThePolicy) {
  seedLessonGroup("l1", "Engels", 1);
  // Captured by reference in the handler, so it is declared before the model and outlives it.
  JSONValue storedPolicy = JSONValue::object();
  handlers["manageAiAccess"] = [&storedPolicy](const JSONValue& request) {
    const std::string action = request.string("action").value_or("");
    if (action == "start" || action == "extend") {
      // Plays the backend: the restrictions are returned as they were sent, and the expiry is
      // fixed at the start of 2100. The session therefore counts as running whatever duration was
      // asked for.
      storedPolicy = JSONValue::object(
          {{"availability",
            JSONValue::object({{"activeSession",
                                JSONValue::object({{"enabled", true},
                                                   {"expiresAt", JSONValue::object({{"_seconds", 4102444800.0}, {"_nanoseconds", 0}})},
                                                   {"restrictions", *request.member("restrictions")}})}})}});
      return JSONValue::object({{"policy", storedPolicy}});
    }
    // An empty policy has no activeSession, which the page reads as access no longer running.
    if (action == "stop") return JSONValue::object({{"policy", JSONValue::object()}});
    if (action == "update-policy") return JSONValue::object({{"policy", *request.member("policy")}});
    return JSONValue::object();
  };
  // Without a handler the fixture's call would throw notFound for the page's chats.
  handlers["groupChat"] = [](const JSONValue&) { return JSONValue::object(); };
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(waitLoaded(*model));
  model->select({"lesgroep:l1"});
  GroupDetailModel* page = model->detail();
  ASSERT_NE(page, nullptr);
  page->load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->loading(); }, 5000));
  EXPECT_TRUE(page->accessState().value("temporary").toBool() == false);
  // Changes only the form; the restriction is sent along with the next access duration.
  page->setSessionField("blockInternet", true);
  // Starts a session when none is running and extends the running one otherwise, so 30 here sends
  // "start" and the later 45 sends "extend".
  page->setAccessDuration(30);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy() && !page->notice().isEmpty(); }, 5000));
  EXPECT_EQ(page->notice().toStdString(), "ADMIN.TOEGANGSTIJDEN.SESSION_UPDATED");
  EXPECT_TRUE(page->accessState().value("running").toBool());
  EXPECT_TRUE(page->sessionForm().blockInternet);
  page->setAccessDuration(45);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy(); }, 5000));
  page->stopAccess();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy(); }, 5000));
  EXPECT_FALSE(page->accessState().value("running").toBool());
  {
    // Held within this block only. The page's next calls need the same mutex to be recorded, so
    // keeping it would make the policy save below time out.
    std::lock_guard lock(mutex);
    std::vector<std::string> actions;
    for (const auto& [name, payload] : calls)
      if (name == "manageAiAccess") actions.push_back(payload.string("action").value_or(""));
    EXPECT_EQ(actions, (std::vector<std::string>{"start", "extend", "stop"}));
    // The first such call is the "start" checked above. The reference points into `calls`, which
    // may reallocate when it grows, so it is used only while the lock is held.
    const auto& start = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.first == "manageAiAccess"; })->second;
    EXPECT_EQ(start.string("tenantId"), kTenant);
    EXPECT_EQ(start.string("targetType"), "lesgroep");
    EXPECT_EQ(start.number("durationMinutes"), 30);
    // The form's "block" switch is sent as its opposite: blockInternet true becomes
    // internetSearchAllowed false.
    EXPECT_EQ(start.member("restrictions")->member("features")->flag("internetSearchAllowed"), false);
  }

  page->setPolicyField("closedMode", true);
  page->setPolicyField("contextLimit", "150");
  EXPECT_TRUE(page->policyUnsaved());
  page->savePolicy();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy(); }, 5000));
  EXPECT_EQ(page->notice().toStdString(), "APP_MESSAGES.M_80E578CAF4CB");
  EXPECT_FALSE(page->policyUnsaved());
  EXPECT_TRUE(page->policyStoredConfigured());
  // Entered as the text "150" and limited to 100 by the page itself, since the scripted backend
  // returns the policy exactly as it was sent.
  EXPECT_EQ(page->policyForm().contextLimit, 100);

  // A reply without a policy is a failed save: the edits stay.
  handlers["manageAiAccess"] = [](const JSONValue&) { return JSONValue::object(); };
  page->setPolicyField("blockCode", true);
  page->savePolicy();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy(); }, 5000));
  EXPECT_EQ(page->error().toStdString(), "ADMIN.TOEGANGSTIJDEN.SAVE_ERROR");
  EXPECT_TRUE(page->policyUnsaved());
}

// The group page's new chat: a second press before the answer makes no
// second chat, a blank or overlong name none at all, and a retry after a
// failure carries the same request id.
TEST_F(GroupsModelTest, TheGroupPageCreatesOneChatPerPressWithAUsableName) {
  seedLessonGroup("l1", "Engels", 1);
  // Read by the handler while the fixture's mutex is held, which is why the test takes the mutex
  // to change it later.
  bool failCreate = true;
  handlers["groupChat"] = [&failCreate](const JSONValue& request) {
    if (request.string("action") == "create") {
      if (failCreate) throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "later");
      return JSONValue::object({{"id", "c-new"}});
    }
    return JSONValue::object();
  };
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(waitLoaded(*model));
  model->select({"lesgroep:l1"});
  GroupDetailModel* page = model->detail();
  ASSERT_NE(page, nullptr);
  // Copies the payloads out under the lock, so the checks can run after it is released.
  const auto creates = [&] {
    std::lock_guard lock(mutex);
    std::vector<JSONValue> out;
    for (const auto& [name, payload] : calls)
      if (name == "groupChat" && payload.string("action") == "create") out.push_back(payload);
    return out;
  };
  // As on the group chats screen, the name counts as typed.
  for (const QString& name : {QString("   "), QString(101, QChar('a')), QString("  ") + QString(99, QChar('d')),
                              QString(10'000, QChar('b'))}) {
    // The limit is 100 characters with spaces included: two spaces and 99 letters make 101 and are
    // refused, although the trimmed name would fit. createChat is called regardless, to show that
    // it checks the name itself; the count of sent requests further down would reveal a leak.
    EXPECT_FALSE(page->canCreateChatNamed(name));
    page->createChat(name, "debate");
  }
  EXPECT_TRUE(page->canCreateChatNamed(QString(100, QChar('c'))));

  page->createChat("Debat", "debate");
  page->createChat("Debat", "debate");  // the second click of a double-click
  // Set as soon as the first press is handled, before any answer, and this is what stops the
  // second press.
  EXPECT_TRUE(page->creatingChat());
  EXPECT_FALSE(page->canCreateChatNamed("Debat"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->creatingChat(); }, 5000));
  EXPECT_FALSE(page->error().isEmpty());
  {
    std::lock_guard lock(mutex);
    failCreate = false;
  }
  QString created;
  QObject::connect(page, &GroupDetailModel::chatCreated, [&](const QString& id) { created = id; });
  // Trimmed, this is the same name as in the failed attempt, so it counts as a retry of that
  // request and not as a new chat.
  page->createChat("  Debat ", "debate");
  ASSERT_TRUE(QTest::qWaitFor([&] { return created == "c-new"; }, 5000));
  const auto sent = creates();
  // The failed first press and the retry. The second click and the four unusable names sent
  // nothing.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].string("name"), "Debat");
  // The repeated id lets a backend recognise the retry of a creation it may already have carried
  // out.
  EXPECT_EQ(sent[1].string("requestId"), sent[0].string("requestId"));
  EXPECT_EQ(sent[0].string("requestId")->size(), 36u);
}

TEST_F(GroupsModelTest, TheStudentsTableFollowsTheClickedColumn) {
  context.session.memberGroupIDs = {"h1"};
  seed("groepen/h1", {{"_fl_meta_", meta("groepen")}, {"naam", "1A"}, {"order", 1}});
  const std::tuple<const char*, const char*, const char*> people[] = {
      {"a", "bram", "Visser"}, {"b", "Ada", "de Boer"}, {"c", "Cas", "Jansen"}};
  for (const auto& [id, first, last] : people)
    seed(std::string("leerlingen/") + id, {{"_fl_meta_", meta("leerlingen")}, {"voornaam", first}, {"achternaam", last},
                                           {"stamgroep", DocumentValue(ref("groepen/h1"))}});
  auto model = makeModel();
  ASSERT_NO_FATAL_FAILURE(waitLoaded(*model));
  model->select({"groep:h1"});
  GroupDetailModel* page = model->detail();
  ASSERT_NE(page, nullptr);
  page->load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->loading(); }, 5000));
  // Asks the page for its rows anew at each call, so every check sees the sorting of that moment.
  auto order = [&] {
    std::vector<std::string> ids;
    for (const auto& row : page->studentRows()) ids.push_back(row.toMap().value("id").toString().toStdString());
    return ids;
  };
  // At first plain text order: capitals before small letters.
  EXPECT_EQ(order(), (std::vector<std::string>{"b", "c", "a"}));
  page->sortStudents("firstName");
  // A clicked column sorts without regard to case: Ada, bram, Cas. Clicking it again reverses the
  // order.
  EXPECT_EQ(order(), (std::vector<std::string>{"b", "a", "c"}));
  page->sortStudents("firstName");
  EXPECT_EQ(order(), (std::vector<std::string>{"c", "a", "b"}));
  page->sortStudents("lastName");
  // A newly clicked column starts ascending even though the previous one was descending. Case is
  // ignored here too, as "de Boer" would otherwise come after "Visser".
  EXPECT_EQ(order(), (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(GroupsModelTest, TheTeacherFollowsAGroupOfTheirSchoolInATransaction) {
  // The address differs from the signed-in one in capitals and surrounding white space only, and
  // must still be accepted as the same. The second establishment lies outside the "scholen"
  // collection, so the list also holds a reference that is no school.
  seed("medewerkers/m1", {{"_fl_meta_", meta("medewerkers")}, {"email", "  Anna@Example.org \n"},
                          {"hoofdvestiging", DocumentValue(ref("scholen/s1"))},
                          {"alleVestigingen", DocumentValue::Array{DocumentValue(ref("scholen/s1")), DocumentValue(ref("elders/s9"))}}});
  seed("groepen/h1", {{"_fl_meta_", meta("groepen")}, {"naam", "1A"}, {"order", 1}, {"school", DocumentValue(ref("scholen/s1"))},
                      {"medewerkers", DocumentValue::Array{DocumentValue(ref("medewerkers/m1"))}}});
  seed("groepen/h2", {{"_fl_meta_", meta("groepen")}, {"naam", "1B"}, {"order", 2}, {"school", DocumentValue(ref("scholen/s1"))}});
  seed("groepen/h3", {{"_fl_meta_", meta("groepen")}, {"naam", "Oud"}, {"isActive", false}, {"school", DocumentValue(ref("scholen/s1"))}});
  seed("groepen/h4", {{"_fl_meta_", meta("groepen")}, {"naam", "Elders"}, {"school", DocumentValue(ref("scholen/s2"))}});
  auto model = makeModel();
  model->openGroupSelection();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->selectionLoading(); }, 5000));
  ASSERT_EQ(model->error(), "");
  // Of the four groups, h3 is inactive and h4 belongs to another school. h1 and h2 have no
  // isActive field, so a missing one counts as active. h1 starts selected because it already names
  // m1.
  ASSERT_EQ(model->selectableGroupRows().size(), 2);
  EXPECT_EQ(model->selectedGroupIDs(), (std::set<std::string>{"h1"}));

  model->setGroup("h2", true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->selectionBusy(); }, 5000));
  ASSERT_EQ(model->error(), "");
  EXPECT_EQ(model->selectedGroupIDs(), (std::set<std::string>{"h1", "h2"}));
  const auto stored = tenantDb().get(DocumentPath("groepen/h2"));
  // h2 had no "medewerkers" field at all, so following a group must also create the list.
  EXPECT_EQ(referenceIDs(stored.get("medewerkers")), (std::vector<std::string>{"m1"}));
  EXPECT_EQ(stored.get("_fl_meta_.lastModifiedDate")->kind(), DocumentValue::Kind::timestamp);
  EXPECT_EQ(*stored.get("_fl_meta_.schema"), DocumentValue("groepen"));  // the rest of the map stays
  // The test never calls load() on this model: a change in the selection by itself brings the
  // dashboard's home groups up to date.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->homeGroups().size() == 2; }, 5000));

  model->setGroup("h1", false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->selectionBusy(); }, 5000));
  EXPECT_TRUE(referenceIDs(tenantDb().get(DocumentPath("groepen/h1")).get("medewerkers")).empty());
  // A group that is not on offer is not changed.
  model->setGroup("h4", true);
  // Checked without waiting, because the refusal comes before any work is started.
  EXPECT_FALSE(model->selectionBusy());

  // A profile id that cannot be a document id is refused before any read.
  context.session.profile->insert_or_assign("id", "a/b");
  auto refused = makeModel();
  refused->openGroupSelection();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !refused->selectionLoading(); }, 5000));
  EXPECT_EQ(refused->error().toStdString(),
            foundation::nativeErrorMessage(foundation::FileFailure(foundation::FileFailureCode::unavailable, "refused")));
}

}  // namespace
}  // namespace corvane::groups
