/*
 * Loads the socket library on the first call and makes each socket from its table. The load result
 * is static, so a failed load is not tried again: later calls return null with the same problem.
 */
#include "ui/module_library.h"
#include "voice/relay_socket.h"

namespace corvane::voice {

std::unique_ptr<RelaySocket> makeRelaySocket(RelaySocket::Events events, qint64 largestMessage, std::string& problem) {
  static const auto load = app::loadModuleTable<RelaySocketModule>(
      QStringLiteral("libcorvane_app_voice_socket.so"), "corvane_voice_socket_module",
      app::moduleFolders(QStringLiteral(CORVANE_VOICE_SOCKET_MODULE_DIR)),
      [](const RelaySocketModule& m) { return m.makeSocket != nullptr; });
  if (load.module == nullptr) {
    problem = load.problem;
    return nullptr;
  }
  return load.module->makeSocket(std::move(events), largestMessage);
}

}  // namespace corvane::voice
