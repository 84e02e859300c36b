#include "shell/qml_plugin_preload.h"

#include <dlfcn.h>

#include <fstream>

#include <QLibraryInfo>
#include <gtest/gtest.h>

#include "corvane/testing/temp_dir.h"

namespace corvane::app {
namespace {

void writeQmldir(const std::filesystem::path& folder, const std::string& text) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "qmldir") << text;
}

struct PluginCase {
  const char* name;
  const char* qmldir;  // nullptr: no qmldir at all
  const char* expected;  // relative to the module's folder; "" for none
};

class QmlPluginFileTest : public ::testing::TestWithParam<PluginCase> {};

TEST_P(QmlPluginFileTest, ComesFromTheModulesQmldir) {
  corvane::testing::TempDir root;
  const std::filesystem::path folder = root.path() / "Some" / "Module";
  if (GetParam().qmldir != nullptr) writeQmldir(folder, GetParam().qmldir);
  const auto file = qmlPluginFile(root.path(), "Some.Module");
  if (*GetParam().expected == '\0') {
    EXPECT_TRUE(file.empty()) << file;
  } else {
    EXPECT_EQ(file, folder / GetParam().expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, QmlPluginFileTest,
    ::testing::Values(
        PluginCase{"plugin", "module Some.Module\nlinktarget Qt6::x\nplugin someplugin\nclassname X\n", "libsomeplugin.so"},
        PluginCase{"optional_plugin", "module Some.Module\noptional plugin otherplugin\n", "libotherplugin.so"},
        PluginCase{"no_plugin_line", "module Some.Module\ntypeinfo plugins.qmltypes\n", ""},
        PluginCase{"no_qmldir", nullptr, ""},
        PluginCase{"plugin_without_name", "module Some.Module\nplugin\n", ""},
        // A name that would reach outside the module's folder is not a plugin.
        PluginCase{"name_with_a_path", "module Some.Module\nplugin ../../evil\n", ""}),
    [](const auto& c) { return std::string(c.param.name); });

// Qt's own modules of the first frame name plugins that exist; loading them
// ahead leaves them loaded for the engine (the same library, not a copy).
TEST(QmlPluginPreloadTest, LoadsTheFirstFramesPluginsOnItsThread) {
  const std::filesystem::path root = QLibraryInfo::path(QLibraryInfo::QmlImportsPath).toStdString();
  const auto file = qmlPluginFile(root, "QtQuick.Templates");
  ASSERT_FALSE(file.empty());
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  { const std::jthread loading = preloadQmlPlugins(root, firstFrameQmlModules()); }
  void* loaded = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
  EXPECT_NE(loaded, nullptr) << file;
  if (loaded != nullptr) ::dlclose(loaded);
}

// Missing modules and a missing import folder are left alone.
TEST(QmlPluginPreloadTest, MissingModulesAreSkipped) {
  corvane::testing::TempDir root;
  writeQmldir(root.path() / "Broken", "plugin doesnotexist\n");
  const std::jthread loading = preloadQmlPlugins(root.path(), {"Broken", "Not.There"});
  SUCCEED();
}

}  // namespace
}  // namespace corvane::app
