// The app's own speed: the real app (app/corvane) started as a process on
// the embedded backend in a fresh temporary data folder, with the scripted
// local model server below as its model, beside a bare Qt Quick window
// (corvane_bare_window) built with the same Qt. The app writes its frames and
// marks to CORVANE_BENCH_REPORT (shell/bench_report.h); every time here is
// CLOCK_MONOTONIC, shared by both processes. See README.md beside this file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using corvane::core::JSONValue;

constexpr int kSeededChats = 200;
constexpr int kLongChatExchanges = 1000;  // a prompt and an answer each: 2,000 messages
constexpr int kExchangesPerChat = 4;
constexpr int kSwitchChats = 50;
// The employees of the administration's figure, imported into the
// installation's school, and the word typed into their search.
constexpr int kSeededEmployees = 10'000;
constexpr const char* kPeopleSearchWord = "jansen";
constexpr const char* kStreamPrompt = "STREAM-BENCH: show everything";
// How long after the answer's end its frames still count (the app keeps
// drawing that long before it reports the stream scenario done).
constexpr std::int64_t kAfterAnswer = 2'000'000'000;

std::int64_t monotonicNow() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double ms(std::int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e6; }

int envInt(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double maxOf(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The 50 KB answer: headings, paragraphs, tables, code and formulas, ASCII
// only so its length in bytes is its length in the app's UTF-16 text.
std::string streamedAnswer(std::size_t bytes) {
  std::string text;
  for (int section = 1; text.size() < bytes; ++section) {
    const std::string n = std::to_string(section);
    text += "## Section " + n + "\n\n";
    text += "This paragraph explains part " + n +
            " with **bold** and *italic* words, `inline code` and a link to [the notes](https://example.org/" + n +
            ").\n\n";
    text += "| Name | Value | Change |\n|---|---:|---:|\n";
    for (int row = 0; row < 4; ++row)
      text += "| item " + std::to_string(row) + " | " + std::to_string(section * 10 + row) + " | +" +
              std::to_string(row) + ".5% |\n";
    text += "\n```cpp\nint area(int w, int h) {\n  return w * h;  // section " + n + "\n}\n```\n\n";
    text += "The sum is $\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}$ and in display:\n\n$$E = mc^2 + " + n + "$$\n\n";
  }
  text.resize(bytes);
  return text;
}

// The scripted Ollama-compatible model: one local model; a chat request
// whose prompt holds the stream marker gets the long answer at a fixed token
// rate, with the time each token was written kept; every other chat request
// (the chat title) is answered at once.
class ModelServer {
 public:
  struct Token {
    std::int64_t written;
    std::size_t end;  // bytes of the answer up to and including this token
  };

  ModelServer(std::string answer, int tokensPerSecond, std::size_t tokenBytes)
      : answer_(std::move(answer)), rate_(tokensPerSecond), tokenBytes_(tokenBytes) {
    using corvane::testing::LoopbackServer;
    const corvane::core::HttpHeaders json{{"Content-Type", "application/json"}};
    server.route("GET", "/api/version", LoopbackServer::respond(200, R"({"version":"0.9.0"})", json));
    server.route("GET", "/api/tags",
                 LoopbackServer::respond(200, R"({"models":[{"name":"qwen3:8b","model":"qwen3:8b","size":1}]})", json));
    server.route("POST", "/api/show",
                 LoopbackServer::respond(
                     200, R"({"capabilities":["completion","tools"],"model_info":{"qwen3.context_length":8192}})", json));
    server.route("POST", "/api/chat", [this](const corvane::testing::LoopbackRequest& request,
                                             corvane::testing::LoopbackResponseWriter& out) {
      out.startChunked(200, {{"Content-Type", "application/x-ndjson"}});
      const bool stream = request.body.find("STREAM-BENCH") != std::string::npos &&
                          request.body.find("\"stream\":false") == std::string::npos && claimStream();
      if (!stream) {
        out.writeChunk(piece("Bench chat"));
        out.writeChunk(R"({"done":true,"done_reason":"stop"})" "\n");
        out.finishChunked();
        return;
      }
      const auto interval = std::chrono::nanoseconds(1000000000 / std::max(rate_, 1));
      auto next = std::chrono::steady_clock::now();
      for (std::size_t at = 0; at < answer_.size(); at += tokenBytes_) {
        std::this_thread::sleep_until(next);
        next += interval;
        const std::size_t end = std::min(answer_.size(), at + tokenBytes_);
        const std::int64_t written = monotonicNow();
        if (!out.writeChunk(piece(answer_.substr(at, end - at)))) return;
        std::lock_guard lock(mutex_);
        tokens_.push_back({written, end});
      }
      out.writeChunk(R"({"done":true,"done_reason":"stop"})" "\n");
      out.finishChunked();
    });
  }

  static std::string piece(const std::string& text) {
    return JSONValue::object({{"message", JSONValue::object({{"role", "assistant"}, {"content", text}})}}).jsonString() +
           "\n";
  }

  std::vector<Token> takeTokens() {
    std::lock_guard lock(mutex_);
    streamed_ = false;
    return std::exchange(tokens_, {});
  }
  const std::string& answer() const { return answer_; }

  corvane::testing::LoopbackServer server;

 private:
  bool claimStream() {
    std::lock_guard lock(mutex_);
    if (streamed_) return false;
    streamed_ = true;
    return true;
  }

  std::string answer_;
  int rate_;
  std::size_t tokenBytes_;
  std::mutex mutex_;
  bool streamed_ = false;
  std::vector<Token> tokens_;
};

// Starts `argv[0]` as a child that the kernel kills (SIGKILL) when this
// process dies, however it dies: a bench stopped with kill -9 leaves no app
// or Xvfb behind. The death signal follows the thread that forked, so
// children are started from the benchmark's own (main) thread. Between
// fork and exec the child calls only async-signal-safe functions. `quiet`
// sends its output to /dev/null; `closeFd` is closed in the child (the read
// end of the display pipe of Xvfb); -1 on failure.
pid_t spawnTied(std::vector<char*>& argv, char** envp, bool quiet, int closeFd = -1) {
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
  if (closeFd >= 0) ::close(closeFd);
  if (quiet) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
  }
  ::execve(argv[0], argv.data(), envp);
  ::_exit(127);
}

// One Xvfb server for the whole run (when the binary is there), ended at exit.
class VirtualDisplay {
 public:
  static VirtualDisplay& shared() {
    static VirtualDisplay display;
    return display;
  }
  std::optional<std::string> display() {
    std::lock_guard lock(mutex_);
    if (!tried_) start();
    return display_;
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

 private:
  void start() {
    tried_ = true;
    const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
    std::string binary;
    for (const char* c : candidates)
      if (::access(c, X_OK) == 0) binary = c;
    if (binary.empty()) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {binary, "-displayfd", fd, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = spawnTied(argv, environ, false, fds[0]);
    ::close(fds[1]);
    if (pid_ <= 0) {
      pid_ = -1;
      ::close(fds[0]);
      return;
    }
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }

  std::mutex mutex_;
  bool tried_ = false;
  pid_t pid_ = -1;
  std::optional<std::string> display_;
};

enum class Platform { offscreen, xvfb };

// Where the bench makes its folders: CORVANE_BENCH_TEMP (an existing
// folder), or /tmp. A bench killed with SIGKILL cannot remove its folders;
// whoever killed it removes that folder instead.
fs::path temporaryRoot() {
  const char* root = std::getenv("CORVANE_BENCH_TEMP");
  return root != nullptr && *root != '\0' ? fs::path(root) : fs::path("/tmp");
}

// The seeded data folder, made once through the seeding program and copied
// for every start so each start is cold on a fresh folder. The user there
// has closed the first-run sheet; the first-run folder is seeded the same
// way with the sheet left open (for the informational first-run figure).
// The employees' folder has no chats; its account has imported
// kSeededEmployees employees into its school.
class SeededTemplate {
 public:
  enum class Kind { returning, firstRun, employees };
  static SeededTemplate& shared() {
    static SeededTemplate instance(Kind::returning);
    return instance;
  }
  static SeededTemplate& firstRun() {
    static SeededTemplate instance(Kind::firstRun);
    return instance;
  }
  static SeededTemplate& employees() {
    static SeededTemplate instance(Kind::employees);
    return instance;
  }
  // One model server for both folders.
  static ModelServer& model() {
    static ModelServer server(streamedAnswer(static_cast<std::size_t>(envInt("CORVANE_BENCH_STREAM_BYTES", 50 * 1024))),
                              envInt("CORVANE_BENCH_TOKENS_PER_SECOND", 50),
                              static_cast<std::size_t>(envInt("CORVANE_BENCH_TOKEN_BYTES", 4)));
    return server;
  }
  const fs::path& path() {
    std::lock_guard lock(mutex_);
    if (!seeded_) seed();
    return folder_.path();
  }

 private:
  explicit SeededTemplate(Kind kind) : kind_(kind), folder_(temporaryRoot()) {}
  void seed();

  std::mutex mutex_;
  Kind kind_;
  bool seeded_ = false;
  corvane::testing::TempDir folder_;
};

std::vector<std::string> folderEnvironment(const fs::path& home) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    // The bench's own folders, display and session bus stay out.
    for (const char* drop : {"HOME=", "XDG_", "DISPLAY=", "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=",
                             "QT_QPA_PLATFORM=", "QT_QUICK_BACKEND=", "CORVANE_BENCH_"}) {
      if (entry.starts_with(drop)) goto skip;
    }
    env.emplace_back(entry);
  skip:;
  }
  env.push_back("HOME=" + home.string());
  env.push_back("XDG_DATA_HOME=" + (home / "data").string());
  env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
  env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
  env.push_back("XDG_RUNTIME_DIR=" + (home / "run").string());
  env.push_back("CORVANE_ALLOW_FILE_KEYSTORE=1");
  env.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
  env.push_back("LANGUAGE=en");
  return env;
}

// A child process with its own environment, ended (SIGTERM, then SIGKILL)
// when this object goes.
class Child {
 public:
  Child(const std::string& binary, const std::vector<std::string>& args, std::vector<std::string> env,
        bool quiet = true) {
    std::vector<std::string> all = {binary};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    started_ = monotonicNow();
    pid_ = spawnTied(argv, envp.data(), quiet);
    if (pid_ <= 0) throw std::runtime_error("cannot start " + binary);
  }
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  std::int64_t started() const { return started_; }
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exitStatus_ = status;
      pid_ = -1;
      return false;
    }
    return true;
  }
  // Waits for the end; the exit code, or -1 for a signal.
  int wait() {
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      exitStatus_ = status;
      pid_ = -1;
    }
    return WIFEXITED(exitStatus_) ? WEXITSTATUS(exitStatus_) : -1;
  }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 500 && running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }

 private:
  pid_t pid_ = -1;
  int exitStatus_ = 0;
  std::int64_t started_ = 0;
};

