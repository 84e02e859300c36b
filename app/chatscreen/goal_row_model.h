#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "chatscreen/page_rules.h"

namespace corvane::chatscreen {

// The chat's goal as the goal row shows it: the status symbol, the text,
// the count of met criteria ("1/3") and, expanded, the criteria. Without a
// goal the row shows nothing.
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
  Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)

 public:
  struct Goal {
    std::string text;
    std::vector<GoalCriterion> criteria;
    GoalStatus status = GoalStatus::active;
    friend bool operator==(const Goal&, const Goal&) = default;
  };

  explicit GoalRowModel(QObject* parent = nullptr) : QObject(parent) {}

  void setGoal(std::optional<Goal> goal);
  bool hasGoal() const { return goal_.has_value(); }
  QString text() const;
  QString progressText() const;
  QString symbol() const;
  bool achieved() const { return goal_ && goal_->status == GoalStatus::achieved; }
  QVariantList criteria() const;
  bool expanded() const { return expanded_; }
  void setExpanded(bool expanded);

 signals:
  void changed();
  void expandedChanged();

 private:
  std::optional<Goal> goal_;
  bool expanded_ = false;
};

}  // namespace corvane::chatscreen
