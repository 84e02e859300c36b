#include "testing/view_harness.h"

#include <stdlib.h>

#include <fstream>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QtQml/qqml.h>
#include <QQuickItem>

namespace corvane::app::testing {

namespace {

std::mutex gWarningsMutex;
QStringList* gWarnings = nullptr;
QtMessageHandler gPreviousHandler = nullptr;

void collectingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg || type == QtCriticalMsg) {
    std::lock_guard lock(gWarningsMutex);
    if (gWarnings) gWarnings->push_back(message);
  }
  if (gPreviousHandler) gPreviousHandler(type, context, message);
}

}  // namespace

void useTestHome(const std::filesystem::path& home) {
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  ::setenv("CORVANE_ALLOW_FILE_KEYSTORE", "1", 1);
  ::setenv("LANGUAGE", "nl", 1);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

WarningCollector::WarningCollector() {
  std::lock_guard lock(gWarningsMutex);
  gWarnings = new QStringList;
  gPreviousHandler = qInstallMessageHandler(collectingHandler);
}

WarningCollector::~WarningCollector() {
  qInstallMessageHandler(gPreviousHandler);
  std::lock_guard lock(gWarningsMutex);
  delete gWarnings;
  gWarnings = nullptr;
}

QStringList WarningCollector::warnings() const {
  std::lock_guard lock(gWarningsMutex);
  return gWarnings ? *gWarnings : QStringList{};
}

QString screenshotFolder() { return QStringLiteral(CORVANE_SCREENSHOT_DIR); }

ViewHarness::ViewHarness() : engine_(std::make_unique<QQmlEngine>()) {}

ViewHarness::~ViewHarness() {
  delete root_;
  ownedWindow_.reset();
}

QObject* ViewHarness::load(const QUrl& url, const QVariantMap& properties, QSize size) {
  QQmlComponent component(engine_.get(), url);
  if (component.isError()) {
    for (const auto& error : component.errors()) errors_.push_back(error.toString());
    return nullptr;
  }
  QObject* object = component.createWithInitialProperties(properties);
  if (!object) {
    for (const auto& error : component.errors()) errors_.push_back(error.toString());
    return nullptr;
  }
  root_ = object;
  if (auto* window = qobject_cast<QQuickWindow*>(object)) {
    window_ = window;
    window_->resize(size);
  } else if (auto* item = qobject_cast<QQuickItem*>(object)) {
    ownedWindow_ = std::make_unique<QQuickWindow>();
    window_ = ownedWindow_.get();
    window_->resize(size);
    item->setParentItem(window_->contentItem());
    item->setSize(QSizeF(size));
  }
  if (window_) {
    window_->show();
    (void)activate();
  }
  settle();
  return object;
}

bool ViewHarness::activate(int milliseconds) {
  if (!window_) return false;
  if (window_->isActive()) return true;
  window_->requestActivate();
  QElapsedTimer timer;
  timer.start();
  while (!window_->isActive() && timer.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return window_->isActive();
}

void ViewHarness::settle(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

QImage ViewHarness::screenshot(const QString& name) {
  if (!window_) return {};
  settle(50);
  QImage image = window_->grabWindow();
  QDir().mkpath(screenshotFolder());
  image.save(screenshotFolder() + "/" + name + ".png");
  return image;
}

bool heldButNotShown(QQuickItem* item) {
  // A delegate sits directly on the content item of its list or grid view.
  QQuickItem* content = item->parentItem();
  QQuickItem* view = content != nullptr ? content->parentItem() : nullptr;
  if (view == nullptr || !view->inherits("QQuickItemView") ||
      view->property("contentItem").value<QQuickItem*>() != content)
    return false;
  for (const char* own : {"headerItem", "footerItem", "highlightItem"})
    if (view->property(own).value<QQuickItem*>() == item) return false;
  // A list's section header is no delegate, though it gains the view's
  // attached object once it reads ListView.view: it is the one given its
  // section.
  if (QObject* sections = view->property("section").value<QObject*>();
      sections != nullptr && sections->property("delegate").value<QObject*>() != nullptr &&
      item->metaObject()->indexOfProperty("section") >= 0)
    return false;
  // Of the rest, only the delegates carry the view's attached object
  // (ListView.view); the items written into the view do not. (A delegate
  // with required properties has no context that names its index.)
  QQmlAttachedPropertiesFunc attached = nullptr;
  for (const QMetaObject* type = view->metaObject(); type != nullptr && attached == nullptr; type = type->superClass())
    attached = qmlAttachedPropertiesFunction(view, type);
  if (attached == nullptr || qmlAttachedPropertiesObject(item, attached, false) == nullptr) return false;
  const auto shownAt = [view](int index) {
    QQuickItem* shown = nullptr;
    QMetaObject::invokeMethod(view, "itemAtIndex", Qt::DirectConnection, Q_RETURN_ARG(QQuickItem*, shown),
                              Q_ARG(int, index));
    return shown;
  };
  // Shown: the view shows it at some index, most likely at the one its
  // place in the content holds.
  int index = -1;
  QMetaObject::invokeMethod(view, "indexAt", Qt::DirectConnection, Q_RETURN_ARG(int, index),
                            Q_ARG(qreal, item->x() + item->width() / 2), Q_ARG(qreal, item->y() + item->height() / 2));
  if (index >= 0 && shownAt(index) == item) return false;
  const int count = view->property("count").toInt();
  for (int i = 0; i < count; ++i)
    if (shownAt(i) == item) return false;
  return true;
}

bool onHeldDelegate(QQuickItem* item) {
  for (QQuickItem* up = item; up != nullptr; up = up->parentItem())
    if (heldButNotShown(up)) return true;
  return false;
}

QQuickItem* findItemBelow(QQuickItem* top, const std::function<bool(QQuickItem*)>& matches) {
  if (top == nullptr) return nullptr;
  std::vector<QQuickItem*> stack{top};
  while (!stack.empty()) {
    QQuickItem* current = stack.back();
    stack.pop_back();
    if (heldButNotShown(current)) continue;
    if (matches(current)) return current;
    for (QQuickItem* child : current->childItems()) stack.push_back(child);
  }
  return nullptr;
}

QObject* ViewHarness::find(const QString& name) const {
  if (!root_) return nullptr;
  if (root_->objectName() == name) return root_;
  // An item whose Loader has replaced it stays in the object tree until its
  // deferred deletion, detached from the window: the item shown in its
  // place comes first.
  QObject* detached = nullptr;
  for (QObject* found : root_->findChildren<QObject*>(name)) {
    auto* item = qobject_cast<QQuickItem*>(found);
    if (item && onHeldDelegate(item)) continue;  // a row that has gone
    if (!item || item->window()) return found;
    if (!detached) detached = found;
  }
  // Items placed by a Loader or Repeater hang off the visual tree, not the
  // object tree: walk that too.
  const auto below = [&](QQuickItem* top) {
    return findItemBelow(top, [&](QQuickItem* item) { return item->objectName() == name; });
  };
  if (auto* item = qobject_cast<QQuickItem*>(root_)) {
    if (QQuickItem* found = below(item)) return found;
  }
  if (window_) {
    if (QQuickItem* found = below(window_->contentItem())) return found;
  }
  return detached;
}

bool libraryLoaded(std::string_view name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(name) != std::string::npos) return true;
  return false;
}

}  // namespace corvane::app::testing
