/*
 * Tests how paths are kept inside one approved folder: resolving that folder, checking paths
 * against it, opening files beneath it, and the text-only rules for tool paths and search
 * patterns. Most tests build a RootPolicy on the fixture's work folder, take its canonical path,
 * and feed paths made from it to the policy's checks and opens. A refusal is compared by its text
 * through failureOf, while a missing path arrives as PathNotFound carrying the path. The open
 * tests run twice, steered by a switch that SetUp sets and TearDown puts back.
 */
#include "corvane/files/root_policy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../src/backend/open_beneath.h"
#include "backend_test_support.h"
#include "corvane/agent/model/tool_failure.h"

namespace corvane::files {
namespace {

namespace fs = std::filesystem;
using agent::ToolFailure;
using testing::BackendFixture;
using testing::failureOf;

class RootPolicyTest : public ::testing::Test, public BackendFixture {};

TEST_F(RootPolicyTest, FolderGivenThroughLinkGetsTargetAsCanonical) {
  fs::create_symlink(work(), root() / "alias");
  RootPolicy policy(root() / "alias");
  // The canonical path is the link's target, while base() keeps the folder as it was given, link
  // included.
  EXPECT_EQ(policy.canonical(), fs::canonical(work()).string());
  EXPECT_EQ(policy.base(), root() / "alias");
}

TEST_F(RootPolicyTest, DeletedOrReplacedFolderIsNoLongerApproved) {
  fs::create_directories(root() / "gone");
  fs::remove(root() / "gone");
  // The approval is tested while the policy is constructed: the first path no longer exists, and
  // the second exists but is a plain file.
  EXPECT_EQ(failureOf([&] { RootPolicy{root() / "gone"}; }), refusal::kFolderNoLongerApproved);
  writeText(root() / "file", "x");
  EXPECT_EQ(failureOf([&] { RootPolicy{root() / "file"}; }), refusal::kFolderNoLongerApproved);
}

TEST_F(RootPolicyTest, InsideNeedsASlashBoundary) {
  fs::create_directories(root() / "work" / "a");
  RootPolicy policy(work());
  const std::string c = policy.canonical();
  EXPECT_TRUE(policy.contains(c));
  EXPECT_TRUE(policy.contains(c + "/a"));
  // This makes a sibling that only shares the folder's leading characters, so a bare prefix
  // comparison would wrongly accept it.
  EXPECT_FALSE(policy.contains(c + "shop/a"));
  EXPECT_FALSE(policy.contains(fs::path(c).parent_path().string()));
  // The canonical path of the filesystem root already ends in a slash. Adding another one for the
  // boundary test would look for "//" and refuse every ordinary path.
  RootPolicy everything("/");
  EXPECT_TRUE(everything.contains("/anything/at/all"));
}

// The attack table: every way out of the folder is refused by the check
// that the routes use before touching a file.
TEST_F(RootPolicyTest, CheckRefusesEveryWayOut) {
  writeText(outside() / "secret.txt", "secret");
  fs::create_directories(work() / "data");
  writeText(work() / "data" / "ok.txt", "ok");
  fs::create_symlink(outside(), work() / "out");                       // link to a folder outside
  fs::create_symlink(outside() / "secret.txt", work() / "secret.txt");  // link to a file outside
  fs::create_symlink(work() / "data", work() / "in");                   // link inside
  fs::create_symlink("../outside/secret.txt", work() / "relative");     // relative link climbing out
  RootPolicy policy(work());
  // check() answers with the resolved path, so the expected results are built on the canonical
  // folder too.
  const std::string w = policy.canonical();

  struct Case {
    std::string path;
    bool allowed;
  };
  // Both allowed paths must come back as the same file: "/in/ok.txt" goes through the inner link
  // to data, and "/data/./ok.txt" loses its dot. In "/data/../../outside", the first ".." only
  // returns to the folder and the second one leaves it.
  const std::vector<Case> cases = {
      {w + "/out/secret.txt", false},
      {w + "/secret.txt", false},
      {w + "/relative", false},
      {w + "/../outside/secret.txt", false},
      {w + "/data/../../outside/secret.txt", false},
      {(outside() / "secret.txt").string(), false},
      {"/etc/passwd", false},
      {w + "/in/ok.txt", true},
      {w + "/data/./ok.txt", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.allowed) {
      EXPECT_EQ(policy.check(c.path), w + "/data/ok.txt");
    } else {
      EXPECT_EQ(failureOf([&] { policy.check(c.path); }), refusal::kOutsideAllowedFolders);
    }
  }
}

TEST_F(RootPolicyTest, MissingPathIsPathNotFoundWithThePathAsGiven) {
  RootPolicy policy(work());
  // Tidying the text first would turn this into "/x.txt" directly in the folder. The error has to
  // repeat the untidied text.
  const std::string missing = policy.canonical() + "/nope/../x.txt";
  try {
    policy.check(missing);
    // Reached only when nothing was thrown. An exception of another type passes the catch below
    // and fails the test as well.
    FAIL();
  } catch (const PathNotFound& error) {
    EXPECT_EQ(error.path(), missing);
  }
}

TEST_F(RootPolicyTest, ParentCheckClimbsToNearestExisting) {
  fs::create_symlink(outside(), work() / "link-out");
  RootPolicy policy(work());
  // Neither "new" nor "deeper" exists, so the climb ends at the folder itself, which is inside.
  EXPECT_NO_THROW(policy.checkNearestExisting(policy.canonical() + "/new/deeper/file.txt"));
  // Here the climb stops at the link, which exists and resolves to the outside, although new.txt
  // does not exist there.
  EXPECT_EQ(failureOf([&] { policy.checkNearestExisting(policy.canonical() + "/link-out/new.txt"); }),
            refusal::kOutsideAllowedFolders);
  EXPECT_EQ(failureOf([&] { policy.checkNearestExisting("relative-name"); }), refusal::kOutsideAllowedFolders);
}

TEST_F(RootPolicyTest, TargetResolutionNeedsAnExistingFolderInside) {
  fs::create_directories(work() / "a");
  RootPolicy policy(work());
  // The last component may be missing, as for a file about to be created, but its parent must
  // exist. In the second call the error names the parent "/b", not the file.
  EXPECT_EQ(policy.resolveTarget(policy.canonical() + "/a/new.txt"), policy.canonical() + "/a/new.txt");
  try {
    policy.resolveTarget(policy.canonical() + "/b/new.txt");
    FAIL();
  } catch (const PathNotFound& error) {
    EXPECT_EQ(error.path(), policy.canonical() + "/b");
  }
}

TEST(RelativeComponentsTest, FollowsThePathRules) {
  const std::vector<std::string> roots = {"/Users/me/proj"};
  struct Case {
    std::string path;
    std::vector<std::string> components;
    std::string refusal;
  };
  // A path under a root loses that root, so "/Users/me/proj/src/a.txt" gives src and a.txt.
  // "/Users/me/project2/x" matches the root only up to the middle of a name, so it keeps all four
  // components. "..." and "~name" are ordinary names; only a whole component ".." or "~" is
  // refused.
  const std::vector<Case> cases = {
      {"/Users/me/proj/src/a.txt", {"src", "a.txt"}, ""},
      {"/Users/me/proj", {}, ""},
      {"/Users/me/project2/x", {"Users", "me", "project2", "x"}, ""},
      {"/src/./a.txt", {"src", "a.txt"}, ""},
      {"/.../~name", {"...", "~name"}, ""},
      {"//src//a.txt/", {"src", "a.txt"}, ""},
      {"/src/../a.txt", {}, std::string(refusal::kStayInsideFolder)},
      {"/~/a.txt", {}, std::string(refusal::kStayInsideFolder)},
      {"src/a.txt", {}, std::string(refusal::kUseAbsolutePath)},
      {"/src\\a.txt", {}, std::string(refusal::kUseAbsolutePath)},
      {"/a\tb", {}, std::string(refusal::kUseAbsolutePath)},
      {std::string("/a\x7F"), {}, std::string(refusal::kUseAbsolutePath)},
      {"", {}, std::string(refusal::kUseAbsolutePath)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // An empty refusal marks a path that must be accepted, so the components are compared instead.
    if (c.refusal.empty()) {
      EXPECT_EQ(relativeComponents(c.path, roots), c.components);
    } else {
      EXPECT_EQ(failureOf([&] { relativeComponents(c.path, roots); }), c.refusal);
    }
  }
}

TEST(SearchPatternTest, BoundsPatterns) {
  struct Case {
    std::string pattern;
    std::string refusal;
  };
  // The limits are tested on both sides: 512 characters pass and 513 do not, three nested braces
  // pass and four do not. Four escaped braces add no depth, and ".." between backslashes is
  // refused just as it is between slashes.
  const std::vector<Case> cases = {
      {"**/*.py", ""},
      {"/src/**/*.md", ""},
      {std::string(512, 'a'), ""},
      {"{a,{b,{c}}}", ""},
      {"\\{\\{\\{\\{", ""},
      {"../*.py", std::string(refusal::kPatternOutsideFolder)},
      {"src/../x", std::string(refusal::kPatternOutsideFolder)},
      {"a\\..\\b", std::string(refusal::kPatternOutsideFolder)},
      {"~/x", std::string(refusal::kPatternOutsideFolder)},
      {std::string(513, 'a'), std::string(refusal::kPatternTooComplex)},
      {"{a,{b,{c,{d}}}}", std::string(refusal::kPatternTooComplex)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    if (c.refusal.empty()) {
      EXPECT_NO_THROW(validateSearchPattern(c.pattern));
    } else {
      EXPECT_EQ(failureOf([&] { validateSearchPattern(c.pattern); }), c.refusal);
    }
  }
  // 512 code units of a character outside the BMP is 1,024 units: too long.
  std::string wide;
  // Each character takes two UTF-16 units, so 257 of them make 514, just over 512. Counting
  // characters instead would see 257 and accept the pattern.
  for (int i = 0; i < 257; ++i) wide += "\xF0\x9F\x98\x80";
  EXPECT_EQ(failureOf([&] { validateSearchPattern(wide); }), refusal::kPatternTooComplex);
  // Unmatched closing braces must not push the depth below zero: counting from -2, the later "{"
  // would reach only -1 and the answer would not be 1.
  EXPECT_EQ(braceDepth("}}{a}"), 1);
}

TEST_F(RootPolicyTest, DescriptorLoopsReadAndWriteWholeFiles) {
  writeText(work() / "f", "0123456789");
  int fd = ::open((work() / "f").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  FileDescriptor owned(fd);
  EXPECT_EQ(readAll(fd, 100).size(), 10u);
  EXPECT_TRUE(readAll(fd, 0).empty());
  // The old content has to be replaced as a whole. Writing over the start without cutting the file
  // would leave "abc3456789".
  writeAll(fd, core::byteView("abc"));
  EXPECT_EQ(readText(work() / "f"), "abc");
  // An empty view still empties the file; it is not a call that does nothing.
  writeAll(fd, core::ByteView());
  EXPECT_EQ(readText(work() / "f"), "");
}

// Both ways of opening beneath the folder: openat2, and the no-follow walk
// used where the kernel lacks it.
class OpenBeneathTest : public RootPolicyTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The parameter true turns openat2 off and so selects the walk. The switch is not part of the
  // fixture object, so TearDown must restore it or later tests would inherit the setting.
  void SetUp() override { detail::setOpenat2DisabledForTesting(GetParam()); }
  void TearDown() override { detail::setOpenat2DisabledForTesting(false); }
};

TEST_P(OpenBeneathTest, OpensRealPathsInside) {
  writeText(work() / "d" / "f.txt", "hello");
  RootPolicy policy(work());
  FileDescriptor fd = policy.openBeneath(policy.canonical() + "/d/f.txt", O_RDONLY);
  EXPECT_EQ(core::toString(readAll(fd.get(), 10)), "hello");
}

TEST_P(OpenBeneathTest, LinkSwappedInAfterTheCheckIsNotFollowed) {
  writeText(work() / "d" / "f.txt", "hello");
  writeText(outside() / "f.txt", "secret");
  RootPolicy policy(work());
  // The path is checked while the folder is still real, and the same string is used for each open
  // after the swap.
  const std::string checked = policy.check((work() / "d" / "f.txt").string());
  // An attacker replaces the checked folder by a link to the outside.
  fs::remove_all(work() / "d");
  fs::create_symlink(outside(), work() / "d");
  // tryOpenBeneath reports the refusal as an invalid descriptor, where openBeneath throws.
  EXPECT_FALSE(policy.tryOpenBeneath(checked, O_RDONLY).valid());
  EXPECT_THROW(policy.openBeneath(checked, O_RDONLY), ToolFailure);
  // The same for the file itself.
  fs::remove(work() / "d");
  fs::create_directories(work() / "d");
  fs::create_symlink(outside() / "f.txt", work() / "d" / "f.txt");
  EXPECT_FALSE(policy.tryOpenBeneath(checked, O_RDONLY).valid());
  EXPECT_EQ(readText(outside() / "f.txt"), "secret");
}

TEST_P(OpenBeneathTest, PathsOutsideOrClimbingAreRefused) {
  writeText(outside() / "f.txt", "secret");
  RootPolicy policy(work());
  EXPECT_EQ(failureOf([&] { policy.openBeneath((outside() / "f.txt").string(), O_RDONLY); }),
            refusal::kOutsideAllowedFolders);
  // This text begins with the canonical folder and a slash, so the ".." has to be caught as well
  // as the prefix.
  EXPECT_EQ(failureOf([&] { policy.openBeneath(policy.canonical() + "/../outside/f.txt", O_RDONLY); }),
            refusal::kOutsideAllowedFolders);
}

INSTANTIATE_TEST_SUITE_P(Openat2AndWalk, OpenBeneathTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? std::string("Walk") : std::string("Openat2"); });

}  // namespace
}  // namespace corvane::files
