/*
 * Checks an edit of a document template against the stored record, builds the record to save, and
 * derives file locations and changed template lists. makeTemplateRecord leads the way: it tests
 * the simple members, then the audience, copies the stored record and lays the edit over it, and
 * finally brings the survey in line with the fields. Field lists are checked by
 * validateTemplateFields and validField, which call each other for the columns of an array field.
 * The functions return new values and leave their arguments unchanged, so a refused edit has no
 * effect on the stored record.
 */
#include "admin/values/template_records.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <regex>
#include <set>

#include "admin/values/admin_text.h"
#include "admin/values/json_fields.h"
#include "admin/values/template_survey.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

constexpr int kMaxDepth = 5;
constexpr std::size_t kMaxFields = 100;
constexpr std::size_t kMaxRecordBytes = 900'000;

bool isObjectList(const JSONValue* value) {
  if (!value || !value->isArray()) return false;
  for (const auto& item : *value->arrayValue())
    if (!item.isObject()) return false;
  return true;
}

std::size_t length(std::string_view text) { return graphemeCount(text); }

// Blank text fails, but the length is taken untrimmed, so surrounding white space counts towards
// the limit.
bool filledText(const std::string& text, std::size_t max) {
  return !trimmedWhitespace(text).empty() && length(text) <= max;
}

// These two types are fixed once stored; the others may be exchanged for one another.
bool structural(std::string_view type) { return type == "array" || type == "image"; }

bool validField(const JSONValue& field, const JSONValue& counterpart, int depth) {
  const auto title = field.string("title");
  if (!title || !filledText(*title, 200)) return false;
  const auto type = field.string("type");
  if (!type || !oneOf(*type, {"text", "comment", "date", "boolean", "dropdown", "image", "array"})) return false;
  const std::string old = counterpart.string("type").value_or("text");
  // A stored "text" may become "date" but not "image", and a stored "array" must stay "array". A
  // stored field without a type counts as "text".
  if (structural(old) ? *type != old : structural(*type)) return false;
  if (*type == "dropdown") {
    const auto* choices = field.member("choices");
    if (!choices || !choices->isArray() || choices->arrayValue()->empty() || choices->arrayValue()->size() > 100)
      return false;
    for (const auto& choice : *choices->arrayValue())
      if (!choice.isString() || !filledText(*choice.stringValue(), 500)) return false;
  }
  if (*type == "array") {
    const auto* columns = field.member("fields");
    const auto* oldColumns = counterpart.member("fields");
    // Columns follow the same rules one level deeper. A missing column list counts as empty, so it
    // passes only if the stored one has no columns either.
    return validateTemplateFields(columns ? *columns : JSONValue::array(),
                                  oldColumns && oldColumns->isArray() ? *oldColumns : JSONValue::array(), depth + 1);
  }
  return true;
}

std::string cleanedFileName(const std::string& name) {
  std::string out;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // Works byte by byte: the bytes of multi-byte UTF-8 characters are 0x80 or higher and pass
    // unchanged. "a:b?.docx" becomes "a_b_.docx".
    out += (u < 0x20 || oneOf(std::string_view(&c, 1), {"<", ">", ":", "\"", "/", "\\", "|", "?", "*"})) ? '_' : c;
  }
  return out;
}

std::optional<std::string> nfkc(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) return std::nullopt;
  const auto source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  const icu::UnicodeString normal = normalizer->normalize(source, status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out;
  normal.toUTF8String(out);
  return out;
}

std::optional<std::string> idText(const JSONValue& record) { return record.string("id"); }

}  // namespace

