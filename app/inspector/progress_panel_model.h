#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <vector>

#include "inspector/progress_rules.h"

namespace corvane::inspector {

// The progress tab: the agent's tasks and activity of the chat's latest
// request, from the live run while it runs, else from the last message.
// The owner hands in each new state with `show`.
class ProgressPanelModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the inspector")
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
  Q_PROPERTY(bool live READ live NOTIFY changed)
  // [{key, title, status, detail, spinning, symbol, tone, filePath, fileTooltip}]
  Q_PROPERTY(QVariantList tasks READ tasks NOTIFY changed)
  Q_PROPERTY(QVariantList activity READ activity NOTIFY changed)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
  Q_PROPERTY(QString tasksTitle READ tasksTitle NOTIFY changed)
  Q_PROPERTY(QString activityTitle READ activityTitle NOTIFY changed)

 public:
  ProgressPanelModel(Texts texts, std::function<void(const QString&)> showFile, QObject* parent = nullptr);

  void show(const std::vector<agent::AgentTodo>& todos, const std::vector<agent::AgentTimelineStep>& steps, bool live);
  const ProgressSections& sections() const { return sections_; }

  bool empty() const { return sections_.empty(); }
  bool live() const { return live_; }
  QVariantList tasks() const;
  QVariantList activity() const;
  QString emptyText() const;
  QString tasksTitle() const;
  QString activityTitle() const;

  // The eye button of a completed step: its file opens in the files tab.
  Q_INVOKABLE void showFile(const QString& path);

 Q_SIGNALS:
  void changed();

 private:
  Texts texts_;
  std::function<void(const QString&)> showFile_;
  ProgressSections sections_;
  bool live_ = false;
  bool shown_ = false;
};

}  // namespace corvane::inspector
