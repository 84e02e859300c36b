#include "knowledge/knowledge_hub.h"

#include "ui/web_engine_context.h"

namespace corvane::knowledge {

KnowledgeHub& KnowledgeHub::shared() {
  static KnowledgeHub* hub = new KnowledgeHub;
  return *hub;
}

void KnowledgeHub::setModel(KnowledgeModel* model) {
  if (model_ == model) return;
  model_ = model;
  if (model != nullptr)
    connect(model, &QObject::destroyed, this, [this] { Q_EMIT modelChanged(); });
  Q_EMIT modelChanged();
}

QString KnowledgeHub::webViewSource() {
  app::prepareWebEngineContext();
  return QStringLiteral("qrc:/Corvane/Knowledge/KnowledgeWebView.qml");
}

}  // namespace corvane::knowledge
