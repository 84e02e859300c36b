#pragma once

class QQmlEngine;

namespace corvane::app::admin {

// Registers the content administration's QML module once and the screen of
// the video library with the administration workspace.
void registerContentAdminQml(QQmlEngine& engine);

}  // namespace corvane::app::admin
