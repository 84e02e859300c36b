#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QWindow>

namespace corvane::app {

// A window's model goes only after its window, so no binding of a closing
// window reads a model that is gone, whichever of the two deferred
// deletions would run first. A model still at work by then (a load, a
// save) goes once `working` turns false, after `changed`: what it was
// saving is kept.
template <class Model, class Signal>
void deleteAfterWindow(Model* model, QWindow* window, bool (Model::*working)() const, Signal changed) {
  if (model == nullptr) return;
  model->setParent(nullptr);
  QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
  QObject::connect(window, &QObject::destroyed, model, [model, working, changed] {
    if (!(model->*working)()) {
      model->deleteLater();
      return;
    }
    QObject::connect(model, changed, model, [model, working] {
      if (!(model->*working)()) model->deleteLater();
    });
  });
}

// The same for a model that never works on after its window.
inline void deleteAfterWindow(QObject* model, QWindow* window) {
  if (model == nullptr) return;
  model->setParent(nullptr);
  QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
  QObject::connect(window, &QObject::destroyed, model, &QObject::deleteLater);
}

}  // namespace corvane::app
