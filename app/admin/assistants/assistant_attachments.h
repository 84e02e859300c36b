#pragma once

#include <cstdint>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/accounts/account_file_rules.h"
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

// A file that finished uploading joins the assistant: its stored name is
// appended to the documents or the images when not there yet (that list
// written and marked), and its picked name is set in the display names,
// which are written and marked every time.
void addAttachment(AssistantEditorValues& editor, const std::string& storedName, bool isImage,
                   const std::string& pickedName);

// How a download the backend grants is shown, by the files area's rules:
// from its address when "url" is one of the cloud storage's https downloads
// (acceptedPreviewSource), else from "dataBase64" when its content is at
// most `maxBytes`; nothing usable otherwise. Either way the file is copied
// into a private folder (at most `maxBytes`) and that copy is shown.
struct AttachmentPreview {
  std::string url;
  std::string dataBase64;
};
std::optional<AttachmentPreview> attachmentPreview(const core::JSONValue& answer,
                                                   std::uint64_t maxBytes = kPreviewMaxBytes);

}  // namespace corvane::app::admin
