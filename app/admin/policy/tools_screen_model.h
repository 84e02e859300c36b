#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/policy/policy_settings_screen.h"
#include "admin/policy/remote_mcp_editor.h"
#include "admin/policy/tools_catalog.h"
#include "admin/shell/admin_jobs.h"
#include "admin/values/ai_policy.h"

namespace corvane::app::admin {


// The tools settings of the environment: which connectors its users may
// switch on, its MCP servers (switched on or off, deleted after a
// question, a remote one added blank or from a preset, or edited: renamed
// in place, or registered again through the backend's connector registry)
// and the state of each provider's tools. Everything edits a working copy
// that is saved in one guarded write of the tenant record after a
// confirmation; a reset to the catalogue's defaults asks first.
//
// A remote server's secret is typed into a masked field, kept here only
// while the editor is open, sent once with the registration and cleared
// at once; it is never written to the tenant record, logged or shown.
class ToolsScreenModel final : public PolicySettingsScreenModel {
  Q_OBJECT
  // type, name, description, enabled
  Q_PROPERTY(QVariantList connectors READ connectors NOTIFY changed)
  // The catalogue's suites: id, name, enabled (all its available types
  // on), available (some type is: Google's need a Workspace domain).
  Q_PROPERTY(QVariantList suites READ suites NOTIFY changed)
  // id, name, transport, enabled, local
  Q_PROPERTY(QVariantList servers READ servers NOTIFY changed)
  // Adding (blank or from a preset) is allowed up to 100 entries.
  Q_PROPERTY(bool canAddServer READ canAddServer NOTIFY changed)
  // A remote entry without a usable connector id is in the list; Save
  // stays off until it is edited or deleted.
  Q_PROPERTY(bool remoteUrlRequired READ remoteUrlRequired NOTIFY changed)
  // id, name of each preset of the catalogue, in order.
  Q_PROPERTY(QVariantList presets READ presets NOTIFY changed)
  Q_PROPERTY(bool deleteAsked READ deleteAsked NOTIFY changed)
  Q_PROPERTY(bool resetAsked READ resetAsked NOTIFY changed)
  Q_PROPERTY(QStringList providers READ providers NOTIFY changed)
  // The text of "TOOLS.PROVIDERS." + key for each of `providers`, in order.
  Q_PROPERTY(QStringList providerLabels READ providerLabels NOTIFY changed)
  Q_PROPERTY(QString provider READ provider WRITE setProvider NOTIFY changed)
  // key, label, assistantsOnly, state
  Q_PROPERTY(QVariantList tools READ tools NOTIFY changed)
  // The footer naming the listed tools kept for assistants and workflows;
  // empty when there are none.
  Q_PROPERTY(QString assistantsOnlyNote READ assistantsOnlyNote NOTIFY changed)
  // The remote server editor: open, its fields, whether Save may run and
  // the red line after a failed Save.
  Q_PROPERTY(bool adding READ adding NOTIFY changed)
  Q_PROPERTY(bool addInvalid READ addInvalid NOTIFY changed)
  Q_PROPERTY(bool registering READ registering NOTIFY changed)
  Q_PROPERTY(QString serverName READ serverName WRITE setServerName NOTIFY changed)
  Q_PROPERTY(QString serverUrl READ serverUrl WRITE setServerUrl NOTIFY changed)
  Q_PROPERTY(QString serverAuth READ serverAuth WRITE setServerAuth NOTIFY changed)
  Q_PROPERTY(QString serverHeader READ serverHeader WRITE setServerHeader NOTIFY changed)
  Q_PROPERTY(QString serverScopes READ serverScopes WRITE setServerScopes NOTIFY changed)
  Q_PROPERTY(bool canSaveServer READ canSaveServer NOTIFY changed)

 public:
  ToolsScreenModel(NativeAdminModel& model, const AdminTexts& texts, QObject* parent = nullptr);
  ~ToolsScreenModel() override;

