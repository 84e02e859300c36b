/*
 * Turns a waiting workflow step into the texts of its card and the user's answer into one
 * `respond` signal. Texts come from the step where it brings its own, else from the interface
 * language. The four answering methods differ in the "choice" they send, and each passes the same
 * text in the payload and as the prompt.
 */
#include "rendering/workflow_card_model.h"

#include <algorithm>

#include "chatmodel/notifying_property.h"
#include "chatmodel/text_source.h"
#include "rendering/ui_text.h"

namespace corvane::rendering {

// Leaves custom_ alone, so a half-typed answer outlives a change of step.
void WorkflowCardModel::setStep(std::optional<chatmodel::WorkflowStepInfo> step, Kind kind) {
  if (step == step_ && kind == kind_) return;
  step_ = std::move(step);
  kind_ = kind;
  emit changed();
}

bool WorkflowCardModel::canSend() const {
  return std::any_of(custom_.begin(), custom_.end(), [](QChar c) { return c != u' ' && c != u'\t'; });
}

QString WorkflowCardModel::heading() const {
  if (step_ && !step_->approvalQuestion.empty()) return QString::fromStdString(step_->approvalQuestion);
  return text(kind_ == Kind::Approval ? "SHARED.WORKFLOW.APPROVAL_CHOOSE" : "SHARED.WORKFLOW.APPROVAL_OTHER_PLACEHOLDER");
}

QString WorkflowCardModel::context() const {
  return step_ ? QString::fromStdString(step_->approvalContext) : QString();
}

QString WorkflowCardModel::continueText() const { return text("SHARED.WORKFLOW.CONTINUE"); }
QString WorkflowCardModel::stopText() const { return text("SHARED.WORKFLOW.STOP"); }
QString WorkflowCardModel::otherPlaceholder() const { return text("SHARED.WORKFLOW.APPROVAL_OTHER_PLACEHOLDER"); }

void WorkflowCardModel::setCustom(const QString& custom) {
  if (chatmodel::assignIfChanged(custom_, custom)) emit changed();
}

// The first choice with this value decides; if its label is empty the search stops and the default
// applies. Without a label, any value other than "yes" gets the "no" text.
QString WorkflowCardModel::label(const QString& value) const {
  if (step_) {
    for (const auto& choice : step_->choices) {
      if (choice.value == value.toStdString()) {
        if (!choice.label.empty()) return QString::fromStdString(choice.label);
        break;
      }
    }
  }
  return text(value == "yes" ? "SHARED.WORKFLOW.APPROVAL_YES" : "SHARED.WORKFLOW.APPROVAL_NO");
}

void WorkflowCardModel::choose(const QString& value) {
  const QString answer = label(value);
  emit respond({{"choice", value}, {"text", answer}}, answer);
}

void WorkflowCardModel::submitCustom() {
  const QString answer = custom_.trimmed();
  if (answer.isEmpty()) return;
  // Clears the field before the answer goes out, so a receiver of `respond` already reads an empty
  // custom(). The trimmed copy in `answer` is not affected. A free answer is sent as choice "no"
  // with the typed text.
  setCustom({});
  emit respond({{"choice", "no"}, {"text", answer}}, answer);
}

void WorkflowCardModel::continueRun() {
  const QString answer = continueText();
  emit respond({{"choice", "continue"}, {"text", answer}}, answer);
}

void WorkflowCardModel::stopRun() {
  const QString answer = stopText();
  emit respond({{"choice", "stop"}, {"text", answer}}, answer);
}

}  // namespace corvane::rendering
