#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fstream>

#include "corvane/testing/temp_dir.h"
#include "ui/module_library.h"

namespace corvane::app {
namespace {

// A system library every machine with Qt has, to stand for one of ours.
const QString kSystemFolder = QStringLiteral("/lib/x86_64-linux-gnu");

struct LoadCase {
  const char* name;
  QString library;
  const char* entry;
  bool inTempFolderFirst;  // the temporary folder (holding a broken copy) is tried before the system's
  bool found;
  const char* problemNames;  // a part of the problem text, when not found
};

class ModuleLibraryLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(ModuleLibraryLoad, FindsTheEntryOrSaysWhy) {
  const LoadCase& c = GetParam();
  corvane::testing::TempDir dir;
  // Not a library: a file with the name of one.
  std::ofstream(dir.path() / "libbroken.so") << "not a shared library";
  QStringList folders{QString::fromStdString(dir.path().string())};
  if (!c.inTempFolderFirst) folders.clear();
  folders << kSystemFolder;
  const ModuleEntry loaded = loadModuleEntry(c.library, c.entry, folders);
  EXPECT_EQ(loaded.entry != nullptr, c.found) << loaded.problem.toStdString();
  if (c.found) {
    EXPECT_TRUE(loaded.problem.isEmpty());
  } else {
    EXPECT_TRUE(loaded.problem.startsWith(c.library)) << loaded.problem.toStdString();
    EXPECT_TRUE(loaded.problem.contains(QString::fromLatin1(c.problemNames))) << loaded.problem.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleLibraryLoad,
    ::testing::Values(LoadCase{"Found", "libz.so.1", "zlibVersion", false, true, ""},
                      // A folder without it is passed over for the next.
                      LoadCase{"FoundInTheSecondFolder", "libz.so.1", "zlibVersion", true, true, ""},
                      LoadCase{"Missing", "libcorvane_app_missing.so", "entry", true, false, "not there"},
                      LoadCase{"WithoutTheEntry", "libz.so.1", "corvane_no_such_entry", false, false,
                               "corvane_no_such_entry"},
                      LoadCase{"NotALibrary", "libbroken.so", "entry", true, false, "libbroken.so"}),
    [](const ::testing::TestParamInfo<LoadCase>& row) { return std::string(row.param.name); });

TEST(ModuleLibrary, NoFolderToLookInIsAProblemNotACrash) {
  const ModuleEntry loaded = loadModuleEntry(QStringLiteral("libz.so.1"), "zlibVersion", {});
  EXPECT_EQ(loaded.entry, nullptr);
  EXPECT_TRUE(loaded.problem.contains(QStringLiteral("no folder"))) << loaded.problem.toStdString();
}

TEST(ModuleLibrary, TheExecutablesFolderComesBeforeTheBuildsOnce) {
  const QString here = QCoreApplication::applicationDirPath();
  EXPECT_EQ(moduleFolders(QStringLiteral("/build/app")), (QStringList{here, QStringLiteral("/build/app")}));
  EXPECT_EQ(moduleFolders(here), QStringList{here});
  EXPECT_EQ(moduleFolders({}), QStringList{here});
}

}  // namespace
}  // namespace corvane::app
