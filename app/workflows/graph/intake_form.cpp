/*
 * Edits the questions of a survey held as one JSON object. Reads and changes of a single question
 * go through question(), which checks the shape of pages and elements on each call, so a malformed
 * form reads as empty. Adding, moving and removing instead copy the list with elements(), change
 * the copy and write it back with setElements(). Only the first page's list is edited, but the
 * search for a free name looks through all pages.
 */
#include "workflows/graph/intake_form.h"

#include <utility>

#include "workflows/graph/workflow_graph.h"

namespace corvane::workflows {

using core::JSONObject;
using core::JSONValue;

namespace {

constexpr std::string_view kNamePrefix = "vraag";

JSONValue newPage(bool named) {
  JSONValue page = JSONValue::object();
  if (named) {
    page["name"] = "page1";
    page["elements"] = JSONValue::array();
  }
  return page;
}

// One entry of another kind disqualifies the whole array. An empty array passes, so callers that
// take front() must test for empty themselves.
bool isArrayOfObjects(const JSONValue* value) {
  if (value == nullptr || !value->isArray()) return false;
  for (const JSONValue& entry : *value->arrayValue())
    if (!entry.isObject()) return false;
  return true;
}

// The entry of a localized text object in `language`, else its "default".
const std::string* localizedEntry(const JSONValue& object, std::string_view language) {
  // An entry that is there but holds no text counts as missing: {"nl": 5, "default": "Naam"} read
  // in "nl" gives "Naam".
  if (const JSONValue* own = object.member(language); own != nullptr && own->isString()) return own->stringValue();
  if (const JSONValue* fallback = object.member("default"); fallback != nullptr && fallback->isString())
    return fallback->stringValue();
  return nullptr;
}

std::string readText(const JSONValue* value, std::string_view language) {
  if (value == nullptr) return {};
  if (value->isString()) return *value->stringValue();
  if (value->isObject()) {
    const std::string* entry = localizedEntry(*value, language);
    return entry != nullptr ? *entry : std::string();
  }
  return {};
}

// Sets a text where `slot` stands: in the language's entry (or "default")
// of a localized object, else as a plain text.
void writeText(JSONValue& slot, std::string_view value, std::string_view language) {
  if (JSONValue::Object* object = slot.mutableObject()) {
    // No language key is ever added: writing in "nl" to {"en": "Name"} sets "default" and leaves
    // "en" alone.
    if (object->contains(language)) object->set(std::string(language), std::string(value));
    else object->set("default", std::string(value));
    return;
  }
  slot = JSONValue(std::string(value));
}

// Gathers names at every depth, nested elements and templates included. Page names count too, so a
// new question cannot take the name of a page.
void collectNames(const JSONValue& value, std::set<std::string>& names) {
  if (const auto* array = value.arrayValue()) {
    for (const JSONValue& entry : *array) collectNames(entry, names);
    return;
  }
  if (!value.isObject()) return;
  if (const JSONValue* name = value.member("name"); name != nullptr && name->isString()) names.insert(*name->stringValue());
  for (const char* key : {"pages", "elements", "templateElements"})
    if (const JSONValue* nested = value.member(key)) collectNames(*nested, names);
}

}  // namespace

IntakeForm::IntakeForm(std::optional<JSONObject> form, std::string language) : language_(std::move(language)) {
  survey_ = form.value_or(JSONObject{});
  const JSONValue* pages = survey_.find("pages");
  if (!isArrayOfObjects(pages) || pages->arrayValue()->empty())
    survey_.set("pages", JSONValue::array({newPage(true)}));
}

// Gives a copy; a change to it reaches the form only through setElements().
JSONValue::Array IntakeForm::elements() const {
  const JSONValue* pages = survey_.find("pages");
  if (!isArrayOfObjects(pages) || pages->arrayValue()->empty()) return {};
  const JSONValue* list = pages->arrayValue()->front().member("elements");
  if (!isArrayOfObjects(list)) return {};
  return *list->arrayValue();
}

void IntakeForm::setElements(JSONValue::Array list) {
  JSONValue::Array pages;
  // The constructor leaves a usable page behind, but applyJson() can bring in a survey without
  // one, so the page may have to be made here.
  if (const JSONValue* stored = survey_.find("pages"); isArrayOfObjects(stored)) pages = *stored->arrayValue();
  else pages.push_back(newPage(false));
  if (pages.empty()) pages.push_back(JSONValue::object({{"name", "page1"}}));
  // Replaces this one key, so the page's other keys and the further pages stay.
  pages.front()["elements"] = JSONValue(std::move(list));
  survey_.set("pages", JSONValue(std::move(pages)));
}

const JSONValue* IntakeForm::question(std::size_t at) const {
  const JSONValue* pages = survey_.find("pages");
  if (!isArrayOfObjects(pages) || pages->arrayValue()->empty()) return nullptr;
  const JSONValue* list = pages->arrayValue()->front().member("elements");
  if (!isArrayOfObjects(list) || at >= list->arrayValue()->size()) return nullptr;
  return &(*list->arrayValue())[at];
}

JSONValue* IntakeForm::question(std::size_t at) {
  // The const overload has checked every level, so the chain below may dereference without tests.
  // The pointer given back points into survey_ and must not be kept across setElements() or
  // applyJson().
  if (std::as_const(*this).question(at) == nullptr) return nullptr;
  JSONValue* list = survey_.find("pages")->mutableArray()->front().mutableObject()->find("elements");
  return &(*list->mutableArray())[at];
}

std::string IntakeForm::text(std::size_t at, std::string_view key) const {
  const JSONValue* q = question(at);
  return q == nullptr ? std::string() : readText(q->member(key), language_);
}

void IntakeForm::setText(std::string_view value, std::size_t at, std::string_view key) {
  JSONValue* q = question(at);
  if (q == nullptr) return;
  // Indexing makes the key when the question lacks it; the text is then stored plain.
  writeText((*q)[key], value, language_);
}

bool IntakeForm::isRequired(std::size_t at) const {
  const JSONValue* q = question(at);
  return q != nullptr && q->flag("isRequired").value_or(false);
}

void IntakeForm::setRequired(bool on, std::size_t at) {
  if (JSONValue* q = question(at)) (*q)["isRequired"] = on;
}

bool IntakeForm::showsChoices(std::size_t at) const {
  const std::string type = text(at, "type");
  return type == "radiogroup" || type == "checkbox" || type == "dropdown";
}

std::string IntakeForm::choiceLabel(const JSONValue& choice) const {
  if (choice.isString()) return *choice.stringValue();
  if (!choice.isObject()) return {};
  const JSONValue* text = choice.member("text");
  if (text != nullptr && text->isObject()) {
    // A localized text without a usable entry gives an empty label; the choice's value is not
    // tried then.
    const std::string* entry = localizedEntry(*text, language_);
    return entry != nullptr ? *entry : std::string();
  }
  if (text != nullptr && text->isString()) return *text->stringValue();
  const JSONValue* value = choice.member("value");
  if (value == nullptr) return {};
  if (value->isString()) return *value->stringValue();
  // A value that is not text shows as its JSON, so {"value": 3} reads "3".
  return value->jsonString();
}

std::string IntakeForm::choicesText(std::size_t at) const {
  const JSONValue* q = question(at);
  const JSONValue* choices = q != nullptr ? q->member("choices") : nullptr;
  if (choices == nullptr || !choices->isArray()) return {};
  std::string out;
  const JSONValue::Array& list = *choices->arrayValue();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ", ";
    out += choiceLabel(list[i]);
  }
  return out;
}

