// The directory search of the administration: the answer's hits, the route
// each opens, and the embedded backend's search with its caller checks.
#include "corvane/backend/local_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "admin/shell/admin_directory.h"
#include "admin/shell/admin_texts.h"
#include "admin/values/admin_route.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/edition_text_key.h"
#include "corvane/testing/temp_dir.h"
#include "ui/icon_map.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

// Every tile of the catalogue, for every audience, and every area heading
// draws a symbol of the icon map rather than the empty box of a name it does not know.
// The texts about the staff that the screens ask in the edition's words: the
// school edition says "employee", the organisation editions "staff"; Dutch
// and German have one word for every edition.
TEST(AdminStaffTexts, TheStaffAreNamedInTheEditionsWordsInEachLanguage) {
  // In English each of these keys must hold "mploy" in its school text, which the last check of
  // the loop relies on, so a key whose school text uses another word does not belong in this list.
  const std::vector<std::string> keys = {
      "ADMIN.IMPORT_ROW.CELLS_EMPLOYEE",        "ADMIN.GLOBAL_SEARCH.TYPES.EMPLOYEE",
      "ADMIN.DIREVER.EMPLOYEES",                "ADMIN.VIDEOS.VIDEO_FORM.MEDEWERKER",
      "ADMIN.VIDEOS.VIDEO_FORM.ONBOARDING_MEDEWERKERS", "ADMIN.NIEUWS.DIALOG.EMPLOYEE",
      "BEWERK_OMGEVING.TENANT.DOMAINS.TYPE_OPTIONS.MEDEWERKER",
      "BEWERK_OMGEVING.TENANT.DYNAMIC_LABELS.SCHOOL.MEDEWERKER",
      "HISTORY.EMPLOYEE",                       "FILES.EMPLOYEE"};
  // The word boundaries make this a whole-word search: "Mitarbeiter" is caught, while
  // "Mitarbeitende" passes because its letters run on differently. No Dutch staff word is listed,
  // as Dutch does not vary by edition.
  const std::regex employee(R"(\b(employees?|employ[ée]e?s?|collaborat(eur|rice)s?|salari[ée]e?s?|mitarbeiter)\b)",
                            std::regex::icase);
  for (const auto& key : keys) {
    for (const bool school : {true, false}) {
      // With `school` false this may be another key than the one in the list; the text is then
      // looked up under that key and not under the listed one.
      const std::string asked = foundation::editionTextKey(key, school);
      for (const char* language : {"nl", "en", "de", "fr"}) {
        const std::string text = AdminTexts(language).text(asked);
        // A text equal to its own key means the table of that language has no words for it, so
        // this catches a key that exists in one language and is missing in another.
        EXPECT_NE(text, asked) << language;
        if (!school) {
          EXPECT_FALSE(std::regex_search(text, employee)) << asked << " " << language << ": " << text;
        }
      }
    }
    // The school edition keeps its own word.
    EXPECT_NE(AdminTexts("en").text(key).find("mploy"), std::string::npos) << key;
  }
  // The loop rejects unwanted words but would accept an unrelated text, so a few exact texts pin
  // what must stand there instead.
  EXPECT_EQ(AdminTexts("en").text(foundation::editionTextKey("ADMIN.GLOBAL_SEARCH.TYPES.EMPLOYEE", false)), "Staff member");
  EXPECT_EQ(AdminTexts("fr").text(foundation::editionTextKey("ADMIN.GLOBAL_SEARCH.TYPES.EMPLOYEE", false)), "Membre du personnel");
  EXPECT_EQ(AdminTexts("de").text(foundation::editionTextKey("ADMIN.DIREVER.EMPLOYEES", false)), "Mitarbeitende");
}

