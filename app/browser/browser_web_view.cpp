/*
 * Drives a QML web view by property and method names, so this code needs no web engine types. A
 * script goes from runScript() through runJavaScript() to the engine, and pollReply() then asks
 * for its outcome until one is there. Each engine call has a numbered entry in pending_, and
 * whoever removes the entry calls its callback, so an answer, a failed start and failPending()
 * cannot both report the same call. Pictures and input work only while the view is on screen.
 */
#include "browser/browser_web_view.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QJSValue>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include "browser/browser_scripts.h"

namespace corvane::browser_ui {

namespace {

// The engine's callback into C++: a QObject method as a JS function.
class ScriptCallback final : public QObject {
  Q_OBJECT

 public:
  explicit ScriptCallback(std::function<void(const QVariant&)> done) : done_(std::move(done)) {}
  Q_INVOKABLE void done(const QVariant& value) {
    // The callback is emptied before it runs, so a second call does nothing. Deletion is deferred
    // because the engine is still inside this method.
    if (done_) std::exchange(done_, {})(value);
    deleteLater();
  }

 private:
  std::function<void(const QVariant&)> done_;
};

// A reply of a script that is still running is polled this often, for at
// most this many times (the agent's callers bound their own waits).
constexpr int kPollMs = 15;
// Reads are numbered from 0 and the one numbered 2000 is the last, so a script gets 2000 pauses of
// 15 ms, 30 seconds plus the time of the calls themselves.
constexpr int kPollLimit = 2000;

}  // namespace

BrowserWebView::BrowserWebView(QQuickItem* view, QObject* parent) : QObject(parent), view_(view) {}

QUrl BrowserWebView::url() const { return view_ ? view_->property("url").toUrl() : QUrl(); }
QString BrowserWebView::title() const { return view_ ? view_->property("title").toString() : QString(); }
bool BrowserWebView::loading() const { return view_ && view_->property("loading").toBool(); }
bool BrowserWebView::canGoBack() const { return view_ && view_->property("canGoBack").toBool(); }
bool BrowserWebView::canGoForward() const { return view_ && view_->property("canGoForward").toBool(); }

bool BrowserWebView::onScreen() const {
  return view_ && view_->window() != nullptr && view_->window()->isVisible() && view_->isVisible() &&
         view_->width() > 0 && view_->height() > 0;
}

void BrowserWebView::load(const QUrl& url) {
  if (view_) view_->setProperty("url", url);
}

void BrowserWebView::call(const char* method) {
  if (view_) QMetaObject::invokeMethod(view_, method);
}

// A null result means that the script could not be run or was given up; a script that ran and
// returned nothing still gives a QVariant.
void BrowserWebView::runJavaScript(const QString& script, quint32 world, ScriptDone done) {
  QJSEngine* engine = view_ ? qjsEngine(view_) : nullptr;
  if (engine == nullptr) {
    done(std::nullopt);
    return;
  }
  const quint64 call = ++nextCall_;
  // Entered before the engine is called, so that an answer arriving during the call already finds
  // it.
  pending_.emplace(call, std::move(done));
  auto* callback = new ScriptCallback([this, call, guard = QPointer<BrowserWebView>(this)](const QVariant& value) {
    if (!guard) return;
    const auto it = pending_.find(call);
    // The entry is gone when failPending() has already answered this call; a late reply is then
    // dropped.
    if (it == pending_.end()) return;
    ScriptDone finish = std::move(it->second);
    // Erased before the callback runs, because the callback may start another script or fail the
    // pending ones, and both change the map.
    pending_.erase(it);
    finish(value);
  });
  // Without this the JavaScript garbage collector could delete the parentless object before the
  // reply arrives; it deletes itself in done() instead.
  QJSEngine::setObjectOwnership(callback, QJSEngine::CppOwnership);
  const QJSValue function = engine->newQObject(callback).property(QStringLiteral("done"));
  const bool started = QMetaObject::invokeMethod(view_, "runJavaScript", Q_ARG(QString, script), Q_ARG(quint32, world),
                                                 Q_ARG(QJSValue, function));
  if (!started) {
    callback->deleteLater();
    const auto it = pending_.find(call);
    if (it != pending_.end()) {
      ScriptDone finish = std::move(it->second);
      pending_.erase(it);
      finish(std::nullopt);
    }
  }
}

void BrowserWebView::runScript(const QString& body, const QVariantMap& args, ScriptDone done) {
  const quint64 id = ++nextId_;
  runJavaScript(BrowserScripts::start(id, body, args), BrowserScripts::kAgentWorld,
                [this, id, done = std::move(done), guard = QPointer<BrowserWebView>(this)](std::optional<QVariant> v) {
                  if (!guard) return;
                  // Anything but true means the wrapper from start() did not run, so there is no
                  // outcome to poll for.
                  if (!v || !v->toBool()) {
                    done(std::nullopt);
                    return;
                  }
                  pollReply(id, 0, done);
                });
}

void BrowserWebView::pollReply(quint64 id, int attempt, ScriptDone done) {
  runJavaScript(BrowserScripts::reply(id), BrowserScripts::kAgentWorld,
                [this, id, attempt, done, guard = QPointer<BrowserWebView>(this)](std::optional<QVariant> v) {
                  if (!guard) return;
                  if (!v) {
                    done(std::nullopt);
                    return;
                  }
                  const QVariantMap reply = v->toMap();
                  // The null of an unfinished script turns into an empty map, while a finished one
                  // has at least the "ok" key.
                  if (reply.isEmpty()) {
                    if (attempt >= kPollLimit) {
                      done(std::nullopt);
                      return;
                    }
                    // With this object as its context, the timer is dropped when the object is
                    // destroyed.
                    QTimer::singleShot(kPollMs, this, [this, id, attempt, done] { pollReply(id, attempt + 1, done); });
                    return;
                  }
                  // The error text of a script that threw is not passed on; the caller just gets
                  // none.
                  if (!reply.value(QStringLiteral("ok")).toBool()) {
                    done(std::nullopt);
                    return;
                  }
                  done(reply.value(QStringLiteral("value")));
                });
}

void BrowserWebView::evaluate(const QString& expression, ScriptDone done) { runJavaScript(expression, 0, std::move(done)); }

void BrowserWebView::failPending() {
  // The map is swapped out first, so scripts started by these callbacks land in the new map and
  // are not failed along with the old ones.
  auto pending = std::exchange(pending_, {});
  for (auto& [call, done] : pending) done(std::nullopt);
}

QImage BrowserWebView::grab() const {
  if (!onScreen()) return {};
  const QImage window = view_->window()->grabWindow();
  if (window.isNull()) return {};
  const qreal ratio = window.devicePixelRatio();
  // The window is grabbed whole and in device pixels, so the view's area is scaled before cutting:
  // at ratio 2, an item at (100, 50) of 400 by 300 is cut at (200, 100) with 800 by 600.
  const QRectF area = view_->mapRectToScene(QRectF(0, 0, view_->width(), view_->height()));
  return window.copy(QRectF(area.topLeft() * ratio, area.size() * ratio).toRect());
}

QQuickItem* BrowserWebView::focusProxy() const {
  if (!view_) return nullptr;
  // The engine draws and takes input through one child item of the view.
  for (QQuickItem* child : view_->childItems()) {
    if (QByteArray(child->metaObject()->className()).contains("Delegate")) return child;
  }
  return nullptr;
}

// True says that both events were delivered to the proxy, not that the page acted on them.
bool BrowserWebView::sendKey(const KeyStroke& stroke) {
  QQuickItem* proxy = focusProxy();
  if (proxy == nullptr || !onScreen()) return false;
  view_->forceActiveFocus();
  QKeyEvent press(QEvent::KeyPress, stroke.key, stroke.modifiers, stroke.text);
  QKeyEvent release(QEvent::KeyRelease, stroke.key, stroke.modifiers, stroke.text);
  QCoreApplication::sendEvent(proxy, &press);
  QCoreApplication::sendEvent(proxy, &release);
  return true;
}

bool BrowserWebView::sendClick(double x, double y) {
  QQuickItem* proxy = focusProxy();
  if (proxy == nullptr || !onScreen()) return false;
  const double zoom = view_->property("zoomFactor").toDouble();
  // Page coordinates are scaled by the zoom to get view coordinates: at zoom 1.5, (100, 40)
  // becomes (150, 60). A zoom that cannot be read gives 0 and counts as 1.
  const QPointF local = proxy->mapFromItem(view_, QPointF(x, y) * (zoom > 0 ? zoom : 1.0));
  const QPointF scene = proxy->mapToScene(local);
  const QPointF global = view_->window()->mapToGlobal(scene);
  QMouseEvent press(QEvent::MouseButtonPress, local, scene, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // The button list holds what is down after the event, so it names the left button for the press
  // and is empty for the release.
  QMouseEvent release(QEvent::MouseButtonRelease, local, scene, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(proxy, &press);
  QCoreApplication::sendEvent(proxy, &release);
  return true;
}

}  // namespace corvane::browser_ui

#include "browser_web_view.moc"
