/*
 * Holds the latest work log for QML and converts it to Qt types on reading, signalling only when
 * an assignment reports a change.
 */
#include "chatscreen/work_log_model.h"

#include <QVariantMap>

#include "chatmodel/notifying_property.h"
#include "ui/qt_conversions.h"

namespace corvane::chatscreen {

void WorkLogModel::setNotes(const std::vector<WorkNote>& notes, bool running) {
  // Texts are looked up here, not in title(). The expanded flag is left alone, so new notes do not
  // close an opened log.
  if (chatmodel::assignIfChanged(log_, workLog(notes, running, texts_))) emit changed();
}

QString WorkLogModel::title() const { return app::toQString(log_.title); }

QVariantList WorkLogModel::rows() const {
  QVariantList out;
  for (const auto& row : log_.rows) {
    out.push_back(QVariantMap{
        {"id", app::toQString(row.id)}, {"label", app::toQString(row.label)}, {"symbol", app::toQString(row.symbol)}});
  }
  return out;
}

void WorkLogModel::setExpanded(bool expanded) {
  if (chatmodel::assignIfChanged(expanded_, expanded)) emit expandedChanged();
}

}  // namespace corvane::chatscreen
