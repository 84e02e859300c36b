#pragma once

#include <functional>
#include <map>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace corvane::app {

// Where each screen finds how to make its model: the QML singleton
// `ScreenModels` of Corvane.Ui, one for the process (every engine of a test
// shares it). An area's install registers the maker of its screen under the
// screen's name (its destination: "history", "groupChats") for the
// signed-in user and hands the undo it gets back to its handle, so at
// sign-out the maker goes. A screen asks
// `ScreenModels.makeModel("history", screen)` on its first appearance and
// owns the model it gets: null while no maker is registered under the name.
// GUI thread only.
class ScreenModels final : public QObject {
  Q_OBJECT

 public:
  using Maker = std::function<QObject*(QObject* screen)>;

  static ScreenModels& shared();

  // Registers `maker` under `screen`, in place of one registered there
  // before. The function returned takes this registration away again (a
  // later one under the same name it leaves alone); call it at most once.
  [[nodiscard]] std::function<void()> add(const QString& screen, Maker maker);
  bool available(const QString& screen) const { return entries_.count(screen) != 0; }
  // The names a maker is registered under, in order.
  QStringList screens() const;

  // A new model of `screen` owned by `parent` (never by the script engine);
  // null without a maker of that name or a parent.
  Q_INVOKABLE QObject* makeModel(const QString& screen, QObject* parent);

  // The last model made for `screen` while its maker is registered and the
  // model lives, for the window's tests; null otherwise or of another type.
  template <class Model>
  Model* lastMade(const QString& screen) const {
    return qobject_cast<Model*>(lastMadeObject(screen));
  }

 private:
  ScreenModels() = default;
  QObject* lastMadeObject(const QString& screen) const;

  struct Entry {
    Maker maker;
    quint64 registration = 0;
    QPointer<QObject> last;
  };
  std::map<QString, Entry> entries_;
  quint64 registrations_ = 0;
};

}  // namespace corvane::app
