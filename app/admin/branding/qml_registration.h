#pragma once

class QQmlEngine;

namespace corvane::app::admin {

// Registers the branding administration's QML module once and the screens
// of its routes (the tenant's house style and a school's) with the
// administration workspace.
void registerBrandingAdminQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerBrandingAdminTypes();

}  // namespace corvane::app::admin
