/*
 * Declares the table of callable handlers and the local functions object that runs them. Several
 * LocalFunctionsImpl objects can share one CallableRegistry, so a handler registered through one
 * can be called through the others, whatever their region. The registry locks itself; each
 * LocalFunctionsImpl guards only its list of leftover worker threads.
 */
#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "corvane/backend/local_backend.h"
#include "local_auth.h"

namespace corvane::backend::local {

// Handlers of every region of one local backend.
class CallableRegistry {
 public:
  void add(const std::string& name, CallableHandler handler);
  void remove(const std::string& name);
  std::optional<CallableHandler> find(const std::string& name) const;
  void setRecorder(CallRecorder recorder);
  CallRecorder recorder() const;

 private:
  // Held for the map or recorder access alone, never while a handler or recorder runs.
  mutable std::mutex mutex_;
  std::map<std::string, CallableHandler, std::less<>> handlers_;
  CallRecorder recorder_;
};

class LocalFunctionsImpl final : public LocalFunctions {
 public:
  LocalFunctionsImpl(std::string region, std::shared_ptr<CallableRegistry> registry,
                     std::function<std::optional<CallerIdentity>()> caller);
  // Stops and joins handlers that outlived their caller's time-out.
  ~LocalFunctionsImpl() override;

  const std::string& region() const noexcept override { return region_; }
  core::JSONValue call(const std::string& name, const core::JSONValue& data, CallOptions options,
                       std::stop_token stop) override;
  core::JSONValue stream(const std::string& name, const core::JSONValue& data,
                         const StreamMessageHandler& onMessage, CallOptions options,
                         std::stop_token stop) override;
  void registerHandler(const std::string& name, CallableHandler handler) override;
  void unregisterHandler(const std::string& name) override;
  void setCallRecorder(CallRecorder recorder) override;

 private:
  // A null onMessage marks a plain call, whose messages are dropped.
  core::JSONValue run(const std::string& name, const core::JSONValue& data, const StreamMessageHandler* onMessage,
                      CallOptions options, std::stop_token stop);
  // Asks the worker to stop and takes it over without waiting for it.
  void keepStraggler(std::jthread worker);

  std::string region_;
  std::shared_ptr<CallableRegistry> registry_;
  // May be empty; calls then run without a user.
  std::function<std::optional<CallerIdentity>()> caller_;
  std::mutex stragglersMutex_;
  // Workers stay here, finished or not, until the destructor joins them.
  std::list<std::jthread> stragglers_;
};

}  // namespace corvane::backend::local
