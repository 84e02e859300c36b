#pragma once

class QQmlEngine;

namespace corvane::app::admin {

// The administration's views (Corvane.Admin) and the AdminHub singleton.
void registerAdminQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerAdminTypes();

}  // namespace corvane::app::admin
