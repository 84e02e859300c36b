#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QQmlEngine>
#include <QPointer>
#include <QString>
#include <QQuickWindow>
#include <QVariantList>

class QQmlEngine;

namespace corvane::workflows {

class WorkflowEditorModel;

// Where the workflow editor opens from: the QML singleton `Workflows`
// (Corvane.Workflows). The assistant library calls `presets()` for its
// create menu and `newWorkflow(start, presetId)` or `openEditor(recordId,
// start)` to show the editor window; the window's model lives as long as
// the window. Without a signed-in window (no maker) nothing opens.
class WorkflowsHub final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* editor READ editorObject NOTIFY editorChanged)
  Q_PROPERTY(bool available READ available NOTIFY availableChanged)

 public:
  // Makes the model of one editor window: a stored workflow's record id,
  // or none for a new one.
  using Maker = std::function<WorkflowEditorModel*(std::optional<std::string> recordId, QObject* parent)>;

  static WorkflowsHub& shared();

  void setMaker(Maker maker);
  void setEngine(QQmlEngine* engine) { engine_ = engine; }
  bool available() const { return static_cast<bool>(maker_); }
  QObject* editorObject() const;
  WorkflowEditorModel* editor() const;
  QQuickWindow* editorWindow() const { return window_.data(); }

  // The presets the running edition offers: [{id, label, description}].
  Q_INVOKABLE QVariantList presets() const;
  // A new workflow; `start` is "preset" (with `presetId`), "blank" or "ai".
  Q_INVOKABLE bool newWorkflow(const QString& start, const QString& presetId = {});
  // The stored workflow of that record id.
  Q_INVOKABLE bool openEditor(const QString& recordId, const QString& start = QStringLiteral("blank"));
  Q_INVOKABLE void closeEditor();

 Q_SIGNALS:
  void editorChanged();
  void availableChanged();

 private:
  bool show(std::optional<std::string> recordId, const QString& start, const QString& presetId);
  void letFinish(WorkflowEditorModel* model);

  Maker maker_;
  QPointer<QQmlEngine> engine_;
  QPointer<QQuickWindow> window_;
  QPointer<WorkflowEditorModel> editor_;
};

}  // namespace corvane::workflows
