/*
 * Edits an intake form in two views of one working copy: a list of questions and a JSON text.
 * Field edits go straight into the copy, while JSON text stays apart until it is applied, which
 * happens on leaving the JSON view and on saving from it. Changes to the list's shape, and a
 * successful apply, pass through `shapeChanged`, which has the rows read again.
 */
#include "ui/qt_conversions.h"
#include "workflows/workflow_intake_designer.h"

#include <utility>

namespace corvane::workflows {

namespace {

// Blank text, text that does not parse and JSON that is not an object all give no form. For
// example, "[1]" parses, but it is an array, so the designer starts as it would for empty text.
std::optional<core::JSONObject> formOf(const QString& text) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  const auto parsed = core::JSONValue::tryParse(text.toStdString());
  if (!parsed || !parsed->isObject()) return std::nullopt;
  return *parsed->objectValue();
}

// Every negative index becomes the largest size_t, so -1 and -5 both name the same position, far
// past the end of any list.
std::size_t at(int index) { return index < 0 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(index); }

}  // namespace

WorkflowIntakeDesigner::WorkflowIntakeDesigner(const QString& form, std::string language, Texts texts, QObject* parent)
    : QObject(parent), form_(formOf(form), std::move(language)), texts_(std::move(texts)) {}

QVariantList WorkflowIntakeDesigner::typeOptions() const {
  QVariantList out;
  for (std::string_view type : IntakeForm::kTypes) {
    const QString value = QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()));
    const std::string_view key = IntakeForm::typeLabelKey(type);
    out.push_back(QVariantMap{
        {"value", value}, {"label", texts_(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())), {})}});
  }
  return out;
}

QVariantList WorkflowIntakeDesigner::rows() const {
  QVariantList out;
  for (std::size_t i = 0; i < form_.count(); ++i) {
    const std::string type = form_.text(i, "type");
    const std::string_view key = IntakeForm::typeLabelKey(type);
    out.push_back(QVariantMap{
        {"title", app::toQString(form_.text(i, "title"))},
        {"name", app::toQString(form_.text(i, "name"))},
        {"type", app::toQString(type)},
        {"typeLabel", key.empty() ? app::toQString(type) : texts_(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())), {})},
        {"required", form_.isRequired(i)},
        {"choices", app::toQString(form_.choicesText(i))},
        {"showsChoices", form_.showsChoices(i)},
    });
  }
  return out;
}

void WorkflowIntakeDesigner::setJson(const QString& text) {
  if (text == json_) return;
  json_ = text;
  Q_EMIT viewChanged();
}

// Emits nothing, so the field being typed in is not rebuilt. A type written here leaves the rows
// as they were read; `setType` is the route that refreshes the label and the choices field.
void WorkflowIntakeDesigner::setText(int index, const QString& key, const QString& value) {
  if (key != QLatin1String("title") && key != QLatin1String("name") && key != QLatin1String("type")) return;
  form_.setText(value.toStdString(), at(index), key.toStdString());
}

void WorkflowIntakeDesigner::setType(int index, const QString& type) {
  if (form_.text(at(index), "type") == type.toStdString()) return;
  form_.setText(type.toStdString(), at(index), "type");
  shapeChanged();
}

void WorkflowIntakeDesigner::setRequired(int index, bool on) { form_.setRequired(on, at(index)); }

void WorkflowIntakeDesigner::setChoices(int index, const QString& text) {
  // The snapshot must be taken before the form changes. Typing on in question 2 keeps its first
  // snapshot; a keystroke in question 3 replaces it with that question's choices.
  if (!choicesBefore_ || choicesBefore_->first != index) choicesBefore_.emplace(index, form_.choices(at(index)));
  form_.setChoices(text.toStdString(), at(index), choicesBefore_->second);
}

// The snapshot is keyed by index, and after a move or removal the same index can mean another
// question, so it is dropped before the rows are read again.
void WorkflowIntakeDesigner::shapeChanged() {
  choicesBefore_.reset();
  Q_EMIT rowsChanged();
}

void WorkflowIntakeDesigner::addQuestion() {
  form_.addQuestion();
  shapeChanged();
}

void WorkflowIntakeDesigner::move(int index, int by) {
  form_.move(at(index), by);
  shapeChanged();
}

void WorkflowIntakeDesigner::remove(int index) {
  form_.remove(at(index));
  shapeChanged();
}

// On failure the typed text stays as it is and only the message changes; no rows are re-read.
bool WorkflowIntakeDesigner::applyJson() {
  if (const auto error = form_.applyJson(json_.toStdString())) {
    jsonError_ = texts_(QStringLiteral("SHARED.WORKFLOW.JSON_INVALID"), {{"error", app::toQString(*error)}});
    Q_EMIT viewChanged();
    return false;
  }
  jsonError_.clear();
  Q_EMIT viewChanged();
  shapeChanged();
  return true;
}

bool WorkflowIntakeDesigner::setShowsJson(bool on) {
  if (on == showsJson_) return true;
  if (on) {
    json_ = app::toQString(form_.jsonText());
    jsonError_.clear();
    showsJson_ = true;
    Q_EMIT viewChanged();
    return true;
  }
  // The flag falls only after the text applied. `applyJson` signals while the flag is still true,
  // so the switch needs a signal of its own.
  if (!applyJson()) return false;
  showsJson_ = false;
  Q_EMIT viewChanged();
  return true;
}

QString WorkflowIntakeDesigner::save() {
  if (showsJson_ && !applyJson()) return {};
  return app::toQString(core::JSONValue(form_.survey()).jsonString());
}

}  // namespace corvane::workflows
