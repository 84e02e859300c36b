/*
 * Holds what the root view shows and signals each value only when it really changes, so setting
 * the same value again rebuilds nothing. Session phases arrive by name through followSessionPhase,
 * and viewShown decides whether the installed restore runs.
 */
#include "shell/root_model.h"

#include <array>
#include <utility>

namespace corvane::app {

namespace {
// Used in both directions. A phase without an entry here would read as an empty name, and
// setPhaseName ignores a name that is not listed.
constexpr std::array<std::pair<RootModel::Phase, const char*>, 6> kPhaseNames{{
    {RootModel::Phase::launching, "launching"},
    {RootModel::Phase::signedOut, "signedOut"},
    {RootModel::Phase::waitingForBrowser, "waitingForBrowser"},
    {RootModel::Phase::signingIn, "signingIn"},
    {RootModel::Phase::accountCheck, "accountCheck"},
    {RootModel::Phase::signedIn, "signedIn"},
}};
}  // namespace

RootModel::RootModel(QString windowTitle, QObject* parent)
    : QObject(parent), windowTitle_(std::move(windowTitle)) {}

QString RootModel::phaseName() const {
  for (const auto& [phase, name] : kPhaseNames) {
    if (phase == phase_) return QString::fromLatin1(name);
  }
  return {};
}

void RootModel::setPhase(Phase phase) {
  if (phase == phase_) return;
  phase_ = phase;
  Q_EMIT phaseChanged();
}

void RootModel::setPhaseName(const QString& name) {
  for (const auto& [phase, text] : kPhaseNames) {
    if (name == QLatin1String(text)) setPhase(phase);
  }
}

void RootModel::followSessionPhase(const QString& name) {
  // Only this one pair is held back; signedIn or signedOut still ends the launch.
  if (phase_ == Phase::launching && name == QLatin1String("signingIn")) return;
  setPhaseName(name);
}

QString RootModel::identityOf(const QString& uid, const QString& tenant, const QString& viewAs,
                              const QString& schoolID) {
  return uid + tenant + viewAs + schoolID;
}

void RootModel::setIdentity(const QString& identity) {
  if (identity == identity_) return;
  identity_ = identity;
  Q_EMIT identityChanged();
}

void RootModel::setSignInSource(const QUrl& source) {
  if (source == signInSource_) return;
  signInSource_ = source;
  Q_EMIT signInSourceChanged();
}

void RootModel::setMainSource(const QUrl& source) {
  if (source == mainSource_) return;
  mainSource_ = source;
  Q_EMIT mainSourceChanged();
}

void RootModel::setVolatileNotice(const QString& notice) {
  if (notice == volatileNotice_) return;
  volatileNotice_ = notice;
  Q_EMIT volatileNoticeChanged();
}

void RootModel::viewShown() {
  if (phase_ != Phase::launching && phase_ != Phase::signedOut) return;
  if (phase_ == Phase::launching && restoreCount_ > 0) return;  // the launch's restore is under way
  // Counted before the call, so a viewShown made from within the restore returns above while still
  // launching. It counts even when no restore is installed, so setRestore must come before
  // restoreAtLaunch or the launch's one run is spent. Once signedOut, each call runs the restore
  // again: the count goes from 1 to 2.
  ++restoreCount_;
  if (restore_) restore_();
}

void RootModel::restoreAtLaunch() { viewShown(); }

}  // namespace corvane::app
