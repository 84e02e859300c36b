#include "corvane/foundation/app_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "corvane/core/secret_home_paths.h"
#include "corvane/foundation/foundation_error.h"

namespace corvane::foundation {
namespace {

TEST(AppFolders, HomesFollowAbsoluteXdgVariablesOnly) {
  struct Case {
    std::string_view xdg, home;
    std::filesystem::path data, config;
  };
  const Case cases[] = {
      {"/x/data", "/home/u", "/x/data", "/x/data"},
      {"relative", "/home/u", "/home/u/.local/share", "/home/u/.config"},
      {"", "/home/u", "/home/u/.local/share", "/home/u/.config"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dataHome(c.xdg, c.home), c.data) << c.xdg << " " << c.home;
    EXPECT_EQ(configHome(c.xdg, c.home), c.config) << c.xdg << " " << c.home;
  }
}

TEST(AppFolders, TheDataHomeComesFromTheEnvironmentOrTheAccountAndNeverFromATemporaryFolder) {
  struct Case {
    std::string_view xdg, home, account;
    std::filesystem::path data;  // empty: refused
  };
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

// A process started without HOME (a service, a bare login shell) finds the
// account's own home in the password database.
TEST(AppFolders, WithoutHomeTheProcessesDataHomeIsTheAccountsHome) {
  const auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto xdg = saved("XDG_DATA_HOME");
  const auto home = saved("HOME");
  const std::string account = core::accountHomeFolder();
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  if (!account.empty() && account.front() == '/') {
    EXPECT_EQ(currentDataHome(), std::filesystem::path(account) / ".local/share");
  } else {
    EXPECT_THROW((void)currentDataHome(), FoundationError);
  }
  if (xdg) ::setenv("XDG_DATA_HOME", xdg->c_str(), 1);
  if (home) ::setenv("HOME", home->c_str(), 1);
}

TEST(AppFolders, PrivateFoldersNameEveryEditionAndTheSettings) {
  const auto folders = privateFolders("", "/cfg", "", "/home/u");
  std::set<std::filesystem::path> expected{"/cfg/corvane", "/home/u/.cache/corvane"};
  for (const auto brand : kAllDesktopBrands) {
    expected.insert(std::filesystem::path("/home/u/.local/share") / dataFolderName(brand));
  }
  EXPECT_EQ(std::set<std::filesystem::path>(folders.begin(), folders.end()), expected);
  EXPECT_EQ(expected.size(), kAllDesktopBrands.size() + 2);
  EXPECT_EQ(cacheFolder("/xdg-cache", "/home/u"), "/xdg-cache/corvane");
  EXPECT_EQ(cacheFolder("relative", "/home/u"), "/home/u/.cache/corvane");
  EXPECT_EQ(dataFolderName(DesktopBrand::corporate), "brixhold-linux");
  EXPECT_TRUE(privateFolders("", "", "", "").empty());
}

}  // namespace
}  // namespace corvane::foundation
