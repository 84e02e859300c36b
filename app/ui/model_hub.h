#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

namespace corvane::app {

// Where a screen finds how to make its model (an area's QML singleton,
// registered with registerSharedSingleton). The application sets the maker
// with each signed-in workspace and clears it at sign-out; each screen
// makes its own model on first appearance, owned by the screen, not by the
// script engine. An area's hub derives from this with its own Q_OBJECT and
// shared().
class ModelHub : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool available READ available NOTIFY availableChanged)

 public:
  using Maker = std::function<QObject*(QObject* parent)>;

  bool available() const { return static_cast<bool>(maker_); }
  void setMaker(Maker maker);

  // A new model for the signed-in user, owned by `parent` (the screen);
  // null while nobody is signed in.
  Q_INVOKABLE QObject* makeModel(QObject* parent);

 Q_SIGNALS:
  void availableChanged();

 protected:
  using QObject::QObject;
  // The last model made (the screen shown), for the window's tests.
  template <class Model>
  Model* lastMade() const {
    return qobject_cast<Model*>(last_.data());
  }

 private:
  Maker maker_;
  QPointer<QObject> last_;
};

}  // namespace corvane::app
