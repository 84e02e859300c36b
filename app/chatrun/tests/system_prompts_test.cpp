/*
 * Checks how a system prompt is put together from the organisation, the school, the user's groups
 * and the user's own text, and which prompt a run finally uses. Sources go in as plain documents
 * and claims, and catalogue texts come through a function that returns the key in angle brackets.
 * An expected "<...>" therefore means that a default text was looked up.
 */
#include "chatrun/system_prompts.h"

#include <gtest/gtest.h>

namespace corvane::chatrun {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

std::string bracketedKey(std::string_view key) { return "<" + std::string(key) + ">"; }

// Groups list their members as references, so a student is matched by the id in this path against
// the id in the profile.
DocumentValue studentRef(const std::string& id) {
  return DocumentValue(backend::DocumentReference{"(default)", "leerlingen/" + id});
}

// Blank parts go before joining, so the two in the middle leave no extra empty lines between "a"
// and "b".
TEST(SystemPrompts, JoinTrimsAndDropsBlankParts) {
  EXPECT_EQ(joinedPromptParts({"  a \n", "", " \t", "b"}), "a\n\nb");
  EXPECT_EQ(joinedPromptParts({}), "");
}

struct DefaultCase {
  const char* name;
  PromptSources sources;
  std::string expected;
};

// Without a role the own prompt comes back untouched, spaces included. The student also has the
// medewerker claim, and the student prompts still win. Of the four groups, the second lists only
// s2 and the third has a blank prompt, so G1 and G2 remain, in list order. In the last row "yes"
// is not a boolean true, so the admin claim decides and the staff text is used.
std::vector<DefaultCase> defaultCases() {
  PromptSources none;
  none.ownPrompt = "  eigen ";
  PromptSources blankTenant;
  blankTenant.claims = JSONValue::object({{"leerling", true}});
  blankTenant.tenant = {{"leerlingSysteemprompt", "   "}};
  PromptSources student;
  student.claims = JSONValue::object({{"leerling", true}, {"medewerker", true}});
  student.tenant = {{"leerlingSysteemprompt", "Org"}};
  student.school = DocumentData{{"leerlingSysteemprompt", "School"}};
  student.profile = DocumentData{{"id", "s1"}};
  student.groups = {{{"leerlingen", DocumentValue(DocumentValue::Array{studentRef("s1")})}, {"leerlingSysteemprompt", "G1"}},
                    {{"leerlingen", DocumentValue(DocumentValue::Array{studentRef("s2")})}, {"leerlingSysteemprompt", "X"}},
                    {{"leerlingen", DocumentValue(DocumentValue::Array{studentRef("s1")})}, {"leerlingSysteemprompt", " "}},
                    {{"leerlingen", DocumentValue(DocumentValue::Array{studentRef("s1")})}, {"leerlingSysteemprompt", "G2"}}};
  student.ownPrompt = "Eigen";
  PromptSources corporate;
  corporate.claims = JSONValue::object({{"admin", true}, {"leerling", "yes"}});
  corporate.brand = foundation::DesktopBrand::corporate;
  return {
      {"noRole", none, "  eigen "},
      {"blankTenantPrompt", blankTenant, "<DEFAULT_SYSTEM_PROMPTS.STUDENT>"},
      {"studentWithGroups", student, "Org\n\nSchool\n\nG1\n\nG2\n\nEigen"},
      {"corporateStaff", corporate, "<DEFAULT_SYSTEM_PROMPTS.EMPLOYEE_CORPORATE>"},
  };
}

class DefaultSystemPrompt : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultSystemPrompt, Built) { EXPECT_EQ(defaultSystemPrompt(GetParam().sources, bracketedKey), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Table, DefaultSystemPrompt, ::testing::ValuesIn(defaultCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// The item's prompt wins as soon as it is given, even when empty; only an absent one lets the chat
// decide.
TEST(SystemPrompts, RunPromptPrefersTheItemThenABoundChat) {
  PromptSources staff;
  staff.claims = JSONValue::object({{"medewerker", true}});
  const DocumentData bound{{"assistentId", ""}, {"rolId", "r1"}, {"systeemPrompt", "Rol"}};
  // An empty assistentId does not bind the chat, and there is no rolId, so the stored "Opgeslagen"
  // is passed over for the default text.
  const DocumentData unbound{{"assistentId", ""}, {"systeemPrompt", "Opgeslagen"}};
  EXPECT_EQ(runSystemPrompt(staff, bound, std::string(), false, bracketedKey), "");
  EXPECT_EQ(runSystemPrompt(staff, bound, std::nullopt, false, bracketedKey), "Rol");
  EXPECT_EQ(runSystemPrompt(staff, unbound, std::nullopt, false, bracketedKey), "<DEFAULT_SYSTEM_PROMPTS.EMPLOYEE_SCHOOL>");
  // The edit mode text follows "Rol" directly, without the blank line that joined parts get.
  EXPECT_EQ(runSystemPrompt(staff, bound, std::nullopt, true, bracketedKey),
            "Rol<TOURS.WIJZIGINGEN_BIJHOUDEN.EDIT_MODE_SYSTEM_PROMPT>");
}

}  // namespace
}  // namespace corvane::chatrun
