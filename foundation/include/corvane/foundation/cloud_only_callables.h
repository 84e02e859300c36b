#pragma once

#include <exception>
#include <span>
#include <string_view>

#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"

namespace corvane::foundation {

// Why the embedded backend does not serve a callable of the app.
enum class CloudOnlyReason {
  // It needs services beyond one machine: e-mail, billing and invoices,
  // school-system sync, realtime voice relays, cloud AI accounts, sign-in
  // providers, external drives and the like.
  cloudServices,
  // One machine could serve it, but the embedded backend has no handler
  // for it yet.
  notYetLocal,
};

struct CloudOnlyCallable {
  std::string_view name;
  CloudOnlyReason reason;
};

// The one table of the app's callables the embedded backend answers with
// "needs the organisation's cloud backend", sorted by name (byte order).
// Every callable the app calls is either served by a local handler or
// listed here.
std::span<const CloudOnlyCallable> cloudOnlyCallables() noexcept;
bool isCloudOnlyCallable(std::string_view name) noexcept;

// The catalogue key of the user text of that answer.
inline constexpr std::string_view kNeedsCloudBackendKey = "ERRORS.NEEDS_CLOUD_BACKEND";

// The answer: FunctionsError(unimplemented) whose details carry
// {"needsCloudBackend": true}; what() is a developer text.
backend::FunctionsError cloudOnlyError(std::string_view name);
// Whether `error` is that answer.
bool isCloudOnlyError(const std::exception& error) noexcept;

// Registers the answer for every name of the table; the local handlers
// registered after it replace nothing of it (no name is both).
void registerCloudOnlyAnswers(backend::LocalFunctions& functions);

}  // namespace corvane::foundation
