#pragma once

#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>

#include "corvane/backend/document_snapshot.h"
#include "workspace/chat_summary.h"
#include "workspace/workspace_services.h"

namespace corvane::workspace {

// The writes of the chat list: rename, pin, archive, keep and delete, on the
// cloud record (through the CMS record store) or on the local record of the
// runtime store, by the chat's kind. Blocking; run on a worker. Failures of
// the record stores pass to the caller unchanged.
//
// Deleting a cloud chat never removes a record: the chat and its messages
// get the CMS status "review" in one commit, which takes them out of every
// published query (the backend relies on this); a failure changes none.
class ChatListOperations {
 public:
  struct Services {
    backend::Backend* backend = nullptr;
    RuntimeAccess* runtime = nullptr;  // none: local writes do nothing
    CallableCaller call;
    std::string uid;
    std::string tenant;
  };

  explicit ChatListOperations(Services services);

  // Each returns true when a local chat's record was written, so the caller
  // updates its entry of the offline list (false for cloud chats, whose
  // change the listener brings, and for skipped writes).
  bool rename(const ChatSummary& chat, const std::string& title, std::stop_token stop = {});
  bool setPinned(const ChatSummary& chat, bool pinned, std::stop_token stop = {});
  bool setArchived(const ChatSummary& chat, bool archived, std::stop_token stop = {});
  // Removes the chat's expiry (its messages, the chat and its local threads).
  void keep(const ChatSummary& chat, std::stop_token stop = {});
  // True when the caller removes the chat from the offline list. A cloud
  // chat with a workflow leaves the caller to run deleteWorkflowState.
  bool remove(const ChatSummary& chat, std::stop_token stop = {});
  // Asks the backend to drop the chat's workflow state; failures dropped.
  void deleteWorkflowState(const std::string& chatId, std::stop_token stop = {});

  // The title as stored: trimmed of white space and line breaks.
  static std::string trimmedTitle(const std::string& title);

 private:
  std::vector<std::string> messageIds(const ChatSummary& chat, std::stop_token stop);
  std::vector<backend::DocumentSnapshot> messages(const ChatSummary& chat, std::stop_token stop);
  // Gives the cloud chat and its messages the status "review".
  void withdraw(const ChatSummary& chat, std::stop_token stop);

  Services services_;
};

}  // namespace corvane::workspace
