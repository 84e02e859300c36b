// The form engine on the shipped runtime: each field kind from survey JSON,
// conditions, validators and calculated values, and expressions from hostile
// documents refused or stopped without effect; the engine's contract with
// its runtime on small runtimes of the test's own.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "forms/survey_engine.h"
#include "forms/tests/forms_test_support.h"

namespace corvane::forms {
namespace {

using fixtures::json;

// Builds a one-page definition with the given elements under "surveyJson". The text must be a JSON
// array: anything else, malformed text included, reads as an empty array, and the form then has no
// fields.
QJsonObject survey(const char* elements) {
  return QJsonObject{{"surveyJson", QJsonObject{{"pages", QJsonArray{QJsonObject{
                                                    {"elements", QJsonDocument::fromJson(elements).array()}}}}}}};
}

// Finds a top-level field by name; nested fields and row fields are not searched. The pointer goes
// into the result's own list, so keep the result in a variable for as long as the pointer is used.
// Returns null when no such field is present, as for a hidden question.
const NativeTemplateField* named(const NativeSurveyResult& result, const QString& name) {
  for (const NativeTemplateField& f : result.fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// Lists the names in the order of the result, so a comparison with an expected list checks both
// which questions are shown and their order.
QStringList names(const NativeSurveyResult& result) {
  QStringList out;
  for (const NativeTemplateField& f : result.fields) out.append(f.name);
  return out;
}

// Options with no stored language, which makes the engine fall back to "nl"; the Dutch messages
// expected below depend on this. The other options keep their defaults, so these tests run the
// shipped runtime unless they set a script.
NativeSurveyEngine::Options dutch() {
  NativeSurveyEngine::Options options;
  options.storedLanguage = [] { return std::optional<QString>(); };
  return options;
}

// --- field kinds -----------------------------------------------------------

struct KindCase {
  // One survey element as the text of a JSON object; the loop adds the array brackets around it.
  const char* element;
  // The type expected of the resulting field, which can differ from the element's own:
  // "radiogroup" gives "dropdown" and "rating" gives "slider".
  const char* type;
  // Further checks on the field, or null when the type says enough. The loop tests it first,
  // because calling an empty std::function throws.
  std::function<void(const NativeTemplateField&)> check;
};

// The kind follows from more than the element's type. A text element with inputType "date" becomes
// a date field, while "email" stays a text field that keeps its inputType; a file element with
// nativeType "image" becomes an image field. A type the runtime does not know falls back to
// "text", so the question can still be answered.
TEST(SurveyEngineKinds, EachElementOfTheSurveyFormatBecomesItsFieldKind) {
  const std::vector<KindCase> cases = {
      {R"({"type":"text","name":"t","title":"Name"})", "text",
       [](const NativeTemplateField& f) { EXPECT_EQ(f.title, "Name"); }},
      {R"({"type":"text","name":"t","inputType":"email"})", "text",
       [](const NativeTemplateField& f) { EXPECT_EQ(f.inputType, "email"); EXPECT_EQ(f.title, "t"); }},
      {R"({"type":"comment","name":"t"})", "comment", nullptr},
      {R"({"type":"boolean","name":"t"})", "boolean", nullptr},
      {R"({"type":"text","inputType":"date","name":"t"})", "date", nullptr},
      {R"({"type":"checkbox","name":"t","choices":["a",{"value":"b","text":"Bee"},3],"showOtherItem":true})",
       "checkbox",
       [](const NativeTemplateField& f) {
         // The choices hold the values, not the labels, and a number becomes text: 3 is listed as
         // "3".
         EXPECT_EQ(f.choices, (QStringList{"a", "b", "3"}));
         EXPECT_EQ(f.choiceLabels.value("b"), "Bee");
         // A label is kept just for a choice with a text of its own, so code that shows choices
         // must fall back to the value.
         EXPECT_FALSE(f.choiceLabels.contains("a"));
         EXPECT_TRUE(f.allowCustomChoices);
       }},
      {R"({"type":"radiogroup","name":"t","choices":["x","y"]})", "dropdown",
       [](const NativeTemplateField& f) { EXPECT_EQ(f.choices, (QStringList{"x", "y"})); }},
      {R"({"type":"dropdown","name":"t","choices":["x"],"isRequired":true})", "dropdown",
       [](const NativeTemplateField& f) { EXPECT_TRUE(f.required); }},
      {R"({"type":"imagepicker","name":"t","choices":[{"value":"cat","imageLink":"https://example.org/cat.png"}]})",
       "imagechoice",
       [](const NativeTemplateField& f) {
         EXPECT_EQ(f.choiceImages.value("cat"), "https://example.org/cat.png");
         // A field object without this key reads as multiple, as the last test shows, so the false
         // for a single choice has to be stated in the runtime's reply.
         EXPECT_FALSE(f.multiple);
       }},
      {R"({"type":"imagepicker","name":"t","multiSelect":true,"choices":["a"]})", "imagechoice",
       [](const NativeTemplateField& f) { EXPECT_TRUE(f.multiple); }},
      {R"({"type":"rating","name":"t","rateMin":1,"rateMax":10})", "slider",
       [](const NativeTemplateField& f) { EXPECT_EQ(f.minimum, 1); EXPECT_EQ(f.maximum, 10); EXPECT_EQ(f.step, 1); }},
      {R"({"type":"slider","name":"t","min":0,"max":10,"step":0.5,"sliderType":"range"})", "slider",
       [](const NativeTemplateField& f) { EXPECT_TRUE(f.range); EXPECT_EQ(f.step, 0.5); EXPECT_EQ(f.maximum, 10); }},
      {R"({"type":"ranking","name":"t","choices":["a","b","c"]})", "ranking",
       [](const NativeTemplateField& f) { EXPECT_EQ(f.choices.size(), 3); }},
      {R"({"type":"file","name":"t","acceptedTypes":".pdf,image/*","allowMultiple":true})", "file",
       [](const NativeTemplateField& f) { EXPECT_EQ(f.acceptedTypes, ".pdf,image/*"); EXPECT_TRUE(f.multiple); }},
      {R"({"type":"file","name":"t","nativeType":"image"})", "image", nullptr},
      {R"({"type":"signaturepad","name":"t","title":"Sign here"})", "signature", nullptr},
      {R"({"type":"html","name":"t","html":"<p>Read <b>this</b> &amp; that</p>"})", "information",
       [](const NativeTemplateField& f) { EXPECT_EQ(f.displayText, "Read this & that"); EXPECT_EQ(f.title, ""); }},
      {R"({"type":"image","name":"t","imageLink":"https://example.org/map.png"})", "illustration",
       [](const NativeTemplateField& f) { EXPECT_EQ(f.imageURL, "https://example.org/map.png"); }},
      {R"({"type":"multipletext","name":"t","items":[{"name":"street"},{"name":"city","title":"City"}]})", "object",
       [](const NativeTemplateField& f) {
         // An assertion rather than an expectation, because the lines after it index into the
         // list.
         ASSERT_EQ(f.fields.size(), 2);
         EXPECT_EQ(f.fields[1].title, "City");
         EXPECT_EQ(f.fields[0].type, "text");
       }},
      {R"({"type":"paneldynamic","name":"t","minPanelCount":1,"maxPanelCount":80,
           "templateElements":[{"type":"text","name":"who"}]})",
       "array",
       [](const NativeTemplateField& f) {
         EXPECT_EQ(f.minRows, 1);
         // The document asks for 80 rows; the engine caps the number at 50, while the minimum of 1
         // passes unchanged.
         EXPECT_EQ(f.maxRows, 50);
         ASSERT_EQ(f.fields.size(), 1);
         EXPECT_EQ(f.fields[0].name, "who");
       }},
      {R"({"type":"mystery","name":"t"})", "text", nullptr},
  };
  // One engine serves the whole table, so a case that left something behind in the script engine
  // would upset the cases after it.
  NativeSurveyEngine engine(dutch());
  for (const KindCase& c : cases) {
    // Puts the element in the message of each failure; the checks see just the field and could not
    // tell which case they belong to.
    SCOPED_TRACE(c.element);
    const QByteArray elements = QByteArray("[") + c.element + "]";
    const NativeSurveyResult result = engine.evaluate(survey(elements.constData()), {});
    // A failure here ends the whole test, not just this case, since the next lines read the first
    // field.
    ASSERT_EQ(result.fields.size(), 1);
    EXPECT_EQ(result.fields[0].type, c.type);
    if (c.check) c.check(result.fields[0]);
  }
}

// A plain panel dissolves into its elements, while a dynamic panel stays one field with a separate
// field list for each row. The rows need their own lists because {panel.kid} refers to the cell of
// the same row, so a condition can hold in one row and fail in the next.
TEST(SurveyEngineKinds, PanelsGiveTheirElementsAndRowsGetTheirOwnDefinitions) {
  NativeSurveyEngine engine(dutch());
  const NativeSurveyResult result = engine.evaluate(
      survey(R"([{"type":"panel","name":"p","elements":[{"type":"text","name":"a"},{"type":"text","name":"b"}]},
                 {"type":"paneldynamic","name":"kids","templateElements":[
                   {"type":"text","name":"kid"},
                   {"type":"text","name":"school","visibleIf":"{panel.kid} notempty"}]}])"),
      json(R"({"kids":[{"kid":"Ada"},{}]})"));
  // The panel "p" has no entry of its own; "a" and "b" take its place in the order.
  EXPECT_EQ(names(result), (QStringList{"a", "b", "kids"}));
  const NativeTemplateField* kids = named(result, "kids");
  ASSERT_NE(kids, nullptr);
  // There is one list for each answered row, and the row without any answers counts too.
  ASSERT_EQ(kids->rowFields.size(), 2);
  EXPECT_EQ(kids->rowFields[0].size(), 2);  // the first row names a kid: its school is asked
  // The second row is an empty object, so "{panel.kid} notempty" is false and just "kid" is left.
  EXPECT_EQ(kids->rowFields[1].size(), 1);
}

// --- rules -----------------------------------------------------------------

struct RuleCase {
  const char* name;
  const char* elements;
  const char* data;
  // The names of the shown fields, in order.
  QStringList visible;
  bool valid;
  // The exact messages expected for each named field. An empty list means that the field is shown
  // without a message; a field that is not named here is not checked, as in the last case, which
  // looks at validity alone.
  std::map<QString, QStringList> errors;
};

// A required question missing from the answers makes the form invalid but gives no message, so an
// untouched form does not open full of errors. Once the key is there with a blank value, the
// message appears; two spaces count as blank.
TEST(SurveyEngineRules, VisibilityRequiredAndValidatorsFollowTheAnswers) {
  // While "petName" is hidden its isRequired does not count, which is why the form is valid with
  // "pets" false.
  const char* conditional = R"([{"type":"boolean","name":"pets"},
                                {"type":"text","name":"petName","visibleIf":"{pets} = true","isRequired":true}])";
  // The bounds are 4 to 18. The text "12" is read as a number and passes, 3 gets the message about
  // the minimum, and "twelve" gets the one for an answer that is no number at all.
  const char* numeric = R"([{"type":"text","name":"age","validators":[{"type":"numeric","minValue":4,"maxValue":18}]}])";
  // In the "anyof" case the answer ["b"] shares "b" with ['b', 'c'], so "x" is shown; "y" needs
  // 'a' and stays hidden. That literal has the delimiter x because its text contains a closing
  // parenthesis followed by a quote, which would end a plain raw string early.
  const std::vector<RuleCase> cases = {
      {"hidden while its condition is false", conditional, R"({"pets":false})", {"pets"}, true, {}},
      {"shown and required once true; untouched: no message yet", conditional, R"({"pets":true})",
       {"pets", "petName"}, false, {{"petName", {}}}},
      {"a required answer cleared by the user says so", conditional, R"({"pets":true,"petName":"  "})",
       {"pets", "petName"}, false, {{"petName", {"Dit veld is verplicht."}}}},
      {"answered", conditional, R"({"pets":true,"petName":"Rex"})", {"pets", "petName"}, true, {}},
      {"requiredIf", R"([{"type":"text","name":"a"},{"type":"text","name":"b","requiredIf":"{a} notempty"}])",
       R"({"a":"x","b":""})", {"a", "b"}, false, {{"b", {"Dit veld is verplicht."}}}},
      {"enableIf false makes it read-only only", R"([{"type":"text","name":"a","enableIf":"{b} = 'yes'"}])", "{}",
       {"a"}, true, {}},
      {"numeric within bounds", numeric, R"({"age":"12"})", {"age"}, true, {}},
      {"numeric below", numeric, R"({"age":3})", {"age"}, false, {{"age", {"Vul een getal in van minstens 4."}}}},
      {"not a number", numeric, R"({"age":"twelve"})", {"age"}, false, {{"age", {"Vul een getal in."}}}},
      {"text length with the document's own message",
       R"([{"type":"comment","name":"c","validators":[{"type":"text","maxLength":5,"text":"Te lang!"}]}])",
       R"({"c":"much too long"})", {"c"}, false, {{"c", {"Te lang!"}}}},
      {"regex", R"([{"type":"text","name":"zip","validators":[{"type":"regex","regex":"^[0-9]{4} ?[A-Z]{2}$"}]}])",
       R"({"zip":"12AB"})", {"zip"}, false, {{"zip", {"Het antwoord heeft niet de juiste vorm."}}}},
      {"email", R"([{"type":"text","name":"m","validators":[{"type":"email"}]}])", R"({"m":"anna@school.nl"})",
       {"m"}, true, {}},
      {"answer count", R"([{"type":"checkbox","name":"k","choices":["a","b","c"],
                            "validators":[{"type":"answercount","maxCount":1}]}])",
       R"({"k":["a","b"]})", {"k"}, false, {{"k", {"Kies er hoogstens 1."}}}},
      {"expression validator", R"([{"type":"text","name":"from"},{"type":"text","name":"to",
                                   "validators":[{"type":"expression","expression":"{to} > {from}"}]}])",
       R"({"from":5,"to":3})", {"from", "to"}, false, {{"to", {"Het antwoord is niet geldig."}}}},
      {"anyof and a hidden page", R"x([{"type":"checkbox","name":"k","choices":["a","b"]},
                                      {"type":"text","name":"x","visibleIf":"{k} anyof ['b', 'c']"},
                                      {"type":"text","name":"y","visibleIf":"{k} contains 'a' and not ({k} contains 'b')"}])x",
       R"({"k":["b"]})", {"k", "x"}, true, {}},
      {"a row below the minimum", R"([{"type":"paneldynamic","name":"r","minPanelCount":2,
                                       "templateElements":[{"type":"text","name":"v","isRequired":true}]}])",
       R"({"r":[{"v":"1"}]})", {"r"}, false, {{"r", {"Voeg minstens 2 rijen toe."}}}},
      {"a required cell of a row", R"([{"type":"paneldynamic","name":"r",
                                       "templateElements":[{"type":"text","name":"v","isRequired":true}]}])",
       R"({"r":[{"v":""}]})", {"r"}, false, {}},
  };
  NativeSurveyEngine engine(dutch());
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const NativeSurveyResult result = engine.evaluate(survey(c.elements), json(c.data));
    EXPECT_EQ(names(result), c.visible);
    EXPECT_EQ(result.valid, c.valid);
    for (const auto& [name, errors] : c.errors) {
      const NativeTemplateField* f = named(result, name);
      // Guards the dereference below; an expected field that is hidden ends the test here, with
      // its name in the message.
      ASSERT_NE(f, nullptr) << name.toStdString();
      // Compares the whole list, so an extra message fails the case as well as a missing one.
      EXPECT_EQ(f->errors, errors) << name.toStdString();
    }
  }
}

// A language passed to evaluate() goes before the stored one and decides both the messages and the
// localised titles. The title has no "en" entry, so English takes "default".
TEST(SurveyEngineRules, MessagesFollowTheLanguageAndLocalisedTitlesArePicked) {
  NativeSurveyEngine engine(dutch());
  const QJsonObject definition =
      survey(R"([{"type":"text","name":"a","isRequired":true,"title":{"default":"Name","nl":"Naam"}}])");
  // The answer is present but empty on purpose: with the key missing, the field would be required
  // without showing a message.
  const NativeSurveyResult english = engine.evaluate(definition, json(R"({"a":""})"), {}, QStringLiteral("en"));
  ASSERT_EQ(english.fields.size(), 1);
  EXPECT_EQ(english.fields[0].title, "Name");
  EXPECT_EQ(english.fields[0].errors, QStringList{"This field is required."});
  // Without a language argument the engine uses the stored language, here none, and so ends at
  // "nl".
  const NativeSurveyResult dutchResult = engine.evaluate(definition, json(R"({"a":""})"));
  EXPECT_EQ(dutchResult.fields[0].title, "Naam");
}

// The calculated values build on each other. With price "25" and count 4, subtotal is 100, big is
// 100 >= 100 and so true, and label becomes 'large' + ' order'. The condition of "why" reads big,
// so a calculated value can show a question just as an answer can.
TEST(SurveyEngineRules, CalculatedValuesAndExpressionsFeedConditionsAndTheSubmission) {
  NativeSurveyEngine engine(dutch());
  QJsonObject definition = survey(R"([
      {"type":"text","name":"price","inputType":"number"},
      {"type":"text","name":"count","inputType":"number"},
      {"type":"expression","name":"total","title":"Total","expression":"{price} * {count}"},
      {"type":"comment","name":"why","visibleIf":"{big}"},
      {"type":"text","name":"hidden","visibleIf":"false"}])");
  // toObject() gives a separate value, so changing it leaves the definition as it was; it has to
  // be inserted again once the calculated values are added.
  QJsonObject surveyJson = definition.value("surveyJson").toObject();
  surveyJson.insert("calculatedValues", QJsonDocument::fromJson(R"([
      {"name":"subtotal","expression":"{price} * {count}"},
      {"name":"big","expression":"{subtotal} >= 100","includeIntoResult":true},
      {"name":"label","expression":"iif({big}, 'large', 'small') + ' order'","includeIntoResult":true}])").array());
  definition.insert("surveyJson", surveyJson);
  definition.insert("nativeSurveyMode", "n8n");

  const NativeSurveyResult result =
      engine.evaluate(definition, json(R"({"price":"25","count":4,"hidden":"kept"})"));
  EXPECT_EQ(names(result), (QStringList{"price", "count", "total", "why"}));
  // The field shows the outcome as text, while the values hold it as a number.
  EXPECT_EQ(named(result, "total")->displayText, "100");
  EXPECT_EQ(result.values.value("total").toDouble(), 100);
  // The answer of a hidden question stays in the answers, not in the submission.
  EXPECT_EQ(result.values.value("hidden").toString(), "kept");
  // The hidden answer is left out, and so is subtotal, which lacks includeIntoResult. "why" is
  // shown but unanswered and gets no key. Price stays the text "25" as it was entered: the
  // calculation does not rewrite the answer.
  EXPECT_EQ(result.submission,
            json(R"({"price":"25","count":4,"total":100,"big":true,"label":"large order"})"));
  // One line for each shown field with a value, headed by its title or, without one, by its name.
  // Calculated values do not appear, even those included in the submission.
  EXPECT_EQ(result.prompt, "price: 25\ncount: 4\nTotal: 100");

  // Now 2 * 4 gives 8, below 100: big turns false, "why" disappears and the label takes the other
  // branch of iif.
  const NativeSurveyResult small = engine.evaluate(definition, json(R"({"price":"2","count":4})"));
  EXPECT_EQ(names(small), (QStringList{"price", "count", "total"}));
  EXPECT_EQ(small.submission.value("label").toString(), "small order");
}

TEST(SurveyEngineRules, FileAnswersNameTheAttachedFilesTheyReference) {
  NativeSurveyEngine engine(dutch());
  const NativeSurveyResult result = engine.evaluate(
      survey(R"([{"type":"file","name":"docs","allowMultiple":true}])"),
      json(R"({"docs":[{"name":"plan.pdf","content":"plan.pdf"},{"name":"gone.png","content":"gone.png"}]})"),
      {"plan.pdf", "notes.txt"});
  // A file has to be both referenced in the answer and among the available files: "gone.png" is
  // not available and "notes.txt" is not referenced.
  EXPECT_EQ(result.fileNames, QStringList{"plan.pdf"});
}

// A definition with a "fields" list and no "surveyJson" goes through the same evaluation. "year"
// has no answer but is not required, so the form is still valid.
TEST(SurveyEngineRules, AFlatListOfFieldsIsAFormToo) {
  NativeSurveyEngine engine(dutch());
  const QJsonObject definition{
      {"fields", QJsonDocument::fromJson(R"([{"name":"school","type":"text","isRequired":true},
                                            {"name":"year","type":"dropdown","choices":["1","2"]}])").array()}};
  const NativeSurveyResult result = engine.evaluate(definition, json(R"({"school":"De Linde"})"));
  EXPECT_EQ(names(result), (QStringList{"school", "year"}));
  EXPECT_TRUE(result.valid);
  EXPECT_EQ(result.definition.value("fields").toArray().size(), 2);
}

// --- hostile documents -----------------------------------------------------

TEST(SurveyEngineSafety, ExpressionsThatReachForCodeOrTheSystemAreRefusedByName) {
  // Some of these start out as sound expressions: "{a} = 1; this.x = 2" begins with a valid
  // comparison, and the constructor chain begins at a real answer. Refusing them means judging the
  // expression to its end, not just its first part.
  const std::vector<const char*> hostile = {
      "while(true){}",
      "Qt.quit()",
      "new XMLHttpRequest()",
      "XMLHttpRequest",
      "require('fs')",
      "import('file:///etc/passwd')",
      "eval('1')",
      "{a}.constructor.constructor('return this')()",
      "globalThis",
      "{a} = 1; this.x = 2",
      "(function(){ for(;;){} })()",
  };
  NativeSurveyEngine engine(dutch());
  const QJsonObject answers = json(R"({"a":"1"})");
  for (const char* expression : hostile) {
    SCOPED_TRACE(expression);
    // "a" exists and has an answer, so a refusal cannot come from an unknown name. The elements
    // stand directly under "surveyJson" here, without pages; the engine reads that shape too.
    QJsonArray elements{QJsonObject{{"type", "text"}, {"name", "a"}},
                        QJsonObject{{"type", "text"}, {"name", "b"}, {"visibleIf", expression}}};
    const QJsonObject definition{{"surveyJson", QJsonObject{{"elements", elements}}}};
    try {
      engine.evaluate(definition, answers);
      // Reached when evaluate() returns; without this line a case that does not throw would pass
      // unnoticed.
      ADD_FAILURE() << "evaluated";
    } catch (const FormFailure& failure) {
      EXPECT_EQ(failure.kind(), FormFailure::Kind::unavailable);
      const std::string detail = failure.what();
      // The message quotes the expression in full and, below, names the property and the question
      // that hold it, so the place can be found in a long form.
      EXPECT_NE(detail.find(std::string("The expression \"") + expression + "\""), std::string::npos) << detail;
      EXPECT_NE(detail.find("visibleIf of \"b\""), std::string::npos) << detail;
    }
  }
  // Nothing was changed: the same engine evaluates a sound form as before.
  const NativeSurveyResult after =
      engine.evaluate(survey(R"([{"type":"text","name":"a","visibleIf":"{a} = '1'"}])"), answers);
  EXPECT_EQ(names(after), QStringList{"a"});
  // The values equal the answers given, so the refused expressions left no trace in the data.
  EXPECT_EQ(after.values, answers);
}

// Mistakes in a document raise a FormFailure instead of counting as a false condition or a failed
// validator, which would hide the mistake behind a form that merely behaves oddly.
TEST(SurveyEngineSafety, ABrokenPatternOrAnUnclosedExpressionIsAClearError) {
  NativeSurveyEngine engine(dutch());
  // Each reason is a part of the message, so the wording around it may change. In "{a} = = 1" the
  // second sign stands where the right-hand value should start.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"([{"type":"text","name":"a","validators":[{"type":"regex","regex":"(["}]}])", "no valid pattern"},
      {R"([{"type":"text","name":"a","visibleIf":"{a} = 'open"}])", "not closed"},
      {R"([{"type":"text","name":"a","visibleIf":"{a"}])", "not closed"},
      {R"([{"type":"text","name":"a","visibleIf":"({a} = 1"}])", "')' expected"},
      {R"([{"type":"text","name":"a","visibleIf":"{a} = = 1"}])", "stands where a value belongs"},
  };
  for (const auto& [elements, reason] : cases) {
    SCOPED_TRACE(elements);
    try {
      engine.evaluate(survey(elements), json(R"({"a":"x"})"));
      ADD_FAILURE() << "evaluated";
    } catch (const FormFailure& failure) {
      EXPECT_NE(std::string(failure.what()).find(reason), std::string::npos) << failure.what();
    }
  }
}

TEST(SurveyEngineSafety, TheScriptEngineOffersNoApplicationObjectsModulesOrCodeFromText) {
  NativeSurveyEngine::Options options = dutch();
  // This runtime reports what it finds through the prompt. typeof gives "undefined" for an
  // undeclared name instead of throwing, so the names can be listed without a catch. The three
  // tries cover the ways to make code from text: eval, Function, and the constructor reached
  // through an ordinary function.
  options.runtimeScript = QStringLiteral(R"(
    globalThis.NativeSurvey = { evaluate: function () {
      var seen = [typeof Qt, typeof XMLHttpRequest, typeof require, typeof print, typeof console,
                  typeof importScripts, typeof fetch];
      var code = [];
      try { eval("1"); code.push("eval ran"); } catch (e) { code.push("no eval"); }
      try { Function("return 1")(); code.push("Function ran"); } catch (e) { code.push("no Function"); }
      try { (function () {}).constructor("return 1")(); code.push("constructor ran"); } catch (e) { code.push("no constructor"); }
      var timer = setTimeout(function () { code.push("timer ran"); }, 0);
      return JSON.stringify({ supported: true, prompt: seen.join(",") + "|" + code.join(",") + "|" + timer });
    } };)");
  NativeSurveyEngine engine(options);
  // The last part is what setTimeout returned: it can be called and gives 0, and its callback has
  // not run by the time the reply is built.
  EXPECT_EQ(engine.evaluate({}, {}).prompt.toStdString(),
            "undefined,undefined,undefined,undefined,undefined,undefined,undefined|"
            "no eval,no Function,no constructor|0");
}

TEST(SurveyEngineSafety, ARunawayEvaluationIsStoppedAndTheEngineStaysUsable) {
  NativeSurveyEngine::Options options = dutch();
  // Short enough to keep the test quick; the same number has to appear in the failure message
  // below.
  options.timeLimit = std::chrono::milliseconds(200);
  // It loops just when the answers ask for it, so one engine can show both the stop and a normal
  // evaluation afterwards.
  options.runtimeScript = QStringLiteral(R"(
    globalThis.NativeSurvey = { evaluate: function (text) {
      if (JSON.parse(text).data.loop) { while (true) {} }
      return JSON.stringify({ supported: true, valid: true });
    } };)");
  NativeSurveyEngine engine(options);
  try {
    engine.evaluate({}, json(R"({"loop":true})"));
    ADD_FAILURE() << "a runaway evaluation returned";
  } catch (const FormFailure& failure) {
    EXPECT_EQ(failure.kind(), FormFailure::Kind::unavailable);
    EXPECT_NE(std::string(failure.what()).find("stopped after 200 ms"), std::string::npos) << failure.what();
  }
  // The stop must not carry over: if the script engine remained interrupted, this harmless call
  // would fail too.
  EXPECT_TRUE(engine.evaluate({}, json(R"({"loop":false})")).valid);
}

// The script engine's pattern matcher gives up on runaway backtracking (and
// the watchdog would stop it otherwise): the answer counts as not matching.
TEST(SurveyEngineSafety, APatternThatBacktracksForeverEndsAsNoMatch) {
  NativeSurveyEngine::Options options = dutch();
  // Leaves the matcher time to give up by itself. If the time limit struck first, evaluate() would
  // throw and the test would fail instead of seeing an unmatched answer.
  options.timeLimit = std::chrono::milliseconds(2000);
  NativeSurveyEngine engine(options);
  const QJsonObject definition =
      survey(R"([{"type":"text","name":"a","validators":[{"type":"regex","regex":"^(a+)+$"}]}])");
  // A run of n letters can be divided over the nested groups in 2^(n-1) ways. For 40 letters that
  // is 2^39, about 550 billion, and the final "!" makes each of them fail.
  const NativeSurveyResult result = engine.evaluate(definition, QJsonObject{{"a", QString(40, QLatin1Char('a')) + "!"}});
  EXPECT_FALSE(result.valid);
  ASSERT_EQ(result.fields.size(), 1);
  EXPECT_EQ(result.fields[0].errors, QStringList{"Het antwoord heeft niet de juiste vorm."});
  // The same pattern accepts a plain answer, so the rejection above came from the text and not
  // from the pattern.
  EXPECT_TRUE(engine.evaluate(definition, json(R"({"a":"aaa"})")).valid);
}

// The time limit also covers loading: the runtime script runs in the constructor, which throws, so
// no half-loaded engine comes into being.
TEST(SurveyEngineSafety, ARuntimeThatNeverFinishesLoadingFailsTheEngine) {
  NativeSurveyEngine::Options options = dutch();
  options.timeLimit = std::chrono::milliseconds(100);
  options.runtimeScript = QStringLiteral("for (;;) {}");
  try {
    NativeSurveyEngine engine(options);
    ADD_FAILURE() << "loaded";
  } catch (const FormFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("stopped"), std::string::npos);
  }
}

// --- the engine and its runtime --------------------------------------------

NativeSurveyEngine::Options replying(const QString& reply) {
  NativeSurveyEngine::Options options = dutch();
  // The reply is put into the script as it stands, so it must be a JavaScript expression: a fixed
  // JSON reply needs its own quotes inside the string. It may use t, the input text that the
  // engine passes in.
  options.runtimeScript = QStringLiteral("globalThis.NativeSurvey = { evaluate: function (t) { return %1; } };")
                              .arg(reply);
  return options;
}

TEST(SurveyEngineContract, TheInputHoldsTheEightKeysWithTheirDefaults) {
  // This runtime returns its input as the prompt, which lets the test read exactly what the engine
  // sent.
  NativeSurveyEngine engine(replying("JSON.stringify({ supported: true, prompt: t })"));
  const QJsonObject sent = json(engine.evaluate(json(R"({"id":"x"})"), json(R"({"a":1})")).prompt.toUtf8());
  // Whole objects are compared, so an extra key fails as well as a missing one. The definition's
  // "id" is not passed on, and the mode without "nativeSurveyMode" is "template".
  EXPECT_EQ(sent, json(R"({"surveyJson":{},"fields":[],"data":{"a":1},"mode":"template","availableFiles":[],
                           "schoolChoices":{},"knownSchoolChoiceValues":[],"language":"nl"})"));

  const QJsonObject withMode = json(engine
                                        .evaluate(json(R"({"nativeSurveyMode":"quiz","fields":[{"name":"a"}, 3]})"),
                                                  {}, {"a.pdf"}, QStringLiteral("de"))
                                        .prompt.toUtf8());
  EXPECT_EQ(withMode.value("mode").toString(), "quiz");
  // The 3 empties the whole list; the sound entry beside it is dropped too.
  EXPECT_EQ(withMode.value("fields").toArray().size(), 0);  // not a list of objects
  EXPECT_EQ(withMode.value("availableFiles").toArray().at(0).toString(), "a.pdf");
  EXPECT_EQ(withMode.value("language").toString(), "de");
}

TEST(SurveyEngineContract, TheStoredLanguageGivesOnlyItsLanguageCode) {
  // A region after "_" or "-" is cut off: "en_GB" gives "en" and "pt-BR" gives "pt". A code that
  // is not known, an empty one and none at all end at "nl".
  for (const auto& [stored, expected] : std::vector<std::pair<std::optional<QString>, QString>>{
           {std::nullopt, "nl"}, {QString("en_GB"), "en"}, {QString("pt-BR"), "pt"}, {QString("fr"), "fr"},
           {QString("zz"), "nl"}, {QString(""), "nl"}}) {
    NativeSurveyEngine::Options options = replying("JSON.stringify({ supported: true, prompt: t })");
    // The capture makes its own copy under the same name, because a structured binding cannot be
    // captured directly before C++20.
    options.storedLanguage = [stored = stored] { return stored; };
    NativeSurveyEngine engine(options);
    EXPECT_EQ(json(engine.evaluate({}, {}).prompt.toUtf8()).value("language").toString(), expected)
        << stored.value_or("none").toStdString();
  }
}

// "supported" alone is enough for a usable reply. A missing "valid" reads as false, so a form
// never counts as valid unless the runtime says so.
TEST(SurveyEngineContract, RepliesAreReadWithTheirDefaults) {
  NativeSurveyEngine bare(replying(R"('{"supported": true}')"));
  const NativeSurveyResult result = bare.evaluate(json(R"({"id":"x","nativeSurveyMode":"n8n","surveyJson":{"a":1}})"), {});
  EXPECT_EQ(result.prompt, "");
  EXPECT_TRUE(result.fileNames.isEmpty());
  EXPECT_FALSE(result.valid);
  EXPECT_TRUE(result.fields.isEmpty());
  EXPECT_TRUE(result.values.isEmpty());
  EXPECT_TRUE(result.submission.isEmpty());
  // The returned definition keeps just the survey and the fields: "id" and "nativeSurveyMode" are
  // gone, and a missing "fields" becomes an empty list.
  EXPECT_EQ(result.definition, json(R"({"surveyJson":{"a":1},"fields":[]})"));

  // One entry that is no object empties the field list, but the reply as a whole is still
  // accepted.
  NativeSurveyEngine oneBad(replying(R"('{"supported": true, "fields": [{"name": "a"}, 7]}')"));
  EXPECT_TRUE(oneBad.evaluate({}, {}).fields.isEmpty());
}

TEST(SurveyEngineContract, UnusableRepliesFail) {
  struct Case {
    const char* reply;
    // Tells which exception is expected: true for a reply that cannot be read as JSON, false for
    // one that can be read but not used, or for a script that gives no text at all.
    bool parserError;
  };
  // "supported" has to be the boolean true; the text "true" and a missing key are both refused. An
  // array parses but is no object, so it is a FormFailure, while a bare string or number counts as
  // not JSON, just like the text that breaks off.
  for (const Case& c : std::vector<Case>{{R"('{"supported": false}')", false},
                                         {R"('{"valid": true}')", false},
                                         {R"('{"supported": "true"}')", false},
                                         {R"('[1, 2]')", false},
                                         {R"(undefined)", false},
                                         {R"((function () { throw new Error("broken"); })())", false},
                                         {R"('"just text"')", true},
                                         {R"('42')", true},
                                         {R"('{"supported": tru')", true}}) {
    SCOPED_TRACE(c.reply);
    NativeSurveyEngine engine(replying(QString::fromUtf8(c.reply)));
    try {
      engine.evaluate({}, {});
      ADD_FAILURE() << "accepted";
    } catch (const FormFailure& failure) {
      // The FormFailure handler has to come first: handlers are tried in order, and a base class
      // handler placed before it would take both kinds.
      EXPECT_FALSE(c.parserError) << failure.what();
      EXPECT_EQ(failure.kind(), FormFailure::Kind::unavailable);
    } catch (const std::runtime_error& error) {
      EXPECT_TRUE(c.parserError) << error.what();
      EXPECT_NE(std::string(error.what()).find("not JSON"), std::string::npos);
    }
  }
}

TEST(SurveyEngineContract, AnInputOverTheLimitFailsBeforeTheRuntimeRuns) {
  // The runtime counts its own calls in a global that lives as long as the engine, and returns the
  // count as the prompt.
  NativeSurveyEngine engine(replying(
      "(globalThis.calls = (globalThis.calls || 0) + 1, JSON.stringify({ supported: true, prompt: String(calls) }))"));
  // Each letter takes one byte in UTF-8, so the input is over 1,500,000 bytes once the keys around
  // it are added.
  const QString big(1'500'000, QLatin1Char('x'));
  try {
    engine.evaluate({}, QJsonObject{{"essay", big}});
    ADD_FAILURE() << "accepted";
  } catch (const FormFailure& failure) {
    EXPECT_EQ(failure.kind(), FormFailure::Kind::tooLarge);
    // Compares the characters; EXPECT_EQ on C strings would compare their addresses.
    EXPECT_STREQ(failure.messageKey(), "FILE.TOO_LARGE");
  }
  // The count is 1, not 2: the refused input never reached the runtime, and the engine still works
  // after it.
  EXPECT_EQ(engine.evaluate({}, QJsonObject{{"essay", "short"}}).prompt, "1");
}

TEST(SurveyEngineContract, ARuntimeWithoutTheSurveyObjectFailsTheEngine) {
  // Three ways to end up without the object: it is never set, it is set to undefined, or the
  // script throws before it gets that far. Each one already fails in the constructor.
  for (const char* script : {"var x = 1;", "globalThis.NativeSurvey = undefined;", "throw new Error('no');"}) {
    NativeSurveyEngine::Options options = dutch();
    options.runtimeScript = QString::fromUtf8(script);
    // The braces matter: with parentheses the statement would declare a new variable called
    // options instead of building an engine from the existing one.
    EXPECT_THROW(NativeSurveyEngine{options}, FormFailure) << script;
  }
}

// A wrong type is treated like a missing key: the default is used and nothing is converted or
// thrown. In a list, one wrong entry usually costs the whole list, so a caller never sees it half
// filled.
TEST(SurveyEngineFields, FieldObjectsTakeDefaultsForMissingOrMistypedKeys) {
  const NativeTemplateField bare = NativeTemplateField::fromJson(json(R"({"name":"a"})"));
  // The title falls back to the name, so a field without a title still has something to show.
  EXPECT_EQ(bare.title, "a");
  EXPECT_EQ(bare.type, "text");
  EXPECT_EQ(bare.inputType, "text");
  EXPECT_TRUE(bare.multiple);
  EXPECT_EQ(bare.maximum, 100);
  EXPECT_EQ(bare.step, 1);
  EXPECT_EQ(bare.maxRows, 50);

  EXPECT_EQ(NativeTemplateField::fromJson(json(R"({"maxRows":80})")).maxRows, 50);
  EXPECT_EQ(NativeTemplateField::fromJson(json(R"({"maxRows":10})")).maxRows, 10);
  // 80 is capped at 50 and 10 is kept, but 10.5 is no whole number and gives the default, not a
  // rounded 10.
  EXPECT_EQ(NativeTemplateField::fromJson(json(R"({"maxRows":10.5})")).maxRows, 50);
  // The text "3" is not turned into a number, so minimum stays at its default of 0.
  EXPECT_EQ(NativeTemplateField::fromJson(json(R"({"minimum":"3","choices":["a",1]})")).minimum, 0);
  // The number 1 drops the sound "a" as well. Numeric choices from a survey do work, because the
  // runtime has already made them text.
  EXPECT_TRUE(NativeTemplateField::fromJson(json(R"({"choices":["a",1]})")).choices.isEmpty());
  const NativeTemplateField labels = NativeTemplateField::fromJson(
      json(R"({"choiceLabels":[{"value":"a","title":"One"},{"value":"a","title":"Two"},{"title":"lost"}]})"));
  // For a repeated value the last label wins, and the entry without a value is skipped without
  // harming the others.
  EXPECT_EQ(labels.choiceLabels.value("a"), "Two");
  EXPECT_EQ(labels.choiceLabels.size(), 1);
  EXPECT_TRUE(NativeTemplateField::fromJson(json(R"({"choiceLabels":[{"value":"a","title":3}]})"))
                  .choiceLabels.isEmpty());
  const NativeTemplateField nested =
      NativeTemplateField::fromJson(json(R"({"rowFields":[[{"name":"x"}],[]],"fields":[{"name":"y","type":"date"}]})"));
  ASSERT_EQ(nested.rowFields.size(), 2);
  // The rows are lists within a list; the empty second row is kept, so the positions still match
  // those of the answers.
  EXPECT_EQ(nested.rowFields[0][0].name, "x");
  EXPECT_EQ(nested.fields[0].type, "date");
  // A row that is no list empties all the rows, the sound first one included.
  EXPECT_TRUE(NativeTemplateField::fromJson(json(R"({"rowFields":[[{"name":"x"}], 3]})")).rowFields.isEmpty());
}

}  // namespace
}  // namespace corvane::forms
