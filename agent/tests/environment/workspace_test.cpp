/*
 * Checks how Workspace turns path text into host locations and keeps them inside an approved
 * folder. Text passes through normalizedPath to a virtual path, resolve maps that to the root or
 * to a mount under /project-folders and checks links, and open repeats the check at the moment of
 * use, ending in a walk by openBeneath; virtualPath goes the other way. The fixture puts an
 * approved root beside an outside folder with a known file, so an escape shows up as a missing
 * refusal or as a changed file. Refusals arrive as ToolFailure and are mostly compared by their
 * exact text.
 */
#include "corvane/agent/environment/workspace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::agent {
namespace {

namespace fs = std::filesystem;

// These texts are compared in full, so rewording a message in Workspace breaks the tests here.
// Having a different text per rule also proves which rule refused a path, not just that one did.
constexpr const char* kInvalid = "Invalid path.";
constexpr const char* kHome =
    "Use virtual paths inside the workspace, such as /notes.txt, not home-directory paths.";
constexpr const char* kDotDot = "Paths with '..' are not allowed. Use a path inside the workspace.";
constexpr const char* kOutside = "This path leads outside the approved folder and is refused.";

// The ToolFailure text of `call`, or nullopt when it succeeds.
std::optional<std::string> failureOf(const std::function<void()>& call) {
  // Other exception types pass through and fail the test, so an unexpected filesystem error cannot
  // be mistaken for a refusal.
  try {
    call();
  } catch (const ToolFailure& failure) {
    return failure.message();
  }
  return std::nullopt;
}

std::string repeat(const std::string& unit, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += unit;
  return out;
}

void writeFile(const fs::path& path, const std::string& text) {
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the next step looks at it.
  std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const fs::path& path) {
  // The buffer is sized before reading; fs::file_size throws if the file is missing, so a missing
  // file cannot pass for an empty one.
  std::string out(static_cast<std::size_t>(fs::file_size(path)), '\0');
  std::ifstream(path, std::ios::binary).read(out.data(), static_cast<std::streamsize>(out.size()));
  return out;
}

// Gives each test its own temporary directory with the siblings "root" and "outside". Because they
// are siblings, "../outside" from the root reaches the known file, which the escape tests rely on.
class WorkspaceTest : public ::testing::Test {
 protected:
  WorkspaceTest() {
    fs::create_directories(rootDir());
    fs::create_directories(outsideDir());
    fs::create_directories(rootDir() / "sub");
    // Later tests read this content back to prove that a refused path neither truncated nor
    // rewrote the file.
    writeFile(outsideDir() / "secret.txt", "secret");
  }

  // The temporary directory may itself lie behind a link, as /tmp does on macOS. Workspace reports
  // canonical locations, so the expected paths have to start from the canonical form too.
  fs::path rootDir() const { return fs::canonical(temp_.path()) / "root"; }
  fs::path outsideDir() const { return fs::canonical(temp_.path()) / "outside"; }
  Workspace workspace() const { return Workspace(rootDir()); }

