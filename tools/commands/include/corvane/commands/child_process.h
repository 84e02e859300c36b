#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "corvane/core/error.h"

namespace corvane::commands {

// A program that could not be started; the message names the program and
// the system's reason.
class SpawnError : public Error {
 public:
  using Error::Error;
};

// Turns the chunks of one byte stream into text without splitting a UTF-8
// character that straddles two chunks. Invalid bytes become U+FFFD.
class UTF8StreamDecoder {
 public:
  std::string decode(std::string_view chunk);
  // The incomplete bytes left at the end of the stream, decoded (each
  // becomes U+FFFD); the decoder is empty afterwards.
  std::string finish();
  bool hasPending() const noexcept { return !pending_.empty(); }

 private:
  std::string pending_;
};

// Replaces every invalid UTF-8 sequence of `bytes` by U+FFFD.
std::string validUTF8(std::string_view bytes);

// One outside program started as a child of the application, with its
// whole process tree.
//
// The program runs under a small supervisor process of its own (a forked
// copy of the application that only uses system calls): the supervisor
// leads a new session, so nothing has a controlling terminal, and it is a
// child subreaper, so every process the program starts stays below it even
// when it calls setsid() or double-forks. Signals sent through signal()
// reach the whole tree; when the program itself ends, the supervisor kills
// whatever it left behind and exits with the program's status. The
// application holds a pidfd of the supervisor and signals and waits through
// it, so a recycled process id can never be hit.
//
// Standard input is /dev/null; standard output and standard error are two
// pipes read by two threads owned by this object; no other descriptor of
// the application reaches the program. The environment is exactly the one
// given. The destructor kills the tree, waits for it and joins the readers.
class ChildProcess {
 public:
  enum class Stream { out = 0, err = 1 };
  // Called on the reader thread of the stream, once per chunk, in order per
  // stream; the two streams may call concurrently. Must not throw.
  using OutputHandler = std::function<void(Stream stream, std::string_view chunk)>;

  struct Exit {
    int code = 0;           // 0 when it died by a signal
    bool signaled = false;  // ended by a signal
    int signal = 0;         // which one, when signaled
    friend bool operator==(const Exit&, const Exit&) = default;
  };

  struct Result {
    int exitCode = 0;
    bool signaled = false;
    std::string stdoutText;
    std::string stderrText;
    bool timedOut = false;
  };

  // Starts `executable` (used as given, no PATH search; also argv[0]) with
  // `arguments`. Throws SpawnError "spawn failed: <reason>" when the pipes
  // cannot be made, and "spawn <executable> failed: <reason>" when the
  // program cannot be run (missing, not executable, bad working folder).
  // `passDescriptors` reach the program as 3, 4, ... in that order (a
  // sandbox's filter, say); no other descriptor does. With `pipeInput` the
  // program's standard input is a stream that writeInput() feeds.
  static std::unique_ptr<ChildProcess> spawn(const std::string& executable,
                                             const std::vector<std::string>& arguments,
                                             const std::map<std::string, std::string>& environment,
                                             const std::optional<std::string>& currentDirectory,
                                             OutputHandler onOutput,
                                             const std::vector<int>& passDescriptors = {},
                                             bool pipeInput = false);

  // Runs a program to its end. After `timeout` the tree is killed and the
  // result carries timedOut and the output read so far. A stop request
  // kills the tree too (the result then has neither flag set by the stop).
  static Result run(const std::string& executable, const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& environment,
                    const std::optional<std::string>& currentDirectory,
                    std::chrono::milliseconds timeout, std::stop_token stop = {},
                    const std::vector<int>& passDescriptors = {});

  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The supervisor's process id (for logs; signal through signal()).
  int pid() const noexcept { return pid_; }

  // Sends `signal` to every process of the tree (SIGKILL included); does
  // nothing once the tree has been reaped. Safe from any thread.
  void signal(int signal) noexcept;
  // SIGTERM now and SIGKILL after `grace` unless the tree ended first.
  // Returns at once; the later kill is carried by this object.
  void terminate(std::chrono::milliseconds grace);

  // Blocks until the program has ended and its tree is gone, then reads
  // the pipes for at most `drain` more before giving up on them. Returns
  // the same value to every caller; safe from several threads.
  Exit waitForExit(std::chrono::milliseconds drain);

  bool exited() const;

  // Only with pipeInput: writes all of `data` to the program's standard
  // input, blocking while it is full; false once the program no longer
  // reads it (or the input was closed). Safe from any thread.
  bool writeInput(std::string_view data);
  // Ends the program's input (it reads end of file).
  void closeInput();

 private:
  ChildProcess(int pid, int pidfd, int outFd, int errFd, int stopFd, int inFd, OutputHandler onOutput);
  void readLoop(int fd, Stream stream);

  const int pid_;
  const int pidfd_;
  const int pipeFds_[2];
  const int stopFd_;  // eventfd that tells the readers to stop
  const OutputHandler onOutput_;
  std::mutex inputMutex_;
  int inFd_ = -1;  // our end of the program's standard input, when piped

  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  bool reaped_ = false;
  bool waiting_ = false;
  std::optional<Exit> exit_;
  int readersLeft_ = 2;

  std::vector<std::jthread> readers_;
  std::jthread killer_;  // the delayed SIGKILL of terminate()
};

// Frees the C strings of an argument or environment list made for a spawn
// (each entry made with strdup; the terminating null entry is skipped).
void freeCStrings(std::vector<char*>& arguments, std::vector<char*>& environment) noexcept;

}  // namespace corvane::commands
