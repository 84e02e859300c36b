#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "corvane/backend/document_value.h"
#include "corvane/backend/shared_document_data.h"

namespace corvane::backend::local {

// The stored text of a document's fields: JSON in which every value is a
// one-member object naming its type ("i" integer as decimal text so all 64
// bits survive, "d" double, "t" [seconds, nanos], "s", "y" hex bytes,
// "r" [database, path], "g" [lat, lng], "a", "m", "b", "n").
std::string encodeDocument(const DocumentData& data);
// The stored text of one value, as it appears inside a stored document.
std::string encodeValueText(const DocumentValue& value);
// Throws BackendError(corrupt) for text this encoder did not write.
DocumentData decodeDocument(std::string_view text);
// Whether decodeDocument reads `text` (checked as it would be, with no value
// made). When it does, `watchedTag` is the tag of the top-level field
// `watched`'s value ('\0' when there is none).
bool isStoredDocument(std::string_view text, std::string_view watched, char& watchedTag) noexcept;
// `text`'s fields, decoded when first read: for text isStoredDocument
// accepted.
std::shared_ptr<const DeferredDocumentData> deferDocument(std::string_view text);

}  // namespace corvane::backend::local
