#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chatmodel/desktop_model.h"
#include "chatmodel/text_annotation.h"
#include "chatrun/composer_submission.h"
#include "chatscreen/page_rules.h"
#include "corvane/core/json_value.h"
#include "workspace/follow_up_queue.h"

namespace corvane::chatscreen {

using workspace::FollowUpQueue;
using workspace::Scheduler;

using chatrun::ComposerSubmission;

// What the composer holds of a prompt, in the coordinator's own types.
struct ComposerContent {
  std::string text;
  std::vector<ComposerSubmission::Image> images;
  std::vector<core::JSONValue> attachments;
  std::vector<std::string> fileNames;
  std::vector<chatmodel::ChatTextAnnotation> textAnnotations;
  std::vector<std::string> repeatDocuments;
  friend bool operator==(const ComposerContent&, const ComposerContent&) = default;
};

// The composer model, as the page uses it (the composer area implements it).
class ComposerPort {
 public:
  virtual ~ComposerPort() = default;
  virtual ComposerContent content() const = 0;
  virtual void setContent(ComposerContent content) = 0;
};

// The run coordinator, as the page uses it (the run coordinator implements
// it). submit() answers through `done` later, on the GUI thread; the page
// neither waits for it nor cancels it.
class ChatRunPort {
 public:
  virtual ~ChatRunPort() = default;
  virtual void submit(ComposerSubmission submission, const std::string& chatId, const chatmodel::DesktopModel& model,
                      const std::optional<std::string>& folder, std::function<void(bool accepted)> done) = 0;
  virtual void regenerate(const std::string& chatId, const std::string& messageId,
                          const chatmodel::DesktopModel& model, const std::optional<std::string>& folder) = 0;
  // Continues an interrupted local agent run with the accepted uncertain
  // tool calls.
  virtual void recoverRun(const std::string& chatId, const std::string& messageId, bool offline,
                          const chatmodel::DesktopModel& model, const std::optional<std::string>& folder,
                          std::vector<std::string> acceptedCallIds) = 0;
  virtual bool isRunning(const std::string& chatId) const = 0;
  // From here on the chat counts as running, so a second press does nothing.
  virtual void markPreparing(const std::string& chatId) = 0;
  virtual void dropUncertain(const std::string& messageId) = 0;
  virtual bool steer(const std::string& chatId, const std::string& text) = 0;
  virtual void stop(const std::string& chatId, const std::string& reason) = 0;
  virtual void enterPlanMode(const std::string& chatId) = 0;
  virtual void setNotice(const std::string& text) = 0;
  virtual void setLastError(const std::string& text) = 0;
};

// The open chat and its workspace, as the page reads them.
class ChatPageContext {
 public:
  virtual ~ChatPageContext() = default;
  virtual std::optional<chatmodel::DesktopModel> model(const std::string& chatId) const = 0;
  // The chat document's "toolSettings" (any value; only an object counts).
  virtual core::JSONValue chatToolSettings() const = 0;
  // The last message belongs to a workflow and waits for the user's input.
  virtual bool lastMessageAwaitsWorkflowReply() const = 0;
  // The primary folder of the chat's project; none when it has none or the
  // lookup fails.
  virtual std::optional<std::string> projectPrimaryFolder(const std::string& chatId) const = 0;
  virtual std::optional<std::string> chatWorkingDirectory() const = 0;
  virtual std::optional<std::string> defaultRoot() const = 0;
  // Stores the chat's goal; false when it cannot be stored.
  virtual bool setGoal(const std::string& chatId, const std::string& text) = 0;
  // Reloads the local rows of an offline chat.
  virtual void reloadLocal() = 0;
  virtual std::string text(const std::string& key) const = 0;
};

// What the chat page does with what the composer hands over: composer
// commands, workflow replies, the hand-over to the run coordinator and the
// put-back of a refused prompt; steering, queuing and stopping while a run
// is active; and the one folder rule for every request of the chat.
class SubmissionController {
 public:
  SubmissionController(std::string chatId, ChatPageContext& context, ComposerPort& composer, ChatRunPort& run,
                       FollowUpQueue& followUps);

  const std::string& chatId() const noexcept { return chatId_; }

  void submit();
  void steer(const std::string& text);
  void queue(const std::string& text);
  void stop();
  void respondToWorkflow(const core::JSONValue& values, const std::string& text);
  void regenerate(const std::string& messageId);
  // Makes a message's prompt the chat's goal; the notice says whether it held.
  void setAsGoal(const std::string& prompt);
  // The recovery card's actions: resume (with the uncertain calls accepted,
  // or none) and drop the uncertain calls.
  void resume(const std::string& messageId, std::vector<std::string> acceptedCallIds = {});
  void dropUncertain(const std::string& messageId);

  std::optional<std::string> folder() const;

 private:
  std::string chatId_;
  ChatPageContext& context_;
  ComposerPort& composer_;
  ChatRunPort& run_;
  FollowUpQueue& followUps_;
};

}  // namespace corvane::chatscreen
