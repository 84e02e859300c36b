// The video editor's lists (subjects and media) on the embedded backend:
// a reading that fails says so in the editor and keeps what the editor
// holds, and the retry reads the lists again.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <QTest>

#include "admin/content/video_editor_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/shell/tests/admin_test_support.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/testing/temp_dir.h"
#include "ui/ui_thread_poster.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentPath;
using core::JSONValue;

class VideoEditorListsTest : public ::testing::Test {
 protected:
  VideoEditorListsTest() {
    local = fixtures::openSeededBackend(dir.path() / "backend");
    gateway = std::make_unique<foundation::FunctionGateway>(*local);
  }

  backend::DocumentDatabase& tenantDb() { return local->database("lokaal"); }

  UiThreadPoster poster;
  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> local;
  std::unique_ptr<foundation::FunctionGateway> gateway;
};

TEST_F(VideoEditorListsTest, AFailedReadingSaysSoAndTheRetryReadsTheListsAgain) {
  // The tenant's only school is gone: the subjects cannot be read for any school.
  const std::string school(foundation::LocalSignIn::kSchoolID);
  auto stored = tenantDb().get(DocumentPath("scholen/" + school), backend::Source::server);
  ASSERT_TRUE(stored.exists());
  {
    backend::WriteBatch batch;
    batch.remove(DocumentPath("scholen/" + school));
    tenantDb().commit(batch);
  }
  AdminWorkspace workspace(fixtures::signedInSetup(
      *local, *gateway, JSONValue::object({{"medewerker", true}, {"badmin", true}, {"videos", true}})));
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace.model().loaded(); }, 10000));
  ASSERT_TRUE(workspace.model().schoolID().empty());

  VideoEditorModel editor(workspace, std::nullopt);
  EXPECT_FALSE(editor.listsRead());  // the form waits for the lists
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.listsLoading(); }, 10000));
  EXPECT_TRUE(editor.listsRead());  // also after a failed reading: the error shows with the form
  EXPECT_FALSE(editor.listsError().isEmpty());
  // In the app's own words, not the operation's.
  EXPECT_FALSE(editor.listsError().contains("school")) << editor.listsError().toStdString();
  // Only the "no subject" choice: nothing was made up.
  EXPECT_EQ(editor.subjects().size(), 1);
  editor.setText("titel", "Breuken");

  // The school is back and chosen: the retry clears the error and lists its subjects.
  {
    backend::WriteBatch batch;
    batch.set(DocumentPath("scholen/" + school), *stored.data);
    tenantDb().commit(batch);
  }
  workspace.model().setSchoolID(school);
  editor.reloadLists();
  EXPECT_TRUE(editor.listsLoading());
  EXPECT_TRUE(editor.listsError().isEmpty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.listsLoading(); }, 10000));
  EXPECT_TRUE(editor.listsError().isEmpty());
  EXPECT_GT(editor.subjects().size(), 1);
  EXPECT_EQ(editor.values().value("titel").toString(), "Breuken");
}

// A stored attachment is shown by its display name, else the uploaded
// file's own name, else its file name, and only then by its id.
TEST_F(VideoEditorListsTest, AStoredAttachmentIsNamedByWhatItKnows) {
  AdminWorkspace workspace(fixtures::signedInSetup(
      *local, *gateway, JSONValue::object({{"medewerker", true}, {"badmin", true}, {"videos", true}})));
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace.model().loaded(); }, 10000));
  using backend::DocumentValue;
  const auto entry = [](DocumentValue::Map fields) { return DocumentValue(std::move(fields)); };
  AdminManagedRecord video{
      "v1",
      {{"titel", DocumentValue("Breuken")},
       {"bestanden", DocumentValue(DocumentValue::Array{
                         entry({{"id", DocumentValue("f1")}, {"displayName", DocumentValue("Les.pdf")},
                                {"originalFileName", DocumentValue("les-1.pdf")}}),
                         entry({{"id", DocumentValue("f2")}, {"displayName", DocumentValue("")},
                                {"originalFileName", DocumentValue("Werkblad.docx")}}),
                         entry({{"id", DocumentValue("f3")}, {"file", DocumentValue("bijlage.txt")}}),
                         entry({{"id", DocumentValue("f4")}, {"originalFileName", DocumentValue(4)}})})}}};
  VideoEditorModel editor(workspace, video);
  QStringList names;
  for (const auto& attachment : editor.attachments()) names.push_back(attachment.toMap().value("name").toString());
  EXPECT_EQ(names, (QStringList{"Les.pdf", "Werkblad.docx", "bijlage.txt", "f4"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.listsLoading(); }, 10000));
}

// The order is typed as a whole number; anything else keeps the order.
TEST_F(VideoEditorListsTest, TheOrderTakesOnlyAWholeNumber) {
  AdminWorkspace workspace(fixtures::signedInSetup(
      *local, *gateway, JSONValue::object({{"medewerker", true}, {"badmin", true}, {"videos", true}})));
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace.model().loaded(); }, 10000));
  VideoEditorModel editor(workspace, std::nullopt);
  EXPECT_TRUE(editor.showsSubject());
  struct Case {
    const char* typed;
    bool taken;
    int order;
  };
  const Case cases[] = {{"12", true, 12},   {" -3 ", true, -3},     {"1.5", false, -3}, {"abc", false, -3},
                        {"", false, -3},    {"1e3", false, -3},     {"--1", false, -3}, {"9999999999", false, -3},
                        {"0", true, 0},     {"+4", false, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(editor.setOrderText(c.typed), c.taken) << c.typed;
    EXPECT_EQ(editor.values().value("order").toInt(), c.order) << c.typed;
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.listsLoading(); }, 10000));
}

}  // namespace
}  // namespace corvane::app::admin
