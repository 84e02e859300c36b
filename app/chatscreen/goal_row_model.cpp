/*
 * Presents the chat's goal as a row with a menu and owns the goal editor while it is open. The
 * goal comes in through setGoal, and the texts, symbol and criteria are derived from it at each
 * read. Pause, resume and clear only ask the workspace and leave goal_ alone, so the row changes
 * when the new goal is set. The chat id, workspace and texts they use come from attach.
 */
#include "chatscreen/goal_row_model.h"

#include <QVariantMap>

#include "chatmodel/notifying_property.h"
#include "chatscreen/goal_editor_model.h"
#include "chatscreen/workspace_port.h"
#include "ui/qt_conversions.h"

namespace corvane::chatscreen {

namespace {
// The editor may be closing from inside its own signal: let it finish first.
void deleteLaterEditor(GoalEditorModel* editor) {
  if (editor) editor->deleteLater();
}
}  // namespace

GoalRowModel::GoalRowModel(QObject* parent) : QObject(parent), editor_(nullptr, &deleteLaterEditor) {}

GoalRowModel::~GoalRowModel() = default;

void GoalRowModel::attach(std::string chatId, WorkspacePort& workspace, TextLookup texts) {
  chatId_ = std::move(chatId);
  workspace_ = &workspace;
  texts_ = std::move(texts);
  emit changed();
}

QObject* GoalRowModel::editor() const { return editor_.get(); }

void GoalRowModel::pause() {
  // The condition is tested again at the call, so a menu entry that is out of date does nothing.
  if (canPause()) workspace_->setGoalStatus(GoalStatus::paused, chatId_);
}

void GoalRowModel::resume() {
  if (canResume()) workspace_->setGoalStatus(GoalStatus::active, chatId_);
}

void GoalRowModel::clear() {
  if (hasMenu()) workspace_->clearGoal(chatId_);
}

void GoalRowModel::edit() {
  // One editor at a time: a second call keeps the open one and what was typed in it.
  if (!hasMenu() || editor_) return;
  // The editor gets no parent, so editor_ is its only owner. It takes a copy of the goal, and a
  // later setGoal does not change the open sheet.
  editor_.reset(new GoalEditorModel(chatId_, goal_, *workspace_, texts_));
  connect(editor_.get(), &GoalEditorModel::finished, this, &GoalRowModel::closeEditor);
  emit editorChanged();
}

void GoalRowModel::closeEditor() {
  if (!editor_) return;
  // This runs inside the editor's own finished signal. The pointer is empty at once, so editor()
  // already gives null when editorChanged goes out, while the object itself lives on until the
  // event loop deletes it.
  editor_.reset();
  emit editorChanged();
}

QString GoalRowModel::label(const QString& key) const { return app::toQString(textFor(texts_, app::toStdString(key))); }

void GoalRowModel::setGoal(std::optional<Goal> goal) {
  // Setting an equal goal again signals nothing. An open editor and the expanded state are left as
  // they are.
  if (chatmodel::assignIfChanged(goal_, std::move(goal))) emit changed();
}

QString GoalRowModel::text() const { return goal_ ? app::toQString(goal_->text) : QString(); }

QString GoalRowModel::progressText() const { return goal_ ? app::toQString(goalProgressText(goal_->criteria)) : QString(); }

QString GoalRowModel::symbol() const { return goal_ ? app::toQString(goalStatusSymbol(goal_->status)) : QString(); }

QVariantList GoalRowModel::criteria() const {
  QVariantList out;
  if (!goal_) return out;
  for (const auto& criterion : goal_->criteria) {
    out.push_back(QVariantMap{{"text", app::toQString(criterion.text)}, {"met", criterion.met}});
  }
  return out;
}

QString GoalRowModel::blockedReason() const {
  // Empty both without a goal and for a goal without a reason, so the view needs only one test.
  return goal_ && goal_->blockedReason ? app::toQString(*goal_->blockedReason) : QString();
}

void GoalRowModel::setExpanded(bool expanded) {
  if (chatmodel::assignIfChanged(expanded_, expanded)) emit expandedChanged();
}

}  // namespace corvane::chatscreen
