#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/policy/tools_catalog.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/unsaved_changes.h"
#include "admin/values/ai_policy.h"

namespace corvane::app::admin {

class NativeAdminModel;
class AdminTexts;

// The tools settings of the environment: which connectors its users may
// switch on, its MCP servers (switched on or off, removed, or a remote one
// added through the backend's connector registry) and the state of each
// provider's tools. Everything edits a working copy that is saved in one
// guarded write of the tenant record after a confirmation.
//
// A remote server's secret is typed into a masked field, kept here only
// while the add form is open, sent once with the registration and cleared
// at once; it is never written to the tenant record, logged or shown.
class ToolsScreenModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
  Q_PROPERTY(bool saveAsked READ saveAsked NOTIFY changed)
  Q_PROPERTY(bool leaveAsked READ leaveAsked NOTIFY changed)
  // type, name, description, enabled
  Q_PROPERTY(QVariantList connectors READ connectors NOTIFY changed)
  // id, name, transport, enabled, local
  Q_PROPERTY(QVariantList servers READ servers NOTIFY changed)
  Q_PROPERTY(QStringList providers READ providers NOTIFY changed)
  // The text of "TOOLS.PROVIDERS." + key for each of `providers`, in order.
  Q_PROPERTY(QStringList providerLabels READ providerLabels NOTIFY changed)
  Q_PROPERTY(QString provider READ provider WRITE setProvider NOTIFY changed)
  // key, label, assistantsOnly, state
  Q_PROPERTY(QVariantList tools READ tools NOTIFY changed)
  Q_PROPERTY(bool adding READ adding NOTIFY changed)
  Q_PROPERTY(bool addInvalid READ addInvalid NOTIFY changed)
  Q_PROPERTY(bool registering READ registering NOTIFY changed)

 public:
  ToolsScreenModel(NativeAdminModel& model, const AdminTexts& texts, QObject* parent = nullptr);
  ~ToolsScreenModel() override;

  bool loading() const { return loading_; }
  QString loadError() const { return loadError_; }
  bool loaded() const { return target_.has_value() && catalog_.has_value(); }
  bool canEdit() const;
  bool busy() const;
  bool dirty() const { return unsaved_.dirty(); }
  bool canSave() const;
  bool saveAsked() const { return saveAsked_; }
  bool leaveAsked() const { return unsaved_.leaveAsked(); }
  QVariantList connectors() const;
  QVariantList servers() const;
  QStringList providers() const;
  QStringList providerLabels() const;
  QString provider() const { return provider_; }
  void setProvider(const QString& provider);
  QVariantList tools() const;
  bool adding() const { return adding_; }
  bool addInvalid() const { return addInvalid_; }
  bool registering() const { return registering_; }

  Q_INVOKABLE void load();
  Q_INVOKABLE void setConnectorEnabled(const QString& type, bool enabled);
  Q_INVOKABLE void setServerEnabled(const QString& id, bool enabled);
  Q_INVOKABLE void removeServer(const QString& id);
  Q_INVOKABLE void setToolState(const QString& tool, const QString& state);
  Q_INVOKABLE void openAddServer();
  Q_INVOKABLE void cancelAddServer();
  // The masked field's text; held until the registration is sent or the
  // form closes.
  Q_INVOKABLE void setSecret(const QString& secret);
  // Registers the remote server at `url` with the backend; on success the
  // server joins the list (stored with the next save).
  Q_INVOKABLE void registerServer(const QString& name, const QString& url, const QString& authType,
                                  const QString& header, const QString& scopes);
  Q_INVOKABLE void askSave();
  Q_INVOKABLE void cancelSave();
  Q_INVOKABLE void save();
  // Goes back at once without changes, else asks first (leaveAsked);
  // nothing while a save or registration runs.
  Q_INVOKABLE void close();
  Q_INVOKABLE void confirmLeave();
  Q_INVOKABLE void stay();

  // For tests: whether a secret is held right now.
  bool holdsSecret() const { return !secret_.empty(); }

 Q_SIGNALS:
  void changed();
  // The screen asks the administration to go back (after a confirmed close).
  void leave();

 private:
  void clearSecret();

  NativeAdminModel& model_;
  const AdminTexts& texts_;
  std::optional<NativeAiPolicyTarget> target_;
  std::optional<NativeAdminToolsCatalog> catalog_;
  core::JSONValue settings_ = core::JSONValue::object();
  core::JSONValue connectors_ = core::JSONValue::object();
  std::vector<core::JSONValue> servers_;
  QString provider_;
  bool loading_ = false;
  QString loadError_;
  UnsavedChanges unsaved_;
  bool saveAsked_ = false;
  bool saving_ = false;
  bool adding_ = false;
  bool addInvalid_ = false;
  bool registering_ = false;
  std::string secret_;

  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin
