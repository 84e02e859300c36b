#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace corvane::testing {

// Canned answers a loopback fake serves by path. Tests set them on their own
// thread while the server's threads read them, so every access takes the
// lock; a lookup hands back a copy. Declare it before the server, so the
// server's threads have stopped before the answers go.
//
//   answers["/v1/items"] = {200, R"({"items":[]})"};
template <class Answer>
class ScriptedAnswers {
 public:
  class Slot {
   public:
    Slot& operator=(Answer answer) {
      owner_.set(std::move(path_), std::move(answer));
      return *this;
    }

   private:
    friend class ScriptedAnswers;
    Slot(ScriptedAnswers& owner, std::string path) : owner_(owner), path_(std::move(path)) {}
    ScriptedAnswers& owner_;
    std::string path_;
  };

  Slot operator[](std::string path) { return Slot(*this, std::move(path)); }

  void set(std::string path, Answer answer) {
    std::lock_guard lock(mutex_);
    answers_.insert_or_assign(std::move(path), std::move(answer));
  }

  std::optional<Answer> find(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto found = answers_.find(path);
    if (found == answers_.end()) return std::nullopt;
    return found->second;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
};

}  // namespace corvane::testing
