#pragma once

class QQmlEngine;

namespace corvane::app::admin {

// Registers the content administration's QML module once and the screen of
// the video library with the administration workspace.
void registerContentAdminQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerContentAdminTypes();

}  // namespace corvane::app::admin
