// The central knowledge of a tenant through its callables: the list and
// rights read from the answer, documents saved, moved, removed and imported
// with the list reloaded from the backend, a change refused while another
// runs, the bundle limit, an admin-only instance refusing other callables,
// the signed-in user checked, and the export written to a folder of its own.
#include <gtest/gtest.h>

#include <mutex>

#include <QFile>
#include <QTest>

#include "corvane/backend/auth.h"
#include "corvane/backend/local_backend.h"
#include "corvane/core/base64.h"
#include "corvane/testing/temp_dir.h"
#include "corvane/foundation/settings_store.h"
#include "session/auth_client.h"
#include "knowledge/central_knowledge_model.h"
#include "knowledge/model/content_media.h"
#include "knowledge/model/knowledge_catalogue.h"

namespace corvane::knowledge {
namespace {

using core::JSONValue;

// These tests run a CentralKnowledgeModel against a lambda that records each call and answers from
// the fixture's list, exportAnswer and failing members. The usual path is makeModel, load and
// waitIdle, then an action and a second waitIdle, after which names() shows the order of the calls
// and lastPayload() what was sent. The backend is real only for the sign-in that the model checks
// before a call. The mutex guards the recorded calls; tests change the prepared answers only while
// the model is idle.
class CentralKnowledgeTest : public ::testing::Test {
 protected:
  CentralKnowledgeTest() {
    backend::BackendConfig config;
    config.dataFolder = temp.path() / "backend";
    local = backend::LocalBackend::open(config);
    uid = local->auth().createUser("anna@example.org", "geheim123").uid;
    (void)local->auth().signInWithCustomToken(local->createCustomToken(uid, JSONValue::object({{"admin", true}})));
    // Of these five entries three are kept: the fourth has no id and the fifth no
    // centralKnowledge. The others differ in title and status to cover the fallbacks for both.
    list = JSONValue::parse(R"({"access":{"canManageTenantScope":true,"schoolIds":["s1","s2"]},"files":[
      {"id":"a","originalFileName":"beleid.md","name":"x","markdownEditable":true,"status":"afgerond","centralKnowledge":{"title":"Beleid"}},
      {"id":"b","name":"regels.pdf","status":"verwerken","statusBericht":"Bezig met lezen","centralKnowledge":{}},
      {"id":"c","name":"oud.md","status":"fout","centralKnowledge":{"title":""}},
      {"name":"zonder-id.md","centralKnowledge":{}},
      {"id":"d","name":"zonder-kaart.md"}]})");
  }

  // The model holds a pointer to the backend and a lambda that captures the fixture, so it must
  // not outlive the test.
  std::unique_ptr<CentralKnowledgeModel> makeModel(bool adminOnly = false) {
    CentralKnowledgeModel::Services services;
    services.backend = local.get();
    services.ownerSignedIn = app::session::ownerSignedInCheck(local->auth(), signIns, {uid, "default"});
    services.tenant = "lokaal";
    services.adminOnly = adminOnly;
    services.temporaryFolder = temp.path() / "tmp";
    services.call = [this](const std::string& name, const JSONValue& payload, std::optional<double> timeout, std::stop_token) {
      std::lock_guard lock(mutex);
      // Checked for every call: the same timeout and the tenant in the payload, whatever the
      // callable.
      EXPECT_EQ(timeout, 600);
      EXPECT_EQ(payload.string("tenant"), "lokaal");
      // Recorded before the failure below, so a call that fails still shows up in names().
      calls.emplace_back(name, payload);
      if (failing.contains(name)) throw std::runtime_error("COMMON.NO_CONNECTION");
      if (name == "listCentralKnowledge") return list;
      if (name == "exportCentralKnowledgeBundle") return exportAnswer;
      if (name == "getCentralKnowledgeMarkdown") return JSONValue::object({{"markdown", "# Beleid"}});
      // An empty object is enough for creating, updating, removing, reordering and importing to
      // count as successful.
      return JSONValue::object();
    };
    return std::make_unique<CentralKnowledgeModel>(services);
  }