// Outside the school edition the search names a school's hit a location and
// a board's the organisation, in every language.
TEST(AdminStaffTexts, TheSearchNamesSchoolsAndBoardsInTheEditionsWords) {
  for (const char* key : {"ADMIN.GLOBAL_SEARCH.TYPES.SCHOOL", "ADMIN.GLOBAL_SEARCH.TYPES.BOARD"}) {
    for (const char* language : {"nl", "en", "de", "fr"}) {
      // Two lookups are compared per language: the text under the edition's key and the text under
      // the plain key. They must differ in Dutch and German too, unlike the staff texts, where one
      // word may serve both editions.
      const std::string asked = foundation::editionTextKey(key, false);
      const std::string text = AdminTexts(language).text(asked);
      EXPECT_NE(text, asked) << language;
      EXPECT_NE(text, AdminTexts(language).text(key)) << key << " " << language;
    }
  }
  EXPECT_EQ(AdminTexts("en").text(foundation::editionTextKey("ADMIN.GLOBAL_SEARCH.TYPES.SCHOOL", false)), "Location");
  EXPECT_EQ(AdminTexts("en").text(foundation::editionTextKey("ADMIN.GLOBAL_SEARCH.TYPES.BOARD", false)), "Organisation");
}

// Builds the sections for one audience after another and looks up the symbol of each panel, so a
// new panel is covered as soon as one of these audiences gets to see it.
TEST(AdminCatalogueSymbols, EveryTileHasItsSymbol) {
  const auto& entries = IconMap::entries();
  // The match is exact, so a symbol that differs from its map entry by a single character counts
  // as unknown.
  const auto known = [&](const std::string& symbol) {
    return std::any_of(entries.begin(), entries.end(), [&](const IconEntry& e) { return e.symbol == symbol; });
  };
  // Nine claims times two tenants give 18 audiences, each with a single claim. A panel that needs
  // two claims together would not turn up in this loop.
  for (const char* claim : {"admin", "badmin", "super", "support", "management", "videos", "content", "finance", "accountbeheer"})
    for (const char* tenant : {"lokaal", "default"}) {
      AdminAudience audience;
      audience.claims = JSONValue::object({{claim, true}});
      audience.tenant = tenant;
      // Both switches are on for each audience, so panels that depend on them are looked at as
      // well.
      audience.invoiceAvailable = true;
      audience.direverAllowed = true;
      for (const auto& [area, panels] : adminSections(audience))
        for (const auto& panel : panels) EXPECT_TRUE(known(panel.systemImage)) << panel.titleKey << ": " << panel.systemImage;

    }
}

// The administration's own tables, bundled with the area, exist in each
// shipped language: a German or French administrator reads no Dutch.
TEST(AdminOwnTexts, EachShippedLanguageHasItsOwnTable) {
  struct Case {
    const char* key;
    const char* language;
    const char* text;
  };
  // "fr_BE" expects the French "Planifier": a language with a region reads the table of its base
  // language.
  const std::vector<Case> cases = {
      {"ADMIN.IMPORT_STOP", "nl", "Import stoppen"},
      {"ADMIN.IMPORT_STOP", "en", "Stop import"},
      {"ADMIN.IMPORT_STOP", "de", "Import stoppen"},
      {"ADMIN.IMPORT_STOP", "fr", "Arrêter l'import"},
      {"ADMIN.TOEGANGSTIJDEN.ADD_WINDOW", "de", "Planen"},
      {"ADMIN.TOEGANGSTIJDEN.ADD_WINDOW", "fr_BE", "Planifier"},
      // The administration's meaning of a key the catalogues use otherwise.
      {"COMMON.CONFIRM", "de", "Bestätigen"},
      {"COMMON.CONFIRM", "fr", "Confirmer"},
      // A key the administration shares with the catalogues reads theirs.
      {"AI_USAGE.SAVED", "fr", "Prix enregistré"},
  };
  // Key and language are printed on failure because several rows share a key or even a text, such
  // as "Import stoppen" in Dutch and German.
  for (const auto& c : cases) EXPECT_EQ(AdminTexts(c.language).text(c.key), c.text) << c.key << " " << c.language;
  // The named values are filled into the text: row "4" and reason "x" give "Zeile 4: x".
  EXPECT_EQ(AdminTexts("de").text("ADMIN.IMPORT_ROW.LINE", {{"row", "4"}, {"reason", "x"}}), "Zeile 4: x");
}

