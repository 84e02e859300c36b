#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "chatrun/chat_run_workspace.h"
#include "chatrun/live_run.h"
#include "chatscreen/submission_controller.h"
#include "chatscreen/texts.h"
#include "composer/composer_files.h"
#include "corvane/core/json_value.h"
#include "workspace/chat_runner.h"

namespace corvane::chatmodel {
class ChatMessagesStore;
}
namespace corvane::chatrun {
class ChatRunCoordinator;
}
namespace corvane::composer {
class ComposerModel;
}
namespace corvane::workspace {
class WorkspaceModel;
}

namespace corvane::chatscreen {

// The sentence the progress line shows for a live run: the first to-do in
// progress (at most 90 characters, else its first 89 and "…"), else what
// the run's phase and running tools say.
std::string liveStatusText(const std::vector<agent::AgentTodo>& todos, chatrun::LiveRun::Phase phase,
                           const std::vector<std::string>& tools, const TextLookup& texts);

// The chat page's road to the window's run coordinator. Everything runs on
// the GUI thread, so a submission is answered before submit() returns.
class CoordinatorRunPort final : public ChatRunPort {
 public:
  // `coordinator` must outlive the port.
  explicit CoordinatorRunPort(chatrun::ChatRunCoordinator& coordinator) : coordinator_(coordinator) {}

  void submit(ComposerSubmission submission, const std::string& chatId, const chatmodel::DesktopModel& model,
              const std::optional<std::string>& folder, std::function<void(bool accepted)> done) override;
  void regenerate(const std::string& chatId, const std::string& messageId, const chatmodel::DesktopModel& model,
                  const std::optional<std::string>& folder) override;
  void recoverRun(const std::string& chatId, const std::string& messageId, bool offline,
                  const chatmodel::DesktopModel& model, const std::optional<std::string>& folder,
                  std::vector<std::string> acceptedCallIds) override;
  bool isRunning(const std::string& chatId) const override;
  void markPreparing(const std::string& chatId) override;
  void dropUncertain(const std::string& messageId) override;
  bool steer(const std::string& chatId, const std::string& text) override;
  void stop(const std::string& chatId, const std::string& reason) override;
  void enterPlanMode(const std::string& chatId) override;
  void setNotice(const std::string& text) override;
  void setLastError(const std::string& text) override;

  // The messages whose uncertain calls the user dropped from the recovery
  // card: the coordinator keeps the calls until a resume, so the card reads
  // them as none from here on.
  bool droppedUncertain(const std::string& messageId) const { return dropped_.contains(messageId); }

 private:
  chatrun::ChatRunCoordinator& coordinator_;
  std::set<std::string> dropped_;
};

// The chat page's view of a composer model. What the page takes out for a
// send it may put back on a refusal: the attachments keep their uploaded
// records (and pictures their inline data) between the two, so a put-back
// restores them as they were, without a second upload.
class ComposerModelPort final : public ComposerPort {
 public:
  // `composer` must outlive the port.
  explicit ComposerModelPort(composer::ComposerModel& composer) : composer_(composer) {}

  ComposerContent content() const override;
  void setContent(ComposerContent content) override;
  // Takes over what another composer's port knows of its attachments, so a
  // prompt moved from that composer (the start view's) keeps its files.
  void learnFrom(const ComposerModelPort& other);

 private:
  // The attachments as the composer keeps them in a draft, by file id. Kept
  // past a send, since a refusal comes after the composer was emptied.
  void remember() const;

  composer::ComposerModel& composer_;
  mutable std::map<std::string, core::JSONValue> known_;
  // The repeat documents' records by stored file name, for the same reason.
  mutable std::map<std::string, composer::CloudFileRecord> knownDocuments_;
};

// The open chat and its window's workspace, as the chat page reads them.
class OpenChatContext final : public ChatPageContext {
 public:
  struct Services {
    workspace::WorkspaceModel* workspace = nullptr;
    chatmodel::ChatMessagesStore* messages = nullptr;
    TextLookup texts;
    // The project's primary folder of a chat (runtime store), none without.
    std::function<std::optional<std::string>(const std::string& chatId)> projectFolder;
    std::function<std::optional<std::string>()> defaultRoot;
    // Stores the chat's goal; false when it cannot be stored.
    std::function<bool(const std::string& chatId, const std::string& text)> setGoal;
  };

  explicit OpenChatContext(Services services) : services_(std::move(services)) {}

  std::optional<chatmodel::DesktopModel> model(const std::string& chatId) const override;
  core::JSONValue chatToolSettings() const override;
  bool lastMessageAwaitsWorkflowReply() const override;
  std::optional<std::string> projectPrimaryFolder(const std::string& chatId) const override;
  std::optional<std::string> chatWorkingDirectory() const override;
  std::optional<std::string> defaultRoot() const override;
  bool setGoal(const std::string& chatId, const std::string& text) override;
  void reloadLocal() override;
  std::string text(const std::string& key) const override;

 private:
  Services services_;
};

// What the run coordinator and the workspace ask of each other, over the
// window's workspace model: the coordinator reports run ends, tracker
// changes and the offline policy to the workspace; the workspace hands the
// coordinator its own prompts (queued follow-ups, plans).
class WorkspaceRunBridge final : public chatrun::ChatRunWorkspace, public workspace::ChatRunner {
 public:
  // Both set once the window's objects exist; until then nothing happens.
  void attach(workspace::WorkspaceModel* workspace, chatrun::ChatRunCoordinator* coordinator) {
    workspace_ = workspace;
    coordinator_ = coordinator;
  }

  // chatrun::ChatRunWorkspace
  bool offlineMode() const override;
  void setOfflineModeAllowed(bool allowed) override;
  void runDidEnd(const std::string& chatId, bool success) override;
  void trackerStart(const std::string& messageId, const std::string& chatId,
                    const std::optional<std::string>& folder) override;
  void trackerFinish(const std::string& chatId, const std::string& messageId, chatrun::TrackerEnd state) override;
  void trackerRemove(const std::string& chatId) override;
  void trackerUpdate(const std::string& chatId, bool waiting) override;
  void notify(const std::string& kindKey, const std::string& chatId) override;
  void updateGoal(const std::string& chatId, const agent::DesktopGoal& goal) override;

  // workspace::ChatRunner
  bool isRunning(const std::string& chatId) const override;
  bool submit(const Submission& submission) override;
  void stop(const std::string& chatId, const std::string& reason) override;
  void leavePlanMode(const std::string& chatId) override;
  void setNotice(const std::string& text) override;

  // Told after a run's goal report reached the workspace (the open chat's
  // goal row draws it at once).
  std::function<void(const std::string& chatId)> goalUpdated;

 private:
  workspace::WorkspaceModel* workspace_ = nullptr;
  chatrun::ChatRunCoordinator* coordinator_ = nullptr;
};

}  // namespace corvane::chatscreen