  // Waits for loading, changes and exports together. A change and the list reload that follows it
  // are covered by one wait, as the call orders checked in the tests show.
  static void waitIdle(CentralKnowledgeModel& model) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.adminLoading() && !model.busy() && !model.exporting(); }, 10000));
  }

  // Copies the names under the lock, so a test can compare them while the recorded list stays
  // guarded.
  std::vector<std::string> names() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& [name, payload] : calls) out.push_back(name);
    return out;
  }

  JSONValue lastPayload(const std::string& name) {
    std::lock_guard lock(mutex);
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->first == name) return it->second;
    return JSONValue();
  }

  corvane::testing::TempDir temp;
  // Where the window keeps the sign-in tenant ("default": none kept).
  foundation::SettingsStore signIns{temp.path() / "settings.json"};
  std::string uid;
  std::unique_ptr<backend::LocalBackend> local;
  std::mutex mutex;
  std::vector<std::pair<std::string, JSONValue>> calls;
  // Names in this set make the callable throw, which stands for a lost connection.
  std::set<std::string> failing;
  JSONValue list;
  JSONValue exportAnswer = JSONValue::object({{"bundleBase64", core::base64Encode(std::string_view("PK-zip"))}});
};

TEST_F(CentralKnowledgeTest, TheListKeepsWellFormedEntriesInOrderWithTheirRights) {
  auto model = makeModel();
  model->load();
  model->load();  // ignored while the first runs
  ASSERT_NO_FATAL_FAILURE(waitIdle(*model));
  EXPECT_EQ(names(), std::vector<std::string>{"listCentralKnowledge"});
  ASSERT_EQ(model->documents().size(), 3u);
  EXPECT_TRUE(model->canManageTenantScope());
  EXPECT_EQ(model->manageableSchoolIDs(), (std::vector<std::string>{"s1", "s2"}));
  const auto& docs = model->documents();
  // originalFileName goes before name, which is "x" for this entry.
  EXPECT_EQ(docs[0].fileName, "beleid.md");
  EXPECT_EQ(docs[0].title(), "Beleid");
  EXPECT_TRUE(docs[0].markdownEditable);
  // Without a title key the file name takes its place.
  EXPECT_EQ(docs[1].title(), "regels.pdf");
  EXPECT_EQ(docs[2].title(), "");  // an empty title stays empty
  const QVariantList rows = model->documentRows();
  // The row's state is empty for a finished document, the message from statusBericht where there
  // is one, and otherwise the bare status.
  EXPECT_EQ(rows[0].toMap().value("state").toString(), "");
  EXPECT_EQ(rows[1].toMap().value("state").toString(), "Bezig met lezen");
  EXPECT_EQ(rows[2].toMap().value("state").toString(), "fout");

  // Without "access" there are no rights; a failure empties the list.
  list = JSONValue::parse(R"({"files":[]})");
  model->load();
  ASSERT_NO_FATAL_FAILURE(waitIdle(*model));
  EXPECT_FALSE(model->canManageTenantScope());
  EXPECT_TRUE(model->manageableSchoolIDs().empty());
  failing.insert("listCentralKnowledge");
  model->load();
  ASSERT_NO_FATAL_FAILURE(waitIdle(*model));
  EXPECT_EQ(model->adminError(), "COMMON.NO_CONNECTION");
  EXPECT_TRUE(model->documents().empty());
}

