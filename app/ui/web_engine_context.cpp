#include "ui/web_engine_context.h"

#include <QCoreApplication>
#include <QOpenGLContext>

// Qt's context that the windows' and the web engine's drawing share (what
// the web engine's own set-up makes when it is linked into the program).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace corvane::app {

void prepareWebEngineContext() {
  static const bool prepared = [] {
    if (QOpenGLContext::globalShareContext() != nullptr) return true;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
    return true;
  }();
  (void)prepared;
}

}  // namespace corvane::app
