#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The document templates of the branding and templates administration: the
// rules an edited template record meets before it is stored, and the small
// operations on the template list.

// At most 100 fields, one per stored field (matched by name), each titled,
// typed, with choices for a dropdown, the structural types kept, and at
// most five levels of rows below the top.
bool validateTemplateFields(const core::JSONValue& edited, const core::JSONValue& stored, int depth);
// None, "school", or (when `allowTargeted`) "people" or "departments" with
// 1-1000 distinct, well-formed entries.
bool isValidTemplateAudience(const core::JSONValue* audience, bool allowTargeted);
// The record to store for an edit of a stored record; none when the edit
// breaks a rule or the record would exceed 900,000 bytes of JSON.
std::optional<core::JSONValue> makeTemplateRecord(const core::JSONValue& stored, const core::JSONValue& edit,
                                                  bool allowTargeted, std::chrono::system_clock::time_point now);
// The values of this system are JSON already: a copy.
core::JSONValue jsonSafeCopy(const core::JSONValue& value);

struct TemplateFileLocation {
  std::string fileName;
  std::string folder;
  std::string storagePath;
  friend bool operator==(const TemplateFileLocation&, const TemplateFileLocation&) = default;
};
// Where an uploaded template file goes: the last part of the chosen name,
// NFKC, with file-system and control characters as "_", under
// "tenantDocs/<tenant>/adminDocs/files/<upload>/"; none for an unsafe
// tenant or upload id or an empty, dot or overlong name.
std::optional<TemplateFileLocation> templateFileLocation(std::string_view tenant, std::string_view uploadID,
                                                         std::string_view fileName);

core::JSONValue replacingTemplateByID(const core::JSONValue& templates, const core::JSONValue& record);
core::JSONValue removingTemplateByID(const core::JSONValue& templates, std::string_view id);
std::vector<std::string> templateFileIDs(const core::JSONValue& templates);

}  // namespace corvane::app::admin
