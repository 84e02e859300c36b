/*
 * Loads the WebRTC module's table once per process and gives every caller that same result.
 */
#include <mutex>

#include "ui/module_library.h"
#include "voice/webrtc_peer.h"

namespace corvane::voice {

const WebRtcModule* webRtcModule(std::string* problem) {
  static const auto load = app::loadModuleTable<WebRtcModule>(
      QStringLiteral("libcorvane_app_voice_webrtc.so"), "corvane_voice_webrtc_module",
      app::moduleFolders(QStringLiteral(CORVANE_VOICE_WEBRTC_MODULE_DIR)),
      [](const WebRtcModule& m) { return m.makePeer != nullptr; });
  // The kept reason is copied out on every failed call, not just the first.
  if (load.module == nullptr && problem != nullptr) *problem = load.problem;
  return load.module;
}

}  // namespace corvane::voice
