#pragma once

#include <cstddef>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "chatmodel/native_attachment.h"
#include "corvane/backend/document_value.h"
#include "corvane/core/json_value.h"
#include "corvane/foundation/signed_in_context.h"

namespace corvane::backend {
class Backend;
}
namespace corvane::foundation {
class FunctionGateway;
}

// What every screen that attaches or opens the user's stored files checks
// first: that its user is still the one signed in, that the tenant's policy
// lets files in, and that a stored file's record is the user's own in this
// tenant. Plus the private local copies its previews show.
namespace corvane::chatmodel {

// The callable that says what the tenant's policy allows.
inline constexpr std::string_view kUploadPolicyCallable = "checkClosedModeRestrictions";

// Whether an answer of kUploadPolicyCallable lets files in: it must read as
// an access policy (all five Booleans, nothing unwrapped), be out of closed
// mode and allow uploads. Closed mode refuses even when uploads are allowed.
bool uploadPolicyAllows(const core::JSONValue& answer) noexcept;

// The attachment a record of "bestanden" stands for. FileFailure(unavailable)
// unless `fileId` is a safe identifier, the record was made by `owner` (its
// "_fl_meta_" "createdBy") in `tenant` ("_fl_meta_" "locale"), it names its
// stored file ("file", no '/'), and its object lies in the tenant's own
// folders ("tenantDocs/<tenant>/") or the shared media folder. The object
// path is "storagePath" (else "flamelink/media/") taken as a folder when it
// does not end with the file: its slashes at both ends stripped, then "/"
// and the file. Type "image" for a record of type "images", else "file";
// MIME type "contentType", else "application/octet-stream".
NativeAttachment fileRecordAttachment(std::string_view fileId, const backend::DocumentData& record,
                                      std::string_view owner, std::string_view tenant);

// The largest Base64 content a preview takes: in characters, and decoded.
inline constexpr std::size_t kBase64PreviewMaxCharacters = 16'777'216;
inline constexpr std::size_t kBase64PreviewMaxBytes = 10'485'760;

// A preview's private local copy: <root>/native-preview/<new UUID>/<name>,
// the name cleaned with sanitizedFileName (its FileFailure(invalidName)
// passes). The folder exists and only its owner may enter it; the file is
// not written yet.
struct PreviewCopy {
  std::filesystem::path folder;
  std::filesystem::path file;
};
PreviewCopy newPreviewCopy(std::string_view name, const std::filesystem::path& temporaryRoot);
// Whether `file` lies in a preview folder: its folder, made absolute and
// normal, directly inside <root>/native-preview. Only such copies are ever
// deleted by a preview.
bool isPreviewCopy(const std::filesystem::path& file, const std::filesystem::path& temporaryRoot);
// Deletes a preview copy with its folder; anything else is left alone.
// Never throws.
void removePreviewCopy(const std::filesystem::path& file, const std::filesystem::path& temporaryRoot) noexcept;
// Content the caller already holds as Base64, written to a new preview copy.
// FileFailure(unavailable), with nothing left behind, when the text is
// longer than kBase64PreviewMaxCharacters (refused before decoding), is not
// strict standard Base64 (no character skipped, a line break included), or
// decodes to more than kBase64PreviewMaxBytes.
PreviewCopy base64PreviewCopy(std::string_view base64, std::string_view name,
                              const std::filesystem::path& temporaryRoot);

// The checks of one screen's files for one user in one tenant. Blocking:
// call from a worker thread. The user and tenant are fixed when it is made;
// after a sign-out or a change of user every call refuses.
class NativeFileService {
 public:
  // `backend` and `functions` must outlive the service. A service without
  // callables (none) opens stored files but lets no file in.
  NativeFileService(backend::Backend& backend, foundation::FunctionGateway* functions,
                    foundation::SignedInContext context);

  const foundation::SignedInContext& context() const noexcept { return context_; }

  // FileFailure(unavailable) unless the service has a user and that user is
  // the one signed in now.
  void ensureSession() const;
  // The session, then kUploadPolicyCallable with {"locale": tenant key}:
  // FileFailure(unavailable) unless uploadPolicyAllows its answer. An error
  // of the call itself passes unchanged.
  void checkUploadPolicy(std::stop_token stop = {}) const;
  // The attachment of the user's stored file `fileId`: the session, the id
  // checked before any read, the record read from the server, then
  // fileRecordAttachment. A read error passes unchanged.
  NativeAttachment attachment(std::string_view fileId, std::stop_token stop = {}) const;
  // The stored object of `attachment` downloaded into a new preview copy
  // (the session checked first); a failed download leaves nothing behind.
  PreviewCopy previewCopy(const NativeAttachment& attachment, const std::filesystem::path& temporaryRoot,
                          std::stop_token stop = {}) const;

 private:
  backend::Backend& backend_;
  foundation::FunctionGateway* functions_;
  foundation::SignedInContext context_;
};

}  // namespace corvane::chatmodel
