#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace corvane::app::testing {

// Points the user's folders (home, data, config, cache) into `home`, allows
// the file keystore, sets Dutch as the language and leaves the session bus
// out, so a whole application under test touches nothing of the machine.
void useTestHome(const std::filesystem::path& home);

// Collects every Qt warning (QML ones included) while it lives, so a test can
// assert that a view loaded cleanly. One at a time per process.
class WarningCollector {
 public:
  WarningCollector();
  ~WarningCollector();
  WarningCollector(const WarningCollector&) = delete;
  WarningCollector& operator=(const WarningCollector&) = delete;

  QStringList warnings() const;
};

// Loads a view by its qrc URL into an offscreen window of the given size,
// with initial properties (the fixture models), shows and activates it,
// and grabs it. The root of the view may be an Item (put into a window) or
// a Window.
class ViewHarness {
 public:
  ViewHarness();
  ~ViewHarness();

  QQmlEngine& engine() { return *engine_; }

  // Returns nullptr and records the errors when the view does not load.
  QObject* load(const QUrl& url, const QVariantMap& properties = {}, QSize size = {1100, 760});
  QQuickWindow* window() const { return window_; }
  QStringList errors() const { return errors_; }

  // Makes the window the active one and waits for it (bounded); false when
  // it did not become active. Keys and key shortcuts reach only the active
  // window, and under a window system without a window manager a shown
  // window stays inactive until it asks.
  bool activate(int milliseconds = 5000);
  // Lets bindings, layouts and animations settle (bounded).
  void settle(int milliseconds = 150);
  // Renders the window and writes <build>/screenshots/<name>.png; returns the image.
  QImage screenshot(const QString& name);

  // Finds the first object (depth first) whose objectName is `name`.
  QObject* find(const QString& name) const;

 private:
  std::unique_ptr<QQmlEngine> engine_;
  std::unique_ptr<QQuickWindow> ownedWindow_;
  QQuickWindow* window_ = nullptr;
  QObject* root_ = nullptr;
  QStringList errors_;
};

QString screenshotFolder();

// Whether `item` is a delegate that its list or grid view holds but does
// not show: one put in the reuse pool (`reuseItems`) or let go (a search
// took its row away), which stays on the visual tree, culled rather than
// hidden (`isVisible()` still true), until the view takes it again or
// destroys it. Such a delegate's model index is -1: the view shows it at
// no index (`itemAtIndex`).
bool heldButNotShown(QQuickItem* item);
// Whether `item` is such a delegate or lies on one.
bool onHeldDelegate(QQuickItem* item);

// The first item (depth first) on the visual tree at and below `top` that
// `matches`; items placed by a Loader or Repeater hang off that tree, not
// the object tree. Delegates a view holds but does not show, and what lies
// on them, are passed over: a row that has gone is not found.
QQuickItem* findItemBelow(QQuickItem* top, const std::function<bool(QQuickItem*)>& matches);

// Whether a shared library whose file name holds `name` is mapped into this
// process (what a view loaded on first use, or did not).
bool libraryLoaded(std::string_view name);

}  // namespace corvane::app::testing
