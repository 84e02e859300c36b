#include "corvane/foundation/app_folders.h"

#include <gtest/gtest.h>

#include <set>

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
