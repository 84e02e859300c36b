#pragma once

#include <QObject>
#include <QPointer>

#include "knowledge/knowledge_model.h"

namespace corvane::knowledge {

// Where the knowledge screen finds the signed-in user's model (QML
// singleton "Knowledge" of Corvane.Knowledge). The application sets it with
// each signed-in workspace, which owns it; it goes with the workspace, so a
// second visit to the screen finds it loaded.
class KnowledgeHub final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* model READ modelObject NOTIFY modelChanged)

 public:
  static KnowledgeHub& shared();
  KnowledgeModel* model() const { return model_.data(); }
  QObject* modelObject() const { return model_.data(); }
  void setModel(KnowledgeModel* model);
  // The file of a viewer's web view, after making (once) the drawing context
  // the web engine shares with the windows: just before the first web view,
  // never at start.
  Q_INVOKABLE QString webViewSource();
  // The central knowledge of the signed-in user's tenant for the
  // administrators' list, owned by `parent`; null before sign-in.
  Q_INVOKABLE QObject* centralKnowledge(QObject* parent);
  // The same of the administered tenant `tenantKey` (the signed-in one when
  // empty). For another tenant than the signed-in one the model may call
  // the central knowledge functions alone.
  Q_INVOKABLE QObject* centralKnowledgeOf(QObject* parent, const QString& tenantKey);

 Q_SIGNALS:
  void modelChanged();

 private:
  QPointer<KnowledgeModel> model_;
};

}  // namespace corvane::knowledge
