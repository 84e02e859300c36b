#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "admin/values/tenant_forms.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The rules of the organisation record editor: what each field shows at
// first, when its text is valid, and the values a save hands on.

// Split at commas, trimmed, empty parts and parts equal to an earlier one
// (case ignored) dropped; the earliest form stays.
std::vector<std::string> commaSeparatedList(std::string_view text);

// The first text of a field from the stored record (as JSON).
std::string editorInitialText(const TenantFormField& field, const core::JSONValue& record);

// Required, number and e-mail rules; for a new record or a changed field
// also the form value rules (font, order, colour, link).
bool editorFieldIsValid(const TenantFormField& field, std::string_view text, bool existingRecord, bool changed);

// The values a save writes: every field of a new record, the changed ones
// of a stored record; numbers as integers (left out when not one), lists
// split at commas, everything else trimmed.
core::JSONValue editorSaveValues(const TenantFormSchema& form, const std::map<std::string, std::string>& texts,
                                 bool existingRecord, const std::set<std::string>& changed);

}  // namespace corvane::app::admin
