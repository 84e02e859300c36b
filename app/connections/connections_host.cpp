#include "connections/connections_host.h"

namespace corvane::connections {

ConnectionsHost::ConnectionsHost(Services services, QObject* parent) : QObject(parent) {
  auto notice = services.localMode.notice;
  localMCP_ = std::make_unique<LocalMCPModel>(std::move(services.manager), services.localMode.text);
  // The outcome of a local server's operation shows as the settings notice.
  localMCP_->setReport([notice](const QString& text) {
    if (notice) notice(text);
  });
  localMode_ = std::make_unique<LocalModeModel>(std::move(services.localMode));
}

ConnectionsHost::~ConnectionsHost() = default;

}  // namespace corvane::connections
