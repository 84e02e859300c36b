// Two processes save one record of the embedded backend at once through
// the guarded write: exactly one wins, the other is refused and changes
// nothing.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "corvane/backend/local_backend.h"
#include "record_test_backends.h"

// POSIX leaves the declaration of environ to the program; it is passed on so the peer runs with
// the environment of the test.
extern char** environ;

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;

// One child process with pipes on its standard input and output. The order is ready(), go(),
// exitCode(). The object owns both pipe ends and the duty to reap the child.
class SavePeer {
 public:
  SavePeer(const std::string& folder, const std::string& name) {
    std::vector<std::string> args{CORVANE_ADMIN_SAVE_PEER, folder, name};
    int in[2], out[2];
    // Close-on-exec keeps the second peer from inheriting the pipe ends of the first. The copies
    // made by dup2 lose that flag, so the child keeps its input and output.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The pointers lead into the strings of args, which must stay alive and unchanged until the
    // spawn returns.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent next closes the two ends that the child uses. If it kept the write end of the
    // output, ready() would never see end of file from a peer that died.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (rc != 0) throw std::runtime_error(std::string("cannot start the peer: ") + std::strerror(rc));
  }
  ~SavePeer() {
    ::close(input_);
    ::close(output_);
    // The pipes are closed before the wait, so a peer still reading its input gets end of file. A
    // child that was already reaped is not waited for again.
    if (pid_ > 0) exitCode();
  }
  // Blocks until the peer said it is ready.
  bool ready() {
    // Reading byte by byte takes nothing past the line end. End of file or an error also ends the
    // loop, and an incomplete line then counts as not ready.
    std::string line;
    char c;
    while (::read(output_, &c, 1) == 1 && c != '\n') line += c;
    return line == "ready";
  }
  void go() { ASSERT_EQ(::write(input_, "go\n", 3), 3); }
  // Waits for the child once and keeps the result: pid_ becomes -1, so later calls return the
  // stored code. A child ended by a signal gives 128; -1 means none was collected.
  int exitCode() {
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
      pid_ = -1;
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
    return code_;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int code_ = -1;
};

TEST(TwoProcessSave, ExactlyOneOfTwoProcessesWins) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    foundation::testing::ScratchFolder folder;
    {
      // This block fills the folder and closes its backend before the peers start.
      backend::BackendConfig config;
      config.dataFolder = folder.path();
      auto local = backend::LocalBackend::open(config);
      backend::WriteBatch batch;
      batch.set(backend::DocumentPath("groepen/g1"),
                {{"naam", DocumentValue("3A")},
                 {"_fl_meta_", DocumentValue(DocumentData{{"locale", DocumentValue("schoola")},
                                                          {"schema", DocumentValue("groepen")}})}});
      local->database("schoola").commit(batch);
    }
    SavePeer first(folder.path().string(), "first");
    SavePeer second(folder.path().string(), "second");
    // Neither peer is released before both are ready, which keeps their saves close together.
    ASSERT_TRUE(first.ready());
    ASSERT_TRUE(second.ready());
    first.go();
    second.go();
    const std::vector<int> codes{first.exitCode(), second.exitCode()};
    // Code 0 is the winner and 3 the refused save. A crash, such as 0 with 128, fails the second
    // count.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 1) << codes[0] << " " << codes[1];
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 3), 1) << codes[0] << " " << codes[1];

    backend::BackendConfig config;
    config.dataFolder = folder.path();
    auto local = backend::LocalBackend::open(config);
    const auto stored = local->database("schoola").get(backend::DocumentPath("groepen/g1"));
    ASSERT_TRUE(stored.exists());
    // Each peer saves its own name, so the stored text must match the exit codes.
    EXPECT_EQ(stored.data->at("naam"), DocumentValue(codes[0] == 0 ? "first" : "second"));
    // The seeded map had no such date, so it came with the winning save.
    EXPECT_NE(stored.data->at("_fl_meta_").member("lastModifiedDate"), nullptr);
  }
}

}  // namespace
}  // namespace corvane::app::admin::testing