TEST_F(CentralKnowledgeTest, SavingCreatesOrUpdatesAndReloadsAndABusyModelRefuses) {
  auto model = makeModel();
  model->load();
  ASSERT_NO_FATAL_FAILURE(waitIdle(*model));
  const auto draft = ManagedKnowledgeDocument::newDraft(true, {"s1"});
  // The tenant scope leaves the schools out, even though s1 was passed in.
  EXPECT_EQ(draft.knowledge.string("scope"), "tenant");
  EXPECT_EQ(draft.knowledge.member("schoolIds")->arrayValue()->size(), 0u);
  // Without the tenant scope the draft takes only the first of the given schools, or none if there
  // are none.
  EXPECT_EQ(ManagedKnowledgeDocument::newDraft(false, {"s2", "s3"}).knowledge.member("schoolIds")->jsonString(), R"(["s2"])");
  EXPECT_EQ(ManagedKnowledgeDocument::newDraft(false, {}).knowledge.member("schoolIds")->jsonString(), "[]");

  ASSERT_TRUE(model->save(draft, std::string("# Nieuw")));
  EXPECT_FALSE(model->save(draft, std::nullopt));  // busy: refused, nothing sent
  ASSERT_NO_FATAL_FAILURE(waitIdle(*model));
  JSONValue created = lastPayload("createCentralKnowledgeMarkdown");
  EXPECT_EQ(created.string("fileName"), "knowledge.md");
  EXPECT_EQ(created.string("markdown"), "# Nieuw");
  // A draft has no id yet, so no fileId is sent and the create callable is used.
  EXPECT_EQ(created.member("fileId"), nullptr);

  // This is document b, which has an id and therefore goes to the update callable.
  ASSERT_TRUE(model->save(model->documents()[1], std::nullopt));
  ASSERT_NO_FATAL_FAILURE(waitIdle(*model));
  JSONValue updated = lastPayload("updateCentralKnowledge");
  EXPECT_EQ(updated.string("fileId"), "b");
  // Passing no text leaves the key out altogether, so the payload does not carry an empty
  // markdown.
  EXPECT_EQ(updated.member("markdown"), nullptr);
  // Each successful change is followed by a fresh list, and the refused save left no call behind.
  EXPECT_EQ(names(), (std::vector<std::string>{"listCentralKnowledge", "createCentralKnowledgeMarkdown", "listCentralKnowledge",
                                               "updateCentralKnowledge", "listCentralKnowledge"}));

  // A refused removal keeps the list and says why.
  failing.insert("removeCentralKnowledge");
  ASSERT_TRUE(model->remove("a"));
  ASSERT_NO_FATAL_FAILURE(waitIdle(*model));
  EXPECT_EQ(model->adminError(), "COMMON.NO_CONNECTION");
  EXPECT_EQ(model->documents().size(), 3u);
  // The failed removal is the last call: the list is reloaded only after a success.
  EXPECT_EQ(names().back(), "removeCentralKnowledge");
}

TEST_F(CentralKnowledgeTest, MovingSendsTheWholeOrderAndNothingAtTheEnds) {
  auto model = makeModel();
  model->load();
  ASSERT_NO_FATAL_FAILURE(waitIdle(*model));
  // a is already first, c already last and zz is not in the list, so none of these sends anything.
  model->move("a", -1);
  model->move("c", +1);
  model->move("zz", +1);
  EXPECT_EQ(names().size(), 1u);
  // The order a, b, c becomes b, a, c. All three are sent with their new zero-based places, also
  // c, which did not move.
  model->move("a", +1);
  ASSERT_NO_FATAL_FAILURE(waitIdle(*model));
  EXPECT_EQ(lastPayload("reorderCentralKnowledge").member("items")->jsonString(),
            R"([{"fileId":"b","order":0},{"fileId":"a","order":1},{"fileId":"c","order":2}])");
  EXPECT_EQ(names().back(), "listCentralKnowledge");
}

TEST_F(CentralKnowledgeTest, ABundleOverSixMebibytesIsRefusedBeforeItIsSent) {
  auto model = makeModel();
  model->load();
  ASSERT_NO_FATAL_FAILURE(waitIdle(*model));
  // The limit counts the raw bytes, not the longer base64 text that is sent: one byte over is
  // refused, exactly the limit goes through.
  EXPECT_FALSE(model->importBundle(std::string(kMaxKnowledgeBundleBytes + 1, 'x'), JSONValue::object()));
  EXPECT_EQ(model->adminError(), "FILE.UNAVAILABLE");
  ASSERT_TRUE(model->importBundle(std::string(kMaxKnowledgeBundleBytes, 'x'), JSONValue::object({{"title", "Bundel"}})));
  ASSERT_NO_FATAL_FAILURE(waitIdle(*model));
  const JSONValue sent = lastPayload("importCentralKnowledgeBundle");
  // Must hold before the next line dereferences the optional.
  ASSERT_NE(sent.string("bundleBase64"), std::nullopt);
  EXPECT_EQ(core::base64Decode(*sent.string("bundleBase64"))->size(), kMaxKnowledgeBundleBytes);
  EXPECT_EQ(sent.member("knowledge")->string("title"), "Bundel");
}

