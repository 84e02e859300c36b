/*
 * Runs a step's stored config through opening and saving the step sheet and compares the JSON that
 * comes out. readStepConfig turns a stored step and the workflow's resources into StepSheetFields,
 * an edit may change those fields, and updatedStep builds the saved step from the stored one, the
 * fields and the same resources. The saving rules sit in one table that pairs a stored config and
 * an edit with the config expected afterwards. The later tests cover the legacy prompt, the
 * defaults used when reading, the origins of condition branches and the parts of a step that a
 * save must leave alone.
 */
#include "workflows/graph/step_config.h"

#include <functional>

#include <gtest/gtest.h>

namespace corvane::workflows {
namespace {

using core::JSONObject;
using core::JSONValue;

// The text must be a JSON object, because the result is dereferenced without a check.
JSONObject parsedConfig(std::string_view text) { return *JSONValue::parse(text).objectValue(); }

// The id and the label are fixed, so tests can compare them after a save; the position keeps its
// default unless a test sets it.
WorkflowStep stepOf(std::string type, std::string_view config) {
  WorkflowStep s;
  s.id = "s";
  s.type = std::move(type);
  s.label = "Name";
  s.config = parsedConfig(config);
  return s;
}

// Workflow tools A ("enabled") and B ("auto"), server s1, file f1, image i1.
StepResources workflowResources() {
  // Both tools count as on for a step without tool settings, though one is "enabled" and the other
  // "auto". The single server, file and image let the table tell names the workflow still has from
  // names that left it, such as "gone" and "old".
  StepResources w;
  w.tools = {{"A", "enabled"}, {"B", "auto"}};
  w.servers = {parsedConfig(R"j({"id":"s1"})j")};
  w.files = {"f1"};
  w.images = {"i1"};
  return w;
}

// The config after opening the step, editing the fields and saving.
std::string savedConfig(const WorkflowStep& stored, const std::function<void(StepSheetFields&)>& edit) {
  // The same stored step serves as the source of the fields and as the base of the save, and both
  // halves get equal resources. Without an edit this is a plain open and save, which may still
  // change the config: a stored maxParallel of 40 comes back as 12.
  StepSheetFields f = readStepConfig(stored, workflowResources());
  if (edit) edit(f);
  return JSONValue(updatedStep(stored, f, workflowResources()).config).jsonString();
}

// The types a rule has to hold for when it does not depend on the type, as with the legacy prompt
// below.
const char* const kAllTypes[] = {"start", "llm", "subagent", "evaluate", "condition", "approval", "end", "function", "note"};

TEST(StepConfig, SavesEachTypesKeysByItsRules) {
  // A row describes one open, edit and save. Rows are independent of each other, so a new rule
  // needs a new row and no change to the others.
  struct Case {
    // Printed when the row fails; it states the rule the row stands for.
    const char* name;
    const char* type;
    // Has to be the text of a JSON object, as parsedConfig requires; "{}" gives a step without
    // settings, so whatever it saves comes from the type's defaults or from the edit.
    const char* stored;
    // With nullptr the fields go back unchanged, and any difference between stored and expected is
    // the work of reading and saving alone.
    std::function<void(StepSheetFields&)> edit;
    // Compared as text, so a row fixes which keys are present and also their order, which is
    // alphabetical at each level, whatever order the stored text had. An expected text written in
    // another order would fail although it means the same.
    const char* expected;
  } cases[] = {
      {"an end step trims its way back and drops a blank route", "end",
       R"j({"eindBericht":"Klaar","returnRoute":"  ","returnLabel":" Terug\t"})j", nullptr,
       R"j({"eindBericht":"Klaar","returnLabel":"Terug"})j"},
      {"another type drops the way back and keeps the closing message", "approval",
       R"j({"eindBericht":"Klaar","returnRoute":"r","returnLabel":"l","question":"Mag het?"})j", nullptr,
       R"j({"eindBericht":"Klaar","question":"Mag het?"})j"},
      {"a sub-agent clamps 0 to 1 and fills an empty items source", "subagent", "{}",
       [](StepSheetFields& f) { f.maxParallel = 0; f.itemsSource = ""; f.itemLabelField = ""; f.resultMemoryKey = ""; },
       R"j({"itemLabelField":"naam","itemsSource":"state.leerlingbestanden_json","maxParallel":1})j"},
      {"a sub-agent clamps 40 to 12", "subagent", R"j({"maxParallel":40})j", nullptr,
       R"j({"itemLabelField":"naam","itemsSource":"state.leerlingbestanden_json","maxParallel":12,"resultMemoryKey":"subagent_resultaten"})j"},
      {"another type drops the sub-agent keys", "llm",
       R"j({"itemsSource":"x","itemLabelField":"y","maxParallel":3,"resultMemoryKey":"z","outputType":"message","outputContract":{"type":"message"}})j",
       nullptr, R"j({"outputContract":{"type":"message"},"outputType":"message"})j"},
      {"an evaluate step without output keys or rounds gets its defaults", "evaluate", "{}", nullptr,
       R"j({"maxIterations":3,"outputContract":{"type":"structured_json"},"outputType":"structured_json"})j"},
      {"an llm step without output keys answers with a message", "llm", "{}", nullptr,
       R"j({"outputContract":{"type":"message"},"outputType":"message"})j"},
      {"an llm step switched to a message drops its schema and keeps other contract entries", "llm",
       R"j({"outputSchema":{"a":"z.string()"},"outputContract":{"type":"structured_json","schema":{"a":"z.string()"},"required":["a"],"strict":true}})j",
       [](StepSheetFields& f) { f.outputType = "message"; },
       R"j({"outputContract":{"strict":true,"type":"message"},"outputType":"message"})j"},
      {"an llm step carries its stored schema as stored", "llm",
       R"j({"outputType":"structured_json","outputSchema":{" a ":"z.string()"}})j", nullptr,
       R"j({"outputContract":{"required":[" a "],"schema":{" a ":"z.string()"},"type":"structured_json"},"outputSchema":{" a ":"z.string()"},"outputType":"structured_json"})j"},
      {"an evaluate step's new fields b and a", "evaluate", "{}",
       [](StepSheetFields& f) {
         // The type is left alone, and the field is saved as z.string(), so string is what a new
         // field starts with.
         SchemaField b;
         b.name = "b";
         SchemaField a;
         a.name = "a";
         a.type = "enum";
         // The blank entry between the commas is dropped on saving, which leaves 'x' and 'y'.
         a.values = "x, , y";
         // Given as b then a, but required, schema and outputSchema all come out with a first. The
         // same fields are written twice, in the contract and in outputSchema, and the two have to
         // agree.
         f.schema = {b, a};
       },
       R"j({"maxIterations":3,"outputContract":{"required":["a","b"],"schema":{"a":"z.enum(['x', 'y'])","b":"z.string()"},"type":"structured_json"},"outputSchema":{"a":"z.enum(['x', 'y'])","b":"z.string()"},"outputType":"structured_json"})j"},
      {"a non-contract type drops its output type and keeps a schema and contract", "approval",
       R"j({"outputType":"message","outputSchema":{"a":"z.string()"},"outputContract":{"type":"x","schema":{"a":"z.string()"}}})j", nullptr,
       R"j({"outputContract":{"schema":{"a":"z.string()"},"type":"structured_json"},"outputSchema":{"a":"z.string()"}})j"},
      {"an empty schema and a contract of the wrong type are dropped", "note",
       R"j({"outputSchema":{},"outputContract":"x"})j", nullptr, "{}"},
      {"waiting stored as false is absent", "llm", R"j({"wachtOpInput":false,"outputType":"message"})j", nullptr,
       R"j({"outputContract":{"type":"message"},"outputType":"message"})j"},
      {"another type keeps waiting only as true", "approval", R"j({"wachtOpInput":true})j", nullptr,
       R"j({"wachtOpInput":true})j"},
      {"an llm step switched to wait", "llm", R"j({"outputType":"message"})j",
       [](StepSheetFields& f) { f.waitForInput = true; },
       R"j({"outputContract":{"type":"message"},"outputType":"message","wachtOpInput":true})j"},
      {"an empty or non-text suggestion goes, a real one stays", "note", R"j({"promptSuggestie":""})j", nullptr, "{}"},
      {"a suggestion that says something stays", "approval", R"j({"promptSuggestie":"Vraag iets","question":5})j", nullptr,
       R"j({"promptSuggestie":"Vraag iets"})j"},
      {"another type keeps whole, non-negative rounds", "condition",
       R"j({"maxIterations":2.7,"branches":[{"condition":"a"}]})j", nullptr,
       R"j({"branches":[{"condition":"a"}],"maxIterations":2})j"},
      {"another type drops negative rounds", "note", R"j({"maxIterations":-1})j", nullptr, "{}"},
      {"an evaluate step with its rounds cleared stores none", "evaluate", R"j({"maxIterations":5})j",
       [](StepSheetFields& f) { f.maxIterations = std::nullopt; },
       R"j({"outputContract":{"type":"structured_json"},"outputType":"structured_json"})j"},
      {"another type keeps its intake form as stored", "note", R"j({"intakeForm":[1]})j", nullptr,
       R"j({"intakeForm":[1]})j"},
      {"a start step keeps a stored intake form that is no object", "start", R"j({"intakeForm":[{"name":"q"}]})j",
       nullptr, R"j({"intakeForm":[{"name":"q"}]})j"},
      {"a start step keeps a stored intake form text", "start", R"j({"intakeForm":"{\"pages\":[]}"})j", nullptr,
       R"j({"intakeForm":"{\"pages\":[]}"})j"},
      {"a start step's intake form is the sheet's", "start", R"j({"intakeForm":"x"})j",
       [](StepSheetFields& f) { f.intakeForm = JSONValue::object({{"fields", JSONValue(JSONValue::Array{})}}); },
       R"j({"intakeForm":{"fields":[]}})j"},
      {"a condition drops blank branches and every key but the condition", "condition",
       R"j({"branches":[{"condition":"a","id":1},{"condition":" \n"},{"condition":"c"}]})j", nullptr,
       R"j({"branches":[{"condition":"a"},{"condition":"c"}]})j"},
      {"another type re-writes its stored branches", "llm",
       R"j({"outputType":"message","branches":[{"condition":" x ","x":1},{"condition":""}]})j", nullptr,
       R"j({"branches":[{"condition":" x "}],"outputContract":{"type":"message"},"outputType":"message"})j"},
      {"a condition with only blank branches stores none", "condition", R"j({"branches":[{"condition":"a"}]})j",
       [](StepSheetFields& f) { f.branches = {"", "\t"}; }, "{}"},
      {"another type keeps its switches as stored", "approval",
       R"j({"toolSettings":5,"disabledMcpServers":["gone"],"disabledBestandsNamen":"x","disabledAfbeeldingNamen":[]})j", nullptr,
       R"j({"disabledAfbeeldingNamen":[],"disabledBestandsNamen":"x","disabledMcpServers":["gone"],"toolSettings":5})j"},
      {"an agent step loses what left the workflow", "subagent",
       R"j({"disabledMcpServers":["gone","s1"],"disabledBestandsNamen":["old"],"disabledAfbeeldingNamen":["i1"],"itemsSource":"a","itemLabelField":"b","maxParallel":2})j",
       nullptr,
       R"j({"disabledAfbeeldingNamen":["i1"],"disabledMcpServers":["s1"],"itemLabelField":"b","itemsSource":"a","maxParallel":2,"resultMemoryKey":"subagent_resultaten"})j"},
      {"an unchanged tool set writes no tool settings", "llm", R"j({"outputType":"message"})j", nullptr,
       R"j({"outputContract":{"type":"message"},"outputType":"message"})j"},
      {"switching B off stores A enabled and B disabled", "llm", R"j({"outputType":"message"})j",
       [](StepSheetFields& f) { f.switches.toolsOn["B"] = false; },
       R"j({"outputContract":{"type":"message"},"outputType":"message","toolSettings":{"A":"enabled","B":"disabled"}})j"},
      {"switching B on again removes the tool settings", "llm",
       R"j({"outputType":"message","toolSettings":{"A":"enabled","B":"disabled","Z":"disabled","n":1}})j",
       [](StepSheetFields& f) { f.switches.toolsOn["B"] = true; },
       R"j({"outputContract":{"type":"message"},"outputType":"message"})j"},
      {"a tool the workflow does not enable keeps the settings", "llm",
       R"j({"outputType":"message","toolSettings":{"A":"enabled","B":"auto","Z":"auto"}})j", nullptr,
       R"j({"outputContract":{"type":"message"},"outputType":"message","toolSettings":{"A":"enabled","B":"auto","Z":"auto"}})j"},
  };
  // The tool rows show when toolSettings is stored. Switching B off writes both tools, A as
  // "enabled" and B as "disabled". With B on again the step matches the workflow, and the whole
  // key goes, since the leftover Z is "disabled" and n is not a text. If Z is "auto" instead, the
  // step has a tool on that the workflow does not enable, and dropping the key would lose it, so
  // the settings stay.
  for (const Case& c : cases)
    EXPECT_EQ(savedConfig(stepOf(c.type, c.stored), c.edit), c.expected) << c.name;
}

TEST(StepConfig, ALegacyPromptMovesToTheSystemPromptForEveryType) {
  // The loop includes types such as start and note, because the old key has to move for them just
  // as for an agent step; otherwise a step would keep both a prompt and a systemPrompt.
  for (const char* type : kAllTypes) {
    // The second key is one the sheet has no field for. It can survive only if the save starts
    // from the stored config instead of building a new one from the fields.
    const WorkflowStep stored = stepOf(type, R"j({"prompt":"Oud","custom":{"k":[1,2]}})j");
    EXPECT_EQ(readStepConfig(stored, workflowResources()).systemPrompt, "Oud") << type;
    // The fields are read again and saved without an edit, so merely opening and saving a step is
    // enough to move the prompt.
    const JSONValue config(updatedStep(stored, readStepConfig(stored, workflowResources()), workflowResources()).config);
    EXPECT_EQ(config.member("prompt"), nullptr) << type;
    // A fatal check, because the next line dereferences the member.
    ASSERT_NE(config.member("systemPrompt"), nullptr) << type;
    EXPECT_EQ(*config.member("systemPrompt")->stringValue(), "Oud") << type;
    EXPECT_EQ(config.member("custom")->jsonString(), R"j({"k":[1,2]})j") << type << ": a key the sheet does not know stays";
  }
  // An agent step's prompt is the one typed; an empty one is not stored.
  EXPECT_EQ(savedConfig(stepOf("subagent", R"j({"prompt":"Oud","systemPrompt":""})j"), [](StepSheetFields& f) { f.systemPrompt = ""; }),
            R"j({"itemLabelField":"naam","itemsSource":"state.leerlingbestanden_json","maxParallel":4,"resultMemoryKey":"subagent_resultaten"})j");
}

TEST(StepConfig, ReadsDefaultsWhereAKeyIsAbsentOrOfAnotherType) {
  const WorkflowStep stored = stepOf(
      "subagent",
      R"j({"itemsSource":5,"itemLabelField":"","maxParallel":"8","wachtOpInput":"yes","toolSettings":{"A":"enabled","B":3}})j");
  // Three values have the wrong JSON type: the number 5 for itemsSource, the text "8" for
  // maxParallel and the text "yes" for wachtOpInput. None of them is converted; each field takes
  // its default, so maxParallel is 4 and not 8.
  const StepSheetFields f = readStepConfig(stored, workflowResources());
  EXPECT_EQ(f.itemsSource, "state.leerlingbestanden_json");
  // Reading keeps the empty text, while saving a sub-agent step puts "naam" in its place, as the
  // row with an empty items source in the table shows. The sheet and the stored config can
  // therefore differ until the step is reopened.
  EXPECT_EQ(f.itemLabelField, "") << "an empty text is a text";
  EXPECT_EQ(f.maxParallel, 4);
  EXPECT_EQ(f.resultMemoryKey, "subagent_resultaten");
  EXPECT_FALSE(f.waitForInput);
  // Without a stored value there is no count of rounds here, whereas an evaluate step starts at 3,
  // as checked further down.
  EXPECT_EQ(f.maxIterations, std::nullopt);
  EXPECT_EQ(f.outputType, "message");
  // An absent branch list reads as one empty entry and not as an empty list, so code that handles
  // the fields has to expect a blank branch that was never stored.
  EXPECT_EQ(f.branches, std::vector<std::string>{""}) << "one empty branch";
  EXPECT_TRUE(f.switches.toolsOn.at("A"));
  // B is present with the number 3, which is not a text, so it counts the same as a tool that is
  // not named at all.
  EXPECT_FALSE(f.switches.toolsOn.at("B")) << "a tool the step's settings do not name is off";
  EXPECT_EQ(readStepConfig(stepOf("evaluate", "{}"), workflowResources()).maxIterations, 3);
  EXPECT_EQ(readStepConfig(stepOf("evaluate", "{}"), workflowResources()).outputType, "structured_json");
  // The two keys disagree on purpose. Reading outputType first would give "message", and the next
  // save would then drop the schema of a step whose contract asks for one.
  EXPECT_EQ(readStepConfig(stepOf("llm", R"j({"outputType":"message","outputContract":{"type":"structured_json"}})j"),
                           workflowResources()).outputType,
            "structured_json")
      << "the contract's type comes first";
}

TEST(StepConfig, KeepsTheOriginsOfTheBranchesThatStay) {
  // The lists branches and origins run in parallel: an entry of origins belongs to the branch at
  // the same position, and nullopt marks a branch without an origin.
  struct Case {
    const char* type;
    std::vector<std::string> branches;
    std::vector<std::optional<int>> origins;
    // Two levels of absence: the outer nullopt means the step's type has no origins to keep, an
    // inner nullopt means that one kept branch has none.
    std::optional<std::vector<std::optional<int>>> kept;
  } cases[] = {
      {"condition", {"a", " ", "c"}, {0, 1, 2}, std::vector<std::optional<int>>{0, 2}},
      {"condition", {"", "\n"}, {1, 0}, std::vector<std::optional<int>>{1}},
      {"condition", {"new", "b"}, {std::nullopt, 0}, std::vector<std::optional<int>>{std::nullopt, 0}},
      {"condition", {""}, {}, std::vector<std::optional<int>>{std::nullopt}},
      {"llm", {"a"}, {0}, std::nullopt},
  };
  // In the first row "a", " " and "c" carry the origins 0, 1 and 2; the blank branch goes together
  // with its 1, which leaves 0 and 2. If the blank were dropped from one list only, "c" would take
  // over origin 1. When all branches are blank a single entry remains, with the first one's
  // origin: 1 out of {1, 0}. A branch whose origins list is too short, as in the fourth row, gets
  // nullopt.
  for (const Case& c : cases) {
    // Built without readStepConfig, so the outcome rests on the step's type and the two lists
    // given here.
    StepSheetFields f;
    f.branches = c.branches;
    f.branchOrigins = c.origins;
    EXPECT_EQ(keptBranchOrigins(stepOf(c.type, "{}"), f), c.kept) << c.type << " " << c.branches.size();
  }
  // Reopened after every branch went blank: one empty branch.
  const WorkflowStep stored = stepOf("condition", R"j({"branches":[{"condition":"a"}]})j");
  StepSheetFields f = readStepConfig(stored, workflowResources());
  // The save drops the blank branch and stores no list at all, and reading that config gives the
  // one empty branch again. This matches the single entry that keptBranchOrigins returns for
  // all-blank branches.
  f.branches = {" "};
  EXPECT_EQ(readStepConfig(updatedStep(stored, f, workflowResources()), workflowResources()).branches,
            std::vector<std::string>{""});
}

TEST(StepConfig, LeavesEverythingButLabelDescriptionAndConfig) {
  WorkflowStep stored = stepOf("note", R"j({"text":"hallo"})j");
  // Distinct position values, so a save that built a new step instead of copying the stored one
  // would show up as a changed position.
  stored.x = 12;
  stored.y = 34;
  StepSheetFields f = readStepConfig(stored, workflowResources());
  // The label and the description are saved exactly as typed, spaces and line break included,
  // unlike the returnLabel of an end step, which is trimmed.
  f.label = " Nieuw ";
  f.explanation = "Uitleg\n";
  const WorkflowStep saved = updatedStep(stored, f, workflowResources());
  EXPECT_EQ(saved.id, "s");
  EXPECT_EQ(saved.type, "note");
  EXPECT_EQ(saved.x, 12);
  EXPECT_EQ(saved.y, 34);
  EXPECT_EQ(saved.label, " Nieuw ") << "untrimmed";
  EXPECT_EQ(saved.description, "Uitleg\n");
  // The note's own key passes through, and the save adds none of the defaults that agent steps
  // receive.
  EXPECT_EQ(JSONValue(saved.config).jsonString(), R"j({"text":"hallo"})j");
}

}  // namespace
}  // namespace corvane::workflows
