#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/document_path.h"
#include "corvane/backend/document_value.h"
#include "corvane/core/bytes.h"
#include "corvane/core/json_value.h"

namespace corvane::backend {
class ObjectStorage;
}

namespace corvane::app::admin {

class NativeAdminModel;

// The Word document templates of the tenant (the "branding.documentTemplates"
// list of its published "tenants" record, central database) and of each
// school (of its "scholen" record, tenant's database). Blocking; run on a
// worker. Refusals throw unavailable(); named refusals an AdminFailure.

inline constexpr std::size_t kMaxDocumentTemplates = 100;
inline constexpr std::int64_t kMaxTemplateFileBytes = 8'388'608;
inline constexpr std::string_view kDocxContentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

// One scope as loaded: the baseline of every save of its list.
struct NativeTemplateScope {
  backend::DocumentPath reference{"tenants/none"};
  std::string school;  // empty: the tenant's templates
  // The list as stored (timestamps kept) and as the screens read it.
  backend::DocumentValue::Array stored;
  core::JSONValue templates = core::JSONValue::array();
  std::vector<std::string> departments;
  bool canEdit = false;
};

// `school` empty: the tenant's templates (board administrators and "super"
// only). A school: a plain id of a published school record of this tenant;
// "admin" and "super" may change its list.
NativeTemplateScope documentTemplateScope(NativeAdminModel& model, const std::string& school,
                                          std::stop_token stop = {});

// Replaces the scope's whole list with `templates` (at most 100 entries):
// the files are adopted first ("adoptDocumentTemplateFiles", unless the
// list is empty), then one transaction writes the list only while the
// stored list is still the loaded one ("NATIVE.CHANGED_ELSEWHERE"
// otherwise), then the files no longer named are released (its outcome is
// not waited on for errors: they are ignored).
void saveDocumentTemplates(NativeAdminModel& model, const core::JSONValue& templates, const NativeTemplateScope& scope,
                           std::stop_token stop = {});

// "tenant", "env" and, for a school, "schoolId".
core::JSONValue templateFilesPayload(const NativeAdminModel& model, const std::string& school);
// "releaseDocumentTemplateFiles"; failures are ignored.
void releaseTemplateFiles(NativeAdminModel& model, const std::string& school, std::stop_token stop = {});

// Stores a chosen .docx as a new template of the scope: its object in
// storage, its media record, the analysis into form fields and the entry
// appended to the list. Returns the new entry's id.
std::string uploadDocumentTemplate(NativeAdminModel& model, backend::ObjectStorage& storage, const core::Bytes& bytes,
                                   const std::string& fileName, const NativeTemplateScope& scope,
                                   std::stop_token stop = {});

// The new entry of an upload (without storage); exposed for tests.
core::JSONValue uploadedTemplateEntry(const std::string& id, const std::string& fileName,
                                      const std::string& storagePath, const core::JSONValue& fields,
                                      std::chrono::system_clock::time_point now);

// The stored file of an entry, in a new private temporary file
// "template-<UUID>.docx" that the caller removes.
std::filesystem::path downloadDocumentTemplate(NativeAdminModel& model, backend::ObjectStorage& storage,
                                               const core::JSONValue& entry, std::stop_token stop = {});

// {"people": [{"path", "name"}] sorted by name, "departments": [...]}:
// the active employees and students of the school.
core::JSONValue documentTemplateAudience(NativeAdminModel& model, const std::string& school,
                                         const std::vector<std::string>& departments, std::stop_token stop = {});

// "authorDocumentTemplateWithAi" (the one name allowed), 600 s, run in the
// operation frame (which holds the model's busy flag); refused when the
// selected school changes meanwhile. The answer must be a map.
core::JSONValue callTemplateFunction(NativeAdminModel& model, std::string_view name, const std::string& school,
                                     core::JSONValue payload, std::stop_token stop = {});

// A sample document the AI answered ("sampleBase64") in a new private
// preview copy "sample.docx" (a folder of its own in the system's
// temporary "native-preview" folder, removed with removeTemplatePreview).
// FileFailure(unavailable) when it is missing, not text, longer than a
// template's sample may be (refused before decoding), not strict Base64,
// empty or larger than kMaxTemplateFileBytes; the preview's own caps
// (chatmodel::base64PreviewCopy) hold too.
std::filesystem::path writeTemplateSample(const core::JSONValue* sampleBase64);
// Deletes a file the editor showed; a preview copy goes with its folder.
void removeTemplatePreview(const std::filesystem::path& file) noexcept;

}  // namespace corvane::app::admin
