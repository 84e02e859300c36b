#pragma once

class QQmlEngine;

namespace corvane::app::admin {

// The document templates' QML module, and its screens for the routes
// "templates" (the tenant's) and "school-templates" (a school's).
void registerTemplatesAdminQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerTemplatesAdminTypes();

}  // namespace corvane::app::admin
