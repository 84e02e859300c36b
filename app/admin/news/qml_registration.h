#pragma once

class QQmlEngine;

namespace corvane::app::admin {

// Registers the news and lessons administration's QML module once and the
// screens of its routes with the administration workspace.
void registerNewsAdminQml(QQmlEngine& engine);

}  // namespace corvane::app::admin
