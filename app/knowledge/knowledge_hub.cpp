#include "knowledge/knowledge_hub.h"

#include <QCoreApplication>
#include <QOpenGLContext>

// Qt's context that the windows' and the web engine's drawing share (what
// the web engine's own set-up makes when it is linked into the program).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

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
  static const bool prepared = [] {
    if (QOpenGLContext::globalShareContext() != nullptr) return true;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
    return true;
  }();
  (void)prepared;
  return QStringLiteral("qrc:/Corvane/Knowledge/KnowledgeWebView.qml");
}

}  // namespace corvane::knowledge
