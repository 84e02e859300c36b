// Spawn latency of the child-process layer, plain and under the bubblewrap
// sandbox, beside a bare posix_spawn + waitpid of the same program:
//   Commands/spawn/true/ours    ChildProcess::run of /usr/bin/true
//   Commands/spawn/true/peer    posix_spawn + waitpid, output to /dev/null
//   Commands/spawn/bwrap/ours   ChildProcess::run of the sandbox launch
//   Commands/spawn/bwrap/peer   posix_spawn + waitpid of the same bwrap line
// Ours adds the supervisor (one more fork), the pipes and their readers,
// and, under the sandbox, the seccomp program.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corvane/commands/child_process.h"
#include "corvane/commands/command_sandbox.h"

extern char** environ;

namespace {

using corvane::commands::ChildProcess;
using corvane::commands::CommandSandbox;

const std::map<std::string, std::string> kEnv{{"PATH", "/usr/bin:/bin"}};

void bareSpawn(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  char path[] = "PATH=/usr/bin:/bin";
  char* envp[] = {path, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

struct Sandboxed {
  std::string temp = CommandSandbox::makeTemporaryFolder();
  CommandSandbox::Launch launch;
  Sandboxed() {
    CommandSandbox::Options o;
    o.workspace = temp;
    o.tempDir = temp;
    o.argv = std::vector<std::string>{"/usr/bin/true"};
    launch = CommandSandbox::launch(o, {});
  }
  ~Sandboxed() { std::filesystem::remove_all(temp); }
};

void spawnTrueOurs(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ChildProcess::run("/usr/bin/true", {}, kEnv, std::nullopt, std::chrono::seconds(10)));
}

void spawnTruePeer(benchmark::State& state) {
  for (auto _ : state) bareSpawn("/usr/bin/true", {});
}

void spawnBwrapOurs(benchmark::State& state) {
  if (!corvane::commands::SandboxDetector::probe({}).available) {
    state.SkipWithError("bubblewrap does not work here");
    return;
  }
  for (auto _ : state) {
    Sandboxed s;
    auto child = ChildProcess::spawn(s.launch.executable, s.launch.arguments, kEnv, std::nullopt, nullptr,
                                     s.launch.descriptors);
    benchmark::DoNotOptimize(child->waitForExit(std::chrono::seconds(1)));
  }
}

void spawnBwrapPeer(benchmark::State& state) {
  if (!corvane::commands::SandboxDetector::probe({}).available) {
    state.SkipWithError("bubblewrap does not work here");
    return;
  }
  for (auto _ : state) {
    Sandboxed s;
    auto args = s.launch.arguments;
    // The bare line cannot pass the filter's descriptor.
    const auto seccomp = std::find(args.begin(), args.end(), "--seccomp");
    if (seccomp != args.end()) args.erase(seccomp, seccomp + 2);
    bareSpawn(s.launch.executable, args);
  }
}

BENCHMARK(spawnTrueOurs)->Name("Commands/spawn/true/ours")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(spawnTruePeer)->Name("Commands/spawn/true/peer")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(spawnBwrapOurs)->Name("Commands/spawn/bwrap/ours")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(spawnBwrapPeer)->Name("Commands/spawn/bwrap/peer")->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
