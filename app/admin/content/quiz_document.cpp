/*
 * Edits a quiz held as one JSON document by value: an editing function works on a copy and returns
 * the whole document, so the caller must keep the result. Page edits read the list with pages()
 * and put it back with withPages; edits to a page's question list go through updatePage, and edits
 * inside one question through updateQuestion, which reads with questionAt and writes with
 * replaceQuestion. Positions are plain indexes into the stored arrays, so one taken before a move
 * or removal may name something else afterwards. No state is kept between calls.
 */
#include "admin/content/quiz_document.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "admin/model/admin_tables.h"
#include "corvane/core/uuid.h"

namespace corvane::app::admin::quiz {
namespace {

using core::JSONValue;

// Positions arrive as signed int, so a negative one is refused before the cast to unsigned. With
// size 0 no index passes, which lets callers skip a separate test for an empty list.
bool inRange(int index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }

// Drops the hyphens of a fresh UUID and upper-cases the rest behind the prefix. The cast to
// unsigned char is needed because std::toupper is undefined for negative char values.
std::string hexName(std::string_view prefix) {
  std::string name(prefix);
  for (const char c : core::randomUuid())
    if (c != '-') name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return name;
}

// The array as objects, or empty when it is missing or holds anything else.
std::vector<JSONValue> objects(const JSONValue* value) {
  if (value == nullptr || !value->isArray()) return {};
  std::vector<JSONValue> out;
  for (const auto& element : *value->arrayValue()) {
    // One element that is no object empties the whole result instead of being skipped. Skipping
    // would shift the later elements, and an index into the result would no longer be the index in
    // the stored array.
    if (!element.isObject()) return {};
    out.push_back(element);
  }
  return out;
}

// Replaces only "pages" and keeps the other root entries. A document that is no object cannot hold
// the key, so the starting document takes its place.
JSONValue withPages(const JSONValue& document, std::vector<JSONValue> pages) {
  JSONValue out = document.isObject() ? document : startingDocument();
  out["pages"] = JSONValue(JSONValue::Array(std::move(pages)));
  return out;
}

// Applies `change` to the page's questions when the page exists.
template <class Change>
JSONValue updatePage(const JSONValue& document, int page, Change change) {
  // Works on copies at both levels, so they have to be written back in turn: the question list
  // into the page, then the pages into the document. `change` runs before this function returns,
  // which is why callers may capture locals and out-parameters by reference. It is not called when
  // the page does not exist.
  auto all = pages(document);
  if (!inRange(page, all.size())) return document;
  JSONValue& target = all[static_cast<std::size_t>(page)];
  auto elements = objects(target.member("elements"));
  change(elements);
  target["elements"] = JSONValue(JSONValue::Array(std::move(elements)));
  return withPages(document, std::move(all));
}

// Hands `change` a copy of one question and stores it through replaceQuestion. questionAt answers
// with an empty object for a missing position, so an empty object means there is nothing to edit
// and the document comes back as it was. A `change` that returns early leaves the question's
// content as it was.
template <class Change>
JSONValue updateQuestion(const JSONValue& document, int page, int question, Change change) {
  JSONValue current = questionAt(document, page, question);
  if (current.objectValue()->empty()) return document;
  change(current);
  return replaceQuestion(document, page, question, current);
}

// Keeps the hyphens, unlike hexName; used for the values of new choices.
std::string upperUuid() {
  std::string id = core::randomUuid();
  for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return id;
}

bool isChoiceType(std::string_view type) { return type == "radiogroup" || type == "checkbox" || type == "dropdown"; }

// Returns a copy, so a caller that changes the list must assign it back to "choices". A missing or
// malformed entry reads as an empty list.
JSONValue::Array choicesOf(const JSONValue& question) {
  const auto* choices = question.member("choices");
  return choices && choices->isArray() ? *choices->arrayValue() : JSONValue::Array{};
}

}  // namespace

JSONValue startingDocument() {
  return JSONValue::object(
      {{"titel", ""}, {"beschrijving", ""}, {"type", "quiz"}, {"weging", 0}, {"pages", JSONValue::array()}});
}

JSONValue documentOf(const JSONValue* stored) {
  return stored != nullptr && stored->isObject() ? *stored : startingDocument();
}

// The names are random and not derived from a position, so they need no counter and stay valid
// when pages or questions are moved or removed.
std::string newPageName() { return hexName("page_"); }
std::string newQuestionName() { return hexName("question_"); }

std::vector<JSONValue> pages(const JSONValue& document) { return objects(document.member("pages")); }

std::vector<JSONValue> questions(const JSONValue& document, int page) {
  const auto all = pages(document);
  if (!inRange(page, all.size())) return {};
  return objects(all[static_cast<std::size_t>(page)].member("elements"));
}

// objects() lets only objects through, so the result is an object in either case and callers may
// dereference objectValue() without a null check.
JSONValue questionAt(const JSONValue& document, int page, int question) {
  const auto list = questions(document, page);
  return inRange(question, list.size()) ? list[static_cast<std::size_t>(question)] : JSONValue::object();
}

int questionCount(const JSONValue& document) {
  int count = 0;
  // Takes the size of each "elements" array as stored, without looking at what the entries are;
  // pages without such an array add nothing.
  for (const auto& page : pages(document))
    if (const auto* elements = page.member("elements"); elements && elements->isArray())
      count += static_cast<int>(elements->arrayValue()->size());
  return count;
}

JSONValue withText(const JSONValue& current, const std::string& text, std::string_view language) {
  if (language == "nl") return settingDefaultText(text, current);
  JSONValue map = current;
  // The first translation turns a plain text into a map, and the base text must be carried over or
  // it would be lost. Writing "Yes" in "en" over the plain "Ja" gives {"nl": "Ja", "default":
  // "Ja", "en": "Yes"}. A value that is already a map keeps its other languages.
  if (!current.isObject()) {
    const std::string base = defaultText(&current);
    map = JSONValue::object({{"nl", base}, {"default", base}});
  }
  map[language] = text;
  return map;
}

JSONValue setQuizText(const JSONValue& document, const std::string& key, const std::string& text,
                      std::string_view language) {
  // Only the two translatable root texts are accepted; another key, such as "pages", would be
  // overwritten with a text.
  if (key != "titel" && key != "beschrijving") return document;
  JSONValue out = document.isObject() ? document : startingDocument();
  const JSONValue* current = out.member(key);
  // `current` points into `out`, and out[key] may insert an entry. The right side of an assignment
  // is evaluated first since C++17, so the old text is read before that happens. A missing text is
  // passed on as null.
  out[key] = withText(current ? *current : JSONValue(), text, language);
  return out;
}

JSONValue setPageTitle(const JSONValue& document, int page, const std::string& text, std::string_view language) {
  auto all = pages(document);
  if (!inRange(page, all.size())) return document;
  JSONValue& target = all[static_cast<std::size_t>(page)];
  const JSONValue* current = target.member("title");
  target["title"] = withText(current ? *current : JSONValue(), text, language);
  return withPages(document, std::move(all));
}

JSONValue addPage(const JSONValue& document) {
  auto all = pages(document);
  all.push_back(JSONValue::object({{"name", newPageName()}, {"title", ""}, {"elements", JSONValue::array()}}));
  return withPages(document, std::move(all));
}

JSONValue removePage(const JSONValue& document, int page) {
  auto all = pages(document);
  // The guard is required, as erasing at or beyond the end of a vector is undefined behaviour.
  if (inRange(page, all.size())) all.erase(all.begin() + page);
  return withPages(document, std::move(all));
}

// Exchanges two pages and does not shift those between them: with pages A, B, C, moving page 0 by
// 2 gives C, B, A. With an offset of 1 or -1 this equals moving one place. Both positions are
// checked before the swap, so the first page does not move up nor the last one down.
JSONValue movePage(const JSONValue& document, int page, int offset) {
  auto all = pages(document);
  if (!inRange(page, all.size()) || !inRange(page + offset, all.size())) return document;
  std::swap(all[static_cast<std::size_t>(page)], all[static_cast<std::size_t>(page + offset)]);
  return withPages(document, std::move(all));
}

JSONValue addQuestion(const JSONValue& document, int page, const std::string& type, const std::string& title,
                      const std::string& firstChoice, std::optional<int>* added) {
  // Reset first because the lambda does not run when the page is missing; the caller then sees no
  // position instead of an old one.
  if (added) *added = std::nullopt;
  return updatePage(document, page, [&](std::vector<JSONValue>& elements) {
    JSONValue question = JSONValue::object(
        {{"type", type}, {"name", newQuestionName()}, {"title", title}, {"isRequired", false}});
    // The first choice is stored as a plain string. It becomes an object with a value and a text
    // once setChoiceText writes to it.
    if (isChoiceType(type)) question["choices"] = JSONValue::array({firstChoice});
    elements.push_back(std::move(question));
    // Read after the append, so the last index is the new question's: three questions before give
    // a size of 4 and position 3.
    if (added) *added = static_cast<int>(elements.size()) - 1;
  });
}

JSONValue removeQuestion(const JSONValue& document, int page, int question) {
  return updatePage(document, page, [&](std::vector<JSONValue>& elements) {
    if (inRange(question, elements.size())) elements.erase(elements.begin() + question);
  });
}

JSONValue moveQuestion(const JSONValue& document, int page, int question, int offset, std::optional<int>* moved) {
  // Cleared up front so that a missing page and a refused swap both report no move. The value is
  // set only after the swap is done.
  if (moved) *moved = std::nullopt;
  return updatePage(document, page, [&](std::vector<JSONValue>& elements) {
    if (!inRange(question, elements.size()) || !inRange(question + offset, elements.size())) return;
    std::swap(elements[static_cast<std::size_t>(question)], elements[static_cast<std::size_t>(question + offset)]);
    if (moved) *moved = question + offset;
  });
}

JSONValue replaceQuestion(const JSONValue& document, int page, int question, const JSONValue& replacement) {
  if (!replacement.isObject()) return document;
  // Checks the position here because the lambda indexes without a check. That holds since
  // updatePage reads the same list from the same unchanged document.
  auto list = questions(document, page);
  if (!inRange(question, list.size())) return document;
  return updatePage(document, page, [&](std::vector<JSONValue>& elements) {
    elements[static_cast<std::size_t>(question)] = replacement;
  });
}

JSONValue setQuestionTitle(const JSONValue& document, int page, int question, const std::string& text,
                           std::string_view language) {
  return updateQuestion(document, page, question, [&](JSONValue& q) {
    const JSONValue* current = q.member("title");
    q["title"] = withText(current ? *current : JSONValue(), text, language);
  });
}

JSONValue setQuestionType(const JSONValue& document, int page, int question, const std::string& type) {
  return updateQuestion(document, page, question, [&](JSONValue& q) { q["type"] = type; });
}

// previewVerdict looks answers up by this name, so questions given the same name are judged on the
// same answer.
JSONValue setQuestionName(const JSONValue& document, int page, int question, const std::string& name) {
  return updateQuestion(document, page, question, [&](JSONValue& q) { q["name"] = name; });
}

JSONValue setQuestionRequired(const JSONValue& document, int page, int question, bool required) {
  return updateQuestion(document, page, question, [&](JSONValue& q) { q["isRequired"] = required; });
}

JSONValue addChoice(const JSONValue& document, int page, int question) {
  return updateQuestion(document, page, question, [&](JSONValue& q) {
    auto choices = choicesOf(q);
    // With 200 choices stored the question is left as it is; with 199 one more is still added.
    if (static_cast<int>(choices.size()) >= kMaxChoices) return;
    // The value is generated and apart from the text, so rewording or translating the choice later
    // does not disturb a correct answer that refers to it.
    choices.push_back(JSONValue::object({{"value", upperUuid()}, {"text", ""}}));
    q["choices"] = JSONValue(std::move(choices));
  });
}

JSONValue removeChoice(const JSONValue& document, int page, int question, int choice) {
  return updateQuestion(document, page, question, [&](JSONValue& q) {
    auto choices = choicesOf(q);
    if (!inRange(choice, choices.size())) return;
    choices.erase(choices.begin() + choice);
    q["choices"] = JSONValue(std::move(choices));
  });
}

JSONValue moveChoice(const JSONValue& document, int page, int question, int choice, int offset) {
  return updateQuestion(document, page, question, [&](JSONValue& q) {
    auto choices = choicesOf(q);
    // Both ends are checked before the swap, as in moveQuestion. Correct answers hold values and
    // not positions, so reordering leaves them untouched.
    if (!inRange(choice, choices.size()) || !inRange(choice + offset, choices.size())) return;
    std::swap(choices[static_cast<std::size_t>(choice)], choices[static_cast<std::size_t>(choice + offset)]);
    q["choices"] = JSONValue(std::move(choices));
  });
}

std::string choiceRowText(const JSONValue& choice, std::string_view language) {
  if (const auto* plain = choice.stringValue()) return *plain;
  if (choice.isObject()) return text(choice.member("text"), language);
  return {};
}

JSONValue setChoiceText(const JSONValue& document, int page, int question, int choice, const std::string& text,
                        std::string_view language) {
  return updateQuestion(document, page, question, [&](JSONValue& q) {
    const auto* stored = q.member("choices");
    if (stored == nullptr || !stored->isArray() || !inRange(choice, stored->arrayValue()->size())) return;
    auto choices = *stored->arrayValue();
    JSONValue& target = choices[static_cast<std::size_t>(choice)];
    if (target.isObject()) {
      const JSONValue* current = target.member("text");
      target["text"] = withText(current ? *current : JSONValue(), text, language);
    } else {
      // Copies the string out before `target` is overwritten. It then serves twice, as the lasting
      // value, so that a correct answer naming it still matches, and as the base text the new one
      // is written over.
      const std::string plain = target.stringValue() ? *target.stringValue() : std::string();
      target = JSONValue::object({{"value", plain.empty() ? upperUuid() : plain},
                                  {"text", withText(JSONValue(plain), text, language)}});
    }
    q["choices"] = JSONValue(std::move(choices));
  });
}

JSONValue addCorrectAnswer(const JSONValue& document, int page, int question) {
  return updateQuestion(document, page, question, [&](JSONValue& q) {
    // A question without a type is treated as a text question. An answer already present is
    // overwritten; checkbox gets a list because toggleCorrectChoice and isCorrectChoice work on
    // lists for that type.
    const std::string type = q.string("type").value_or("text");
    if (type == "boolean") q["correctAnswer"] = false;
    else if (type == "rating") q["correctAnswer"] = 1;
    else if (type == "checkbox") q["correctAnswer"] = JSONValue::array();
    else q["correctAnswer"] = "";
  });
}

JSONValue setCorrectAnswer(const JSONValue& document, int page, int question, const JSONValue& answer) {
  return updateQuestion(document, page, question, [&](JSONValue& q) {
    // The key is erased and null is not stored, because previewVerdict checks a question as soon
    // as the key is present.
    if (answer.isNull())
      q.mutableObject()->erase("correctAnswer");
    else
      q["correctAnswer"] = answer;
  });
}

JSONValue toggleCorrectChoice(const JSONValue& document, int page, int question, int choice) {
  return updateQuestion(document, page, question, [&](JSONValue& q) {
    const auto choices = choicesOf(q);
    if (!inRange(choice, choices.size())) return;
    const JSONValue value = choiceValue(choices[static_cast<std::size_t>(choice)]);
    // A question without a type also takes this branch. Pressing the choice that is already
    // correct stores the same value again and does not clear it.
    if (q.string("type") != "checkbox") {
      q["correctAnswer"] = value;
      return;
    }
    // Has to be read before "correctAnswer" is rewritten. With ["A", "B", "A"] stored, pressing
    // the choice of value "A" finds it on and leaves ["B"]; pressing it again finds it off and
    // gives ["B", "A"]. A stored answer that is no list counts as off and is replaced by a new
    // list.
    const bool wasOn = isCorrectChoice(q, choice);
    const auto* current = q.member("correctAnswer");
    JSONValue::Array next;
    if (current && current->isArray())
      for (const auto& chosen : *current->arrayValue())
        if (!jsonValuesEqual(&chosen, &value)) next.push_back(chosen);
    if (!wasOn) next.push_back(value);
    q["correctAnswer"] = JSONValue(std::move(next));
  });
}

bool isCorrectChoice(const JSONValue& question, int choice) {
  const auto choices = choicesOf(question);
  const auto* answer = question.member("correctAnswer");
  if (answer == nullptr || !inRange(choice, choices.size())) return false;
  const JSONValue value = choiceValue(choices[static_cast<std::size_t>(choice)]);
  // A checkbox answer has to be a list containing the value; for other types the whole answer must
  // equal it, so a list left from an earlier type marks no plain value.
  if (question.string("type") == "checkbox") {
    if (!answer->isArray()) return false;
    return std::any_of(answer->arrayValue()->begin(), answer->arrayValue()->end(),
                       [&](const JSONValue& chosen) { return jsonValuesEqual(&chosen, &value); });
  }
  return jsonValuesEqual(answer, &value);
}

bool isManagedQuestionKey(std::string_view key) noexcept {
  return key == "correctAnswer" || key == "name" || key == "title" || key == "type" || key == "choices" ||
         key == "isRequired";
}

JSONValue questionSettings(const JSONValue& question) {
  JSONValue out = JSONValue::object();
  if (!question.isObject()) return out;
  for (const auto& [key, value] : *question.objectValue())
    if (!isManagedQuestionKey(key)) out[key] = value;
  return out;
}

// Builds the question anew: its managed entries first, then the unmanaged ones of `replacement`.
// Over {"type": "rating", "rateMax": 5}, the replacement {"rateMax": 10, "name": "x"} gives
// {"type": "rating", "rateMax": 10}. Settings absent from the replacement are dropped, and one
// that is no object drops them all.
JSONValue withQuestionSettings(const JSONValue& document, int page, int question, const JSONValue& replacement) {
  return updateQuestion(document, page, question, [&](JSONValue& q) {
    JSONValue out = JSONValue::object();
    for (const auto& [key, value] : *q.objectValue())
      if (isManagedQuestionKey(key)) out[key] = value;
    if (replacement.isObject())
      for (const auto& [key, value] : *replacement.objectValue())
        if (!isManagedQuestionKey(key)) out[key] = value;
    q = std::move(out);
  });
}

// The counterpart of withSettings, with the same three keys left out; the two lists must stay in
// step, or an entry would be lost or shown without being saved.
JSONValue settings(const JSONValue& document) {
  JSONValue out = JSONValue::object();
  if (!document.isObject()) return out;
  for (const auto& [key, value] : *document.objectValue())
    if (key != "pages" && key != "titel" && key != "beschrijving") out[key] = value;
  return out;
}

// A root key that is missing stays missing and is not filled from the starting document; pages()
// reads that as no pages.
JSONValue withSettings(const JSONValue& document, const JSONValue& replacement) {
  JSONValue out = JSONValue::object();
  if (document.isObject())
    for (const char* key : {"pages", "titel", "beschrijving"})
      if (const auto* value = document.member(key)) out[key] = *value;
  if (replacement.isObject())
    for (const auto& [key, value] : *replacement.objectValue())
      if (key != "pages" && key != "titel" && key != "beschrijving") out[key] = value;
  return out;
}

}  // namespace corvane::app::admin::quiz
