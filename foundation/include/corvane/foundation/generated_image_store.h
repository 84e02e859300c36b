#pragma once

#include <stop_token>
#include <string>

#include "corvane/agent/model/generated_image.h"
#include "corvane/backend/backend.h"
#include "corvane/core/clock.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/signed_in_context.h"

namespace corvane::foundation {

class FunctionGateway;

// Puts an image the agent generated into the signed-in user's cloud storage
// and file library ("bestanden"), marked as generated, the way
// CloudFileStore does for local files. Generated images are never sent for
// processing.
//
// Blocking (call from a worker thread).
class GeneratedImageStore {
 public:
  // `backend`, `gateway`, `clock` and `uuids` must outlive the store.
  GeneratedImageStore(backend::Backend& backend, FunctionGateway& gateway, SignedInContext context,
                      core::Clock& clock = core::Clock::system(),
                      core::UuidSource& uuids = core::UuidSource::random());

  const SignedInContext& context() const noexcept { return context_; }

  // Stores the image and its record; returns the new file id.
  //
  // The image's name is used when it holds more than spaces and tabs,
  // "<id>.png" otherwise; its content type defaults to "image/png". Throws
  // CloudFileError(processing) when the data is not strict standard base64,
  // FileFailure(invalidName) for a name, uid or tenant key that cannot be
  // used — both before anything is stored. Storage and database errors pass
  // unchanged; a failed record write leaves the stored object in place.
  std::string save(const agent::GeneratedImage& image, std::stop_token stop = {});

 private:
  backend::Backend& backend_;
  FunctionGateway& gateway_;
  SignedInContext context_;
  core::Clock& clock_;
  core::UuidSource& uuids_;
};

}  // namespace corvane::foundation
