/*
 * Holds what the account screen shows and runs the backend work behind it: login methods, main
 * location, password and migration. Work that waits runs in a job on jobs_; the job gathers its
 * outcome and post() hands over a closure that changes the members and emits the signals. load()
 * fills the state and applies whatever it managed to fetch, even after a failure. Most changes by
 * the user go through runAction(), which admits one at a time, checks the identity first and turns
 * an exception into a message. Saving the main location depends on an earlier load() that found
 * the employee record.
 */
#include "account/account_model.h"

#include <algorithm>
#include <cctype>

#include "corvane/backend/backend_error.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/query.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/cloud_only_callables.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/local_environment_title.h"
#include "corvane/foundation/translation_catalogs.h"
#include "ui/gui_tasks.h"

namespace corvane::account {
namespace {

using backend::BackendError;
using backend::BackendErrorCode;
using backend::DocumentValue;
using backend::FunctionsError;
using backend::FunctionsErrorCode;
using core::JSONValue;

// The tenant called "default" uses this database; the accounts record is read from it whatever the
// tenant is.
constexpr const char* kDefaultDatabase = "(default)";
constexpr double kMailTimeout = 60;
constexpr double kStatusTimeout = 60;
constexpr double kStartTimeout = 540;

// A failure the account screen words itself: a text key, or a message the
// backend sent (the "VelmoraAccount" failures of the login mails).
class AccountFailure final : public std::exception {
 public:
  // The constructor is private, so a failure has to state through one of these two factories
  // whether its text is a key or a finished message.
  static AccountFailure key(std::string key) { return AccountFailure(std::move(key), true); }
  static AccountFailure message(std::string message) { return AccountFailure(std::move(message), false); }
  // For a key this is the bare key, so messageOf() must look at isKey() before showing it.
  const char* what() const noexcept override { return text_.c_str(); }
  bool isKey() const noexcept { return isKey_; }

