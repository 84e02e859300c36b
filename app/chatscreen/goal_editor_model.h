#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "chatscreen/goal_row_model.h"
#include "chatscreen/texts.h"
#include "chatscreen/workspace_port.h"

namespace corvane::chatscreen {

// The sheet in which the user writes or changes the chat's goal. Save hands
// the entries to the store; a refusal stays on screen and the sheet stays
// open with everything as typed.
class GoalEditorModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the goal row")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
  // Notifies when a criterion is added or removed, not while one is typed
  // in: its field stays (and keeps the focus) as the user types.
  Q_PROPERTY(QStringList criteria READ criteria NOTIFY criteriaChanged)
  Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)

 public:
  // The store's own limit of criteria.
  static constexpr int kCriterionLimit = 15;

  GoalEditorModel(std::string chatId, std::optional<GoalRowModel::Goal> goal, WorkspacePort& workspace,
                  TextLookup texts, QObject* parent = nullptr);

  QString title() const;
  QString text() const;
  void setText(const QString& text);
  QStringList criteria() const;
  bool canAdd() const { return entries_.size() < static_cast<std::size_t>(kCriterionLimit); }
  bool canSave() const { return goalTextSavable(text_); }
  QString error() const { return error_; }

  Q_INVOKABLE void addCriterion();
  Q_INVOKABLE void removeCriterion(int index);
  Q_INVOKABLE void setCriterion(int index, const QString& text);
  Q_INVOKABLE QString label(const QString& key) const;
  // Stores the goal and closes the sheet, or keeps it open with the error.
  Q_INVOKABLE void save();
  Q_INVOKABLE void cancel() { Q_EMIT finished(); }

 Q_SIGNALS:
  void changed();
  void criteriaChanged();
  void errorChanged();
  void finished();

 private:
  std::string chatId_;
  std::optional<GoalRowModel::Goal> goal_;
  WorkspacePort& workspace_;
  TextLookup texts_;
  std::string text_;
  std::vector<std::string> entries_;
  QString error_;
};

}  // namespace corvane::chatscreen
