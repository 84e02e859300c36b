/*
 * Checks how the data, configuration and cache homes are derived from an XDG variable, HOME and
 * the account's home, and what happens when none of them is absolute. Most tests pass these values
 * as arguments, which keeps them independent of the machine. One test changes the real process
 * environment instead, to cover the functions that read it themselves, and puts it back
 * afterwards. The lookups come in two kinds: the plain ones return an empty path when there is no
 * home, the required ones throw.
 */
#include "corvane/foundation/app_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "corvane/core/secret_home_paths.h"
#include "corvane/foundation/foundation_error.h"
#include "corvane/foundation/settings_store.h"

namespace corvane::foundation {
namespace {

TEST(AppFolders, HomesFollowAbsoluteXdgVariablesOnly) {
  struct Case {
    std::string_view xdg, home;
    std::filesystem::path data, config;
  };
  // The single xdg value goes to all three functions, which is why "/x/data" is also the expected
  // configuration home in the first row. With "relative" and "/home/u" the XDG value is skipped
  // and the defaults below HOME apply.
  const Case cases[] = {
      {"/x/data", "/home/u", "/x/data", "/x/data"},
      {"relative", "/home/u", "/home/u/.local/share", "/home/u/.config"},
      {"", "/home/u", "/home/u/.local/share", "/home/u/.config"},
      {"", "", "", ""},
      // A relative HOME names no folder: never one below the current folder.
      {"", "relative", "", ""},
      {"relative", ".", "", ""},
  };
  for (const auto& c : cases) {
    // For the cache home this table only settles whether there is one at all: it must be empty in
    // the same rows as the data home. Its actual path is checked through requiredHome() and
    // cacheFolder() further down.
    EXPECT_EQ(cacheHome(c.xdg, c.home).empty(), c.data.empty()) << c.xdg << " " << c.home;
    EXPECT_EQ(dataHome(c.xdg, c.home), c.data) << c.xdg << " " << c.home;
    EXPECT_EQ(configHome(c.xdg, c.home), c.config) << c.xdg << " " << c.home;
  }
}

TEST(AppFolders, TheDataHomeComesFromTheEnvironmentOrTheAccountAndNeverFromATemporaryFolder) {
  struct Case {
    std::string_view xdg, home, account;
    std::filesystem::path data;  // empty: refused
  };
  // The first absolute value wins, in the order XDG, HOME, account. In the sixth row both
  // "relative" and "also-relative" are skipped, so "/home/pw" gives "/home/pw/.local/share". An
  // absolute XDG value is used as it is and needs neither of the others.
  const Case cases[] = {
      {"/x/data", "/home/u", "/home/pw", "/x/data"},
      {"/x/data", "", "", "/x/data"},
      {"relative", "/home/u", "/home/pw", "/home/u/.local/share"},
      {"", "/home/u", "", "/home/u/.local/share"},
      {"", "", "/home/pw", "/home/pw/.local/share"},
      {"relative", "also-relative", "/home/pw", "/home/pw/.local/share"},
      {"", "", "", ""},
      {"", "", "relative", ""},
      {"relative", "also-relative", "", ""},
  };
  for (const auto& c : cases) {
    const auto label = "xdg=\"" + std::string(c.xdg) + "\" home=\"" + std::string(c.home) + "\" account=\"" +
                       std::string(c.account) + "\"";
    if (c.data.empty()) {
      try {
        (void)requiredDataHome(c.xdg, c.home, c.account);
        // Records the failure without leaving the test, so the remaining rows still run.
        ADD_FAILURE() << "not refused: " << label;
      } catch (const FoundationError& e) {
        EXPECT_EQ(e.code(), FoundationErrorCode::noDataHome) << label;
        EXPECT_NE(std::string(e.what()).find("Set HOME"), std::string::npos) << e.what();
      }
    } else {
      EXPECT_EQ(requiredDataHome(c.xdg, c.home, c.account), c.data) << label;
    }
  }
}

// The configuration and cache homes take the data home's rule: their own
// XDG variable, else HOME, else the account's home, each only when
// absolute; never the current folder.
TEST(AppFolders, TheConfigAndCacheHomesFollowTheDataHomesRule) {
  struct Case {
    UserHome kind;
    std::string_view xdg, home, account;
    std::filesystem::path folder;  // empty: refused
  };
  // A "." is skipped like any other relative path: with HOME "." and account "/home/pw" the
  // configuration home is "/home/pw/.config", and with "." in all three places the lookup is
  // refused.
  const Case cases[] = {
      {UserHome::config, "/x/config", "/home/u", "/home/pw", "/x/config"},
      {UserHome::config, "relative", "/home/u", "/home/pw", "/home/u/.config"},
      {UserHome::config, "", ".", "/home/pw", "/home/pw/.config"},
      {UserHome::config, "", "", "/home/pw", "/home/pw/.config"},
      {UserHome::config, "", "", "", ""},
      {UserHome::config, ".", ".", ".", ""},
      {UserHome::cache, "/x/cache", "", "", "/x/cache"},
      {UserHome::cache, "", "/home/u", "/home/pw", "/home/u/.cache"},
      {UserHome::cache, "relative", "relative", "/home/pw", "/home/pw/.cache"},
      {UserHome::cache, "", "", "", ""},
      {UserHome::cache, "", "", "relative", ""},
      {UserHome::data, "", ".", "/home/pw", "/home/pw/.local/share"},
  };
  for (const auto& c : cases) {
    const auto label = "kind=" + std::to_string(static_cast<int>(c.kind)) + " xdg=\"" + std::string(c.xdg) +
                       "\" home=\"" + std::string(c.home) + "\" account=\"" + std::string(c.account) + "\"";
    if (c.folder.empty()) {
      try {
        (void)requiredHome(c.kind, c.xdg, c.home, c.account);
        ADD_FAILURE() << "not refused: " << label;
      } catch (const FoundationError& e) {
        // Configuration and cache refusals share the data home's error code, so only the message
        // tells which home was missing.
        EXPECT_EQ(e.code(), FoundationErrorCode::noDataHome) << label;
        // Two names are enough because the table's one data row succeeds. A refused data row added
        // here would be compared with the cache variable.
        EXPECT_NE(std::string(e.what()).find(c.kind == UserHome::config ? "XDG_CONFIG_HOME" : "XDG_CACHE_HOME"),
                  std::string::npos)
            << e.what();
      }
    } else {
      EXPECT_EQ(requiredHome(c.kind, c.xdg, c.home, c.account), c.folder) << label;
    }
  }
}

// A process started without HOME (a service, a bare login shell), or with
// a HOME that names no absolute folder, finds the account's own home in the
// password database for its data, its settings file and its cache: never a
// folder below the one it was started in.
TEST(AppFolders, WithoutAnAbsoluteHomeTheProcessesHomesAreTheAccounts) {
  const auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  };
  const char* const variables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "HOME"};
  // Filled in the order of variables, since the restore loop pairs the two by index. An empty
  // optional means the variable was unset, which is kept apart from set but empty.
  std::vector<std::optional<std::string>> before;
  for (const char* name : variables) before.push_back(saved(name));
  const std::string account = core::accountHomeFolder();
  const struct {
    const char* label;
    // Held as a function so that the folder is worked out anew under each HOME value, not once
    // when the table is built.
    std::function<std::filesystem::path()> folder;
    std::filesystem::path below;
  } cases[] = {
      {"data", [] { return currentDataHome(); }, ".local/share"},
      {"settings", [] { return SettingsStore::defaultPath(); }, ".config/corvane/settings.json"},
      {"cache", [] { return currentHome(UserHome::cache); }, ".cache"},
  };
  // The XDG variables have to go as well: an absolute one inherited from the caller would win over
  // HOME and the account.
  for (const char* name : variables) ::unsetenv(name);
  // The unset case must stay first. Later rounds only overwrite HOME and nothing removes it again
  // inside the loop.
  for (const std::optional<std::string>& home : {std::optional<std::string>(), std::optional<std::string>(""),
                                                 std::optional<std::string>(".")}) {
    if (home) ::setenv("HOME", home->c_str(), 1);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.label) + " HOME=" + home.value_or("(unset)"));
      // The expectation depends on the account running the test: without an absolute home of its
      // own there is nothing left to fall back on, and each lookup must throw.
      if (!account.empty() && account.front() == '/') {
        EXPECT_EQ(c.folder(), std::filesystem::path(account) / c.below);
      } else {
        EXPECT_THROW((void)c.folder(), FoundationError);
      }
    }
  }
  // A failed EXPECT does not return, so the environment is restored after failed comparisons too
  // and later tests in the process see the old values.
  for (std::size_t i = 0; i < std::size(variables); ++i) {
    if (before[i]) ::setenv(variables[i], before[i]->c_str(), 1);
    else ::unsetenv(variables[i]);
  }
}

