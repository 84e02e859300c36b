#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvane::foundation {
class L10n;
}

namespace corvane::app {

// The one QML-facing object over foundation's L10n: views never hold user
// texts of their own, they ask `L10n.t("KEY")` (with parameters as a map).
// The application sets the instance before the first view loads; a view
// that needs to follow a language switch reads `language` in its binding.
class L10nBridge final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(L10n)
  QML_SINGLETON
  Q_PROPERTY(QString language READ language NOTIFY languageChanged)
  Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY languageChanged)

 public:
  explicit L10nBridge(foundation::L10n& l10n, QObject* parent = nullptr);

  QString language() const;
  bool rightToLeft() const;

  Q_INVOKABLE QString t(const QString& key, const QVariantMap& params = {}) const;
  // Tells views that the language changed (the application calls it after
  // foundation's L10n switched).
  void notifyLanguageChanged();

  static void setInstance(L10nBridge* bridge);
  static L10nBridge* instance();
  static L10nBridge* create(QQmlEngine* engine, QJSEngine* script);

 Q_SIGNALS:
  void languageChanged();

 private:
  foundation::L10n& l10n_;
};

}  // namespace corvane::app
