#pragma once

// The real application a road test drives, from a private home to the
// signed-in window, and the few things every road test does with it: send a
// prompt from a composer, wait for an item to show, click it, press a key.
// Header-only for the same reason as road_sign_in.h.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QtQuickTest/quicktest.h>
#include <QSize>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include "corvane/core/json_value.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "testing/road_sign_in.h"
#include "testing/road_support.h"
#include "testing/view_harness.h"

namespace corvane::app::testing {

// Waits up to `timeout` ms until the popup (menu, dialog, sheet) holding
// `item` has opened where it stays (its opening transition ended), so a
// click lands on the entry rather than where it passes by; true at once
// for an item in no popup.
inline bool waitPopupOpened(QQuickItem* item, int timeout = 5000) {
  for (QQuickItem* up = item; up != nullptr; up = up->parentItem()) {
    if (!up->inherits("QQuickPopupItem")) continue;
    QObject* popup = up->parent();
    if (popup == nullptr || !popup->inherits("QQuickPopup")) return true;
    return QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }, timeout);
  }
  return true;
}

// Declare it after the test's ViewFaultWatch, temporary folder and servers,
// so that it goes first: the window, then the application, and then every
// fault of our own views seen meanwhile fails the test.
class RoadApp {
 public:
  using Adjust = std::function<void(CorvaneApplication::Options&)>;

  // A home of its own below `home`, whose settings point the local model
  // server at `modelServer`; no system services. `adjust` may set further
  // options before the application is made.
  RoadApp(const std::filesystem::path& home, const std::string& modelServer, const Adjust& adjust = {}) {
    useTestHome(home);
    const auto settingsFile = home / "config" / "settings.json";
    foundation::SettingsStore(settingsFile).set("ollama.url", core::JSONValue(modelServer));
    CorvaneApplication::Options options;
    options.settingsFile = settingsFile;
    options.useSystemServices = false;
    if (adjust) adjust(options);
    app_ = std::make_unique<CorvaneApplication>(options);
  }

  ~RoadApp() {
    harness.reset();  // the views let go of the models first
    app_.reset();
    for (const QString& fault : ViewFaultWatch::seen()) ADD_FAILURE() << "view fault: " << fault.toStdString();
  }

  RoadApp(const RoadApp&) = delete;
  RoadApp& operator=(const RoadApp&) = delete;

  CorvaneApplication* operator->() const { return app_.get(); }
  CorvaneApplication& operator*() const { return *app_; }
  CorvaneApplication* get() const { return app_.get(); }
  backend::LocalBackend& local() const { return localBackendOf(*app_); }

