#include "corvane/foundation/generated_image_store.h"

#include <utility>

#include "corvane/core/base64.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/file_names.h"

namespace corvane::foundation {
namespace {

constexpr std::string_view kDefaultImageType = "image/png";

bool hasMoreThanSpacesAndTabs(std::string_view name) {
  return name.find_first_not_of(" \t") != std::string_view::npos;
}

}  // namespace

GeneratedImageStore::GeneratedImageStore(backend::Backend& backend, FunctionGateway& gateway,
                                         SignedInContext context, core::Clock& clock, core::UuidSource& uuids)
    : backend_(backend), gateway_(gateway), context_(std::move(context)), clock_(clock), uuids_(uuids) {}

std::string GeneratedImageStore::save(const agent::GeneratedImage& image, std::stop_token stop) {
  // Strict decoding: a model's text with stray characters or cut short is
  // not an image, and storing its partial bytes would show a broken one.
  const auto bytes = core::base64Decode(image.base64);
  if (!bytes) {
    throw CloudFileError::processing();
  }

  const std::string id = uuids_.next();
  const std::string name = hasMoreThanSpacesAndTabs(image.fileName) ? image.fileName : id + ".png";
  // The name came from the model: it must stay one plain name inside the
  // file's own folder.
  const std::string objectName = sanitizedFileName(name);
  const std::string folder = userFileStorageFolder(context_.tenant.tenant, context_.uid, id);

  backend::UploadOptions options;
  options.contentType = image.mimeType.empty() ? std::string(kDefaultImageType) : image.mimeType;
  const backend::ObjectMetadata stored = backend_.storage().putBytes(folder + objectName, *bytes, options, stop);

  CloudFileStore files(backend_, gateway_, context_, clock_, uuids_);
  files.registerFile({id, objectName, name, folder,
                      stored.contentType.empty() ? std::string(kDefaultImageType) : stored.contentType,
                      /*isImage=*/true, /*isGenerated=*/true},
                     stop);
  return id;
}

}  // namespace corvane::foundation
