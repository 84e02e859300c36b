// The value tables of the administration: roles and schools, record
// predicates and list ordering, the price table, content records and quiz
// documents with their translations.

#include <gtest/gtest.h>

#include "admin/model/admin_records.h"
#include "admin/model/admin_tables.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentData;
using backend::DocumentReference;
using backend::DocumentValue;
using core::JSONValue;

// Builds a role record. Without grantedBy the field kanToegekendWordenDoor is absent rather than
// null, and the claims map exists only with superClaim, so a case can test the missing field
// itself. The order field is stored even when the caller gives none.
DocumentData role(const std::string& id, std::optional<std::string> grantedBy, DocumentValue order = DocumentValue(),
                  bool superClaim = false) {
  DocumentData data{{"id", DocumentValue(id)}, {"order", order}};
  if (grantedBy) data["kanToegekendWordenDoor"] = DocumentValue(*grantedBy);
  if (superClaim) data["claims"] = DocumentValue(DocumentData{{"super", DocumentValue(true)}});
  return data;
}

std::vector<std::string> roleIDs(const std::vector<AdminRole>& roles) {
  std::vector<std::string> ids;
  for (const auto& r : roles) ids.push_back(r.id);
  return ids;
}

TEST(RolePermissions, GrantableRolesFollowTheGrantingRoleInTheirOrder) {
  // One record for each reason to be kept or dropped: docent and eerst are granted by admin,
  // bestuur only by badmin, zonder by nobody. The role super is dropped although admin is named as
  // its granter, and verborgen is dropped for its super claim.
  const std::vector<DocumentData> records{
      role("docent", "admin", DocumentValue(2)),      role("bestuur", "badmin", DocumentValue(1)),
      role("super", "admin", DocumentValue(0)),       role("verborgen", "admin", DocumentValue(0), true),
      role("zonder", std::nullopt, DocumentValue(0)), role("eerst", "admin", DocumentValue("x")),
  };
  // An order that is no number does not drop the role: "x" puts eerst before docent with its 2.
  EXPECT_EQ(roleIDs(grantableRoles(records, {"admin"})), (std::vector<std::string>{"eerst", "docent"}));
  // A super user also gets what badmin may grant, so bestuur (1) comes between eerst and docent
  // (2). The role super, the role with the super claim and the role without a granter stay out
  // even here.
  EXPECT_EQ(roleIDs(grantableRoles(records, {"super"})), (std::vector<std::string>{"eerst", "bestuur", "docent"}));
  // The record holds no name, so the name falls back to the id.
  EXPECT_EQ(grantableRoles({role("docent", "admin")}, {"admin"}).front().name, "docent");
}

TEST(RolePermissions, TheScopeOfARoleAllowsRecords) {
  // Nests the flags as default, tenants, update, the same path that allows looks up below, so the
  // cases differ only in their flags and owner.
  const auto scope = [](DocumentData flags) {
    return DocumentData{{"default", DocumentValue(DocumentData{
                                        {"tenants", DocumentValue(DocumentData{{"update", DocumentValue(flags)}})}})}};
  };
  // The asking user is always "u1"; an owner of nullopt is a record that names no owner.
  const auto allows = [&](DocumentData flags, std::optional<std::string> owner) {
    return permissionAllowsRecord(permissionScope(scope(std::move(flags)), "default", "tenants", "update"), "u1",
                                  owner);
  };
  EXPECT_TRUE(allows({{"tenantRecords", DocumentValue(true)}}, std::nullopt));
  EXPECT_TRUE(allows({{"alleRecords", DocumentValue(true)}}, std::nullopt));
  EXPECT_TRUE(allows({{"eigenRecords", DocumentValue(true)}}, std::string("u1")));
  EXPECT_FALSE(allows({{"eigenRecords", DocumentValue(true)}}, std::string("u2")));
  // A record without an owner does not count as the user's own.
  EXPECT_FALSE(allows({{"eigenRecords", DocumentValue(true)}}, std::nullopt));
  // A scope with a value that is no Boolean allows nothing at all.
  EXPECT_FALSE(allows({{"alleRecords", DocumentValue(true)}, {"eigenRecords", DocumentValue("true")}}, std::nullopt));
  // Without a user id nothing is allowed, not even under alleRecords.
  EXPECT_FALSE(permissionAllowsRecord({{"alleRecords", DocumentValue(true)}}, "", std::nullopt));
  // A path that the permissions do not hold gives an empty scope instead of an error, and an empty
  // scope allows nothing.
  EXPECT_TRUE(permissionScope({}, "default", "tenants", "update").empty());
}

