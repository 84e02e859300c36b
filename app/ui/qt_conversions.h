#pragma once

#include <string>
#include <string_view>

#include <QString>
#include <QVariant>

#include "corvane/core/json_value.h"

namespace corvane::app {

// The edge between the Qt-free modules (UTF-8 std::string, JSONValue) and
// Qt's types. Invalid UTF-8 becomes U+FFFD rather than being dropped.
QString toQString(std::string_view text);
std::string toStdString(const QString& text);

// JSON null -> an invalid QVariant; numbers -> double (integers that fit
// exactly -> qint64); objects -> QVariantMap; arrays -> QVariantList.
QVariant toVariant(const core::JSONValue& value);
// The reverse; types without a JSON form (dates, colours ...) become their
// string form.
core::JSONValue toJSON(const QVariant& value);

}  // namespace corvane::app