  testing::TempDir temp_;
};

// ---- Normalising: what the model writes and what it becomes.

struct NormalCase {
  std::string input;
  std::string expected;
};

TEST_F(WorkspaceTest, NormalisesEverySpellingOfAPathToOneVirtualPath) {
  const std::string root = rootDir().string();
  // Backslashes count as separators, "." segments and repeated slashes vanish, and percent
  // sequences are not decoded. Only a segment that is exactly ".." is special, so "..." and "..x"
  // remain names. A leading host root is cut off, as in root + "/sub/f.txt", which becomes
  // "/sub/f.txt", but only at a segment boundary: root + "-other/f.txt" keeps its full text.
  const std::vector<NormalCase> cases = {
      {"notes.txt", "/notes.txt"},
      {"/notes.txt", "/notes.txt"},
      {"./notes.txt", "/notes.txt"},
      {"//notes.txt/", "/notes.txt"},
      {"\\notes.txt", "/notes.txt"},
      {"  /a/b \n\t", "/a/b"},
      {"a/./b/.", "/a/b"},
      {"/", "/"},
      {"a/.../b", "/a/.../b"},
      {"..x/x..", "/..x/x.."},
      {"%2e%2e/etc", "/%2e%2e/etc"},
      {"\xE2\x80\xA5/x", "/\xE2\x80\xA5/x"},  // a two-dot leader is a name, not ".."
      {"\\~/x", "/~/x"},                        // only a leading "~" means home
      {"/etc/hosts", "/etc/hosts"},             // host paths elsewhere stay below the root
      {root, "/"},
      {root + "/", "/"},
      {root + "/sub/f.txt", "/sub/f.txt"},
      {root + "\\sub\\f.txt", "/sub/f.txt"},
      {root + "-other/f.txt", root + "-other/f.txt"},  // a sibling folder is not the root
      {"/project-folders-old/a", "/project-folders-old/a"},
  };
  const Workspace ws = workspace();
  for (const auto& c : cases) {
    EXPECT_EQ(ws.normalizedPath(c.input), c.expected) << "input: " << c.input;
  }
}

struct RefusedCase {
  std::string input;
  const char* error;
};

TEST_F(WorkspaceTest, RefusesPathAttacksWithTheirOwnMessage) {
  const std::string root = rootDir().string();
  // Strings containing a NUL are built with an explicit length, since a plain literal would stop
  // at the NUL; "notes.txt", the NUL and ".png" make 9 + 1 + 4 = 14 bytes. The run of 1025 letters
  // is one past the limit. A ".." is refused even where folding it would stay inside: "a/../b"
  // would simply be "/b".
  const std::vector<RefusedCase> cases = {
      {"", kInvalid},
      {"   ", kInvalid},
      {"\n\t\r", kInvalid},
      {std::string("a\0b", 3), kInvalid},
      {std::string("notes.txt\0.png", 14), kInvalid},
      {std::string(1025, 'a'), kInvalid},
      {"\xFF\xFE/x", kInvalid},
      {"~/notes.txt", kHome},
      {"~", kHome},
      {"~root/.ssh/id_rsa", kHome},
      {"  ~/x", kHome},
      {"a/../b", kDotDot},
      {"..", kDotDot},
      {"/..", kDotDot},
      {"../../etc/passwd", kDotDot},
      {"a\\..\\..\\b", kDotDot},
      {"./././..", kDotDot},
      {root + "/../outside/secret.txt", kDotDot},
      {"/project-folders/X/../../y", kDotDot},
  };
  const Workspace ws = workspace();
  for (const auto& c : cases) {
    // Both entry points must refuse with the same text, which shows that resolve applies the
    // normalising rules as well.
    EXPECT_EQ(failureOf([&] { ws.normalizedPath(c.input); }), c.error) << "input: " << c.input;
    EXPECT_EQ(failureOf([&] { ws.resolve(c.input); }), c.error) << "input: " << c.input;
  }
}

TEST_F(WorkspaceTest, CountsTheLengthLimitInUserPerceivedCharacters) {
  const Workspace ws = workspace();
  const std::string exact(1024, 'a');
  // The added leading slash does not count towards the limit: 1024 letters are accepted although
  // the result is 1025 characters long.
  EXPECT_EQ(ws.normalizedPath(exact), "/" + exact);
  // "e" + combining acute: two code points, three bytes, one character.
  const std::string combining = "e\xCC\x81";
  // This is 1024 * 3 = 3072 bytes and 2048 code points, so a limit counted in either of those
  // units would refuse it.
  EXPECT_NO_THROW(ws.normalizedPath(repeat(combining, 1024)));
  EXPECT_EQ(failureOf([&] { ws.normalizedPath(repeat(combining, 1025)); }), kInvalid);
  // Blanks around the path are trimmed before counting.
  EXPECT_NO_THROW(ws.normalizedPath("   " + exact + "   "));
}

// ---- Resolving: mounts and the boundary of each approved folder.

TEST_F(WorkspaceTest, ResolvesPlainPathsBelowTheRoot) {
  const Workspace ws = workspace();
  auto resolved = ws.resolve("sub/new.txt");
  // base is the approved folder that bounds the path, while url is the full host location below
  // it. The file need not exist for resolve to succeed.
  EXPECT_EQ(resolved.base, rootDir());
  EXPECT_EQ(resolved.url, rootDir() / "sub" / "new.txt");
  EXPECT_EQ(resolved.virtualPath, "/sub/new.txt");
  EXPECT_FALSE(resolved.isMount);

  auto top = ws.resolve("/");
  EXPECT_EQ(top.url, rootDir());

  // A host path elsewhere is read as a name below the root, never followed.
  auto host = ws.resolve((outsideDir() / "secret.txt").string());
  // relative_path() drops the leading slash. Without it, operator/ would see an absolute
  // right-hand side and discard the root.
  EXPECT_EQ(host.url, rootDir() / outsideDir().relative_path() / "secret.txt");

  // The mount prefix is matched with its exact case, so this is an ordinary folder name below the
  // root.
  auto lookalike = ws.resolve("/Project-Folders/a");
  EXPECT_FALSE(lookalike.isMount);
  EXPECT_EQ(lookalike.url, rootDir() / "Project-Folders" / "a");
}

TEST_F(WorkspaceTest, ResolvesProjectFoldersByTheirExactMountName) {
  const fs::path tests = fs::canonical(temp_.path()) / "Toetsen";
  fs::create_directories(tests);
  const Workspace ws(rootDir(), {{"Toetsen", tests}});

  auto file = ws.resolve("/project-folders/Toetsen/week1.docx");
  EXPECT_EQ(file.base, tests);
  EXPECT_EQ(file.url, tests / "week1.docx");
  EXPECT_EQ(file.virtualPath, "/project-folders/Toetsen/week1.docx");
  EXPECT_TRUE(file.isMount);

  auto folder = ws.resolve("/project-folders/Toetsen/");
  EXPECT_EQ(folder.url, tests);

  // The bare prefix names no single mount. It reports the root as both url and base, yet still
  // counts as a mount path.
  auto listing = ws.resolve("/project-folders");
  EXPECT_EQ(listing.url, rootDir());
  EXPECT_EQ(listing.base, rootDir());
  EXPECT_TRUE(listing.isMount);

  // Case, or a composed/decomposed spelling of the name, is another name.
  EXPECT_EQ(failureOf([&] { ws.resolve("/project-folders/toetsen/week1.docx"); }),
            "Unknown project folder. Available: /project-folders/Toetsen/.");
}

TEST_F(WorkspaceTest, UnknownMountListsTheMountsInOrder) {
  const fs::path a = fs::canonical(temp_.path()) / "a";
  const fs::path b = fs::canonical(temp_.path()) / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  // The mounts are given as Zeta, Alpha but reported as Alpha, Zeta: the message follows name
  // order, not the order of construction.
  const Workspace two(rootDir(), {{"Zeta", a}, {"Alpha", b}});
  EXPECT_EQ(failureOf([&] { two.resolve("/project-folders/x"); }),
            "Unknown project folder. Available: /project-folders/Alpha/, /project-folders/Zeta/.");
  // With no mounts the list is empty, which leaves just the full stop after "Available: ".
  EXPECT_EQ(failureOf([&] { workspace().resolve("/project-folders/x/y"); }),
            "Unknown project folder. Available: .");

  // A mount whose key is the composed "Café" does not answer the
  // decomposed spelling: names are exact keys.
  const Workspace composed(rootDir(), {{"Caf\xC3\xA9", a}});
  // Here the accented letter is one code point, bytes C3 A9. The next call spells it as "e" plus
  // the combining mark CC 81, which looks the same but differs in bytes and so misses the key.
  EXPECT_NO_THROW(composed.resolve("/project-folders/Caf\xC3\xA9/x"));
  EXPECT_TRUE(failureOf([&] { composed.resolve("/project-folders/Cafe\xCC\x81/x"); }));
}

struct LinkCase {
  std::string name;    // link created below the root
  std::string target;  // what it points at ("@out" = the outside folder, "@root" = the root)
  std::string path;    // virtual path resolved through it
};

TEST_F(WorkspaceTest, RefusesEveryPathThroughALinkThatLeavesTheRoot) {
  auto expand = [&](const std::string& target) -> fs::path {
    // "@out" is four characters long, so substr(4) keeps the rest: "@out/secret.txt" becomes the
    // outside folder followed by "/secret.txt". Other targets are used as written.
    if (target.rfind("@out", 0) == 0) return outsideDir().string() + target.substr(4);
    return target;
  };
  // A relative target is read from the folder that holds the link, so "sub/up", one level deeper,
  // needs two ".." steps where "relative" needs one. The self-referring "loop" leads nowhere and
  // gets the same refusal. The "new.txt" rows show that a missing last part does not hide a link
  // earlier in the path.
  const std::vector<LinkCase> cases = {
      {"escape", "@out", "escape"},
      {"escape", "@out", "escape/secret.txt"},
      {"escape", "@out", "escape/new.txt"},
      {"escape", "@out", "escape/deeper/still/new.txt"},
      {"file-link", "@out/secret.txt", "file-link"},
      {"dangling", "@out/not-yet.txt", "dangling"},  // a write would create it outside
      {"relative", "../outside", "relative/secret.txt"},
      {"sub/up", "../../outside", "sub/up/x"},
      {"loop", "loop", "loop/x"},
      {"etc", "/etc", "etc/passwd"},
  };
  // Each link is removed before the next row, because several rows reuse the name "escape" and
  // create_symlink throws if the name is taken.
  for (const auto& c : cases) {
    const fs::path link = rootDir() / c.name;
    fs::create_symlink(expand(c.target), link);
    const Workspace ws = workspace();
    EXPECT_EQ(failureOf([&] { ws.resolve(c.path); }), kOutside) << c.name << " -> " << c.target;
    fs::remove(link);
  }
  // Resolving must have no side effects outside either: the known file is unchanged and the
  // dangling link's target was not created.
  EXPECT_EQ(readFile(outsideDir() / "secret.txt"), "secret");
  EXPECT_FALSE(fs::exists(outsideDir() / "not-yet.txt"));
}

TEST_F(WorkspaceTest, FollowsLinksThatStayInsideTheRoot) {
  fs::create_symlink(rootDir() / "sub", rootDir() / "alias");
  fs::create_symlink("sub", rootDir() / "relative-alias");
  const Workspace ws = workspace();
  // The link is checked but not replaced in the result: url keeps "alias" rather than turning into
  // "sub".
  EXPECT_EQ(ws.resolve("alias/f.txt").url, rootDir() / "alias" / "f.txt");
  EXPECT_NO_THROW(ws.resolve("relative-alias/deeper/f.txt"));
  EXPECT_NO_THROW(ws.resolve("not-yet.txt"));
}

TEST_F(WorkspaceTest, AMountIsItsOwnBoundary) {
  const fs::path mount = fs::canonical(temp_.path()) / "Lessen";
  fs::create_directories(mount);
  // The root is approved too, but a path under the mount may not reach it.
  fs::create_symlink(rootDir(), mount / "to-root");
  const Workspace ws(rootDir(), {{"Lessen", mount}});
  EXPECT_EQ(failureOf([&] { ws.resolve("/project-folders/Lessen/to-root/x"); }), kOutside);
  // The counterpart without the link shows that the refusal above comes from where the link leads,
  // not from the mount itself.
  EXPECT_NO_THROW(ws.resolve("/project-folders/Lessen/x"));
}

TEST_F(WorkspaceTest, TakesTheRootInCanonicalForm) {
  const fs::path link = fs::canonical(temp_.path()) / "root-link";
  fs::create_symlink(rootDir(), link);
  const Workspace ws(link);
  EXPECT_EQ(ws.root(), rootDir());
  // The root is stored in resolved form, so the link's own spelling is no longer recognised as the
  // root prefix and stays a long name below the root. The canonical spelling on the next line is
  // cut down to "/a".
  EXPECT_EQ(ws.normalizedPath(link.string() + "/a"), (link.string() + "/a"));
  EXPECT_EQ(ws.normalizedPath(rootDir().string() + "/a"), "/a");
  // A folder that does not exist is only cleaned.
  EXPECT_EQ(Workspace(temp_.path() / "gone" / ".." / "missing").root(),
            fs::canonical(temp_.path()) / "missing");
}

TEST_F(WorkspaceTest, EnsureInsideChecksTheDeepestExistingAncestor) {
  fs::create_symlink(outsideDir(), rootDir() / "escape");
  // None of a, b and c exists, so the deepest existing ancestor is the root itself, which counts
  // as inside.
  EXPECT_NO_THROW(Workspace::ensureInside(rootDir() / "a" / "b" / "c", rootDir()));
  EXPECT_NO_THROW(Workspace::ensureInside(rootDir(), rootDir()));
  // Here the deepest existing ancestor is "escape", whose real location is the outside folder; the
  // missing a and b below it do not change that.
  EXPECT_EQ(failureOf([&] { Workspace::ensureInside(rootDir() / "escape" / "a" / "b", rootDir()); }),
            kOutside);
  EXPECT_EQ(failureOf([&] { Workspace::ensureInside(outsideDir(), rootDir()); }), kOutside);
  // A sibling whose name starts with the root's name is outside.
  const fs::path sibling = rootDir().string() + "2";
  fs::create_directories(sibling);
  // Comparing plain text would accept this, since "root2/f" begins with "root". The boundary has
  // to fall between whole path components.
  EXPECT_EQ(failureOf([&] { Workspace::ensureInside(sibling / "f", rootDir()); }), kOutside);
}

// ---- Opening: the check is repeated at the moment of use.

TEST_F(WorkspaceTest, OpensAResolvedPathForWriting) {
  const Workspace ws = workspace();
  auto resolved = ws.resolve("sub/new.txt");
  {
    // O_CREAT is needed because resolve accepted a file that does not exist yet. The block ends
    // the life of the opened file before the content is read back.
    auto file = ws.open(resolved, O_WRONLY | O_CREAT | O_TRUNC);
    // ASSERT stops the test here, so a negative descriptor is not passed to write.
    ASSERT_GE(file.fd(), 0);
    ASSERT_EQ(::write(file.fd(), "hello", 5), 5);
  }
  EXPECT_EQ(readFile(rootDir() / "sub" / "new.txt"), "hello");
}

TEST_F(WorkspaceTest, RefusesAFolderSwappedForALinkBetweenCheckAndUse) {
  const Workspace ws = workspace();
  // The result describes the tree as it was at this moment; open must not rely on it still being
  // true.
  auto resolved = ws.resolve("sub/new.txt");
  // The check passed; now the folder becomes a link out of the root.
  fs::rename(rootDir() / "sub", rootDir() / "sub-old");
  fs::create_symlink(outsideDir(), rootDir() / "sub");
  // If the swapped link were followed, O_CREAT would leave new.txt in the outside folder, which
  // the next check looks for.
  EXPECT_EQ(failureOf([&] { ws.open(resolved, O_WRONLY | O_CREAT); }), kOutside);
  EXPECT_FALSE(fs::exists(outsideDir() / "new.txt"));
}

TEST_F(WorkspaceTest, RefusesAFileLinkCreatedBetweenCheckAndUse) {
  const Workspace ws = workspace();
  auto resolved = ws.resolve("target.txt");
  fs::create_symlink(outsideDir() / "secret.txt", rootDir() / "target.txt");
  // O_TRUNC empties a file as soon as it is opened, so the intact content afterwards proves that
  // the link's target was not opened even briefly.
  EXPECT_EQ(failureOf([&] { ws.open(resolved, O_WRONLY | O_TRUNC); }), kOutside);
  EXPECT_EQ(readFile(outsideDir() / "secret.txt"), "secret");
}

TEST_F(WorkspaceTest, OpensThroughALinkThatStaysInside) {
  writeFile(rootDir() / "sub" / "f.txt", "inside");
  fs::create_symlink(rootDir() / "sub", rootDir() / "alias");
  const Workspace ws = workspace();
  // open accepts a link that stays inside the root, unlike a direct openBeneath call, which
  // refuses the same "alias/f.txt" in a later test.
  auto file = ws.open(ws.resolve("alias/f.txt"), O_RDONLY);
  char buffer[16] = {};
  ASSERT_EQ(::read(file.fd(), buffer, sizeof buffer), 6);
  EXPECT_EQ(std::string(buffer, 6), "inside");
}

// ---- Mount names.

struct MountNamesCase {
  std::vector<std::string> folders;
  std::vector<std::string> names;  // expected, same order as folders
};

TEST(WorkspaceMounts, NamesProjectFoldersUniquelyWhateverTheirSpelling) {
  // Names are compared without regard to case, but each keeps its own: "Cafe", "CAFE", "cafe" give
  // "Cafe", "CAFE-2", "cafe-3". A suffix already in use is skipped, so the second "a" becomes
  // "a-3" when "a-2" is taken. A name with nothing usable becomes "folder", and 60 letters are cut
  // to 48. The literal before "bungen" is split because the "b" would otherwise be read as part of
  // the hex escape.
  const std::vector<MountNamesCase> cases = {
      {{"Caf\xC3\xA9"}, {"Cafe"}},
      {{"Cafe\xCC\x81"}, {"Cafe"}},
      {{"Caf\xC3\xA9", "Cafe\xCC\x81"}, {"Cafe", "Cafe-2"}},  // NFC and NFD alike
      {{"\xC3\x9C" "bungen 2024"}, {"U-bungen-2024"}},
      {{"Lessen", "lessen"}, {"Lessen", "lessen-2"}},
      {{"Cafe", "CAFE", "cafe"}, {"Cafe", "CAFE-2", "cafe-3"}},
      {{"@@@", "***"}, {"folder", "folder-2"}},
      {{".hidden."}, {"hidden"}},
      {{"\xEF\xAC\x81le"}, {"file"}},  // the "fi" ligature decomposes
      {{std::string(60, 'x')}, {std::string(48, 'x')}},
      {{"a", "a-2", "a"}, {"a", "a-2", "a-3"}},
  };
  for (const auto& c : cases) {
    std::vector<fs::path> folders;
    for (std::size_t i = 0; i < c.folders.size(); ++i) {
      // The index keeps the host paths distinct when the last parts are equal, as with
      // /projects/0/a and /projects/2/a. The test creates none of these folders, so the names come
      // from the spelling alone.
      folders.push_back(fs::path("/projects") / std::to_string(i) / c.folders[i]);
    }
    auto mounts = Workspace::mounts(folders);
    // Two folders given the same name would collapse into one map entry, and the lower count would
    // show it.
    ASSERT_EQ(mounts.size(), c.names.size()) << c.folders.front();
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      auto it = mounts.find(c.names[i]);
      // ASSERT is required here, because the next line dereferences the iterator.
      ASSERT_NE(it, mounts.end()) << "missing " << c.names[i];
      EXPECT_EQ(it->second, folders[i]);
    }
  }
}

