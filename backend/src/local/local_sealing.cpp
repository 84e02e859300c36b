#include "local_sealing.h"

#include <unistd.h>

#include <cerrno>

#include "corvane/backend/backend_error.h"
#include "corvane/core/secure_bytes.h"
#include "document_codec.h"
#include "private_files.h"
#include "sqlite_errors.h"

namespace corvane::backend::local {
namespace {

constexpr std::string_view kMetaField = "_fl_meta_";
// The one field of the document a sealed value's text is stored as.
constexpr std::string_view kSealedValueField = "v";
constexpr std::size_t kTokenSecretBytes = 32;

void (*sealingStepHook)() = nullptr;

const core::Bytes* sealedBlobOf(const DocumentValue& value) noexcept {
  const auto* map = value.mapValue();
  if (map == nullptr || map->size() != 1) return nullptr;
  const auto it = map->find(kSealedMember);
  return it == map->end() ? nullptr : it->second.bytesValue();
}

bool isSealableField(std::string_view name) noexcept { return name != kMetaField; }

[[noreturn]] void noDataKey(std::string_view what) {
  throw BackendError(BackendErrorCode::unavailable,
                     std::string(what) + " is kept sealed with the application's data key, which is not available");
}

core::Bytes freshTokenSecret() {
  core::Bytes out(kTokenSecretBytes);
  if (!core::fillSecureRandom(out)) throw BackendError(BackendErrorCode::internal, "no random bytes available");
  return out;
}

core::Bytes clearTokenSecret(const std::filesystem::path& file) {
  for (;;) {
    if (auto existing = readWholeFile(file)) {
      if (existing->size() != kTokenSecretBytes)
        throw BackendError(BackendErrorCode::corrupt, "the local token secret " + file.string() + " is damaged");
      return *existing;
    }
    const core::Bytes fresh = freshTokenSecret();
    if (createPrivateFileExclusively(file, fresh)) return fresh;
    // Another process created it first: read theirs.
  }
}

}  // namespace

const core::DataProtection& DataKeySource::protection() {
  std::lock_guard lock(mutex_);
  if (!asked_) {
    asked_ = true;
    try {
      if (source_) protection_ = source_();
    } catch (const std::exception&) {
      protection_ = core::DataProtection::keyless();
    }
    source_ = nullptr;
  }
  return protection_;
}

bool keepsSealedFields(std::string_view path) noexcept {
  if (path.size() <= kSealedCollection.size() + 1 || path.substr(0, kSealedCollection.size()) != kSealedCollection ||
      path[kSealedCollection.size()] != '/')
    return false;
  return path.find('/', kSealedCollection.size() + 1) == std::string_view::npos;
}

DocumentData sealedFields(const DocumentData& data, const core::DataProtection& protection) {
  DocumentData out;
  for (const auto& [name, value] : data) {
    if (!isSealableField(name) || sealedBlobOf(value) != nullptr) {
      out.emplace(name, value);
      continue;
    }
    if (protection.isKeyless()) noDataKey("a provider key");
    const std::string text = encodeDocument(DocumentData{{std::string(kSealedValueField), value}});
    core::Bytes blob;
    try {
      blob = protection.sealString(text);
    } catch (const core::DataProtectionError& error) {
      throw BackendError(BackendErrorCode::unavailable, std::string("cannot seal a provider key: ") + error.what());
    }
    out.emplace(name, DocumentValue(DocumentValue::Map{{std::string(kSealedMember), DocumentValue(std::move(blob))}}));
  }
  return out;
}

void openSealedFields(DocumentData& data, const core::DataProtection& protection, std::string_view path) {
  for (auto& [name, value] : data) {
    if (!isSealableField(name)) continue;
    const core::Bytes* blob = sealedBlobOf(value);
    if (blob == nullptr) continue;
    if (protection.isKeyless()) noDataKey("the field \"" + name + "\" of " + std::string(path));
    DocumentData opened;
    try {
      opened = decodeDocument(protection.openString(*blob));
    } catch (const core::DataProtectionError&) {
      throw BackendError(BackendErrorCode::corrupt, "the sealed field \"" + name + "\" of " + std::string(path) +
                                                        " does not open with this installation's data key");
    } catch (const BackendError&) {
      throw BackendError(BackendErrorCode::corrupt,
                         "the sealed field \"" + name + "\" of " + std::string(path) + " is damaged");
    }
    const auto it = opened.find(kSealedValueField);
    if (it == opened.end() || opened.size() != 1)
      throw BackendError(BackendErrorCode::corrupt,
                         "the sealed field \"" + name + "\" of " + std::string(path) + " is damaged");
    value = std::move(it->second);
  }
}

bool holdsClearFields(const DocumentData& stored) noexcept {
  for (const auto& [name, value] : stored)
    if (isSealableField(name) && sealedBlobOf(value) == nullptr) return true;
  return false;
}

bool fileHoldsClearFields(core::SQLiteDatabase& sqlite) {
  bool found = false;
  sqlite.forEachRow("SELECT data FROM backend_documents WHERE collection = ?", {std::string(kSealedCollection)},
                    [&](const core::SQLRowReader& row) {
                      if (found) return;
                      try {
                        found = holdsClearFields(decodeDocument(row.text(0)));
                      } catch (const BackendError&) {
                        // A damaged record is reported by its reader.
                      }
                    });
  return found;
}

void sealClearFields(core::SQLiteDatabase& sqlite, const core::DataProtection& protection) {
  if (protection.isKeyless()) return;
  // What an update replaces is overwritten, not left in free space.
  sqlite.exec("PRAGMA secure_delete = ON");
  sqlite.writeLocked([&] {
    // Read again under the write lock: another process may have sealed
    // them meanwhile.
    const auto rows = sqlite.query("SELECT database, path, data FROM backend_documents WHERE collection = ?",
                                   {std::string(kSealedCollection)});
    for (const auto& row : rows) {
      DocumentData stored;
      try {
        stored = decodeDocument(row.string("data").value_or(""));
      } catch (const BackendError&) {
        continue;  // left as it is: its reader reports it
      }
      if (!holdsClearFields(stored)) continue;
      sqlite.execute("UPDATE backend_documents SET data = ? WHERE database = ? AND path = ?",
                     {encodeDocument(sealedFields(stored, protection)), row.string("database").value_or(""),
                      row.string("path").value_or("")});
      if (sealingStepHook != nullptr) sealingStepHook();
    }
  });
  // Earlier versions of the records (an old key replaced, say) may linger
  // in free space the update did not touch: the file is rewritten whole,
  // once. The log, which still holds pages with the clear values, is then
  // copied into the file and emptied. Another process reading at this
  // moment may keep part of it until its next checkpoint.
  try {
    sqlite.exec("VACUUM");
  } catch (const core::SQLiteError&) {
  }
  try {
    (void)sqlite.queryOne("PRAGMA wal_checkpoint(TRUNCATE)");
  } catch (const core::SQLiteError&) {
  }
}

void setSealingStepHook(void (*hook)()) noexcept { sealingStepHook = hook; }

core::Bytes loadOrCreateSecret(const std::filesystem::path& folder, const core::DataProtection& protection) {
  const auto clearFile = folder / "secret.key";
  const auto sealedFile = folder / "secret.sealed";
  if (protection.isKeyless()) {
    if (std::filesystem::exists(sealedFile)) noDataKey("the local token secret");
    return clearTokenSecret(clearFile);
  }
  for (;;) {
    if (auto blob = readWholeFile(sealedFile)) {
      core::Bytes secret;
      try {
        secret = protection.open(*blob);
      } catch (const core::DataProtectionError&) {
        throw BackendError(BackendErrorCode::corrupt, "the local token secret " + sealedFile.string() +
                                                          " does not open with this installation's data key");
      }
      if (secret.size() != kTokenSecretBytes)
        throw BackendError(BackendErrorCode::corrupt,
                           "the local token secret " + sealedFile.string() + " is damaged");
      // A clear copy a sealing cut short left behind: the sealed one is on
      // the disk, so it goes.
      if (::unlink(clearFile.c_str()) == 0) syncFolder(folder);
      return secret;
    }
    // An earlier run's clear secret is sealed as it is (its tokens stay
    // valid); a damaged one is reported and left alone.
    core::Bytes secret;
    if (auto existing = readWholeFile(clearFile)) {
      if (existing->size() != kTokenSecretBytes)
        throw BackendError(BackendErrorCode::corrupt,
                           "the local token secret " + clearFile.string() + " is damaged");
      secret = *existing;
    } else {
      secret = freshTokenSecret();
    }
    core::Bytes blob;
    try {
      blob = protection.seal(secret);
    } catch (const core::DataProtectionError& error) {
      throw BackendError(BackendErrorCode::unavailable,
                         std::string("cannot seal the local token secret: ") + error.what());
    }
    // Written, synced and linked in whole; another process sealing at the
    // same moment wins or loses as a unit, and the loser reads the winner's.
    if (createPrivateFileExclusively(sealedFile, blob)) {
      syncFolder(folder);
      if (::unlink(clearFile.c_str()) == 0) syncFolder(folder);
      return secret;
    }
  }
}

}  // namespace corvane::backend::local
