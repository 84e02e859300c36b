#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>

#include "assistants/library_items.h"

namespace corvane::lessons {

class LessonEditorModel;
class LessonWorksheetModel;
class StudentLessonsModel;

// Where the lesson windows open from: the QML singleton `Lessons`
// (Corvane.Lessons). The assistant library calls `openEditor(key)` (an
// empty key for a new lesson) and `openWorksheet(key)` with a library
// item's selection key; the sidebar shows `studentLessons`. Each window's
// model lives as long as its window (a save still running when it closes
// ends first). Without a signed-in window (no makers) nothing opens.
class LessonsHub final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool available READ available NOTIFY availableChanged)
  Q_PROPERTY(QObject* editor READ editorObject NOTIFY windowsChanged)
  Q_PROPERTY(QObject* worksheet READ worksheetObject NOTIFY windowsChanged)
  Q_PROPERTY(QObject* studentLessons READ studentLessonsObject NOTIFY studentLessonsChanged)

 public:
  using EditorMaker = std::function<LessonEditorModel*(std::optional<assistants::AssistantItem> item, QObject* parent)>;
  using WorksheetMaker = std::function<LessonWorksheetModel*(assistants::AssistantItem item, QObject* parent)>;
  // The library item of a selection key; none when the library lacks it.
  using ItemLookup = std::function<std::optional<assistants::AssistantItem>(const QString& key)>;

  static LessonsHub& shared();

  void setMakers(EditorMaker editor, WorksheetMaker worksheet, ItemLookup lookup);
  void setEngine(QQmlEngine* engine) { engine_ = engine; }
  // The signed-in student's lessons (null for others and while signed out).
  void setStudentLessons(StudentLessonsModel* model);

  bool available() const { return static_cast<bool>(editorMaker_); }
  QObject* editorObject() const;
  QObject* worksheetObject() const;
  QObject* studentLessonsObject() const;
  LessonEditorModel* editor() const;
  LessonWorksheetModel* worksheet() const;
  StudentLessonsModel* studentLessons() const;
  QQuickWindow* editorWindow() const { return editorWindow_.data(); }
  QQuickWindow* worksheetWindow() const { return worksheetWindow_.data(); }

  Q_INVOKABLE bool openEditor(const QString& key);
  Q_INVOKABLE bool openWorksheet(const QString& key);
  Q_INVOKABLE void closeEditor();
  Q_INVOKABLE void closeWorksheet();

 Q_SIGNALS:
  void availableChanged();
  void windowsChanged();
  void studentLessonsChanged();

 private:
  QQuickWindow* show(const char* file, QObject* model, const char* property);

  EditorMaker editorMaker_;
  WorksheetMaker worksheetMaker_;
  ItemLookup lookup_;
  QPointer<QQmlEngine> engine_;
  QPointer<QQuickWindow> editorWindow_;
  QPointer<LessonEditorModel> editor_;
  QPointer<QQuickWindow> worksheetWindow_;
  QPointer<LessonWorksheetModel> worksheet_;
  QPointer<StudentLessonsModel> studentLessons_;
};

}  // namespace corvane::lessons
