/*
 * Connects a plan to its card and its editor sheet in the view. The card keeps the plan and
 * creates an editor on demand, which works on its own draft and never writes back to the card.
 * Carrying out either version goes through the workspace with the chat's id. The editor ends by
 * emitting finished, which the card answers by releasing it.
 */
#include "chatscreen/plan_card_model.h"

#include <QVariantMap>

#include "ui/qt_conversions.h"

namespace corvane::chatscreen {

PlanEditorModel::PlanEditorModel(const agent::AgentPlan& plan, std::string chatId, WorkspacePort& workspace,
                                 TextLookup texts, QObject* parent)
    : QObject(parent), draft_(planDraft(plan)), chatId_(std::move(chatId)), workspace_(workspace), texts_(std::move(texts)) {}

QString PlanEditorModel::goal() const { return app::toQString(draft_.goal); }

void PlanEditorModel::setGoal(const QString& goal) {
  std::string value = app::toStdString(goal);
  // An unchanged value returns without a signal, so a text field that writes back what it has just
  // read starts no update loop.
  if (value == draft_.goal) return;
  draft_.goal = std::move(value);
  emit changed();
}

QStringList PlanEditorModel::list(const std::vector<std::string>& items) {
  QStringList out;
  for (const auto& item : items) out.push_back(app::toQString(item));
  return out;
}

// Maps the view's list name to the draft's vector, null for an unknown name; the callers then do
// nothing.
std::vector<std::string>* PlanEditorModel::items(const QString& list) {
  if (list == QLatin1String("steps")) return &draft_.steps;
  if (list == QLatin1String("criteria")) return &draft_.criteria;
  if (list == QLatin1String("risks")) return &draft_.risks;
  return nullptr;
}

bool PlanEditorModel::canAdd(const QString& list) const {
  if (list == QLatin1String("steps")) return draft_.steps.size() < kPlanStepLimit;
  if (list == QLatin1String("criteria")) return draft_.criteria.size() < kPlanCriterionLimit;
  if (list == QLatin1String("risks")) return draft_.risks.size() < kPlanRiskLimit;
  return false;
}

// Checks the limit itself, so a call the view should not have made has no effect. The new item is
// empty and is dropped by editedPlan if it stays blank.
void PlanEditorModel::addItem(const QString& list) {
  auto* target = items(list);
  if (!target || !canAdd(list)) return;
  target->emplace_back();
  emit changed();
}

void PlanEditorModel::removeItem(const QString& list, int index) {
  auto* target = items(list);
  // A stale index is ignored: with three items only 0 to 2 pass.
  if (!target || index < 0 || static_cast<std::size_t>(index) >= target->size()) return;
  target->erase(target->begin() + index);
  emit changed();
}

void PlanEditorModel::setItem(const QString& list, int index, const QString& text) {
  auto* target = items(list);
  if (!target || index < 0 || static_cast<std::size_t>(index) >= target->size()) return;
  std::string value = app::toStdString(text);
  if ((*target)[static_cast<std::size_t>(index)] == value) return;
  (*target)[static_cast<std::size_t>(index)] = std::move(value);
  emit changed();
}

QString PlanEditorModel::text(const QString& key) const { return app::toQString(textFor(texts_, app::toStdString(key))); }

// Checks again whether the draft may run, since the view can call this at any time. The finished
// signal comes last because the card reacts by scheduling this object for deletion.
void PlanEditorModel::executeEdited() {
  if (!canExecute()) return;
  workspace_.executePlan(editedPlan(draft_), chatId_);
  emit finished();
}

PlanCardModel::PlanCardModel(std::string chatId, WorkspacePort& workspace, TextLookup texts, QObject* parent)
    : QObject(parent), chatId_(std::move(chatId)), workspace_(workspace), texts_(std::move(texts)) {}

// An equal plan and flag cause no signal. An open editor keeps its draft when a different plan
// arrives while the card stays interactive.
void PlanCardModel::setPlan(const agent::AgentPlan& plan, bool interactive) {
  if (plan == plan_ && interactive == interactive_) return;
  plan_ = plan;
  interactive_ = interactive;
  // A card that stops being interactive can no longer have its editor open.
  if (!interactive_) closeEditor();
  emit changed();
}

QString PlanCardModel::title() const { return app::toQString(textFor(texts_, planCard(plan_).titleKey)); }

// Builds the card afresh on each read, so it follows plan_ without a cache. The map keys are the
// names the view reads.
QVariantList PlanCardModel::sections() const {
  QVariantList out;
  for (const auto& section : planCard(plan_).sections) {
    QVariantList rows;
    for (const auto& row : section.rows) {
      rows.push_back(QVariantMap{{"marker", app::toQString(row.marker)}, {"text", app::toQString(row.text)}});
    }
    out.push_back(QVariantMap{{"heading", app::toQString(textFor(texts_, section.headingKey))}, {"rows", rows}});
  }
  return out;
}

void PlanCardModel::execute() {
  if (interactive_) workspace_.executePlan(plan_, chatId_);
}

void PlanCardModel::edit() {
  // A second call while an editor is open is ignored, so the user's draft is not replaced.
  if (!interactive_ || editor_) return;
  editor_.reset(new PlanEditorModel(plan_, chatId_, workspace_, texts_));
  // Connected before editorChanged announces the editor, so a finished signal sent by the view at
  // once is not missed.
  connect(editor_.get(), &PlanEditorModel::finished, this, &PlanCardModel::closeEditor);
  emit editorChanged();
}

void PlanCardModel::discuss() {
  if (!interactive_) return;
  workspace_.discussPlan(chatId_);
  workspace_.focusComposer();
}

void PlanCardModel::closeEditor() {
  if (!editor_) return;
  // Often runs inside the editor's own finished signal, so the deleter only schedules the
  // deletion. The pointer is already null when editorChanged goes out, and the view reads no
  // editor.
  editor_.reset();
  emit editorChanged();
}

QString PlanCardModel::text(const QString& key) const { return app::toQString(textFor(texts_, app::toStdString(key))); }

}  // namespace corvane::chatscreen
