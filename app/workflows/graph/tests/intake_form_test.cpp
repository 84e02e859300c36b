/*
 * Pins down how `IntakeForm` edits a survey held as JSON: the page it supplies when there is none,
 * the names it gives new questions, localized texts, choices, reordering and replacing the whole
 * survey from text. Most tests build a form from a JSON literal, make an edit or two and compare
 * the resulting JSON with a second literal, so they also show which stored members an edit must
 * leave alone. Questions are addressed by their position in the first page's list.
 */
#include "workflows/graph/intake_form.h"

#include <gtest/gtest.h>

namespace corvane::workflows {
namespace {

using core::JSONObject;
using core::JSONValue;

// The text must be a JSON object, since the result of `objectValue` is dereferenced without a
// check.
JSONObject parsed(std::string_view text) { return *JSONValue::parse(text).objectValue(); }

IntakeForm formOf(std::string_view text, std::string language = "nl") {
  return IntakeForm(parsed(text), std::move(language));
}

TEST(IntakeFormTest, ANewFormHasOneEmptyPageAndItsFirstQuestionIsVraag1) {
  IntakeForm form;
  EXPECT_EQ(JSONValue(form.survey()), JSONValue::parse(R"({"pages":[{"name":"page1","elements":[]}]})"));
  // Keys sorted: "elements" before "name".
  const std::string text = form.jsonText();
  // Compares positions in the text, because the order of the keys is what matters here.
  EXPECT_LT(text.find("elements"), text.find("\"name\""));
  form.addQuestion();
  EXPECT_EQ(JSONValue(form.elements().front()),
            JSONValue::parse(R"({"type":"text","name":"vraag1","title":"","isRequired":false})"));
}

TEST(IntakeFormTest, AFormWithoutAFirstPageObjectGetsOneAndKeepsItsOtherKeys) {
  // No usable first page in four ways: an empty list, no "pages" key, a first entry that is no
  // object, and "pages" that is no list.
  for (const char* text : {R"({"title":"T","pages":[]})", R"({"title":"T"})", R"({"title":"T","pages":["x"]})",
                           R"({"title":"T","pages":7})"}) {
    const IntakeForm form = formOf(text);
    EXPECT_EQ(JSONValue(form.survey()), JSONValue::parse(R"({"title":"T","pages":[{"name":"page1","elements":[]}]})"))
        << text;
    EXPECT_EQ(form.count(), 0U);
  }
  // A form with a page keeps it as it is, with its further pages.
  const IntakeForm kept = formOf(R"({"pages":[{"name":"p","x":1},{"name":"q"}]})");
  // The first page has no "elements" here, and loading must not add the key.
  EXPECT_EQ(JSONValue(kept.survey()), JSONValue::parse(R"({"pages":[{"name":"p","x":1},{"name":"q"}]})"));
}

TEST(IntakeFormTest, NewNamesSkipEveryTakenNameFromTheCountOn) {
  struct Case {
    const char* form;
    const char* expected;
  };
  // The search starts at the number of questions plus one and counts up past taken names. Two
  // questions start it at vraag3; where that is taken, by a question or inside "templateElements",
  // the result is vraag4. In the fourth case one question starts it at vraag2, which a page's name
  // already takes, giving vraag3.
  const Case cases[] = {
      {R"({"pages":[{"elements":[]}]})", "vraag1"},
      {R"({"pages":[{"elements":[{"name":"vraag2"},{"name":"vraag3"}]}]})", "vraag4"},
      {R"({"pages":[{"elements":[{"name":"a"},{"name":"b","templateElements":[{"name":"vraag3"}]}]}]})", "vraag4"},
      {R"({"pages":[{"elements":[{"name":"a"}]},{"name":"vraag2"}]})", "vraag3"},
      // A name under an unsearched key does not count.
      {R"({"pages":[{"elements":[{"name":"a","choices":[{"name":"vraag2"}]}]}]})", "vraag2"},
  };
  for (const Case& c : cases) EXPECT_EQ(formOf(c.form).uniqueName(), c.expected) << c.form;
}

TEST(IntakeFormTest, LocalizedTitlesAreReadAndWrittenInTheInterfaceLanguage) {
  // English uses the "default" member and Dutch the "nl" member; a write changes the member of its
  // own language and keeps the other.
  const char* text = R"({"pages":[{"elements":[{"name":"q","title":{"nl":"Naam","default":"Name"}}]}]})";
  IntakeForm english = formOf(text, "en");
  EXPECT_EQ(english.text(0, "title"), "Name");
  english.setText("Full name", 0, "title");
  EXPECT_EQ(*english.elements().front().member("title"), JSONValue::parse(R"({"nl":"Naam","default":"Full name"})"));
  IntakeForm dutch = formOf(text, "nl");
  EXPECT_EQ(dutch.text(0, "title"), "Naam");
  dutch.setText("Volledige naam", 0, "title");
  EXPECT_EQ(*dutch.elements().front().member("title"), JSONValue::parse(R"({"nl":"Volledige naam","default":"Name"})"));
  // Other kinds read as empty; an empty text is written as one.
  IntakeForm other = formOf(R"({"pages":[{"elements":[{"name":3,"title":true}]}]})");
  EXPECT_EQ(other.text(0, "name"), "");
  EXPECT_EQ(other.text(0, "title"), "");
  other.setText("", 0, "title");
  EXPECT_EQ(other.elements().front().string("title"), "");
  // A position outside the list reads empty and writes nothing.
  EXPECT_EQ(other.text(5, "title"), "");
  // The form has a single question, so position 5 is outside the list and each setter must leave
  // the survey equal to this copy.
  const JSONValue before(other.survey());
  other.setText("x", 5, "title");
  other.setRequired(true, 5);
  other.setChoices("a", 5);
  EXPECT_EQ(JSONValue(other.survey()), before);
}

TEST(IntakeFormTest, ChoiceLabels) {
  struct Case {
    const char* choice;
    const char* language;
    const char* label;
  };
  // A "text" object without the wanted language or a default gives an empty label and does not
  // fall back to the value "v". The value is used when there is no "text" at all, so 3 shows as
  // "3", while a bare number such as 4 has no label.
  const Case cases[] = {
      {R"("a")", "nl", "a"},
      {R"({"value":"v","text":{"nl":"Ja","default":"Yes"}})", "en", "Yes"},
      {R"({"value":"v","text":{"fr":"Oui"}})", "en", ""},
      {R"({"value":"v","text":"Tekst"})", "nl", "Tekst"},
      {R"({"value":3})", "nl", "3"},
      {R"({"other":1})", "nl", ""},
      {"4", "nl", ""},
      {"null", "nl", ""},
  };
  for (const Case& c : cases) {
    const IntakeForm form(std::nullopt, c.language);
    EXPECT_EQ(form.choiceLabel(JSONValue::parse(c.choice)), c.label) << c.choice;
  }
}

TEST(IntakeFormTest, EditingTheChoicesTextKeepsTheValuesByPosition) {
  struct Case {
    const char* before;
    const char* typed;
    const char* after;
  };
  // Typed text is split at commas, trimmed, and blank parts are dropped; each part is then matched
  // with the old choice at its position. An equal label keeps the choice untouched. A different
  // one keeps the value and other members and changes only the label, so "b" retyped as "B"
  // becomes an object with value "b". Parts past the old list become plain strings, and so does
  // one matched with 5, which has no label of its own.
  const Case cases[] = {
      {R"(["a","b"])", "a, B", R"(["a",{"value":"b","text":"B"}])"},
      {R"(["a","b"])", "a", R"(["a"])"},
      {R"(["a","b"])", " , ,, ", R"([])"},
      {R"(["a"])", "a, c", R"(["a","c"])"},
      {R"([{"value":1,"text":{"nl":"een","default":"one"},"x":true}])", "EEN",
       R"([{"value":1,"text":{"nl":"EEN","default":"one"},"x":true}])"},
      {R"([{"value":1,"text":"een"}])", "een", R"([{"value":1,"text":"een"}])"},
      {R"([5])", "vijf", R"(["vijf"])"},
      // Removing the middle entry moves the later texts onto earlier values.
      {R"(["a","b","c"])", "a, c", R"(["a",{"value":"b","text":"c"}])"},
      // A label with a comma splits.
      {R"([{"value":"v","text":"x, y"}])", "x, y", R"([{"value":"v","text":"x"},"y"])"},
  };
  for (const Case& c : cases) {
    IntakeForm form = formOf(std::string(R"({"pages":[{"elements":[{"name":"q","type":"dropdown","choices":)") +
                             c.before + "}]}]}");
    form.setChoices(c.typed, 0);
    EXPECT_EQ(*form.elements().front().member("choices"), JSONValue::parse(c.after)) << c.before << " / " << c.typed;
  }
  const IntakeForm shown = formOf(R"({"pages":[{"elements":[{"choices":["a","b"]}]}]})");
  EXPECT_EQ(shown.choicesText(0), "a, b");
}

TEST(IntakeFormTest, ChoicesTypedKeyByKeyAreMatchedWithTheChoicesBeforeTyping) {
  IntakeForm form = formOf(R"({"pages":[{"elements":[{"name":"q","type":"dropdown","choices":["laag"]}]}]})");
  // Taken once before typing and passed with each keystroke. It holds one choice, so the second
  // part is new every time and ends as the plain string "midden" instead of keeping a value from a
  // half-typed word.
  const JSONValue::Array before = form.choices(0);
  std::string typed = "laag";
  for (const char c : std::string_view(", midden")) {
    typed += c;
    form.setChoices(typed, 0, before);
  }
  EXPECT_EQ(*form.elements().front().member("choices"), JSONValue::parse(R"(["laag","midden"])"));
  // Against the list of each keystroke the new choice would keep the
  // value its first letter made.
  IntakeForm literal = formOf(R"({"pages":[{"elements":[{"name":"q","type":"dropdown","choices":[]}]}]})");
  literal.setChoices("m", 0);
  literal.setChoices("mi", 0);
  EXPECT_EQ(*literal.elements().front().member("choices"), JSONValue::parse(R"([{"value":"m","text":"mi"}])"));
  // Relabelling a choice that was there keeps its value.
  const JSONValue::Array stored = form.choices(0);
  form.setChoices("Laag, midden", 0, stored);
  EXPECT_EQ(*form.elements().front().member("choices"), JSONValue::parse(R"([{"value":"laag","text":"Laag"},"midden"])"));
}

TEST(IntakeFormTest, ChangingTheTypeKeepsTheChoicesAndAnUnknownTypeSurvives) {
  IntakeForm form = formOf(R"({"pages":[{"elements":[{"name":"q","type":"dropdown","choices":["a"]},
                                                      {"name":"m","type":"matrix","rows":[1]}]}]})");
  EXPECT_TRUE(form.showsChoices(0));
  // Only the type changes; the choices are hidden but stay in the JSON.
  form.setText("text", 0, "type");
  EXPECT_FALSE(form.showsChoices(0));
  EXPECT_NE(form.elements()[0].member("choices"), nullptr);
  EXPECT_EQ(form.text(1, "type"), "matrix");
  // A type without a label key gives an empty string, yet the question's type and its "rows" are
  // left intact.
  EXPECT_EQ(IntakeForm::typeLabelKey("matrix"), "");
  EXPECT_EQ(IntakeForm::typeLabelKey("boolean"), "SHARED.WORKFLOW.TRIAGE_TYPE_BOOLEAN");
  EXPECT_EQ(*form.elements()[1].member("rows"), JSONValue::parse("[1]"));
}

