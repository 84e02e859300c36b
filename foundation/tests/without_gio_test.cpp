// Its own test program, run with a library path on which "libgio-2.0.so.0"
// is not GIO: uploads still get a type, the unknown one, as for a name the
// MIME database does not know.

#include <gtest/gtest.h>

#include "corvane/foundation/cloud_file_store.h"

namespace corvane::foundation {
namespace {

TEST(WithoutGio, EveryTypeIsTheUnknownOneEachTime) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (const char* extension : {"pdf", "png", "py", ""}) {
      EXPECT_EQ(mimeTypeForExtension(extension), "application/octet-stream") << extension;
    }
  }
}

}  // namespace
}  // namespace corvane::foundation