bool validateTemplateFields(const JSONValue& edited, const JSONValue& stored, int depth) {
  if (!edited.isArray()) return false;
  const auto& fields = *edited.arrayValue();
  const auto& old = listOf(&stored);
  // The top level is depth 0, so depth 5 is the last one accepted; the limit also bounds the
  // recursion.
  if (depth > kMaxDepth || fields.size() > kMaxFields || fields.size() != old.size()) return false;
  std::set<std::string, std::less<>> names;
  for (const auto& field : fields) {
    const auto name = field.string("name");
    if (!name) return false;
    const JSONValue* counterpart = nullptr;
    for (const auto& candidate : old)
      if (candidate.string("name") == name) {
        counterpart = &candidate;
        break;
      }
    // Distinct names that all occur in the stored list, with equal list sizes, make a one-to-one
    // match. Fields can thus be reordered but not added, removed or renamed. A stored list with a
    // repeated name can never be matched.
    if (!counterpart || !names.insert(*name).second) return false;
    if (!validField(field, *counterpart, depth)) return false;
  }
  return true;
}

bool isValidTemplateAudience(const JSONValue* audience, bool allowTargeted) {
  // No audience is valid, but an empty object is not.
  if (!audience) return true;
  if (!audience->isObject() || audience->objectValue()->empty()) return false;
  const auto mode = audience->string("mode");
  if (!mode || !oneOf(*mode, {"school", "people", "departments"})) return false;
  // The school mode needs no list, so a list that happens to be present is not examined.
  if (*mode == "school") return true;
  if (!allowTargeted) return false;
  const bool people = *mode == "people";
  const auto* list = audience->member(people ? "personPaths" : "departments");
  if (!list || !list->isArray() || list->arrayValue()->empty() || list->arrayValue()->size() > 1000) return false;
  // Compiled once and reused. "medewerkers/ab_1" matches; a further slash or an empty id does not.
  static const std::regex personPath("^(medewerkers|leerlingen)/[A-Za-z0-9_-]{1,128}$");
  std::set<std::string, std::less<>> seen;
  for (const auto& entry : *list->arrayValue()) {
    if (!entry.isString()) return false;
    const std::string& text = *entry.stringValue();
    // A repeated entry fails the whole audience instead of being dropped.
    if (!seen.insert(text).second || !filledText(text, 256)) return false;
    if (people && !std::regex_match(text, personPath)) return false;
  }
  return true;
}

std::optional<JSONValue> makeTemplateRecord(const JSONValue& stored, const JSONValue& edit, bool allowTargeted,
                                            std::chrono::system_clock::time_point now) {
  const auto rawName = edit.string("name");
  if (!rawName) return std::nullopt;
  const std::string name = trimmedWhitespace(*rawName);
  // The limits apply to the trimmed name, which is also the one stored.
  if (length(name) < 1 || length(name) > 120) return std::nullopt;
  const auto description = edit.string("description");
  const auto enabled = edit.flag("enabled");
  if (!description || length(*description) > 500 || !enabled) return std::nullopt;
  const auto visualType = edit.string("visualType");
  if (visualType && !oneOf(*visualType, {"brief", "factuur", "vergadernotulen", "toets", "studiewijzer", "antwoordblad",
                                         "rapport", "formulier", "overig"}))
    return std::nullopt;
  const auto* audience = edit.member("audience");
  // An audience that is not an object, such as null, is treated as not given, so the stored
  // audience stays in the record.
  if (audience && !audience->isObject()) audience = nullptr;
  if (!isValidTemplateAudience(audience, allowTargeted)) return std::nullopt;

  // Starting from a copy of the stored record keeps members that the edit does not cover, such as
  // its id.
  JSONValue record = stored.isObject() ? stored : JSONValue::object();
  record["name"] = name;
  record["description"] = *description;
  record["enabled"] = *enabled;
  if (visualType) record["visualType"] = *visualType;
  if (audience) record["audience"] = *audience;

  const auto* storedFields = stored.member("fields");
  const JSONValue oldFields = storedFields && storedFields->isArray() ? *storedFields : JSONValue::array();
  const auto* editedFields = edit.member("fields");
  // An edit without a proper list of objects leaves the stored fields as they are.
  const JSONValue newFields = isObjectList(editedFields) ? *editedFields : oldFields;
  const bool fieldsChanged = !(newFields == oldFields);
  if (fieldsChanged) {
    // Only changed fields are checked, so a template whose stored fields break a rule can still be
    // renamed or switched off.
    if (!validateTemplateFields(newFields, oldFields, 0)) return std::nullopt;
    record["fields"] = newFields;
  }

  const auto* storedSurvey = stored.member("surveyJson");
  const JSONValue oldSurvey = storedSurvey && storedSurvey->isObject() ? *storedSurvey : JSONValue::object();
  const auto* editedSurvey = edit.member("surveyJson");
  JSONValue survey = editedSurvey && editedSurvey->isObject() ? *editedSurvey : oldSurvey;
  // A survey that was itself edited wins and is stored without a merge. The merge runs only when
  // the fields changed and the survey did not.
  if (survey == oldSurvey && fieldsChanged) survey = mergeTemplateSurvey(survey, name, newFields);
  // The title follows the name in every case, also when neither survey nor fields changed.
  survey["title"] = name;
  record["surveyJson"] = std::move(survey);
  record["updatedAt"] = JSONValue(now);

  try {
    // Measured last, on the finished record and in bytes, so accented letters weigh more than one.
    // A record that cannot be written as JSON is refused as well.
    if (jsonSafeCopy(record).jsonString().size() > kMaxRecordBytes) return std::nullopt;
  } catch (const core::JSONError&) {
    return std::nullopt;
  }
  return record;
}

