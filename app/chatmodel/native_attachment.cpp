/*
 * Builds message attachments from stored JSON, and finds or removes attachments and uploads by
 * identifier. There are two ways in: fromJSON is strict and mirrors toJSON, while fromMessageData
 * is lenient and gathers entries from several lists. The latter passes its entries through
 * appendAttachment, where the first of two equal ones wins, so the order of the passes matters.
 * Searching and removing share two templates that are told how to get an element's identifier.
 */
#include "chatmodel/native_attachment.h"

#include <utility>

#include "corvane/core/unicode.h"
#include "corvane/foundation/file_names.h"

namespace corvane::chatmodel {

namespace {

// A null reference counts as having an empty identifier, so the searches need no null check of
// their own.
std::string uploadId(const NativeUploadRef& upload) { return upload ? upload->id : std::string(); }

// Null stands alike for a value that is no object, a missing key and a value that is not text. The
// text still belongs to the JSON value, so use it only while that lives.
const std::string* attachmentText(const core::JSONValue& object, std::string_view key) {
  const core::JSONValue* value = object.isObject() ? object.member(key) : nullptr;
  return value != nullptr ? value->stringValue() : nullptr;
}

// The fallback replaces an absent text, not an empty one: a "type" of "" stays empty and does not
// become "file".
std::string attachmentTextOr(const core::JSONValue& object, std::string_view key, std::string fallback) {
  const std::string* text = attachmentText(object, key);
  return text != nullptr ? *text : std::move(fallback);
}

// The texts of a list; nothing when the value is no list. Entries of
// another kind are passed over.
std::vector<std::string> attachmentNames(const core::JSONValue& data, std::string_view key) {
  const core::JSONValue* value = data.isObject() ? data.member(key) : nullptr;
  const core::JSONValue::Array* list = value != nullptr ? value->arrayValue() : nullptr;
  if (list == nullptr) return {};
  std::vector<std::string> names;
  for (const core::JSONValue& entry : *list) {
    if (const std::string* text = entry.stringValue()) names.push_back(*text);
  }
  return names;
}

// Only type and name are compared, so a second "a.pdf" of type "file" is dropped even if its
// fileId or path differs, while an "a.pdf" of type "image" is kept.
void appendAttachment(std::vector<NativeAttachment>& list, NativeAttachment attachment) {
  if (attachment.fileName.empty()) return;
  for (const NativeAttachment& listed : list) {
    if (listed.type == attachment.type && listed.fileName == attachment.fileName) return;
  }
  list.push_back(std::move(attachment));
}

template <class T, class Id>
std::optional<std::size_t> firstIndex(const std::vector<T>& list, std::string_view id, Id idOf) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (core::canonicallyEquivalent(idOf(list[i]), id)) return i;
  }
  return std::nullopt;
}

// One pass after the first match: survivors move down over the matches, the
// tail is cut. No second list is built.
template <class T, class Id>
void removeAll(std::vector<T>& list, std::string_view id, Id idOf) {
  // For attachments, the id must not be a view into an element of this list: the swaps below would
  // change its text while it is still being compared.
  const auto first = firstIndex(list, id, idOf);
  if (!first) return;
  std::size_t w = *first;
  for (std::size_t r = w + 1; r < list.size(); ++r) {
    if (!core::canonicallyEquivalent(idOf(list[r]), id)) {
      // Here w is the first slot holding a match and r is always beyond it. Removing x from [x, a,
      // x, b] gives [a, x, x, b], then [a, b, x, x] with w at 2, and the tail from there is
      // erased.
      std::swap(list[w], list[r]);
      ++w;
    }
  }
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(w), list.end());
}

}  // namespace

// An attachment that later gains a fileId changes its identifier, so one remembered from before no
// longer finds it.
std::string NativeAttachment::id() const { return fileId.empty() ? type + ":" + fileName : fileId; }

core::JSONValue NativeAttachment::toJSON() const {
  return core::JSONValue::object({{"type", type},
                                  {"role", role},
                                  {"source", source},
                                  {"fileId", fileId},
                                  {"fileName", fileName},
                                  {"mimeType", mimeType},
                                  {"storagePath", storagePath}});
}

