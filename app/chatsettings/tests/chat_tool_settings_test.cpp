/*
 * Tests the functions that read tool modes, links to other records, a role name and a system
 * prompt out of stored chat and account documents, and those that list tools, step a mode on and
 * pick its label. Stored values carry their own type, so several tests pass a value of another
 * type and expect the same result as for a missing field. The tests share no state, and each
 * builds its input in place. Within the mode-stepping test the result of one call is the input of
 * the next, so the order of its steps matters.
 */
#include "chatsettings/chat_tool_settings.h"

#include <gtest/gtest.h>

namespace corvane::chatsettings {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using Strings = std::vector<std::string>;

// Entries are filtered one by one: the boolean of get_weather drops out and the two text entries
// stay. When toolSettings itself is missing, a text or an array, the result is an empty map and
// not an error.
TEST(ChatToolSettings, TheStoredMapKeepsItsTextEntriesAndAnythingElseIsEmpty) {
  const DocumentValue::Map stored{{"internet_search", DocumentValue(std::string("enabled"))},
                                  {"get_weather", DocumentValue(true)},
                                  {"detect_ai", DocumentValue(std::string("hidden"))}};
  EXPECT_EQ(storedToolSettings({{"toolSettings", DocumentValue(stored)}}),
            (ToolModes{{"detect_ai", "hidden"}, {"internet_search", "enabled"}}));
  EXPECT_TRUE(storedToolSettings({}).empty());
  EXPECT_TRUE(storedToolSettings({{"toolSettings", DocumentValue(std::string("enabled"))}}).empty());
  EXPECT_TRUE(storedToolSettings({{"toolSettings", DocumentValue(DocumentValue::Array{})}}).empty());
}

// One non-empty text in assistentId, lesId or workflowId is enough. An empty text or a number,
// such as 7, does not link.
TEST(ChatToolSettings, ALinkFieldWithAnyTextLinksTheChat) {
  struct Case {
    DocumentData chat;
    bool linked;
  } cases[] = {
      {{}, false},
      {{{"assistentId", DocumentValue(std::string())}}, false},
      {{{"lesId", DocumentValue(7)}}, false},
      {{{"assistentId", DocumentValue(std::string("a-1"))}}, true},
      {{{"lesId", DocumentValue(std::string(" "))}}, true},  // nothing is trimmed
      {{{"workflowId", DocumentValue(std::string("w"))}}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(isLinkedChat(c.chat), c.linked);
}

// Letter case does not matter, and the order of the tools is part of the result. An unknown or
// empty provider name gives an empty list.
TEST(ChatToolSettings, TheProviderNameChoosesItsTools) {
  struct Case {
    const char* provider;
    Strings tools;
  } cases[] = {
      {"AzURE OpenAI", {"openai_web_search", "openai_code_interpreter"}},
      {"Claude", {"anthropic_web_search", "anthropic_web_fetch", "anthropic_code_execution"}},
      {"gemini", {"google_search", "google_code_execution", "google_url_context", "google_maps"}},
      {"Vertex", {}},  // the Google family's modes, but no provider tools
      {"mistral", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(providerTools(c.provider), c.tools) << c.provider;
}

// The school list has the corporate count of 11 plus its two library searches, making 13, and
// vastlegging stays last in both.
TEST(ChatToolSettings, TheSchoolEditionPutsItsLibrarySearchesBeforeVastlegging) {
  const Strings school = generalTools(foundation::DesktopBrand::school);
  // An assertion that ends the test, because end() - 4 below would be invalid on a shorter list.
  ASSERT_EQ(school.size(), 13u);
  EXPECT_EQ(Strings(school.end() - 4, school.end()),
            (Strings{"wolfram_alpha", "wikiwijs_search", "slo_search", "vastlegging"}));
  const Strings corporate = generalTools(foundation::DesktopBrand::corporate);
  ASSERT_EQ(corporate.size(), 11u);
  EXPECT_EQ(Strings(corporate.end() - 2, corporate.end()), (Strings{"wolfram_alpha", "vastlegging"}));
}

// With every general tool hidden, only the provider's two tools can remain, so each expected list
// shows directly what one mode does.
TEST(ChatToolSettings, HiddenToolsAreNotListedAndToolsWithoutAModeAre) {
  ToolModes effective;
  for (const auto& tool : generalTools(foundation::DesktopBrand::public_)) effective[tool] = "hidden";
  effective["openai_web_search"] = "hidden";
  EXPECT_EQ(listedTools("openai", foundation::DesktopBrand::public_, effective), Strings{"openai_code_interpreter"});
  // Taking the entry out differs from setting another mode: a tool that the map does not mention
  // is still listed.
  effective.erase("openai_web_search");
  effective["openai_code_interpreter"] = "hidden";
  EXPECT_EQ(listedTools("openai", foundation::DesktopBrand::public_, effective), Strings{"openai_web_search"});
  effective["openai_web_search"] = "hidden";
  EXPECT_TRUE(listedTools("openai", foundation::DesktopBrand::public_, effective).empty());
}

// The cycle is automatic or no mode, then enabled, then disabled, then automatic again. The third
// argument is the mode to step from, and the returned map replaces the chat's own.
TEST(ChatToolSettings, APressStepsThroughTheModesAndEnablingLeavesOneEnabledEntry) {
  ToolModes chat{{"get_weather", "enabled"}, {"detect_ai", "disabled"}};
  // No mode: enabled, and the chat's other enabled entry becomes automatic.
  chat = cycledToolSettings(chat, "internet_search", std::nullopt);
  // get_weather falls from enabled to auto, while detect_ai keeps disabled, since only an enabled
  // entry gives way.
  EXPECT_EQ(chat, (ToolModes{{"detect_ai", "disabled"}, {"get_weather", "auto"}, {"internet_search", "enabled"}}));
  chat = cycledToolSettings(chat, "internet_search", "enabled");
  EXPECT_EQ(chat.at("internet_search"), "disabled");
  chat = cycledToolSettings(chat, "internet_search", "disabled");
  EXPECT_EQ(chat.at("internet_search"), "auto");
  EXPECT_EQ(chat.at("detect_ai"), "disabled");  // only enabling touches the others
  chat = cycledToolSettings(chat, "internet_search", "auto");
  EXPECT_EQ(chat.at("internet_search"), "enabled");
  // A value that is none of the modes counts as automatic.
  EXPECT_EQ(cycledToolSettings({}, "x", "sometimes").at("x"), "enabled");
}

// Five inputs share two labels: hidden reads as disabled, and an unknown mode or none reads as
// automatic.
TEST(ChatToolSettings, StateLabelsOfTheModes) {
  EXPECT_EQ(toolStateKey("enabled"), "SHARED.SIDENAV.TOOL_STATE_ENABLED");
  EXPECT_EQ(toolStateKey("disabled"), "SHARED.SIDENAV.TOOL_STATE_DISABLED");
  EXPECT_EQ(toolStateKey("hidden"), "SHARED.SIDENAV.TOOL_STATE_DISABLED");
  EXPECT_EQ(toolStateKey("auto"), "SHARED.SIDENAV.TOOL_STATE_AUTO");
  EXPECT_EQ(toolStateKey("weird"), "SHARED.SIDENAV.TOOL_STATE_AUTO");
  EXPECT_EQ(toolStateKey(std::nullopt), "SHARED.SIDENAV.TOOL_STATE_AUTO");
}

// The chat's rolId is looked up among the account's rollen by text id, and the first match wins,
// so r-1 gives Docent and not Later. Without a usable name the id itself is returned.
TEST(ChatToolSettings, TheRoleNameComesFromTheAccountsRolesOrIsTheRoleId) {
  // Leaves naam out altogether when no name is given, which makes the nameless role r-2.
  auto role = [](DocumentValue id, std::optional<std::string> name) {
    DocumentValue::Map entry{{"id", std::move(id)}};
    if (name) entry["naam"] = DocumentValue(*name);
    return DocumentValue(entry);
  };
  // The text and the role with a numeric id stand before r-1, so the lookup has to pass over
  // entries it cannot use and go on.
  const DocumentData account{{"rollen", DocumentValue(DocumentValue::Array{
                                            DocumentValue(std::string("not a map")),
                                            role(DocumentValue(3), std::string("Number")),
                                            role(DocumentValue(std::string("r-1")), std::string("Docent")),
                                            role(DocumentValue(std::string("r-1")), std::string("Later")),
                                            role(DocumentValue(std::string("r-2")), std::nullopt),
                                        })}};
  auto chat = [](DocumentValue id) { return DocumentData{{"rolId", std::move(id)}}; };
  EXPECT_EQ(roleName(chat(DocumentValue(std::string("r-1"))), account), "Docent");
  EXPECT_EQ(roleName(chat(DocumentValue(std::string("r-2"))), account), "r-2");
  EXPECT_EQ(roleName(chat(DocumentValue(std::string("r-9"))), account), "r-9");
  // A missing account, or rollen that is not an array, still leaves the id to show.
  EXPECT_EQ(roleName(chat(DocumentValue(std::string("r-1"))), std::nullopt), "r-1");
  EXPECT_EQ(roleName(chat(DocumentValue(std::string("r-1"))), DocumentData{{"rollen", DocumentValue(1)}}), "r-1");
  // An empty, numeric or missing rolId gives no value at all, so there is no id to fall back on.
  EXPECT_EQ(roleName(chat(DocumentValue(std::string())), account), std::nullopt);
  EXPECT_EQ(roleName(chat(DocumentValue(5)), account), std::nullopt);
  EXPECT_EQ(roleName({}, account), std::nullopt);
}

// Blankness is only a test for showing the prompt. A prompt with any visible text comes back with
// its leading line breaks and trailing space intact.
TEST(ChatToolSettings, ABlankSystemPromptHidesItAndAnotherIsKeptAsStored) {
  EXPECT_EQ(systemPrompt({{"systeemPrompt", DocumentValue(std::string(" \n\t\n"))}}), std::nullopt);
  EXPECT_EQ(systemPrompt({{"systeemPrompt", DocumentValue(3)}}), std::nullopt);
  EXPECT_EQ(systemPrompt({}), std::nullopt);
  EXPECT_EQ(systemPrompt({{"systeemPrompt", DocumentValue(std::string("\n\nBe kind. "))}}), "\n\nBe kind. ");
}

}  // namespace
}  // namespace corvane::chatsettings