TEST(IntakeFormTest, MovingAndDeletingQuestions) {
  IntakeForm form;
  form.addQuestion();
  form.addQuestion();
  EXPECT_EQ(form.text(0, "name"), "vraag1");
  // The second argument is an offset: 1 moves the question one place down, -1 one place up.
  form.move(0, 1);
  EXPECT_EQ(form.text(0, "name"), "vraag2");
  form.move(1, -1);
  EXPECT_EQ(form.text(0, "name"), "vraag1");
  form.move(0, -1);  // outside: nothing happens
  // Position 1 is the last, so this move is outside the list as well.
  form.move(1, 1);
  EXPECT_EQ(form.text(1, "name"), "vraag2");
  form.setRequired(true, 1);
  EXPECT_TRUE(form.isRequired(1));
  // Removing the first question shifts the second to position 0, and its required flag must come
  // along with it.
  form.remove(0);
  ASSERT_EQ(form.count(), 1U);
  EXPECT_EQ(form.text(0, "name"), "vraag2");
  EXPECT_TRUE(form.isRequired(0));
}

TEST(IntakeFormTest, JsonTextThatIsNoObjectChangesNothing) {
  IntakeForm form;
  form.addQuestion();
  const JSONValue before(form.survey());
  // Valid JSON of the wrong kind, a cut-off object and plain text must all be refused with a
  // message that is not empty.
  for (const char* text : {"[1,2]", "3", "{\"pages\": ", "not json"}) {
    const auto error = form.applyJson(text);
    EXPECT_TRUE(error.has_value()) << text;
    EXPECT_FALSE(error.value_or("").empty());
    EXPECT_EQ(JSONValue(form.survey()), before) << text;
  }
}