TEST(Schools, VisibleSchoolsAndMembership) {
  const std::vector<AdminSchool> all{{"s1", "A"}, {"s2", "B"}, {"s3", "C"}};
  // The result keeps the order of the full list, not of the user's ids: s3, s2 comes back as s2,
  // s3.
  EXPECT_EQ(visibleSchools(all, {"admin"}, {"s3", "s2"}), (std::vector<AdminSchool>{{"s2", "B"}, {"s3", "C"}}));
  // For badmin the list of own schools plays no part; an empty one still shows every school.
  EXPECT_EQ(visibleSchools(all, {"badmin"}, {}), all);
  EXPECT_FALSE(belongsToSchool(std::string("s1"), {}, ""));
  // With no single school set, a match in the list is enough.
  EXPECT_TRUE(belongsToSchool(std::nullopt, {"s2"}, "s2"));
  // The list mixes a plain text with a document reference. Only the reference makes the person a
  // member, by the last part of its path, so s2 counts and the text "s1" does not.
  const AdminManagedRecord person{"p", {{"alleVestigingen", DocumentValue(DocumentValue::Array{
                                                                 DocumentValue("s1"),
                                                                 DocumentValue(DocumentReference{"x", "scholen/s2"})})}}};
  EXPECT_TRUE(isSchoolMember(person, "s2"));
  EXPECT_FALSE(isSchoolMember(person, "s1"));
}

TEST(Records, MetadataKeepsTheStoredIdentityAndTakesTheNewStatus) {
  const DocumentData previous{{"createdBy", DocumentValue("first")},
                              {"createdDate", DocumentValue(backend::Timestamp{5, 0})},
                              {"locale", DocumentValue("schoola")},
                              {"status", DocumentValue("publish")},
                              {"lastModifiedBy", DocumentValue("someone")}};
  // The call passes "other" and "me" against the stored "schoola" and "first", so the checks below
  // show which side wins. Locale and creator come from the stored metadata, the status from the
  // call.
  const auto meta = makeCmsMeta(previous, "d1", "leerlingen", "other", "me", "draft");
  EXPECT_EQ(meta.at("createdBy"), DocumentValue("first"));
  EXPECT_EQ(meta.at("locale"), DocumentValue("schoola"));
  EXPECT_EQ(meta.at("status"), DocumentValue("draft"));
  EXPECT_EQ(meta.at("docId"), DocumentValue("d1"));
  EXPECT_TRUE(meta.contains("createdDate"));
  // The previous editor must not be carried over, or the new metadata would credit this save to
  // "someone".
  EXPECT_FALSE(meta.contains("lastModifiedBy"));
  // With no earlier metadata the saving user becomes the creator.
  EXPECT_EQ(makeCmsMeta(std::nullopt, "d1", "s", "l", "me", "publish").at("createdBy"), DocumentValue("me"));
}

TEST(Records, UniqueIdentifiersOrAnError) {
  std::set<std::string> seen;
  EXPECT_EQ(uniqueIDRecords({{{"id", DocumentValue("a")}}, {{"id", DocumentValue("b")}}}, seen).size(), 2u);
  // The cases are a repeated id, an id that is a number, a record without an id and an empty id.
  // Each one throws, so a bad record is not skipped silently.
  for (const auto& maps : std::vector<std::vector<DocumentData>>{
           {{{"id", DocumentValue("c")}}, {{"id", DocumentValue("c")}}},
           {{{"id", DocumentValue(3)}}},
           {{}},
           {{{"id", DocumentValue("")}}}}) {
    // Every case gets its own empty set, so a refusal comes from the maps of that case and not
    // from ids seen earlier.
    std::set<std::string> fresh;
    EXPECT_THROW(uniqueIDRecords(maps, fresh), foundation::FileFailure);
  }
}

TEST(ListOrdering, NamesCompareLikeAFileBrowser) {
  // Runs of digits compare as numbers and case is ignored. Compared byte by byte, "Tenant 10"
  // would come before "tenant 2".
  std::vector<session::LoginTenant> tenants(3);
  tenants[0].titel = "Tenant 10";
  tenants[1].titel = "tenant 2";
  tenants[2].titel = "Tenant 1";
  sortByTitle(tenants);
  EXPECT_EQ(tenants[0].titel, "Tenant 1");
  EXPECT_EQ(tenants[1].titel, "tenant 2");
  EXPECT_EQ(tenants[2].titel, "Tenant 10");
  EXPECT_LT(compareNames("alpha", "Beta"), 0);
  // As text "9" would follow "10", because '9' is greater than '1'.
  EXPECT_LT(compareNames("9", "10"), 0);
  // Letters with accents sort with their letter, not after "Z".
  std::vector<session::LoginTenant> named(5);
  // The names are given in plain byte order, in which the UTF-8 bytes of "É" and "ö" come after
  // "Z". A sort by bytes would leave them as they are and fail the check below.
  const std::vector<std::string> given{"Anna", "Oscar", "Zeeland", "Émile", "öztürk"};
  for (std::size_t i = 0; i < given.size(); ++i) named[i].titel = given[i];
  sortByTitle(named);
  std::vector<std::string> titles;
  for (const auto& tenant : named) titles.push_back(tenant.titel);
  // "öztürk" sorts as if it began with "oz", hence after "Oscar" and before "Zeeland".
  EXPECT_EQ(titles, (std::vector<std::string>{"Anna", "Émile", "Oscar", "öztürk", "Zeeland"}));
  std::vector<AdminManagedRecord> accented{{"z", {{"naam", DocumentValue("Zeeland")}}}, {"e", {{"naam", DocumentValue("Émile")}}}};
  sortByName(accented);
  EXPECT_EQ(accented[0].id, "e");

  // A record without a text in naam is placed by its id: "anna" has no name and comes before
  // "Bram", and x2 with the number 7 comes after it. The ids zz and x1 are in reverse order, so
  // using the id to break a tie would show.
  std::vector<AdminManagedRecord> records{{"zz", {{"naam", DocumentValue("Bram")}}},
                                          {"anna", {}},
                                          {"x1", {{"naam", DocumentValue("Bram")}}},
                                          {"x2", {{"naam", DocumentValue(7)}}}};
  sortByName(records);
  EXPECT_EQ(records[0].id, "anna");
  EXPECT_EQ(records[1].id, "zz");  // equal names keep their order
  EXPECT_EQ(records[2].id, "x1");
  EXPECT_EQ(records[3].id, "x2");
}

