#include "corvane/agent/environment/tool_context.h"

#include <utility>

#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/error.h"

namespace corvane::agent {

ToolContext::ToolContext(EmitFunction emit) : emit_(std::move(emit)) {}

// The store and approval centre are kept as plain pointers, so both must outlive the context.
ToolContext::ToolContext(ChatScope scope, std::string chatberichtId, std::string language,
                         bool offline, std::optional<Workspace> workspace, RuntimeStore& store,
                         std::shared_ptr<AgentHost> host, std::optional<ProviderBridge> bridge,
                         CommandAdminPolicy commandPolicy, ApprovalCenter& approvals,
                         const ThreadState& state, EmitFunction emit)
    : emit_(std::move(emit)),
      scope_(std::move(scope)),
      chatberichtId_(std::move(chatberichtId)),
      language_(std::move(language)),
      offline_(offline),
      workspace_(std::move(workspace)),
      store_(&store),
      host_(std::move(host)),
      bridge_(std::move(bridge)),
      commandPolicy_(std::move(commandPolicy)),
      approvals_(&approvals),
      virtualFiles_(state.files),
      todoList_(state.todos) {}

ToolContext::~ToolContext() = default;

void ToolContext::emitEvent(AgentEvent event) const noexcept {
  if (!emit_) return;
  try {
    emit_(std::move(event));
  } catch (...) {
    // Reporting progress must never fail the tool call that reports it.
  }
}

void ToolContext::setReceiptEffectHandler(const std::string& callID) {
  if (!store_ || !threadID_) {
    throw Error("tool receipts need the context's store and thread id");
  }
  // Captures copies of the ids, so a later change of thread does not redirect this receipt. The
  // store pointer is not owned and must still be valid when the handler runs.
  sideEffectHandler_ = [store = store_, thread = *threadID_, message = chatberichtId_, callID] {
    store->markToolReceiptEffect(thread, message, callID);
  };
}

std::map<std::string, std::string> ToolContext::virtualFiles() const {
  std::lock_guard guard(lock_);
  return virtualFiles_;
}

void ToolContext::setVirtualFiles(std::map<std::string, std::string> files) {
  std::lock_guard guard(lock_);
  virtualFiles_ = std::move(files);
}

// The callback gets null for a path that does not exist yet, and returns nothing to leave the map
// as it is, which yields false. It runs with lock_ held, so no other thread's change falls between
// its read and the write; it should not call the context's locking methods.
bool ToolContext::updateVirtualFile(const std::string& path, const VirtualFileChange& change) {
  std::lock_guard guard(lock_);
  const auto found = virtualFiles_.find(path);
  std::optional<std::string> next = change(found == virtualFiles_.end() ? nullptr : &found->second);
  if (!next) return false;
  if (found == virtualFiles_.end()) {
    virtualFiles_.emplace(path, std::move(*next));
  } else {
    found->second = std::move(*next);
  }
  return true;
}

std::vector<AgentTodo> ToolContext::todoList() const {
  std::lock_guard guard(lock_);
  return todoList_;
}

void ToolContext::setTodoList(std::vector<AgentTodo> todos) {
  std::lock_guard guard(lock_);
  todoList_ = std::move(todos);
}

void ToolContext::setGeneratedImage(GeneratedImage image) {
  std::lock_guard guard(lock_);
  // Copied first, because the image, and its file name with it, is moved in the next statement. An
  // image with the same name is replaced.
  std::string name = image.fileName;
  generated_.insert_or_assign(std::move(name), std::move(image));
}

std::optional<GeneratedImage> ToolContext::generatedImage(const std::string& fileName) const {
  std::lock_guard guard(lock_);
  auto it = generated_.find(fileName);
  if (it == generated_.end()) return std::nullopt;
  return it->second;
}

void ToolContext::prepareSideEffect() const {
  // Cancellation comes first: a stopped call must not be marked as having had an effect.
  core::throwIfCancelled(stopToken_);
  if (sideEffectHandler_) sideEffectHandler_();
}

}  // namespace corvane::agent
