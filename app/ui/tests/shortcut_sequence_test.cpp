// A standard key such as Delete or Save has several bindings under some
// desktops' themes (xcb, not offscreen): a Shortcut given it through
// `sequence` binds only the first and Qt warns at run time. Every view binds
// a standard key through `sequences: [StandardKey.X]`; this test reads every
// view for the other form.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvane::app {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> singleBindingsOf(const std::string& source) {
  static const std::regex single(R"((?:^|[\s;{])sequence\s*:\s*StandardKey\.\w+)");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(source.begin(), source.end(), single); it != std::sregex_iterator(); ++it)
    found.push_back(it->str());
  return found;
}

TEST(ShortcutSequences, TheScanFindsASingleStandardKeyBinding) {
  EXPECT_EQ(singleBindingsOf("Shortcut {\n  sequence: StandardKey.Delete\n}").size(), 1u);
  EXPECT_EQ(singleBindingsOf("Shortcut { sequence: StandardKey.Save; onActivated: save() }").size(), 1u);
  EXPECT_TRUE(singleBindingsOf("Shortcut {\n  sequences: [StandardKey.Delete]\n}").empty());
  EXPECT_TRUE(singleBindingsOf("Shortcut {\n  sequence: \"Ctrl+R\"\n}").empty());
}

TEST(ShortcutSequences, NoViewBindsAStandardKeyThroughSequence) {
  std::vector<std::string> faults;
  for (const auto& entry : fs::recursive_directory_iterator(CORVANE_APP_SOURCE_DIR)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".qml") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    for (const auto& binding : singleBindingsOf(text.str()))
      faults.push_back(fs::relative(entry.path(), CORVANE_APP_SOURCE_DIR).string() + ": " + binding);
  }
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

}  // namespace
}  // namespace corvane::app
