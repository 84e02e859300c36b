/*
 * Declares the two objects the view binds to for a proposed plan: the card and the editor it
 * opens. The card owns at most one editor at a time and exposes it as a property that is null
 * while none is open. Properties of the editor derive from one draft and share the changed signal,
 * so any edit refreshes the lists and the permissions together. Both classes hold the workspace by
 * reference, so it must outlive them.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "chatscreen/plan_card.h"
#include "chatscreen/texts.h"
#include "chatscreen/workspace_port.h"

namespace corvane::chatscreen {

// The sheet in which the user edits a proposed plan before carrying it out.
// Lists are named "steps", "criteria" and "risks" in the view's calls.
class PlanEditorModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the plan card")
  Q_PROPERTY(QString goal READ goal WRITE setGoal NOTIFY changed)
  Q_PROPERTY(QStringList steps READ steps NOTIFY changed)
  Q_PROPERTY(QStringList criteria READ criteria NOTIFY changed)
  Q_PROPERTY(QStringList risks READ risks NOTIFY changed)
  Q_PROPERTY(bool canExecute READ canExecute NOTIFY changed)
  Q_PROPERTY(bool canAddSteps READ canAddSteps NOTIFY changed)
  Q_PROPERTY(bool canAddCriteria READ canAddCriteria NOTIFY changed)
  Q_PROPERTY(bool canAddRisks READ canAddRisks NOTIFY changed)

 public:
  // Copies the plan into a draft; later changes to the plan do not reach it.
  PlanEditorModel(const agent::AgentPlan& plan, std::string chatId, WorkspacePort& workspace, TextLookup texts,
                  QObject* parent = nullptr);

  QString goal() const;
  void setGoal(const QString& goal);
  QStringList steps() const { return list(draft_.steps); }
  QStringList criteria() const { return list(draft_.criteria); }
  QStringList risks() const { return list(draft_.risks); }
  // Evaluated on each read, so it follows the draft without a flag to keep in step.
  bool canExecute() const { return planDraftExecutable(draft_); }
  const PlanDraft& draft() const { return draft_; }

  // Property forms of canAdd: a binding to them is re-evaluated on changed, which a call to the
  // invokable alone would not be.
  bool canAddSteps() const { return canAdd(QStringLiteral("steps")); }
  bool canAddCriteria() const { return canAdd(QStringLiteral("criteria")); }
  bool canAddRisks() const { return canAdd(QStringLiteral("risks")); }
  Q_INVOKABLE bool canAdd(const QString& list) const;
  Q_INVOKABLE void addItem(const QString& list);
  Q_INVOKABLE void removeItem(const QString& list, int index);
  Q_INVOKABLE void setItem(const QString& list, int index, const QString& text);
  Q_INVOKABLE QString text(const QString& key) const;
  // Carries out the edited plan (when it may) and closes the sheet.
  Q_INVOKABLE void executeEdited();
  // Sends nothing to the workspace; the draft goes away with the editor.
  Q_INVOKABLE void cancel() { Q_EMIT finished(); }

 Q_SIGNALS:
  void changed();
  // Emitted after executing as well as on cancel, so a listener cannot tell the two apart.
  void finished();

 private:
  static QStringList list(const std::vector<std::string>& items);
  // Points into draft_, so writing through it must be followed by changed.
  std::vector<std::string>* items(const QString& list);

  PlanDraft draft_;
  std::string chatId_;
  WorkspacePort& workspace_;
  TextLookup texts_;
};

// A plan the agent proposed: its title, sections and, when interactive, the
// three ways forward (execute, edit first, discuss).
class PlanCardModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the message view")
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
  Q_PROPERTY(bool interactive READ interactive NOTIFY changed)
  Q_PROPERTY(QObject* editor READ editor NOTIFY editorChanged)

 public:
  PlanCardModel(std::string chatId, WorkspacePort& workspace, TextLookup texts, QObject* parent = nullptr);

  // Must be called before the card shows anything useful: until then the plan is default-made and
  // not interactive.
  void setPlan(const agent::AgentPlan& plan, bool interactive);
  QString title() const;
  // [{heading, rows: [{marker, text}]}]
  QVariantList sections() const;
  bool interactive() const { return interactive_; }
  QObject* editor() const { return editor_.get(); }

  Q_INVOKABLE void execute();
  Q_INVOKABLE void edit();
  Q_INVOKABLE void discuss();
  Q_INVOKABLE QString text(const QString& key) const;

 Q_SIGNALS:
  void changed();
  void editorChanged();

 private:
  // Does nothing when no editor is open, so it may be called repeatedly.
  void closeEditor();

  std::string chatId_;
  WorkspacePort& workspace_;
  TextLookup texts_;
  agent::AgentPlan plan_;
  // Guards execute, edit and discuss in the model too, not just in the view.
  bool interactive_ = false;
  // The deleter uses deleteLater because the editor can be released while one of its own methods
  // is still running. It takes no captures, as the function pointer type requires.
  std::unique_ptr<PlanEditorModel, void (*)(PlanEditorModel*)> editor_{nullptr, [](PlanEditorModel* e) {
                                                                           if (e) e->deleteLater();
                                                                         }};
};

}  // namespace corvane::chatscreen
