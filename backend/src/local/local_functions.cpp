/*
 * Runs registered handlers in this process the way callable functions would run. Both call and
 * stream go to run, which looks the handler up, asks for the caller's identity and starts a worker
 * thread. The worker passes messages, then a result or an error, through a CallState the two
 * threads share under its mutex, while run waits on it and delivers messages on the caller's own
 * thread. A worker whose caller has left goes to the straggler list, which the destructor stops
 * and joins. requireCaller and requireCallerIn are checks on the context a handler receives.
 */
#include "local_functions.h"

#include <condition_variable>
#include <deque>

namespace corvane::backend {

// The reference leads to the user the context holds, so it must not be kept longer than the
// context.
const User& requireCaller(const CallContext& context) {
  if (!context.user) throw FunctionsError(FunctionsErrorCode::unauthenticated, "Sign in first.");
  return *context.user;
}

const User& requireCallerIn(const CallContext& context, std::string_view tenant) {
  // Being signed in is checked first, so an anonymous caller gets unauthenticated rather than
  // permissionDenied.
  const User& user = requireCaller(context);
  // A context without a tenant equals no tenant name, so it is refused unless everyTenant is set.
  if (!context.everyTenant && context.tenant != tenant)
    throw FunctionsError(FunctionsErrorCode::permissionDenied, "The caller does not belong to this tenant.");
  return user;
}

}  // namespace corvane::backend