TEST_F(CentralKnowledgeTest, ABundleFileIsReadWithinTheLimitAndALargerOneIsRefused) {
  auto model = makeModel();
  model->load();
  ASSERT_NO_FATAL_FAILURE(waitIdle(*model));
  // Writes a file of the given size and returns its URL. The QFile closes when the lambda returns,
  // so the bytes are on disk before the model reads them.
  const auto write = [&](const std::string& name, std::size_t size) {
    const auto path = temp.path() / name;
    QFile out(QString::fromStdString(path.string()));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(static_cast<qsizetype>(size), 'z'));
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
  };
  EXPECT_FALSE(model->importBundleFile(write("groot.zip", kMaxKnowledgeBundleBytes + 1), "Groot"));
  EXPECT_EQ(model->adminError(), "FILE.UNAVAILABLE");
  // A file that cannot be opened gives false as well, without an exception.
  EXPECT_FALSE(model->importBundleFile(QUrl::fromLocalFile("/nonexistent/bundel.zip"), "Weg"));
  // Neither refused file led to a call; the list request is still the last one.
  EXPECT_EQ(names().back(), "listCentralKnowledge");
  ASSERT_TRUE(model->importBundleFile(write("klein.zip", 10), "  Klein  "));
  ASSERT_NO_FATAL_FAILURE(waitIdle(*model));
  const JSONValue sent = lastPayload("importCentralKnowledgeBundle");
  // The title is trimmed before it is sent.
  EXPECT_EQ(sent.member("knowledge")->string("title"), "Klein");
  EXPECT_EQ(sent.member("knowledge")->string("scope"), "tenant");
  EXPECT_EQ(sent.string("bundleBase64"), core::base64Encode(std::string_view("zzzzzzzzzz")));
}

TEST_F(CentralKnowledgeTest, AnAdminOnlyInstanceAndAnotherUserReachNoCallable) {
  auto model = makeModel(true);
  // The name is checked before the callable runs, so an admin-only model throws for anything
  // personal, while the central names below pass.
  EXPECT_THROW((void)model->callKnowledgeFunction("listPersonalKnowledgeItems", JSONValue::object(), {}), ContentUnavailable);
  EXPECT_NO_THROW((void)model->callKnowledgeFunction("listCentralKnowledge", JSONValue::object(), {}));
  EXPECT_EQ(model->markdown("a", {}), "# Beleid");
  // After signing out, the owner check fails and even a permitted name throws.
  local->auth().signOut();
  EXPECT_THROW((void)model->callKnowledgeFunction("listCentralKnowledge", JSONValue::object(), {}), ContentUnavailable);
  // Only the list and the markdown request got through; the two refused calls were never recorded.
  EXPECT_EQ(names().size(), 2u);
}

TEST_F(CentralKnowledgeTest, EachExportGetsAFolderOfItsOwnThatGoesWithTheScreen) {
  auto model = makeModel();
  // writeExport returns the path directly and needs no loaded list. The answer has no fileName
  // here, so the default name is used.
  const auto first = model->writeExport({});
  const auto second = model->writeExport({});
  EXPECT_EQ(first.filename(), "knowledge.okf.zip");
  // Both exports have the same file name, so separate folders keep the second from overwriting the
  // first.
  EXPECT_NE(first.parent_path(), second.parent_path());
  QFile in(QString::fromStdString(first.string()));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  EXPECT_EQ(in.readAll(), QByteArray("PK-zip"));

  exportAnswer = JSONValue::object({{"bundleBase64", "not base64!"}});
  // An answer that does not decode as base64 throws instead of giving a path.
  EXPECT_THROW((void)model->writeExport({}), ContentUnavailable);

  exportAnswer = JSONValue::object({{"bundleBase64", core::base64Encode(std::string_view("PK"))}, {"fileName", "kennis.okf.zip"}});
  // Unlike writeExport this runs in the background, so the path may be read only after waitIdle.
  model->exportBundle();
  ASSERT_NO_FATAL_FAILURE(waitIdle(*model));
  const std::filesystem::path exported = model->exportedFile().toStdString();
  EXPECT_EQ(exported.filename(), "kennis.okf.zip");
  EXPECT_TRUE(std::filesystem::exists(exported));
  model->discardExport();
  // Discarding removes the export's whole folder, not just the file, and clears the path.
  EXPECT_FALSE(std::filesystem::exists(exported.parent_path()));
  EXPECT_TRUE(model->exportedFile().isEmpty());
}

}  // namespace
}  // namespace corvane::knowledge
