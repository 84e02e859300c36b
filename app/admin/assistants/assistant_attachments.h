#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "admin/assistants/assistant_editor_form.h"

namespace corvane::app::admin {

// The files and images attached to an assistant, as its record lists them:
// the stored names of its documents ("bestandsNamen") and images
// ("afbeeldingNamen"), and the name each was picked under
// ("attachmentDisplayNames"). Taking a file off only edits those values;
// no stored file is deleted.

// Every stored name once, in plain text order (upper case first).
std::vector<std::string> attachmentNames(const core::JSONValue& values);
// The picked name of a stored one, else the stored name itself.
std::string attachmentDisplayName(const core::JSONValue& values, const std::string& name);
// Shown with the image symbol: the extension, lower-cased, is an image's.
bool isImageAttachment(std::string_view name);
// Removes every entry of the name from both lists; a list is written (and
// marked) only when it changed. The display name stays.
void removeAttachment(AssistantEditorValues& editor, const std::string& name);

}  // namespace corvane::app::admin
