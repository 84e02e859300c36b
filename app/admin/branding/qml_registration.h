#pragma once

class QQmlEngine;

namespace corvane::app::admin {

// Registers the branding administration's QML module once and the screens
// of its routes (the tenant's house style and a school's) with the
// administration workspace.
void registerBrandingAdminQml(QQmlEngine& engine);

}  // namespace corvane::app::admin