TEST(ListOrdering, AccountsByLastSignInNoneLast) {
  // With nullopt lastLogin stays unset, which is not the same as a sign-in at second 0.
  const auto at = [](std::string id, std::optional<std::int64_t> seconds) {
    AdminAccount account;
    account.id = std::move(id);
    if (seconds) account.lastLogin = backend::Timestamp{*seconds, 0};
    return account;
  };
  std::vector<AdminAccount> rows{at("monday", 100), at("none1", std::nullopt), at("tuesday", 200),
                                 at("none2", std::nullopt), at("monday2", 100)};
  // Newest first: 200, then the two accounts at 100, then those that never signed in. Accounts
  // that tie, monday with monday2 and none1 with none2, keep the order they had.
  sortByLastLogin(rows);
  std::vector<std::string> ids;
  for (const auto& r : rows) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"tuesday", "monday", "monday2", "none1", "none2"}));
}

TEST(RecordPredicates, UnchangedFieldsRowsAndReferences) {
  // Only the listed fields count: the added "c" is ignored, and "b", absent on both sides, is
  // unchanged.
  EXPECT_TRUE(unchangedFields({"a", "b"}, {{"a", DocumentValue(1)}}, {{"a", DocumentValue(1)}, {"c", DocumentValue(2)}}));
  // The type is part of the value, so the integer 1 and the double 1.0 differ, as do null and
  // false on the next line.
  EXPECT_FALSE(unchangedFields({"a"}, {{"a", DocumentValue(1)}}, {{"a", DocumentValue(1.0)}}));
  EXPECT_FALSE(unchangedFields({"b"}, {{"b", DocumentValue(nullptr)}}, {{"b", DocumentValue(false)}}));
  EXPECT_TRUE(unchangedRows({}, {}));
  EXPECT_FALSE(unchangedRows({{"a", {{"x", DocumentValue(1)}}}}, {{"a", {{"x", DocumentValue(2)}}}}));
  // Both the database and the collection must match, so the same path in "(default)" is no hit.
  EXPECT_TRUE(referencesInto({{"schoola", "medewerkers/m1"}}, "schoola", "medewerkers"));
  EXPECT_FALSE(referencesInto({{"(default)", "medewerkers/m1"}}, "schoola", "medewerkers"));
  // This document lies in the subcollection x below m1, not directly in medewerkers.
  EXPECT_FALSE(referencesInto({{"schoola", "medewerkers/m1/x/y"}}, "schoola", "medewerkers"));
  EXPECT_TRUE(containsReference({"a", "b/c"}, {{"a", "b/d"}, {"a", "b/c"}}));
  // A bare file id becomes a reference into bestanden of the default database, whichever school is
  // in use.
  EXPECT_EQ(fileReferences({"f1"}).front(), (DocumentReference{"(default)", "bestanden/f1"}));
}

