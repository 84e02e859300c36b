/*
 * Bridges the session's blocking operations to properties the views can read on the GUI thread.
 * Most calls wrap an operation in a job; run() queues it and one worker thread takes the jobs in
 * order. The session's observers post a refresh to the GUI thread, where refresh() copies the
 * session's state into cached fields and signals what differs. mutex_ guards the queue, busy_ and
 * the worker's start, while the cached fields belong to the GUI thread. Cancelling a browser
 * sign-in and dismissing an error bypass the queue, so they need not wait behind a running job.
 */
#include "session/session_model.h"

#include <QClipboard>
#include <QGuiApplication>

#include "corvane/core/ui_dispatcher.h"
#include "ui/qt_conversions.h"

namespace corvane::app::session {

SessionModel::SessionModel(DesktopSession& session, QObject* parent)
    : QObject(parent), session_(session), alive_(std::make_shared<std::atomic<SessionModel*>>(this)) {
  // The observers hold the shared cell instead of `this`, so a refresh delivered after destruction
  // finds null and does nothing.
  const auto observe = [alive = alive_] { postRefresh(alive); };
  session_.setObserver(observe);
  session_.browser().setAddressObserver(observe);
  refresh();
}

SessionModel::~SessionModel() {
  // Cleared before anything else, so refreshes already posted become no-ops. Check and use both
  // happen on the GUI thread, which is why the model must be destroyed there too.
  alive_->store(nullptr);
  session_.setObserver({});
  session_.browser().setAddressObserver({});
  // Comes before the join, because the worker may be inside a browser sign-in and the join lasts
  // until the running job ends.
  session_.browser().cancel();
  // Joined in place: a job may still post another one meanwhile, which
  // reads the worker under the lock.
  worker_.request_stop();
  if (worker_.joinable()) worker_.join();
}

void SessionModel::work(std::stop_token stop) {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      // The wait returns the predicate's value, so a stop request ends the loop only when the
      // queue is empty: jobs queued before destruction still run.
      if (!changed_.wait(lock, stop, [&] { return !jobs_.empty(); })) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // Set under the same lock as the removal; otherwise waitForIdle() could see an empty queue
      // just before the job starts.
      busy_ = true;
    }
    job();
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
    }
    changed_.notify_all();
  }
}

void SessionModel::run(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // The worker comes with the first job: a restored session signs in
    // without one.
    if (!worker_.joinable()) worker_ = std::jthread([this](std::stop_token stop) { work(stop); });
  }
  // The worker and waitForIdle() share this condition variable, so waking just one waiter could
  // wake the wrong one.
  changed_.notify_all();
}

void SessionModel::postRefresh(const std::shared_ptr<std::atomic<SessionModel*>>& alive) {
  core::postToUi([alive] {
    if (SessionModel* model = alive->load()) model->refresh();
  });
}

bool SessionModel::runSignIn(std::function<void()> job) {
  // exchange() sets the flag and yields its old value in one step, so a second request sees true
  // and is refused.
  if (signInAsked_.exchange(true)) return false;
  run([this, job = std::move(job)] {
    job();
    // Cleared before the refresh is posted; the other way round, that refresh could still read
    // true and leave signingIn_ set.
    signInAsked_ = false;
    postRefresh(alive_);
  });
  // Shows the waiting state at once, even when other jobs are still ahead in the queue.
  refresh();
  return true;
}

void SessionModel::waitForIdle() {
  std::unique_lock lock(mutex_);
  // Idle says nothing about the GUI thread: a refresh posted by the last job may still be pending
  // there.
  changed_.wait(lock, [&] { return jobs_.empty() && !busy_; });
}

QVariantMap SessionModel::tenantMap(const LoginTenant& tenant) {
  return {{QStringLiteral("tenant"), toQString(tenant.tenant)},
          {QStringLiteral("tenantId"), toQString(tenant.tenantId)},
          {QStringLiteral("titel"), toQString(tenant.titel)},
          {QStringLiteral("isAdmin"), tenant.isAdminEnvironment()},
          {QStringLiteral("emailWachtwoord"), tenant.emailWachtwoord == true}};
}

void SessionModel::refresh() {
  // Every field first, the notifications after: a slot that follows one
  // notification reads the others' new values (a phase that turns signed in
  // comes with the context it was reached with).
  const QString phase = toQString(phaseName(session_.phase()));
  const bool phaseDiffers = phase != phase_;
  phase_ = phase;
  const QString error = toQString(session_.errorMessage().value_or(""));
  const bool errorDiffers = error != errorMessage_;
  errorMessage_ = error;
  const bool failed = session_.tenantsFailed();
  const bool failedDiffers = failed != tenantsFailed_;
  tenantsFailed_ = failed;
  auto tenants = session_.tenants();
  const bool tenantsDiffer = tenants != tenants_;
  // The visible list, the admin entry and the count all derive from tenants_, so they are rebuilt
  // together and share one signal.
  if (tenantsDiffer) {
    tenants_ = std::move(tenants);
    QVariantList visible;
    for (const auto& tenant : session::visibleTenants(tenants_)) visible.push_back(tenantMap(tenant));
    visibleTenants_ = visible;
    const auto admin = session::adminTenant(tenants_);
    adminTenant_ = admin ? tenantMap(*admin) : QVariantMap{};
    tenantCount_ = static_cast<int>(tenants_.size());
  }
  const auto context = session_.context();
  QString identity;
  QString name;
  if (context) {
    // User "u1" at tenant "north" in the view "none" without a school gives "u1|north|none|"; the
    // last bar stays.
    identity = toQString(context->uid + "|" + context->tenant.tenant + "|" +
                         std::string(roleViewRawValue(context->viewAs)) + "|" + context->session.schoolID.value_or(""));
    name = toQString(context->displayName);
  }
  const QString address = toQString(session_.browser().browserAddress());
  const bool addressDiffers = address != browserAddress_;
  browserAddress_ = address;
  QString view;
  QStringList views;
  QString school;
  if (context) {
    view = toQString(roleViewRawValue(context->viewAs));
    // "none" is offered to every signed-in user, so a lowered view can be left again. The other
    // two depend on the real claims, so choosing a lower view does not shorten this list.
    views << toQString(roleViewRawValue(SignedInContext::RoleView::none));
    if (context->canViewAsMedewerker()) views << toQString(roleViewRawValue(SignedInContext::RoleView::medewerker));
    if (context->canViewAsSchoolAdmin()) views << toQString(roleViewRawValue(SignedInContext::RoleView::schoolAdmin));
    school = toQString(context->session.schoolID.value_or(""));
  }
  const bool contextDiffers = identity != contextIdentity_ || name != displayName_ || view != roleView_ ||
                              views != roleViews_ || school != schoolId_;
  contextIdentity_ = identity;
  displayName_ = name;
  roleView_ = view;
  roleViews_ = views;
  schoolId_ = school;
  // With the flag set, an unchanged phase counts as busy but "waitingForBrowser" does not. Without
  // the flag, as during a restore, the phase "signingIn" alone decides.
  const bool busy = phase_ == QLatin1String("signingIn") ||
                    (signInAsked_ && phase_ != QLatin1String("waitingForBrowser"));
  const bool busyDiffers = busy != signingIn_;
  signingIn_ = busy;
  if (contextDiffers) emit contextChanged();
  if (phaseDiffers) emit phaseChanged();
  if (errorDiffers) emit errorMessageChanged();
  if (failedDiffers) emit tenantsFailedChanged();
  if (tenantsDiffer) emit tenantsChanged();
  if (addressDiffers) emit browserAddressChanged();
  if (busyDiffers) emit signingInChanged();
}

void SessionModel::copyBrowserAddress() const {
  if (!browserAddress_.isEmpty()) QGuiApplication::clipboard()->setText(browserAddress_);
}

// Searches the list cached by the last refresh and returns a copy, so a job keeps its tenant when
// tenants_ is replaced. For an unknown key the browser sign-in goes on without a tenant, while
// signIn() and sendPasswordReset() give up.
std::optional<LoginTenant> SessionModel::tenantByKey(const QString& key) const {
  const std::string wanted = toStdString(key);
  for (const auto& tenant : tenants_)
    if (tenant.tenant == wanted) return tenant;
  return std::nullopt;
}

void SessionModel::restore() {
  run([this] { session_.restore(); });
}

void SessionModel::loadTenants() {
  run([this] { session_.loadTenants(); });
}

bool SessionModel::signInWithBrowser(const QString& tenantKey) {
  // The lookup runs in the capture, on the calling thread, because the worker must not read
  // tenants_.
  return runSignIn([this, tenant = tenantByKey(tenantKey)] { session_.signInWithBrowser(tenant); });
}

bool SessionModel::signIn(const QString& email, const QString& password, const QString& tenantKey) {
  const auto tenant = tenantByKey(tenantKey);
  if (!tenant) return false;
  return runSignIn([this, email = toStdString(email), password = toStdString(password), tenant = *tenant] {
    session_.signIn(email, password, tenant);
  });
}

void SessionModel::sendPasswordReset(const QString& email, const QString& tenantKey) {
  const auto tenant = tenantByKey(tenantKey);
  if (!tenant) return;
  // The job may use `this`, since the destructor joins the worker. The posted result can arrive
  // after that join and therefore goes through `alive`.
  run([this, alive = alive_, email = toStdString(email), tenant = *tenant] {
    const bool sent = session_.sendPasswordReset(email, tenant);
    core::postToUi([alive, sent] {
      if (SessionModel* model = alive->load()) emit model->passwordResetFinished(sent);
    });
  });
}

void SessionModel::dismissError() {
  session_.dismissError();
  refresh();
}

void SessionModel::cancelBrowserSignIn() {
  // Straight from the GUI thread: the worker is busy waiting for the browser.
  session_.cancelBrowserSignIn();
  refresh();
}

void SessionModel::setRoleView(const QString& view) {
  const auto chosen = roleViewFromRawValue(toStdString(view));
  // Unknown names fail the first test, views not offered to this user the second. Signed out,
  // roleViews_ is empty and every view is refused.
  if (!chosen || !roleViews_.contains(view)) return;
  run([this, view = *chosen] { session_.setViewAs(view); });
}

void SessionModel::selectSchool(const QString& schoolId) {
  if (schoolId.isEmpty()) return;
  run([this, id = toStdString(schoolId)] { session_.selectSchool(id); });
}

void SessionModel::signOut() {
  run([this] { session_.signOut(); });
}

}  // namespace corvane::app::session
