#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "connections/connections_rules.h"
#include "corvane/integrations/mcp/local_mcp_manager.h"

namespace corvane::connections {

// The settings screens' view of the MCP servers that run on this computer:
// the list last read from the manager, the ids with an install or a
// start/stop under way, and the operations as user actions, each ending in
// one notice handed to `report`. One per process (the connections host
// keeps it), shared by both settings tabs.
//
// An install builds the preset's configuration and asks whether exactly
// that configuration is approved; when not, it waits for the user's answer
// to the approval request (`approval`, shown by the view as a modal dialog)
// before anything is stored or started. The manager's calls run on threads
// of the model; the results land back on the GUI thread.
class LocalMCPModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList servers READ serverList NOTIFY serversChanged)
  Q_PROPERTY(QStringList busy READ busyList NOTIFY busyChanged)
  Q_PROPERTY(bool anyBusy READ anyBusy NOTIFY busyChanged)
  // The approval waiting for the user: {"title", "text", "approve",
  // "cancel"}; empty when none waits.
  Q_PROPERTY(QVariantMap approval READ approval NOTIFY approvalChanged)
  // The local presets the store offers: {"id", "name", "description",
  // "keyPart", "fields", "requiredFields"}.
  Q_PROPERTY(QVariantList presets READ presetList CONSTANT)

 public:
  using Manager = std::function<std::shared_ptr<integrations::LocalMCPManager>()>;
  // The local presets the MCP store offers, in its order.
  static constexpr std::array<const char*, 3> kStorePresetIDs{"nextcloud", "puppeteer", "memory"};

  LocalMCPModel(Manager manager, TextFunction text, QObject* parent = nullptr);
  ~LocalMCPModel() override;

  // Where notices go; the tab that obtained the model last installs its own.
  void setReport(std::function<void(const QString&)> report) { report_ = std::move(report); }

  const std::vector<integrations::MCPServerInfo>& servers() const noexcept { return servers_; }
  QVariantList serverList() const;
  QStringList busyList() const;
  bool anyBusy() const { return !busy_.empty(); }
  QVariantMap approval() const;
  QVariantList presetList() const;

  Q_INVOKABLE void refresh();
  // Installs and starts a local preset with the user's values (an empty map
  // for a preset without fields). `done` hears whether it succeeded.
  void install(const std::string& presetID, std::map<std::string, std::string> values,
               std::function<void(bool)> done = {});
  Q_INVOKABLE void install(const QString& presetID, const QVariantMap& values);
  // The user's answer to the waiting approval.
  Q_INVOKABLE void answerApproval(bool approve);
  Q_INVOKABLE void setRunning(const QString& id, bool run);
  Q_INVOKABLE void remove(const QString& id);

  // Waits for the operations under way (tests).
  void waitForWork();

 Q_SIGNALS:
  void serversChanged();
  void busyChanged();
  void approvalChanged();

 private:
  struct PendingApproval {
    integrations::MCPServerConfig config;
    std::string displayName;
    std::function<void(bool)> done;
  };
  // Runs `job` on a thread of the model, then `landed` on the GUI thread.
  void run(std::function<void(std::stop_token)> job);
  void onGui(std::function<void()> landed);
  void approveAndStart(PendingApproval pending);
  void finishInstall(const std::string& presetID, bool ok, const std::string& failure, const std::string& name,
                     const std::function<void(bool)>& done, std::vector<integrations::MCPServerInfo> list);
  void setBusy(const std::string& id, bool on);
  void setServers(std::vector<integrations::MCPServerInfo> servers);
  void report(const std::string& key, const foundation::TextParams& params = {});
  std::vector<integrations::MCPServerInfo> readList() const;

  Manager manager_;
  TextFunction text_;
  std::function<void(const QString&)> report_;
  std::vector<integrations::MCPServerInfo> servers_;
  std::set<std::string> busy_;
  std::optional<PendingApproval> approval_;
  std::mutex workMutex_;
  int running_ = 0;
  // Declared last: joined before anything they report to goes.
  std::vector<std::jthread> work_;
};

}  // namespace corvane::connections
