/*
 * Creates survey definitions from template fields and updates existing ones while keeping their
 * layout. mergeTemplateSurvey is the entry for a whole survey: it syncs the pages one by one and
 * puts new fields on the last page, or builds a fresh survey when there are no usable pages.
 * syncList walks the elements and hands matches to syncSurveyElement, which comes back through
 * syncSurveyElements for the columns of an array field. Elements and fields are tied together by
 * name alone, so a renamed field loses its old element and gets a new one.
 */
#include "admin/values/template_survey.h"

#include <array>
#include <regex>

#include "admin/values/admin_text.h"
#include "admin/values/json_fields.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;
using Names = std::set<std::string, std::less<>>;

// A list that holds only objects; anything else counts as absent.
const JSONValue::Array* objectList(const JSONValue* value) {
  if (!value || !value->isArray()) return nullptr;
  for (const auto& item : *value->arrayValue())
    if (!item.isObject()) return nullptr;
  return value->arrayValue();
}

std::string nameOf(const JSONValue& value) { return value.string("name").value_or(""); }

// A field without a type counts as text throughout this code.
std::string typeOf(const JSONValue& field) { return field.string("type").value_or("text"); }

// Looks at "elements" only. A repeating panel keeps its columns in "templateElements", so it
// counts as a single named element and not as a container.
bool isContainer(const JSONValue& element) {
  const auto* children = element.member("elements");
  return children && children->isArray();
}

// The result follows the order of the elements, not of the fields. Names of matched fields are
// collected in seen, which containers share with their parent.
JSONValue syncList(const JSONValue::Array& elements, const JSONValue::Array& fields, Names& seen) {
  JSONValue out = JSONValue::array();
  for (const auto& element : elements) {
    if (isContainer(element)) {
      JSONValue container = element;
      // The container itself stays even if none of its children survive.
      container["elements"] = syncList(*element.member("elements")->arrayValue(), fields, seen);
      out.push_back(std::move(container));
      continue;
    }
    const auto* name = element.member("name");
    const auto* wanted = name && name->isString() ? name->stringValue() : nullptr;
    const JSONValue* match = nullptr;
    for (const auto& field : fields) {
      const auto* fieldName = field.member("name");
      const auto* has = fieldName && fieldName->isString() ? fieldName->stringValue() : nullptr;
      // Two missing names also count as a match; a name on one side only does not.
      if ((!has && !wanted) || (has && wanted && *has == *wanted)) {
        match = &field;
        break;
      }
    }
    if (match) {
      seen.insert(nameOf(*match));
      out.push_back(syncSurveyElement(*match, &element));
    } else {
      const std::string type = element.string("type").value_or("");
      // These types show or compute something and need no field behind them. Other elements
      // without a field are dropped, which is how a removed field leaves the survey.
      if (type == "html" || type == "expression" || type == "image") out.push_back(element);
    }
  }
  return out;
}

// Gathers names through nested containers, so a field placed inside a panel counts as present.
void leafNames(const JSONValue::Array& elements, Names& names) {
  for (const auto& element : elements) {
    if (isContainer(element))
      leafNames(*element.member("elements")->arrayValue(), names);
    else
      names.insert(nameOf(element));
  }
}

}  // namespace

bool isImageField(const JSONValue& field) {
  if (typeOf(field) == "image") return true;
  // The word must stand alone: "school-logo" matches, but "schoollogo" and "school_logo" do not,
  // because letters and the underscore are word characters. Case is ignored.
  static const std::regex words("\\b(logo|image|afbeelding|foto|photo|beeld|handtekening|signature)\\b",
                                std::regex::icase | std::regex::ECMAScript);
  return std::regex_search(nameOf(field), words);
}

bool isLongTextField(const JSONValue& field) {
  if (typeOf(field) == "comment") return true;
  std::string slug;
  // Blanks, punctuation and letters outside a to z are dropped, so "Korte tekst" is compared as
  // "kortetekst".
  for (const char c : lowerCased(nameOf(field)))
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) slug += c;
  if (slug.empty()) return false;
  static constexpr std::array<std::string_view, 21> kWords{
      "brieftekst", "tekst",        "inleiding",    "notitie",     "samenvatting", "informatie", "afsluiting",
      "kerntekst",  "omschrijving", "beschrijving", "toelichting", "inhoud",       "context",    "achtergrond",
      "conclusie",  "advies",       "opmerking",    "opmerkingen", "motivatie",    "evaluatie",  "verslag"};
  for (const auto word : kWords)
    if (slug.size() >= word.size() && std::string_view(slug).substr(slug.size() - word.size()) == word) return true;
  return false;
}

JSONValue makeSurveyElement(const JSONValue& field) {
  const std::string name = nameOf(field);
  const auto title = field.string("title");
  JSONValue element = JSONValue::object({{"name", name},
                                         {"title", title && !title->empty() ? *title : name},
                                         {"isRequired", field.flag("required").value_or(false)}});
  const std::string type = typeOf(field);
  if (type == "array") {
    element["type"] = "paneldynamic";
    // A new list opens with one row, and the minimum of 0 lets that row be removed again.
    element["panelCount"] = 1;
    element["minPanelCount"] = 0;
    element["panelAddText"] = "Regel toevoegen";
    element["panelRemoveText"] = "Regel verwijderen";
    JSONValue columns = JSONValue::array();
    // Columns are built by the same function, so an array inside an array becomes a nested
    // repeating panel.
    for (const auto& column : listOf(field.member("fields"))) columns.push_back(makeSurveyElement(column));
    element["templateElements"] = std::move(columns);
  } else if (type == "dropdown") {
    element["type"] = "dropdown";
    const auto* choices = field.member("choices");
    element["choices"] = choices && choices->isArray() ? *choices : JSONValue::array();
  } else if (isImageField(field)) {
    element["type"] = "file";
    element["acceptedCategories"] = JSONValue::array({"image"});
    element["acceptedTypes"] = "image/*";
    element["allowMultiple"] = false;
    element["storeDataAsText"] = false;
    element["waitForUpload"] = true;
    element["showPreview"] = true;
    element["allowImagesPreview"] = true;
  } else {
    const bool longText = isLongTextField(field);
    element["type"] = longText ? "comment" : (type == "boolean" ? "boolean" : "text");
    if (type == "date") element["inputType"] = "date";
    if (longText) {
      element["rows"] = 5;
      element["autoGrow"] = true;
    }
  }
  return element;
}