TEST(RowTypes, AnAccountRecordAsARow) {
  // Path and times are the same for every case, so only the field data decides the outcome.
  const auto snapshot = [](DocumentData data) {
    backend::DocumentSnapshot s{backend::DocumentPath("accounts/u1"), backend::SharedDocumentData(std::move(data)),
                                backend::Timestamp{}, backend::Timestamp{}};
    return s;
  };
  const auto row = adminAccount(snapshot({{"naam", DocumentValue("N")},
                                          {"enabled", DocumentValue(false)},
                                          {"permissions", DocumentValue("permissies/docent")},
                                          {"email", DocumentValue(" A@B.nl ")}}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->name, "N");
  // The Boolean false leaves the account enabled; the text "No", tried further down, disables it.
  EXPECT_TRUE(row->enabled);
  // The role is stored as plain text here and not as a document reference, so no role id is read
  // from it.
  EXPECT_EQ(row->roleID, "");
  EXPECT_EQ(row->interfaceMode, "advanced");
  // The row shows the address exactly as stored, with its spaces and capitals.
  EXPECT_EQ(row->email, " A@B.nl ");
  EXPECT_FALSE(adminAccount(snapshot({{"enabled", DocumentValue("No")}}))->enabled);
  const std::set<std::string> emails{"a@b.nl"};
  EXPECT_TRUE(adminAccount(snapshot({{"email", DocumentValue(" A@B.nl\n")}}), &emails));
  // Under a filter an account without an address gives no row, while without the filter it would
  // need none.
  EXPECT_FALSE(adminAccount(snapshot({}), &emails));
}

// --- exact decimals and the price table

TEST(Decimals, AreExactAndRefuseOtherForms) {
  // Ten times 0.1 in binary floating point gives 0.9999999999999999. The decimal sum is exactly 1
  // and is written without trailing zeros.
  auto sum = *Decimal::parse("0.1");
  for (int i = 0; i < 9; ++i) sum = *sum.plus(*Decimal::parse("0.1"));
  EXPECT_EQ(sum.text(), "1");
  EXPECT_EQ(Decimal::parse("12.000000000001")->text(), "12.000000000001");
  // There is no exponent, sign, comma, space or second point, and a point needs digits on both
  // sides. Twelve fraction digits were accepted above; thirteen are refused rather than rounded.
  for (const std::string bad : {"", "1e3", "-1", ".5", "1.", "1,5", "1.0000000000001", " 1", "1.2.3", "1.-2"}) {
    EXPECT_FALSE(Decimal::parse(bad)) << bad;
  }
  // Leading zeros of any length are still the number; a value of any
  // length is read without recursion.
  EXPECT_EQ(Decimal::parse(std::string(300'000, '0') + "7.5")->text(), "7.5");
  // Unlike leading zeros, these digits all count, so the number is too large and is refused.
  EXPECT_FALSE(Decimal::parse(std::string(300'000, '9')));
  // A half rounds up: 0.005 becomes 0.01 and 2.345 becomes 2.35. Rounding halves to the even digit
  // would give 0.00 and 2.34.
  EXPECT_EQ(Decimal::parse("0.005")->toFixed(2), "0.01");
  EXPECT_EQ(Decimal::parse("2.345")->toFixed(2), "2.35");
}

// The valid starting point that other price tests change. It holds edge cases of its own: spaces
// around the model, a real leap day and an empty source.
PriceFieldValues validPrice() {
  return {{"provider", "mistral"}, {"model", " large "}, {"unit", "tokens"},   {"currency", "eur"},
          {"effectiveFrom", "2024-02-29"}, {"source", ""}, {"per", "1000000"}, {"input", "2.5"},
          {"output", "7.5"}};
}

TEST(PriceTable, AValidPriceBecomesThePayloadItSaves) {
  const auto payload = usagePricePayload(validPrice());
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->string("model"), "large");
  const auto* pricing = payload->member("pricing");
  // The entered day is saved as midnight UTC.
  EXPECT_EQ(pricing->string("effectiveFrom"), "2024-02-29T00:00:00Z");
  EXPECT_EQ(pricing->string("input"), "2.5");  // the entered text, not a number
  EXPECT_EQ(pricing->integer("per"), 1000000);
  // A field that was not entered is left out of the payload, not saved as null or empty text.
  EXPECT_EQ(pricing->member("longContextAbove"), nullptr);
}

TEST(PriceTable, EveryRuleRefusesThePayload) {
  // Each case lays its fields over validPrice, so the named rule alone must refuse it. Spaces are
  // trimmed from a model but refused in a provider, and a threshold of only spaces is an error
  // although a missing one is fine. Long-context amounts belong together: a threshold needs both
  // longInput and longOutput, and longCacheWrite does not stand alone.
  const std::vector<std::pair<std::string, PriceFieldValues>> changes{
      {"provider with a space", {{"provider", " mistral"}}},
      {"provider of 61", {{"provider", "m" + std::string(60, 'a')}}},
      {"model blank", {{"model", "   "}}},
      {"model of 201", {{"model", std::string(201, 'm')}}},
      {"currency upper case", {{"currency", "EUR"}}},
      {"unit unknown", {{"unit", "words"}}},
      {"no leap day", {{"effectiveFrom", "2023-02-29"}}},
      {"month 13", {{"effectiveFrom", "2024-13-01"}}},
      {"http source", {{"source", "http://example.com"}}},
      {"source with user", {{"source", "https://me:pw@example.com"}}},
      {"source scheme not as written", {{"source", "HTTPS://example.com/prices"}}},
      {"amount with a comma", {{"input", "2,5"}}},
      {"amount with a sign", {{"input", "+2"}}},
      {"nine integer digits", {{"input", "123456789"}}},
      {"thirteen fraction digits", {{"input", "1.0000000000001"}}},
      {"tokens without output", {{"output", ""}}},
      {"per zero", {{"per", "0"}}},
      {"per too large", {{"per", "1000000001"}}},
      {"per with a fraction", {{"per", "1.5"}}},
      {"threshold blank", {{"longContextAbove", "  "}}},
      {"threshold without long output", {{"longContextAbove", "200000"}, {"longInput", "1"}}},
      {"long cache write alone",
       {{"longContextAbove", "200000"}, {"longInput", "1"}, {"longOutput", "2"}, {"longCacheWrite", "1"}}},
      {"web search not a number", {{"webSearch", "x"}}},
  };
  for (const auto& [name, change] : changes) {
    // A fresh copy for every case; otherwise the first fault would refuse all later cases too.
    auto values = validPrice();
    for (const auto& [key, value] : change) values[key] = value;
    EXPECT_FALSE(usagePricePayload(values)) << name;
  }
  EXPECT_FALSE(usagePricePayload({}));
}

TEST(PriceTable, UnitsTakeTheirOwnKeys) {
  // An empty output is accepted for seconds, though the same field is required for tokens. The
  // entered webSearch does not belong to this unit and is dropped without refusing the price.
  auto seconds = validPrice();
  seconds["unit"] = "seconds";
  seconds["webSearch"] = "1";
  seconds["output"] = "";
  const auto payload = usagePricePayload(seconds);
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->member("pricing")->member("webSearch"), nullptr);

  PriceFieldValues pixels{{"provider", "openai"}, {"model", "img"}, {"unit", "megapixels"}, {"currency", "usd"},
                          {"effectiveFrom", "2025-01-01"}, {"firstMegapixel", "0.04"}};
  // Megapixels need both amounts: the price of the first one alone is refused until the additional
  // one is entered.
  EXPECT_FALSE(usagePricePayload(pixels));
  pixels["additionalMegapixel"] = "0.01";
  const auto pixelPayload = usagePricePayload(pixels);
  ASSERT_TRUE(pixelPayload);
  EXPECT_EQ(pixelPayload->member("pricing")->member("per"), nullptr);

  auto plus = validPrice();
  // A plus sign is accepted in per, which is read as an integer, while an amount such as "+2" is
  // refused.
  plus["per"] = "+1000";
  EXPECT_EQ(usagePricePayload(plus)->member("pricing")->integer("per"), 1000);
  auto longContext = validPrice();
  longContext["longInput"] = "5";  // dropped without a threshold
  EXPECT_EQ(usagePricePayload(longContext)->member("pricing")->member("longInput"), nullptr);
}

TEST(PriceTable, FormValuesOfARecordAndTheirDefaults) {
  // An empty record gives the values of a new form; the date passed in fills effectiveFrom only
  // when the record has none of its own.
  const auto fresh = usagePriceFormValues(JSONValue::object(), "2026-12-28");
  EXPECT_EQ(fresh.at("provider"), "mistral");
  EXPECT_EQ(fresh.at("unit"), "tokens");
  EXPECT_EQ(fresh.at("currency"), "eur");
  EXPECT_EQ(fresh.at("per"), "1000000");
  EXPECT_EQ(fresh.at("effectiveFrom"), "2026-12-28");
  const auto stored = usagePriceFormValues(
      JSONValue::parse(R"({"provider":"openai","model":"m","effective_from":"2025-03-01T00:00:00Z",
        "pricing":{"input":"1.5","output":2,"per":1000,"longContextAbove":128000,"unit":"tokens"}})"),
      "2026-12-28");
  EXPECT_EQ(stored.at("input"), "1.5");
  // The stored output is the number 2 and not a text, so the form shows it empty. The integers per
  // and longContextAbove, in contrast, are turned into text.
  EXPECT_EQ(stored.at("output"), "");
  EXPECT_EQ(stored.at("per"), "1000");
  EXPECT_EQ(stored.at("longContextAbove"), "128000");
  EXPECT_EQ(stored.at("effectiveFrom"), "2025-03-01");
}

TEST(PriceTable, CostTotalsPerCurrencyAreExact) {
  std::vector<JSONValue> entries;
  // Ten entries of 0.1 must add up to exactly 1.
  for (int i = 0; i < 10; ++i) entries.push_back(JSONValue::object({{"currency", "eur"}, {"amount", "0.1"}}));
  entries.push_back(JSONValue::object({{"currency", "EUR"}, {"amount", "1"}}));
  // Skipped, because "1e2" is no decimal in the accepted form. If it counted, the eur total would
  // be 101.
  entries.push_back(JSONValue::object({{"currency", "eur"}, {"amount", "1e2"}}));
  // An amount stored as a number is skipped too. It is the only usd entry, so usd gets no total
  // and two currencies remain: "eur" and "EUR", kept apart by case.
  entries.push_back(JSONValue::object({{"currency", "usd"}, {"amount", 5}}));
  const auto totals = usagePriceCostTotals(entries);
  ASSERT_EQ(totals.size(), 2u);
  EXPECT_EQ(totals.at("eur").text(), "1");
  EXPECT_EQ(totals.at("EUR").text(), "1");
  // An amount below one cent gets four decimals, since two would show it as 0.00; from 0.01 on,
  // two are enough.
  EXPECT_EQ(formatCurrencyAmount(*Decimal::parse("0.004"), "eur", "en"), "€0.0040");
  EXPECT_EQ(formatCurrencyAmount(*Decimal::parse("0.01"), "eur", "en"), "€0.01");
  EXPECT_EQ(formatCurrencyAmount(*Decimal::parse("1234.5"), "eur", "nl"), "€ 1.234,50");
  EXPECT_EQ(monthKey(2025, 3), "2025-03");
  // Counting back crosses the year: January 2025, December 2024, November 2024.
  EXPECT_EQ(monthKeyBefore(2025, 2, 3), "2024-11");
}

// --- content records

JSONValue video() {
  // The order is written as 3.0 on purpose: a double with a whole value is accepted, while 3.5 is
  // refused below.
  return JSONValue::parse(R"({"titel":"Intro","visibility":"public","_nativeStatus":"draft","order":3.0})");
}

TEST(ContentRecords, AVideoRecordAndWhatRefusesIt) {
  EXPECT_TRUE(isValidVideoRecord(video(), true));
  // Each change is a JSON object whose fields are laid over a valid video, replacing or adding
  // keys.
  const std::vector<std::pair<std::string, std::string>> changes{
      {"unknown field", R"({"extra":1})"},       {"blank title", R"({"titel":"  "})"},
      {"visibility in capitals", R"({"visibility":"Public"})"}, {"status", R"({"_nativeStatus":"live"})"},
      {"fractional order", R"({"order":3.5})"},  {"order as text", R"({"order":"3"})"},
      {"order as boolean", R"({"order":true})"}, {"order too large", R"({"order":9.5e15})"},
      {"external link over http", R"({"isExterneLink":true,"link":"http://x.nl"})"},
      {"external link with user", R"({"isExterneLink":true,"link":"https://u@x.nl"})"},
      {"translation in an unknown language", R"({"translations":{"default":{"titel":"x"}}})"},
      {"processing without a quiz", R"({"heeftVerwerking":true})"},
  };
  for (const auto& [name, change] : changes) {
    JSONValue record = video();
    const JSONValue parsed = JSONValue::parse(change);
    for (const auto& [key, value] : *parsed.objectValue()) record[key] = value;
    EXPECT_FALSE(isValidVideoRecord(record, true)) << name;
  }
  JSONValue record = video();
  // 9e15 lies below 2^53 (9007199254740992), up to which a double holds every whole number
  // exactly; the refused 9.5e15 lies above it.
  record["order"] = 9e15;
  record["isExterneLink"] = false;
  // The link is checked only when isExterneLink is true, so this text does no harm here.
  record["link"] = "not a link";
  record["heeftVerwerking"] = true;
  record["translations"] = JSONValue::array();
  // With false as the second argument the record may have heeftVerwerking without a quiz, which
  // was refused with true.
  EXPECT_TRUE(isValidVideoRecord(record, false));
  record["beschrijving"] = std::string(100001, 'a');
  EXPECT_FALSE(isValidVideoRecord(record, false));
  // These are 75,000 bytes, 25,000 of them lone UTF-8 lead bytes. If each were first replaced by
  // the three-byte U+FFFD, the text would grow to 125,000 bytes and pass the length refused above,
  // so the length must be taken without that growth.
  record["beschrijving"] = std::string(50000, 'a') + std::string(25000, '\xc3');
  EXPECT_TRUE(isValidVideoRecord(record, false));
  EXPECT_FALSE(isValidVideoRecord(JSONValue::object(), false));
}

TEST(ContentRecords, MediaFilesStayInTheAllowedFolders) {
  // With nullopt the storagePath key is missing altogether, which is allowed.
  const auto file = [](std::string name, std::optional<std::string> path) {
    JSONValue f = JSONValue::object({{"file", name}});
    if (path) f["storagePath"] = *path;
    return f;
  };
  EXPECT_TRUE(isAllowedMediaFile(file("a.png", std::nullopt), "schoola"));
  EXPECT_TRUE(isAllowedMediaFile(file("a.png", std::string("tenantDocs/schoola/")), "schoola"));
  EXPECT_TRUE(isAllowedMediaFile(file("a.png", std::string("openbaar/x")), "schoola"));
  // A path that starts with an allowed folder is not enough: "openbaar/../tenantDocs/schoolb"
  // begins well and ends in another school. A separator in the name, a leading slash and an empty
  // path segment are refused as well.
  for (const auto& [name, path] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"a/b.png", std::nullopt},
           {"a.png", std::string("/openbaar/")},
           {"a.png", std::string("openbaar//x")},
           {"a.png", std::string("openbaar/../tenantDocs/schoolb")},
           {"a.png", std::string("tenantDocs/schoolb/")},
           {"", std::nullopt}}) {
    EXPECT_FALSE(isAllowedMediaFile(file(name, path), "schoola")) << name << " " << path.value_or("-");
  }
}

TEST(ContentRecords, FolderPathsAndVideoLinks) {
  // Doubled and trailing slashes are fine in a folder path, unlike the doubled slash in a media
  // storagePath.
  EXPECT_TRUE(isSafeFolderPath("/videos//2024/"));
  for (const std::string& bad : std::vector<std::string>{"videos", "/a/../b", "/a\\b", "/a\tb", "/" + std::string(1000, 'a')}) {
    EXPECT_FALSE(isSafeFolderPath(bad)) << bad;
  }
  // The id is found by its parameter name, so v need not come first in the query.
  EXPECT_EQ(youTubeVideoID("https://www.youtube.com/watch?t=5&v=abcdefghijk"), "abcdefghijk");
  EXPECT_EQ(youTubeVideoID("https://youtu.be/abcdefghijk"), "abcdefghijk");
  EXPECT_EQ(youTubeVideoID("https://m.youtube.com/shorts/abcdefghijk"), "abcdefghijk");
  // Refused in turn: plain http, an extra path segment, a port, an id of ten characters instead of
  // eleven, another host, and a watch link without v.
  for (const std::string bad : {"http://youtu.be/abcdefghijk", "https://youtu.be/abcdefghijk/x",
                                "https://www.youtube.com:8443/watch?v=abcdefghijk", "https://youtu.be/abcdefghij",
                                "https://example.com/watch?v=abcdefghijk", "https://www.youtube.com/watch"}) {
    EXPECT_FALSE(youTubeVideoID(bad)) << bad;
  }
}

// --- quiz documents

JSONValue quiz(const std::string& elements) {
  // Wraps the text of a JSON array of questions into a document with a single page.
  return JSONValue::parse(R"({"pages":[{"elements":)" + elements + "}]}");
}

TEST(QuizDocuments, ValidationTable) {
  // The choices 1, "1" and true are three different values because their types differ; two equal
  // numbers are refused below.
  const std::string radio = R"([{"type":"radiogroup","name":"q1","title":{"en":"Pick"},"choices":[1,"1",true]}])";
  EXPECT_TRUE(isValidQuizDocument(quiz(radio)));
  // An empty choices list matters only for a question type that offers choices: it is fine for
  // text and refused for radiogroup.
  EXPECT_TRUE(isValidQuizDocument(quiz(R"([{"type":"text","name":"q","title":"T","choices":[]}])")));
  // Each document breaks one rule. In "same name twice" the questions stand on different pages, so
  // names must be unique in the whole document and not just within a page.
  const std::vector<std::pair<std::string, JSONValue>> refused{
      {"no pages", JSONValue::parse(R"({"pages":[]})")},
      {"page without questions", quiz("[]")},
      {"reserved name", quiz(R"([{"type":"text","name":"constructor","title":"T"}])")},
      {"same name twice", JSONValue::parse(R"({"pages":[{"elements":[{"type":"text","name":"a","title":"T"}]},
                                                          {"elements":[{"type":"text","name":"a","title":"T"}]}]})")},
      {"blank title", quiz(R"([{"type":"text","name":"a","title":{"nl":" "}}])")},
      {"unknown type", quiz(R"([{"type":"matrix","name":"a","title":"T"}])")},
      {"two equal choices", quiz(R"([{"type":"checkbox","name":"a","title":"T","choices":[1,1]}])")},
      {"empty choice value", quiz(R"([{"type":"dropdown","name":"a","title":"T","choices":[""]}])")},
      {"choice map without value", quiz(R"([{"type":"dropdown","name":"a","title":"T","choices":[{"text":"x"}]}])")},
      {"typed prefix", quiz(R"([{"type":"dropdown","name":"a","title":"T","choices":["__native_typed_choice__:1"]}])")},
      {"no choices", quiz(R"([{"type":"radiogroup","name":"a","title":"T","choices":[]}])")},
  };
  for (const auto& [name, document] : refused) EXPECT_FALSE(isValidQuizDocument(document)) << name;

  // The array stays open after 200 questions, so the same text can be closed as it is, which is
  // accepted, or get question 201 first, which is refused.
  std::string many = "[";
  for (int i = 0; i < 200; ++i) many += std::string(i ? "," : "") + R"({"type":"text","title":"T","name":"q)" + std::to_string(i) + "\"}";
  EXPECT_TRUE(isValidQuizDocument(quiz(many + "]")));
  EXPECT_FALSE(isValidQuizDocument(quiz(many + R"(,{"type":"text","title":"T","name":"extra"}])")));
}

TEST(QuizDocuments, TranslationsMergeIntoTheSource) {
  const JSONValue source = quiz(R"([{"type":"radiogroup","name":"q1","title":"Kies","choices":["ja"]}])");
  // The translation disagrees with the source in nl and brings an unknown language and an extra
  // key, to show what the merge takes over and what it leaves out.
  const JSONValue translated = quiz(
      R"([{"type":"radiogroup","name":"q1","title":{"nl":"Anders","de":"Wähle","xx":5},"extra":1,
           "choices":[{"value":"ja","text":{"nl":"ja","en":"yes"}}]}])");
  const auto merged = mergeQuizTranslations(source, translated);
  ASSERT_TRUE(merged);
  const auto& question = (*merged->member("pages")->arrayValue())[0].member("elements")->arrayValue()->front();
  // The source text wins over the translated "Anders" and also becomes the default; only other
  // known languages, such as de, are taken from the translation.
  EXPECT_EQ(question.member("title")->string("nl"), "Kies");
  EXPECT_EQ(question.member("title")->string("default"), "Kies");
  EXPECT_EQ(question.member("title")->string("de"), "Wähle");
  // An unknown language is dropped even though its value is no text. The same number under the
  // known language en makes the whole merge fail below.
  EXPECT_EQ(question.member("title")->member("xx"), nullptr);
  EXPECT_EQ(question.member("extra"), nullptr);
  // The plain choice "ja" becomes a map, so that it can carry texts while its value stays the
  // same.
  const auto& choice = question.member("choices")->arrayValue()->front();
  EXPECT_EQ(choice.string("value"), "ja");
  EXPECT_EQ(choice.member("text")->string("en"), "yes");
  EXPECT_EQ(choice.member("text")->string("nl"), "ja");
  EXPECT_TRUE(isValidQuizDocument(*merged));

  // Names, number of questions and choice values must match the source; any difference gives no
  // result instead of a partial merge.
  const std::vector<std::pair<std::string, std::string>> broken{
      {"renamed question", R"([{"type":"radiogroup","name":"q2","title":"Kies","choices":["ja"]}])"},
      {"dropped question", R"([])"},
      {"number translation", R"([{"type":"radiogroup","name":"q1","title":{"en":5},"choices":["ja"]}])"},
      {"changed choice", R"([{"type":"radiogroup","name":"q1","title":"Kies","choices":["nee"]}])"},
      {"choice map of another value",
       R"([{"type":"radiogroup","name":"q1","title":"Kies","choices":[{"value":"nee","text":"no"}]}])"},
  };
  for (const auto& [name, elements] : broken) EXPECT_FALSE(mergeQuizTranslations(source, quiz(elements))) << name;

  // Nesting deeper than twelve levels gives nothing.
  JSONValue deep = JSONValue::object({{"title", "x"}});
  // Fourteen levels of elements around one title. Source and translation are the same document, so
  // the depth alone causes the refusal.
  for (int i = 0; i < 14; ++i) deep = JSONValue::object({{"elements", JSONValue::array({deep})}});
  EXPECT_FALSE(mergeQuizTranslations(deep, deep));
}

