/*
 * Checks the conversions between std::string and QString and between JSONValue and QVariant: text
 * first, then each kind of JSON value read out of one object, then a nested value carried both
 * ways.
 */
#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>

#include "ui/qt_conversions.h"

namespace corvane::app {
namespace {

using core::JSONValue;

TEST(QtConversions, TextRoundTripsAndRepairsInvalidUtf8) {
  EXPECT_EQ(toStdString(toQString("Grüße ✓")), "Grüße ✓");
  // The literal is split because a hex escape takes in each hex digit after it, and "b" is one.
  // The length 3 counts a, the byte FF and b.
  EXPECT_EQ(toQString(std::string_view("a\xff" "b", 3)), QString::fromUtf8("a\uFFFDb"));
}

TEST(QtConversions, JsonBecomesQmlFriendlyVariants) {
  const JSONValue json = JSONValue::parse(R"({"n":3,"f":1.5,"b":true,"s":"x","a":[1,null],"o":{"k":"v"}})");
  const QVariantMap map = toVariant(json).toMap();
  EXPECT_EQ(map.value("n").typeId(), QMetaType::LongLong);
  EXPECT_EQ(map.value("n").toLongLong(), 3);
  EXPECT_DOUBLE_EQ(map.value("f").toDouble(), 1.5);
  EXPECT_TRUE(map.value("b").toBool());
  EXPECT_EQ(map.value("s").toString(), "x");
  EXPECT_EQ(map.value("a").toList().size(), 2);
  // A JSON null turns into an invalid QVariant but keeps its place, so the list still has two
  // entries.
  EXPECT_FALSE(map.value("a").toList().at(1).isValid());
  EXPECT_EQ(map.value("o").toMap().value("k").toString(), "v");
}

TEST(QtConversions, VariantsRoundTripToEqualJson) {
  const JSONValue json = JSONValue::parse(R"({"n":3,"f":1.5,"b":false,"s":"x","a":[1,"two",{"k":[]}],"z":null})");
  EXPECT_EQ(toJSON(toVariant(json)), json);
}

}  // namespace
}  // namespace corvane::app
