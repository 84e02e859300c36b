/*
 * Converts text and JSON trees between the Qt-free types and Qt's, calling itself for each array
 * element and object member. toVariant chooses by the JSON kind and toJSON by the variant's type
 * id, with strings passing through the two text helpers. The trip is not exact: a whole-number
 * double becomes an integer on the Qt side, and object members come out sorted by key.
 */
#include "ui/qt_conversions.h"

#include <cmath>

#include <QByteArray>
#include <QVariantList>
#include <QVariantMap>

namespace corvane::app {

QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toStdString(const QString& text) {
  // The size is passed along, so a NUL inside the text does not cut it short.
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

QVariant toVariant(const core::JSONValue& value) {
  using Kind = core::JSONValue::Kind;
  switch (value.kind()) {
    case Kind::null:
      return {};
    case Kind::boolean:
      return QVariant(*value.boolValue());
    case Kind::number: {
      // 3.0 becomes the integer 3, while 2.5 and -0.0 stay doubles, the latter because an integer
      // has no negative zero. NaN fails the first test and infinity the bound, so the cast only
      // sees values that fit qint64.
      const double number = *value.numberValue();
      // Integers that a double holds exactly stay integers for QML.
      if (std::trunc(number) == number && std::fabs(number) < 9007199254740992.0 &&
          !(number == 0.0 && std::signbit(number))) {
        return QVariant(static_cast<qint64>(number));
      }
      return QVariant(number);
    }
    case Kind::string:
      return QVariant(toQString(*value.stringValue()));
    case Kind::array: {
      QVariantList list;
      list.reserve(static_cast<qsizetype>(value.arrayValue()->size()));
      for (const auto& element : *value.arrayValue()) list.push_back(toVariant(element));
      return list;
    }
    case Kind::object: {
      QVariantMap map;
      for (const auto& [key, member] : *value.objectValue()) map.insert(toQString(key), toVariant(member));
      return map;
    }
  }
  return {};
}

core::JSONValue toJSON(const QVariant& value) {
  if (!value.isValid() || value.isNull()) {
    return core::JSONValue();
  }
  switch (value.typeId()) {
    case QMetaType::Bool:
      return core::JSONValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return core::JSONValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return core::JSONValue(value.toDouble());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
      core::JSONValue out = core::JSONValue::array();
      // toList() also turns a QStringList into variants, so both types share this loop.
      for (const auto& element : value.toList()) out.push_back(toJSON(element));
      return out;
    }
    case QMetaType::QVariantMap: {
      core::JSONValue out = core::JSONValue::object();
      const QVariantMap map = value.toMap();
      for (auto it = map.cbegin(); it != map.cend(); ++it) out[toStdString(it.key())] = toJSON(it.value());
      return out;
    }
    default:
      // A type QVariant cannot turn into text gives an empty string here.
      return core::JSONValue(toStdString(value.toString()));
  }
}

}  // namespace corvane::app
