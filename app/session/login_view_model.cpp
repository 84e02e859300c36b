/*
 * Holds the state of the sign-in screen: the chosen environment, the search text, the form fields
 * and the focused field. User actions change that state or pass a request to the session model,
 * and stateChanged tells the screen to read the derived values again. Lists and titles are
 * computed on each read from the session's tenants and the interface language, while the selection
 * is a copy of its own. The last used environment is restored at construction and again when the
 * number of tenants changes, but not over an existing selection.
 */
#include "session/login_view_model.h"

#include <algorithm>

#include "corvane/foundation/l10n.h"
#include "corvane/foundation/local_environment_title.h"
#include "corvane/foundation/settings_store.h"
#include "session/login_view_rules.h"
#include "ui/l10n_bridge.h"
#include "ui/qt_conversions.h"

namespace corvane::app::session {

LoginViewModel::LoginViewModel(SessionModel& session, foundation::L10n& l10n, foundation::SettingsStore& settings,
                               foundation::NativeBrand brand, QObject* parent)
    : QObject(parent), session_(&session), l10n_(l10n), settings_(settings), brand_(brand) {
  // Taken before the slot is connected, so the first tenantsChanged is compared with the list as
  // it stood at construction.
  knownTenantCount_ = session.tenantCount();
  // The connection ends with the sender, so `model` is alive in the slot.
  connect(&session, &SessionModel::tenantsChanged, this, [this, model = &session] {
    // A selection is restored once the list arrives, also after the screen appeared.
    if (model->tenantCount() != knownTenantCount_) {
      // Only a change in the number of tenants triggers a restore; a signal with the same count
      // just refreshes the screen.
      knownTenantCount_ = model->tenantCount();
      restoreLastTenant();
    }
    emit stateChanged();
  });
  connect(&session, &SessionModel::passwordResetFinished, this, [this](bool sent) { assign(resetSent_, sent); });
  // A language switched elsewhere (the settings, the sidebar) reaches the
  // screen's texts too, the heading among them.
  if (L10nBridge* bridge = L10nBridge::instance()) {
    // Passing this as the context object ends the connection when the view model is destroyed, so
    // the lambda cannot run on a dead object.
    connect(bridge, &L10nBridge::languageChanged, this, [this] {
      emit languageChanged();
      emit stateChanged();
    });
  }
  // Covers a tenant list that was already loaded before this object existed.
  restoreLastTenant();
}

QString LoginViewModel::shownTitle(const LoginTenant& tenant) const {
  // This installation's own environment, as the embedded backend seeds it,
  // is named in the interface language; a title given to it is shown as is.
  if (foundation::isSeededEnvironmentTitle(tenant.tenant, tenant.titel))
    return text(QStringLiteral("LOGIN.LOCAL_ENVIRONMENT"));
  return toQString(tenant.titel);
}

std::vector<LoginTenant> LoginViewModel::visible() const {
  return session_ ? session::visibleTenants(session_->session().tenants()) : std::vector<LoginTenant>{};
}

std::vector<LoginTenant> LoginViewModel::filtered() const {
  // The search matches the titles as the list shows them: the seeded
  // environment by its name in the interface language.
  const auto tenants = visible();
  // The displayed titles are put into copies only for matching. The result is then translated back
  // to the original records, so a selection made from it carries the delivered title and not a
  // translated one.
  std::vector<LoginTenant> shown = tenants;
  for (auto& tenant : shown) tenant.titel = toStdString(shownTitle(tenant));
  const auto matched = login_rules::filteredTenants(shown, toStdString(search_), brand_);
  std::vector<LoginTenant> out;
  for (const auto& match : matched) {
    // The tenant key links a match to its original, which relies on keys being unique in the list.
    // The order of the matches is kept.
    const auto original = std::find_if(tenants.begin(), tenants.end(),
                                       [&](const LoginTenant& tenant) { return tenant.tenant == match.tenant; });
    if (original != tenants.end()) out.push_back(*original);
  }
  return out;
}

QVariantMap LoginViewModel::selected() const { return selected_ ? SessionModel::tenantMap(*selected_) : QVariantMap{}; }

QString LoginViewModel::selectedName() const {
  if (!selected_) return {};
  // The administration name goes first: such an environment is shown under the translated label
  // whatever its own title is.
  return selected_->isAdminEnvironment() ? text(QStringLiteral("LOGIN.ADMIN_ENVIRONMENT")) : shownTitle(*selected_);
}

QVariantList LoginViewModel::matches() const {
  QVariantList out;
  const auto all = filtered();
  // Caps the rows at kMaxRows. listHeight, in contrast, passes on the full number of matches.
  for (std::size_t i = 0; i < all.size() && i < static_cast<std::size_t>(login_rules::kMaxRows); ++i) {
    QVariantMap row = SessionModel::tenantMap(all[i]);
    // Replaces the delivered title in the row, so the screen shows the same name the search
    // matched on.
    row.insert(QStringLiteral("titel"), shownTitle(all[i]));
    out.push_back(row);
  }
  return out;
}

int LoginViewModel::listHeight() const { return login_rules::listHeight(filtered().size()); }
bool LoginViewModel::showsSearchHint() const { return login_rules::showsSearchHint(toStdString(search_), brand_); }
QString LoginViewModel::heading() const {
  return text(toQString(login_rules::headingKey(selected_.has_value(), brand_)));
}
bool LoginViewModel::showsPasswordForm() const { return login_rules::showsPasswordForm(selected_, showsPassword_); }
bool LoginViewModel::offersEmailLink() const { return login_rules::offersEmailLink(selected_); }
bool LoginViewModel::canSubmit() const {
  return login_rules::canSubmitPassword(toStdString(email_), toStdString(password_));
}
QString LoginViewModel::searchPromptKey() const { return toQString(login_rules::searchPromptKey(brand_)); }
QString LoginViewModel::productName() const { return toQString(brand_.appTitle()); }
QString LoginViewModel::tint() const { return toQString(login_rules::editionTint(brand_)); }
QString LoginViewModel::language() const { return toQString(l10n_.language()); }

QVariantList LoginViewModel::languages() const {
  QVariantList out;
  for (const auto& language : l10n_.interfaceLanguages())
    out.push_back(QVariantMap{{QStringLiteral("code"), toQString(language.code)},
                              {QStringLiteral("name"), toQString(language.nativeName)}});
  return out;
}

QString LoginViewModel::text(const QString& key, const QString&) const {
  return toQString(l10n_.text(toStdString(key)));
}

void LoginViewModel::setSearch(const QString& value) { assign(search_, value); }
void LoginViewModel::setEmail(const QString& value) { assign(email_, value); }
void LoginViewModel::setPassword(const QString& value) { assign(password_, value); }

// Looks only among the visible environments, so the key of an administration environment selects
// nothing here. An unknown key leaves the state unchanged and sends no signal.
void LoginViewModel::selectTenant(const QString& key) {
  for (const auto& tenant : visible()) {
    if (toQString(tenant.tenant) != key) continue;
    // Stores a copy, because the list being walked is a temporary that is gone after the loop. A
    // later reload of the tenants therefore does not alter the selection.
    selected_ = tenant;
    search_.clear();
    emit stateChanged();
    return;
  }
}

// Takes the same environment that matches() lists in its first row, and does nothing when the
// search finds none.
void LoginViewModel::selectFirstMatch() {
  const auto all = filtered();
  if (all.empty()) return;
  selected_ = all.front();
  emit stateChanged();
}

void LoginViewModel::clearEnvironment() {
  // An error of the environment left (a wrong password) does not belong
  // under the environment picker.
  if (session_) session_->dismissError();
  selected_.reset();
  // Without this the next environment picked would open on the password form instead of on its own
  // sign-in choice.
  showsPassword_ = false;
  search_.clear();
  focus_ = QStringLiteral("search");
  emit stateChanged();
}

void LoginViewModel::reloadTenants() {
  if (session_) session_->loadTenants();
}

void LoginViewModel::showPasswordForm() {
  showsPassword_ = true;
  focus_ = QStringLiteral("email");
  emit stateChanged();
}

void LoginViewModel::selectAdminEnvironment() {
  if (!session_) return;
  // Searches the session's full list, since visible() has already removed administration
  // environments. The password form opens at once, without the choice step.
  const auto admin = session::adminTenant(session_->session().tenants());
  if (!admin) return;
  selected_ = admin;
  showsPassword_ = true;
  focus_ = QStringLiteral("email");
  emit stateChanged();
}

void LoginViewModel::submitPasswordSignIn() {
  if (!selected_ || !canSubmit() || !session_) return;
  // A sign-in already under way keeps the form as it is.
  if (!session_->signIn(email_, password_, toQString(selected_->tenant))) return;
  password_.clear();
  emit stateChanged();
}

void LoginViewModel::requestPasswordReset() {
  if (!selected_ || !session_) return;
  // The outcome is not known here; it arrives later through passwordResetFinished and is kept in
  // resetSent_.
  session_->sendPasswordReset(email_, toQString(selected_->tenant));
}

void LoginViewModel::startBrowserSignIn() {
  if (session_) session_->signInWithBrowser(selected_ ? toQString(selected_->tenant) : QString());
}

void LoginViewModel::backToSignInChoice() { assign(showsPassword_, false); }
void LoginViewModel::moveFocusToPassword() { assign(focus_, QStringLiteral("password")); }
void LoginViewModel::setFocusField(const QString& field) { assign(focus_, field); }

void LoginViewModel::cancelBrowserSignIn() {
  if (session_) session_->cancelBrowserSignIn();
}

void LoginViewModel::setLanguage(const QString& code) {
  // Signals go out only for a real change. Both are needed, as the heading, the selected name and
  // the row titles are derived from the language too.
  if (l10n_.setLanguage(toStdString(code)).changed) {
    emit languageChanged();
    emit stateChanged();
  }
}

// A selection already made wins over the stored one. Because candidates come from visible(), a
// stored key of an administration environment is not restored, and a key absent from the list
// leaves the picker open until the tenant count changes.
void LoginViewModel::restoreLastTenant() {
  if (selected_) return;
  const auto restored = login_rules::restoredTenant(visible(), settings_.string(DesktopSession::kLastTenantKey));
  if (!restored) return;
  selected_ = restored;
  emit stateChanged();
}

}  // namespace corvane::app::session
