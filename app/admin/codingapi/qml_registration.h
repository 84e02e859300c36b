#pragma once

class QQmlEngine;

namespace corvane::app::admin::codingapi {

// The coding API screen's QML module, and its screen for the route
// "direver" of the administration.
void registerCodingApiAdminQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerCodingApiAdminTypes();

}  // namespace corvane::app::admin::codingapi
