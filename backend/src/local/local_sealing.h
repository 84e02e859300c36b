#pragma once

// What the embedded backend keeps sealed at rest with the application's
// data key (core/data_protection.h): a tenant's AI-provider keys (the
// "apiSleutels" records) and the token-signing secret. Internal to the
// embedded backend.

#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>

#include "corvane/backend/document_value.h"
#include "corvane/core/data_protection.h"
#include "corvane/core/sqlite_database.h"

namespace corvane::backend::local {

// The data key as the backend's configuration gives it, asked for once,
// the first time something sealed is read or written (it may wait for the
// keyring). A missing source, or one that fails, gives the keyless
// protection. Safe from any thread.
class DataKeySource {
 public:
  explicit DataKeySource(std::function<core::DataProtection()> source) : source_(std::move(source)) {}
  const core::DataProtection& protection();

 private:
  std::mutex mutex_;
  bool asked_ = false;
  std::function<core::DataProtection()> source_;
  core::DataProtection protection_;
};

// The collection whose records keep their fields sealed: every top-level
// field but "_fl_meta_" (which the access rules and queries read). A sealed
// field is stored as a one-member map {"__sealed__": bytes}: the sealed
// stored text of its value. Readers of the documents interface see the
// value itself; a query can neither filter nor order by a sealed field.
inline constexpr std::string_view kSealedCollection = "apiSleutels";
inline constexpr std::string_view kSealedMember = "__sealed__";

// Whether the document at `path` (its text, "apiSleutels/<id>") keeps
// sealed fields.
bool keepsSealedFields(std::string_view path) noexcept;

// The document as it is stored: each field to seal in its sealed form.
// BackendError(unavailable) without a data key: a provider key is never
// stored in the clear.
DocumentData sealedFields(const DocumentData& data, const core::DataProtection& protection);
// Opens the sealed fields of a stored document in place (fields still in
// the clear, from before sealing, stay as they are). BackendError:
// unavailable without a data key, corrupt when a field does not open
// (sealed with another data key, or altered), naming `path`.
void openSealedFields(DocumentData& data, const core::DataProtection& protection, std::string_view path);
// Whether a stored document holds a field to seal that is in the clear.
bool holdsClearFields(const DocumentData& stored) noexcept;

// Seals every field in the clear of the stored "apiSleutels" records of
// every database of the file, all in one write transaction (BEGIN
// IMMEDIATE): killed half way, the file keeps the records as they were.
// Records already sealed are left alone, so a second run changes nothing.
// The rows' versions stay: what a reader sees is unchanged. Replaced text
// is overwritten, the file rewritten (VACUUM) and the log checkpointed, so
// the clear values leave the file. Without a data key nothing is done.
void sealClearFields(core::SQLiteDatabase& sqlite, const core::DataProtection& protection);
// Whether the file holds a record sealClearFields would change.
bool fileHoldsClearFields(core::SQLiteDatabase& sqlite);
// Called inside sealClearFields after each record it sealed, before the
// commit: the tests stop there. None is set in use.
void setSealingStepHook(void (*hook)()) noexcept;

// The token-signing secret in `folder` (32 bytes). With a data key it is
// kept sealed in "secret.sealed" (0600); a clear "secret.key" of an earlier
// run is sealed there first (the same bytes: its tokens stay valid) and
// removed only once the sealed copy is on the disk. Without a data key the
// clear "secret.key" is used (made when missing), unless a sealed one
// exists: BackendError(unavailable). A file of another size, or a sealed
// one that does not open, is BackendError(corrupt) and left alone.
core::Bytes loadOrCreateSecret(const std::filesystem::path& folder, const core::DataProtection& protection);

}  // namespace corvane::backend::local
