#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "corvane/foundation/native_brand.h"
#include "session/login_tenant.h"
#include "session/session_model.h"

namespace corvane::foundation {
class L10n;
class SettingsStore;
}  // namespace corvane::foundation

namespace corvane::app::session {

// The state of the sign-in screen: the chosen environment, the search, the
// e-mail form and the texts in the current language. The screen's rules
// live here and in login_rules; the views only bind and call.
class LoginViewModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The application makes the sign-in view model.")
  Q_PROPERTY(SessionModel* session READ session CONSTANT)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY stateChanged)
  Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY stateChanged)
  Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY stateChanged)
  Q_PROPERTY(bool showsPassword READ showsPassword NOTIFY stateChanged)
  Q_PROPERTY(bool resetSent READ resetSent NOTIFY stateChanged)
  // The field that has the keyboard: the model moves it ("search",
  // "email", "password"), and a field the user clicks into says so, so a
  // later change of the state does not pull the keyboard back.
  Q_PROPERTY(QString focusField READ focusField WRITE setFocusField NOTIFY stateChanged)
  Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY stateChanged)
  Q_PROPERTY(QVariantMap selected READ selected NOTIFY stateChanged)
  Q_PROPERTY(QString selectedName READ selectedName NOTIFY stateChanged)
  Q_PROPERTY(bool selectedIsAdmin READ selectedIsAdmin NOTIFY stateChanged)
  Q_PROPERTY(QVariantList matches READ matches NOTIFY stateChanged)
  Q_PROPERTY(int listHeight READ listHeight NOTIFY stateChanged)
  Q_PROPERTY(bool showsSearchHint READ showsSearchHint NOTIFY stateChanged)
  Q_PROPERTY(QString heading READ heading NOTIFY stateChanged)
  Q_PROPERTY(bool showsPasswordForm READ showsPasswordForm NOTIFY stateChanged)
  Q_PROPERTY(bool offersEmailLink READ offersEmailLink NOTIFY stateChanged)
  Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY stateChanged)
  Q_PROPERTY(bool canRequestReset READ canRequestReset NOTIFY stateChanged)
  Q_PROPERTY(QString productName READ productName CONSTANT)
  // The text key of the environment search's prompt in this edition.
  Q_PROPERTY(QString searchPromptKey READ searchPromptKey CONSTANT)
  Q_PROPERTY(QString tint READ tint CONSTANT)
  Q_PROPERTY(QString language READ language NOTIFY languageChanged)
  Q_PROPERTY(QVariantList languages READ languages CONSTANT)

 public:
  LoginViewModel(SessionModel& session, foundation::L10n& l10n, foundation::SettingsStore& settings,
                 foundation::NativeBrand brand, QObject* parent = nullptr);

  SessionModel* session() const { return session_; }
  QString search() const { return search_; }
  QString email() const { return email_; }
  QString password() const { return password_; }
  bool showsPassword() const { return showsPassword_; }
  bool resetSent() const { return resetSent_; }
  QString focusField() const { return focus_; }
  bool hasSelection() const { return selected_.has_value(); }
  QVariantMap selected() const;
  QString selectedName() const;
  bool selectedIsAdmin() const { return selected_ && selected_->isAdminEnvironment(); }
  QVariantList matches() const;
  int listHeight() const;
  bool showsSearchHint() const;
  QString heading() const;
  QString searchPromptKey() const;
  bool showsPasswordForm() const;
  bool offersEmailLink() const;
  bool canSubmit() const;
  bool canRequestReset() const { return !email_.isEmpty(); }
  QString productName() const;
  QString tint() const;
  QString language() const;
  QVariantList languages() const;

  void setSearch(const QString& value);
  void setEmail(const QString& value);
  void setPassword(const QString& value);
  void setFocusField(const QString& field);

  // The text of a key in the current language; bindings that call it
  // re-evaluate when `language` changes (pass it as the second argument).
  Q_INVOKABLE QString text(const QString& key, const QString& languageDependency = {}) const;

  Q_INVOKABLE void selectTenant(const QString& key);
  Q_INVOKABLE void selectFirstMatch();
  Q_INVOKABLE void clearEnvironment();
  Q_INVOKABLE void reloadTenants();
  Q_INVOKABLE void showPasswordForm();
  Q_INVOKABLE void selectAdminEnvironment();
  Q_INVOKABLE void submitPasswordSignIn();
  Q_INVOKABLE void requestPasswordReset();
  Q_INVOKABLE void startBrowserSignIn();
  Q_INVOKABLE void backToSignInChoice();
  Q_INVOKABLE void moveFocusToPassword();
  Q_INVOKABLE void cancelBrowserSignIn();
  Q_INVOKABLE void setLanguage(const QString& code);
  Q_INVOKABLE void restoreLastTenant();

 Q_SIGNALS:
  void stateChanged();
  void languageChanged();

 private:
  std::vector<LoginTenant> visible() const;
  std::vector<LoginTenant> filtered() const;
  // The title a row or the chosen environment shows.
  QString shownTitle(const LoginTenant& tenant) const;
  template <class T>
  void assign(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Q_EMIT stateChanged();
  }

  QPointer<SessionModel> session_;
  foundation::L10n& l10n_;
  foundation::SettingsStore& settings_;
  foundation::NativeBrand brand_;
  std::optional<LoginTenant> selected_;
  QString search_;
  QString email_;
  QString password_;
  bool showsPassword_ = false;
  bool resetSent_ = false;
  QString focus_;
  int knownTenantCount_ = 0;
};

}  // namespace corvane::app::session
