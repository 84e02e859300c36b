// Two real processes on one data folder: the peer is a separate program
// (local_peer_main.cpp). Commits of either are seen by the other, conflicts
// are caught across processes, and a peer killed at any moment of an upload
// or delete leaves every acknowledged object readable and consistent.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "backend_test_support.h"
#include "corvane/backend/local_backend.h"
#include "local_peer_content.h"

// POSIX leaves this declaration to the program. It stands outside the namespaces so that it names
// the C library's variable, which hands the peer this process's environment.
extern char** environ;

namespace corvane::backend::testing {
namespace {

using namespace std::chrono_literals;

// One run of the peer program; killed and reaped when dropped.
class Peer {
 public:
  // The program's path goes in front of the arguments and serves both as the file to start and as
  // the peer's argv[0].
  explicit Peer(std::vector<std::string> args) {
    args.insert(args.begin(), CORVANE_LOCAL_PEER);
    int in[2], out[2];
    // Close-on-exec keeps a peer from inheriting pipe ends meant for this process or for another
    // peer. A stray copy of a write end would keep its reader from ever seeing the end. The copies
    // made by dup2 lack the flag and stay open.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay unchanged until the spawn has
    // returned.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // This process keeps the writing end of the peer's input and the reading end of its output.
    input_ = in[1];
    output_ = out[0];
    // posix_spawn returns the error number itself and does not report through errno.
    if (rc != 0) throw std::runtime_error(std::string("cannot start the peer: ") + std::strerror(rc));
  }
  ~Peer() {
    // After wait() the pid is -1, and a signal sent to -1 would go to every process this one may
    // signal, hence the guard.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    ::close(input_);
    ::close(output_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  void send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // The next line the peer printed; empty at its end.
  std::string readLine() {
    // Reading byte by byte takes nothing beyond the newline, so the next call starts exactly at
    // the next line.
    std::string line;
    char c;
    while (::read(output_, &c, 1) == 1) {
      if (c == '\n') return line;
      line += c;
    }
    // Reached at the end of the output or on a read error, with whatever followed the last
    // newline. An empty line printed by the peer looks the same as its end.
    return line;
  }
  // Only sends the signal. The peer is reaped by wait(), and lines already in the pipe can still
  // be read afterwards.
  void kill() { ::kill(pid_, SIGKILL); }
  // The exit code, or -signal.
  int wait() {
    // A peer can be reaped only once, so later calls return the status kept from the first.
    if (pid_ <= 0) return status_;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    // An exit with code 3 gives 3, a death by SIGKILL gives -9, so the two kinds cannot be
    // confused.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  int input_ = -1;
  int output_ = -1;
};

class LocalMultiProcessTest : public ::testing::Test {
 protected:
  // Each call opens the same folder again, so a test can hold a backend beside running peers or
  // open a new one after they have ended.
  std::unique_ptr<LocalBackend> open() {
    BackendConfig config;
    config.dataFolder = folder_.path();
    return LocalBackend::open(config);
  }
  std::string folder() const { return folder_.path().string(); }

  TempFolder folder_;
};

TEST_F(LocalMultiProcessTest, TransactionalIncrementsOfTwoProcessesSumExactly) {
  auto backend = open();
  backend->database().commit(WriteBatch().set(DocumentPath("counters/shared"), {{"n", DocumentValue(0)}}));
  Peer a({"increment", folder(), "1000"});
  Peer b({"increment", folder(), "1000"});
  EXPECT_EQ(a.wait(), 0);
  EXPECT_EQ(b.wait(), 0);
  // Two times 1000 increments make 2000. An increment lost to a conflict between the processes
  // would leave less.
  EXPECT_EQ(*backend->database().get(DocumentPath("counters/shared")).get("n"), DocumentValue(2000));
}

TEST_F(LocalMultiProcessTest, CreateRaceHasExactlyOneWinner) {
  for (int round = 0; round < 8; ++round) {
    const std::string path = "races/r" + std::to_string(round);
    Peer a({"create", folder(), path, "a"});
    Peer b({"create", folder(), path, "b"});
    a.send("go");
    b.send("go");
    const int ra = a.wait(), rb = b.wait();
    // One peer must exit with 0 and the other with 3. Two equal codes would mean two winners or
    // none.
    ASSERT_TRUE((ra == 0 && rb == 3) || (ra == 3 && rb == 0)) << "round " << round << ": " << ra << " " << rb;
    auto backend = open();
    EXPECT_EQ(*backend->database().get(DocumentPath(path)).get("v"), DocumentValue(ra == 0 ? "a" : "b"));
  }
}

TEST_F(LocalMultiProcessTest, ReadsAndListenersSeeTheOtherProcessesCommit) {
  auto backend = open();
  auto& db = backend->database();
  const DocumentPath note("notes/n1");
  const Query notes(CollectionPath("notes"));
  // Read first, so that whatever is kept from these reads must be renewed.
  ASSERT_FALSE(db.get(note).exists());
  ASSERT_TRUE(db.query(notes).empty());
  ASSERT_TRUE(db.query(notes.whereEqualTo(FieldPath("v"), DocumentValue("hello"))).empty());

  // The callbacks use these variables from another thread. They are declared before the
  // registrations and so outlive them.
  std::mutex mutex;
  std::condition_variable changed;
  bool documentSeen = false, querySeen = false;
  auto documentListener = db.listenDocument(note, [&](const DocumentSnapshot& snapshot) {
    std::lock_guard lock(mutex);
    // A first snapshot without the document must not count, so the flag waits for one in which it
    // exists.
    if (snapshot.exists()) documentSeen = true;
    changed.notify_all();
  });
  auto queryListener = db.listenQuery(notes, [&](const QuerySnapshot& snapshot) {
    std::lock_guard lock(mutex);
    if (snapshot.size() == 1) querySeen = true;
    changed.notify_all();
  });

  Peer writer({"set", folder(), note.string(), "hello"});
  // The writer has ended before the reads below, so they must already show its commit, without
  // waiting for a listener.
  ASSERT_EQ(writer.wait(), 0);
  EXPECT_EQ(*db.get(note).get("v"), DocumentValue("hello"));
  EXPECT_EQ(db.query(notes).size(), 1u);
  EXPECT_EQ(db.query(notes.whereEqualTo(FieldPath("v"), DocumentValue("hello"))).size(), 1u);
  std::unique_lock lock(mutex);
  // The condition is tested before waiting, so snapshots that arrived during the reads count too.
  EXPECT_TRUE(changed.wait_for(lock, 20s, [&] { return documentSeen && querySeen; }));
}

TEST_F(LocalMultiProcessTest, CommitOfOneProcessInvalidatesTheOthersTransaction) {
  auto backend = open();
  auto& db = backend->database();
  const DocumentPath doc("notes/t");
  db.commit(WriteBatch().set(doc, {{"v", DocumentValue("start")}}));
  int attempts = 0;
  db.runTransaction([&](Transaction& transaction) {
    ++attempts;
    const auto snapshot = transaction.get(doc);
    // Only the first attempt is disturbed. It reads "start" and loses to the writer's commit; the
    // second reads "other" and stores "other+mine". Disturbing each attempt would make each one
    // conflict.
    if (attempts == 1) {
      // Another process commits between this attempt's read and its commit.
      Peer writer({"set", folder(), doc.string(), "other"});
      ASSERT_EQ(writer.wait(), 0);
    }
    transaction.set(doc, {{"v", DocumentValue(*snapshot.get("v")->stringValue() + "+mine")}});
  });
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(*db.get(doc).get("v"), DocumentValue("other+mine"));
}

// Every file in the object folder, temporary ones included.
std::size_t filesIn(const std::filesystem::path& folder) {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) ++n;
  return n;
}

int generationOf(const ObjectMetadata& meta) { return std::stoi(meta.customMetadata.at("generation")); }

// Downloads `object` and checks it is exactly the content its metadata names.
void expectConsistent(ObjectStorage& storage, const std::filesystem::path& scratch, const ObjectMetadata& meta) {
  const auto file = scratch / "download.bin";
  const auto downloaded = storage.downloadToFile(meta.path, file);
  EXPECT_EQ(downloaded, meta);
  // The expected bytes are rebuilt from the generation and size in the metadata, so data of one
  // upload under the metadata of another is noticed.
  const auto expected = peerContent(generationOf(meta), static_cast<std::size_t>(meta.size));
  const std::string text = readFileText(file);
  // The sizes must match first, because the comparison below takes its length from the text alone
  // and would read past a shorter expected content.
  ASSERT_EQ(text.size(), expected.size());
  EXPECT_TRUE(std::equal(text.begin(), text.end(), expected.begin(),
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
      << "content of another generation than " << generationOf(meta);
}

// The command is passed to the peer; deletes tells the checks whether the object may be missing
// afterwards.
struct KillTrial {
  const char* command;
  bool deletes;
};

class LocalObjectKillTest : public LocalMultiProcessTest, public ::testing::WithParamInterface<KillTrial> {};

TEST_P(LocalObjectKillTest, KilledPeerLeavesAcknowledgedObjectsConsistent) {
  constexpr std::size_t kBytes = 2 * 1024 * 1024;
  constexpr int kTrials = 15;
  // Each run kills at other moments. The seed is put in the failure message so that the same
  // random choices can be made again.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  TempFolder scratch;
  const auto objects = folder_.path() / "backend" / "objects";
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    int lastPut = 0;
    bool lastWasRemove = false;
    {
      Peer peer({GetParam().command, folder(), "shared/blob", std::to_string(kBytes)});
      auto note = [&](const std::string& line) {
        if (line.starts_with("put ")) {
          lastPut = std::stoi(line.substr(4));
          lastWasRemove = false;
        } else {
          lastWasRemove = true;
        }
      };
      // Let it acknowledge some work, then kill it somewhere later.
      const int acks = 1 + static_cast<int>(random() % 3);
      for (int i = 0; i < acks; ++i) {
        const std::string line = peer.readLine();
        ASSERT_FALSE(line.empty()) << "the peer ended early";
        note(line);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 30'000));
      peer.kill();
      // Once the peer is reaped it can print nothing more, so the loop below collects the
      // remaining lines and then meets the end of the pipe.
      peer.wait();
      // What it acknowledged before it died.
      for (std::string line = peer.readLine(); !line.empty(); line = peer.readLine()) note(line);
    }
    auto backend = open();
    auto& storage = backend->storage();
    std::optional<ObjectMetadata> meta;
    // A missing object leaves meta empty and is judged below; any other error fails the test.
    try {
      meta = storage.metadata("shared/blob");
    } catch (const BackendError& error) {
      ASSERT_EQ(error.code(), BackendErrorCode::notFound) << error.what();
    }
    if (!GetParam().deletes) {
      // The acknowledged upload or the one in flight, never older.
      ASSERT_TRUE(meta.has_value());
      // If "put 4" was the last line, generation 4 or 5 may be found: the fifth upload can be
      // complete without having been acknowledged.
      EXPECT_GE(generationOf(*meta), lastPut);
      EXPECT_LE(generationOf(*meta), lastPut + 1);
    } else if (meta) {
      // Absent is always possible (a delete committed or just acknowledged);
      // present, it is the last acknowledged upload or the one in flight.
      EXPECT_EQ(generationOf(*meta), lastWasRemove ? lastPut + 1 : lastPut);
    }
    if (meta) expectConsistent(storage, scratch.path(), *meta);
    // Opening swept what the kill left behind.
    EXPECT_EQ(filesIn(objects), meta ? 1u : 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Trials, LocalObjectKillTest,
                         ::testing::Values(KillTrial{"uploads", false}, KillTrial{"churn", true}),
                         [](const auto& trial) { return std::string(trial.param.command); });

}  // namespace
}  // namespace corvane::backend::testing
