#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "corvane/core/clock.h"
#include "corvane/core/error.h"
#include "corvane/core/json_value.h"
#include "corvane/integrations/connectors/connector_tools.h"

namespace corvane::integrations {

// One callable function of the backend: sends (name, payload) and returns
// the function's data. Throws the backend's error (backend::FunctionsError;
// "unimplemented" when the backend does not serve the name). The host fills
// it in: the application through its callable gateway, the headless run
// command through the backend it was pointed at. A requested stop ends the
// call ("cancelled").
using BackendCall =
    std::function<core::JSONValue(const std::string& name, const core::JSONValue& payload, std::stop_token stop)>;

// The Microsoft connectors are unreachable (or access was refused); the
// message is the user's text.
class MicrosoftBackendError : public Error {
 public:
  MicrosoftBackendError() : Error(kMessage) {}
  static constexpr const char* kMessage = "Microsoft-backend niet beschikbaar of toegang geweigerd.";
};

// Answers of the capability request per user and connector set: an answer
// is reused for 600 s, a failure blocks new requests for 60 s. One per
// process; thread-safe (tools ask from their run's worker thread).
class MicrosoftCapabilityCache {
 public:
  struct Entry {
    core::Clock::SteadyTime expires;
    std::optional<MicrosoftCapabilities> value;
  };
  // The process's cache, shared by every window and run; never destroyed,
  // so a run still ending while the process exits can use it.
  static MicrosoftCapabilityCache& shared();
  // The user id, "|", the connector ids sorted and joined with ",".
  static std::string key(const std::string& uid, std::vector<std::string> connectors);
  std::optional<Entry> find(const std::string& key) const;
  void store(const std::string& key, Entry entry);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

// The Microsoft connector tools' side of the backend: both requests go to
// the callable "executeMicrosoftDesktopTool", which runs them at Microsoft.
class CallableMicrosoftBackend final : public MicrosoftDesktopBackend {
 public:
  using Call = BackendCall;

  CallableMicrosoftBackend(std::string uid, Call call, MicrosoftCapabilityCache& cache,
                           const core::Clock& clock = core::Clock::system());

  // Throws MicrosoftBackendError while a failure is cached; the backend's
  // error unchanged on a fresh failure.
  MicrosoftCapabilities capabilities(const std::vector<std::string>& connectors) override;
  // The tool's output text. agent::ToolFailure with the user's text when the
  // answer has none, and "De tool <name> is niet beschikbaar op deze
  // server." at once when the backend does not serve the callable; other
  // backend errors unchanged.
  std::string execute(const std::vector<std::string>& connectors, const std::string& toolName,
                      const core::JSONValue& arguments, std::stop_token stop) override;

  static constexpr const char* kCallable = "executeMicrosoftDesktopTool";

 private:
  std::string uid_;
  Call call_;
  MicrosoftCapabilityCache& cache_;
  const core::Clock& clock_;
};

}  // namespace corvane::integrations
