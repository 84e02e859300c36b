/*
 * Holds the latest progress rows for QML and signals only when they differ. Each show call has
 * progressSections build finished rows from the agent's data, compares them with the held ones and
 * replaces them on a change. The list properties are converted from those rows at each read, and a
 * click on a row's file goes out through the callback given at construction.
 */
#include "inspector/progress_panel_model.h"

#include <QVariantMap>

#include "ui/qt_conversions.h"

namespace corvane::inspector {

namespace {

// The map keys are the names QML delegates read, so a renamed key must change there too.
QVariantList rowList(const std::vector<ProgressRow>& rows) {
  QVariantList out;
  for (const auto& row : rows) {
    out.push_back(QVariantMap{{"key", app::toQString(row.key)},
                              {"title", app::toQString(row.title)},
                              {"status", app::toQString(row.status)},
                              {"detail", app::toQString(row.detail)},
                              {"spinning", row.spinning},
                              {"symbol", app::toQString(row.symbol)},
                              {"tone", app::toQString(row.tone)},
                              {"filePath", app::toQString(row.filePath)},
                              {"fileTooltip", app::toQString(row.fileTooltip)}});
  }
  return out;
}

}  // namespace

ProgressPanelModel::ProgressPanelModel(Texts texts, std::function<void(const QString&)> showFile, QObject* parent)
    : QObject(parent), texts_(std::move(texts)), showFile_(std::move(showFile)) {}

void ProgressPanelModel::show(const std::vector<agent::AgentTodo>& todos,
                              const std::vector<agent::AgentTimelineStep>& steps, bool live) {
  ProgressSections sections = progressSections(todos, steps, live, texts_);
  // The texts are already in the rows, so a new language counts as a change at the next call.
  // shown_ lets the first call through even when it equals the initial state: no rows, not live.
  if (shown_ && sections == sections_ && live == live_) return;
  shown_ = true;
  sections_ = std::move(sections);
  live_ = live;
  Q_EMIT changed();
}

QVariantList ProgressPanelModel::tasks() const { return rowList(sections_.tasks); }
QVariantList ProgressPanelModel::activity() const { return rowList(sections_.activity); }

QString ProgressPanelModel::emptyText() const {
  return app::toQString(texts_ ? texts_("AGENT_PROGRESS.EMPTY") : "AGENT_PROGRESS.EMPTY");
}
QString ProgressPanelModel::tasksTitle() const {
  return app::toQString(texts_ ? texts_("AGENT_PROGRESS.TASKS") : "AGENT_PROGRESS.TASKS");
}
QString ProgressPanelModel::activityTitle() const {
  return app::toQString(texts_ ? texts_("AGENT_PROGRESS.ACTIVITY") : "AGENT_PROGRESS.ACTIVITY");
}

void ProgressPanelModel::showFile(const QString& path) {
  // Rows without a file carry an empty path, which must not reach the callback.
  if (!path.isEmpty() && showFile_) showFile_(path);
}

}  // namespace corvane::inspector
