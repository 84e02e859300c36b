/*
 * Builds the rows of a workflow's steps from the last list given to setSteps and from what the
 * user has opened. Each mutation emits the one `changed` signal, after which the view reads
 * freshly built rows. Opened rows are remembered by step id and not by position, so they survive a
 * new list of steps.
 */
#include "rendering/workflow_steps_model.h"

#include "chatmodel/display_formatters.h"
#include "chatmodel/text_source.h"
#include "rendering/ui_text.h"

namespace corvane::rendering {

WorkflowStepsModel::WorkflowStepsModel(QObject* parent) : QObject(parent) {}

// Touches neither open_ nor expanded_: what the user unfolded stays so when the run goes on or
// ends.
void WorkflowStepsModel::setSteps(std::vector<chatmodel::WorkflowStepInfo> steps, bool running) {
  if (steps == steps_ && running == running_) return;
  steps_ = std::move(steps);
  running_ = running;
  emit changed();
}

QVariantList WorkflowStepsModel::rows() const {
  QVariantList rows;
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    const auto& step = steps_[i];
    // Adding to i avoids size() - 1, which would wrap for an empty list. With three running steps
    // only i = 2 matches, as 2 + 1 == 3.
    const bool current = running_ && i + 1 == steps_.size();
    QVariantList memory;
    for (const auto& entry : step.memory) {
      memory.push_back(QVariantMap{{"key", QString::fromStdString(chatmodel::humanizedIdentifier(entry.key))},
                                   {"value", QString::fromStdString(entry.value)}});
    }
    rows.push_back(QVariantMap{
        {"id", QString::fromStdString(step.id)},
        {"label", QString::fromStdString(step.label)},
        {"symbol", QString::fromStdString(chatmodel::workflowStepSymbol(step.type))},
        {"current", current},
        {"open", current || open_.count(step.id) != 0},
        {"hitl", step.isHitl},
        {"badge", step.isHitl ? text("SHARED.WORKFLOW.USER_ACTION_REQUIRED") : QString()},
        {"memory", memory},
        {"memoryTitle", text("SHARED.WORKFLOW.MEMORY_UPDATES")},
        {"message", QString::fromStdString(step.message)},
        {"placeholder", current && step.message.empty() ? text("SHARED.WORKFLOW.LOADING") : QString()},
    });
  }
  return rows;
}

QString WorkflowStepsModel::foldedLabel() const {
  return text("SHARED.WORKFLOW.VIEW_STEPS", {{"count", std::to_string(steps_.size())}});
}

void WorkflowStepsModel::toggleExpanded() {
  expanded_ = !expanded_;
  emit changed();
}

void WorkflowStepsModel::toggleRow(const QString& id) {
  // erase() answers how many ids it removed, so 0 means the id was not stored and it is added
  // instead.
  const std::string key = id.toStdString();
  // A current row stays open; folding it only takes effect once it is done.
  if (!open_.erase(key)) open_.insert(key);
  emit changed();
}

}  // namespace corvane::rendering
