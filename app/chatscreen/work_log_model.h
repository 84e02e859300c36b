#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "chatscreen/work_log.h"

namespace corvane::chatscreen {

// The work log under an agent message: every note while the run goes, then
// one folded line that opens on demand.
class WorkLogModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the message view")
  Q_PROPERTY(bool folded READ folded NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)

 public:
  explicit WorkLogModel(TextLookup texts, QObject* parent = nullptr) : QObject(parent), texts_(std::move(texts)) {}

  void setNotes(const std::vector<WorkNote>& notes, bool running);
  bool folded() const { return log_.folded; }
  QString title() const;
  // [{id, label, symbol}]
  QVariantList rows() const;
  bool expanded() const { return expanded_; }
  void setExpanded(bool expanded);

 Q_SIGNALS:
  void changed();
  void expandedChanged();

 private:
  TextLookup texts_;
  WorkLog log_;
  bool expanded_ = false;
};

}  // namespace corvane::chatscreen
