#pragma once

class QQmlEngine;

namespace corvane::voice {

// Registers the live voice panel (and the shared ui module it imports) with
// an engine; it loads from qrc:/Corvane/Voice/.
void registerVoiceQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerVoiceTypes();

}  // namespace corvane::voice
