#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "session/desktop_session.h"

namespace corvane::app::session {

// The desktop session as the views see it. The session's blocking
// operations run one after another on this model's worker thread; every
// change comes back to the GUI thread through core::postToUi and is
// published only when the value really changed.
class SessionModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The application makes the session model.")
  Q_PROPERTY(QString phase READ phase NOTIFY phaseChanged)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
  Q_PROPERTY(bool tenantsFailed READ tenantsFailed NOTIFY tenantsFailedChanged)
  Q_PROPERTY(QVariantList visibleTenants READ visibleTenants NOTIFY tenantsChanged)
  Q_PROPERTY(QVariantMap adminTenant READ adminTenant NOTIFY tenantsChanged)
  Q_PROPERTY(int tenantCount READ tenantCount NOTIFY tenantsChanged)
  // user|tenant|role view|school: a change means a fresh main window.
  Q_PROPERTY(QString contextIdentity READ contextIdentity NOTIFY contextChanged)
  Q_PROPERTY(QString displayName READ displayName NOTIFY contextChanged)
  // The role view of the signed-in user ("none", "medewerker",
  // "schoolAdmin"), the views the user may choose, and the chosen school.
  Q_PROPERTY(QString roleView READ roleView NOTIFY contextChanged)
  Q_PROPERTY(QStringList roleViews READ roleViews NOTIFY contextChanged)
  Q_PROPERTY(QString schoolId READ schoolId NOTIFY contextChanged)
  // The browser sign-in's page while no browser could open it: the user
  // opens or copies it; empty otherwise.
  Q_PROPERTY(QString browserAddress READ browserAddress NOTIFY browserAddressChanged)
  // The screen waits: from the click on a sign-in until it has ended, and
  // while a restored session signs in; not during the browser wait, which
  // shows its own card with its cancel button.
  Q_PROPERTY(bool signingIn READ signingIn NOTIFY signingInChanged)

 public:
  explicit SessionModel(DesktopSession& session, QObject* parent = nullptr);
  ~SessionModel() override;

  DesktopSession& session() { return session_; }

  QString phase() const { return phase_; }
  QString errorMessage() const { return errorMessage_; }
  bool tenantsFailed() const { return tenantsFailed_; }
  QVariantList visibleTenants() const { return visibleTenants_; }
  QVariantMap adminTenant() const { return adminTenant_; }
  int tenantCount() const { return tenantCount_; }
  QString contextIdentity() const { return contextIdentity_; }
  QString displayName() const { return displayName_; }
  QString browserAddress() const { return browserAddress_; }
  QString roleView() const { return roleView_; }
  QStringList roleViews() const { return roleViews_; }
  QString schoolId() const { return schoolId_; }
  bool signingIn() const { return signingIn_; }
  // A view the user may not choose, or an unknown one, changes nothing.
  Q_INVOKABLE void setRoleView(const QString& view);
  Q_INVOKABLE void selectSchool(const QString& schoolId);
  Q_INVOKABLE void copyBrowserAddress() const;

  Q_INVOKABLE void restore();
  Q_INVOKABLE void loadTenants();
  // One sign-in at a time: one asked while another is queued or under way
  // (a double click, the browser beside the form) is refused, false, and
  // changes nothing. An empty key signs in without an environment.
  Q_INVOKABLE bool signInWithBrowser(const QString& tenantKey);
  Q_INVOKABLE bool signIn(const QString& email, const QString& password, const QString& tenantKey);
  Q_INVOKABLE void sendPasswordReset(const QString& email, const QString& tenantKey);
  Q_INVOKABLE void cancelBrowserSignIn();
  // The last sign-in's error no longer applies.
  void dismissError();
  Q_INVOKABLE void signOut();

  std::optional<LoginTenant> tenantByKey(const QString& key) const;
  static QVariantMap tenantMap(const LoginTenant& tenant);
  // Blocks until the worker has run everything queued so far (tests).
  void waitForIdle();

 Q_SIGNALS:
  void phaseChanged();
  void errorMessageChanged();
  void tenantsFailedChanged();
  void tenantsChanged();
  void contextChanged();
  void passwordResetFinished(bool sent);
  void browserAddressChanged();
  void signingInChanged();

 private:
  void run(std::function<void()> job);
  // Queues a sign-in unless one is asked already.
  bool runSignIn(std::function<void()> job);
  static void postRefresh(const std::shared_ptr<std::atomic<SessionModel*>>& alive);
  void refresh();
  void work(std::stop_token stop);

  DesktopSession& session_;
  QString phase_;
  QString errorMessage_;
  bool tenantsFailed_ = false;
  QVariantList visibleTenants_;
  QVariantMap adminTenant_;
  int tenantCount_ = 0;
  QString contextIdentity_;
  QString displayName_;
  QString browserAddress_;
  QString roleView_;
  QStringList roleViews_;
  QString schoolId_;
  bool signingIn_ = false;
  std::vector<LoginTenant> tenants_;
  // Set on the GUI thread when a sign-in is queued, cleared by the worker
  // when it has run.
  std::atomic<bool> signInAsked_{false};

  // Checked by posted refreshes: the model may be gone by then.
  std::shared_ptr<std::atomic<SessionModel*>> alive_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  std::jthread worker_;
};

}  // namespace corvane::app::session
