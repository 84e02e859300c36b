/*
 * Checks when the first-run onboarding shows and what picking a work folder does, using real files
 * in temporary folders. Marker files in the home folder come first, then the decision to show
 * against a settings store, then a model whose callbacks reach a RuntimeHost. Each test builds its
 * own folder and objects, but the steps inside a test build on each other, so their order matters.
 */
#include "shell/onboarding.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QDir>
#include <QUrl>

#include "corvane/foundation/settings_store.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::app {
namespace {

// Parent folders come first because an ofstream does not create them and would fail without a
// word. Opening truncates, so a second write replaces a marker, and the temporary stream closes at
// the end of the statement, before the code under test reads the file.
void write(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

TEST(Onboarding, LegacyMarkersCountOnlyWhenSound) {
  corvane::testing::TempDir temp;
  const auto home = temp.path();
  EXPECT_FALSE(onboarding::legacyCompleted(home, "brixhold-desktop"));
  // This marker stays in place to the end, so the final true also shows that a completed one under
  // "velmora" counts despite it.
  write(home / "brixhold-desktop" / "desktop-onboarding.json", R"({"completed": false})");
  EXPECT_FALSE(onboarding::legacyCompleted(home, "brixhold-desktop"));
  write(home / "velmora" / "desktop-onboarding.json", R"({"completed": "true"})");
  EXPECT_FALSE(onboarding::legacyCompleted(home, "brixhold-desktop"));
  // Trailing spaces are valid JSON, so only the size can refuse this marker: 19 characters plus
  // 4097 spaces make 4116 bytes.
  write(home / "velmora" / "desktop-onboarding.json", R"({"completed": true})" + std::string(4097, ' '));
  EXPECT_FALSE(onboarding::legacyCompleted(home, "brixhold-desktop"));  // too large
  write(home / "real.json", R"({"completed": true})");
  // create_symlink throws if the path exists, so the oversized file goes first. The link's target
  // is a valid marker, which leaves the link itself as the reason to refuse.
  std::filesystem::remove(home / "velmora" / "desktop-onboarding.json");
  std::filesystem::create_symlink(home / "real.json", home / "velmora" / "desktop-onboarding.json");
  EXPECT_FALSE(onboarding::legacyCompleted(home, "brixhold-desktop"));  // a link
  // Removes the link, not its target; writing without this step would go through the link into
  // real.json.
  std::filesystem::remove(home / "velmora" / "desktop-onboarding.json");
  write(home / "velmora" / "desktop-onboarding.json", R"({"completed": true})");
  EXPECT_TRUE(onboarding::legacyCompleted(home, "brixhold-desktop"));
}

TEST(Onboarding, ShowsOnceAndNeverWithADefaultFolder) {
  corvane::testing::TempDir temp;
  foundation::SettingsStore settings(temp.path() / "settings.json");
  EXPECT_FALSE(onboarding::shouldShow(settings, true, [] { return false; }));
  EXPECT_TRUE(onboarding::shouldShow(settings, false, [] { return false; }));
  // A default folder both hides the onboarding and stores the completed key, so this call has to
  // follow the one that expects true.
  EXPECT_FALSE(onboarding::shouldShow(settings, false, [] { return true; }));
  EXPECT_EQ(settings.get(onboarding::kCompletedKey)->boolValue(), true);  // recorded
  OnboardingModel model({&settings, nullptr, nullptr});
  model.setVisible(true);
  model.finish();
  EXPECT_FALSE(model.visible());
}

}  // namespace
}  // namespace corvane::app

#include "host/runtime_host.h"

namespace corvane::app {
namespace {

TEST(Onboarding, AFolderChoiceShowsTheStoresRefusalThenTheFolder) {
  corvane::testing::TempDir temp;
  core::MemorySecretStore secrets;
  RuntimeHost runtime({temp.path() / "data", "org.corvane.test", &secrets});
  foundation::SettingsStore settings(temp.path() / "settings.json");
  // The model gets pointers and reference-capturing callbacks, so the store, runtime and settings
  // are declared before it and destroyed after it.
  OnboardingModel model({&settings,
                         [&](const std::string& path) {
                           runtime.chooseDefaultWorkFolder(path);
                           return runtime.defaultRoot();
                         },
                         [&] { return runtime.defaultRoot(); }});
  model.pickWorkFolder(QString::fromStdString((temp.path() / "missing").string()));
  EXPECT_FALSE(model.error().isEmpty());
  EXPECT_TRUE(model.defaultFolder().isEmpty());
  EXPECT_EQ(model.dialogFolder(), QUrl::fromLocalFile(QDir::homePath()));  // no default folder yet
  std::filesystem::create_directories(temp.path() / "work");
  // The same model still holds the error of the refused pick, so this also checks that a
  // successful one clears it.
  model.pickWorkFolder(QString::fromStdString((temp.path() / "work").string()));
  EXPECT_TRUE(model.error().isEmpty());
  EXPECT_EQ(model.defaultFolder().toStdString(), std::filesystem::canonical(temp.path() / "work").string());
  // The dialog opens at the default folder from then on.
  EXPECT_EQ(model.dialogFolder(), QUrl::fromLocalFile(model.defaultFolder()));
  // Choosing a folder does not complete the first run.
  EXPECT_FALSE(settings.get(onboarding::kCompletedKey));
}

}  // namespace
}  // namespace corvane::app
