/*
 * Reads and edits the values that list an assistant's attachments: two lists of stored names and a
 * map from stored name to shown name. The readers take a plain JSON value and answer a missing or
 * malformed one with an empty or unchanged result. The editing functions write through writeValue,
 * which also marks the key for the next save. Choosing a preview is separate: it looks only at a
 * backend answer and touches none of these values.
 */
#include "admin/assistants/assistant_attachments.h"

#include <algorithm>
#include <array>
#include <set>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

constexpr std::array<std::string_view, 2> kLists{"bestandsNamen", "afbeeldingNamen"};
constexpr std::array<std::string_view, 9> kImageExtensions{"jpg", "jpeg", "png", "gif", "bmp",
                                                            "webp", "heic", "heif", "svg"};

// Entries that are not texts are skipped one by one, so a mixed list still yields its usable
// names.
std::vector<std::string> texts(const JSONValue& values, std::string_view key) {
  std::vector<std::string> out;
  const JSONValue* list = values.member(key);
  if (list == nullptr || !list->isArray()) return out;
  for (const auto& entry : *list->arrayValue())
    if (entry.stringValue()) out.push_back(*entry.stringValue());
  return out;
}

}  // namespace

std::vector<std::string> attachmentNames(const JSONValue& values) {
  // The set drops a name that stands in both lists and supplies the byte order of the result.
  std::set<std::string> names;
  for (const auto key : kLists)
    for (auto& name : texts(values, key)) names.insert(std::move(name));
  return {names.begin(), names.end()};
}

std::string attachmentDisplayName(const JSONValue& values, const std::string& name) {
  const JSONValue* names = values.member("attachmentDisplayNames");
  if (names == nullptr || !names->isObject()) return name;
  for (const auto& [key, value] : *names->objectValue())
    if (!value.stringValue()) return name;  // only a map of texts counts
  return names->string(name).value_or(name);
}

bool isImageAttachment(std::string_view name) {
  // Only the part after the last dot counts: "plan.v2.PNG" gives "png" and is an image, while a
  // name "png" without a dot is not.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string extension(name.substr(dot + 1));
  // The lambda takes unsigned char because std::tolower is undefined for the negative values a
  // plain char of a UTF-8 name can have.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(kImageExtensions.begin(), kImageExtensions.end(), extension) != kImageExtensions.end();
}

void removeAttachment(AssistantEditorValues& editor, const std::string& name) {
  for (const auto key : kLists) {
    const JSONValue* list = editor.values.member(key);
    if (list == nullptr || !list->isArray()) continue;
    JSONValue::Array kept;
    for (const auto& entry : *list->arrayValue())
      if (!(entry.stringValue() && *entry.stringValue() == name)) kept.push_back(entry);
    // Entries are only dropped, so an equal size proves that nothing changed and the key need not
    // be marked.
    if (kept.size() != list->arrayValue()->size()) writeValue(editor, key, JSONValue(std::move(kept)));
  }
}

void addAttachment(AssistantEditorValues& editor, const std::string& storedName, bool isImage,
                   const std::string& pickedName) {
  const std::string_view key = isImage ? "afbeeldingNamen" : "bestandsNamen";
  JSONValue::Array list;
  if (const JSONValue* current = editor.values.member(key); current != nullptr && current->isArray())
    list = *current->arrayValue();
  const bool present = std::any_of(list.begin(), list.end(), [&](const JSONValue& entry) {
    return entry.stringValue() && *entry.stringValue() == storedName;
  });
  if (!present) {
    list.emplace_back(storedName);
    writeValue(editor, key, JSONValue(std::move(list)));
  }
  // attachmentDisplayName ignores a map that holds a non-text value, so such a map is replaced
  // here by one with just this entry.
  JSONValue names = JSONValue::object();
  if (const JSONValue* current = editor.values.member("attachmentDisplayNames"); current != nullptr && current->isObject()) {
    const auto& entries = *current->objectValue();
    if (std::all_of(entries.begin(), entries.end(), [](const auto& entry) { return entry.second.stringValue() != nullptr; }))
      names = *current;
  }
  names[storedName] = pickedName.empty() ? storedName : pickedName;
  writeValue(editor, "attachmentDisplayNames", std::move(names));
}

std::optional<AttachmentPreview> attachmentPreview(const JSONValue& answer, std::uint64_t maxBytes) {
  // An address that is not accepted falls through to the embedded data below.
  if (const auto url = answer.string("url"))
    if (const auto source = acceptedPreviewSource(*url, std::nullopt); source && !source->url.empty())
      return AttachmentPreview{source->url, {}};
  if (const auto data = answer.string("dataBase64")) {
    // Four characters carry three bytes; the padding is not content.
    std::size_t length = data->size();
    while (length > 0 && (*data)[length - 1] == '=') --length;
    // "QUJDRA==" keeps 6 characters without padding: 6 / 4 * 3 = 3, plus 6 % 4 - 1 = 1, makes 4
    // bytes to compare with the limit.
    if (static_cast<std::uint64_t>(length) / 4 * 3 + (length % 4 == 0 ? 0 : length % 4 - 1) <= maxBytes)
      return AttachmentPreview{{}, *data};
  }
  return std::nullopt;
}

}  // namespace corvane::app::admin
