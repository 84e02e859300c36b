#include "shell/single_instance.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include <QSignalSpy>

#include "corvane/testing/temp_dir.h"

namespace corvane::app {
namespace {

TEST(SingleInstanceTest, ASecondLaunchAsksTheFirstToShowItsWindow) {
  corvane::testing::TempDir temp;
  const auto folder = temp.path() / "run";
  SingleInstance first(folder, "school");
  ASSERT_TRUE(first.claim());
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  QSignalSpy activated(&first, &SingleInstance::activationRequested);
  SingleInstance second(folder, "school");
  EXPECT_FALSE(second.claim());
  ASSERT_TRUE(activated.wait(5000));

  // Another edition is another application.
  SingleInstance other(folder, "corporate");
  EXPECT_TRUE(other.claim());
}

TEST(SingleInstanceTest, AStaleSocketOfACrashedRunIsTakenOver) {
  corvane::testing::TempDir temp;
  const auto folder = temp.path() / "run";
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), 0700);
  // What a killed process leaves: a socket path nobody listens on.
  std::ofstream(folder / "school.sock") << "";
  SingleInstance next(folder, "school");
  EXPECT_TRUE(next.claim());
  SingleInstance again(folder, "school");
  EXPECT_FALSE(again.claim());  // and the new one answers
}

}  // namespace
}  // namespace corvane::app
