/*
 * Checks how a workflow run's output is shown and how its files are opened. The text and status
 * tests call plain functions with tables of cases. The file test sets up a real local backend with
 * stored files and records, then asks for copies as one signed-in user. Each refused record
 * differs from the accepted one in a single respect, so a refusal can be traced to one rule.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "assistants/n8n_run_model.h"
#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::assistants {
namespace {

TEST(RunPage, PrivateFileLinksShowOnlyTheirLabel) {
  struct Case {
    const char* text;
    const char* shown;
  };
  // A link is reduced to its label only when its target is the private prefix plus an id of
  // letters, digits, "_" or "-"; the dot in "a.b" is enough to keep it whole. The label starts at
  // the nearest "[", so "[[a](...)" leaves "[a". An empty label or a missing ")" leaves the text
  // as it was.
  const Case cases[] = {
      {"Zie [rapport](/__private-file__/ab_C-9) hier.", "Zie rapport hier."},
      {"[a](/__private-file__/x) en [b](/__private-file__/y)", "a en b"},
      {"Een [link](https://example.org) blijft.", "Een [link](https://example.org) blijft."},
      {"[punt](/__private-file__/a.b)", "[punt](/__private-file__/a.b)"},
      {"[pad](/other/abc)", "[pad](/other/abc)"},
      {"[[a](/__private-file__/x)", "[a"},
      {"[](/__private-file__/x)", "[](/__private-file__/x)"},
      {"[a] [b](/__private-file__/x", "[a] [b](/__private-file__/x"},
      {"[a][b](/__private-file__/x)", "[a]b"},
  };
  for (const auto& c : cases) EXPECT_EQ(withoutPrivateFileLinks(c.text), c.shown) << c.text;
  // A workflow's output of any length is read in one pass.
  const std::string open(300'000, '[');
  EXPECT_EQ(withoutPrivateFileLinks(open), open);
  const std::string label = "[" + std::string(300'000, 'x') + "](/__private-file__/id)";
  EXPECT_EQ(withoutPrivateFileLinks(label), std::string(300'000, 'x'));
}

TEST(RunPage, EachStatusHasItsSymbolAndTintComparedWithCase) {
  struct Case {
    const char* status;
    const char* symbol;
    const char* tint;
  };
  // A status without an entry of its own gets the clock, and so does "Completed" because of its
  // capital. The literal status "unknown" has its own symbol.
  const Case cases[] = {
      {"completed", "checkmark.circle.fill", "green"},
      {"failed", "xmark.octagon.fill", "red"},
      {"rejected", "xmark.octagon.fill", "red"},
      {"waiting_for_approval", "hand.raised.fill", "orange"},
      {"unknown", "questionmark.circle", "secondary"},
      {"started", "clock", "secondary"},
      {"running", "clock", "secondary"},
      {"Completed", "clock", "secondary"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(N8nRunModel::symbolFor(c.status), c.symbol) << c.status;
    EXPECT_EQ(N8nRunModel::tintFor(c.status), c.tint) << c.status;
  }
}

// An output opens only as a copy of the user's own stored file in this
// tenant, for the user signed in: another user's record, another tenant's
// record or folder, a record without a plain file name, an id that is no
// id or a record that is gone is refused.
TEST(RunPage, AnOutputIsCopiedOnlyFromTheUsersOwnStoredFile) {
  corvane::testing::TempDir dir;
  backend::BackendConfig config;
  config.dataFolder = dir.path() / "data";
  auto local = backend::LocalBackend::open(config);
  local->auth().signInWithCustomToken(local->createCustomToken("anna"));
  const auto source = dir.path() / "bron.txt";
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before putFile reads it.
  std::ofstream(source) << "Rapport";
  local->storage().putFile("flamelink/media/rapport.txt", source);
  // This file really exists, so the "pointsaway" record below is refused for its folder and not
  // because nothing is stored there.
  local->storage().putFile("tenantDocs/school-b/userDocs/anna/rapport.txt", source);
  using backend::DocumentValue;
  // The defaults describe an acceptable record, and each call below changes only what its case is
  // about. Owner and tenant sit in the nested "_fl_meta_" data, not beside the file name.
  const auto record = [&](const std::string& id, const std::string& file, const std::string& owner,
                          const std::string& tenant = "school-a", const std::string& folder = "flamelink/media") {
    local->database().commit(backend::WriteBatch().set(
        backend::DocumentPath::fromSegments({"bestanden", id}),
        {{"file", DocumentValue(file)},
         {"storagePath", DocumentValue(folder)},
         {"_fl_meta_", DocumentValue(backend::DocumentData{{"createdBy", DocumentValue(owner)},
                                                           {"locale", DocumentValue(tenant)}})}}));
  };
  record("own", "rapport.txt", "anna");
  record("theirs", "rapport.txt", "piet");
  record("climbs", "../rapport.txt", "anna");
  record("elsewhere", "rapport.txt", "anna", "school-b");
  record("pointsaway", "rapport.txt", "anna", "school-a", "tenantDocs/school-b/userDocs/anna");
  const foundation::SignedInContext anna{"anna", {"school-a"}};
  const auto copy = N8nRunModel::outputCopy(*local, anna, {"own", "Rapport"});
  std::ifstream in(copy.path());
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "Rapport");
  EXPECT_NE(copy.path().parent_path(), dir.path());
  // The copy lies in a folder of its own below "native-preview", two levels above the file, and
  // not next to the source.
  EXPECT_EQ(copy.path().parent_path().parent_path().filename(), "native-preview");
  // "gone" was never recorded, and "../own" would lead to an existing record if the id were read
  // as a path.
  for (const char* id : {"theirs", "climbs", "elsewhere", "pointsaway", "gone", "../own"}) {
    EXPECT_THROW((void)N8nRunModel::outputCopy(*local, anna, {id, "x"}), foundation::FileFailure) << id;
  }
  // Signed out, not even the own file opens.
  local->auth().signOut();
  // The context still names anna, so the refusal must come from the backend's current sign-in and
  // not from the context alone.
  EXPECT_THROW((void)N8nRunModel::outputCopy(*local, anna, {"own", "Rapport"}), foundation::FileFailure);
}

}  // namespace
}  // namespace corvane::assistants
