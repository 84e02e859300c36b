/*
 * Exercises the tenant record rules on hand-built JSON values, with no backend or screen involved:
 * reading a title, telling published records apart, matching a stored record with the shown one,
 * checking a new tenant and a filled-in form, and dropping duplicate records. Every test builds
 * its own values, so they can run in any order. The two table tests print a failing row's values
 * as JSON, so it can be recognised without counting rows.
 */
#include "admin/values/tenant_records.h"

#include <gtest/gtest.h>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// The base that the publication and matching tests vary in one place at a time. Key and id stay
// fixed here, so a mismatch can only come from the status, the locale or the key that a test
// changes itself.
JSONValue tenantRecord(const char* status, const char* locale = "linde") {
  return JSONValue::object({{"tenant", "linde"},
                            {"tenantId", "linde-1"},
                            {"titel", "De Linde"},
                            {"_fl_meta_", JSONValue::object({{"locale", locale},
                                                             {"env", "production"},
                                                             {"schema", "tenant"},
                                                             {"status", status}})}});
}

TEST(TenantRecordsTest, TitlesAndPublication) {
  // An empty title is still a title and comes back as it is. Only a title of another type, here
  // the number 3, falls back to the tenant key.
  EXPECT_EQ(tenantTitle(JSONValue::object({{"titel", ""}, {"tenant", "linde"}})), "");
  EXPECT_EQ(tenantTitle(JSONValue::object({{"titel", 3}, {"tenant", "linde"}})), "linde");
  EXPECT_EQ(tenantTitle(JSONValue::object()), "");
  EXPECT_TRUE(isPublishedRecord(tenantRecord("publish")));
  EXPECT_FALSE(isPublishedRecord(tenantRecord("review")));
  // Metadata that is a text instead of an object counts as not published, even when that text is
  // "publish".
  EXPECT_FALSE(isPublishedRecord(JSONValue::object({{"_fl_meta_", "publish"}})));
}

TEST(TenantRecordsTest, StoredRecordMustStillBeTheShownOne) {
  const auto shown = tenantRecord("publish");
  EXPECT_TRUE(storedTenantMatches(tenantRecord("publish"), "t1", shown));
  // An empty second argument is refused although both records are equal.
  EXPECT_FALSE(storedTenantMatches(tenantRecord("publish"), "", shown));
  EXPECT_FALSE(storedTenantMatches(tenantRecord("review"), "t1", shown));
  EXPECT_TRUE(storedTenantMatches(tenantRecord("review"), "t1", tenantRecord("review")));
  // Equality alone is not enough: two drafts agree with each other and are still refused, while
  // two records in review pass.
  EXPECT_FALSE(storedTenantMatches(tenantRecord("draft"), "t1", tenantRecord("draft")));
  EXPECT_FALSE(storedTenantMatches(tenantRecord("publish", "ander"), "t1", shown));
  // An id missing on one side is a mismatch whichever side lacks it; missing on both sides counts
  // as equal.
  auto withoutID = tenantRecord("publish");
  withoutID.mutableObject()->erase("tenantId");
  EXPECT_FALSE(storedTenantMatches(withoutID, "t1", shown));
  EXPECT_FALSE(storedTenantMatches(shown, "t1", withoutID));
  EXPECT_TRUE(storedTenantMatches(withoutID, "t1", withoutID));
  auto otherKey = tenantRecord("publish");
  otherKey["tenant"] = "eik";
  EXPECT_FALSE(storedTenantMatches(otherKey, "t1", shown));
}

