#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "account/account_rules.h"
#include "corvane/backend/auth.h"
#include "corvane/backend/document_database.h"
#include "corvane/core/json_value.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/translation_catalogs.h"
#include "session/signed_in_context.h"
#include "ui/background_jobs.h"
#include "ui/in_flight.h"

namespace corvane::account {

// The account screen's model for one signed-in user: the login providers,
// the migrations already done, the employee record's main location with
// the schools to choose from, and the account actions (main location,
// unlinking, login mails, password change, migration). Lives on the GUI
// thread; the backend work runs on worker threads and reports back here.
//
// Every action runs in one frame: dropped while another is busy, both
// messages cleared, the backend user checked against the context's user,
// a failure turned into `error`. Passwords pass straight to the backend
// and are neither kept nor logged.
class AccountModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantMap profile READ profile CONSTANT)
  Q_PROPERTY(QStringList roleTextKeys READ roleTextKeyList CONSTANT)
  Q_PROPERTY(QVariantList schools READ schoolList NOTIFY schoolsChanged)
  Q_PROPERTY(QString schoolID READ schoolID WRITE setSchoolID NOTIFY schoolIDChanged)
  Q_PROPERTY(QString savedSchoolID READ savedSchoolID NOTIFY schoolIDChanged)
  Q_PROPERTY(bool showsMainLocation READ showsMainLocation NOTIFY schoolsChanged)
  Q_PROPERTY(QStringList providers READ providerList NOTIFY providersChanged)
  Q_PROPERTY(QVariantList loginMethods READ loginMethods NOTIFY providersChanged)
  Q_PROPERTY(bool isEmailAccount READ isEmailAccount NOTIFY providersChanged)
  Q_PROPERTY(QString tenantMigrationSource READ tenantMigrationSource CONSTANT)
  Q_PROPERTY(bool showsMigration READ showsMigration NOTIFY providersChanged)
  Q_PROPERTY(QVariantList sources READ sourceList NOTIFY sourcesChanged)
  Q_PROPERTY(bool checkedSources READ checkedSources NOTIFY sourcesChanged)
  Q_PROPERTY(QStringList migratedSources READ migratedSourceList NOTIFY migrationChanged)
  Q_PROPERTY(QString migrationStatus READ migrationStatus NOTIFY migrationChanged)
  Q_PROPERTY(bool migrationCompleted READ migrationCompleted NOTIFY migrationChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(QString error READ error NOTIFY messagesChanged)
  Q_PROPERTY(QString success READ success NOTIFY messagesChanged)

 public:
  // The callable functions, blocking: name, payload, time-out in seconds.
  using Caller = std::function<core::JSONValue(const std::string& name, const core::JSONValue& payload,
                                               double timeoutSeconds, std::stop_token stop)>;
  using Texts = std::function<std::string(std::string_view key, const foundation::TextParams& params)>;

  struct Services {
    backend::Auth* auth = nullptr;
    // Whether the context's user and sign-in tenant are still the signed-in
    // ones (session::ownerSignedInCheck); unset: nobody is, and every
    // action stops with "identity changed".
    std::function<bool()> ownerSignedIn;
    // The database of a name: "(default)" or a tenant key.
    std::function<backend::DocumentDatabase&(const std::string& name)> database;
    Caller call;
    // Texts of the interface language (a key without a text comes back as
    // the key); unset, the shipped catalogues in `language`.
    Texts text;
    std::function<std::string()> language;
    std::function<void(const std::string& url)> openURL;
    std::function<void()> signOut;
    // The web companion's origin ("https://host").
    std::string webOrigin;
    foundation::DesktopBrand edition = foundation::DesktopBrand::school;
  };

  AccountModel(app::session::SignedInContext context, Services services, QObject* parent = nullptr);
  ~AccountModel() override;

  const app::session::SignedInContext& context() const { return context_; }
  QVariantMap profile() const;
  QStringList roleTextKeyList() const;
  std::vector<std::string> roleTextKeys() const;
  const std::vector<School>& schools() const { return schools_; }
  QVariantList schoolList() const;
  QString schoolID() const { return QString::fromStdString(schoolID_); }
  void setSchoolID(const QString& id);
  QString savedSchoolID() const { return QString::fromStdString(savedSchoolID_); }
  bool showsMainLocation() const;
  const std::set<std::string>& providers() const { return providers_; }
  QStringList providerList() const;
  QVariantList loginMethods() const;
  bool isEmailAccount() const;
  QString tenantMigrationSource() const { return QString::fromStdString(tenantMigrationSource_); }
  bool showsMigration() const;
  const std::vector<core::JSONValue>& sources() const { return sources_; }
  QVariantList sourceList() const;
  bool checkedSources() const { return checkedSources_; }
  const std::set<std::string>& migratedSources() const { return migratedSources_; }
  QStringList migratedSourceList() const;
  QString migrationStatus() const { return QString::fromStdString(migrationStatus_); }
  bool migrationCompleted() const;
  bool loading() const { return loading_.active(); }
  bool busy() const { return busy_; }
  QString error() const { return error_ ? QString::fromStdString(*error_) : QString(); }
  QString success() const { return success_ ? QString::fromStdString(*success_) : QString(); }
  bool hasProfileRecord() const { return profileRef_.has_value(); }

  // The text of a key in the interface language, parameters filled in.
  Q_INVOKABLE QString t(const QString& key, const QVariantMap& params = {}) const;
  Q_INVOKABLE QString migrationSourceLabel(const QString& tenant) const;
  Q_INVOKABLE QString migrationOptionLabel(const QString& option) const;
  Q_INVOKABLE bool canUnlink(const QString& provider) const;

  Q_INVOKABLE void load();
  Q_INVOKABLE void saveMainLocation();
  Q_INVOKABLE void unlink(const QString& provider);
  Q_INVOKABLE void sendLoginEmail(bool signInLink);
  // Checks the three fields here, then the current password with the
  // backend, then sets the new one. Returns false when the change did not
  // start (a problem with the fields, or another action busy); the outcome
  // of a started change arrives as `passwordChangeFinished`.
  Q_INVOKABLE bool changePassword(const QString& current, const QString& next, const QString& confirmation);
  Q_INVOKABLE void checkMigrationSources();
  // The outcome arrives as `migrationStartFinished(started)`: true when the
  // backend answered with a job status other than "failed".
  Q_INVOKABLE void startMigration(const QString& sourceTenant, const QVariantMap& choices);
  Q_INVOKABLE void openWebAccountPage();
  Q_INVOKABLE void signOut();

 Q_SIGNALS:
  void schoolsChanged();
  void schoolIDChanged();
  void providersChanged();
  void sourcesChanged();
  void migrationChanged();
  void loadingChanged();
  void busyChanged();
  void messagesChanged();
  // The load ended (whichever way); tests and the screen wait on it.
  void loaded();
  // An action's frame ended; `name` is the action.
  void actionFinished(const QString& name);
  void passwordChangeFinished(bool changed);
  void migrationStartFinished(bool started);

 private:
  // A step runs on a worker and returns what to apply on the GUI thread.
  using Apply = std::function<void()>;
  using Step = std::function<Apply(std::stop_token)>;

  void runAction(const QString& name, Step step, std::function<void(bool ok)> finished = {});
  template <class Done>
  void post(Done done) {
    app::postGuarded(self_, std::move(done));
  }
  // Throws when the backend's user is not the context's user.
  void checkIdentity() const;
  std::string text(std::string_view key, const foundation::TextParams& params = {}) const;
  std::string messageOf(std::exception_ptr error) const;
  core::JSONValue callBackend(const std::string& name, const core::JSONValue& payload, double timeout,
                              std::stop_token stop) const;
  backend::DocumentDatabase& tenantDatabase() const;
  backend::Query tenantRecordsQuery(const std::string& schema) const;
  // Loads in flight: `loading` holds until the last one ends, also when
  // they overlap.
  void beginLoading();
  void endLoading();
  void setBusy(bool on);
  void setMessages(std::optional<std::string> error, std::optional<std::string> success);
  void setProviders(std::set<std::string> providers);
  void setSchools(std::vector<School> schools);
  void setSavedSchoolID(std::string id);
  void setMigration(std::optional<std::string> status, std::optional<std::string> completedSource);

  app::session::SignedInContext context_;
  Services services_;
  std::string tenantMigrationSource_;
  std::vector<School> schools_;
  std::string schoolID_;
  std::string savedSchoolID_;
  std::set<std::string> providers_;
  std::vector<core::JSONValue> sources_;
  std::set<std::string> migratedSources_;
  bool checkedSources_ = false;
  std::string migrationStatus_;
  app::InFlight loading_;
  bool busy_ = false;
  std::optional<std::string> error_;
  std::optional<std::string> success_;
  std::optional<backend::DocumentReference> profileRef_;
  bool anonymous_ = false;
  QPointer<AccountModel> self_;
  // Last: joined first when the model goes, before anything they report to.
  app::BackgroundJobs jobs_;
};

}  // namespace corvane::account
