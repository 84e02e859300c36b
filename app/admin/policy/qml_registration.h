#pragma once

class QQmlEngine;

namespace corvane::app::admin {

// Registers the AI policy and tools screens' views with an engine (they
// load from qrc:/Corvane/AdminPolicy/) and their administration routes with
// the administration's screen registry.
void registerPolicyAdminQml(QQmlEngine& engine);

}  // namespace corvane::app::admin
