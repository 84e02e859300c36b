/*
 * Pins the road from raw DUO records to the school records that get imported. An address record
 * first becomes a row with a key; pupil counts and their year are gathered from a second set of
 * records and then added to the row by its vestigingsNummer. The import record is built from that
 * row, whether or not a count was found. Rows offered for picking are filtered against a set of
 * seen keys and then sorted by name.
 */
#include "admin/values/school_registry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Whole numbers are written without exponent or decimals, so 1e15 gives all sixteen digits. Text
// keeps its outer spaces, and both a JSON null and a null pointer give empty text.
TEST(SchoolRegistryTest, CellTexts) {
  const JSONValue values[] = {JSONValue(), true, 12, -3, 1.5, "  x ", 1e15};
  const char* texts[] = {"", "true", "12", "-3", "1.5", "  x ", "1000000000000000"};
  for (std::size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(duoCellText(&values[i]), texts[i]) << i;
  EXPECT_EQ(duoCellText(nullptr), "");
}

TEST(SchoolRegistryTest, AddressRecordBecomesRow) {
  // The numeric 0 and the empty name count as missing, so code and name come from the INSTELLING
  // columns instead. The key joins the kind and the resulting code: "basis" and "12AB" give
  // "basis:12AB".
  const auto record = JSONValue::object({{"VESTIGINGSCODE", 0},
                                         {"INSTELLINGSCODE", "12AB"},
                                         {"VESTIGINGSNAAM", ""},
                                         {"INSTELLINGSNAAM", "De Linde"},
                                         {"STRAATNAAM", "Dorpsstraat"},
                                         {"HUISNUMMER-TOEVOEGING", ""},
                                         {"POSTCODE", "1234 AB"},
                                         {"PLAATSNAAM", "Ede"},
                                         {"DENOMINATIE", "Openbaar"}});
  const auto row = makeDuoSchoolRow(record, "basis");
  EXPECT_EQ(row.string("vestigingsNummer"), "12AB");
  EXPECT_EQ(row.string("vestigingsNaam"), "De Linde");
  // With an empty house number the street must stand alone, without a trailing space.
  EXPECT_EQ(row.string("adres"), "Dorpsstraat");
  EXPECT_EQ(row.string("schooltype"), "basis");
  EXPECT_EQ(row.string("duoSchoolKey"), "basis:12AB");
  // A fresh row carries no count at all; addDuoPupilCount puts it there later.
  EXPECT_FALSE(row.member("leerlingAantal"));

  auto withNumber = record;
  withNumber["HUISNUMMER-TOEVOEGING"] = "4a";
  // The record's own school type wins over the kind passed in, which serves as the fallback above.
  withNumber["SOORT PRIMAIR ONDERWIJS"] = "Bo";
  EXPECT_EQ(makeDuoSchoolRow(withNumber, "basis").string("adres"), "Dorpsstraat 4a");
  EXPECT_EQ(makeDuoSchoolRow(withNumber, "basis").string("schooltype"), "Bo");
}

// Primary records are keyed by two joined codes, "12AB" and "00" giving "12AB00", while secondary
// ones carry the joined number in one column. The flag selects these column names, so it has to
// match the records.
TEST(SchoolRegistryTest, PupilCountsAndYears) {
  const auto primary = JSONValue::array({
      JSONValue::object({{"INSTELLINGSCODE", "12AB"}, {"VESTIGINGSCODE", "00"}, {"AANTAL_LEERLINGEN", 200}, {"PEILJAAR", 2024}}),
      JSONValue::object({{"INSTELLINGSCODE", "12AB"}, {"VESTIGINGSCODE", "00"}, {"AANTAL_LEERLINGEN", "201,5"}}),
      JSONValue::object({{"INSTELLINGSCODE", "34CD"}, {"VESTIGINGSCODE", "01"}, {"AANTAL_LEERLINGEN", "veel"}}),
  });
  // Records of one location are added up: 200 and the comma decimal "201,5" make 401.5. An
  // unreadable count adds 0 but still creates the entry, otherwise at() would throw for "34CD01".
  const auto counts = duoPupilCounts(primary, false);
  EXPECT_DOUBLE_EQ(counts.at("12AB00"), 401.5);
  EXPECT_DOUBLE_EQ(counts.at("34CD01"), 0);
  EXPECT_EQ(duoCountYear(primary, false), 2024);
  EXPECT_FALSE(duoCountYear(JSONValue::array(), false));
  // A number alone is not enough for a year: 1899 is refused as out of range, just like text
  // without a number. A year in digits as text, such as "2023" below, is read.
  EXPECT_FALSE(duoCountYear(JSONValue::array({JSONValue::object({{"PEILJAAR", 1899}})}), false));
  EXPECT_FALSE(duoCountYear(JSONValue::array({JSONValue::object({{"PEILJAAR", "onbekend"}})}), false));
  const auto secondary = JSONValue::array(
      {JSONValue::object({{"BRINVESTIGINGSNUMMER", "56EF00"}, {"AANTAL LEERLINGEN", 1000}, {"SCHOOLJAAR", "2023"}})});
  EXPECT_DOUBLE_EQ(duoPupilCounts(secondary, true).at("56EF00"), 1000);
  EXPECT_EQ(duoCountYear(secondary, true), 2023);
}

TEST(SchoolRegistryTest, CountsMarkSourceAndLargeSchools) {
  // The cases sit on both sides of the limit for a large school: more than 1000 pupils for
  // "voortgezet", more than 400 for "basis". Exactly 1000 or 400 is not large.
  struct Case {
    const char* soort;
    double pupils;
    std::optional<std::int64_t> year;
    const char* source;
    const char* label;
    bool large;
  } cases[] = {
      {"voortgezet", 1000, 2023, "ckan-verouderd", "DUO CKAN VO-leerlingen, schooljaar 2023", false},
      {"voortgezet", 1001, 2023, "ckan-verouderd", "DUO CKAN VO-leerlingen, schooljaar 2023", true},
      {"basis", 400, 2024, "ckan-actueel", "DUO CKAN PO-leerlingen, peiljaar 2024", false},
      {"basis", 401, std::nullopt, "ckan-actueel", "DUO CKAN PO-leerlingen, peiljaar null", true},
  };
  for (const auto& c : cases) {
    const auto row = addDuoPupilCount(JSONValue::object({{"vestigingsNummer", "X"}}), c.soort, {{"X", c.pupils}}, c.year);
    EXPECT_EQ(row.number("leerlingAantal"), c.pupils);
    EXPECT_EQ(row.string("leerlingAantalBron"), c.source);
    EXPECT_EQ(row.string("leerlingAantalBronLabel"), c.label);
    EXPECT_EQ(row.flag("groteSchool"), c.large);
    // Without a year the member is left out of the row, although the label still spells out
    // "null".
    EXPECT_EQ(row.member("leerlingAantalPeiljaar") != nullptr, c.year.has_value());
  }
}

TEST(SchoolRegistryTest, ImportRecordsWithAndWithoutCounts) {
  const auto base = JSONValue::object({{"vestigingsNummer", "X"}, {"vestigingsNaam", "Linde"}, {"duoSchoolKey", "mbo:X"}});
  // An empty count map means the school was not found. The row is then marked "niet-beschikbaar"
  // with a null count, is not large, and keeps the year that was looked at.
  const auto uncounted = addDuoPupilCount(base, "basis", {}, 2024);
  const auto record = makeDuoImportRecord(uncounted, duoRowKey(uncounted));
  EXPECT_EQ(record.string("id"), "mbo:X");
  EXPECT_EQ(record.string("brinNummer"), "X");
  EXPECT_EQ(record.string("plaatsnaam"), "");
  EXPECT_TRUE(record.member("leerlingAantal")->isNull());
  EXPECT_EQ(record.string("leerlingAantalBron"), "niet-beschikbaar");
  EXPECT_EQ(record.string("leerlingAantalBronLabel"), "Geen leerlingaantal beschikbaar in CKAN");
  EXPECT_EQ(record.integer("leerlingAantalPeiljaar"), 2024);
  EXPECT_EQ(record.flag("groteSchool"), false);

  // This row skipped the counting step. The import record still holds the four count members, as
  // nulls, so its shape does not depend on that step.
  const auto plain = makeDuoImportRecord(base, "k");
  for (const char* key : {"leerlingAantal", "leerlingAantalPeiljaar", "leerlingAantalBron", "leerlingAantalBronLabel"})
    EXPECT_TRUE(plain.member(key)->isNull()) << key;
}

TEST(SchoolRegistryTest, PickerTakesFirstOfAKeyAndOrdersByName) {
  const auto row = [](const char* code, const char* name, const char* key) {
    return JSONValue::object({{"vestigingsNummer", code}, {"vestigingsNaam", name}, {"duoSchoolKey", key}});
  };
  // The second "basis:1" falls away as a repeat and "Leeg" because it has no code. The two rows
  // named "de Linde" stand with the higher key first, to show that the order settles equal names
  // by key.
  std::vector<JSONValue> rows{row("1", "Zonnebloem", "basis:1"), row("2", "de Linde", "basis:2"),
                              row("1", "Zonnebloem bis", "basis:1"), row("", "Leeg", "basis:3"),
                              row("4", "Eik", "basis:4"), row("5", "de Linde", "basis:0")};
  // One set has to serve the whole pass. isImportableDuoRow both consults it and adds to it; a new
  // set per row would let the repeat through.
  std::set<std::string, std::less<>> seen;
  std::vector<JSONValue> picked;
  for (const auto& r : rows)
    if (isImportableDuoRow(r, seen)) picked.push_back(r);
  std::stable_sort(picked.begin(), picked.end(), duoRowOrder);
  std::vector<std::string> keys;
  for (const auto& r : picked) keys.push_back(duoRowKey(r));
  // Case is ignored: byte order would put "de Linde" after "Zonnebloem". A stable sort alone would
  // have left "basis:2" before "basis:0", so the comparison itself looks at the key.
  EXPECT_EQ(keys, (std::vector<std::string>{"basis:0", "basis:2", "basis:4", "basis:1"}));
  // An empty key counts as missing and the location number takes its place.
  EXPECT_EQ(duoRowKey(JSONValue::object({{"duoSchoolKey", ""}, {"vestigingsNummer", "9"}})), "9");
}

}  // namespace
}  // namespace corvane::app::admin