  bool loaded() const override { return target_.has_value() && catalog_.has_value(); }
  bool canEdit() const override;
  // Also while a server's registration runs.
  bool busy() const override;
  bool canSave() const override;
  QVariantList connectors() const;
  QVariantList suites() const;
  QVariantList servers() const;
  bool canAddServer() const;
  bool remoteUrlRequired() const;
  QVariantList presets() const;
  bool deleteAsked() const { return deleting_.has_value(); }
  bool resetAsked() const { return resetAsked_; }
  QStringList providers() const;
  QStringList providerLabels() const;
  QString provider() const { return provider_; }
  void setProvider(const QString& provider);
  QVariantList tools() const;
  QString assistantsOnlyNote() const;
  bool adding() const { return editId_.has_value(); }
  bool addInvalid() const { return addInvalid_; }
  bool registering() const { return registering_; }
  QString serverName() const { return QString::fromStdString(fields_.name); }
  void setServerName(const QString& name);
  QString serverUrl() const { return QString::fromStdString(fields_.endpoint); }
  void setServerUrl(const QString& url);
  QString serverAuth() const { return QString::fromStdString(fields_.auth); }
  void setServerAuth(const QString& auth);
  QString serverHeader() const { return QString::fromStdString(fields_.header); }
  void setServerHeader(const QString& header);
  QString serverScopes() const { return QString::fromStdString(fields_.scopes); }
  void setServerScopes(const QString& scopes);
  bool canSaveServer() const;

  Q_INVOKABLE void load() override;
  Q_INVOKABLE void setConnectorEnabled(const QString& type, bool enabled);
  // A suite's available connectors all on (moved to the end) or all off.
  Q_INVOKABLE void setSuiteEnabled(const QString& id, bool enabled);
  // A Microsoft write action allowed or not, while its connector is on.
  Q_INVOKABLE void setWriteActionEnabled(const QString& action, bool enabled);
  Q_INVOKABLE void setServerEnabled(const QString& id, bool enabled);
  // Deleting asks first: every entry of that identity goes on confirm.
  Q_INVOKABLE void askRemoveServer(const QString& id);
  Q_INVOKABLE void confirmRemoveServer();
  Q_INVOKABLE void cancelRemoveServer();
  Q_INVOKABLE void setToolState(const QString& tool, const QString& state);
  // Back to the catalogue's tool defaults, no connector and no server;
  // asks first, then only the working copy changes.
  Q_INVOKABLE void askReset();
  Q_INVOKABLE void confirmReset();
  Q_INVOKABLE void cancelReset();
  // The editor: blank, from the catalogue's preset `id`, or for the remote
  // row `id`.
  Q_INVOKABLE void openAddServer();
  Q_INVOKABLE void openPreset(const QString& id);
  Q_INVOKABLE void openEditServer(const QString& id);
  Q_INVOKABLE void cancelAddServer();
  // The masked field's text; held until the registration is sent or the
  // editor closes.
  Q_INVOKABLE void setSecret(const QString& secret);
  // A rename of an existing entry is handed back at once; anything else
  // registers the server with the backend (under the entry's connector id,
  // else the editor's id) and, on success, the entry replaces the edited
  // row or joins the list (stored with the next save).
  Q_INVOKABLE void saveServer();

  // For tests: whether a secret is held right now.
  bool holdsSecret() const { return !secret_.empty(); }

 protected:
  std::function<void(NativeAdminModel&, std::stop_token)> saving() const override;
  // A typed secret goes with the screen.
  void leaving() override { closeEditor(); }
  AdminJobs& jobs() override { return jobs_; }

 private:
  void clearSecret();
  void openEditor(std::string id, core::JSONValue entry);
  void closeEditor();
  void handBack(core::JSONValue entry);
  core::JSONValue editedEntry() const;
  McpEditorFields typedFields() const;
  // A typed field of the remote server editor (told when it changed).
  void setServerField(std::string McpEditorFields::*field, const QString& text);

  // `types` without Google's when the tenant has no Workspace domain.
  std::vector<std::string> availableTypes(const std::vector<std::string>& types) const;
  std::optional<NativeAdminToolsCatalog> catalog_;
  core::JSONValue settings_ = core::JSONValue::object();
  core::JSONValue connectors_ = core::JSONValue::object();
  std::vector<core::JSONValue> servers_;
  QString provider_;
  std::optional<std::string> deleting_;
  bool resetAsked_ = false;
  std::optional<std::string> editId_;
  core::JSONValue editData_ = core::JSONValue::object();
  McpEditorFields fields_;
  bool addInvalid_ = false;
  bool registering_ = false;
  std::string secret_;

  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin
