/*
 * Keeps a QML engine free of URL interceptors by clearing them at construction, whenever the
 * engine gains a child, and at destruction.
 */
#include "shell/file_selector_off.h"

#include <QEvent>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>

namespace corvane::app {

void removeUrlInterceptors(QQmlEngine& engine) {
  // The loop runs over a returned list, so removal does not disturb it.
  for (QQmlAbstractUrlInterceptor* interceptor : engine.urlInterceptors()) engine.removeUrlInterceptor(interceptor);
}

FileSelectorOff::FileSelectorOff(QQmlEngine& engine) : engine_(engine) {
  removeUrlInterceptors(engine_);
  engine_.installEventFilter(this);
}

FileSelectorOff::~FileSelectorOff() {
  engine_.removeEventFilter(this);
  removeUrlInterceptors(engine_);
}

bool FileSelectorOff::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &engine_ && event->type() == QEvent::ChildAdded) removeUrlInterceptors(engine_);
  // False lets the event go on to the engine.
  return false;
}

}  // namespace corvane::app
