#pragma once

class QQmlEngine;

namespace corvane::app::admin {

// The administration's views (Corvane.Admin) and the AdminHub singleton.
void registerAdminQml(QQmlEngine& engine);

}  // namespace corvane::app::admin
