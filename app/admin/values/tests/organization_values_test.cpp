/*
 * Covers the path of an organization record through its edit form. decodeTenantForms reads the
 * form definitions, editorInitialText fills each field from the stored JSON, editorFieldIsValid
 * judges the typed text, and editorSaveValues turns the texts back into JSON. Between loading and
 * saving, values travel as text, so the tests watch the conversions at both ends.
 */
#include "admin/values/organization_values.h"

#include <gtest/gtest.h>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Builds a field from the parts that the tests vary; the label, the false flag and the absent
// options are fixed.
TenantFormField field(std::string key, std::string kind, bool required = false) {
  return TenantFormField{std::move(key), "L", std::move(kind), required, false, std::nullopt};
}

TEST(OrganizationValuesTest, InitialTexts) {
  const auto record = JSONValue::parse(R"({"naam": "De Linde", "order": 5, "adres": {"plaats": "Ede"},
                                           "niveaus": ["havo", "vwo"], "gemengd": ["a", 1]})");
  EXPECT_EQ(editorInitialText(field("naam", "text"), record), "De Linde");
  // The dot in the key walks into the nested map.
  EXPECT_EQ(editorInitialText(field("adres.plaats", "text"), record), "Ede");
  EXPECT_EQ(editorInitialText(field("order", "number"), record), "5");
  // A missing number normally starts at "0", but fontSize has its own default of "11".
  EXPECT_EQ(editorInitialText(field("fontSize", "number"), record), "11");
  EXPECT_EQ(editorInitialText(field("ontbreekt", "number"), record), "0");
  EXPECT_EQ(editorInitialText(field("fontFamily", "text"), record), "Helvetica");
  EXPECT_EQ(editorInitialText(field("niveaus", "list"), record), "havo, vwo");
  // One entry that is not text empties the whole list; "a" is not shown on its own.
  EXPECT_EQ(editorInitialText(field("gemengd", "list"), record), "");
}

TEST(OrganizationValuesTest, FieldValidity) {
  struct Case {
    TenantFormField field;
    const char* text;
    bool existing;
    bool changed;
    bool valid;
  };
  // A number needs at least one digit after an optional sign, with no blanks or decimals, and
  // 12345678901234567890 is beyond a signed 64-bit integer. An empty address passes unless the
  // field is required. The two flags are existing and changed: a stored font size of 14 passes
  // until the user touches it.
  const Case cases[] = {
      {field("order", "number"), "+5", false, true, true},
      {field("n", "number"), "-12", false, true, true},
      {field("n", "number"), " 5", false, true, false},
      {field("n", "number"), "5.0", false, true, false},
      {field("n", "number"), "+", false, true, false},
      {field("n", "number"), "", false, true, false},
      {field("n", "number"), "12345678901234567890", false, true, false},
      {field("email", "email"), "", false, true, true},
      {field("email", "email", true), "", false, true, false},
      {field("email", "email"), "jan@school", false, true, false},
      {field("email", "email"), "jan @school.nl", false, true, false},
      {field("email", "email"), "jan@school.nl", false, true, true},
      {field("naam", "text", true), "  \n", false, true, false},
      // A stored font size outside 9-12 may stay while untouched.
      {field("fontSize", "number"), "14", true, false, true},
      {field("fontSize", "number"), "14", true, true, false},
      {field("website", "url"), "ftp://x.nl", false, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(editorFieldIsValid(c.field, c.text, c.existing, c.changed), c.valid) << c.field.key << " " << c.text;
}

TEST(OrganizationValuesTest, SaveValuesTakeOnlyWhatChangedOfAStoredRecord) {
  TenantFormSchema form{"vakken", "T", "vakken", std::nullopt, false,
                        {field("naam", "text"), field("order", "number"), field("niveaus", "list")}};
  // The list text holds a blank entry and an "A" that repeats "a" in another case; both must
  // disappear, and the first spelling stays.
  const std::map<std::string, std::string> texts{{"naam", " Wiskunde "}, {"order", "x"}, {"niveaus", "a, b, ,A"}};
  // For a stored record the set of changed keys decides, so the name is left out although it has
  // text.
  EXPECT_EQ(editorSaveValues(form, texts, true, {"niveaus"}), JSONValue::parse(R"({"niveaus": ["a", "b"]})"));
  // A new record ignores the empty set and takes each field it can convert. The order "x" is no
  // number, so it is left out instead of saved as 0.
  EXPECT_EQ(editorSaveValues(form, texts, false, {}), JSONValue::parse(R"({"naam": "Wiskunde", "niveaus": ["a", "b"]})"));
  EXPECT_EQ(editorSaveValues(form, {{"order", "+7"}}, true, {"order"}), JSONValue::parse(R"({"order": 7})"));
}

TEST(OrganizationValuesTest, FormsDecodeAsAWhole) {
  const auto forms = decodeTenantForms(R"([{"id": "vakken", "title": "T", "schema": "vakken", "database": "tenant",
    "superOnly": false, "fields": [{"key": "naam", "label": "L", "kind": "text", "required": true, "immutable": false,
                "options": [{"value": "a", "label": "A"}]}]}])");
  // Stops the test here if the list is empty, before forms[0] is read.
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(forms[0].fields[0].options->front().label, "A");
  EXPECT_TRUE(decodeTenantForms(R"([{"id": "vakken", "title": "T", "schema": "vakken", "superOnly": false,
    "fields": [{"key": "naam", "label": "L", "kind": "text", "required": "ja", "immutable": false}]}])").empty());
  // Every member but the options is required: a form without its database,
  // or a field without "immutable", fails the whole list.
  EXPECT_TRUE(decodeTenantForms(R"([{"id": "vakken", "title": "T", "schema": "vakken", "superOnly": false,
    "fields": []}])").empty());
  EXPECT_TRUE(decodeTenantForms(R"([{"id": "vakken", "title": "T", "schema": "vakken", "database": "tenant",
    "superOnly": false, "fields": [{"key": "naam", "label": "L", "kind": "text", "required": true}]}])").empty());
  // A flag given as text does not count as a boolean, and this too fails the whole list.
  EXPECT_TRUE(decodeTenantForms(R"([{"id": "vakken", "title": "T", "schema": "vakken", "database": "tenant",
    "superOnly": "nee", "fields": []}])").empty());
  EXPECT_TRUE(decodeTenantForms("{}").empty());
}

}  // namespace
}  // namespace corvane::app::admin