// Five results go in and three come out. The entry without a type and the employee whose id is the
// number 7 are dropped, and the others keep their order.
TEST(AdminSearchHitsTest, ReadsTheAnswerInOrderAndLeavesOutIncompleteResults) {
  const auto hits = adminSearchHits(JSONValue::parse(R"({"results": [
    {"type": "school", "id": "s1", "label": "De Linde", "context": "00AA", "searchValue": "linde",
     "targetTenant": {"tenant": "lokaal"}, "customerId": "c9"},
    {"type": "person", "id": "p1"},
    {"id": "zonder-type"},
    {"type": "employee", "id": 7},
    {"type": "board", "id": "b1", "label": 3, "targetTenant": "lokaal"}]})"));
  // This has to be an ASSERT, since the lines below index up to hits[2] and would read past the
  // end of a shorter list.
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0], (AdminSearchHit{"school", "s1", "De Linde", "00AA", "linde", "lokaal", "c9"}));
  // Without a label the hit shows its id. The board further down does the same, because its label
  // is the number 3 and not a string.
  EXPECT_EQ(hits[1].label, "p1");
  EXPECT_EQ(hits[1].context, "");
  EXPECT_FALSE(hits[1].targetTenant);
  EXPECT_EQ(hits[2].label, "b1");
  // The board gives its targetTenant as a plain string; the tenant is read from an object with a
  // "tenant" member, so this hit has none.
  EXPECT_FALSE(hits[2].targetTenant);
  EXPECT_EQ(hits[2].identity(), "board:b1");
  // Answers of the wrong shape give an empty list and no exception. The last one yields nothing at
  // all, although its second entry has both a type and an id.
  for (const char* answer : {R"([])", R"({"results": 3})", R"({})", R"({"results": [1, {"type": "a", "id": "b"}]})"})
    EXPECT_TRUE(adminSearchHits(JSONValue::parse(answer)).empty()) << answer;
}

// The unknown type "iets" falls back to the accounts route, the same one a person opens.
TEST(AdminSearchHitsTest, EachTypeOpensItsRoute) {
  const std::pair<const char*, const char*> cases[] = {
      {"board", "klanten"}, {"school", "scholen"}, {"employee", "medewerkers"}, {"person", "accounts"}, {"iets", "accounts"}};
  for (const auto& [type, route] : cases) {
    AdminSearchHit hit;
    hit.type = type;
    hit.id = "x";
    EXPECT_EQ(adminSearchHitRoute(hit), route) << type;
  }
}

// Gives each test a fresh embedded backend with two tenant databases and one account. Tests go
// through callAs, which signs in and calls the search as a client would.
class LocalDirectoryTest : public ::testing::Test {
 protected:
  LocalDirectoryTest() {
    backend::BackendConfig config;
    config.dataFolder = dir.path() / "backend";
    local = backend::LocalBackend::open(config);
    // The search function is called by name in callAs, so its handler has to be registered before
    // a test makes a call.
    registerLocalAdminHandlers(*local);
    // The tenant of a record is held in the "locale" field of its metadata, apart from the
    // database the record lies in. The two can therefore disagree, as they do for l3.
    const auto meta = [](const char* schema, const char* tenant) {
      return DocumentValue(DocumentValue::Map{{"env", DocumentValue("production")},
                                              {"schema", DocumentValue(schema)},
                                              {"status", DocumentValue("publish")},
                                              {"locale", DocumentValue(tenant)}});
    };
    backend::WriteBatch batch;
    batch.set(DocumentPath("scholen/linde"), {{"_fl_meta_", meta("scholen", "lokaal")}, {"naam", DocumentValue("De Linde")},
                                               {"brinNummer", DocumentValue("00AA")}});
    batch.set(DocumentPath("medewerkers/m1"), {{"_fl_meta_", meta("medewerkers", "lokaal")},
                                                {"naam", DocumentValue("Karin Jansen")},
                                                {"email", DocumentValue("karin@linde.nl")}});
    batch.set(DocumentPath("leerlingen/l1"), {{"_fl_meta_", meta("leerlingen", "lokaal")}, {"naam", DocumentValue("Piet Jansen")}});
    // A record of another tenant that strayed into this database is not
    // this tenant's.
    batch.set(DocumentPath("leerlingen/l3"), {{"_fl_meta_", meta("leerlingen", "ander")}, {"naam", DocumentValue("Jan Vreemd")}});
    // A batch goes to one database, so each tenant's records and the accounts need a batch of
    // their own.
    local->database("lokaal").commit(batch);
    backend::WriteBatch other;
    // A search for "jan" in "ander" must find this record alone: l3 carries the same locale but
    // lies in the database of "lokaal".
    other.set(DocumentPath("leerlingen/l2"), {{"_fl_meta_", meta("leerlingen", "ander")}, {"naam", DocumentValue("Jan Ander")}});
    local->database("ander").commit(other);
    backend::WriteBatch accounts;
    // The claims used in the tests name no tenant; this record is what ties u1 to "lokaal". Its id
    // must stay equal to the user id in callAs.
    accounts.set(DocumentPath("accounts/u1"), {{"tenant", DocumentValue("lokaal")}});
    local->database().commit(accounts);
  }

