#pragma once

#include <functional>
#include <utility>

namespace corvane::backend {

// Owns one listener. Destroying it (or calling remove()) unregisters the
// listener; once remove() returns, the callback is not running and will not
// run again — unless remove() is called from inside that same callback, in
// which case no later call follows.
class ListenerRegistration {
 public:
  ListenerRegistration() = default;
  explicit ListenerRegistration(std::function<void()> remover) : remover_(std::move(remover)) {}
  ~ListenerRegistration() { remove(); }

  ListenerRegistration(ListenerRegistration&& other) noexcept
      : remover_(std::exchange(other.remover_, nullptr)) {}
  ListenerRegistration& operator=(ListenerRegistration&& other) noexcept {
    if (this != &other) {
      remove();
      remover_ = std::exchange(other.remover_, nullptr);
    }
    return *this;
  }
  ListenerRegistration(const ListenerRegistration&) = delete;
  ListenerRegistration& operator=(const ListenerRegistration&) = delete;

  void remove() {
    if (auto r = std::exchange(remover_, nullptr)) r();
  }
  bool active() const noexcept { return static_cast<bool>(remover_); }

 private:
  std::function<void()> remover_;
};

}  // namespace corvane::backend
