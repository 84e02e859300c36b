#pragma once

class QQmlEngine;

namespace corvane::app::admin {

// Registers the AI policy and tools screens' views with an engine (they
// load from qrc:/Corvane/AdminPolicy/) and their administration routes with
// the administration's screen registry.
void registerPolicyAdminQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerPolicyAdminTypes();

}  // namespace corvane::app::admin
