#pragma once

#include <QString>
#include <QVariantMap>

namespace corvane::browser_ui {

// The scripts the built-in browser runs in its pages. The capture script
// runs in the page's own world at the creation of every main-frame document
// and reports through the web channel; all others run in the agent's world,
// which sees the document but not the page's own variables.
struct BrowserScripts {
  BrowserScripts() = delete;

  // The name of the capture relay in the page's web channel.
  static const char* const kRelayName;
  // The agent's world (the page's own is 0).
  static constexpr quint32 kAgentWorld = 11;

  static QString capture();
  // Starts `body` (the body of an async function taking `args`) and keeps
  // its outcome under `id` in the world; `reply` reads it back once it is
  // there (null until then).
  static QString start(quint64 id, const QString& body, const QVariantMap& args);
  static QString reply(quint64 id);

  static const char* const kPageText;
  static const char* const kOtherSiteFrames;
  static const char* const kElementQuery;
  static const char* const kProbeArm;
  static const char* const kProbeRead;
  static const char* const kScroll;
};

}  // namespace corvane::browser_ui