JSONValue::Array IntakeForm::choices(std::size_t at) const {
  const JSONValue* q = question(at);
  const JSONValue* stored = q != nullptr ? q->member("choices") : nullptr;
  return stored != nullptr && stored->isArray() ? *stored->arrayValue() : JSONValue::Array{};
}

void IntakeForm::setChoices(std::string_view text, std::size_t at) { setChoices(text, at, choices(at)); }

// Each piece is matched with the entry of `before` at the same position. With ["Ja", "Nee"]
// before, the text "Ja, Misschien" keeps "Ja" as stored and turns the second into {"value": "Nee",
// "text": "Misschien"}, so answers stored under "Nee" still fit. Old entries past the last piece
// fall away.
void IntakeForm::setChoices(std::string_view text, std::size_t at, const JSONValue::Array& before) {
  JSONValue* q = question(at);
  if (q == nullptr) return;
  std::vector<std::string> pieces;
  std::size_t from = 0;
  // After a trailing comma `from` equals the size, where substr() is still valid and gives an
  // empty piece. Blank pieces are dropped, so "a, ,b," gives "a" and "b".
  while (from <= text.size()) {
    const std::size_t comma = text.find(',', from);
    const std::string_view piece = text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
    if (std::string trimmed = graph::trimmedHorizontalSpace(piece); !trimmed.empty()) pieces.push_back(std::move(trimmed));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  const JSONValue::Array& old = before;
  JSONValue::Array next;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string& piece = pieces[i];
    // More pieces than old entries: the extra ones are new choices, stored as plain strings.
    if (i >= old.size()) {
      next.emplace_back(piece);
      continue;
    }
    const JSONValue& entry = old[i];
    if (choiceLabel(entry) == piece) {
      // The label did not change, so the entry goes back whole, with any keys this class does not
      // know.
      next.push_back(entry);
    } else if (entry.isString()) {
      // A plain string was both value and label; the old string stays as the value and only the
      // label is new.
      next.push_back(JSONValue::object({{"value", entry}, {"text", piece}}));
    } else if (entry.isObject()) {
      // Only the text changes, and in a localized text only one entry of it; the value and the
      // other keys stay.
      JSONValue changed = entry;
      writeText(changed["text"], piece, language_);
      next.push_back(std::move(changed));
    } else {
      next.emplace_back(piece);
    }
  }
  (*q)["choices"] = JSONValue(std::move(next));
}

