// Deleting schools and subjects from the organisation records screen: who
// may, and that only the record exactly as listed, still published, goes.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "admin/shell/admin_organization_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/testing/temp_dir.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

class AdminOrganizationDeleteTest : public ::testing::Test {
 protected:
  AdminOrganizationDeleteTest() {
    local = fixtures::openSeededBackend(dir.path() / "backend");
    auto& db = local->database("lokaal");
    const DocumentValue schoolA(backend::DocumentReference{db.name(), "scholen/a"});
    backend::WriteBatch batch;
    batch.set(DocumentPath("scholen/a"), {{"_fl_meta_", fixtures::recordMeta("scholen")}, {"naam", DocumentValue("A")}});
    batch.set(DocumentPath("vakken/wi"), {{"_fl_meta_", fixtures::recordMeta("vakken")}, {"naam", DocumentValue("Wiskunde")},
                                          {"schoolRef", schoolA}, {"order", DocumentValue(1)}});
    batch.set(DocumentPath("vakken/ne"), {{"_fl_meta_", fixtures::recordMeta("vakken")}, {"naam", DocumentValue("Nederlands")},
                                          {"schoolRef", schoolA}, {"order", DocumentValue(2)}});
    db.commit(batch);
    gateway = std::make_unique<foundation::FunctionGateway>(*local);
  }

  void open(JSONValue claims, const char* route) {
    AdminWorkspace::Setup setup = fixtures::signedInSetup(*local, *gateway, claims);
    setup.context.session.allSchoolIDs = {"a"};
    setup.context.session.schoolID = "a";
    workspace = std::make_unique<AdminWorkspace>(std::move(setup));
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->model().loaded(); }, 10000));
    workspace->select(route);
    records = qobject_cast<AdminOrganizationModel*>(workspace->organization());
    ASSERT_NE(records, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !records->loading(); }, 10000));
  }

  bool stored(const char* path) { return local->database("lokaal").get(DocumentPath(path)).exists(); }

  UiThreadPoster poster;
  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<foundation::FunctionGateway> gateway;
  std::unique_ptr<AdminWorkspace> workspace;
  AdminOrganizationModel* records = nullptr;
};

TEST_F(AdminOrganizationDeleteTest, ASchoolAdministratorDeletesNoSchools) {
  ASSERT_NO_FATAL_FAILURE(open(JSONValue::object({{"admin", true}}), "scholen"));
  ASSERT_EQ(records->rows().size(), 1);
  EXPECT_FALSE(records->canDelete());
  records->askDelete("a");
  EXPECT_TRUE(records->removingName().isEmpty());
  records->confirmDelete();
  EXPECT_TRUE(stored("scholen/a"));
}

TEST_F(AdminOrganizationDeleteTest, ASubjectGoesOnlyAsListedAndPublished) {
  ASSERT_NO_FATAL_FAILURE(open(JSONValue::object({{"admin", true}}), "vakken"));
  ASSERT_EQ(records->rows().size(), 2);
  EXPECT_TRUE(records->canDelete());

  // Turned into a draft meanwhile: refused, the model says why, it stays.
  records->askDelete("ne");
  EXPECT_EQ(records->removingName(), "Nederlands");
  backend::WriteBatch draft;
  draft.update(DocumentPath("vakken/ne"), {{backend::FieldPath("_fl_meta_.status"), DocumentValue("draft")}});
  local->database("lokaal").commit(draft);
  records->confirmDelete();
  EXPECT_TRUE(records->removingName().isEmpty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->model().busy(); }, 10000));
  EXPECT_FALSE(workspace->modelError().isEmpty());
  EXPECT_TRUE(stored("vakken/ne"));

  // Cancelled: nothing happens; confirmed: gone, and the list follows.
  records->askDelete("wi");
  records->cancelDelete();
  EXPECT_TRUE(records->removingName().isEmpty());
  EXPECT_TRUE(stored("vakken/wi"));
  records->askDelete("wi");
  records->confirmDelete();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !stored("vakken/wi"); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !records->loading() && records->rows().isEmpty(); }, 10000));
  EXPECT_EQ(workspace->modelNotice(), workspace->text("ADMIN.CHANGES_SAVED"));
  EXPECT_TRUE(stored("scholen/a"));
}