  // Makes `folder` and the default work folder of new chats.
  void chooseWorkFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    app_->runtime().chooseDefaultWorkFolder(folder.string());
  }

  // Makes the road account; `before` then shapes its records (its uid
  // given) before the window signs it in. Returns the uid.
  std::string signIn(const std::function<void(const std::string&)>& before = {}, QSize size = {1280, 900}) {
    std::string uid = createRoadAccount(*app_);
    if (before) before(uid);
    signInThroughTheWindow(*app_, harness, workspace, size);
    return uid;
  }

  // Types `prompt` into the composer of that name and presses its send button.
  void send(const QString& prompt, const char* composer = "startComposer") {
    QObject* found = harness->find(composer);
    ASSERT_NE(found, nullptr) << composer;
    auto* input = found->findChild<QQuickItem*>("composerInput");
    ASSERT_NE(input, nullptr);
    input->setProperty("text", prompt);
    harness->settle(50);
    ASSERT_NO_FATAL_FAILURE(click(found->findChild<QQuickItem*>("sendButton")));
  }

  // The visible item of that name on the window, or null.
  QQuickItem* shown(const QString& name) const {
    return findItemBelow(harness->window()->contentItem(),
                         [&](QQuickItem* i) { return i->objectName() == name && i->isVisible(); });
  }
  // The same once it shows, waiting up to `timeout` ms.
  QQuickItem* waitShown(const QString& name, int timeout = 20000) const {
    QQuickItem* found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = shown(name)) != nullptr; }, timeout);
    return found;
  }

  // Fails unless the visible item `name` lies wholly inside `area` on the
  // window (half a pixel of rounding allowed), once the window has polished:
  // what a narrow window cuts off at its edge fails here.
  void expectInside(const QString& name, QQuickItem* area) const {
    ASSERT_NE(area, nullptr);
    QQuickItem* const item = waitShown(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    (void)QQuickTest::qWaitForPolish(harness->window(), 5000);
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF bounds = area->mapRectToScene(QRectF(0, 0, area->width(), area->height())).adjusted(-0.5, -0.5, 0.5, 0.5);
    EXPECT_TRUE(box.width() > 0 && bounds.contains(box))
        << name.toStdString() << " at " << box.left() << ".." << box.right() << " outside "
        << bounds.left() << ".." << bounds.right();
  }

  // Clicks the middle of a visible item (with the keys of `modifiers`
  // held), first scrolling the page or list that holds it until it shows,
  // as a user would.
  void click(QQuickItem* item, Qt::KeyboardModifiers modifiers = {}) const {
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible()) << item->objectName().toStdString();
    const QString name = item->objectName();
    QPointer<QQuickItem> target(item);
    // An item that has just shown (a section opened, a row made) sits where
    // its layout puts it only once the window has polished: scrolling to it
    // or clicking before that aims at where it was, which a loaded machine
    // makes likely.
    (void)QQuickTest::qWaitForPolish(harness->window(), 5000);
    // A row its list made anew meanwhile (the list's model told again) is
    // clicked as it shows now, once placed; the one waited for is gone.
    const auto current = [&] {
      if (target.isNull() && !name.isEmpty()) {
        target = waitShown(name, 5000);
        (void)QQuickTest::qWaitForPolish(harness->window(), 5000);
      }
      return target.data();
    };
    ASSERT_NE(current(), nullptr) << name.toStdString() << ": gone before it was clicked";
    scrollIntoView(target);
    EXPECT_TRUE(waitPopupOpened(target)) << name.toStdString() << ": its popup did not open";
    (void)QQuickTest::qWaitForPolish(harness->window(), 5000);
    ASSERT_NE(current(), nullptr) << name.toStdString() << ": gone before it was clicked";
    const QPointF center = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(harness->window(), Qt::LeftButton, modifiers, center.toPoint());
  }

  // The visible menu entry (also of a submenu) showing `text`, waited for
  // up to `timeout` ms; null when none shows.
  QQuickItem* menuEntry(const QString& text, int timeout = 5000) const {
    QQuickItem* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          found = findItemBelow(harness->window()->contentItem(), [&](QQuickItem* item) {
            return item->isVisible() && item->inherits("QQuickMenuItem") && item->property("text").toString() == text;
          });
          return found != nullptr;
        },
        timeout);
    return found;
  }

  // Opens the profile menu's language list as a user does: the profile
  // button, then its "switch language" entry.
  void openLanguageList() const {
    ASSERT_NO_FATAL_FAILURE(click(waitShown("profileMenuButton")));
    harness->settle(300);
    QQuickItem* entry = menuEntry(QString::fromStdString(app_->l10n().text("COMMON.SWITCH_LANGUAGE")));
    ASSERT_NE(entry, nullptr);
    ASSERT_NO_FATAL_FAILURE(click(entry));
    harness->settle(300);
  }

  // Chooses the entry shown as `text` in a visible combo box as a user
  // does: opens its list and clicks that entry.
  void choose(QQuickItem* combo, const QString& text) const {
    ASSERT_NO_FATAL_FAILURE(click(combo));
    QQuickItem* entry = nullptr;
    const auto inPopup = [](QQuickItem* item) {
      for (QQuickItem* up = item->parentItem(); up != nullptr; up = up->parentItem())
        if (up->inherits("QQuickOverlay")) return true;
      return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          entry = findItemBelow(harness->window()->contentItem(), [&](QQuickItem* i) {
            return i->isVisible() && i->inherits("QQuickItemDelegate") && i->property("text").toString() == text &&
                   inPopup(i);
          });
          return entry != nullptr;
        },
        5000))
        << "no entry " << text.toStdString();
    ASSERT_NO_FATAL_FAILURE(click(entry));
  }

  // Scrolls the nearest flickable around `item` so that the item's middle
  // shows; an item already in sight is left where it is.
  static void scrollIntoView(QQuickItem* item) {
    for (QQuickItem* up = item->parentItem(); up != nullptr; up = up->parentItem()) {
      if (!up->inherits("QQuickFlickable")) continue;
      const QPointF middle = item->mapToItem(up, QPointF(item->width() / 2, item->height() / 2));
      if (middle.y() >= 0 && middle.y() < up->height()) return;
      const qreal originY = up->property("originY").toReal();
      const qreal last = originY + std::max<qreal>(0, up->property("contentHeight").toReal() - up->height());
      const qreal wanted = up->property("contentY").toReal() + middle.y() - up->height() / 2;
      up->setProperty("contentY", std::clamp(wanted, originY, last));
      return;
    }
  }

  // Presses a key (with `modifiers`) on the window as a user does: on the
  // active window, which it makes active first if something took that away.
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const {
    ASSERT_TRUE(harness->activate()) << "the window did not become active";
    QTest::keyClick(harness->window(), key, modifiers);
  }

  std::unique_ptr<ViewHarness> harness;
  workspace::WorkspaceModel* workspace = nullptr;

 private:
  std::unique_ptr<CorvaneApplication> app_;
};

}  // namespace corvane::app::testing
