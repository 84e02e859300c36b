#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "chatscreen/page_rules.h"
#include "chatscreen/texts.h"

namespace corvane::chatscreen {

class GoalEditorModel;
class WorkspacePort;

// The chat's goal as the goal row shows it: the status symbol, the text,
// the count of met criteria ("1/3") and, expanded, the criteria and the
// reason the agent gave for being blocked. Without a goal the row shows
// nothing.
class GoalRowModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the chat page")
  Q_PROPERTY(bool hasGoal READ hasGoal NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
  Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
  Q_PROPERTY(bool achieved READ achieved NOTIFY changed)
  Q_PROPERTY(QVariantList criteria READ criteria NOTIFY changed)
  Q_PROPERTY(QString blockedReason READ blockedReason NOTIFY changed)
  Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)
  Q_PROPERTY(bool hasMenu READ hasMenu NOTIFY changed)
  Q_PROPERTY(bool canPause READ canPause NOTIFY changed)
  Q_PROPERTY(bool canResume READ canResume NOTIFY changed)
  Q_PROPERTY(QObject* editor READ editor NOTIFY editorChanged)

 public:
  struct Goal {
    std::string text;
    std::vector<GoalCriterion> criteria;
    GoalStatus status = GoalStatus::active;
    std::optional<std::string> blockedReason = std::nullopt;
    friend bool operator==(const Goal&, const Goal&) = default;
  };

  explicit GoalRowModel(QObject* parent = nullptr);
  ~GoalRowModel() override;

  // The menu (pause, resume, edit, clear) acts on the chat through the
  // workspace; a row without it shows no menu.
  void attach(std::string chatId, WorkspacePort& workspace, TextLookup texts);

  void setGoal(std::optional<Goal> goal);
  bool hasGoal() const { return goal_.has_value(); }
  QString text() const;
  QString progressText() const;
  QString symbol() const;
  bool achieved() const { return goal_ && goal_->status == GoalStatus::achieved; }
  QVariantList criteria() const;
  // Empty when the agent gave none.
  QString blockedReason() const;
  bool expanded() const { return expanded_; }
  void setExpanded(bool expanded);

  bool hasMenu() const { return workspace_ != nullptr && goal_.has_value(); }
  bool canPause() const { return hasMenu() && goal_->status == GoalStatus::active; }
  bool canResume() const { return hasMenu() && goal_->status == GoalStatus::paused; }
  QObject* editor() const;
  Q_INVOKABLE void pause();
  Q_INVOKABLE void resume();
  Q_INVOKABLE void clear();
  // Opens the goal editor on the goal as the row last read it.
  Q_INVOKABLE void edit();
  Q_INVOKABLE QString label(const QString& key) const;

 Q_SIGNALS:
  void changed();
  void expandedChanged();
  void editorChanged();

 private:
  void closeEditor();

  std::optional<Goal> goal_;
  bool expanded_ = false;
  std::string chatId_;
  WorkspacePort* workspace_ = nullptr;
  TextLookup texts_;
  std::unique_ptr<GoalEditorModel, void (*)(GoalEditorModel*)> editor_;
};

}  // namespace corvane::chatscreen
