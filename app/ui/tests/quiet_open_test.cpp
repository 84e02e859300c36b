// Opening the sign-in address: handed to the desktop's launcher with its
// output going nowhere, and refused where this desktop has none.

#include "ui/quiet_open.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <QTest>

#include "corvane/testing/temp_dir.h"

namespace corvane::app {
namespace {

// Sets an environment variable for the test's length.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A launcher that notes the address it got and whether its error output
// goes to /dev/null.
void writeLauncher(const std::filesystem::path& file, const std::filesystem::path& note) {
  std::ofstream script(file);
  script << "#!/bin/sh\nPATH=/usr/bin:/bin\n"
         << "if [ \"$(readlink /proc/$$/fd/2)\" = /dev/null ]; then quiet=quiet; else quiet=loud; fi\n"
         << "echo \"$1 $quiet\" > '" << note.string() << ".part'\n"
         << "mv '" << note.string() << ".part' '" << note.string() << "'\n"
         << "echo \"could not open $1\" >&2\n";
  script.close();
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

std::string waitForNote(const std::filesystem::path& note) {
  for (int i = 0; i < 500 && !std::filesystem::exists(note); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(note);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(QuietOpenTest, TheAddressGoesToTheLauncherWhoseOutputGoesNowhere) {
  corvane::testing::TempDir dir;
  const auto bin = dir.path() / "bin";
  std::filesystem::create_directories(bin);
  const auto note = dir.path() / "opened";
  writeLauncher(bin / "xdg-open", note);
  ScopedVariable path("PATH", bin.string() + ":/usr/bin:/bin");
  ScopedVariable browser("BROWSER", "");
  const QUrl address(QStringLiteral("http://127.0.0.1:4711/desktop-koppelen?port=4711&secret=s3cr3t&state=abc"));
  ASSERT_TRUE(openAddressQuietly(address));
  EXPECT_EQ(waitForNote(note), "http://127.0.0.1:4711/desktop-koppelen?port=4711&secret=s3cr3t&state=abc quiet\n");
}

TEST(QuietOpenTest, TheBrowserVariableComesFirstAndNoLauncherIsARefusal) {
  corvane::testing::TempDir dir;
  const auto bin = dir.path() / "bin";
  std::filesystem::create_directories(bin);
  const auto note = dir.path() / "opened";
  writeLauncher(bin / "my-browser", note);
  {
    ScopedVariable path("PATH", bin.string());
    ScopedVariable browser("BROWSER", "not-there:my-browser");
    ASSERT_TRUE(openAddressQuietly(QUrl(QStringLiteral("https://example.org/a"))));
    EXPECT_EQ(waitForNote(note), "https://example.org/a quiet\n");
  }
  // Neither a browser program nor xdg-open on the path: nothing is started.
  ScopedVariable path("PATH", (dir.path() / "empty").string());
  ScopedVariable browser("BROWSER", "");
  EXPECT_FALSE(openAddressQuietly(QUrl(QStringLiteral("https://example.org/b"))));
  EXPECT_FALSE(openAddressQuietly(QUrl()));
}

// A launcher that starts and then fails (a browser program exiting with an
// error) is reported, so the window can show the address; one that
// succeeds is not.
TEST(QuietOpenTest, ALauncherThatFailsOnceStartedIsReported) {
  corvane::testing::TempDir dir;
  const auto bin = dir.path() / "bin";
  std::filesystem::create_directories(bin);
  for (const auto& [name, exit] : {std::pair{"failing-browser", 3}, std::pair{"working-browser", 0}}) {
    std::ofstream script(bin / name);
    script << "#!/bin/sh\nexit " << exit << "\n";
    script.close();
    std::filesystem::permissions(bin / name, std::filesystem::perms::owner_all);
  }
  ScopedVariable path("PATH", bin.string());
  const QUrl address(QStringLiteral("http://127.0.0.1:4711/desktop-koppelen?secret=s3cr3t"));
  int failures = 0;
  {
    ScopedVariable browser("BROWSER", "failing-browser");
    ASSERT_TRUE(openAddressQuietly(address, [&failures] { ++failures; }));
    EXPECT_TRUE(QTest::qWaitFor([&failures] { return failures == 1; }, 5000));
  }
  ScopedVariable browser("BROWSER", "working-browser");
  ASSERT_TRUE(openAddressQuietly(address, [&failures] { ++failures; }));
  // The working launcher ends at once; nothing is reported for it.
  QTest::qWait(300);
  EXPECT_EQ(failures, 1);
}

}  // namespace
}  // namespace corvane::app
