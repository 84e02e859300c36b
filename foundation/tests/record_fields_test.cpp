/*
 * Checks that stripping removes absent entries, also from a list inside a list, while explicit
 * nulls stay.
 */
#include <gtest/gtest.h>

#include "corvane/foundation/record_fields.h"

namespace corvane::foundation {
namespace {

using backend::DocumentValue;

TEST(RecordFieldsTest, AbsentAloneGivesNoValueAndNullStays) {
  EXPECT_EQ(strippingAbsentValue(FieldValue::absent()), std::nullopt);
  // An empty optional counts as absent, whereas nullptr is a real null value that must be kept.
  EXPECT_EQ(strippingAbsentValue(FieldValue(std::optional<int>{})), std::nullopt);
  EXPECT_EQ(strippingAbsentValue(FieldValue(std::optional<int>{4})), DocumentValue(4));
  EXPECT_EQ(strippingAbsentValue(FieldValue(nullptr)), DocumentValue(nullptr));
}

TEST(RecordFieldsTest, ListsKeepTheOrderOfWhatRemains) {
  const FieldValue list = FieldValue::Array{"a", std::nullopt, "b", FieldValue::Array{std::nullopt, "c"}, nullptr};
  EXPECT_EQ(strippingAbsentValue(list),
            DocumentValue(DocumentValue::Array{"a", "b", DocumentValue(DocumentValue::Array{"c"}), nullptr}));
}

}  // namespace
}  // namespace corvane::foundation
