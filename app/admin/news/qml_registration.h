#pragma once

class QQmlEngine;

namespace corvane::app::admin {

// Registers the news and lessons administration's QML module once and the
// screens of its routes with the administration workspace.
void registerNewsAdminQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerNewsAdminTypes();

}  // namespace corvane::app::admin