void SeededTemplate::seed() {
  const fs::path home = folder_.path();
  fs::create_directories(home / "run");
  fs::permissions(home / "run", fs::perms::owner_all);
  auto env = folderEnvironment(home);
  env.push_back("QT_QPA_PLATFORM=offscreen");
  const bool chats = kind_ != Kind::employees;
  std::vector<std::string> args = {model().server.baseUrl(), std::to_string(chats ? kSeededChats : 0),
                                   std::to_string(chats ? kLongChatExchanges : 0),
                                   std::to_string(chats ? kExchangesPerChat : 0)};
  if (kind_ == Kind::firstRun) args.emplace_back("first-run");
  if (kind_ == Kind::employees) args.emplace_back("employees=" + std::to_string(kSeededEmployees));
  Child seeder(CORVANE_SEED_EXE, args, env, false);
  if (seeder.wait() != 0) throw std::runtime_error("seeding the data folder failed");
  seeded_ = true;
}

// PSS and RSS in KiB of a process and its children (the app may start
// helper processes), from /proc.
struct Memory {
  double rssKiB = 0;
  double pssKiB = 0;
};

void addMemory(pid_t pid, Memory& total) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string key;
    double value = 0;
    if (!(fields >> key >> value)) continue;  // the range line first
    if (key == "Rss:") total.rssKiB += value;
    else if (key == "Pss:") total.pssKiB += value;
  }
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream children(task.path() / "children");
    for (pid_t child = 0; children >> child;) addMemory(child, total);
  }
}