JSONValue jsonSafeCopy(const JSONValue& value) { return value; }

std::optional<TemplateFileLocation> templateFileLocation(std::string_view tenant, std::string_view uploadID,
                                                         std::string_view fileName) {
  static const std::regex safeID("^[A-Za-z0-9_-]{1,128}$");
  if (!std::regex_match(tenant.begin(), tenant.end(), safeID) ||
      !std::regex_match(uploadID.begin(), uploadID.end(), safeID))
    return std::nullopt;
  // Normalizing must come before the cut: NFKC turns a full-width slash into a plain "/", which
  // would otherwise appear in the name after the path had been removed.
  const auto normal = nfkc(fileName);
  if (!normal) return std::nullopt;
  const std::string trimmed = trimmedWhitespace(*normal);
  // Both slash styles count: "map\brief.docx" and "map/brief.docx" both leave "brief.docx". A name
  // that ends in a slash leaves nothing and is refused below.
  const auto cut = trimmed.find_last_of("/\\");
  const std::string last = cut == std::string::npos ? trimmed : trimmed.substr(cut + 1);
  const std::string cleaned = cleanedFileName(last);
  // "." and ".." would act as path steps in the storage path rather than as file names.
  if (cleaned.empty() || cleaned == "." || cleaned == ".." || length(cleaned) > 240) return std::nullopt;
  std::string folder = "tenantDocs/" + std::string(tenant) + "/adminDocs/files/" + std::string(uploadID) + "/";
  std::string path = folder + cleaned;
  return TemplateFileLocation{cleaned, std::move(folder), std::move(path)};
}

JSONValue replacingTemplateByID(const JSONValue& templates, const JSONValue& record) {
  JSONValue out = JSONValue::array();
  const auto id = idText(record);
  // The order of the list is kept, and a record whose id is not in the list is not appended.
  for (const auto& entry : listOf(&templates)) out.push_back(idText(entry) == id ? record : entry);
  return out;
}

JSONValue removingTemplateByID(const JSONValue& templates, std::string_view id) {
  JSONValue out = JSONValue::array();
  for (const auto& entry : listOf(&templates))
    if (const auto own = idText(entry); !own || *own != id) out.push_back(entry);
  return out;
}

std::vector<std::string> templateFileIDs(const JSONValue& templates) {
  std::vector<std::string> ids;
  for (const auto& entry : listOf(&templates)) {
    // The id stands in for a missing or empty fileId. Entries with neither are skipped, so the
    // result can be shorter than the list and its positions need not line up.
    if (auto file = entry.string("fileId"); file && !file->empty())
      ids.push_back(std::move(*file));
    else if (auto id = idText(entry))
      ids.push_back(std::move(*id));
  }
  return ids;
}

}  // namespace corvane::app::admin