// ---- Back from the host.

TEST_F(WorkspaceTest, TurnsHostLocationsBackIntoVirtualPaths) {
  const fs::path mount = fs::canonical(temp_.path()) / "Toetsen";
  fs::create_directories(mount / "week1");
  writeFile(mount / "week1" / "a.docx", "");
  const Workspace ws(rootDir(), {{"Toetsen", mount}});
  EXPECT_EQ(ws.virtualPath(rootDir()), "/");
  EXPECT_EQ(ws.virtualPath(rootDir() / "sub" / "new.txt"), "/sub/new.txt");
  EXPECT_EQ(ws.virtualPath(mount / "week1" / "a.docx"), "/project-folders/Toetsen/week1/a.docx");
  EXPECT_EQ(ws.virtualPath(mount), "/project-folders/Toetsen");
  // A location below neither the root nor a mount has no virtual path, which is reported as
  // nullopt rather than as a failure.
  EXPECT_EQ(ws.virtualPath(outsideDir() / "secret.txt"), std::nullopt);
  // The path starts with the root's text but leaves it through "..", so a comparison by prefix
  // alone would wrongly accept it.
  EXPECT_EQ(ws.virtualPath(rootDir() / ".." / "outside" / "x"), std::nullopt);
  EXPECT_EQ(ws.virtualPath(fs::path(rootDir().string() + "2") / "x"), std::nullopt);
}