TEST(TenantRecordsTest, NewTenantRecords) {
  const auto values = [](std::string key, std::string id, std::string title = "Titel") {
    return JSONValue::object({{"tenant", key}, {"tenantId", id}, {"titel", title}});
  };
  // The rows pin both edges of each length: a key of 3 characters fails, 4 and 63 pass, 64 fails;
  // an id of 128 passes and 129 fails. The word "default" is refused as key and as id, and a title
  // of spaces is as bad as none.
  struct Case {
    JSONValue values;
    bool ok;
  } cases[] = {
      {values("abc", "x"), false},
      {values("abcd", "x"), true},
      {values(std::string(63, 'a'), "x"), true},
      {values(std::string(64, 'a'), "x"), false},
      {values("de-linde", "x"), true},
      {values("-linde", "x"), false},
      {values("linde-", "x"), false},
      {values("Linde", "x"), false},
      {values("default", "x"), false},
      {values("linde", "default"), false},
      {values("linde", std::string(128, 'A')), true},
      {values("linde", std::string(129, 'A')), false},
      {values("linde", "a_b"), false},
      {values("linde", "x", "   "), false},
      {JSONValue::object({{"tenant", "linde"}, {"tenantId", "x"}}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidTenantRecord(c.values), c.ok) << c.values.jsonString();
}

TEST(TenantRecordsTest, FormCompleteness) {
  TenantFormSchema form;
  form.id = "tenants";
  // "akkoord" has the same flags as "naam", yet no row sets it and the first row is complete, so
  // an absent boolean does not hold a form back.
  form.fields = {{"akkoord", "L", "boolean", true, false, std::nullopt},
                 {"naam", "L", "text", true, false, std::nullopt},
                 {"aantal", "L", "number", false, false, std::nullopt},
                 {"plan", "L", "choice", false, false, std::vector<TenantFormOption>{{"basis", "Basis"}}}};
  // Extra pairs are written over the base, so a row can replace "naam" as well as add a field.
  const auto with = [](std::initializer_list<std::pair<std::string, JSONValue>> extra) {
    JSONValue values = JSONValue::object({{"naam", "Linde"}});
    for (const auto& [k, v] : extra) values[k] = v;
    return values;
  };
  // A number field takes a whole number as text: "+5" passes, while a negative, a fraction, an
  // exponent and a value too large for 64 bits fail. An empty choice passes because "plan" is
  // optional.
  struct Case {
    JSONValue values;
    bool ok;
  } cases[] = {
      {with({}), true},
      {with({{"naam", "   "}}), false},
      {with({{"aantal", "-1"}}), false},
      {with({{"aantal", "+5"}}), true},
      {with({{"aantal", "1.5"}}), false},
      {with({{"aantal", "1e3"}}), false},
      {with({{"aantal", "99999999999999999999"}}), false},
      {with({{"plan", "plus"}}), false},
      {with({{"plan", "basis"}}), true},
      {with({{"plan", ""}}), true},
  };
  for (const auto& c : cases) EXPECT_EQ(isFormComplete(form, c.values), c.ok) << c.values.jsonString();

  // This form has no fields at all, yet it stays incomplete until the acceptance is a real
  // boolean; the text "true" is refused.
  TenantFormSchema subscription;
  subscription.id = "abonnementen";
  EXPECT_FALSE(isFormComplete(subscription, JSONValue::object()));
  EXPECT_FALSE(isFormComplete(subscription, JSONValue::object({{"acceptatieAlgemeneVoorwaarden", "true"}})));
  EXPECT_TRUE(isFormComplete(subscription, JSONValue::object({{"acceptatieAlgemeneVoorwaarden", true}})));
}

TEST(TenantRecordsTest, ProvidersAndUniqueRecords) {
  const TenantFormField provider{"google", "L", "provider", false, false, std::nullopt};
  const TenantFormField flag{"google", "L", "boolean", false, false, std::nullopt};
  EXPECT_TRUE(isEnabledProviderField(provider, JSONValue::object({{"google", true}})));
  EXPECT_FALSE(isEnabledProviderField(provider, JSONValue::object({{"google", "true"}})));
  EXPECT_FALSE(isEnabledProviderField(flag, JSONValue::object({{"google", true}})));

  // The set carries ids from earlier calls, so "oud" is dropped at once. Of six elements two
  // remain: the first "a" (n is 1) and "b". The repeated, empty and numeric ids go, and the new
  // ids are added to the set.
  std::set<std::string, std::less<>> seen{"oud"};
  const auto records = uniqueRecordsById(
      JSONValue::parse(R"([{"id":"a","n":1},{"id":"a","n":2},{"id":""},{"id":4},{"id":"oud"},{"id":"b"}])"), seen);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].first, "a");
  EXPECT_EQ(records[0].second.integer("n"), 1);
  EXPECT_EQ(records[1].first, "b");
  EXPECT_TRUE(seen.contains("b"));
}

}  // namespace
}  // namespace corvane::app::admin
