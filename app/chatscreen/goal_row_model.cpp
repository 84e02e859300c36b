#include "chatscreen/goal_row_model.h"

#include <QVariantMap>

#include "chatmodel/notifying_property.h"
#include "ui/qt_conversions.h"

namespace corvane::chatscreen {

void GoalRowModel::setGoal(std::optional<Goal> goal) {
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

void GoalRowModel::setExpanded(bool expanded) {
  if (chatmodel::assignIfChanged(expanded_, expanded)) emit expandedChanged();
}

}  // namespace corvane::chatscreen
