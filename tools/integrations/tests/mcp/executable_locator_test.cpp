/*
 * Checks how ExecutableLocator turns an environment and a home folder into an ordered list of
 * folders, finds a program in it and builds the PATH for a child process. Earlier folders win, so
 * most checks are about order: PATH entries, then tool folders, then system folders, without
 * repeats. Temporary folders stand in for the home, for PATH entries and for the Node version
 * tree. The last test covers the messages for programs that are not there.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "corvane/integrations/mcp/executable_locator.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::integrations {
namespace {

namespace fs = std::filesystem;

// The unnamed stream closes at the end of its statement, so the content is written before the mode
// changes. chmod sets 0755 whatever the umask is.
void makeExecutable(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  ::chmod(path.c_str(), 0755);
}

TEST(ExecutableLocator, FixedFoldersWithoutPathOrNodeVersions) {
  corvane::testing::TempDir home;
  // With an empty environment and an empty home neither PATH nor Node versions add anything, so
  // what is left is the fixed order: package manager folders, the home's tool folders, then the
  // system's.
  const ExecutableLocator locator({}, home.path());
  const std::string h = home.path().string();
  EXPECT_EQ(locator.directories(),
            (std::vector<std::string>{"/opt/homebrew/bin", "/opt/homebrew/sbin", "/usr/local/bin", h + "/.volta/bin",
                                      h + "/.asdf/shims", h + "/.local/bin", h + "/.cargo/bin", h + "/.bun/bin",
                                      "/usr/bin", "/bin", "/usr/sbin", "/sbin"}));
}

TEST(ExecutableLocator, PathEntriesComeFirstOnceAndAbsoluteOnly) {
  corvane::testing::TempDir home;
  // The empty entry between the two colons and the relative one are dropped. The fixed list then
  // adds what is not there yet, so after /usr/bin and /opt/homebrew/bin comes /opt/homebrew/sbin.
  const ExecutableLocator locator({{"PATH", "/usr/bin::relative/bin:/opt/homebrew/bin"}}, home.path());
  const auto& dirs = locator.directories();
  ASSERT_GE(dirs.size(), 3u);
  EXPECT_EQ(dirs[0], "/usr/bin");
  EXPECT_EQ(dirs[1], "/opt/homebrew/bin");
  EXPECT_EQ(dirs[2], "/opt/homebrew/sbin");
  EXPECT_EQ(std::count(dirs.begin(), dirs.end(), "/usr/bin"), 1);
  EXPECT_EQ(std::count(dirs.begin(), dirs.end(), "relative/bin"), 0);
}

TEST(ExecutableLocator, NodeVersionsNewestFirstWithTheDefaultAliasInFront) {
  corvane::testing::TempDir nvm;
  // The pair v20.9.1 and v20.10.0 tells numeric order from text order: as text "v20.9.1" would
  // count as the newer one.
  for (const char* v : {"v18.20.4", "v20.9.1", "v22.3.0", "v20.10.0"}) fs::create_directories(nvm.path() / "versions/node" / v);
  // A plain file among the version folders must not show up as a version.
  std::ofstream(nvm.path() / "versions/node/stray") << "x";
  const std::map<std::string, std::string> env = {{"NVM_DIR", nvm.path().string()}};
  const std::string base = (nvm.path() / "versions/node").string() + "/";
  EXPECT_EQ(ExecutableLocator::nodeVersionDirectories(env, "/nonexistent"),
            (std::vector<std::string>{base + "v22.3.0/bin", base + "v20.10.0/bin", base + "v20.9.1/bin",
                                      base + "v18.20.4/bin"}));
  fs::create_directories(nvm.path() / "alias");
  // The alias names a major version and ends in a newline. "20" picks the newest match, v20.10.0
  // and not v20.9.1, and puts it ahead of the newer v22.3.0.
  std::ofstream(nvm.path() / "alias/default") << "20\n";
  EXPECT_EQ(ExecutableLocator::nodeVersionDirectories(env, "/nonexistent").front(), base + "v20.10.0/bin");
}

TEST(ExecutableLocator, LocatesSkippingFoldersAndBuildsTheChildPath) {
  corvane::testing::TempDir root;
  // Folder "a" comes first in PATH and folders normally carry the execute bit, so a check of
  // permissions alone would stop here.
  fs::create_directories(root.path() / "a/npx");  // a folder of that name
  makeExecutable(root.path() / "b/npx");
  const std::string a = (root.path() / "a").string(), b = (root.path() / "b").string();
  const ExecutableLocator locator({{"PATH", a + ":" + b}}, root.path());
  const auto found = locator.locate("npx");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, root.path() / "b/npx");
  // A name that is already an absolute path is not searched for. It is returned as it stands if it
  // is a program, and the folder a/npx gives nothing.
  EXPECT_EQ(locator.locate("/usr/bin/env"), fs::path("/usr/bin/env"));
  EXPECT_FALSE(locator.locate((root.path() / "a/npx").string()));
  const std::string path = locator.searchPath(found);
  // The folder of the found program moves to the front, so that a script's helpers are taken from
  // beside it first: b, then a, then the rest.
  EXPECT_EQ(path.rfind(b + ":" + a + ":", 0), 0u);
  // Searching from index 1 passes over the leading entry, so a hit would mean that b is listed
  // twice.
  EXPECT_EQ(path.find(b, 1), std::string::npos);
  // A program outside the searched folders still gets its own folder in front.
  EXPECT_EQ(locator.searchPath(fs::path("/elsewhere/tool")).rfind("/elsewhere:" + a, 0), 0u);
}

TEST(MCPRuntimeAvailability, MessagesForMissingPrograms) {
  corvane::testing::TempDir home;
  const ExecutableLocator locator({{"PATH", home.path().string()}}, home.path());
  // Only the home folder's tool folders and the fixed folders are searched;
  // none of these names exists there.
  EXPECT_EQ(runtimeAvailability(locator, "corvane-missing-npm").message,
            "corvane-missing-npm is niet gevonden op deze computer.");
  // npx may be installed in one of the fixed system folders, which an empty home does not hide, so
  // this message is checked only where npx is absent.
  if (!locator.locate("npx")) {
    EXPECT_EQ(runtimeAvailability(locator, "npx").message,
              "npx is niet gevonden op deze computer. Installeer Node.js en npm (bijvoorbeeld met: sudo apt install "
              "nodejs npm) en probeer het opnieuw.");
  }
  // An unknown preset gives no availability at all, which differs from one whose program is
  // missing.
  EXPECT_FALSE(presetRuntimeAvailability(locator, "no-such-preset"));
  EXPECT_TRUE(runtimeAvailability(locator, "/usr/bin/env").isAvailable());
}

}  // namespace
}  // namespace corvane::integrations
