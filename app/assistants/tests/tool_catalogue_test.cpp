/*
 * Checks the tool catalogue with fixed inputs and exact expected results: the default map, the
 * ordered offers, the switching rules, the groups and the display texts. The offer cases compare
 * whole lists, so an added, dropped or moved id fails them. Only the web search test carries one
 * map through several steps. Labels go through the real localisation lookup, so those checks also
 * depend on the texts it finds.
 */
#include <gtest/gtest.h>

#include "assistants/tool_catalogue.h"
#include "corvane/foundation/l10n.h"

namespace corvane::assistants::tools {
namespace {

using Ids = std::vector<std::string>;

TEST(ToolCatalogue, DefaultSettingsHoldTheTwentySixKnownIdsSwitchedOff) {
  const ToolSettings settings = defaultSettings();
  // Ten standard, two school, one record and thirteen further ids; a change to one of those lists
  // changes this sum.
  EXPECT_EQ(settings.size(), 26u);
  for (const auto& [id, state] : settings) EXPECT_EQ(state, "disabled") << id;
  // Only the voice tools name it.
  EXPECT_FALSE(settings.contains("search_documents"));
  // The record tool is added on its own and google_maps comes from the last list, so both ways
  // into the map are covered.
  EXPECT_TRUE(settings.contains("vastlegging"));
  EXPECT_TRUE(settings.contains("google_maps"));
}

// Each row is one call of available. The order in expected counts: the provider's own tools, the
// standard ones, the school ones, then the record tool.
TEST(ToolCatalogue, OffersByProviderEditionAndVoice) {
  struct Case {
    const char* name;
    const char* provider;
    bool school;
    bool voice;
    const char* voiceModel;
    Ids expected;
  };
  // Only the mistral row keeps internet_search, because no provider search replaces it there. The
  // last row has an empty provider and still gets openai_web_search, since voice offers do not
  // depend on the provider.
  const Case cases[] = {
      {"openai in the school edition", "openai", true, false, "",
       {"openai_web_search", "openai_code_interpreter", "generate_images", "generate_quiz", "search_images",
        "get_weather", "detect_ai", "wikipedia_search", "google_routes", "google_places", "wolfram_alpha",
        "wikiwijs_search", "slo_search", "vastlegging"}},
      {"no known provider, corporate", "mistral", false, false, "",
       {"generate_images", "generate_quiz", "internet_search", "search_images", "get_weather", "detect_ai",
        "wikipedia_search", "google_routes", "google_places", "wolfram_alpha", "vastlegging"}},
      {"azure in capitals is OpenAI", "Microsoft AZURE", false, false, "",
       {"openai_web_search", "openai_code_interpreter", "generate_images", "generate_quiz", "search_images",
        "get_weather", "detect_ai", "wikipedia_search", "google_routes", "google_places", "wolfram_alpha",
        "vastlegging"}},
      {"vertex is Google", "vertex-ai", false, false, "",
       {"google_search", "google_code_execution", "google_url_context", "google_maps", "generate_images",
        "generate_quiz", "search_images", "get_weather", "detect_ai", "wikipedia_search", "google_routes",
        "google_places", "wolfram_alpha", "vastlegging"}},
      {"claude", "Claude", false, false, "",
       {"anthropic_web_search", "anthropic_web_fetch", "anthropic_code_execution", "generate_images",
        "generate_quiz", "search_images", "get_weather", "detect_ai", "wikipedia_search", "google_routes",
        "google_places", "wolfram_alpha", "vastlegging"}},
      {"gemini live voice", "openai", true, true, "gemini-live", {}},
      {"voice, public", "openai", false, true, "gpt-live-1",
       {"openai_web_search", "search_documents", "get_weather", "wikipedia_search", "wolfram_alpha"}},
      {"voice, school", "", true, true, "gpt-realtime-2.1",
       {"openai_web_search", "search_documents", "get_weather", "wikipedia_search", "wolfram_alpha", "slo_search",
        "wikiwijs_search"}},
  };
  for (const auto& c : cases) {
    // Names the row in a failure, which the comparison of two lists would not do.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(available(c.provider, c.school, c.voice, c.voiceModel), c.expected);
  }
}

// Steps build on the map left by the step before, until it is assigned anew or cleared.
TEST(ToolCatalogue, TheWebSearchesStayExclusive) {
  ToolSettings settings{{"internet_search", "auto"}};
  // The general search counts for a provider's own.
  EXPECT_TRUE(isEnabled("openai_web_search", settings));
  // Only the web searches borrow the general state; another tool of the same provider needs an
  // entry of its own.
  EXPECT_FALSE(isEnabled("openai_code_interpreter", settings));
  // Without the general entry going off too, isEnabled would still report this search as on.
  setEnabled("openai_web_search", false, settings);
  EXPECT_EQ(settings.at("openai_web_search"), "disabled");
  EXPECT_EQ(settings.at("internet_search"), "disabled");

  // The general one switched on turns all three provider searches off.
  settings = {{"openai_web_search", "auto"}, {"google_search", "enabled"}};
  // The map has no anthropic_web_search yet. at() throws for a missing key, so the loop below also
  // proves that the switch wrote that entry.
  setEnabled("internet_search", true, settings);
  EXPECT_EQ(settings.at("internet_search"), "auto");
  for (auto id : {"openai_web_search", "anthropic_web_search", "google_search"}) EXPECT_EQ(settings.at(id), "disabled");

  // A provider search switched on turns the general one off.
  setEnabled("google_search", true, settings);
  EXPECT_EQ(settings.at("google_search"), "auto");
  EXPECT_EQ(settings.at("internet_search"), "disabled");

  // A tool the map does not hold gets its entry.
  settings.clear();
  setEnabled("search_documents", true, settings);
  EXPECT_EQ(settings.at("search_documents"), "auto");
  // "enabled" reads as on; anything else as off.
  EXPECT_TRUE(isEnabled("x", {{"x", "enabled"}}));
  EXPECT_FALSE(isEnabled("x", {{"x", "true"}}));
}

// Both on states are listed and the disabled entry is left out.
TEST(ToolCatalogue, EnabledIdsAreTheOnesSwitchedOnSorted) {
  const ToolSettings settings{{"internet_search", "enabled"}, {"generate_images", "auto"}, {"get_weather", "disabled"}};
  EXPECT_EQ(enabledIds(settings), (Ids{"generate_images", "internet_search"}));
}

// Some ids fit several patterns and so fix the order of the checks: search_images also contains
// "image", and wikiwijs_search also contains "search".
TEST(ToolCatalogue, GroupsByTheFirstPatternThatMatches) {
  struct Case {
    const char* id;
    Group group;
  };
  const Case cases[] = {
      {"generate_images", Group::create},     {"create_html_document", Group::create},
      {"fill_document_template", Group::create}, {"search_images", Group::search},
      {"anthropic_web_fetch", Group::search}, {"google_url_context", Group::search},
      {"wikiwijs_search", Group::education},  {"slo_search", Group::education},
      {"google_maps", Group::analysis},       {"openai_code_interpreter", Group::analysis},
      {"detect_ai", Group::analysis},         {"vastlegging", Group::other},
      {"publiceer_nieuws", Group::other},     {"something_new", Group::other},
  };
  for (const auto& c : cases) EXPECT_EQ(groupOf(c.id), c.group) << c.id;
  EXPECT_EQ(groupTitleKey(Group::education), "DIALOGS.CHATBOT_FORM.TOOL_GROUP_EDUCATION");
  EXPECT_EQ(groupFromRawValue("analysis"), Group::analysis);
  // Raw values match in their exact case, unlike provider names.
  EXPECT_EQ(groupFromRawValue("Analysis"), std::nullopt);
}

TEST(ToolCatalogue, LabelsIconsAndExplanations) {
  EXPECT_EQ(label("vastlegging"), foundation::L10n::localized("DIALOGS.CHATBOT_FORM.TOOL_RECORD_INFORMATION"));
  // This id is in the table with an empty name, so it ends at its id just like an unknown one, as
  // long as the catalogue has no text for it.
  EXPECT_EQ(label("search_documents"), "search_documents");
  EXPECT_EQ(label("no_such_tool"), "no_such_tool");
  // A known id has a catalogue name or its built-in one.
  EXPECT_FALSE(label("get_weather").empty());
  // Asks only for a real name, not a particular one, as the catalogue's text may take the place of
  // the built-in name.
  EXPECT_NE(label("get_weather"), "get_weather");
  EXPECT_EQ(icon("get_weather"), "cloud.sun");
  EXPECT_EQ(icon("no_such_tool"), "wrench.and.screwdriver");
  // A missing text must come back empty, not as the lookup key.
  EXPECT_EQ(explanation("no_such_tool", foundation::DesktopBrand::corporate), "");
}

}  // namespace
}  // namespace corvane::assistants::tools
