// Arbitrary bytes as the compound file inside a legacy Word or Excel file:
// opening it and reading every stream its directory names must end in the
// bytes or a LocalDocumentError, never a crash, a hang on a looping chain or
// a stream longer than the file could hold.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "corvane/documents/compound_file.h"
#include "corvane/documents/extraction.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvane::documents::CompoundFile;
  const corvane::core::ByteView bytes(data, size);
  if (!CompoundFile::isCompoundFile(bytes)) return 0;
  try {
    const CompoundFile file(bytes);
    for (const auto& entry : file.directory()) {
      try {
        const auto stream = file.stream(entry.name);
        // A stream's sectors are all in the file, each at most once.
        if (stream && stream->size() > size) std::abort();
      } catch (const corvane::documents::LocalDocumentError&) {
      }
    }
  } catch (const corvane::documents::LocalDocumentError&) {
  }
  return 0;
}
