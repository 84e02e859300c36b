/*
 * Opens and closes the editor window and the detail window of the assistants library, one of each
 * at a time, and builds the models behind them. A request looks its item up in the shared
 * AssistantsModel, makes a fresh model from the current services and hands it to showWindow, which
 * loads the QML, ties the model's life to the window and records both in a pair of QPointers.
 * Services and engine must be set first: without services no model is made, and without an engine
 * the model is deleted again. Closing empties the pair, so the next request starts from nothing.
 */
#include "assistants/assistant_editor_hub.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>

#include "assistants/assistant_detail_model.h"
#include "assistants/assistant_editor_model.h"
#include "assistants/assistants_model.h"
#include "assistants/file_library_model.h"
#include "ui/window_model.h"

namespace corvane::assistants {


AssistantEditorHub& AssistantEditorHub::shared() {
  static AssistantEditorHub hub;
  return hub;
}

void AssistantEditorHub::setServices(std::optional<Services> services) {
  // Compared again at the end, so replacing one set of services by another tells QML nothing; only
  // a change between none and some does.
  const bool was = available();
  services_ = std::move(services);
  if (!services_) {
    closeEditor();
    closeDetail();
  }
  if (was != available()) Q_EMIT availableChanged();
}

QObject* AssistantEditorHub::fileLibrary(const QString& kind) {
  if (!services_) return nullptr;
  const auto parsed = fileLibraryKindFromRawValue(kind.toStdString());
  if (!parsed) return nullptr;
  FileLibraryModel::Services services{services_->backend, services_->gateway, services_->context.foundationContext()};
  auto* model = new FileLibraryModel(std::move(services), *parsed);
  // The model has no parent, so without this the QML engine might not count it as its own to
  // delete when the sheet drops it.
  QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
  return model;
}

QObject* AssistantEditorHub::editorObject() const { return editor_.data(); }
QObject* AssistantEditorHub::detailObject() const { return detail_.data(); }

AssistantEditorModel* AssistantEditorHub::makeEditor(std::optional<AssistantItem> item, bool role) {
  if (!services_) return nullptr;
  AssistantEditorModel::Services editor;
  editor.functions = services_->gateway;
  editor.backend = services_->backend;
  editor.context = services_->context;
  editor.brand = services_->brand;
  // Asked once per editor: the open editor keeps the model list and favourite of this moment, even
  // if they change later.
  if (services_->models) editor.models = services_->models();
  if (services_->favouriteModel) editor.favouriteModel = services_->favouriteModel();
  editor.library = qobject_cast<AssistantsModel*>(AssistantsHub::shared().model());
  return new AssistantEditorModel(std::move(editor), std::move(item),
                                  role ? AssistantEditorModel::Kind::role : AssistantEditorModel::Kind::assistant);
}

bool AssistantEditorHub::newAssistant(const QString& kind) {
  if (kind != QLatin1String("assistant") && kind != QLatin1String("role")) return false;
  return openEditor(makeEditor(std::nullopt, kind == QLatin1String("role")));
}

bool AssistantEditorHub::edit(const QString& key) {
  auto* library = qobject_cast<AssistantsModel*>(AssistantsHub::shared().model());
  if (library == nullptr) return false;
  const auto item = library->item(key.toStdString());
  // The library holds other kinds of items too; only these two have an editor.
  if (!item || (item->kind != ItemKind::assistant && item->kind != ItemKind::role)) return false;
  return openEditor(makeEditor(*item, item->kind == ItemKind::role));
}

// Takes over the model. The previous editor closes before the new window is tried, so a window
// that fails to load leaves no editor open.
bool AssistantEditorHub::openEditor(AssistantEditorModel* model) {
  if (model == nullptr) return false;
  closeEditor();  // one editor at a time
  QQuickWindow* window = showWindow(QStringLiteral("AssistantEditorWindow.qml"), model, editorWindow_, editor_);
  if (window == nullptr) return false;
  Q_EMIT windowsChanged();
  return true;
}

// Makes a model without a parent; the caller must give it an owner, as detailFor does with
// setParent and showDetail does through showWindow.
AssistantDetailModel* AssistantEditorHub::newDetail(const QString& key) const {
  auto* library = qobject_cast<AssistantsModel*>(AssistantsHub::shared().model());
  if (!services_ || library == nullptr) return nullptr;
  auto item = library->item(key.toStdString());
  if (!item) return nullptr;
  AssistantDetailModel::Services detail;
  detail.backend = services_->backend;
  detail.context = services_->context;
  if (services_->models) detail.models = services_->models();
  detail.library = library;
  detail.offline = services_->offline;
  detail.openChat = services_->openChat;
  detail.brand = services_->brand;
  return new AssistantDetailModel(std::move(detail), std::move(*item));
}

QObject* AssistantEditorHub::detailFor(const QString& key, QObject* owner) const {
  AssistantDetailModel* model = newDetail(key);
  if (model != nullptr) model->setParent(owner);
  return model;
}

bool AssistantEditorHub::showDetail(const QString& key) {
  auto* model = newDetail(key);
  if (model == nullptr) return false;
  closeDetail();  // one at a time
  QQuickWindow* window = showWindow(QStringLiteral("AssistantDetailWindow.qml"), model, detailWindow_, detail_);
  if (window == nullptr) return false;
  Q_EMIT windowsChanged();
  return true;
}

void AssistantEditorHub::closeEditor() {
  QQuickWindow* window = editorWindow_.data();
  // Emptied before close(), because hiding the window runs the visibleChanged handler of
  // showWindow; that handler then finds another value in the slot and returns, so cleanup and
  // signal happen once.
  editorWindow_.clear();
  editor_.clear();
  if (window != nullptr) {
    window->close();
    window->deleteLater();
  }
  Q_EMIT windowsChanged();
}

void AssistantEditorHub::closeDetail() {
  QQuickWindow* window = detailWindow_.data();
  detailWindow_.clear();
  detail_.clear();
  if (window != nullptr) {
    window->close();
    window->deleteLater();
  }
  Q_EMIT windowsChanged();
}

// Owns the model from the call on: every failing path deletes it, so callers must not touch it
// after a null result.
QQuickWindow* AssistantEditorHub::showWindow(const QString& file, QObject* model, QPointer<QQuickWindow>& slot,
                                             QPointer<QObject>& modelSlot) {
  if (engine_ == nullptr || model == nullptr) {
    delete model;
    return nullptr;
  }
  QQmlComponent component(engine_, QUrl(QStringLiteral("qrc:/Corvane/Assistants/") + file));
  // Read before the new window is created, so that the window cannot be picked as its own parent.
  QWindow* parent = QGuiApplication::focusWindow();
  if (parent == nullptr && !QGuiApplication::topLevelWindows().isEmpty()) parent = QGuiApplication::topLevelWindows().first();
  QObject* made = component.createWithInitialProperties({{"model", QVariant::fromValue(model)}});
  auto* window = qobject_cast<QQuickWindow*>(made);
  if (window == nullptr) {
    for (const auto& e : component.errors()) qWarning("%s", qPrintable(e.toString()));
    // The QML may have made an object that is not a window; deleting null is harmless when it made
    // nothing.
    delete made;
    delete model;
    return nullptr;
  }
  // An editor may still be saving when its window closes, so its busy state and the signal that
  // reports it are passed along; other models go with the window.
  if (auto* editor = qobject_cast<AssistantEditorModel*>(model)) {
    app::deleteAfterWindow(editor, window, &AssistantEditorModel::busy, &AssistantEditorModel::stateChanged);
  } else {
    app::deleteAfterWindow(model, window);
  }
  if (parent != nullptr) window->setTransientParent(parent);
  connect(window, &QQuickWindow::visibleChanged, this, [this, window, &slot, &modelSlot](bool visible) {
    // Showing the window also fires this signal, and a window that has already been replaced must
    // not clear the slots of its successor.
    if (visible || window != slot) return;
    slot.clear();
    modelSlot.clear();
    window->deleteLater();
    Q_EMIT windowsChanged();
  });
  slot = window;
  modelSlot = model;
  window->show();
  return window;
}

}  // namespace corvane::assistants
