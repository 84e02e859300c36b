#pragma once

#include <set>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The form of a document template: generated from its template fields (the
// placeholders found in the uploaded file) and brought back in step with
// them after they change, keeping what a form designer added.

core::JSONValue makeTemplateSurvey(std::string_view title, const core::JSONValue& fields);
core::JSONValue makeSurveyElement(const core::JSONValue& field);
// Type "image", or an image word (logo, foto, handtekening, ...) as a whole
// word of the name.
bool isImageField(const core::JSONValue& field);
// Type "comment", or a name whose letters and digits end in a long-text word
// (omschrijving, toelichting, ...).
bool isLongTextField(const core::JSONValue& field);
core::JSONValue mergeTemplateSurvey(const core::JSONValue& survey, std::string_view title, const core::JSONValue& fields);
// `element` may be null: a new element for the field.
core::JSONValue syncSurveyElement(const core::JSONValue& field, const core::JSONValue* element);
core::JSONValue syncSurveyElements(const core::JSONValue& elements, const core::JSONValue& fields, bool addMissing);

}  // namespace corvane::app::admin
