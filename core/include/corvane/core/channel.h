#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "corvane/core/cancellation.h"

namespace corvane::core {

// An unbounded, thread-safe stream of values from one or more producers to a
// consumer. It stands in for the platform's asynchronous streams:
//
//  - the producer calls send() for each value and then finish() or fail();
//  - the consumer calls receive() until it returns nullopt (finished) or
//    throws (failed), or cancel() when it is no longer interested;
//  - cancel() closes the channel, drops what is buffered and triggers
//    producerToken(), so the producer's work stops too.
//
// send() never blocks. Share a channel between threads with makeChannel<T>().
template <class T>
class Channel {
 public:
  Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Producer side. Returns false when the channel is closed; the value is
  // dropped then.
  bool send(T value) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      buffer_.push_back(std::move(value));
    }
    ready_.notify_one();
    return true;
  }

  // Producer side: no more values. Buffered values can still be received.
  void finish() { close(nullptr, false); }

  // Producer side: the stream ended with an error; the consumer receives the
  // buffered values and then the error is rethrown from receive().
  void fail(std::exception_ptr error) { close(std::move(error), false); }

  // Stop is requested on this token when the consumer cancels.
  std::stop_token producerToken() const noexcept { return consumerGaveUp_.get_token(); }

  // Consumer side: blocks until a value arrives or the stream ends. Returns
  // nullopt when finished or cancelled, rethrows the producer's failure.
  std::optional<T> receive() { return receive(std::stop_token{}); }

  // As receive(), but throws CancelledError when `stop` is triggered while
  // waiting (the channel itself stays open).
  std::optional<T> receive(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, stop, [&] { return !buffer_.empty() || closed_; });
    if (!buffer_.empty()) {
      T value = std::move(buffer_.front());
      buffer_.pop_front();
      return value;
    }
    if (closed_) {
      if (error_) std::rethrow_exception(error_);
      return std::nullopt;
    }
    throw CancelledError();
  }

  // Consumer side: a value when one is buffered, without waiting.
  std::optional<T> tryReceive() {
    std::lock_guard lock(mutex_);
    if (buffer_.empty()) return std::nullopt;
    T value = std::move(buffer_.front());
    buffer_.pop_front();
    return value;
  }

  // Consumer side: stop listening. Drops buffered values and cancels the
  // producer through producerToken().
  void cancel() { close(nullptr, true); }

  bool isClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  void close(std::exception_ptr error, bool byConsumer) {
    {
      std::lock_guard lock(mutex_);
      if (byConsumer) buffer_.clear();
      if (closed_) {
        if (!byConsumer) return;
      } else {
        closed_ = true;
        error_ = std::move(error);
      }
    }
    ready_.notify_all();
    if (byConsumer) consumerGaveUp_.request_stop();
  }

  mutable std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<T> buffer_;
  bool closed_ = false;
  std::exception_ptr error_;
  std::stop_source consumerGaveUp_;
};

template <class T>
std::shared_ptr<Channel<T>> makeChannel() {
  return std::make_shared<Channel<T>>();
}

}  // namespace corvane::core
