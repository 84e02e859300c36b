#pragma once

#include <memory>

#include <QObject>

#include "connections/local_mcp_model.h"
#include "connections/local_mode_model.h"

namespace corvane::connections {

// What the connections and local-mode tabs of the settings window work
// with: the process's model of local MCP servers and the local-mode model.
// The application makes one when the runtime host is there and hands it to
// the settings host; it lives as long as the application.
class ConnectionsHost final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* localMCP READ localMCPObject CONSTANT)
  Q_PROPERTY(QObject* localMode READ localModeObject CONSTANT)

 public:
  struct Services {
    LocalModeModel::Services localMode;
    LocalMCPModel::Manager manager;
  };

  explicit ConnectionsHost(Services services, QObject* parent = nullptr);
  ~ConnectionsHost() override;

  LocalMCPModel& localMCP() { return *localMCP_; }
  LocalModeModel& localMode() { return *localMode_; }
  QObject* localMCPObject() const { return localMCP_.get(); }
  QObject* localModeObject() const { return localMode_.get(); }

 private:
  std::unique_ptr<LocalMCPModel> localMCP_;
  std::unique_ptr<LocalModeModel> localMode_;
};

}  // namespace corvane::connections
