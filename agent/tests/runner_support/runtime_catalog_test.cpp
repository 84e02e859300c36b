/*
 * Checks how the runtime's texts are looked up by key and language, and what is returned when an
 * entry is missing. Most tests read the small catalogue from sample, whose gaps and wrong types
 * force each fallback; the last one reads the shipped catalogue. Lookups don't throw on a missing
 * or malformed entry but fall back to another language, the key, the tool name or an empty value.
 * The compiled notices need no catalogue object at all.
 */
#include "corvane/agent/runner/runtime_catalog.h"

#include <gtest/gtest.h>

namespace corvane::agent::runner {
namespace {

// Parsed on the first call and then shared by the tests, which is fine because it is const. N and
// the German BAD are numbers on purpose, and "no" has no actions.
const RuntimeCatalog& sample() {
  static const RuntimeCatalog catalog = RuntimeCatalog::fromText(R"({
    "prompts": {"P": "fixed", "N": 3},
    "translations": {
      "ONLY_EN": {"en": "Hello {name}"},
      "ONLY_NL": {"nl": "Hallo"},
      "BAD": {"de": 5, "en": "fallback"}
    },
    "stopTexts": {
      "en": {"emptyAnswer": "en-empty", "actions": {"read": "reading", "other": "something"}},
      "no": {"emptyAnswer": "no-empty"},
      "pt": {"emptyAnswer": "pt-empty"}
    }
  })");
  return catalog;
}

TEST(RuntimeCatalog, TextLookupFallsBackAndFillsPlaceholders) {
  struct Case {
    const char* key;
    const char* language;
    RuntimeCatalog::Values values;
    const char* expected;
  };
  // A language without a usable string falls back to another one: ONLY_EN to English, ONLY_NL to
  // Dutch, and BAD past its number to English. An unknown key serves as its own text and is filled
  // in as well. A placeholder without a value stays as written, and so does an unclosed brace.
  const Case cases[] = {
      {"ONLY_EN", "de", {{"name", "Ada"}}, "Hello Ada"},
      {"ONLY_NL", "fr", {}, "Hallo"},
      {"BAD", "de", {}, "fallback"},
      {"MISSING {x}", "en", {{"x", "1"}}, "MISSING 1"},
      // Values are inserted once and never scanned again.
      {"{a} and {b}", "en", {{"a", "{b}"}, {"b", "2"}}, "{b} and 2"},
      {"{b} and {a}", "en", {{"a", "{b}"}, {"b", "{a}"}}, "{a} and {b}"},
      {"{{x}} {x", "en", {{"x", "1"}}, "{1} {x"},
      {"ONLY_EN", "en", {}, "Hello {name}"},
      {"ONLY_EN", "en", {{"unused", "v"}}, "Hello {name}"},
      {"ONLY_EN", "EN", {}, "Hello {name}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sample().text(c.key, c.language, c.values), c.expected) << c.key << " " << c.language;
  }
  EXPECT_EQ(sample().prompt("P"), "fixed");
  // A prompt that is not a string is treated like a missing one.
  EXPECT_EQ(sample().prompt("N"), "");
  EXPECT_EQ(sample().prompt("none"), "");
}

TEST(RuntimeCatalog, StopTextsByLanguageIdentifier) {
  // The part before the first separator decides, in any case, after leading separators are
  // skipped: "_pt" is read as "pt". Both "nb" and "nn" lead to "no". A language without texts, or
  // no language at all, gets English.
  const std::pair<const char*, const char*> cases[] = {
      {"nb-NO", "no-empty"}, {"nn", "no-empty"}, {"NO", "no-empty"},
      {"pt_BR", "pt-empty"}, {"sv_SE", "en-empty"}, {"", "en-empty"},
      {"-_", "en-empty"},    {"_pt", "pt-empty"},
  };
  for (const auto& [language, expected] : cases) {
    // The "?" keeps a missing text apart from a wrong one in the failure output.
    EXPECT_EQ(sample().stopTexts(language).string("emptyAnswer").value_or("?"), expected)
        << language;
  }
  const RuntimeCatalog empty = RuntimeCatalog::fromText("{}");
  // When English is missing too, the result is an empty object, so callers can still read members
  // from it.
  EXPECT_EQ(empty.stopTexts("en"), core::JSONValue::object());
}

TEST(RuntimeCatalog, ActionLabels) {
  // A tool name is first mapped to an action key and then to a label: grep becomes read, then
  // "reading". A key without a label, or no tool, uses "other".
  EXPECT_EQ(sample().action("grep", "en"), "reading");
  EXPECT_EQ(sample().action("web_fetch", "en"), "something");
  EXPECT_EQ(sample().action(std::nullopt, "en"), "something");
  // "no" has no actions object: the tool name itself.
  EXPECT_EQ(sample().action("grep", "nb"), "grep");
  EXPECT_EQ(sample().action(std::nullopt, "nb"), "");
  EXPECT_EQ(RuntimeCatalog::actionKey("run_office_python"), "command");
  EXPECT_EQ(RuntimeCatalog::actionKey("edit_file"), "write");
}

TEST(RuntimeCatalog, InvalidJSONIsAnEmptyCatalogue) {
  // Broken JSON doesn't throw; the lookups below behave as if the catalogue had no entries.
  const RuntimeCatalog broken = RuntimeCatalog::fromText("{not json");
  EXPECT_EQ(broken.text("KEY", "nl"), "KEY");
  EXPECT_EQ(broken.prompt("P"), "");
  EXPECT_EQ(broken.stopTexts("nl"), core::JSONValue::object());
  EXPECT_EQ(broken.action("grep", "nl"), "grep");
}

TEST(RuntimeCatalog, CompiledNoticesCompareTheCodeExactly) {
  // Here the code must match exactly: "EN" and "fr-FR" get the Dutch notice, whereas stopTexts
  // ignores case and region.
  EXPECT_EQ(RuntimeCatalog::nothingSavedText("EN"),
            "Deze taak kan niet worden hervat: sinds de start is niets opgeslagen.");
  EXPECT_EQ(RuntimeCatalog::nothingSavedText("en"),
            "This task cannot be resumed: nothing was saved since it started.");
  EXPECT_EQ(RuntimeCatalog::progressNotSavedText("de"),
            "Der Fortschritt konnte nicht sicher gespeichert werden, daher kann der Agent nicht "
            "fortgesetzt werden.");
  EXPECT_EQ(RuntimeCatalog::progressNotSavedText("fr-FR"),
            "De voortgang kon niet veilig worden opgeslagen, dus de taak kan niet worden hervat.");
}

// The shipped catalogue holds every key the prompt and the loop guard read,
// in the four languages, and the date text takes all its placeholders.
TEST(RuntimeCatalog, ShippedCatalogueHasTheNamedEntries) {
  const RuntimeCatalog& shipped = RuntimeCatalog::shared();
  for (const char* language : {"nl", "en", "de", "fr"}) {
    for (const char* key : {"TOOL_USAGE_INSTRUCTION", "LATEX_INSTRUCTION", "TODAY_DATE",
                            "OFFLINE_MODE_PROMPT"}) {
      // A missing entry would return its own key, so any other result shows that a text was found.
      EXPECT_NE(shipped.text(key, language), key) << key << " " << language;
    }
    // No values are passed, so the placeholders stay in the text and can be searched for.
    const std::string date = shipped.text("TODAY_DATE", language);
    for (const char* placeholder : {"{date}", "{dayName}", "{day}", "{month}", "{year}"}) {
      EXPECT_NE(date.find(placeholder), std::string::npos) << language << placeholder;
    }
    const core::JSONValue stop = shipped.stopTexts(language);
    for (const char* key : {"stoppedRepeating", "stoppedFailing", "worked", "nothing", "failed",
                            "suggestOffline", "suggestLocal", "suggestCloud", "emptyAnswer"}) {
      EXPECT_TRUE(stop.string(key).has_value()) << language << " " << key;
    }
  }
  for (const char* key : {"OFFICE_TOOLS_PROMPT", "OFFICE_PYTHON_PROMPT", "OFFICE_PYTHON_PROMPT_SHORT"}) {
    EXPECT_FALSE(shipped.prompt(key).empty()) << key;
  }
}

}  // namespace
}  // namespace corvane::agent::runner
