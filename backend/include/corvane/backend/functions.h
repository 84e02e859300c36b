#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "corvane/core/error.h"
#include "corvane/core/json_value.h"

namespace corvane::backend {

// The platform's callable status codes.
enum class FunctionsErrorCode {
  cancelled,
  unknown,
  invalidArgument,
  deadlineExceeded,
  notFound,
  alreadyExists,
  permissionDenied,
  resourceExhausted,
  failedPrecondition,
  aborted,
  outOfRange,
  unimplemented,
  internal,
  unavailable,
  dataLoss,
  unauthenticated,
};

// "invalid-argument", "deadline-exceeded", ... exactly as the platform names
// them.
std::string_view functionsErrorCodeName(FunctionsErrorCode code) noexcept;
// The code of a name; accepts the lower-case names and the upper-case
// canonical forms ("INVALID_ARGUMENT"); anything else is absent.
std::optional<FunctionsErrorCode> functionsErrorCodeFromName(std::string_view name) noexcept;

// A callable failed: its status, message and the details the function sent.
// what() is the message.
class FunctionsError : public TypedError<FunctionsErrorCode> {
 public:
  FunctionsError(FunctionsErrorCode code, const std::string& message,
                 core::JSONValue details = {})
      : TypedError(code, message), details_(std::move(details)) {}

  std::string_view status() const noexcept { return functionsErrorCodeName(code()); }
  const core::JSONValue& details() const noexcept { return details_; }

 private:
  core::JSONValue details_;
};

struct CallOptions {
  // Our own time-out for the whole call; absent means kDefaultTimeout.
  std::optional<std::chrono::milliseconds> timeout;
  static constexpr std::chrono::milliseconds kDefaultTimeout{70'000};
};

using StreamMessageHandler = std::function<void(const core::JSONValue&)>;

// Callable functions of one region. Blocking; every failure, the time-out
// ("deadline-exceeded") and cancellation ("cancelled") included, is thrown as
// FunctionsError.
class Functions {
 public:
  virtual ~Functions() = default;

  virtual const std::string& region() const noexcept = 0;

  virtual core::JSONValue call(const std::string& name, const core::JSONValue& data,
                               CallOptions options = {}, std::stop_token stop = {}) = 0;

  // Streams partial messages to `onMessage` (on the calling thread) and
  // returns the final result. An exception thrown by `onMessage` ends the
  // stream and is passed on.
  virtual core::JSONValue stream(const std::string& name, const core::JSONValue& data,
                                 const StreamMessageHandler& onMessage, CallOptions options = {},
                                 std::stop_token stop = {}) = 0;
};

}  // namespace corvane::backend
