#include "rendering/workflow_steps_model.h"

#include "chatmodel/text_source.h"

namespace corvane::rendering {

namespace {
QString text(std::string_view key, const foundation::TextParams& params = {}) {
  return QString::fromStdString(chatmodel::TextSource::shared().text(key, params));
}
}  // namespace

std::string workflowStepSymbol(std::string_view type) {
  if (type == "start") return "play.circle";
  if (type == "end") return "flag.checkered";
  if (type == "approval") return "hand.raised";
  if (type == "router" || type == "condition") return "arrow.triangle.branch";
  if (type == "tool") return "wrench.and.screwdriver";
  if (type == "input" || type == "human") return "person";
  return "sparkles";
}

std::string humanizedMemoryKey(std::string_view key) {
  std::string spaced;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    if (c == '_' || c == '-') {
      if (i == 0 || (key[i - 1] != '_' && key[i - 1] != '-')) spaced += ' ';  // one space per run
      continue;
    }
    if (c >= 'A' && c <= 'Z' && i > 0 && key[i - 1] >= 'a' && key[i - 1] <= 'z') spaced += ' ';
    spaced += c;
  }
  const auto first = spaced.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  std::string out = spaced.substr(first, spaced.find_last_not_of(" \t") - first + 1);
  if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

WorkflowStepsModel::WorkflowStepsModel(QObject* parent) : QObject(parent) {}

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
    const bool current = running_ && i + 1 == steps_.size();
    QVariantList memory;
    for (const auto& entry : step.memory) {
      memory.push_back(QVariantMap{{"key", QString::fromStdString(humanizedMemoryKey(entry.key))},
                                   {"value", QString::fromStdString(entry.value)}});
    }
    rows.push_back(QVariantMap{
        {"id", QString::fromStdString(step.id)},
        {"label", QString::fromStdString(step.label)},
        {"symbol", QString::fromStdString(workflowStepSymbol(step.type))},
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
  const std::string key = id.toStdString();
  // A current row stays open; folding it only takes effect once it is done.
  if (!open_.erase(key)) open_.insert(key);
  emit changed();
}

}  // namespace corvane::rendering
