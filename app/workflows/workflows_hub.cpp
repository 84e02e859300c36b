/*
 * Opens, replaces and closes the single workflow editor window. newWorkflow and openEditor both go
 * through show, which asks the maker for a model, builds the QML window around it and makes the
 * model a child of that window. window_ and editor_ are set and cleared together, with
 * editorChanged sent afterwards. An editor closes either through closeEditor or through its
 * window's own visibleChanged, and both hand the model to letFinish before the window is deleted.
 */
#include "workflows/workflows_hub.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include "workflows/graph/workflow_graph.h"
#include "workflows/workflow_editor_model.h"
#include "workflows/workflow_preset_catalogue.h"

namespace corvane::workflows {

WorkflowsHub& WorkflowsHub::shared() {
  static WorkflowsHub hub;
  return hub;
}

// An empty maker also closes the open editor. Swapping one maker for another leaves the editor
// open and sends no availableChanged, since available() is true before and after.
void WorkflowsHub::setMaker(Maker maker) {
  const bool was = available();
  maker_ = std::move(maker);
  if (!maker_) closeEditor();
  if (was != available()) Q_EMIT availableChanged();
}

QObject* WorkflowsHub::editorObject() const { return editor_.data(); }
WorkflowEditorModel* WorkflowsHub::editor() const { return editor_.data(); }

QVariantList WorkflowsHub::presets() const {
  const TextLookup texts = applicationTexts();
  QVariantList out;
  for (const WorkflowPreset& preset : presetsInCurrentEdition())
    out.push_back(QVariantMap{{"id", QString::fromStdString(preset.id)},
                              {"label", QString::fromStdString(texts(preset.labelKey, {}))},
                              {"description", preset.descriptionKey.empty()
                                                  ? QString()
                                                  : QString::fromStdString(texts(preset.descriptionKey, {}))}});
  return out;
}

// The preset id is dropped unless `start` is "preset", so a blank or AI start cannot carry one
// along.
bool WorkflowsHub::newWorkflow(const QString& start, const QString& presetId) {
  return show(std::nullopt, start, start == QLatin1String("preset") ? presetId : QString());
}

bool WorkflowsHub::openEditor(const QString& recordId, const QString& start) {
  if (recordId.isEmpty()) return false;
  return show(recordId.toStdString(), start, {});
}

// A save, publish or AI request still running when its window closes ends
// on its own: the model stays until it is no longer busy.
void WorkflowsHub::letFinish(WorkflowEditorModel* model) {
  if (model == nullptr) return;
  if (!model->isBusy()) return;  // goes with its window
  model->setParent(nullptr);
  connect(model, &WorkflowEditorModel::stateChanged, model, [model] {
    if (!model->isBusy()) model->deleteLater();
  });
}

void WorkflowsHub::closeEditor() {
  QQuickWindow* window = window_.data();
  WorkflowEditorModel* model = editor_.data();
  // Cleared before close(): hiding the window fires the visibleChanged handler set in show, which
  // compares its window with window_ and now returns at once, so the clean-up does not run twice.
  window_.clear();
  editor_.clear();
  if (window != nullptr) {
    letFinish(model);
    window->close();
    window->deleteLater();
  }
  Q_EMIT editorChanged();
}

// True only when a new window was made; bringing the open one forward returns false as well.
bool WorkflowsHub::show(std::optional<std::string> recordId, const QString& start, const QString& presetId) {
  if (!maker_ || engine_ == nullptr) return false;
  // One editor at a time: one with unsaved edits or a write under way is
  // brought forward instead of being replaced; closing it asks first.
  if (QQuickWindow* open = window_.data(); open != nullptr && editor_ != nullptr &&
                                           (editor_->hasUnsavedChanges() || editor_->isBusy())) {
    open->raise();
    open->requestActivate();
    return false;
  }
  closeEditor();
  QQmlComponent component(engine_, QUrl(QStringLiteral("qrc:/Corvane/Workflows/WorkflowEditorWindow.qml")));
  // Made without a parent, so until setParent below nothing else owns the model and the failure
  // branch has to delete it.
  auto* model = maker_(std::move(recordId), nullptr);
  if (model == nullptr) return false;
  QWindow* parent = QGuiApplication::focusWindow();
  if (parent == nullptr && !QGuiApplication::topLevelWindows().isEmpty()) parent = QGuiApplication::topLevelWindows().first();
  QObject* made = component.createWithInitialProperties(
      {{"editor", QVariant::fromValue(static_cast<QObject*>(model))}, {"start", start}, {"presetId", presetId}});
  auto* window = qobject_cast<QQuickWindow*>(made);
  if (window == nullptr) {
    for (const auto& e : component.errors()) qWarning("%s", qPrintable(e.toString()));
    // The root object can exist without being a QQuickWindow. It is deleted before the model that
    // its `editor` property points to.
    delete made;
    delete model;
    return false;
  }
  // The model lives exactly as long as its window.
  model->setParent(window);
  if (parent != nullptr) window->setTransientParent(parent);
  connect(window, &QQuickWindow::visibleChanged, this, [this, window, model](bool visible) {
    if (visible || window != window_) return;
    window_.clear();
    editor_.clear();
    letFinish(model);
    window->deleteLater();
    Q_EMIT editorChanged();
  });
  window_ = window;
  editor_ = model;
  window->show();
  Q_EMIT editorChanged();
  return true;
}

}  // namespace corvane::workflows