// A school's branding and document templates open as a page of that school
// above the schools, which the way back returns to as they were.
TEST_F(AdminOrganizationDeleteTest, ASchoolsBrandingAndTemplatesOpenAsAPageAboveTheSchools) {
  ASSERT_NO_FATAL_FAILURE(open(JSONValue::object({{"badmin", true}}), "scholen"));
  records->setQuery("A");
  // Not a school page, an unknown school, or from another screen: nothing.
  workspace->openSchoolDetail("branding", "a");
  workspace->openSchoolDetail("school-branding", "onbekend");
  EXPECT_TRUE(workspace->path().empty());
  EXPECT_EQ(workspace->screen(), "organization");

  workspace->openSchoolDetail("school-branding", "a");
  EXPECT_EQ(workspace->path(), (std::vector<AdminRoute>{AdminRoute::schoolBranding}));
  EXPECT_EQ(workspace->screen(), "unavailable");  // no branding editor in this version
  EXPECT_EQ(workspace->subtitle(), "A");
  EXPECT_EQ(workspace->selection(), "scholen");
  workspace->openSchoolDetail("school-templates", "a");  // one page at a time
  EXPECT_EQ(workspace->path().size(), 1u);

  workspace->back();
  EXPECT_TRUE(workspace->path().empty());
  EXPECT_EQ(workspace->screen(), "organization");
  EXPECT_EQ(workspace->organization(), records);  // the list as it was
  EXPECT_EQ(records->query(), "A");
  workspace->openSchoolDetail("school-templates", "a");
  EXPECT_EQ(workspace->path(), (std::vector<AdminRoute>{AdminRoute::schoolTemplates}));
  // Another route drops the pages above the old one.
  workspace->select("vakken");
  EXPECT_TRUE(workspace->path().empty());
  workspace->back();
  EXPECT_EQ(workspace->screen(), "overview");
}

// The heading names the school chosen on a screen, not the first one.
TEST_F(AdminOrganizationDeleteTest, TheSubtitleFollowsTheSelectedSchool) {
  backend::WriteBatch batch;
  batch.set(DocumentPath("scholen/b"), {{"_fl_meta_", fixtures::recordMeta("scholen")}, {"naam", DocumentValue("B")}});
  local->database("lokaal").commit(batch);
  ASSERT_NO_FATAL_FAILURE(open(JSONValue::object({{"badmin", true}}), "scholen"));
  ASSERT_GE(workspace->model().schools().size(), 2u);
  EXPECT_EQ(workspace->subtitle(), "A");
  QSignalSpy told(workspace.get(), &AdminWorkspace::subtitleChanged);
  workspace->model().setSchoolID("b");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 5000));
  EXPECT_EQ(workspace->subtitle(), "B");
}

// The subjects are those of the selected school: choosing another school
// reads them again, and so does the refresh after a change made elsewhere.
TEST_F(AdminOrganizationDeleteTest, TheSubjectsFollowTheChosenSchoolAndTheRefresh) {
  auto& db = local->database("lokaal");
  const DocumentValue schoolB(backend::DocumentReference{db.name(), "scholen/b"});
  backend::WriteBatch batch;
  batch.set(DocumentPath("scholen/b"), {{"_fl_meta_", fixtures::recordMeta("scholen")}, {"naam", DocumentValue("B")}});
  batch.set(DocumentPath("vakken/bi"), {{"_fl_meta_", fixtures::recordMeta("vakken")}, {"naam", DocumentValue("Biologie")},
                                        {"schoolRef", schoolB}, {"order", DocumentValue(1)}});
  db.commit(batch);
  ASSERT_NO_FATAL_FAILURE(open(JSONValue::object({{"badmin", true}}), "vakken"));
  EXPECT_EQ(records->rows().size(), 2);
  ASSERT_TRUE(workspace->showsSchoolPicker());
  workspace->setSchoolID("b");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !records->loading() && records->rows().size() == 1; }, 10000));
  EXPECT_EQ(records->rows().front().toMap().value("id").toString(), "bi");
  backend::WriteBatch more;
  more.set(DocumentPath("vakken/sk"), {{"_fl_meta_", fixtures::recordMeta("vakken")}, {"naam", DocumentValue("Scheikunde")},
                                       {"schoolRef", schoolB}, {"order", DocumentValue(2)}});
  db.commit(more);
  EXPECT_EQ(records->rows().size(), 1);
  records->load();  // the screen's refresh
  ASSERT_TRUE(QTest::qWaitFor([&] { return !records->loading() && records->rows().size() == 2; }, 10000));
}

}  // namespace
}  // namespace corvane::app::admin
