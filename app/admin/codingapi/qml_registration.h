#pragma once

class QQmlEngine;

namespace corvane::app::admin::codingapi {

// The coding API screen's QML module, and its screen for the route
// "direver" of the administration.
void registerCodingApiAdminQml(QQmlEngine& engine);

}  // namespace corvane::app::admin::codingapi
