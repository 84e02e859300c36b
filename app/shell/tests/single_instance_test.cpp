#include "shell/single_instance.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QSignalSpy>

#include "corvane/testing/child_command.h"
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

// The first line a launch printed ("first" or "second").
std::string singleInstanceFirstLine(corvane::testing::RunningCommand& launch) {
  std::string line;
  char c = 0;
  while (::read(launch.stdoutFd(), &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// Launches that all claim at the same moment: exactly one runs; killing it
// (SIGKILL, nothing cleaned up) lets the next launch run, and a launch after
// that finds the new one.
TEST(SingleInstanceTest, LaunchesAtTheSameMomentRunOneCopyAndAKilledCopyBlocksNoNextLaunch) {
  corvane::testing::TempDir temp;
  const auto folder = temp.path() / "run";
  for (int round = 0; round < 8; ++round) {
    const auto go = temp.path() / ("go-" + std::to_string(round));
    std::vector<std::unique_ptr<corvane::testing::RunningCommand>> launches;
    for (int i = 0; i < 6; ++i) {
      launches.push_back(std::make_unique<corvane::testing::RunningCommand>(
          std::vector<std::string>{CORVANE_SINGLE_INSTANCE_PEER, folder.string(), go.string()}));
    }
    std::ofstream(go) << "";
    std::size_t running = 0;
    corvane::testing::RunningCommand* first = nullptr;
    for (auto& launch : launches) {
      const std::string said = singleInstanceFirstLine(*launch);
      ASSERT_TRUE(said == "first" || said == "second") << said;
      if (said == "first") {
        ++running;
        first = launch.get();
      }
    }
    ASSERT_EQ(running, 1u) << "round " << round;
    first->kill();
    (void)first->finish();
  }
  // After the last kill: the next launch runs and answers the one after it.
  const auto go = temp.path() / "go-last";
  std::ofstream(go) << "";
  corvane::testing::RunningCommand next({CORVANE_SINGLE_INSTANCE_PEER, folder.string(), go.string()});
  ASSERT_EQ(singleInstanceFirstLine(next), "first");
  corvane::testing::RunningCommand again({CORVANE_SINGLE_INSTANCE_PEER, folder.string(), go.string()});
  EXPECT_EQ(singleInstanceFirstLine(again), "second");
  EXPECT_EQ(singleInstanceFirstLine(next), "activated");
}

}  // namespace
}  // namespace corvane::app