TEST(QuizDocuments, TextsAndChoices) {
  EXPECT_EQ(defaultText(nullptr), "");
  const JSONValue english = JSONValue::parse(R"({"en":"Hi"})");
  // There is neither a Dutch nor a default text, so the English one is used; asking for de on the
  // next line falls back the same way.
  EXPECT_EQ(defaultText(&english), "Hi");
  EXPECT_EQ(text(&english, "de"), "Hi");
  // Given a map, the new text goes in under nl and the other languages stay. A plain text, as
  // below, is simply replaced by a plain text.
  const JSONValue set = settingDefaultText("Hoi", english);
  EXPECT_EQ(set.string("nl"), "Hoi");
  EXPECT_EQ(set.string("en"), "Hi");
  EXPECT_EQ(settingDefaultText("Hoi", JSONValue("x")), JSONValue("Hoi"));
  EXPECT_EQ(choiceLabel(JSONValue(3), "nl"), "3");
  // An empty text counts as missing, so the label falls back to the value.
  EXPECT_EQ(choiceLabel(JSONValue::parse(R"({"value":"a","text":""})"), "nl"), "a");
  // The number 1 and the text "1" are not equal, and a value never equals a missing one.
  const JSONValue one(1), oneText("1");
  EXPECT_FALSE(jsonValuesEqual(&one, &oneText));
  EXPECT_FALSE(jsonValuesEqual(&one, nullptr));
}

}  // namespace
}  // namespace corvane::app::admin
