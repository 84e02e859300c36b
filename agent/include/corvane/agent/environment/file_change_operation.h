#pragma once

#include <optional>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// The kinds of journaled file change; the raw texts are also the values of
// the journal's "operation" column.
enum class FileChangeOperation {
  write,  // "write"
  edit,   // "edit"
  trash,  // "trash"
};

std::string_view rawText(FileChangeOperation operation) noexcept;
// Exact, case-sensitive; nullopt for any other text.
std::optional<FileChangeOperation> parseFileChangeOperation(std::string_view text) noexcept;
core::JSONValue toJSON(FileChangeOperation operation);
// Throws DecodeError unless the value is one of the three raw texts.
FileChangeOperation fileChangeOperationFromJSON(const core::JSONValue& value);

}  // namespace corvane::agent