namespace corvane::backend::local {

void CallableRegistry::add(const std::string& name, CallableHandler handler) {
  std::lock_guard lock(mutex_);
  // A second handler under the same name replaces the first; calls already running keep the copy
  // they took from find.
  handlers_.insert_or_assign(name, std::move(handler));
}

void CallableRegistry::remove(const std::string& name) {
  std::lock_guard lock(mutex_);
  handlers_.erase(name);
}

std::optional<CallableHandler> CallableRegistry::find(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = handlers_.find(name);
  if (it == handlers_.end()) return std::nullopt;
  // Returns a copy, so the handler runs without the registry's lock and may itself add or remove
  // handlers, even its own name.
  return it->second;
}

void CallableRegistry::setRecorder(CallRecorder recorder) {
  std::lock_guard lock(mutex_);
  recorder_ = std::move(recorder);
}

CallRecorder CallableRegistry::recorder() const {
  std::lock_guard lock(mutex_);
  return recorder_;
}

namespace {

// A backend error a handler let through, as its caller gets it: what the
// access rules refused, and what the backend refused of the data the call
// brought (too large or too deep a value, a path it cannot be, a record
// that is missing or exists), with its text; anything else (a damaged
// file, the disk) is the platform's generic answer, without internals.
FunctionsError callerFacingError(const BackendError& refused) {
  // Codes outside this list lose their text: an unavailable error that names a path, say, reaches
  // the caller only as "INTERNAL".
  switch (refused.code()) {
    case BackendErrorCode::permissionDenied: return FunctionsError(FunctionsErrorCode::permissionDenied, refused.what());
    case BackendErrorCode::invalidArgument: return FunctionsError(FunctionsErrorCode::invalidArgument, refused.what());
    case BackendErrorCode::notFound: return FunctionsError(FunctionsErrorCode::notFound, refused.what());
    case BackendErrorCode::alreadyExists: return FunctionsError(FunctionsErrorCode::alreadyExists, refused.what());
    case BackendErrorCode::failedPrecondition:
      return FunctionsError(FunctionsErrorCode::failedPrecondition, refused.what());
    case BackendErrorCode::aborted: return FunctionsError(FunctionsErrorCode::aborted, refused.what());
    case BackendErrorCode::resourceExhausted:
      return FunctionsError(FunctionsErrorCode::resourceExhausted, refused.what());
    case BackendErrorCode::unauthenticated: return FunctionsError(FunctionsErrorCode::unauthenticated, refused.what());
    default: return FunctionsError(FunctionsErrorCode::internal, "INTERNAL");
  }
}

// What the handler's thread hands to the caller.
struct CallState {
  // Guards the fields below. The state is held by shared_ptr, because a worker may still write to
  // it after run has thrown.
  std::mutex mutex;
  // The _any variant is needed for its wait that also ends on a stop_token.
  std::condition_variable_any changed;
  std::deque<core::JSONValue> messages;
  std::optional<core::JSONValue> result;
  std::exception_ptr error;
  bool done = false;
};

}  // namespace

LocalFunctionsImpl::LocalFunctionsImpl(std::string region, std::shared_ptr<CallableRegistry> registry,
                                       std::function<std::optional<CallerIdentity>()> caller)
    : region_(std::move(region)), registry_(std::move(registry)), caller_(std::move(caller)) {}

LocalFunctionsImpl::~LocalFunctionsImpl() {
  std::lock_guard lock(stragglersMutex_);
  // All workers are asked to stop before the first join, so they wind down side by side. A handler
  // that ignores its stop token holds the destructor up until it returns.
  for (auto& worker : stragglers_) worker.request_stop();
  stragglers_.clear();  // joins
}

void LocalFunctionsImpl::registerHandler(const std::string& name, CallableHandler handler) {
  registry_->add(name, std::move(handler));
}

void LocalFunctionsImpl::unregisterHandler(const std::string& name) { registry_->remove(name); }

void LocalFunctionsImpl::setCallRecorder(CallRecorder recorder) { registry_->setRecorder(std::move(recorder)); }

core::JSONValue LocalFunctionsImpl::call(const std::string& name, const core::JSONValue& data, CallOptions options,
                                         std::stop_token stop) {
  return run(name, data, nullptr, options, stop);
}

core::JSONValue LocalFunctionsImpl::stream(const std::string& name, const core::JSONValue& data,
                                           const StreamMessageHandler& onMessage, CallOptions options,
                                           std::stop_token stop) {
  return run(name, data, &onMessage, options, stop);
}

void LocalFunctionsImpl::keepStraggler(std::jthread worker) {
  worker.request_stop();
  std::lock_guard lock(stragglersMutex_);
  stragglers_.push_back(std::move(worker));
}

core::JSONValue LocalFunctionsImpl::run(const std::string& name, const core::JSONValue& data,
                                        const StreamMessageHandler* onMessage, CallOptions options,
                                        std::stop_token stop) {
  auto handler = registry_->find(name);
  if (!handler)
    throw FunctionsError(FunctionsErrorCode::unimplemented,
                         "callable function \"" + name + "\" is not available in the local backend");
  // A call cancelled beforehand starts no thread and does not ask for the caller's identity.
  if (stop.stop_requested()) throw FunctionsError(FunctionsErrorCode::cancelled, "cancelled");

  auto state = std::make_shared<CallState>();
  const bool streaming = onMessage != nullptr;
  // The caller's identity comes from a verified ID token, as a deployed
  // function would see it, not from the auth's word alone.
  std::optional<CallerIdentity> caller;
  try {
    // No identity is not an error here: the handler still runs, with an empty user, and decides
    // itself whether to call requireCaller.
    if (caller_) caller = caller_();
  } catch (const BackendError& error) {
    throw FunctionsError(FunctionsErrorCode::unauthenticated, error.what());
  }
  std::optional<User> user;
  core::JSONValue claims;
  std::optional<std::string> tenant;
  bool everyTenant = false;
  if (caller) {
    user = caller->user;
    claims = std::move(caller->claims);
    tenant = std::move(caller->tenant);
    everyTenant = caller->everyTenant;
  }
  // The handler gets its own thread so that a time-out or a cancel returns
  // to the caller at once, whatever the handler does.
  std::jthread worker([state, streaming, handler = std::move(*handler), recorder = registry_->recorder(), name, data,
                       user, claims, tenant, everyTenant](std::stop_token workerStop) {
    // Built from the worker's own copies, since a straggler can outlive the arguments of the call.
    CallContext context{user, workerStop, [state, streaming](const core::JSONValue& message) {
                          // For a plain call messages are dropped here, so the queue stays empty
                          // and run never dereferences a null onMessage.
                          if (!streaming) return;
                          {
                            std::lock_guard lock(state->mutex);
                            state->messages.push_back(message);
                          }
                          state->changed.notify_all();
                        },
                        claims, tenant, everyTenant};
    std::optional<core::JSONValue> result;
    std::exception_ptr error;
    try {
      result = handler(data, context);
    } catch (const FunctionsError&) {
      error = std::current_exception();
    } catch (const BackendError& refused) {
      error = std::make_exception_ptr(callerFacingError(refused));
    } catch (...) {
      // The handler's own text may hold internals; the caller sees the
      // platform's generic answer.
      error = std::make_exception_ptr(FunctionsError(FunctionsErrorCode::internal, "INTERNAL"));
    }
    // Runs before done is set, so its time counts towards the caller's time-out. A straggler is
    // recorded too, with the handler's own outcome and not the deadlineExceeded its caller saw.
    if (recorder) {
      try {
        const FunctionsError* failure = nullptr;
        // A copy that outlives the catch block below, so failure still points at a live object
        // when the recorder reads it.
        std::optional<FunctionsError> held;
        if (error) {
          try {
            std::rethrow_exception(error);
          } catch (const FunctionsError& thrown) {
            held = thrown;
            failure = &*held;
          }
        }
        recorder(name, data, context, failure);
      } catch (...) {
        // The record is the backend's own; the call's answer stands.
      }
    }
    {
      std::lock_guard lock(state->mutex);
      state->result = std::move(result);
      state->error = error;
      state->done = true;
    }
    state->changed.notify_all();
  });

  // Measured on the steady clock, so changes to the wall clock do not matter. Fetching the
  // identity above is not counted.
  const auto deadline = std::chrono::steady_clock::now() + options.timeout.value_or(CallOptions::kDefaultTimeout);
  std::unique_lock lock(state->mutex);
  while (true) {
    // False means that nothing is queued and no answer is there, so the deadline passed or a stop
    // came. With a 2 s time-out and a silent handler that takes 5 s, the caller leaves at 2 s.
    const bool woke = state->changed.wait_until(lock, stop, deadline,
                                                [&] { return state->done || !state->messages.empty(); });
    // Messages come before done: if the handler sends A and B and then returns, two passes deliver
    // A and B and the third sees the answer. A queued message is also delivered after the deadline
    // or a stop.
    if (!state->messages.empty()) {
      core::JSONValue message = std::move(state->messages.front());
      state->messages.pop_front();
      // The caller's code runs unlocked, so the handler can queue further messages meanwhile.
      lock.unlock();
      try {
        (*onMessage)(message);
      } catch (...) {
        // Without this, unwinding would destroy the jthread and wait for the handler before the
        // exception got out.
        keepStraggler(std::move(worker));
        throw;
      }
      lock.lock();
      continue;
    }
    if (state->done) break;
    if (!woke) {
      lock.unlock();
      keepStraggler(std::move(worker));
      if (stop.stop_requested()) throw FunctionsError(FunctionsErrorCode::cancelled, "cancelled");
      throw FunctionsError(FunctionsErrorCode::deadlineExceeded,
                           "callable function \"" + name + "\" did not answer in time");
    }
  }
  lock.unlock();
  // Short, as the worker sets done after the handler and the recorder have returned. From here on
  // the state is read without its lock.
  worker.join();
  if (state->error) std::rethrow_exception(state->error);
  // Without an error the handler returned normally, so result holds a value.
  return std::move(*state->result);
}

}  // namespace corvane::backend::local
