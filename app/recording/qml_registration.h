#pragma once

class QQmlEngine;

namespace corvane::recording_app {

// Corvane.Recording's types and its "Recording" singleton (the hub).
void registerRecordingQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerRecordingTypes();

}  // namespace corvane::recording_app
