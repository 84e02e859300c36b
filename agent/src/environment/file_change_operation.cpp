/*
 * Converts a file change operation to and from text and JSON. Both parsers rest on rawText(), so
 * the spellings stay in one switch; the text parser returns nothing for unknown input, and the
 * JSON one turns that into a DecodeError.
 */
#include "corvane/agent/environment/file_change_operation.h"

#include <string>

#include "corvane/agent/model/decode_error.h"

namespace corvane::agent {

std::string_view rawText(FileChangeOperation operation) noexcept {
  switch (operation) {
    case FileChangeOperation::write: return "write";
    case FileChangeOperation::edit: return "edit";
    case FileChangeOperation::trash: return "trash";
  }
  return "write";
}

std::optional<FileChangeOperation> parseFileChangeOperation(std::string_view text) noexcept {
  // Matching is exact and case-sensitive: "edit" parses, "Edit" does not. A new operation must be
  // added here too.
  for (auto op : {FileChangeOperation::write, FileChangeOperation::edit, FileChangeOperation::trash}) {
    if (rawText(op) == text) return op;
  }
  return std::nullopt;
}

core::JSONValue toJSON(FileChangeOperation operation) { return core::JSONValue(rawText(operation)); }

// The error code tells the two failures apart: wrongType for a non-string, invalidValue for a
// string that names no operation.
FileChangeOperation fileChangeOperationFromJSON(const core::JSONValue& value) {
  const std::string* text = value.stringValue();
  if (!text) {
    throw DecodeError(DecodeErrorCode::wrongType, "FileChangeOperation", "",
                      "FileChangeOperation: not a string");
  }
  auto op = parseFileChangeOperation(*text);
  if (!op) {
    throw DecodeError(DecodeErrorCode::invalidValue, "FileChangeOperation", "",
                      "FileChangeOperation: unknown value \"" + *text + "\"");
  }
  return *op;
}

}  // namespace corvane::agent