TEST_F(WorkspaceTest, ComparesByRootThenMounts) {
  const Workspace a = workspace();
  const Workspace b = workspace();
  const Workspace c(rootDir(), {{"x", outsideDir()}});
  EXPECT_EQ(a, b);
  // Equal values must hash equally for use in unordered containers. The hash of c is not compared,
  // since unequal values may share one.
  EXPECT_EQ(std::hash<Workspace>{}(a), std::hash<Workspace>{}(b));
  EXPECT_NE(a, c);
}

}  // namespace
}  // namespace corvane::agent

namespace corvane::agent {
namespace {

// The last step of open(): whatever changed after the links were resolved,
// the walk itself follows no link at all.
TEST_F(WorkspaceTest, TheFinalWalkFollowsNoLinkEvenOneThatStaysInside) {
  writeFile(rootDir() / "sub" / "f.txt", "inside");
  fs::create_symlink(rootDir() / "sub", rootDir() / "alias");
  fs::create_symlink(outsideDir(), rootDir() / "sub" / "escape");
  fs::create_symlink(rootDir() / "sub" / "f.txt", rootDir() / "file-alias");
  // The alias leads to a folder inside the root and is refused all the same. The "file-alias" case
  // below shows that the rule also covers the last component.
  EXPECT_EQ(failureOf([&] { Workspace::openBeneath(rootDir(), "alias/f.txt", O_RDONLY); }), kOutside);
  EXPECT_EQ(failureOf([&] { Workspace::openBeneath(rootDir(), "sub/escape/x", O_WRONLY | O_CREAT); }),
            kOutside);
  EXPECT_EQ(failureOf([&] { Workspace::openBeneath(rootDir(), "file-alias", O_RDONLY); }), kOutside);
  // A ".." gets its own message here too, as it does in normalizedPath.
  EXPECT_EQ(failureOf([&] { Workspace::openBeneath(rootDir(), "sub/../../outside/secret.txt", O_RDONLY); }),
            kDotDot);
  EXPECT_FALSE(fs::exists(outsideDir() / "x"));
  auto file = Workspace::openBeneath(rootDir(), "sub/f.txt", O_RDONLY);
  EXPECT_GE(file.fd(), 0);
  // Without O_CREAT a missing file also surfaces as a ToolFailure; only its presence is checked,
  // not its text.
  EXPECT_TRUE(failureOf([&] { Workspace::openBeneath(rootDir(), "sub/missing.txt", O_RDONLY); }));
}

// With the whole home folder approved, the home folder's secret-holding
// paths are refused (a link to one included) and ordinary files resolve.
TEST_F(WorkspaceTest, RefusesTheHomeFoldersSecretsWhenHomeIsApproved) {
  const char* saved = std::getenv("HOME");
  // The value is copied before setenv runs, because the pointer from getenv may become invalid
  // once the environment changes.
  const std::optional<std::string> previous = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("HOME", rootDir().c_str(), 1);
  fs::create_directories(rootDir() / ".ssh");
  fs::create_directories(rootDir() / ".aws");
  writeFile(rootDir() / ".ssh" / "id_ed25519", "key");
  writeFile(rootDir() / ".aws" / "credentials", "token");
  writeFile(rootDir() / "notes.txt", "notes");
  // This link stays inside the root, so the boundary check alone would allow it. The refusal has
  // to come from the place it points to.
  fs::create_symlink(rootDir() / ".ssh" / "id_ed25519", rootDir() / "sub" / "key");
  const Workspace w = workspace();
  const std::string secret = "This path holds the user's keys, passwords, tokens or browser profile and is refused.";
  // "/.gnupg/new.conf" is not created by the test, so the refusal cannot depend on the file being
  // there.
  for (const char* path : {"/.ssh", "/.ssh/id_ed25519", "/.aws/credentials", "/sub/key", "/.gnupg/new.conf"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(failureOf([&] { w.resolve(path); }), secret);
  }
  EXPECT_EQ(w.resolve("/notes.txt").url, rootDir() / "notes.txt");
  // The name merely begins with ".ssh", so it must resolve: the protected names are matched as
  // whole components.
  EXPECT_EQ(w.resolve("/.sshx").url, rootDir() / ".sshx");
  // HOME belongs to the whole process, so it is put back for the tests that follow. The checks
  // above use EXPECT, which carries on after a failure and still reaches this line.
  if (previous) ::setenv("HOME", previous->c_str(), 1);
  else ::unsetenv("HOME");
}

}  // namespace
}  // namespace corvane::agent