TEST(IntakeFormTest, AppliedJsonReplacesTheCopyAndTheListWritesItsPageBack) {
  IntakeForm form;
  // No value returned means the text was accepted. The list is empty afterwards, and the page is
  // written only once a question is added.
  ASSERT_FALSE(form.applyJson("{}").has_value());
  EXPECT_EQ(form.count(), 0U);
  form.addQuestion();
  EXPECT_EQ(JSONValue(form.survey()),
            JSONValue::parse(R"({"pages":[{"elements":[{"type":"text","name":"vraag1","title":"","isRequired":false}]}]})"));
  ASSERT_FALSE(form.applyJson(R"({"pages":[],"x":1})").has_value());
  form.addQuestion();
  // With an empty "pages" list the added page is named page1, whereas after "{}" above it holds
  // "elements" alone. The key "x" must survive the write.
  EXPECT_EQ(JSONValue(form.survey()),
            JSONValue::parse(R"({"x":1,"pages":[{"name":"page1","elements":[{"type":"text","name":"vraag1","title":"","isRequired":false}]}]})"));
  // The text round trip keeps everything.
  IntakeForm again;
  ASSERT_FALSE(again.applyJson(form.jsonText()).has_value());
  EXPECT_EQ(JSONValue(again.survey()), JSONValue(form.survey()));
}

}  // namespace
}  // namespace corvane::workflows
