#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariant>

#include "browser/browser_rules.h"

namespace corvane::browser_ui {

// The one web engine view of the browser panel (a QML WebEngineView made
// from BrowserWebView.qml), driven through its QML interface only, so the
// web engine's libraries load with the first view and never with the app.
// Scripts of the agent run in their own world as async functions whose
// outcome is read back by a request id (the engine's own call does not wait
// for a promise). Input goes to the view's focus proxy as real key and mouse
// events. GUI thread only.
class BrowserWebView final : public QObject {
  Q_OBJECT

 public:
  using ScriptDone = std::function<void(std::optional<QVariant>)>;

  explicit BrowserWebView(QQuickItem* view, QObject* parent = nullptr);

  QQuickItem* item() const { return view_.data(); }
  bool alive() const { return !view_.isNull(); }
  QUrl url() const;
  QString title() const;
  bool loading() const;
  bool canGoBack() const;
  bool canGoForward() const;
  // In a window that is on screen.
  bool onScreen() const;

  void load(const QUrl& url);
  void call(const char* method);

  // Runs `body` (an async function body over `args`) in the agent's world;
  // `done` gets its value, or none when it threw, the page went or its
  // process ended.
  void runScript(const QString& body, const QVariantMap& args, ScriptDone done);
  // Runs a plain expression in the page's own world (tests, capture).
  void evaluate(const QString& expression, ScriptDone done);
  // The page's pixels; a null image when it cannot be grabbed.
  QImage grab() const;
  // Sends the key press and release, or the left click at a point in CSS
  // pixels of the page's viewport, to the focus proxy. False when there is
  // none.
  bool sendKey(const KeyStroke& stroke);
  bool sendClick(double x, double y);
  // Fails every script still waiting (the page's process ended).
  void failPending();

 private:
  QQuickItem* focusProxy() const;
  void runJavaScript(const QString& script, quint32 world, ScriptDone done);
  void pollReply(quint64 id, int attempt, ScriptDone done);

  QPointer<QQuickItem> view_;
  quint64 nextId_ = 0;
  quint64 nextCall_ = 0;
  std::map<quint64, ScriptDone> pending_;
};

}  // namespace corvane::browser_ui
