#pragma once

#include <functional>
#include <string>

namespace corvane::app {

// The desktop's notification service as the task notifications use it. A
// later notification of the same chat replaces the earlier one; choosing a
// notification (its default action) reports the chat back.
class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual bool available() const = 0;
  virtual void show(const std::string& chatId, const std::string& title, const std::string& body) = 0;
  virtual void setActivationHandler(std::function<void(const std::string& chatId)> handler) = 0;
};

// Keeps the machine from idle sleep while held.
class KeepAwake {
 public:
  virtual ~KeepAwake() = default;
  virtual void acquire(const std::string& reason) = 0;
  virtual void release() = 0;
  virtual bool held() const = 0;
};

}  // namespace corvane::app
