#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <string>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "workflows/graph/intake_form.h"

namespace corvane::workflows {

// The intake form designer's state while its sheet is open: the working
// copy (an IntakeForm), the JSON editor's text and message, and which of
// the two views shows. Made by `editor.intakeDesigner(formText)`; its Save
// hands the whole copy back as JSON text, Cancel drops it.
//
// `rows` changes only when the list's shape changes (a question added,
// moved, removed or retyped, JSON applied), so the fields a user types in
// are not rebuilt under the cursor; typing writes into the copy at once.
class WorkflowIntakeDesigner final : public QObject {
  Q_OBJECT
  // [{title, name, type, typeLabel, required, choices, showsChoices}]
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  // [{value, label}] of the six offered types.
  Q_PROPERTY(QVariantList typeOptions READ typeOptions CONSTANT)
  Q_PROPERTY(bool showsJson READ showsJson NOTIFY viewChanged)
  Q_PROPERTY(QString json READ json WRITE setJson NOTIFY viewChanged)
  Q_PROPERTY(QString jsonError READ jsonError NOTIFY viewChanged)

 public:
  using Texts = std::function<QString(const QString& key, const QVariantMap& params)>;

  // `form` is the stored form's JSON text, or empty for a new form.
  WorkflowIntakeDesigner(const QString& form, std::string language, Texts texts, QObject* parent = nullptr);

  const IntakeForm& form() const noexcept { return form_; }
  QVariantList rows() const;
  QVariantList typeOptions() const;
  bool showsJson() const noexcept { return showsJson_; }
  QString json() const { return json_; }
  void setJson(const QString& text);
  QString jsonError() const { return jsonError_; }

  Q_INVOKABLE void setText(int index, const QString& key, const QString& value);
  Q_INVOKABLE void setType(int index, const QString& type);
  Q_INVOKABLE void setRequired(int index, bool on);
  // Typing in a choices field matches its pieces with the choices as they
  // were before the first keystroke, until `endChoices` (the field lost
  // focus) or a change of the list's shape.
  Q_INVOKABLE void setChoices(int index, const QString& text);
  Q_INVOKABLE void endChoices() { choicesBefore_.reset(); }
  Q_INVOKABLE void addQuestion();
  Q_INVOKABLE void move(int index, int by);
  Q_INVOKABLE void remove(int index);
  // Switches views; leaving the JSON editor needs text that applies. False
  // when it stays.
  Q_INVOKABLE bool setShowsJson(bool on);
  Q_INVOKABLE bool applyJson();
  // The copy's JSON text to hand back, after applying the JSON editor's
  // text when it shows; empty when that text does not apply.
  Q_INVOKABLE QString save();

 Q_SIGNALS:
  void rowsChanged();
  void viewChanged();

 private:
  void shapeChanged();

  IntakeForm form_;
  Texts texts_;
  // The choices of the question whose choices field is being typed in, as
  // they were before the first keystroke.
  std::optional<std::pair<int, core::JSONValue::Array>> choicesBefore_;
  bool showsJson_ = false;
  QString json_;
  QString jsonError_;
};

}  // namespace corvane::workflows
