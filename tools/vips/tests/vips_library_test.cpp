/*
 * Checks both outcomes of loading libvips: names that must be refused with a telling message, and
 * the real library, which must decode a tiny image through the bound table.
 */
#include "corvane/vips/vips_library.h"

#include <gtest/gtest.h>

#include <string>

#include "corvane/core/shared_library.h"
#include "corvane/testing/library_refusal.h"

namespace corvane::vips {
namespace {

using testing::BadLibrary;

// Drops the returned table, so that the loader has the plain form that BadLibrary takes.
void load(const std::string& name) { (void)loadVipsLibrary(name); }

class VipsLibraryRefuses : public ::testing::TestWithParam<BadLibrary> {};

TEST_P(VipsLibraryRefuses, WithAMessageThatNamesTheLibraryAndTheReason) {
  testing::expectRefused(GetParam());
}

// Each entry gives a test label, the loader, the name to load and the reason the message must
// contain.
INSTANTIATE_TEST_SUITE_P(
    Names, VipsLibraryRefuses,
    ::testing::Values(BadLibrary{"Missing", load, "libcorvane-no-such-library.so.1", "could not be loaded"},
                      // A library that exists but is not libvips.
                      BadLibrary{"AnotherLibrary", load, "libz.so.1", "has no function vips_version"},
                      // Only names, looked up where the dynamic linker looks.
                      BadLibrary{"APath", load, "./libvips.so.42", "is not a library name"},
                      BadLibrary{"NoName", load, "", "is not a library name"}),
    testing::badLibraryLabel);

TEST(VipsLibrary, LoadsTheVersionBuiltAgainstAndReadsAnImage) {
  const VipsLibrary& v = vipsLibrary();
  // The same address twice means the second call did not load again.
  EXPECT_EQ(&v, &vipsLibrary());
  EXPECT_EQ(v.version(0), VIPS_MAJOR_VERSION);
  // A 1x1 grey PGM, decoded through the bound functions.
  const std::string pgm = "P5\n1 1\n255\n\x80";
  // libvips reads from the caller's memory without copying it, so pgm has to outlive the image.
  VipsImage* image = v.imageNewFromBuffer(pgm.data(), pgm.size(), "", nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(v.imageGetWidth(image), 1);
  EXPECT_EQ(v.imageGetHeight(image), 1);
  v.objectUnref(image);
}

}  // namespace
}  // namespace corvane::vips
