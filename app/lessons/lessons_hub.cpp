/*
 * Opens and closes the lesson editor and worksheet windows, at most one of each, and owns the
 * student's lessons model. An open call gets a model from the installed maker, shows it in a QML
 * window built on the registered engine, and then makes the window the model's parent so that both
 * go together. Closing first forgets the pair, then hands the model to a helper that can wait for
 * running work, and closes the window last. The makers and the engine have to be set before a
 * window can open.
 */
#include "lessons/lessons_hub.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include "lessons/lesson_editor_model.h"
#include "lessons/lesson_worksheet_model.h"
#include "lessons/student_lessons_model.h"
#include "ui/window_model.h"

namespace corvane::lessons {


LessonsHub& LessonsHub::shared() {
  static LessonsHub hub;
  return hub;
}

void LessonsHub::setMakers(EditorMaker editor, WorksheetMaker worksheet, ItemLookup lookup) {
  // Read before the makers are replaced, so that the signal goes out when availability flips and
  // not when one set of makers follows another.
  const bool was = available();
  editorMaker_ = std::move(editor);
  worksheetMaker_ = std::move(worksheet);
  lookup_ = std::move(lookup);
  // The editor maker alone decides: without it both windows close, whatever the other two
  // arguments hold.
  if (!editorMaker_) {
    closeEditor();
    closeWorksheet();
  }
  if (was != available()) Q_EMIT availableChanged();
}

void LessonsHub::setStudentLessons(StudentLessonsModel* model) {
  StudentLessonsModel* old = studentLessons_.data();
  // Setting the same model again has to stop here, or the delete below would destroy the model
  // that stays in use.
  if (old == model) return;
  // The new model is stored and announced before the old one is deleted, so bindings move off the
  // old object while it still exists.
  studentLessons_ = model;
  Q_EMIT studentLessonsChanged();
  delete old;  // its listeners and worker end here
}

LessonEditorModel* LessonsHub::editor() const { return editor_.data(); }
LessonWorksheetModel* LessonsHub::worksheet() const { return worksheet_.data(); }
StudentLessonsModel* LessonsHub::studentLessons() const { return studentLessons_.data(); }
QObject* LessonsHub::editorObject() const { return editor_.data(); }
QObject* LessonsHub::worksheetObject() const { return worksheet_.data(); }
QObject* LessonsHub::studentLessonsObject() const { return studentLessons_.data(); }

// Returns null when there is no engine or the file yields no window; the model then still belongs
// to the caller, who deletes it.
QQuickWindow* LessonsHub::show(const char* file, QObject* model, const char* property) {
  if (engine_ == nullptr) return nullptr;
  QQmlComponent component(engine_, QUrl(QStringLiteral("qrc:/Corvane/Lessons/") + QLatin1String(file)));
  // Chosen before the new window exists, which could otherwise turn up in the list as its own
  // parent.
  QWindow* parent = QGuiApplication::focusWindow();
  if (parent == nullptr && !QGuiApplication::topLevelWindows().isEmpty()) parent = QGuiApplication::topLevelWindows().first();
  QObject* made = component.createWithInitialProperties({{QLatin1String(property), QVariant::fromValue(model)}});
  auto* window = qobject_cast<QQuickWindow*>(made);
  if (window == nullptr) {
    for (const auto& e : component.errors()) qWarning("%s", qPrintable(e.toString()));
    delete made;
    return nullptr;
  }
  if (parent != nullptr) window->setTransientParent(parent);
  return window;
}

bool LessonsHub::openEditor(const QString& key) {
  if (!editorMaker_) return false;
  std::optional<assistants::AssistantItem> item;
  // A given key must lead to a lesson; if not, nothing opens and an editor that is already open
  // stays.
  if (!key.isEmpty()) {
    if (lookup_) item = lookup_(key);
    if (!item || item->kind != assistants::ItemKind::lesson) return false;
  }
  closeEditor();  // one editor at a time
  LessonEditorModel* model = editorMaker_(std::move(item), nullptr);
  if (model == nullptr) return false;
  model->open();
  QQuickWindow* window = show("LessonEditorWindow.qml", model, "editor");
  if (window == nullptr) {
    delete model;
    return false;
  }
  // From here the window deletes the model; on the failure paths above it had no parent and was
  // deleted by hand.
  model->setParent(window);
  connect(model, &LessonEditorModel::finished, this, [this, window] {
    if (window == editorWindow_) closeEditor();
  });
  // Hiding counts as closing. closeEditor clears editorWindow_ before it calls close(), so the
  // hide that follows fails this comparison and does not close twice; a late signal of an earlier
  // window fails it too.
  connect(window, &QQuickWindow::visibleChanged, this, [this, window](bool visible) {
    if (!visible && window == editorWindow_) closeEditor();
  });
  editorWindow_ = window;
  editor_ = model;
  window->show();
  Q_EMIT windowsChanged();
  return true;
}

bool LessonsHub::openWorksheet(const QString& key) {
  if (!worksheetMaker_ || !lookup_) return false;
  auto item = lookup_(key);
  if (!item || item->kind != assistants::ItemKind::lesson) return false;
  closeWorksheet();
  LessonWorksheetModel* model = worksheetMaker_(std::move(*item), nullptr);
  if (model == nullptr) return false;
  QQuickWindow* window = show("LessonWorksheetWindow.qml", model, "worksheet");
  if (window == nullptr) {
    delete model;
    return false;
  }
  model->setParent(window);
  connect(window, &QQuickWindow::visibleChanged, this, [this, window](bool visible) {
    if (!visible && window == worksheetWindow_) closeWorksheet();
  });
  worksheetWindow_ = window;
  worksheet_ = model;
  window->show();
  model->load(false);
  Q_EMIT windowsChanged();
  return true;
}

void LessonsHub::closeEditor() {
  QQuickWindow* window = editorWindow_.data();
  LessonEditorModel* model = editor_.data();
  editorWindow_.clear();
  editor_.clear();
  // Null when nothing is open, or when the window was already destroyed and took its child model
  // along.
  if (window == nullptr) return;
  app::deleteAfterWindow(model, window, &LessonEditorModel::isWorking, &LessonEditorModel::stateChanged);
  window->close();
  // Deferred, because this can run inside a signal of this very window or of its model.
  window->deleteLater();
  Q_EMIT windowsChanged();
}

void LessonsHub::closeWorksheet() {
  QQuickWindow* window = worksheetWindow_.data();
  LessonWorksheetModel* model = worksheet_.data();
  worksheetWindow_.clear();
  worksheet_.clear();
  if (window == nullptr) return;
  app::deleteAfterWindow(model, window, &LessonWorksheetModel::isWorking, &LessonWorksheetModel::stateChanged);
  window->close();
  window->deleteLater();
  Q_EMIT windowsChanged();
}

}  // namespace corvane::lessons
