// Round-trip latency of tool calls (20 back to back per iteration) over stdio to the npm reference
// server: our MCPStdioConnection beside the reference client kit's Client
// (a node program, tools/integrations/bench/sdk_echo_client.mjs). Both time
// only the calls themselves, with their own clocks, against the same server
// command; the packages come from scripts/fetch-mcp-reference.sh <build dir>.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/integrations/mcp/mcp_stdio_connection.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using corvane::integrations::MCPStdioConnection;

const std::string kReferenceDir = CORVANE_MCP_REFERENCE_DIR;
const std::string kServer = kReferenceDir + "/node_modules/@modelcontextprotocol/server-everything/dist/index.js";
const std::string kNode = "/usr/bin/node";
// Calls per timed iteration, back to back (both sides alike), so the peer's
// wake-up on its control pipe between batches is not what is measured.
constexpr int kBatch = 20;

bool referencePresent(benchmark::State& state) {
  if (std::filesystem::exists(kServer) && std::filesystem::exists(kNode)) return true;
  state.SkipWithError("the MCP reference packages are not installed (scripts/fetch-mcp-reference.sh <build dir>)");
  return false;
}

void MCP_echo_ours(benchmark::State& state) {
  if (!referencePresent(state)) return;
  MCPStdioConnection connection({kNode, {kServer, "stdio"}, {{"PATH", "/usr/bin:/bin"}}, std::nullopt});
  connection.start(30s);
  connection.listTools(30s);
  const auto arguments = corvane::core::JSONValue::parse(R"({"message":"ping"})");
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i) {
      auto result = connection.callTool("echo", arguments, 30s);
      benchmark::DoNotOptimize(result);
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["calls"] = benchmark::Counter(static_cast<double>(state.iterations() * kBatch));
  connection.stop(2s);
}

// The node peer as a child speaking over two pipes; ended by the destructor.
class PeerClient {
 public:
  PeerClient() {
    int in[2], out[2];
    if (::pipe(in) != 0) return;
    if (::pipe(out) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> arguments = {kNode, CORVANE_MCP_PEER_CLIENT, kReferenceDir, kNode, kServer};
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, kNode.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toPeer_ = ::fdopen(in[1], "w");
    fromPeer_ = ::fdopen(out[0], "r");
  }
  ~PeerClient() {
    if (toPeer_) std::fclose(toPeer_);  // end of input ends the peer
    if (fromPeer_) std::fclose(fromPeer_);
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  PeerClient(const PeerClient&) = delete;
  PeerClient& operator=(const PeerClient&) = delete;

  std::optional<std::string> line() {
    if (!fromPeer_) return std::nullopt;
    char buffer[128];
    if (!std::fgets(buffer, sizeof(buffer), fromPeer_)) return std::nullopt;
    std::string text(buffer);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // The seconds `count` calls took, as the peer measured them.
  std::optional<double> calls(int count) {
    if (!toPeer_ || std::fprintf(toPeer_, "%d\n", count) < 0 || std::fflush(toPeer_) != 0) return std::nullopt;
    const auto text = line();
    if (!text || text->empty()) return std::nullopt;
    return std::stod(*text) / 1e9;
  }

 private:
  pid_t pid_ = 0;
  FILE* toPeer_ = nullptr;
  FILE* fromPeer_ = nullptr;
};

void MCP_echo_peer(benchmark::State& state) {
  if (!referencePresent(state)) return;
  PeerClient peer;
  if (peer.line() != "ready") {
    state.SkipWithError("the reference client did not start");
    return;
  }
  for (auto _ : state) {
    const auto seconds = peer.calls(kBatch);
    if (!seconds) {
      state.SkipWithError("the reference client stopped answering");
      break;
    }
    state.SetIterationTime(*seconds);
  }
  state.counters["calls"] = benchmark::Counter(static_cast<double>(state.iterations() * kBatch));
}

}  // namespace

BENCHMARK(MCP_echo_ours)->Name("MCP/stdioEcho/ours")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(MCP_echo_peer)->Name("MCP/stdioEcho/peer")->UseManualTime()->Unit(benchmark::kMicrosecond);
