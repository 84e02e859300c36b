/*
 * Exercises the part of RuntimeStore that keeps approved folders, the default folder, saved
 * projects and the links from chats to projects. The tests work on real directories under fx.dir,
 * because approval resolves paths on disk, and a folder must be approved before a project may use
 * it. Expected refusals arrive as ProjectError with an exact Dutch message. Several tests go past
 * the public calls with SQL on store->db(), either to see what was really stored or to plant rows
 * and triggers. Moving fx.clock gives approvals, saves and links distinct times.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "corvane/agent/runtime/runtime_store.h"
#include "runtime_test_support.h"

namespace corvane::agent {
namespace {

namespace fs = std::filesystem;
using testing::StoreFixture;

using testing::kAccount;

// Points HOME at a folder for one test.
class ScopedHome {
 public:
  // HOME belongs to the whole process. The old value is copied before the overwrite, because the
  // pointer from getenv may no longer be valid after setenv.
  explicit ScopedHome(const fs::path& home) {
    if (const char* old = std::getenv("HOME")) old_ = old;
    ::setenv("HOME", home.c_str(), 1);
  }
  // Runs when the test leaves its scope early too, so a changed HOME does not leak into later
  // tests in the same process.
  ~ScopedHome() {
    if (old_) {
      ::setenv("HOME", old_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

 private:
  // Empty when HOME was not set at all, in which case the destructor removes the variable instead
  // of leaving an empty one.
  std::optional<std::string> old_;
};

// Members are initialized in declaration order and destroyed in reverse: fx must stay above store
// and root, since both are built from it, and the store is gone before fx is.
class ProjectsTest : public ::testing::Test {
 protected:
  StoreFixture fx;
  std::unique_ptr<RuntimeStore> store = fx.open();
  // Canonical, because approveRoot returns paths with links resolved; a link inside the temporary
  // path would otherwise make the string comparisons fail. The folder itself does not exist until
  // a test creates it.
  fs::path root = fs::canonical(fx.dir.path()) / "folders";

  // An approved folder under the test's root.
  std::string approved(const std::string& name) {
    // Creates missing parents as well, so a nested name such as "x/proj" works without approving
    // "x".
    fs::create_directories(root / name);
    return store->approveRoot((root / name).string());
  }

  // The query must name its result column n and must yield a row, as COUNT(*) without grouping
  // does; the optionals are dereferenced unchecked.
  std::int64_t count(const std::string& sql) {
    return *store->db().queryOne(sql)->integer("n");
  }

  // Saves with the first folder as primary and no instructions. The list may not be empty, because
  // front() on an empty vector is undefined.
  DesktopProject save(std::vector<std::string> folders, std::string name = "Project",
                      std::optional<std::string> id = std::nullopt) {
    const std::string primary = folders.front();
    return store->saveProject(id, name, folders, primary, "", kAccount);
  }

  // Passes only if the call throws ProjectError with exactly this message. An exception of another
  // type is not caught here and fails the test through gtest.
  void expectProjectError(const std::function<void()>& call, const std::string& message) {
    try {
      call();
      ADD_FAILURE() << "no error, expected: " << message;
    } catch (const ProjectError& error) {
      EXPECT_EQ(error.message(), message);
    }
  }
};

// Different spellings of one folder must lead to one entry. Both folders are approved a second
// time, in the opposite order, and the list still has the first approval in front.
TEST_F(ProjectsTest, ApprovingResolvesTildeAndLinksAndKeepsTheFirstApprovalTime) {
  fs::create_directories(root / "home" / "Documents");
  fs::create_directory_symlink(root / "home" / "Documents", root / "docs-link");
  const std::string first = approved("first");
  // Must be in place before the "~" path is approved, as the tilde is resolved through HOME.
  ScopedHome home(root / "home");
  fx.clock.advance(std::chrono::seconds(5));
  const std::string docs = store->approveRoot("~/Documents");
  EXPECT_EQ(docs, (root / "home" / "Documents").string());
  fx.clock.advance(std::chrono::seconds(5));
  // The link and the trailing slash both disappear: the result is the real folder approved above,
  // not a second entry.
  EXPECT_EQ(store->approveRoot((root / "docs-link").string() + "/"), docs);
  EXPECT_EQ(store->approveRoot(first + "/../first/."), first);
  EXPECT_EQ(store->allowedRoots(), (std::vector<std::string>{first, docs}));
}

TEST_F(ProjectsTest, ApprovingRefusesTheDiskRootFilesAndMissingPaths) {
  // approved() is not used here, so the parent must be made by hand or the file below could not be
  // created.
  fs::create_directories(root);
  // The temporary stream closes at the end of the statement, so the file is on disk before it is
  // offered as a folder.
  std::ofstream(root / "file.txt") << "x";
  expectProjectError([&] { store->approveRoot("/"); }, "Kies een map, niet de hele schijf.");
  expectProjectError([&] { store->approveRoot((root / "file.txt").string()); }, "De map bestaat niet.");
  expectProjectError([&] { store->approveRoot((root / "missing").string()); }, "De map bestaat niet.");
  // The explicit length keeps the zero byte and the x after it. Read as a C string the path would
  // end at "/tmp", normally an existing folder, so it must be refused as a whole.
  expectProjectError([&] { store->approveRoot(std::string("/tmp\0x", 6)); }, "De map bestaat niet.");
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM allowed_roots"), 0);
}

TEST_F(ProjectsTest, VanishedFoldersLeaveTheListAndTheDefaultFallsBack) {
  const std::string a = approved("a");
  const std::string b = approved("b");
  const std::string c = approved("c");
  EXPECT_EQ(store->defaultRoot(), a);  // the oldest serves until one is set
  store->setDefaultRoot(c);
  EXPECT_EQ(store->defaultRoot(), c);
  // Plain remove is enough because the folder is empty. Nothing tells the store; it has to notice
  // on its next look at the disk.
  fs::remove(c);
  EXPECT_EQ(store->defaultRoot(), a);
  // The row of the vanished folder is gone from the table too, not just filtered from the answer:
  // three approvals leave two rows.
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM allowed_roots"), 2);
  EXPECT_EQ(store->allowedRoots(), (std::vector<std::string>{a, b}));
}

TEST_F(ProjectsTest, RemovingTheDefaultStoresTheOldestRemainingOrClearsIt) {
  const std::string a = approved("a");
  const std::string b = approved("b");
  store->setDefaultRoot(a);
  store->removeRoot(a);
  // Reads the stored setting, not defaultRoot(), which would also answer b by falling back to the
  // oldest folder and so would not show that b was written.
  EXPECT_EQ(store->setting("default_root"), b);
  store->removeRoot(b);
  EXPECT_FALSE(store->setting("default_root"));
  EXPECT_FALSE(store->defaultRoot());
}

// Unlike approveRoot, setDefaultRoot does not tidy the path: the approved folder with a trailing
// slash counts as a different, unapproved text.
TEST_F(ProjectsTest, DefaultMustBeAnApprovedFolderAsWritten) {
  const std::string a = approved("a");
  expectProjectError([&] { store->setDefaultRoot(a + "/"); }, "De map is niet goedgekeurd.");
  expectProjectError([&] { store->setDefaultRoot((root / "other").string()); },
                     "De map is niet goedgekeurd.");
  EXPECT_FALSE(store->setting("default_root"));
}

// "proj" is a plain text prefix of "project", so matching by characters alone would wrongly put
// the second folder inside the first.
TEST_F(ProjectsTest, ApprovedRootContainingMatchesWholeComponentsOnly) {
  const std::string proj = approved("proj");
  fs::create_directories(root / "proj" / "sub" / "deep");
  fs::create_directories(root / "project");
  EXPECT_EQ(store->approvedRoot(proj), proj);
  EXPECT_EQ(store->approvedRoot((root / "proj" / "sub" / "deep").string()), proj);
  EXPECT_FALSE(store->approvedRoot((root / "project").string()));
  // A path that does not exist gets no root, even though its parent lies in an approved one.
  EXPECT_FALSE(store->approvedRoot((root / "proj" / "nope").string()));
}

// Follows one project through creation, raw storage, a JSON round trip, an update and access from
// another account. The input folders {a, a, b} with primary b become {b, a}: the duplicate is
// dropped and the primary moves to the front.
TEST_F(ProjectsTest, SavedProjectReadsBackWithSealedNameAndReorderedFolders) {
  const std::string a = approved("a");
  const std::string b = approved("b");
  const DesktopProject p =
      store->saveProject(std::nullopt, "  Scriptie \n", {a, a, b}, b, "Schrijf formeel.", kAccount);
  EXPECT_EQ(p.name, "Scriptie");
  EXPECT_EQ(p.folders, (std::vector<std::string>{b, a}));
  EXPECT_EQ(p.primaryFolder, b);
  EXPECT_EQ(p.instructions, "Schrijf formeel.");
  EXPECT_EQ(p.createdAt, store->nowMillis());
  EXPECT_EQ(p.id.size(), 36u);
  // Looks at the raw columns, since the public calls return opened text. Both values must start
  // with the ZVK1 marker instead of the text that was saved.
  const auto row = store->db().queryOne("SELECT name, instructions FROM projects");
  EXPECT_EQ(core::charView(*row->data("name")).substr(0, 4), "ZVK1");
  EXPECT_EQ(core::charView(*row->data("instructions")).substr(0, 4), "ZVK1");
  EXPECT_EQ(DesktopProject::fromJSON(p.toJSON()), p);

  // Ten seconds are 10,000 milliseconds, the unit of the timestamps. The update moves updatedAt by
  // that amount, leaves createdAt alone and replaces the project rather than adding one.
  fx.clock.advance(std::chrono::seconds(10));
  const DesktopProject updated =
      store->saveProject(p.id, "Scriptie 2", {a}, a, "", AccountScope{kAccount});
  EXPECT_EQ(updated.createdAt, p.createdAt);
  EXPECT_EQ(updated.updatedAt, p.createdAt + 10'000);
  EXPECT_EQ(store->desktopProjects(kAccount).size(), 1u);
  // Another account does not see it, nor may it update it.
  const AccountScope other{"user-2", "tenant-1", "production"};
  EXPECT_TRUE(store->desktopProjects(other).empty());
  // The other account gets the same message as for an id that does not exist.
  expectProjectError([&] { store->saveProject(p.id, "X", {a}, a, "", other); },
                     "Het project bestaat niet meer.");
}

// One refused save with the exact message it must give.
struct BadProject {
  const char* name;
  std::string projectName;
  std::string instructions;
  std::vector<std::string> folders;  // names under the root; "!x" = x unapproved
  // Also relative to the root, but without the "!" notation.
  std::string primary;
  std::optional<std::string> id;
  std::string message;
};

TEST_F(ProjectsTest, EachRefusedSaveGivesItsMessageAndWritesNothing) {
  const std::string a = approved("a");
  // Approved so that "primary elsewhere" fails because b is not among the project's folders, not
  // because b lacks approval.
  approved("b");
  approved("x/proj");
  approved("x/proj/sub");
  approved("x/project");
  // The single valid project; the comparison after the loop shows that no refused save added or
  // changed anything.
  const DesktopProject existing = save({a}, "Bestaand");
  // The combining accent joins the e before it. Counting code points would give 121, so this text
  // separates counting characters from counting code points or bytes.
  const std::string e120 = std::string(119, 'n') + "e\xCC\x81";  // 120 characters, 122 bytes
  const std::vector<BadProject> cases = {
      {"empty name", "", "", {"a"}, "a", std::nullopt, "Geef het project een naam van 1 tot 120 tekens."},
      {"only spaces", " \t\n ", "", {"a"}, "a", std::nullopt, "Geef het project een naam van 1 tot 120 tekens."},
      {"121 characters", e120 + "x", "", {"a"}, "a", std::nullopt, "Geef het project een naam van 1 tot 120 tekens."},
      {"instructions 20,001", "P", std::string(20'001, 'i'), {"a"}, "a", std::nullopt,
       "De instructies zijn te lang (maximaal 20.000 tekens)."},
      {"no folders", "P", "", {}, "a", std::nullopt, "Kies 1 tot 20 mappen."},
      {"unapproved folder", "P", "", {"a", "!c"}, "a", std::nullopt,
       "De map " + (root / "c").string() + " is niet goedgekeurd."},
      {"nested folders", "P", "", {"x/proj", "x/proj/sub"}, "x/proj", std::nullopt,
       "Een projectmap mag niet in een andere projectmap liggen."},
      {"nested the other way", "P", "", {"x/proj/sub", "x/proj"}, "x/proj", std::nullopt,
       "Een projectmap mag niet in een andere projectmap liggen."},
      {"primary elsewhere", "P", "", {"a"}, "b", std::nullopt, "De hoofdmap moet een van de projectmappen zijn."},
      {"underscore id", "P", "", {"a"}, "a", "abc_1", "Ongeldig project."},
      {"65 character id", "P", "", {"a"}, "a", std::string(65, 'a'), "Ongeldig project."},
      {"unknown id", "P", "", {"a"}, "a", "deleted-1", "Het project bestaat niet meer."},
      // Checks run in order: the name fails before the folders are looked at.
      {"first failure wins", "", std::string(20'001, 'i'), {}, "z", "bad id", "Geef het project een naam van 1 tot 120 tekens."},
  };
  for (const BadProject& c : cases) {
    // Adds the case name to a failure, which otherwise could not be told apart inside the loop.
    SCOPED_TRACE(c.name);
    std::vector<std::string> folders;
    for (const std::string& f : c.folders) {
      // The "!" is only a marker for the reader and is cut off: "!c" becomes root/c, which this
      // test neither creates nor approves.
      folders.push_back((root / (f[0] == '!' ? f.substr(1) : f)).string());
    }
    expectProjectError(
        [&] {
          store->saveProject(c.id, c.projectName, folders, (root / c.primary).string(),
                             c.instructions, kAccount);
        },
        c.message);
  }
  const auto projects = store->desktopProjects(kAccount);
  ASSERT_EQ(projects.size(), 1u);
  EXPECT_EQ(projects[0], existing);
}

// Counterpart of the refusals above: 120 characters, 20,000 characters of instructions and 20
// folders are still accepted.
TEST_F(ProjectsTest, LimitsAreInclusive) {
  const std::string a = approved("a");
  const std::string e120 = std::string(119, 'n') + "e\xCC\x81";
  EXPECT_EQ(store->saveProject(std::nullopt, e120, {a}, a, std::string(20'000, 'i'), kAccount).name, e120);
  std::vector<std::string> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back(approved("f" + std::to_string(i)));
  EXPECT_EQ(save(twenty).folders.size(), 20u);
  // The 21st folder is itself approved, so the refusal can only come from the number of folders in
  // the project.
  twenty.push_back(approved("f20"));
  expectProjectError([&] { save(twenty); }, "Kies 1 tot 20 mappen.");
  const std::string proj = approved("x/proj");
  const std::string project = approved("x/project");
  // Siblings whose names share a prefix are not nested, so the nesting check must compare whole
  // path components.
  EXPECT_EQ(save({proj, project}).folders.size(), 2u);
}

// Case is ignored and digits compare as numbers. Byte order would put "Item 2" before "banana",
// and comparing digit by digit would put "item 10" before "Item 2".
TEST_F(ProjectsTest, ProjectsSortLikeAFileManager) {
  const std::string a = approved("a");
  for (const char* name : {"item 10", "Item 2", "banana", "Apple"}) save({a}, name);
  std::vector<std::string> names;
  for (const auto& p : store->desktopProjects(kAccount)) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Apple", "banana", "Item 2", "item 10"}));
}

TEST_F(ProjectsTest, ChatLinksMoveListAndCascade) {
  const std::string a = approved("a");
  const DesktopProject one = save({a}, "One");
  const DesktopProject two = save({a}, "Two");
  store->setProject(one.id, "chat-1", kAccount);
  // Gives chat-2 a later link time, which puts it ahead of chat-1 in the list.
  fx.clock.advance(std::chrono::seconds(1));
  store->setProject(one.id, "chat-2", kAccount);
  EXPECT_EQ(store->project("chat-1", kAccount)->chatIds,
            (std::vector<std::string>{"chat-2", "chat-1"}));
  // A chat belongs to one project at a time, so linking it to the second also takes it out of the
  // first.
  store->setProject(two.id, "chat-1", kAccount);
  EXPECT_EQ(store->project("chat-1", kAccount)->id, two.id);
  EXPECT_EQ(store->project("chat-2", kAccount)->chatIds, (std::vector<std::string>{"chat-2"}));
  // No project id means unlink.
  store->setProject(std::nullopt, "chat-2", kAccount);
  EXPECT_FALSE(store->project("chat-2", kAccount));
  EXPECT_TRUE(store->deleteProject(two.id, kAccount));
  // The result tells whether something was deleted, so a repeat returns false without an error.
  EXPECT_FALSE(store->deleteProject(two.id, kAccount));
  EXPECT_FALSE(store->project("chat-1", kAccount));
  // chat-2 was unlinked by hand; the link of chat-1 went away together with its project.
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM project_chats"), 0);
}

// An unknown target is reported as an error, yet the old link is still dropped. A caller may not
// take the exception to mean that nothing changed.
TEST_F(ProjectsTest, MovingAChatToAVanishedProjectLeavesItInNone) {
  const std::string a = approved("a");
  const DesktopProject one = save({a}, "One");
  store->setProject(one.id, "chat-1", kAccount);
  expectProjectError([&] { store->setProject("gone", "chat-1", kAccount); },
                     "Het project bestaat niet meer.");
  EXPECT_FALSE(store->project("chat-1", kAccount));
}

// A database error, unlike a vanished project, undoes the whole move.
TEST_F(ProjectsTest, AFailingLinkKeepsTheChatInItsOldProject) {
  const std::string a = approved("a");
  const DesktopProject one = save({a}, "One");
  const DesktopProject two = save({a}, "Two");
  store->setProject(one.id, "chat-1", kAccount);
  // The trigger makes the insert of the new link fail inside SQLite, which forces an error in the
  // middle of the move.
  store->db().exec(
      "CREATE TEMP TRIGGER fail_link BEFORE INSERT ON project_chats "
      "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
  EXPECT_THROW(store->setProject(two.id, "chat-1", kAccount), core::SQLiteError);
  store->db().exec("DROP TRIGGER fail_link");
  EXPECT_EQ(store->project("chat-1", kAccount)->id, one.id);
}

TEST_F(ProjectsTest, AFailedSaveLeavesTheStoredProjectAsItWas) {
  const std::string a = approved("a");
  const std::string b = approved("b");
  const DesktopProject p = store->saveProject(std::nullopt, "Oud", {a}, a, "oude regels", kAccount);
  // A second project whose name no longer opens: the read-back of the save
  // fails after the row was written.
  store->db().execute(
      "INSERT INTO projects(id, uid, locale, environment, name, folders, primary_folder, "
      "instructions, created_at, updated_at) VALUES ('broken', ?, ?, ?, ?, '[]', '', ?, 0, 0)",
      {kAccount.uid, kAccount.locale, kAccount.env, core::Bytes{'Z', 'V', 'K', '1', 1, 2, 3},
       core::Bytes{}});
  // The kind of error does not matter here; the point is that the update, already written, is
  // rolled back.
  EXPECT_ANY_THROW(store->saveProject(p.id, "Nieuw", {b}, b, "nieuwe regels", kAccount));
  // With the planted row gone, the list should hold just the first project, and full equality
  // covers its name, folders, instructions and times together.
  store->db().execute("DELETE FROM projects WHERE id = 'broken'");
  const auto projects = store->desktopProjects(kAccount);
  ASSERT_EQ(projects.size(), 1u);
  EXPECT_EQ(projects[0], p);
}

TEST_F(ProjectsTest, ListsTheTwoThousandMostRecentChats) {
  const std::string a = approved("a");
  const DesktopProject p = save({a});
  // One transaction spares a separate commit for each of the 2,500 inserts.
  store->db().transaction([&] {
    for (int i = 0; i < 2500; ++i) {
      store->db().execute(
          "INSERT INTO project_chats(project_id, chat_id, uid, locale, environment, linked_at) "
          "VALUES (?, ?, ?, ?, ?, ?)",
          {p.id, "chat-" + std::to_string(i), kAccount.uid, kAccount.locale, kAccount.env, i});
    }
  });
  const auto listed = store->desktopProjects(kAccount).front().chatIds;
  ASSERT_EQ(listed.size(), 2000u);
  EXPECT_EQ(listed.front(), "chat-2499");
  // The link time equals the chat number, so the newest 2,000 of 0 to 2499 run from 2499 down to
  // 500.
  EXPECT_EQ(listed.back(), "chat-500");
}

TEST_F(ProjectsTest, OddRowsReadLeniently) {
  const std::string a = approved("a");
  const DesktopProject p = save({a});
  // Broken folder JSON gives an empty list but does not spoil the rest of the row. No WHERE is
  // needed, as there is one project.
  store->db().execute("UPDATE projects SET folders = 'not json', primary_folder = '/kept'");
  const auto read = store->desktopProjects(kAccount).front();
  EXPECT_TRUE(read.folders.empty());
  EXPECT_EQ(read.primaryFolder, "/kept");
  // The escaped slashes are valid JSON and read as "/x/y". The primary folder is now a blob
  // instead of text, so the first folder takes its place.
  store->db().execute(R"(UPDATE projects SET folders = '["\/x\/y"]', primary_folder = x'00')");
  EXPECT_EQ(store->desktopProjects(kAccount).front().primaryFolder, "/x/y");
  // A row without a readable id is skipped; the rest still lists.
  store->db().execute(
      "INSERT INTO projects(id, uid, locale, environment, name, folders, primary_folder, "
      "instructions, created_at, updated_at) VALUES (x'07', ?, ?, ?, ?, '[]', '', ?, 0, 0)",
      {kAccount.uid, kAccount.locale, kAccount.env, store->sealText("n"), store->sealText("")});
  // The planted row has properly sealed texts, so its blob id is the one reason to skip it.
  EXPECT_EQ(store->desktopProjects(kAccount).size(), 1u);
  EXPECT_EQ(p.id, store->desktopProjects(kAccount).front().id);
}

// A store opened without a key writes texts as they are. approved() works on the other store, so
// the folder is made and approved by hand.
TEST_F(ProjectsTest, VolatileStoreKeepsPlainTexts) {
  auto keyless = fx.openKeyless();
  fs::create_directories(root / "a");
  const std::string a = keyless->approveRoot((root / "a").string());
  keyless->saveProject(std::nullopt, "Plain", {a}, a, "i", kAccount);
  const auto row = keyless->db().queryOne("SELECT name FROM projects");
  EXPECT_EQ(core::charView(*row->data("name")), "Plain");
  // The byte ff is never valid UTF-8; the unreadable instructions come back empty and the project
  // still lists.
  keyless->db().execute("UPDATE projects SET instructions = x'ff'");
  EXPECT_EQ(keyless->desktopProjects(kAccount).front().instructions, "");
}

}  // namespace
}  // namespace corvane::agent