std::string_view IntakeForm::typeLabelKey(std::string_view type) {
  if (type == "text") return "NATIVE.ASSISTANTS.INTAKE_TYPE_TEXT";
  if (type == "comment") return "NATIVE.ASSISTANTS.INTAKE_TYPE_COMMENT";
  if (type == "radiogroup") return "NATIVE.ASSISTANTS.INTAKE_TYPE_RADIOGROUP";
  if (type == "checkbox") return "NATIVE.ASSISTANTS.INTAKE_TYPE_CHECKBOX";
  if (type == "dropdown") return "NATIVE.ASSISTANTS.INTAKE_TYPE_DROPDOWN";
  if (type == "boolean") return "SHARED.WORKFLOW.TRIAGE_TYPE_BOOLEAN";
  return {};
}

std::set<std::string> IntakeForm::takenNames() const {
  std::set<std::string> names;
  collectNames(JSONValue(survey_), names);
  return names;
}

std::string IntakeForm::uniqueName() const {
  const std::set<std::string> taken = takenNames();
  // Counting starts after the number of questions: with two questions "vraag3" is tried first,
  // then "vraag4" if that is taken, for instance on another page.
  std::size_t number = count() + 1;
  while (taken.contains(std::string(kNamePrefix) + std::to_string(number))) ++number;
  return std::string(kNamePrefix) + std::to_string(number);
}

void IntakeForm::addQuestion() {
  JSONValue::Array list = elements();
  list.push_back(JSONValue::object({{"type", "text"}, {"name", uniqueName()}, {"title", ""}, {"isRequired", false}}));
  setElements(std::move(list));
}

void IntakeForm::move(std::size_t at, int by) {
  JSONValue::Array list = elements();
  // Signed arithmetic lets a move up from position 0 give -1, which the check below refuses;
  // unsigned it would wrap to a huge position.
  const long long target = static_cast<long long>(at) + by;
  if (at >= list.size() || target < 0 || target >= static_cast<long long>(list.size())) return;
  // The two questions change places; with a larger `by`, those between them do not shift.
  std::swap(list[at], list[static_cast<std::size_t>(target)]);
  setElements(std::move(list));
}

void IntakeForm::remove(std::size_t at) {
  JSONValue::Array list = elements();
  if (at >= list.size()) return;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
  setElements(std::move(list));
}

std::string IntakeForm::jsonText() const {
  try {
    return JSONValue(survey_).jsonString(true);
  } catch (const std::exception&) {
    // A survey that cannot be written as JSON shows as an empty object, so the caller gets no
    // exception.
    return "{}";
  }
}

std::optional<std::string> IntakeForm::applyJson(std::string_view text) {
  try {
    // Parsed into a value of its own, so a failure leaves survey_ untouched.
    JSONValue parsed = JSONValue::parse(text);
    if (!parsed.isObject()) return std::string("the text holds no JSON object at its top level");
    // No first page is added here as the constructor does; such a survey reads as having no
    // questions until setElements() makes the page.
    survey_ = std::move(*parsed.mutableObject());
    return std::nullopt;
  } catch (const core::JSONError& e) {
    return std::string(e.what());
  }
}

}  // namespace corvane::workflows
