/*
 * Checks how a user's data, config and cache folders are chosen from an XDG variable, HOME and the
 * account's home. The first test passes the three values in directly; the others go through the
 * process's real environment, where accountHomeFolder() supplies the expected value because it
 * differs per machine. Variables and the current folder belong to the whole process, so each test
 * that changes them puts them back before it ends.
 */
#include "corvane/core/user_home.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "corvane/core/private_cache_folder.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::core {
namespace {

namespace fs = std::filesystem;

TEST(UserHome, EachHomeIsItsAbsoluteXdgVariableElseHomeElseTheAccountsNeverARelativeFolder) {
  struct Case {
    UserHome kind;
    std::string_view xdg, home, account;
    fs::path folder;  // empty: none
  };
  // A relative candidate is passed over just like an empty one. An XDG value is taken as it
  // stands, while a home gets the kind's own suffix: data with xdg "relative" and home "/home/u"
  // gives "/home/u/.local/share".
  const Case cases[] = {
      {UserHome::data, "/x/data", "/home/u", "/home/pw", "/x/data"},
      {UserHome::data, "relative", "/home/u", "/home/pw", "/home/u/.local/share"},
      {UserHome::data, "", "relative", "/home/pw", "/home/pw/.local/share"},
      {UserHome::data, "", "relative", "", ""},
      {UserHome::config, "", "/home/u", "", "/home/u/.config"},
      {UserHome::config, ".", ".", "/home/pw", "/home/pw/.config"},
      {UserHome::config, ".", ".", ".", ""},
      {UserHome::cache, "/x/cache", "", "", "/x/cache"},
      {UserHome::cache, "", "", "/home/pw", "/home/pw/.cache"},
      {UserHome::cache, "", "", "relative", ""},
      {UserHome::cache, "", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(userHome(c.kind, c.xdg, c.home, c.account), c.folder)
        << "kind=" << static_cast<int>(c.kind) << " xdg=\"" << c.xdg << "\" home=\"" << c.home << "\" account=\""
        << c.account << "\"";
  }
  EXPECT_EQ(applicationCacheFolder("", "/home/u"), "/home/u/.cache/corvane");
  // With no usable home the result must stay empty, since "corvane" appended to nothing would be a
  // relative path.
  EXPECT_TRUE(applicationCacheFolder("", "relative").empty());
  EXPECT_NE(noUserHomeMessage(UserHome::cache).find("XDG_CACHE_HOME"), std::string::npos);
  EXPECT_NE(noUserHomeMessage(UserHome::config).find("Set HOME"), std::string::npos);
}

// Sets the variables for one test and puts them back after it.
class ScopedEnvironment {
 public:
  // An unset variable is saved as nullopt, which keeps it apart from one set to "". Only the name
  // pointers are stored, so the names must outlive this object, as string literals do.
  explicit ScopedEnvironment(std::vector<std::pair<const char*, std::optional<std::string>>> values) {
    for (auto& [name, value] : values) {
      const char* before = std::getenv(name);
      saved_.emplace_back(name, before != nullptr ? std::optional<std::string>(before) : std::nullopt);
      if (value) ::setenv(name, value->c_str(), 1);
      else ::unsetenv(name);
    }
  }
  // Restores in the order given, so list a name once: a second entry would have saved the first
  // one's new value and would win.
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name, value->c_str(), 1);
      else ::unsetenv(name);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(UserHome, ARelativeHomeGivesWayToTheAccountsHome) {
  // Read before HOME is replaced, so the expected value cannot depend on the test's own setting.
  const std::string account = accountHomeFolder();
  const ScopedEnvironment environment({{"HOME", "relative"}, {"XDG_DATA_HOME", std::nullopt}});
  if (!account.empty() && account.front() == '/') {
    EXPECT_EQ(homeFolder(), account);
    EXPECT_EQ(currentUserHome(UserHome::data), fs::path(account) / ".local/share");
  } else {
    EXPECT_EQ(homeFolder(), "");
    EXPECT_TRUE(currentUserHome(UserHome::data).empty());
  }
}

// The private temporary folders are never made below the folder the
// process was started in, whatever HOME says.
TEST(UserHome, ThePrivateCacheFolderIsNeverBelowTheCurrentFolder) {
  const testing::TempDir dir;
  const fs::path before = fs::current_path();
  // A folder wrongly made from the relative HOME would land in here, where the check after the
  // block looks for it.
  fs::current_path(dir.path());
  {
    const ScopedEnvironment environment({{"HOME", "relative"}, {"XDG_CACHE_HOME", std::nullopt}});
    try {
      const fs::path folder = privateCacheFolder("temporary");
      EXPECT_TRUE(folder.is_absolute()) << folder;
      EXPECT_EQ(folder, fs::path(accountHomeFolder()) / ".cache/corvane/temporary");
    } catch (const fs::filesystem_error&) {
      // No account home, or one this user cannot write: refused, fine.
    }
  }
  EXPECT_FALSE(fs::exists(dir.path() / "relative"));
  fs::current_path(before);
}

}  // namespace
}  // namespace corvane::core