std::optional<NativeAttachment> NativeAttachment::fromJSON(const core::JSONValue& value) {
  NativeAttachment a;
  // These keys must match the ones toJSON writes; a key added only here would make fromJSON refuse
  // everything toJSON has stored.
  const std::pair<std::string_view, std::string*> fields[] = {
      {"type", &a.type},         {"role", &a.role},         {"source", &a.source},          {"fileId", &a.fileId},
      {"fileName", &a.fileName}, {"mimeType", &a.mimeType}, {"storagePath", &a.storagePath}};
  for (const auto& [key, field] : fields) {
    const std::string* text = attachmentText(value, key);
    if (text == nullptr) return std::nullopt;
    *field = *text;
  }
  return a;
}

std::vector<NativeAttachment> NativeAttachment::fromMessageData(const core::JSONValue& data) {
  std::vector<NativeAttachment> list;
  const core::JSONValue* given = data.isObject() ? data.member("attachments") : nullptr;
  if (given != nullptr && given->arrayValue() != nullptr) {
    for (const core::JSONValue& entry : *given->arrayValue()) {
      if (!entry.isObject()) continue;
      NativeAttachment a;
      const std::string* path = attachmentText(entry, "storagePath");
      // The "url" is read only when "storagePath" is absent or not text; an empty "storagePath"
      // still wins.
      if (path == nullptr) path = attachmentText(entry, "url");
      a.storagePath = path != nullptr ? *path : std::string();
      a.type = attachmentTextOr(entry, "type", "file");
      const std::string* name = attachmentText(entry, "fileName");
      // Needs storagePath to be set already. A name given as empty text is not replaced from the
      // path, and the entry is then dropped by appendAttachment.
      a.fileName = name != nullptr ? *name : foundation::fileNameFromPath(a.storagePath);
      a.fileId = attachmentTextOr(entry, "fileId", "");
      a.mimeType = attachmentTextOr(entry, "mimeType", "");
      a.role = attachmentTextOr(entry, "role", "context");
      a.source = attachmentTextOr(entry, "source", "user");
      appendAttachment(list, std::move(a));
    }
  }
  // The values follow the declaration order of the struct's fields. As these are all strings,
  // reordering the fields would still compile but put texts in the wrong places.
  const auto named = [](std::string type, std::string name, std::string path) {
    return NativeAttachment{std::move(type), "context", "user", {}, std::move(name), {}, std::move(path)};
  };
  for (std::string& name : attachmentNames(data, "bestandsNamen")) appendAttachment(list, named("file", name, {}));
  for (std::string& name : attachmentNames(data, "afbeeldingNamen")) {
    // The name alone is stored, so the path is rebuilt: "x.png" becomes "flamelink/media/x.png".
    appendAttachment(list, named("image", name, "flamelink/media/" + name));
  }
  for (std::string& address : attachmentNames(data, "beeldUrls")) {
    // If the name taken from the address is already listed as an image, the earlier entry and its
    // path stay and this address is dropped.
    appendAttachment(list, named("image", foundation::fileNameFromPath(address), address));
  }
  return list;
}

std::optional<std::size_t> firstAttachmentIndex(const std::vector<NativeAttachment>& list, std::string_view id) {
  return firstIndex(list, id, [](const NativeAttachment& a) { return a.id(); });
}

std::optional<std::size_t> firstUploadIndex(const std::vector<NativeUploadRef>& list, std::string_view id) {
  return firstIndex(list, id, uploadId);
}

void removeAttachments(std::vector<NativeAttachment>& list, std::string_view id) {
  removeAll(list, id, [](const NativeAttachment& a) { return a.id(); });
}

// Only this list's references go; an upload that is also held elsewhere lives on.
void removeUploads(std::vector<NativeUploadRef>& list, std::string_view id) { removeAll(list, id, uploadId); }

}  // namespace corvane::chatmodel
