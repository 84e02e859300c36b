#pragma once

class QQmlEngine;

namespace corvane::recording_app {

// Corvane.Recording's types and its "Recording" singleton (the hub).
void registerRecordingQml(QQmlEngine& engine);

}  // namespace corvane::recording_app