  // Signs in again on each call, so the claims of an earlier call do not carry over. A refusal
  // leaves here as a FunctionsError.
  JSONValue callAs(const JSONValue& claims, const JSONValue& data) {
    local->auth().signInWithCustomToken(local->createCustomToken("u1", claims));
    return local->functions().call("searchAdminDirectoryFn", data, {});
  }

  // Declared before the backend so that it is destroyed after it: the backend closes while its
  // folder still exists.
  corvane::testing::TempDir dir;
  std::unique_ptr<backend::LocalBackend> local;
};

TEST_F(LocalDirectoryTest, AnAdministratorFindsPeopleAndSchoolsOfTheirTenantCaseIgnored) {
  // "JANSEN" has to match both "Karin Jansen" and "Piet Jansen"; the employee comes before the
  // person, and the record from "leerlingen" is reported as type "person".
  const auto answer = callAs(JSONValue::object({{"admin", true}}), JSONValue::object({{"query", "JANSEN"}, {"tenant", "lokaal"}}));
  const auto hits = adminSearchHits(answer);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].type, "employee");
  EXPECT_EQ(hits[0].targetTenant, "lokaal");
  EXPECT_EQ(hits[1].identity(), "person:l1");
  // The school is found by its brinNummer, stored as "00AA", while the hit is labelled with its
  // naam.
  EXPECT_EQ(adminSearchHits(callAs(JSONValue::object({{"admin", true}}),
                                   JSONValue::object({{"query", "00aa"}, {"tenant", "lokaal"}})))
                .front()
                .label,
            "De Linde");
}

TEST_F(LocalDirectoryTest, TheCallerIsChecked) {
  // Gives the error code of a refused call, or nullopt when the call went through, so a missing
  // refusal fails the comparison instead of passing unnoticed.
  const auto refused = [&](const JSONValue& claims, const JSONValue& data) -> std::optional<backend::FunctionsErrorCode> {
    try {
      callAs(claims, data);
    } catch (const backend::FunctionsError& error) {
      return error.code();
    }
    return std::nullopt;
  };
  const auto ownTenant = JSONValue::object({{"query", "jan"}, {"tenant", "lokaal"}});
  EXPECT_EQ(refused(JSONValue::object({{"medewerker", true}}), ownTenant), backend::FunctionsErrorCode::permissionDenied);
  // The claim must be the boolean true; the string "true" gives no rights.
  EXPECT_EQ(refused(JSONValue::object({{"admin", "true"}}), ownTenant), backend::FunctionsErrorCode::permissionDenied);
  // The claim is sufficient here, as the first test shows, but the tenant is not the caller's own.
  EXPECT_EQ(refused(JSONValue::object({{"admin", true}}), JSONValue::object({{"query", "jan"}, {"tenant", "ander"}})),
            backend::FunctionsErrorCode::permissionDenied);
  // This caller may search other tenants, so the refusal comes from the tenant's name itself and
  // has a different code.
  EXPECT_EQ(refused(JSONValue::object({{"super", true}}), JSONValue::object({{"query", "jan"}, {"tenant", "../x"}})),
            backend::FunctionsErrorCode::invalidArgument);
  // A platform administrator searches any tenant.
  EXPECT_EQ(adminSearchHits(callAs(JSONValue::object({{"super", true}}), JSONValue::object({{"query", "jan"}, {"tenant", "ander"}})))
                .size(),
            1u);
}

}  // namespace
}  // namespace corvane::app::admin
