// Its own test program, run with a library path on which "libvips.so.42"
// is not libvips: what the office writers and the file tools say when the
// system's libvips cannot be used. Nothing in this process may link libvips.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/base64.h"
#include "corvane/files/file_backend.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/office_image.h"
#include "corvane/testing/temp_dir.h"
#include "corvane/vips/vips_library.h"

namespace corvane::office {
namespace {

// A 1x1 red PNG.
std::string redPixel() {
  const auto bytes = core::base64Decode("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");
  return std::string(bytes->begin(), bytes->end());
}

void expectNamesTheLibrary(const std::string& message) {
  EXPECT_NE(message.find("beeldbibliotheek ontbreekt"), std::string::npos) << message;
  EXPECT_NE(message.find(vips::vipsSoname() + " has no function vips_version"), std::string::npos) << message;
}

TEST(WithoutVips, PlacingAPictureSaysTheImageLibraryIsMissingEachTime) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      OfficeImage::decode(redPixel(), "rood");
      ADD_FAILURE() << "decoded without libvips";
    } catch (const ToolsOfficeError& e) {
      expectNamesTheLibrary(e.message());
    }
  }
}

TEST(WithoutVips, OptionalRecodingKeepsTheImageAsItIs) {
  EXPECT_FALSE(OfficeImage::encode(redPixel(), true, 80));
  OfficeImage image;
  image.data = std::string(4'000'001, 'x');
  image.fileExtension = "png";
  EXPECT_EQ(image.compressedIfLarge().data.size(), image.data.size());
}

TEST(WithoutVips, TheFileToolsSayTheImageLibraryIsMissing) {
  corvane::testing::TempDir dir;
  const auto path = dir / "rood.png";
  std::ofstream(path, std::ios::binary) << redPixel();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  try {
    files::FileBackend::imageJPEGData(fd, "rood.png");
    ADD_FAILURE() << "read an image without libvips";
  } catch (const agent::ToolFailure& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("rood.png"), std::string::npos) << message;
    expectNamesTheLibrary(message);
  }
  ::close(fd);
}

}  // namespace
}  // namespace corvane::office