 private:
  AccountFailure(std::string text, bool isKey) : text_(std::move(text)), isKey_(isKey) {}
  std::string text_;
  bool isKey_;
};

// Not just for a changed user: unlink() throws it when the method may no longer be unlinked, and
// sendLoginEmail() when the account has no e-mail address to use.
AccountFailure identityChanged() { return AccountFailure::key("NATIVE.ACCOUNT.IDENTITY_CHANGED"); }

std::set<std::string> providersOf(const backend::User& user) {
  std::set<std::string> out;
  for (const auto& info : user.providerData) out.insert(info.providerId);
  return out;
}

std::string lowerCased(std::string text) {
  // The parameter is unsigned because std::tolower is undefined for negative char values. The work
  // is done byte by byte, not by Unicode letter.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool hasRole(const std::vector<std::string>& roles, std::string_view role) {
  return std::find(roles.begin(), roles.end(), role) != roles.end();
}

// Overwrites a secret before its memory is given back.
void wipe(std::string& secret) {
  // The fill must come before clear(): afterwards the size is zero and there would be nothing left
  // to overwrite.
  std::fill(secret.begin(), secret.end(), '\0');
  secret.clear();
}

QVariant toVariant(const JSONValue& value) { return QVariant::fromValue(QString::fromStdString(value.jsonString())); }

// A value of a source record in its plain text form; `fallback` when missing.
QString plainText(const JSONValue& record, std::string_view key, const char* fallback) {
  // A record that is no object counts as lacking the member. Strings come out without quotes,
  // integers as digits and other values as JSON, so true becomes "true".
  const JSONValue* value = record.isObject() ? record.member(key) : nullptr;
  if (value == nullptr || value->isNull()) return QString::fromUtf8(fallback);
  if (const std::string* text = value->stringValue()) return QString::fromStdString(*text);
  if (const auto integer = value->intValue()) return QString::number(*integer);
  return QString::fromStdString(value->jsonString());
}

// Stricter than plainText(): a member that is not a string gives an empty text, not its written
// form.
QString textOr(const JSONValue& record, std::string_view key) {
  const JSONValue* value = record.isObject() ? record.member(key) : nullptr;
  const std::string* text = value != nullptr ? value->stringValue() : nullptr;
  return text != nullptr ? QString::fromStdString(*text) : QString();
}

}  // namespace

AccountModel::AccountModel(app::session::SignedInContext context, Services services, QObject* parent)
    : QObject(parent), context_(std::move(context)), services_(std::move(services)), self_(this) {
  const auto it = context_.session.tenant.find("gebruikerMigratieBron");
  if (it != context_.session.tenant.end())
    if (const std::string* source = it->second.stringValue()) tenantMigrationSource_ = *source;
  // A user with neither an e-mail address nor a linked provider counts as anonymous. This is
  // settled once here; load() does not revise it.
  if (services_.auth != nullptr)
    if (const auto user = services_.auth->currentUser())
      anonymous_ = !user->email && user->providerData.empty();
}

AccountModel::~AccountModel() = default;

// ------------------------------------------------------------- state

QVariantMap AccountModel::profile() const {
  // The e-mail address stands in for an empty display name under "name", while "displayName" stays
  // empty so the two cases can be told apart.
  const QString name = QString::fromStdString(context_.displayName.empty() ? context_.email : context_.displayName);
  const std::string initials = context_.initials();
  return {{"displayName", QString::fromStdString(context_.displayName)},
          {"name", name},
          {"email", QString::fromStdString(context_.email)},
          {"initials", initials.empty() ? QStringLiteral("?") : QString::fromStdString(initials)},
          {"photoURL", context_.photoURL ? QString::fromStdString(*context_.photoURL) : QString()},
          {"uid", QString::fromStdString(context_.uid)},
          {"tenantTitle", QString::fromStdString(foundation::shownEnvironmentTitle(context_.tenant.tenant, context_.tenant.titel))},
          {"productName", QString::fromUtf8(foundation::appTitle(services_.edition).data(),
                                            static_cast<qsizetype>(foundation::appTitle(services_.edition).size()))}};
}

std::vector<std::string> AccountModel::roleTextKeys() const {
  return app::session::roleTextKeys(context_.roles(), context_.isDocent(), services_.edition);
}

QStringList AccountModel::roleTextKeyList() const {
  QStringList out;
  for (const auto& key : roleTextKeys()) out.push_back(QString::fromStdString(key));
  return out;
}

QVariantList AccountModel::schoolList() const {
  QVariantList out;
  for (const auto& school : schools_)
    out.push_back(QVariantMap{{"id", QString::fromStdString(school.id)}, {"title", QString::fromStdString(school.title)}});
  return out;
}

void AccountModel::setSchoolID(const QString& id) {
  const std::string value = id.toStdString();
  // Returning on an equal value keeps a picker bound to this property from notifying itself in a
  // loop. A new choice is local until saveMainLocation() writes it.
  if (value == schoolID_) return;
  schoolID_ = value;
  Q_EMIT schoolIDChanged();
}

// The last condition keeps the section hidden until load() has brought at least one school.
bool AccountModel::showsMainLocation() const {
  return hasRole(context_.roles(), "medewerker") && context_.tenant.tenant != "default" && !schools_.empty();
}

QStringList AccountModel::providerList() const {
  QStringList out;
  for (const auto& provider : providers_) out.push_back(QString::fromStdString(provider));
  return out;
}

QVariantList AccountModel::loginMethods() const {
  QVariantList out;
  // The rows follow the order of kListedProviders and include methods that are not linked, so each
  // can offer its action.
  for (std::string_view provider : kListedProviders) {
    const std::string id(provider);
    const bool linked = providers_.contains(id);
    QString title;
    QString symbol;
    if (provider == kPasswordProvider) {
      title = QString::fromStdString(text("LABELS.EMAIL"));
      symbol = QStringLiteral("envelope");
    } else if (provider == kGoogleProvider) {
      title = QStringLiteral("Google");
      symbol = QStringLiteral("globe");  // the icon theme has no letter mark
    } else {
      title = QStringLiteral("Microsoft");
      symbol = QStringLiteral("square.grid.2x2");
    }
    // The one action that fits the row: a sign-in link for a missing
    // e-mail method, the browser for a missing federated one, unlinking for
    // a federated one that is not the only one.
    QString action;
    // The order of the tests matters. A linked federated method reads "onlyMethod" just when
    // unlinking was refused before, and a linked e-mail method that can't be unlinked keeps an
    // empty action.
    if (!linked)
      action = provider == kPasswordProvider ? QStringLiteral("sendLink") : QStringLiteral("link");
    else if (account::canUnlink(providers_, provider))
      action = QStringLiteral("unlink");
    else if (provider != kPasswordProvider)
      action = QStringLiteral("onlyMethod");
    out.push_back(QVariantMap{{"provider", QString::fromStdString(id)},
                              {"title", title},
                              {"symbol", symbol},
                              {"linked", linked},
                              {"action", action}});
  }
  return out;
}

bool AccountModel::isEmailAccount() const { return !context_.email.empty() && !anonymous_; }

bool AccountModel::showsMigration() const {
  return isMigrationSourceSystem(tenantMigrationSource_) && isEmailAccount();
}

// Each row carries its whole record as JSON text beside the shown fields. Missing counts read "0",
// while a missing tenant or address stays empty.
QVariantList AccountModel::sourceList() const {
  QVariantList out;
  for (const auto& record : sources_) {
    const QString tenant = textOr(record, "tenant");
    out.push_back(QVariantMap{{"tenant", tenant},
                              {"label", migrationSourceLabel(tenant)},
                              {"email", textOr(record, "email")},
                              {"chats", plainText(record, "aantalChats", "0")},
                              {"files", plainText(record, "aantalBestanden", "0")},
                              {"assistants", plainText(record, "aantalAssistenten", "0")},
                              {"record", toVariant(record)}});
  }
  return out;
}

QStringList AccountModel::migratedSourceList() const {
  QStringList out;
  for (const auto& source : migratedSources_) out.push_back(QString::fromStdString(source));
  return out;
}

// Looks at the tenant's own source alone: a finished migration from another source does not make
// this true.
bool AccountModel::migrationCompleted() const { return migratedSources_.contains(tenantMigrationSource_); }

QString AccountModel::t(const QString& key, const QVariantMap& params) const {
  foundation::TextParams values;
  // Values pass through QVariant's text form, so the number 3 fills a placeholder as "3".
  for (auto it = params.begin(); it != params.end(); ++it) values[it.key().toStdString()] = it.value().toString().toStdString();
  return QString::fromStdString(text(key.toStdString(), values));
}

QString AccountModel::migrationSourceLabel(const QString& tenant) const {
  // A source without a label key is shown by its tenant name, so a row is not left blank for want
  // of a translation.
  const auto key = migrationSourceLabelKey(tenant.toStdString());
  return key ? QString::fromStdString(text(*key)) : tenant;
}

QString AccountModel::migrationOptionLabel(const QString& option) const {
  // An option without a key gives an empty label, unlike a source, which falls back to its own
  // name.
  const std::string_view key = migrationOptionLabelKey(option.toStdString());
  return key.empty() ? QString() : QString::fromStdString(text(key));
}

bool AccountModel::canUnlink(const QString& provider) const {
  // The account:: prefix is needed: inside the class the member of the same name hides the free
  // function.
  return account::canUnlink(providers_, provider.toStdString());
}

std::string AccountModel::text(std::string_view key, const foundation::TextParams& params) const {
  // Both text services may be unset. The shipped catalogues then answer, in Dutch if no language
  // is known either.
  if (services_.text) return services_.text(key, params);
  // Without the application's lookup: the shipped catalogues themselves.
  const std::string language = services_.language ? services_.language() : std::string("nl");
  return foundation::TranslationCatalogs::shared().text(key, language, params);
}

// ------------------------------------------------------------- setters

void AccountModel::beginLoading() {
  // load() pairs this with endLoading() in its posted closure, after success and failure alike.
  // The signal goes out when begin() reports a change.
  if (loading_.begin()) Q_EMIT loadingChanged();
}

void AccountModel::endLoading() {
  if (loading_.end()) Q_EMIT loadingChanged();
}

void AccountModel::setBusy(bool on) {
  if (busy_ == on) return;
  busy_ = on;
  Q_EMIT busyChanged();
}

// Both messages are replaced together under one signal, so nullopt clears. The arguments are
// copies, which lets load() pass success_ itself to keep it.
void AccountModel::setMessages(std::optional<std::string> error, std::optional<std::string> success) {
  if (error == error_ && success == success_) return;
  error_ = std::move(error);
  success_ = std::move(success);
  Q_EMIT messagesChanged();
}

void AccountModel::setProviders(std::set<std::string> providers) {
  if (providers == providers_) return;
  providers_ = std::move(providers);
  Q_EMIT providersChanged();
}

void AccountModel::setSchools(std::vector<School> schools) {
  if (schools == schools_) return;
  schools_ = std::move(schools);
  Q_EMIT schoolsChanged();
}

// Shares its signal with setSchoolID(), since what the screen shows about saving depends on both
// the chosen and the saved id.
void AccountModel::setSavedSchoolID(std::string id) {
  if (id == savedSchoolID_) return;
  savedSchoolID_ = std::move(id);
  Q_EMIT schoolIDChanged();
}

// A nullopt leaves that part as it was. Sources are only added here; load() is what replaces the
// whole set.
void AccountModel::setMigration(std::optional<std::string> status, std::optional<std::string> completedSource) {
  if (status) migrationStatus_ = *status;
  if (completedSource) migratedSources_.insert(*completedSource);
  // Observers hear of a completed job even when its source was known.
  Q_EMIT migrationChanged();
}

// ------------------------------------------------------------- plumbing

void AccountModel::checkIdentity() const {
  // An unset service counts as a failed check, so a model without its auth parts refuses work
  // instead of skipping the test.
  if (services_.auth == nullptr || !services_.ownerSignedIn || !services_.ownerSignedIn()) throw identityChanged();
}

core::JSONValue AccountModel::callBackend(const std::string& name, const core::JSONValue& payload, double timeout,
                                          std::stop_token stop) const {
  // Reported as unimplemented so that messageOf() can word it like a function the backend does not
  // offer.
  if (!services_.call) throw FunctionsError(FunctionsErrorCode::unimplemented, "no callable functions");
  JSONValue result = services_.call(name, payload, timeout, std::move(stop));
  // Callers read members without testing the type: a reply that is no object becomes an empty one,
  // and their lookups simply miss.
  return result.isObject() ? result : JSONValue::object();
}

backend::DocumentDatabase& AccountModel::tenantDatabase() const {
  return services_.database(context_.tenant.tenant == "default" ? std::string(kDefaultDatabase) : context_.tenant.tenant);
}

backend::Query AccountModel::tenantRecordsQuery(const std::string& schema) const {
  // The schema name serves both as collection and as filter. Only published production records of
  // this tenant match; callers add their own conditions to the returned query.
  return backend::Query(backend::CollectionPath(schema))
      .whereEqualTo("_fl_meta_.locale", context_.tenant.tenant)
      .whereEqualTo("_fl_meta_.env", "production")
      .whereEqualTo("_fl_meta_.schema", schema)
      .whereEqualTo("_fl_meta_.status", "publish");
}

std::string AccountModel::messageOf(std::exception_ptr error) const {
  try {
    // Rethrowing lets the handlers pick by type. The specific ones must stand before
    // std::exception, which would otherwise catch an AccountFailure and show its bare key. A null
    // pointer throws nothing and ends at COMMON.ERROR.
    if (error) std::rethrow_exception(error);
  } catch (const AccountFailure& failure) {
    return failure.isKey() ? text(failure.what()) : std::string(failure.what());
  } catch (const FunctionsError& failure) {
    // A callable nobody serves here says so plainly instead of the
    // transport's words; a connection failure reads as one.
    if (foundation::isCloudOnlyError(failure)) return text(foundation::kNeedsCloudBackendKey);
    // Codes outside this list show the failure's own words, or COMMON.ERROR when those are empty.
    switch (failure.code()) {
      case FunctionsErrorCode::unimplemented:
      case FunctionsErrorCode::notFound: return text("NATIVE.ACCOUNT.NOT_AVAILABLE");
      case FunctionsErrorCode::unavailable:
      case FunctionsErrorCode::deadlineExceeded: return text("COMMON.NO_CONNECTION");
      default: break;
    }
    const std::string message = failure.what();
    return message.empty() ? text("COMMON.ERROR") : message;
  } catch (const BackendError& failure) {
    if (failure.code() == BackendErrorCode::failedPrecondition) return text("NATIVE.ACCOUNT.NOT_AVAILABLE");
    if (failure.code() == BackendErrorCode::unavailable || failure.code() == BackendErrorCode::deadlineExceeded)
      return text("COMMON.NO_CONNECTION");
    return foundation::nativeErrorMessage(failure);
  } catch (const std::exception& failure) {
    return foundation::nativeErrorMessage(failure);
  } catch (...) {
  }
  return text("COMMON.ERROR");
}

void AccountModel::runAction(const QString& name, Step step, std::function<void(bool)> finished) {
  // A second action is dropped without a trace: neither finished nor actionFinished follows, so
  // callers that need an answer must test busy_ first, as changePassword() does.
  if (busy_) return;
  setBusy(true);
  setMessages(std::nullopt, std::nullopt);
  jobs_.start([this, name, step = std::move(step), finished = std::move(finished)](std::stop_token stop) {
    Apply apply;
    std::exception_ptr failure;
    try {
      // Checked before the step runs, so a request for this user is not sent under another
      // sign-in. Steps that wait in between check again themselves.
      checkIdentity();
      apply = step(stop);
    } catch (...) {
      failure = std::current_exception();
    }
    // The failure travels as an exception_ptr because its wording and the members it changes
    // belong in the posted closure, not in the job.
    post([this, name, apply = std::move(apply), failure, finished]() {
      if (failure)
        setMessages(messageOf(failure), std::nullopt);
      else if (apply)
        apply();
      // Busy ends before the callbacks, so a listener can start the next action right away. A step
      // that returns an empty Apply still counts as success.
      setBusy(false);
      if (finished) finished(!failure);
      Q_EMIT actionFinished(name);
    });
  });
}

// ------------------------------------------------------------- loading

void AccountModel::load() {
  if (busy_) return;
  beginLoading();
  // Clears an old error but keeps the success text, so the confirmation of an action survives a
  // reload.
  setMessages(std::nullopt, success_);
  // An unset field means "not fetched" and leaves the member alone. This is how a load that fails
  // halfway still delivers its first results.
  struct Result {
    std::optional<std::set<std::string>> providers;
    std::optional<std::set<std::string>> migrated;
    std::optional<MigrationJob> job;
    std::optional<backend::DocumentReference> profileRef;
    std::optional<std::string> savedSchoolID;
    std::optional<std::vector<School>> schools;
    std::exception_ptr failure;
  };
  const bool emailAccount = isEmailAccount();
  jobs_.start([this, emailAccount](std::stop_token stop) {
    auto result = std::make_shared<Result>();
    try {
      checkIdentity();
      const backend::User user = services_.auth->reload(stop);
      // The reload can return a different user than the one this model was made for. The second
      // checkIdentity() covers a sign-in that changed during the wait.
      if (user.uid != context_.uid) throw identityChanged();
      checkIdentity();
      result->providers = providersOf(user);
      // Read from the server so that a cached copy can't hide a migration finished elsewhere. A
      // missing record is passed on as nullptr.
      const auto account = services_.database(kDefaultDatabase)
                               .get(backend::DocumentPath("accounts/" + context_.uid), backend::Source::server, stop);
      result->migrated = migratedSourcesOf(account.exists() ? &*account.data : nullptr);
      if (isMigrationSourceSystem(tenantMigrationSource_) && emailAccount) {
        try {
          result->job = migrationJobOf(callBackend("getGebruikerMigratieStatus", JSONValue::object(), kStatusTimeout, stop));
        } catch (const std::exception&) {
          // The status is a courtesy: the load goes on without it.
        }
      }
      if (hasRole(context_.roles(), "medewerker") && context_.tenant.tenant != "default" && emailAccount) {
        backend::DocumentDatabase& database = tenantDatabase();
        // Two results are enough to tell a unique match from an ambiguous one. With none or two,
        // no profile is set and the main location can't be saved. The address is lowered first, so
        // records must store it in lower case to match.
        const auto employees = database.query(
            tenantRecordsQuery("medewerkers").whereEqualTo("email", lowerCased(context_.email)).limit(2),
            backend::Source::server, stop);
        if (employees.documents.size() == 1 && employees.documents.front().exists()) {
          const auto& employee = employees.documents.front();
          result->profileRef = backend::DocumentReference{database.name(), employee.path.string()};
          // Stays empty when the field is missing or is no reference, and is still handed over, so
          // an id from an earlier load is cleared.
          std::string saved;
          const auto main = employee.data->find("hoofdvestiging");
          if (main != employee.data->end() && main->second.referenceValue() != nullptr)
            saved = referenceID(*main->second.referenceValue());
          result->savedSchoolID = saved;
          std::set<std::string> allowed;
          const auto all = employee.data->find("alleVestigingen");
          if (all != employee.data->end() && all->second.arrayValue() != nullptr)
            for (const auto& element : *all->second.arrayValue())
              if (const auto* reference = element.referenceValue()) allowed.insert(referenceID(*reference));
          // This role sees each school the query returns. Others see just the ones their record
          // refers to: with references to a and b, and records a and c, the list holds a.
          const bool everySchool = hasRole(context_.roles(), "badmin");
          std::vector<School> schools;
          for (const auto& record : database.query(tenantRecordsQuery("scholen"), backend::Source::server, stop).documents)
            if (record.exists() && (everySchool || allowed.contains(record.id())))
              schools.push_back(schoolFromRecord(record.id(), *record.data));
          sortSchools(schools);
          result->schools = std::move(schools);
        }
      }
    } catch (...) {
      result->failure = std::current_exception();
    }
    // Runs after a failure too. If the schools query throws, the providers, migrated sources and
    // saved id are still applied, the old school list stays and the error is shown.
    post([this, result] {
      if (result->providers) setProviders(*result->providers);
      if (result->migrated && *result->migrated != migratedSources_) {
        migratedSources_ = *result->migrated;
        Q_EMIT migrationChanged();
      }
      // The source of a job is passed on only when the job is completed; a running one changes
      // just the status.
      if (result->job)
        setMigration(result->job->status,
                     result->job->status == "completed" ? result->job->sourceTenant : std::optional<std::string>());
      if (result->profileRef) profileRef_ = result->profileRef;
      if (result->savedSchoolID) {
        // The saved id and then the choice are set to the stored value, so a choice that was not
        // saved yet is lost on reload.
        setSavedSchoolID(*result->savedSchoolID);
        setSchoolID(QString::fromStdString(*result->savedSchoolID));
      }
      // The schools come after the chosen id, so a picker that appears
      // with them shows the stored main location at once.
      if (result->schools) setSchools(*result->schools);
      if (result->failure) setMessages(messageOf(result->failure), success_);
      endLoading();
      // Emitted after a failed load as well; listeners must look at the error message to tell the
      // two apart.
      Q_EMIT loaded();
    });
  });
}

// ------------------------------------------------------------- actions

void AccountModel::saveMainLocation() {
  // Without a profile from load() there is no record to write to, so the call does nothing, just
  // as for an unchanged choice.
  if (schoolID_ == savedSchoolID_ || !profileRef_) return;
  const std::string id = schoolID_;
  // The choice must be in the loaded list, which already reflects what this user may pick.
  if (std::none_of(schools_.begin(), schools_.end(), [&](const School& school) { return school.id == id; })) return;
  // Id and profile are copied for the job because the members can change while it waits.
  const backend::DocumentReference profile = *profileRef_;
  runAction(QStringLiteral("saveMainLocation"), [this, id, profile](std::stop_token stop) -> Apply {
    backend::DocumentDatabase& database = tenantDatabase();
    // Both fields go in one commit, so the modification time can't drift from the change. The
    // school is stored as a reference: id "x1" becomes "scholen/x1" in the tenant's database, the
    // form load() reads back.
    database.commit(backend::WriteBatch().update(
                        backend::DocumentPath(profile.path),
                        {{backend::FieldPath("hoofdvestiging"),
                          DocumentValue(backend::DocumentReference{database.name(), "scholen/" + id})},
                         {backend::FieldPath("_fl_meta_.lastModifiedDate"), DocumentValue::serverTimestamp()}}),
                    stop);
    return [this, id] {
      // Set after the commit succeeded, so a failed save leaves the choice different from the
      // saved id and the user can try again.
      setSavedSchoolID(id);
      setMessages(std::nullopt, text("APP_MESSAGES.M_F16D47AEA4AE"));
    };
  });
}

void AccountModel::unlink(const QString& provider) {
  const std::string id = provider.toStdString();
  runAction(QStringLiteral("unlink"), [this, id](std::stop_token stop) -> Apply {
    checkIdentity();
    // The rule is judged on fresh providers, not on providers_, which may be stale. If another
    // device removed one of two methods meanwhile, the last one is not unlinked here.
    const backend::User user = services_.auth->reload(stop);
    if (!account::canUnlink(providersOf(user), id)) throw identityChanged();
    const backend::User after = services_.auth->unlink(id, stop);
    // The list comes from the answer to the unlink itself, so no further reload is needed.
    return [this, providers = providersOf(after)] { setProviders(providers); };
  });
}

void AccountModel::sendLoginEmail(bool signInLink) {
  // These values and the payload are fixed before the job starts, so a later change of the members
  // does not alter the request.
  const bool emailAccount = isEmailAccount();
  const bool hasPassword = providers_.contains(std::string(kPasswordProvider));
  JSONValue payload = JSONValue::object({{"email", context_.email},
                                         {"tenantId", context_.tenant.tenantId},
                                         {"language", services_.language ? services_.language() : std::string("nl")}});
  if (signInLink) payload["returnUrl"] = services_.webOrigin + "/login?linkEmail=true";
  runAction(QStringLiteral("sendLoginEmail"),
            [this, emailAccount, hasPassword, signInLink, payload](std::stop_token stop) -> Apply {
              // Thrown inside the step, not tested before it, so the refusal reaches the screen as
              // a message like other failures.
              if (!emailAccount) throw identityChanged();
              // The e-mail method is there already: nothing to send.
              if (signInLink && hasPassword) return {};
              const JSONValue result =
                  callBackend(signInLink ? "sendSignInLink" : "sendPasswordReset", payload, kMailTimeout, stop);
              // A missing flag fails just like false. The backend's own message is preferred;
              // without one the general error is shown.
              if (result.flag("success") != true) {
                const auto message = result.string("message");
                if (message) throw AccountFailure::message(*message);
                throw AccountFailure::key("COMMON.ERROR");
              }
              const char* key = signInLink ? "SHARED.ACCOUNT.EMAIL_LINK_SENT" : "SHARED.ACCOUNT.PASSWORD_RESET_SENT";
              return [this, key] { setMessages(std::nullopt, text(key)); };
            });
}

bool AccountModel::changePassword(const QString& current, const QString& next, const QString& confirmation) {
  // Tested here because runAction() would drop the call silently. A false result means no
  // passwordChangeFinished will follow; true means the outcome comes by that signal.
  if (busy_) return false;
  std::string currentText = current.toStdString();
  std::string nextText = next.toStdString();
  std::string confirmationText = confirmation.toStdString();
  // The fields are compared before anything is sent, and the confirmation has no use after that,
  // so it is wiped at once.
  const PasswordProblem problem = passwordProblem(currentText, nextText, confirmationText);
  wipe(confirmationText);
  if (!isEmailAccount() || problem != PasswordProblem::none) {
    wipe(currentText);
    wipe(nextText);
    // An account without e-mail is reported first, whatever the password check found.
    setMessages(text(isEmailAccount() ? passwordProblemKey(problem) : "NATIVE.ACCOUNT.NOT_AVAILABLE"), std::nullopt);
    return false;
  }
  // Shared because the step is stored in a copyable std::function: all copies point to the same
  // pair, and wiping it once reaches them all.
  auto secrets = std::make_shared<std::pair<std::string, std::string>>(std::move(currentText), std::move(nextText));
  runAction(
      QStringLiteral("changePassword"),
      [this, secrets](std::stop_token stop) -> Apply {
        // The secrets go as soon as the step ends, whichever way.
        struct Wipe {
          std::pair<std::string, std::string>& pair;
          ~Wipe() {
            wipe(pair.first);
            wipe(pair.second);
          }
        } wiping{*secrets};
        // The current password is proved by signing in with it again; the
        // answer for a wrong one is the plain "wrong current password".
        backend::User user;
        try {
          // Signing in again replaces the current sign-in, hence the uid comparison and the
          // identity check before the new password is set.
          user = services_.auth->signInWithEmailAndPassword(context_.email, secrets->first, stop);
        } catch (const BackendError& failure) {
          if (failure.code() == BackendErrorCode::unauthenticated)
            throw AccountFailure::key("NATIVE.ACCOUNT.PASSWORD_WRONG_CURRENT");
          if (failure.code() == BackendErrorCode::invalidArgument)
            throw AccountFailure::key("NATIVE.ACCOUNT.PASSWORD_WRONG_CURRENT");
          // Other failures, such as a lost connection, keep their type so that messageOf() can
          // word them properly.
          throw;
        }
        if (user.uid != context_.uid) throw identityChanged();
        checkIdentity();
        try {
          services_.auth->updatePassword(secrets->second, stop);
        } catch (const BackendError& failure) {
          // The same code meant a wrong current password during the sign-in; here it is about the
          // new one. That is why the two calls have separate try blocks.
          if (failure.code() == BackendErrorCode::invalidArgument)
            throw AccountFailure::key("NATIVE.ACCOUNT.PASSWORD_TOO_WEAK");
          throw;
        }
        return [this] { setMessages(std::nullopt, text("NATIVE.ACCOUNT.PASSWORD_CHANGED")); };
      },
      [this](bool ok) { Q_EMIT passwordChangeFinished(ok); });
  return true;
}

void AccountModel::checkMigrationSources() {
  runAction(QStringLiteral("checkMigrationSources"), [this](std::stop_token stop) -> Apply {
    const JSONValue result =
        callBackend("checkBeschikbareGebruikerMigratieBronnen", JSONValue::object(), kStatusTimeout, stop);
    // The filtering is done in the job; the closure only stores the result.
    return [this, kept = retainedSources(result)] {
      sources_ = kept;
      // Tells "checked, nothing found" from "not checked yet", which an empty list alone can't.
      // Both members are set before the signal, so a listener sees them together.
      checkedSources_ = true;
      Q_EMIT sourcesChanged();
    };
  });
}

void AccountModel::startMigration(const QString& sourceTenant, const QVariantMap& choices) {
  const std::string source = sourceTenant.toStdString();
  JSONValue keuzes = JSONValue::object();
  // Choices are reduced to plain booleans, so 0 and an empty value are sent as false.
  for (auto it = choices.begin(); it != choices.end(); ++it) keuzes[it.key().toStdString()] = it.value().toBool();
  const JSONValue payload = JSONValue::object({{"sourceTenant", source}, {"keuzes", keuzes}});
  // Shared between the step, which writes it, and the finishing callback, which reads it later.
  // Without it a "failed" answer would look like success, since no exception was thrown: ok is
  // true, started is false, and the signal carries false.
  auto started = std::make_shared<bool>(false);
  runAction(
      QStringLiteral("startMigration"),
      [this, source, payload, started](std::stop_token stop) -> Apply {
        const JSONValue result = callBackend("startGebruikerMigratie", payload, kStartTimeout, stop);
        // An answer without a status reads as an empty text and counts as started.
        const std::string status = result.string("status").value_or("");
        *started = status != "failed";
        return [this, source, status] {
          const bool completed = status == "completed";
          // The source joins the migrated ones on "completed" alone; with another status only the
          // status text changes.
          setMigration(status, completed ? std::optional<std::string>(source) : std::nullopt);
          setMessages(std::nullopt,
                      text(completed ? "SHARED.ACCOUNT.MIGRATION_COMPLETED" : "SHARED.ACCOUNT.MIGRATION_STARTED"));
        };
      },
      [this, started](bool ok) { Q_EMIT migrationStartFinished(ok && *started); });
}

void AccountModel::openWebAccountPage() {
  const std::string page = webAccountPage(services_.webOrigin);
  // Searching with rfind from position 0 can match at the start alone, which makes it a prefix
  // test. A page that fits neither prefix is dropped without a message.
  if (page.rfind("https://", 0) != 0 && page.rfind("http://127.0.0.1", 0) != 0) return;
  if (services_.openURL) services_.openURL(page);
}

void AccountModel::signOut() {
  // Does not go through runAction(), so signing out works while another action is still busy.
  if (services_.signOut) services_.signOut();
}

}  // namespace corvane::account