TEST(AppFolders, PrivateFoldersNameEveryEditionAndTheSettings) {
  const auto folders = privateFolders("", "/cfg", "", "/home/u");
  // The configuration folder comes from the absolute "/cfg"; the data and cache variables are
  // empty, so those folders fall back to their defaults below "/home/u".
  std::set<std::filesystem::path> expected{"/cfg/corvane", "/home/u/.cache/corvane"};
  for (const auto brand : kAllDesktopBrands) {
    expected.insert(std::filesystem::path("/home/u/.local/share") / dataFolderName(brand));
  }
  EXPECT_EQ(std::set<std::filesystem::path>(folders.begin(), folders.end()), expected);
  // Holds only if every edition has a folder name of its own: two editions sharing one would
  // collapse into a single set entry. The 2 stands for the settings and cache folders.
  EXPECT_EQ(expected.size(), kAllDesktopBrands.size() + 2);
  EXPECT_EQ(cacheFolder("/xdg-cache", "/home/u"), "/xdg-cache/corvane");
  EXPECT_EQ(cacheFolder("relative", "/home/u"), "/home/u/.cache/corvane");
  // Pins one name literally. The set above is built with dataFolderName() itself and would follow
  // a changed name without failing.
  EXPECT_EQ(dataFolderName(DesktopBrand::corporate), "brixhold-linux");
  // Without an absolute home the list is empty; nothing is thrown, unlike with requiredHome().
  EXPECT_TRUE(privateFolders("", "", "", "").empty());
  EXPECT_TRUE(privateFolders("", "", "", "relative").empty());
  EXPECT_TRUE(cacheFolder("", "relative").empty());
}

}  // namespace
}  // namespace corvane::foundation