Memory memoryOf(pid_t pid) {
  Memory total;
  addMemory(pid, total);
  return total;
}

// The report a process appends to, read as it grows.
class ReportReader {
 public:
  explicit ReportReader(fs::path path) : path_(std::move(path)) {}
  const fs::path& path() const { return path_; }

  // Reads the new lines; true once `done` holds for one of all lines so far.
  template <class Done>
  bool waitFor(Child& child, Done done, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      readNew();
      for (std::size_t i = checked_; i < lines_.size(); ++i)
        if (done(lines_[i])) {
          checked_ = i + 1;
          return true;
        }
      checked_ = lines_.size();
      if (!child.running()) {
        readNew();
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  const std::vector<JSONValue>& lines() const { return lines_; }

 private:
  void readNew() {
    std::ifstream in(path_);
    if (!in) return;
    in.seekg(offset_);
    std::string line;
    while (std::getline(in, line)) {
      if (in.eof()) break;  // a line still being written
      offset_ += static_cast<std::streamoff>(line.size() + 1);
      if (auto value = JSONValue::tryParse(line)) lines_.push_back(std::move(*value));
    }
  }

  fs::path path_;
  std::streamoff offset_ = 0;
  std::vector<JSONValue> lines_;
  std::size_t checked_ = 0;
};

bool isEvent(const JSONValue& line, std::string_view event) {
  const auto name = line.string("event");
  return name && *name == event;
}

bool hasMark(const JSONValue& line, std::string_view mark) {
  if (!isEvent(line, "frame")) return false;
  const JSONValue* marks = line.member("marks");
  if (marks == nullptr || marks->arrayValue() == nullptr) return false;
  for (const auto& m : *marks->arrayValue())
    if (m.stringValue() != nullptr && *m.stringValue() == mark) return true;
  return false;
}

std::int64_t timeOf(const JSONValue& line) {
  return static_cast<std::int64_t>(line.number("t").value_or(0));
}

// One started process in its own fresh folder. With
// CORVANE_BENCH_KEEP_REPORTS naming a folder, its report is copied there.
struct Run {
  std::unique_ptr<corvane::testing::TempDir> home;
  std::unique_ptr<ReportReader> report;
  std::unique_ptr<Child> child;
  std::string name;
  Run() = default;
  Run(Run&&) = default;
  Run& operator=(Run&&) = delete;
  ~Run() {
    const char* keep = std::getenv("CORVANE_BENCH_KEEP_REPORTS");
    if (keep == nullptr || *keep == '\0' || !report) return;
    static std::atomic<int> counter{0};
    std::error_code ignored;
    fs::create_directories(keep, ignored);
    fs::copy_file(report->path(), fs::path(keep) / (std::to_string(++counter) + "-" + name + ".jsonl"),
                  fs::copy_options::overwrite_existing, ignored);
  }
};

// The app's executable: CORVANE_BENCH_APP (another build's copy, or a script
// that runs the app under a profiler), or this build's.
std::string appExecutable() {
  const char* app = std::getenv("CORVANE_BENCH_APP");
  return app != nullptr && *app != '\0' ? std::string(app) : std::string(CORVANE_APP_EXE);
}

Run startProcess(bool app, Platform platform, const std::string& scenario,
                 SeededTemplate::Kind kind = SeededTemplate::Kind::returning) {
  Run run;
  run.name = (app ? "app-" : "bare-") + std::string(platform == Platform::xvfb ? "xvfb-" : "offscreen-") +
             scenario.substr(0, scenario.find(':'));
  run.home = std::make_unique<corvane::testing::TempDir>(temporaryRoot());
  const fs::path home = run.home->path();
  if (app) {
    const fs::path& seeded = kind == SeededTemplate::Kind::firstRun    ? SeededTemplate::firstRun().path()
                             : kind == SeededTemplate::Kind::employees ? SeededTemplate::employees().path()
                                                                       : SeededTemplate::shared().path();
    fs::copy(seeded, home, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  fs::create_directories(home / "run");
  fs::permissions(home / "run", fs::perms::owner_all);
  run.report = std::make_unique<ReportReader>(home / "report.jsonl");
  auto env = folderEnvironment(home);
  env.push_back("CORVANE_BENCH_REPORT=" + run.report->path().string());
  if (!scenario.empty()) env.push_back("CORVANE_BENCH_SCENARIO=" + scenario);
  // The software scene graph under both platforms: the machines these run
  // on have no GPU, and both sides draw the same way.
  env.push_back("QT_QUICK_BACKEND=software");
  if (platform == Platform::xvfb) {
    const auto display = VirtualDisplay::shared().display();
    if (!display) throw std::runtime_error("no Xvfb");
    env.push_back("DISPLAY=" + *display);
    env.push_back("QT_QPA_PLATFORM=xcb");
  } else {
    env.push_back("QT_QPA_PLATFORM=offscreen");
  }
  run.child = std::make_unique<Child>(app ? appExecutable() : CORVANE_BARE_EXE, std::vector<std::string>{}, env);
  return run;
}

// The start's and the idle memory's goals: the signed-in first frame within
// this many times the bare window's first frame, and the idle app within
// this many MB of the bare window's memory.
constexpr double kStartGoalRatio = 1.5;
constexpr double kIdleMemoryGoalMB = 40;

// The figures of this run, for the table against the goals at the end.
struct Figures {
  std::map<std::string, std::vector<double>> values;
  void add(const std::string& key, double value) {
    std::lock_guard lock(mutex);
    values[key].push_back(value);
  }
  std::optional<double> get(const std::string& key) {
    std::lock_guard lock(mutex);
    const auto found = values.find(key);
    if (found == values.end() || found->second.empty()) return std::nullopt;
    return median(found->second);
  }
  // The app's start steps in the order the first start wrote them.
  std::vector<std::string> stepOrder;
  void addStep(const std::string& platform, const std::string& name, double value) {
    std::lock_guard lock(mutex);
    values["step/" + platform + "/" + name].push_back(value);
    if (std::find(stepOrder.begin(), stepOrder.end(), name) == stepOrder.end()) stepOrder.push_back(name);
  }
  std::mutex mutex;
};

// Left alive on purpose: the table is printed at exit, after statics made
// later than its registration are gone.
Figures& figures() {
  static auto* f = new Figures;
  return *f;
}

const char* platformName(Platform platform) { return platform == Platform::xvfb ? "xvfb" : "offscreen"; }

bool skipWithoutDisplay(benchmark::State& state, Platform platform) {
  if (platform == Platform::xvfb && !VirtualDisplay::shared().display()) {
    state.SkipWithError("Xvfb is not installed");
    return true;
  }
  return false;
}

// 1 and 2: start to the first frame of the signed-in main window (the bare
// window's first frame), then the memory after two idle seconds.
// One start of the app (or the bare window) on `platform`: spawn to its
// first frame (the signed-in one for the app), its steps and, after `idleMs`
// of idle, its memory, all into the figures. Nothing when no frame came.
struct StartResult {
  double startMs = 0;
  Memory memory;
};

std::optional<StartResult> startOnce(bool app, Platform platform, int idleMs) {
  const std::string side = std::string(platformName(platform)) + (app ? "/ours" : "/peer");
  Run run = startProcess(app, platform, app ? "idle" : "");
  const char* mark = app ? "signedIn" : "firstFrame";
  if (!run.report->waitFor(*run.child, [&](const JSONValue& l) { return hasMark(l, mark); },
                           std::chrono::seconds(90)))
    return std::nullopt;
  std::int64_t first = 0;
  for (const auto& line : run.report->lines())
    if (hasMark(line, mark)) first = timeOf(line);
  StartResult result;
  result.startMs = ms(first - run.child->started());
  figures().add("start/" + side, result.startMs);
  // Whether the Controls style's plugins were loaded before that frame.
  if (app) {
    for (const auto& line : run.report->lines())
      if (isEvent(line, "mark") && line.string("name").value_or("") == "controlsStyleBeforeSignedIn")
        figures().add("controlsStyle/" + side, line.number("value").value_or(0) > 0 ? 1.0 : 0.0);
  }
  // The chat list may be in the signed-in frame itself (a line the wait
  // above has read already).
  const auto chatListShown = [](const JSONValue& l) { return hasMark(l, "chatList"); };
  if (app && (std::any_of(run.report->lines().begin(), run.report->lines().end(), chatListShown) ||
              run.report->waitFor(*run.child, chatListShown, std::chrono::seconds(30)))) {
    for (const auto& line : run.report->lines())
      if (hasMark(line, "chatList")) figures().add("chatList/" + side, ms(timeOf(line) - run.child->started()));
  }
  // The bare window reports when its main was entered: the time before it
  // (exec, the dynamic loader, static initialisers) beside the app's.
  if (!app) {
    for (const auto& line : run.report->lines())
      if (isEvent(line, "step") && line.string("name").value_or("") == "main")
        figures().add("peerMain/" + std::string(platformName(platform)), ms(timeOf(line) - run.child->started()));
  }
  // The start broken down: each step and mark the app reported up to the
  // chat list, as time since the spawn.
  if (app) {
    for (const auto& line : run.report->lines()) {
      std::string name;
      if (isEvent(line, "step") || isEvent(line, "launch")) {
        name = isEvent(line, "step") ? line.string("name").value_or("?") : "launch";
      } else if (isEvent(line, "frame") && line.member("marks") != nullptr) {
        for (const auto& m : *line.member("marks")->arrayValue())
          if (m.stringValue() != nullptr) name += (name.empty() ? "frame:" : "+") + *m.stringValue();
      }
      if (!name.empty()) figures().addStep(platformName(platform), name, ms(timeOf(line) - run.child->started()));
      if (hasMark(line, "chatList")) break;
    }
  }
  // The idle also leaves the machine as a user's is when the next start
  // comes: its processors asleep.
  std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
  result.memory = memoryOf(run.child->pid());
  figures().add("rss/" + side, result.memory.rssKiB / 1024);
  figures().add("pss/" + side, result.memory.pssKiB / 1024);
  return result;
}

// 1 and 2: an iteration is the median of several starts (a single start
// here varies by a fifth from one to the next). Each round starts this side
// and the other in a new order, so both meet the machine in the same
// states, and every start joins the figures of its own side.
void startFigure(benchmark::State& state, bool app, Platform platform) {
  if (skipWithoutDisplay(state, platform)) return;
  const int idleMs = envInt("CORVANE_BENCH_IDLE_MS", 2000);
  const int rounds = std::max(1, envInt("CORVANE_BENCH_START_ROUNDS", 5));
  std::minstd_rand order(std::random_device{}());
  for (auto _ : state) {
    std::vector<double> own;
    Memory memory;
    for (int round = 0; round < rounds; ++round) {
      const bool otherFirst = (order() & 1U) != 0;
      for (const bool side : {otherFirst != app, otherFirst == app}) {
        const std::optional<StartResult> started = startOnce(side, platform, idleMs);
        if (!started) {
          state.SkipWithError("no first frame");
          return;
        }
        if (side != app) continue;
        own.push_back(started->startMs);
        memory = started->memory;
      }
    }
    state.SetIterationTime(median(own) / 1000);
    state.counters["starts"] = static_cast<double>(own.size());
    state.counters["rss_MB"] = memory.rssKiB / 1024;
    state.counters["pss_MB"] = memory.pssKiB / 1024;
  }
}

// 1, informational: the same start from the folder whose user has not
// closed the first-run sheet (the signed-in window's first frame shows it).
void firstRunStartFigure(benchmark::State& state, Platform platform) {
  if (skipWithoutDisplay(state, platform)) return;
  const std::string side = std::string(platformName(platform)) + "/ours";
  for (auto _ : state) {
    Run run = startProcess(true, platform, "idle", SeededTemplate::Kind::firstRun);
    if (!run.report->waitFor(*run.child, [](const JSONValue& l) { return hasMark(l, "signedIn"); },
                             std::chrono::seconds(90))) {
      state.SkipWithError("no first frame");
      return;
    }
    std::int64_t first = 0;
    for (const auto& line : run.report->lines())
      if (hasMark(line, "signedIn")) first = timeOf(line);
    const double startMs = ms(first - run.child->started());
    state.SetIterationTime(startMs / 1000);
    figures().add("startFirstRun/" + side, startMs);
  }
}

// Frame intervals between two marks (or from a first frame to the end).
std::vector<double> frameIntervals(const std::vector<JSONValue>& lines, std::int64_t from, std::int64_t to) {
  std::vector<double> out;
  std::int64_t last = 0;
  for (const auto& line : lines) {
    if (!isEvent(line, "frame")) continue;
    const std::int64_t t = timeOf(line);
    if (t < from || t > to) continue;
    if (last != 0) out.push_back(ms(t - last));
    last = t;
  }
  return out;
}

std::int64_t eventTime(const std::vector<JSONValue>& lines, std::string_view event) {
  for (const auto& line : lines)
    if (isEvent(line, event)) return timeOf(line);
  return 0;
}

std::int64_t markTime(const std::vector<JSONValue>& lines, std::string_view mark) {
  for (const auto& line : lines)
    if (hasMark(line, mark)) return timeOf(line);
  return 0;
}

bool runScenario(benchmark::State& state, Run& run, std::chrono::seconds timeout) {
  if (!run.report->waitFor(*run.child, [](const JSONValue& l) { return isEvent(l, "done"); }, timeout)) {
    state.SkipWithError("the scenario did not finish");
    return false;
  }
  for (const auto& line : run.report->lines())
    if (isEvent(line, "done") && line.member("error") != nullptr) {
      state.SkipWithError(line.string("error").value_or("error").c_str());
      return false;
    }
  return true;
}

// 3: the long Markdown answer streaming in: frame intervals while it
// streams (the window redrawing continuously) and how long after its token
// each part of the text was first on screen.
void streamFigure(benchmark::State& state, Platform platform) {
  if (skipWithoutDisplay(state, platform)) return;
  const std::string side = std::string(platformName(platform)) + "/ours";
  ModelServer& model = SeededTemplate::model();
  for (auto _ : state) {
    SeededTemplate::shared().path();
    model.takeTokens();
    Run run = startProcess(true, platform, std::string("stream:") + kStreamPrompt);
    if (!runScenario(state, run, std::chrono::seconds(900))) return;
    const auto tokens = model.takeTokens();
    const auto& lines = run.report->lines();
    if (tokens.empty()) {
      state.SkipWithError("the model server streamed nothing");
      return;
    }
    // The frames while it streams and for 2 s after the run ended (the app
    // marks the end and keeps drawing): finishing the answer, where its final
    // record replaces the streamed text, is part of the figure.
    // "done" comes at least 2 s after the end by the app's clock, so a
    // frame held up past that is still in.
    const std::int64_t ended = std::max(tokens.back().written, eventTime(lines, "answerEnded"));
    const std::int64_t until = std::max(ended + kAfterAnswer, eventTime(lines, "done"));
    const auto frames = frameIntervals(lines, tokens.front().written, until);
    const auto framesAfter = frameIntervals(lines, ended, until);
    // Shown lengths by frame time, for the latency of every token.
    std::vector<std::pair<std::int64_t, std::int64_t>> shown;
    for (const auto& line : lines)
      if (isEvent(line, "frame"))
        if (auto length = line.integer("shown")) shown.emplace_back(timeOf(line), *length);
    const std::string& answer = model.answer();
    std::vector<double> latencies;
    std::size_t missing = 0;
    for (const auto& token : tokens) {
      // The app may trim trailing white space of the text so far.
      std::size_t need = token.end;
      while (need > 0 && std::isspace(static_cast<unsigned char>(answer[need - 1]))) --need;
      const auto found = std::find_if(shown.begin(), shown.end(), [&](const auto& s) {
        return s.first >= token.written && static_cast<std::size_t>(s.second) >= need;
      });
      if (found == shown.end()) {
        ++missing;
        continue;
      }
      latencies.push_back(ms(found->first - token.written));
    }
    const double maxFrame = maxOf(frames);
    const double medianFrame = median(frames);
    state.SetIterationTime(medianFrame / 1000);
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["max_frame_ms"] = maxFrame;
    state.counters["median_frame_ms"] = medianFrame;
    state.counters["max_frame_after_end_ms"] = maxOf(framesAfter);
    state.counters["max_latency_ms"] = maxOf(latencies);
    state.counters["median_latency_ms"] = median(latencies);
    state.counters["tokens_never_shown"] = static_cast<double>(missing);
    figures().add("streamMaxFrame/" + side, maxFrame);
    figures().add("streamMedianFrame/" + side, medianFrame);
    figures().add("streamMaxLatency/" + side, missing > 0 ? 1e9 : maxOf(latencies));
  }
}

// The first app mark `name` (ui/speed_marks.h) at or after `from`; 0 when
// there is none.
std::int64_t appMark(const std::vector<JSONValue>& lines, std::string_view name, std::int64_t from) {
  for (const auto& line : lines)
    if (isEvent(line, "mark") && timeOf(line) >= from && line.string("name").value_or("") == name) return timeOf(line);
  return 0;
}

// Where the opening of the long chat goes, step by step (ms), from the
// app's marks: the steps as the table prints them.
constexpr const char* kOpenSteps[][3] = {
    // figure key, first mark, last mark ("opening" and "chatShown" are the bench's own)
    {"read", "opening", "recordsDelivered"},        // the query of the 1,000 records (reading thread)
    {"decode", "recordsDelivered", "recordsDecoded"},  // records to messages (notifier thread)
    {"handOver", "recordsDecoded", "messagesArrived"},  // waiting for the GUI thread
    {"models", "messagesArrived", "messageViewModels"},  // message view models (GUI)
    {"firstRows", "messageViewModels", "pageMessages"},  // the list model and its first delegates (GUI)
    {"toEnd", "pageMessages", "scrolledToEnd"},         // positioned at the end: the last delegates (GUI)
    {"frame", "scrolledToEnd", "chatShown"},            // to the frame that shows them
};

void addOpenSteps(benchmark::State& state, const std::vector<JSONValue>& lines, const std::string& side) {
  const std::int64_t opening = eventTime(lines, "opening");
  const std::int64_t shown = markTime(lines, "chatShown");
  if (opening == 0 || shown == 0) return;
  auto at = [&](std::string_view name, std::int64_t from) -> std::int64_t {
    if (name == "opening") return opening;
    if (name == "chatShown") return shown;
    // The view models are counted when there are some: the first refresh
    // comes before the messages.
    if (name == "messageViewModels") {
      for (const auto& line : lines)
        if (isEvent(line, "mark") && timeOf(line) >= from && line.string("name").value_or("") == name &&
            line.integer("value").value_or(0) > 0)
          return timeOf(line);
      return 0;
    }
    return appMark(lines, name, from);
  };
  std::int64_t from = opening;
  for (const auto& step : kOpenSteps) {
    const std::int64_t begin = at(step[1], from);
    const std::int64_t end = begin != 0 ? at(step[2], begin) : 0;
    if (begin == 0 || end == 0) return;
    state.counters[std::string("open_") + step[0] + "_ms"] = ms(end - begin);
    figures().add("longOpen." + std::string(step[0]) + "/" + side, ms(end - begin));
    from = begin;
  }
  // Formulas come in after the first frame; the last one typeset, from the opening.
  std::int64_t formulas = 0;
  for (const auto& line : lines)
    if (isEvent(line, "mark") && timeOf(line) >= opening && timeOf(line) <= shown + 5'000'000'000 &&
        line.string("name").value_or("") == "formulaTypeset")
      formulas = timeOf(line);
  if (formulas != 0) figures().add("longOpen.formulas/" + side, ms(formulas - opening));
  if (const std::int64_t complete = markTime(lines, "chatComplete"); complete != 0)
    figures().add("longOpen.complete/" + side, ms(complete - opening));
}

// 4: opening the chat of 2,000 messages and scrolling it end to end.
void longChatFigure(benchmark::State& state, Platform platform) {
  if (skipWithoutDisplay(state, platform)) return;
  const std::string side = std::string(platformName(platform)) + "/ours";
  for (auto _ : state) {
    Run run = startProcess(true, platform, "scroll:bench-long");
    if (!runScenario(state, run, std::chrono::seconds(600))) return;
    const auto& lines = run.report->lines();
    const double openMs = ms(markTime(lines, "chatShown") - eventTime(lines, "opening"));
    const auto frames = frameIntervals(lines, markTime(lines, "scrollStart"), markTime(lines, "scrollEnd"));
    if (frames.empty()) {
      state.SkipWithError("no frames while scrolling");
      return;
    }
    state.SetIterationTime(openMs / 1000);
    state.counters["open_ms"] = openMs;
    state.counters["scroll_frames"] = static_cast<double>(frames.size());
    state.counters["max_scroll_frame_ms"] = maxOf(frames);
    state.counters["median_scroll_frame_ms"] = median(frames);
    figures().add("longOpen/" + side, openMs);
    addOpenSteps(state, lines, side);
    figures().add("longScrollMax/" + side, maxOf(frames));
  }
}

// 5: memory after opening 50 chats one after the other.
void switchFigure(benchmark::State& state, Platform platform) {
  if (skipWithoutDisplay(state, platform)) return;
  const std::string side = std::string(platformName(platform)) + "/ours";
  for (auto _ : state) {
    Run run = startProcess(true, platform, "switch:bench-chat-:" + std::to_string(kSwitchChats));
    if (!runScenario(state, run, std::chrono::seconds(600))) return;
    const auto& lines = run.report->lines();
    std::optional<double> before;
    std::optional<double> first;
    double last = 0;
    std::int64_t begin = 0;
    std::int64_t end = 0;
    for (const auto& line : lines) {
      const double pss = static_cast<double>(line.integer("pssKiB").value_or(0)) / 1024;
      if (isEvent(line, "memory")) {
        before = pss;
        begin = timeOf(line);
      }
      if (isEvent(line, "opened")) {
        if (!first) first = pss;
        last = pss;
        end = timeOf(line);
      }
    }
    const double growth = before ? last - *before : 0;
    state.SetIterationTime(ms(end - begin) / 1000);
    state.counters["pss_before_MB"] = before.value_or(0);
    state.counters["pss_after_MB"] = last;
    state.counters["growth_MB"] = growth;
    state.counters["growth_after_first_MB"] = first ? last - *first : 0;
    figures().add("switchGrowth/" + side, growth);
  }
}

// 6: the administration's employees search over kSeededEmployees rows: the
// installation's administrator opens Beheer > Medewerkers, types the word
// key by key, clears the search and clicks the first name's header twice.
// The worst frame of each phase (and, reported, of the opening, from the
// tile's click to the filled table).
constexpr const char* kPeoplePhases[][3] = {
    // figure key, first mark, last mark
    {"typing", "typingStart", "typingEnd"},
    {"clearing", "clearStart", "clearEnd"},
    {"sorting", "sortStart", "sortEnd"},
};

void peopleFigure(benchmark::State& state, Platform platform) {
  if (skipWithoutDisplay(state, platform)) return;
  const std::string side = std::string(platformName(platform)) + "/ours";
  for (auto _ : state) {
    Run run = startProcess(true, platform,
                           "people:" + std::to_string(kSeededEmployees) + ":" + kPeopleSearchWord,
                           SeededTemplate::Kind::employees);
    if (!runScenario(state, run, std::chrono::seconds(300))) return;
    const auto& lines = run.report->lines();
    std::int64_t tile = 0;
    for (const auto& line : lines)
      if (isEvent(line, "opening") && line.string("screen").value_or("") == "medewerkers") tile = timeOf(line);
    const std::int64_t shown = markTime(lines, "peopleShown");
    double worst = 0;
    for (const auto& phase : kPeoplePhases) {
      const auto frames = frameIntervals(lines, markTime(lines, phase[1]), markTime(lines, phase[2]));
      if (frames.empty()) {
        state.SkipWithError((std::string("no frames while ") + phase[0]).c_str());
        return;
      }
      state.counters[std::string("max_") + phase[0] + "_ms"] = maxOf(frames);
      state.counters[std::string("median_") + phase[0] + "_ms"] = median(frames);
      figures().add(std::string("people.") + phase[0] + "/" + side, maxOf(frames));
      worst = std::max(worst, maxOf(frames));
    }
    if (tile != 0 && shown != 0) {
      const auto frames = frameIntervals(lines, tile, shown);
      state.counters["open_ms"] = ms(shown - tile);
      state.counters["max_open_frame_ms"] = maxOf(frames);
      figures().add("people.open/" + side, ms(shown - tile));
      figures().add("people.openFrame/" + side, maxOf(frames));
    }
    for (const auto& line : lines)
      if (isEvent(line, "typed")) state.counters["rows_matching"] = line.number("rows").value_or(0);
    state.SetIterationTime(worst / 1000);
  }
}

// The table of every figure beside the bare window's and its goal, after
// the benchmark's own output.
void printGoals() {
  auto& f = figures();
  std::ostringstream out;
  out << std::fixed << std::setprecision(1);
  out << "\nApp figures (medians; the bare Qt Quick window is the floor)\n";
  auto number = [](std::optional<double> v) {
    if (!v) return std::string("-");
    std::ostringstream s;
    s << std::fixed << std::setprecision(1) << *v;
    return s.str();
  };
  auto row = [&](const std::string& name, std::optional<double> ours, std::optional<double> peer,
                 const std::string& goal, std::optional<bool> met) {
    out << "  " << std::left << std::setw(42) << name << " ours " << std::setw(9) << number(ours) << " bare "
        << std::setw(9) << number(peer) << " goal " << std::setw(30) << goal
        << (met ? (*met ? " met" : " MISSED") : "") << '\n';
  };
  for (const char* platform : {"offscreen", "xvfb"}) {
    const std::string p = platform;
    const auto start = f.get("start/" + p + "/ours");
    const auto startPeer = f.get("start/" + p + "/peer");
    if (!start && !f.get("streamMaxFrame/" + p + "/ours") && !f.get("longOpen/" + p + "/ours") &&
        !f.get("switchGrowth/" + p + "/ours") && !f.get("people.typing/" + p + "/ours"))
      continue;
    out << " " << platform << ":\n";
    auto goalMet = [](std::optional<double> v, std::optional<double> limit) -> std::optional<bool> {
      if (!v || !limit) return std::nullopt;
      return *v <= *limit;
    };
    if (start) {
      row("1 start to signed-in first frame (ms)", start, startPeer,
          startPeer ? "<= 1.5x bare (" + std::to_string(static_cast<int>(*startPeer * kStartGoalRatio)) + ")"
                    : "<= 1.5x bare",
          goalMet(start, startPeer ? std::optional<double>(*startPeer * kStartGoalRatio) : std::nullopt));
      if (auto list = f.get("chatList/" + p + "/ours")) row("  ... with the 200 chats listed (ms)", list, startPeer, "(reported)", std::nullopt);
      {
        std::lock_guard lock(f.mutex);
        const auto& styled = f.values["controlsStyle/" + p + "/ours"];
        const auto loaded = std::count(styled.begin(), styled.end(), 1.0);
        if (!styled.empty())
          out << "  the signed-in first frame with the Controls style loaded: " << (loaded > 0 ? "yes" : "no") << " ("
              << loaded << " of " << styled.size() << " starts)\n";
      }
      if (auto first = f.get("startFirstRun/" + p + "/ours"))
        row("  ... first run, its sheet shown (ms)", first, startPeer, "(reported)", std::nullopt);
      const auto rss = f.get("rss/" + p + "/ours");
      const auto rssPeer = f.get("rss/" + p + "/peer");
      const auto pss = f.get("pss/" + p + "/ours");
      const auto pssPeer = f.get("pss/" + p + "/peer");
      row("2 memory idle, signed in: RSS (MB)", rss, rssPeer, "<= bare + 40 MB",
          goalMet(rss, rssPeer ? std::optional<double>(*rssPeer + kIdleMemoryGoalMB) : std::nullopt));
      row("  PSS (MB)", pss, pssPeer, "<= bare + 40 MB",
          goalMet(pss, pssPeer ? std::optional<double>(*pssPeer + kIdleMemoryGoalMB) : std::nullopt));
    }
    if (auto v = f.get("streamMaxFrame/" + p + "/ours")) {
      row("3 streaming 50 KB: max frame (ms)", v, std::nullopt, "<= 25", goalMet(v, 25.0));
      const auto med = f.get("streamMedianFrame/" + p + "/ours");
      row("  median frame (ms)", med, std::nullopt, "< 16", goalMet(med, 16.0));
      const auto lat = f.get("streamMaxLatency/" + p + "/ours");
      row("  token to shown, max (ms)", lat, std::nullopt, "<= 100", goalMet(lat, 100.0));
    }
    if (auto v = f.get("longOpen/" + p + "/ours")) {
      row("4 open 2,000-message chat (ms)", v, startPeer,
          startPeer ? "< 5x bare first frame (" + std::to_string(static_cast<int>(*startPeer * 5)) + ")" : "< 5x bare",
          goalMet(v, startPeer ? std::optional<double>(*startPeer * 5) : std::nullopt));
      for (const auto& step : kOpenSteps)
        if (auto part = f.get("longOpen." + std::string(step[0]) + "/" + p + "/ours"))
          row(std::string("    ") + step[0] + " (ms)", part, std::nullopt, "(reported)", std::nullopt);
      if (auto part = f.get("longOpen.complete/" + p + "/ours"))
        row("    all exchanges in the list, from opening (ms)", part, std::nullopt, "(reported)", std::nullopt);
      if (auto part = f.get("longOpen.formulas/" + p + "/ours"))
        row("    last formula typeset, from opening (ms)", part, std::nullopt, "(reported)", std::nullopt);
      const auto scroll = f.get("longScrollMax/" + p + "/ours");
      row("  max frame while scrolling (ms)", scroll, std::nullopt, "<= 50", goalMet(scroll, 50.0));
    }
    if (auto v = f.get("switchGrowth/" + p + "/ours"))
      row("5 PSS growth over 50 chats (MB)", v, std::nullopt, "< 50", goalMet(v, 50.0 - 1e-9));
    if (f.get("people.typing/" + p + "/ours")) {
      out << "  6 employees search over 10,000 rows, max frame:\n";
      for (const auto& phase : kPeoplePhases) {
        const auto v = f.get(std::string("people.") + phase[0] + "/" + p + "/ours");
        row(std::string("    ") + phase[0] + " (ms)", v, std::nullopt, "no frame over 50", goalMet(v, 50.0));
      }
      if (auto open = f.get("people.open/" + p + "/ours"))
        row("    opened, tile to filled table (ms)", open, std::nullopt, "(reported)", std::nullopt);
      if (auto frame = f.get("people.openFrame/" + p + "/ours"))
        row("    max frame while opening (ms)", frame, std::nullopt, "(reported)", std::nullopt);
    }
    std::vector<std::string> steps;
    {
      std::lock_guard lock(f.mutex);
      steps = f.stepOrder;
    }
    std::vector<std::pair<double, std::string>> timed;
    for (const auto& step : steps)
      if (const auto at = f.get("step/" + p + "/" + step)) timed.emplace_back(*at, step);
    std::stable_sort(timed.begin(), timed.end());
    if (!timed.empty()) out << "  start steps (ms since spawn, medians):\n";
    for (const auto& [at, step] : timed)
      out << "    " << std::left << std::setw(40) << step << std::right << std::setw(8) << at << '\n';
    if (const auto bareMain = f.get("peerMain/" + p))
      out << "    " << std::left << std::setw(40) << "main of the bare window" << std::right << std::setw(8) << *bareMain
          << '\n';
  }
  std::cout << out.str() << std::flush;
}

const int kRegistered = [] {
  std::atexit(printGoals);
  for (Platform platform : {Platform::offscreen, Platform::xvfb}) {
    const std::string p = platformName(platform);
    benchmark::RegisterBenchmark(("AppStart/" + p + "/ours").c_str(),
                                 [platform](benchmark::State& s) { startFigure(s, true, platform); })
        ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("AppStart/" + p + "/peer").c_str(),
                                 [platform](benchmark::State& s) { startFigure(s, false, platform); })
        ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("AppStartFirstRun/" + p + "/ours").c_str(),
                                 [platform](benchmark::State& s) { firstRunStartFigure(s, platform); })
        ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  }
  for (Platform platform : {Platform::offscreen, Platform::xvfb}) {
    const std::string p = platformName(platform);
    benchmark::RegisterBenchmark(("AppStream/" + p + "/ours").c_str(),
                                 [platform](benchmark::State& s) { streamFigure(s, platform); })
        ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("AppLongChat/" + p + "/ours").c_str(),
                                 [platform](benchmark::State& s) { longChatFigure(s, platform); })
        ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("AppSwitch/" + p + "/ours").c_str(),
                                 [platform](benchmark::State& s) { switchFigure(s, platform); })
        ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("AppPeopleSearch/" + p + "/ours").c_str(),
                                 [platform](benchmark::State& s) { peopleFigure(s, platform); })
        ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  }
  return 0;
}();

}  // namespace
