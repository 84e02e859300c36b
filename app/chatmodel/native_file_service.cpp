/*
 * Gives a signed-in user's stored files to the chat: it checks the session and the upload policy,
 * turns file records into attachments and makes local preview copies. The service's operations
 * begin with ensureSession; attachment then fetches the record and leaves the ownership and path
 * checks to fileRecordAttachment, and previewCopy downloads what an attachment points to. Each
 * preview copy sits in a random folder of its own under "native-preview", and isPreviewCopy and
 * removePreviewCopy depend on exactly that depth. Refusals decided here are thrown as FileFailure
 * with the code unavailable.
 */
#include "chatmodel/native_file_service.h"

#include <fstream>
#include <system_error>
#include <utility>

#include "chatmodel/access_policy.h"
#include "corvane/backend/backend.h"
#include "corvane/core/base64.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/file_names.h"
#include "corvane/foundation/identifiers.h"
#include "corvane/foundation/private_cache_folder.h"

namespace corvane::chatmodel {
namespace {

namespace fs = std::filesystem;
using foundation::FileFailure;
using foundation::FileFailureCode;

FileFailure fileServiceUnavailable(const char* why) { return FileFailure(FileFailureCode::unavailable, why); }

// Null means either that the field is missing or that it does not hold text; callers treat both
// alike.
const std::string* recordText(const backend::DocumentData& record, std::string_view key) {
  const auto found = record.find(std::string(key));
  return found == record.end() ? nullptr : found->second.stringValue();
}

const std::string* metaText(const backend::DocumentData& record, std::string_view key) {
  const auto meta = record.find("_fl_meta_");
  if (meta == record.end() || meta->second.mapValue() == nullptr) return nullptr;
  const backend::DocumentValue* value = meta->second.member(key);
  return value == nullptr ? nullptr : value->stringValue();
}

// The result is a view into the argument, which must outlive it. "/a/b/" gives "a/b", and a text
// of slashes alone gives an empty view.
std::string_view trimSlashes(std::string_view text) {
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

fs::path previewRoot(const fs::path& temporaryRoot) {
  return (temporaryRoot.empty() ? foundation::privateTemporaryRoot() : temporaryRoot) / "native-preview";
}

// Makes two spellings of a path comparable. The work after fs::absolute is on the text alone:
// links are not resolved and the file need not exist.
fs::path normalAbsolute(const fs::path& path) {
  std::error_code ignored;
  fs::path absolute = fs::absolute(path, ignored);
  if (absolute.empty()) absolute = path;
  absolute = absolute.lexically_normal();
  // "a/b/" and "a/b" name the same folder.
  if (!absolute.has_filename() && absolute.has_parent_path()) absolute = absolute.parent_path();
  return absolute;
}

// Errors are dropped because this runs as cleanup, where a new failure would hide the first one.
void removeFolderQuietly(const fs::path& folder) noexcept {
  std::error_code ignored;
  if (!folder.empty()) fs::remove_all(folder, ignored);
}

}  // namespace

// Anything that goes wrong while reading the answer counts as a refusal, so files are let in only
// by a readable policy with geslotenModus off and fileUploadAllowed on.
bool uploadPolicyAllows(const core::JSONValue& answer) noexcept {
  try {
    const auto policy = NativeAccessPolicy::fromJSON(answer);
    return !policy.geslotenModus && policy.fileUploadAllowed;
  } catch (...) {
    return false;
  }
}

NativeAttachment fileRecordAttachment(std::string_view fileId, const backend::DocumentData& record,
                                      std::string_view owner, std::string_view tenant) {
  if (!foundation::isSafeIdentifier(fileId)) throw fileServiceUnavailable("the file id is not a safe identifier");
  const std::string* createdBy = metaText(record, "createdBy");
  const std::string* locale = metaText(record, "locale");
  // The empty owner is refused separately, as it would otherwise equal an empty createdBy. The
  // locale field of the record is what ties it to the tenant.
  if (owner.empty() || createdBy == nullptr || *createdBy != owner || locale == nullptr || *locale != tenant)
    throw fileServiceUnavailable("the file is not the user's own in this tenant");
  const std::string* file = recordText(record, "file");
  // The name is appended to a path below, so it must be a bare name: a slash or ".." would lead
  // into another folder.
  if (file == nullptr || file->empty() || file->find('/') != std::string::npos || *file == "." || *file == "..")
    throw fileServiceUnavailable("the file record names no stored file");
  const std::string* stored = recordText(record, "storagePath");
  std::string path = stored != nullptr ? *stored : std::string("flamelink/media/");
  // A stored path may be only the folder: "tenantDocs/t1/" with file "a.pdf" becomes
  // "tenantDocs/t1/a.pdf", while a path already ending in the file name is kept. Without a stored
  // path the result is "flamelink/media/a.pdf".
  if (!path.ends_with(*file)) path = std::string(trimSlashes(path)) + "/" + *file;
  // The closing slash matters: without it tenant "t1" would also match the folder of "t10".
  const std::string own = "tenantDocs/" + std::string(tenant) + "/";
  // Tested on the finished path, after the name was added, so that what is checked is what the
  // attachment will carry.
  if (tenant.empty() || !(path.starts_with(own) || path.starts_with("flamelink/media/")) ||
      !backend::isValidObjectPath(path))
    throw fileServiceUnavailable("the stored file lies outside the tenant's folders");
  const std::string* type = recordText(record, "type");
  const std::string* contentType = recordText(record, "contentType");
  NativeAttachment attachment;
  attachment.type = type != nullptr && *type == "images" ? "image" : "file";
  attachment.role = "context";
  attachment.source = "user";
  attachment.fileId = std::string(fileId);
  attachment.fileName = *file;
  attachment.mimeType = contentType != nullptr ? *contentType : std::string("application/octet-stream");
  attachment.storagePath = std::move(path);
  return attachment;
}

// The random folder keeps two copies with the same name apart. Its rights are narrowed to the
// owner before the path is handed out, so before content is written. File system errors here
// surface as the standard library's exceptions, not as FileFailure.
PreviewCopy newPreviewCopy(std::string_view name, const fs::path& temporaryRoot) {
  const std::string local = foundation::sanitizedFileName(name);
  const fs::path folder = previewRoot(temporaryRoot) / core::randomUuid();
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  return {folder, folder / local};
}

bool isPreviewCopy(const fs::path& file, const fs::path& temporaryRoot) {
  if (file.empty()) return false;
  // The folder two levels up must be the preview root. With root "/tmp",
  // "/tmp/native-preview/u1/a.pdf" passes and "/tmp/native-preview/a.pdf" does not. Pass the same
  // temporaryRoot the copy was made with.
  return normalAbsolute(file).parent_path().parent_path() == normalAbsolute(previewRoot(temporaryRoot));
}

void removePreviewCopy(const fs::path& file, const fs::path& temporaryRoot) noexcept {
  try {
    // The whole folder around the file is deleted, which is why the location is checked first:
    // another path would take its neighbours with it.
    if (isPreviewCopy(file, temporaryRoot)) removeFolderQuietly(normalAbsolute(file).parent_path());
  } catch (...) {
  }
}

PreviewCopy base64PreviewCopy(std::string_view base64, std::string_view name, const fs::path& temporaryRoot) {
  // The length is checked before decoding, so an oversized text costs no decoding. All three
  // refusals come before the folder is made and leave nothing on disk.
  if (base64.size() > kBase64PreviewMaxCharacters) throw fileServiceUnavailable("the content is too long to preview");
  const auto bytes = core::base64Decode(base64);
  if (!bytes) throw fileServiceUnavailable("the content is not Base64");
  if (bytes->size() > kBase64PreviewMaxBytes) throw fileServiceUnavailable("the content is too large to preview");
  PreviewCopy copy = newPreviewCopy(name, temporaryRoot);
  try {
    // The content is written under a temporary name in the same folder and then renamed, so the
    // final name never shows a half-written file.
    const fs::path partial = copy.folder / ".writing";
    {
      std::ofstream out(partial, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
      // Closing flushes the last buffered bytes, which can still fail, so the stream is tested
      // only afterwards.
      out.close();
      if (!out) throw fileServiceUnavailable("the preview copy cannot be written");
    }
    // Done before the rename, so the file already has its narrow rights when it appears under its
    // final name.
    fs::permissions(partial, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    fs::rename(partial, copy.file);
  } catch (...) {
    // The caller never receives this folder's path on failure, so it has to be removed here; the
    // original error is then passed on.
    removeFolderQuietly(copy.folder);
    throw;
  }
  return copy;
}

// The gateway may be null: only checkUploadPolicy uses it, and that then refuses.
NativeFileService::NativeFileService(backend::Backend& backend, foundation::FunctionGateway* functions,
                                     foundation::SignedInContext context)
    : backend_(backend), functions_(functions), context_(std::move(context)) {}

void NativeFileService::ensureSession() const {
  // The platform's accounts carry no tenant of their own: the user decides.
  const auto user = backend_.auth().currentUser();
  // Asked anew at each operation, so a sign-out or change of user after construction is noticed.
  // An empty uid in the context never passes.
  if (context_.uid.empty() || !user || user->uid != context_.uid)
    throw fileServiceUnavailable("the service's user is not the one signed in");
}

void NativeFileService::checkUploadPolicy(std::stop_token stop) const {
  ensureSession();
  if (functions_ == nullptr) throw fileServiceUnavailable("no callables to ask the tenant's policy");
  // The question names only the tenant, as "locale"; the decision on the answer is left to
  // uploadPolicyAllows.
  const core::JSONValue answer = foundation::BackendCallable(*functions_, std::string(kUploadPolicyCallable))
                                     .call(core::JSONValue::object({{"locale", context_.tenant.tenant}}), stop);
  if (!uploadPolicyAllows(answer)) throw fileServiceUnavailable("the tenant's policy does not let files in");
}

NativeAttachment NativeFileService::attachment(std::string_view fileId, std::stop_token stop) const {
  ensureSession();
  // The id becomes a segment of the document path next, so it is checked before the lookup.
  // fileRecordAttachment repeats the check because it can be called by itself.
  if (!foundation::isSafeIdentifier(fileId)) throw fileServiceUnavailable("the file id is not a safe identifier");
  // Reads from the server rather than a local cache, so ownership is judged on the current record.
  const auto snapshot = backend_.database().get(
      backend::DocumentPath::fromSegments({"bestanden", std::string(fileId)}), backend::Source::server, stop);
  if (!snapshot.exists()) throw fileServiceUnavailable("the stored file has no record");
  return fileRecordAttachment(fileId, *snapshot.data, context_.uid, context_.tenant.tenant);
}

PreviewCopy NativeFileService::previewCopy(const NativeAttachment& attachment, const fs::path& temporaryRoot,
                                           std::stop_token stop) const {
  ensureSession();
  PreviewCopy copy = newPreviewCopy(attachment.fileName, temporaryRoot);
  try {
    // Downloads straight to the final name. The path is returned only after success, and on
    // failure the partial file goes with its folder. After success the folder is left for the
    // caller to remove, for instance with removePreviewCopy.
    backend_.storage().downloadToFile(attachment.storagePath, copy.file, {}, stop);
  } catch (...) {
    removeFolderQuietly(copy.folder);
    throw;
  }
  return copy;
}

}  // namespace corvane::chatmodel
