/*
 * Holds the goal's text and criteria as they are typed and hands them to the store on save. The
 * sheet works on its own copies, so the workspace sees nothing before that, and cancel needs no
 * undo. A successful save ends with finished, on which the owner closes the sheet; a failed one
 * sets the error and leaves the entries alone.
 */
#include "chatscreen/goal_editor_model.h"

#include <exception>

#include "ui/qt_conversions.h"

namespace corvane::chatscreen {

GoalEditorModel::GoalEditorModel(std::string chatId, std::optional<GoalRowModel::Goal> goal, WorkspacePort& workspace,
                                 TextLookup texts, QObject* parent)
    : QObject(parent), chatId_(std::move(chatId)), goal_(std::move(goal)), workspace_(workspace), texts_(std::move(texts)) {
  // The goal is also kept whole, since the title depends on it and save needs its old criteria and
  // status.
  if (goal_) {
    text_ = goal_->text;
    for (const auto& criterion : goal_->criteria) entries_.push_back(criterion.text);
  }
}

QString GoalEditorModel::title() const {
  return app::toQString(textFor(texts_, goal_ ? "DESKTOP_PLAN_GOAL.EDIT_GOAL" : "DESKTOP_PLAN_GOAL.NEW_GOAL_TITLE"));
}

QString GoalEditorModel::text() const { return app::toQString(text_); }

void GoalEditorModel::setText(const QString& text) {
  std::string value = app::toStdString(text);
  if (value == text_) return;
  text_ = std::move(value);
  emit changed();
}

QStringList GoalEditorModel::criteria() const {
  QStringList out;
  for (const auto& entry : entries_) out.push_back(app::toQString(entry));
  return out;
}

void GoalEditorModel::addCriterion() {
  // Checked here as well as by the button: with 15 entries the call does nothing.
  if (!canAdd()) return;
  entries_.emplace_back();
  emit criteriaChanged();
  emit changed();
}

void GoalEditorModel::removeCriterion(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
  entries_.erase(entries_.begin() + index);
  // The first signal refreshes the rows, the second canAdd, which turns true again when 15 entries
  // become 14.
  emit criteriaChanged();
  emit changed();
}

void GoalEditorModel::setCriterion(int index, const QString& text) {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
  std::string value = app::toStdString(text);
  if (entries_[static_cast<std::size_t>(index)] == value) return;
  entries_[static_cast<std::size_t>(index)] = std::move(value);
  // Only changed is emitted, as criteriaChanged would make the view read the whole list again
  // during typing.
  emit changed();
}

QString GoalEditorModel::label(const QString& key) const { return app::toQString(textFor(texts_, app::toStdString(key))); }

void GoalEditorModel::save() {
  if (!canSave()) return;
  // The old criteria go in beside the typed ones because entries_ holds bare texts, without the
  // met flags. A new goal passes an empty list.
  const auto criteria = editedGoalCriteria(goal_ ? goal_->criteria : std::vector<GoalCriterion>{}, entries_);
  // A paused goal stays paused; otherwise the store decides from the
  // criteria.
  const std::optional<GoalStatus> requested =
      goal_ && goal_->status == GoalStatus::paused ? std::optional(GoalStatus::paused) : std::nullopt;
  try {
    workspace_.storeGoal(chatId_, text_, criteria, requested);
  } catch (const std::exception& error) {
    // The store's refusals and its database failures alike: the message
    // stays on screen and the entries stay as typed.
    const QString message = QString::fromUtf8(error.what());
    // The same refusal twice in a row signals once.
    if (message != error_) {
      error_ = message;
      emit errorChanged();
    }
    return;
  }
  // Stays the last step: the owner lets go of this object in response.
  emit finished();
}

}  // namespace corvane::chatscreen
