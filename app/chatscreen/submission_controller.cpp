/*
 * Decides what a prompt becomes before the run port gets it. submit reads the composer, applies a
 * goal or plan command, empties the composer and hands the submission over with a callback that
 * puts a refused prompt back. respondToWorkflow, regenerate and resume bypass the composer but get
 * their model and folder the same way. The context, ports and queue are held by reference and must
 * outlive the controller.
 */
#include "chatscreen/submission_controller.h"

#include "chatscreen/composer_command.h"
#include "workspace/follow_up_queue.h"

namespace corvane::chatscreen {

namespace {

// Keeps duplicates: {a, b} and {b} give {a, b, b}.
template <class T>
std::vector<T> joined(std::vector<T> first, const std::vector<T>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

}  // namespace

SubmissionController::SubmissionController(std::string chatId, ChatPageContext& context, ComposerPort& composer,
                                           ChatRunPort& run, FollowUpQueue& followUps)
    : chatId_(std::move(chatId)), context_(context), composer_(composer), run_(run), followUps_(followUps) {}

std::optional<std::string> SubmissionController::folder() const {
  return chatFolder(context_.projectPrimaryFolder(chatId_), context_.chatWorkingDirectory(), context_.defaultRoot());
}

void SubmissionController::submit() {
  const auto model = context_.model(chatId_);
  // Checked before the composer is touched, so the prompt stays there.
  if (!model) {
    run_.setLastError(context_.text("CHAT.MODEL_MISSING"));
    return;
  }

  const ComposerContent kept = composer_.content();
  ComposerSubmission submission;
  submission.images = kept.images;
  submission.attachments = kept.attachments;
  submission.fileNames = kept.fileNames;
  submission.textAnnotations = kept.textAnnotations;
  submission.repeatDocuments = kept.repeatDocuments;
  submission.text = trimmedText(kept.text);
  const core::JSONValue settings = context_.chatToolSettings();
  // A value that is not an object goes out as an empty object, so the run can count on the type.
  submission.toolSettings = settings.isObject() ? settings : core::JSONValue::object();

  std::string prompt = submission.text;
  if (const auto command = ComposerCommand::parse(prompt)) {
    if (command->kind == ComposerCommand::Kind::goal) {
      // Returning here leaves the command in the composer for the user to finish.
      if (command->text.empty()) {
        run_.setNotice(context_.text("DESKTOP_PLAN_GOAL.GOAL_COMMAND_HINT"));
        return;
      }
      // A goal that cannot be stored keeps the previous one; the text still
      // goes out as the prompt.
      if (context_.setGoal(chatId_, command->text)) run_.setNotice(context_.text("DESKTOP_PLAN_GOAL.GOAL_SET"));
    } else {
      // Plan mode is entered even without a prompt; in that case only the command's text is
      // cleared, and attachments and annotations stay.
      run_.enterPlanMode(chatId_);
      if (command->text.empty()) {
        ComposerContent rest = kept;
        rest.text.clear();
        composer_.setContent(std::move(rest));
        return;
      }
    }
    // From here on the command word is gone: the submission, the workflow reply and a put-back use
    // the bare text.
    prompt = command->text;
  }
  submission.text = prompt;

  if (context_.lastMessageAwaitsWorkflowReply()) submission.workflowResume = workflowResumeFor(prompt);

  const auto chatFolderPath = folder();
  // Must come before the hand-over: a run that answers inside submit would otherwise have its
  // put-back wiped.
  composer_.setContent({});

  // A refusal puts the whole prompt back (text as sent, annotations,
  // attachments and repeat documents), ahead of anything added meanwhile,
  // so nothing the user attached is lost.
  auto putBack = [this, kept, prompt](bool accepted) {
    if (!accepted) {
      ComposerContent now = composer_.content();
      ComposerContent restored;
      restored.text = prompt;
      // Sent files come first: a.pdf sent and b.pdf added since give a.pdf, b.pdf.
      restored.images = joined(kept.images, now.images);
      restored.attachments = joined(kept.attachments, now.attachments);
      restored.fileNames = joined(kept.fileNames, now.fileNames);
      restored.textAnnotations = kept.textAnnotations;
      restored.repeatDocuments = joined(kept.repeatDocuments, now.repeatDocuments);
      composer_.setContent(std::move(restored));
    }
    if (isOfflineChat(chatId_)) context_.reloadLocal();
  };
  // The callback holds this, so the controller must live until the run has answered.
  run_.submit(std::move(submission), chatId_, *model, chatFolderPath, std::move(putBack));
}

void SubmissionController::steer(const std::string& text) {
  // A refused text goes back into the composer; reading the content first keeps the attachments
  // already there.
  if (!run_.steer(chatId_, text)) {
    ComposerContent content = composer_.content();
    content.text = text;
    composer_.setContent(std::move(content));
  }
}

void SubmissionController::queue(const std::string& text) {
  if (!followUps_.add(text, chatId_)) {
    ComposerContent content = composer_.content();
    content.text = text;
    composer_.setContent(std::move(content));
    run_.setNotice(context_.text("FOLLOW_UP_QUEUE.FULL"));
  }
}

void SubmissionController::stop() { run_.stop(chatId_, "user"); }

void SubmissionController::respondToWorkflow(const core::JSONValue& values, const std::string& text) {
  const auto model = context_.model(chatId_);
  if (!model) {
    run_.setLastError(context_.text("CHAT.MODEL_MISSING"));
    return;
  }
  // The reply does not come from the composer, so there is nothing to put back and the callback is
  // empty.
  ComposerSubmission submission = ComposerSubmission::plainText(text);
  submission.workflowResume = values;
  run_.submit(std::move(submission), chatId_, *model, folder(), [](bool) {});
}

void SubmissionController::regenerate(const std::string& messageId) {
  const auto model = context_.model(chatId_);
  if (!model) {
    run_.setLastError(context_.text("CHAT.MODEL_MISSING"));
    return;
  }
  run_.regenerate(chatId_, messageId, *model, folder());
}

void SubmissionController::setAsGoal(const std::string& prompt) {
  // Unlike the goal command in submit, a failure gets a notice too.
  const bool stored = context_.setGoal(chatId_, prompt);
  run_.setNotice(context_.text(stored ? "DESKTOP_PLAN_GOAL.GOAL_SET" : "DESKTOP_PLAN_GOAL.ACTION_FAILED"));
}

void SubmissionController::resume(const std::string& messageId, std::vector<std::string> acceptedCallIds) {
  if (run_.isRunning(chatId_)) return;
  const auto model = context_.model(chatId_);
  if (!model) return;  // the card shows nothing without a model
  run_.dropUncertain(messageId);
  // Comes after the model check: marked earlier, a chat without a model would count as running
  // with no run to follow.
  run_.markPreparing(chatId_);
  run_.recoverRun(chatId_, messageId, isOfflineChat(chatId_), *model, folder(), std::move(acceptedCallIds));
}

void SubmissionController::dropUncertain(const std::string& messageId) { run_.dropUncertain(messageId); }

}  // namespace corvane::chatscreen