JSONValue makeTemplateSurvey(std::string_view title, const JSONValue& fields) {
  JSONValue elements = JSONValue::array();
  for (const auto& field : listOf(&fields)) elements.push_back(makeSurveyElement(field));
  return JSONValue::object(
      {{"title", std::string(title)},
       {"showQuestionNumbers", "off"},
       {"pages", JSONValue::array({JSONValue::object({{"name", "template"}, {"elements", std::move(elements)}})})}});
}

JSONValue syncSurveyElement(const JSONValue& field, const JSONValue* existing) {
  if (!existing) return makeSurveyElement(field);
  // Starting from a copy keeps settings that are not touched below, such as isRequired or a custom
  // row count.
  JSONValue element = existing->isObject() ? *existing : JSONValue::object();
  auto& members = *element.mutableObject();
  const auto fieldName = field.string("name");
  if (fieldName)
    members.set("name", *fieldName);
  else
    members.erase("name");
  // A title in the field is taken over even when empty; the name steps in only when the field has
  // no title at all.
  if (auto title = field.string("title"))
    members.set("title", *title);
  else if (fieldName)
    members.set("title", *fieldName);
  else
    members.erase("title");
  const std::string type = typeOf(field);
  if (type == "array") {
    members.set("type", "paneldynamic");
    // Adding is switched on here, so new columns appear at the end of the panel while existing
    // ones keep their place and settings.
    members.set("templateElements", syncSurveyElements(JSONValue(listOf(existing->member("templateElements"))),
                                                       JSONValue(listOf(field.member("fields"))), true));
  } else if (type == "image") {
    members.set("type", "file");
  } else if (type == "date") {
    members.set("type", "text");
    members.set("inputType", "date");
  } else if (type == "dropdown") {
    members.set("type", "dropdown");
    const auto* choices = field.member("choices");
    const auto* own = existing->member("choices");
    // The field's choices come first, then those already in the element, then an empty list.
    members.set("choices", choices && choices->isArray() ? *choices
                           : own && own->isArray()       ? *own
                                                         : JSONValue::array());
    members.erase("inputType");
  } else {
    if (type == "text")
      members.set("type", existing->string("type") == std::optional<std::string>("comment") ? "comment" : "text");
    else
      members.set("type", type);
    // Leftovers of a former date or dropdown type are removed, or they would stay behind in the
    // copied element.
    members.erase("inputType");
    members.erase("choices");
  }
  return element;
}

JSONValue syncSurveyElements(const JSONValue& elements, const JSONValue& fields, bool addMissing) {
  // Starts empty on each call, so columns of a panel are not confused with fields of the same name
  // outside it.
  Names seen;
  const auto& fieldList = listOf(&fields);
  JSONValue out = syncList(listOf(&elements), fieldList, seen);
  if (addMissing)
    for (const auto& field : fieldList)
      if (!seen.contains(nameOf(field))) out.push_back(makeSurveyElement(field));
  return out;
}

JSONValue mergeTemplateSurvey(const JSONValue& survey, std::string_view title, const JSONValue& fields) {
  const auto* pages = objectList(survey.member("pages"));
  // Also taken when the page list holds something other than objects; the old survey is then
  // replaced as a whole, including its other members.
  if (!pages || pages->empty()) return makeTemplateSurvey(title, fields);
  // Names are gathered over all pages before the merge, because a field found on the first page
  // must not be added again on the last.
  Names existing;
  for (const auto& page : *pages) {
    const auto* elements = objectList(page.member("elements"));
    if (elements) leafNames(*elements, existing);
  }
  const auto& fieldList = listOf(&fields);
  JSONValue merged = JSONValue::array();
  for (const auto& page : *pages) {
    const auto* elements = objectList(page.member("elements"));
    // Needed by syncList but not read afterwards; the names gathered above decide what is missing.
    Names seen;
    JSONValue changed = page;
    // A page without a usable element list gets an empty one, which the additions below rely on.
    changed["elements"] = syncList(elements ? *elements : kNoElements, fieldList, seen);
    merged.push_back(std::move(changed));
  }
  // Safe to take because the page list is not empty at this point. With the fields a, b and c and
  // pages holding a and b, c ends up after b on the second page.
  auto& last = merged.mutableArray()->back();
  for (const auto& field : fieldList)
    if (!existing.contains(nameOf(field))) last["elements"].push_back(makeSurveyElement(field));
  // Copying the survey first keeps its other top-level settings; only pages and title are
  // replaced.
  JSONValue out = survey;
  out["pages"] = std::move(merged);
  out["title"] = std::string(title);
  return out;
}

}  // namespace corvane::app::admin
