#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "composer/composer_files.h"
#include "corvane/backend/document_value.h"

namespace corvane::backend {
class Backend;
}

namespace corvane::composer {

// The "type" of a "bestanden" record: documents or pictures.
inline constexpr std::string_view kDocumentsType = "files";
inline constexpr std::string_view kImagesType = "images";

// One page of the user's library: the records of one "type", newest first.
struct CloudFileQuery {
  std::string type{kDocumentsType};
  std::int64_t limit = 60;
  friend bool operator==(const CloudFileQuery&, const CloudFileQuery&) = default;
};

// One "bestanden" document as the database gave it.
struct CloudFileDocument {
  std::string id;
  backend::DocumentData data;
};

// The user's cloud file library, as the picker reads it. Blocking: called
// on worker threads. Throws corvane::Error (or the backend's error) when
// the page cannot be read.
class CloudFileLibrary {
 public:
  virtual ~CloudFileLibrary() = default;
  virtual std::vector<CloudFileDocument> documents(const CloudFileQuery& query, std::stop_token stop) = 0;
};

// The "bestanden" records the signed-in user made, in the default database:
// one fetch per page, no live listener.
class BackendCloudFileLibrary : public CloudFileLibrary {
 public:
  // `backend` must outlive this object.
  BackendCloudFileLibrary(backend::Backend& backend, std::string uid) : backend_(backend), uid_(std::move(uid)) {}
  std::vector<CloudFileDocument> documents(const CloudFileQuery& query, std::stop_token stop) override;

 private:
  backend::Backend& backend_;
  std::string uid_;
};

// A library file from a "bestanden" document's id and data; none for empty
// data or without a non-empty text "file". Every other field that is
// missing or of another type takes its default.
std::optional<CloudFileRecord> cloudFileRecord(const std::string& id, const backend::DocumentData& data);

// The records the picker offers from a page, in order: documents hidden
// from the file manager (the Boolean true) and the part files of a
// transcription are left out, and so are documents that give no record.
std::vector<CloudFileRecord> offeredCloudFiles(const std::vector<CloudFileDocument>& documents);

}  // namespace corvane::composer
