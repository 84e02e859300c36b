#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QUrl>

namespace corvane::app {

// The state the root view of the main window follows: the session phase
// chooses between the start-up indicator, the sign-in screen and the
// signed-in main window; the identity of the signed-in content (user,
// tenant, role view, school) decides when that content is built anew.
//
// Hook for the session area: it sets `signInSource` to its sign-in screen's
// qrc URL, drives the phase through setPhase()/setIdentity(), and installs
// its restore operation with setRestore(). Until it does, the signed-out
// phase shows the shell's placeholder.
class RootModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString phase READ phaseName NOTIFY phaseChanged)
  Q_PROPERTY(QString identity READ identity NOTIFY identityChanged)
  Q_PROPERTY(QUrl signInSource READ signInSource WRITE setSignInSource NOTIFY signInSourceChanged)
  Q_PROPERTY(QUrl mainSource READ mainSource WRITE setMainSource NOTIFY mainSourceChanged)
  Q_PROPERTY(QString volatileNotice READ volatileNotice NOTIFY volatileNoticeChanged)
  Q_PROPERTY(QString windowTitle READ windowTitle CONSTANT)

 public:
  enum class Phase { launching, signedOut, waitingForBrowser, signingIn, accountCheck, signedIn };

  explicit RootModel(QString windowTitle, QObject* parent = nullptr);

  Phase phase() const noexcept { return phase_; }
  QString phaseName() const;
  void setPhase(Phase phase);
  Q_INVOKABLE void setPhaseName(const QString& name);
  // Follows the session's phase, except that while the window shows the
  // launch, the launch's restore of a stored session signing in keeps it:
  // the window goes from the launch straight to the signed-in window (or
  // to the sign-in screen when the restore fails), not through the sign-in
  // form for a moment.
  void followSessionPhase(const QString& name);

  QString identity() const { return identity_; }
  // uid + tenant key + role view name + school id, no separator.
  static QString identityOf(const QString& uid, const QString& tenant, const QString& viewAs,
                            const QString& schoolID);
  void setIdentity(const QString& identity);

  QUrl signInSource() const { return signInSource_; }
  void setSignInSource(const QUrl& source);
  QUrl mainSource() const { return mainSource_; }
  void setMainSource(const QUrl& source);

  QString volatileNotice() const { return volatileNotice_; }
  void setVolatileNotice(const QString& notice);
  QString windowTitle() const { return windowTitle_; }

  void setRestore(std::function<void()> restore) { restore_ = std::move(restore); }
  // The root view came on screen. Restore runs only while nobody is signed
  // in or signing in (launching, signedOut): a window opened again must not
  // open a second session record or register the desktop use once more.
  // The launch starts the restore itself, before the window is loaded, so
  // the session is read while the views are built; the root view shown
  // while that restore is under way (still launching) adds none.
  Q_INVOKABLE void viewShown();
  void restoreAtLaunch();
  int restoreCount() const noexcept { return restoreCount_; }

 Q_SIGNALS:
  void phaseChanged();
  void identityChanged();
  void signInSourceChanged();
  void mainSourceChanged();
  void volatileNoticeChanged();

 private:
  QString windowTitle_;
  Phase phase_ = Phase::launching;
  QString identity_;
  QUrl signInSource_;
  QUrl mainSource_;
  QString volatileNotice_;
  std::function<void()> restore_;
  int restoreCount_ = 0;
};

}  // namespace corvane::app
