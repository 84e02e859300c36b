#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backend_test_support.h"
#include "corvane/agent/tool_failure.h"
#include "corvane/files/file_backend.h"
#include "corvane/files/file_paths.h"

namespace corvane::files {
namespace {

namespace fs = std::filesystem;
using agent::ToolFailure;
using testing::BackendFixture;

template <class F>
std::string failureOf(F&& body) {
  try {
    body();
  } catch (const ToolFailure& failure) {
    return failure.message();
  }
  return "<no failure>";
}

class FileReadingTest : public ::testing::Test, public BackendFixture {};

TEST_F(FileReadingTest, WithoutWorkFolderEveryPathIsVirtual) {
  auto context = virtualContext();
  EXPECT_EQ(failureOf([&] { FileBackend::read("/notes.txt", 0, 100, *context); }), "File '/notes.txt' not found");
  auto where = FileBackend::location(FileBackend::components("/notes.txt", *context), *context);
  EXPECT_TRUE(where.isVirtual());
  EXPECT_EQ(where.virtualPath, "/notes.txt");
}

TEST_F(FileReadingTest, LocationsRouteVirtualRootsAndProjectFolders) {
  fs::create_directories(root() / "B");
  fs::create_directories(root() / "A");
  auto context = this->context({{"B", root() / "B"}, {"A", root() / "A"}});
  auto at = [&](const std::string& path) { return FileBackend::location(FileBackend::components(path, *context), *context); };
  EXPECT_TRUE(at("/large_tool_results/x").isVirtual());
  EXPECT_TRUE(at("/conversation_history/y").isVirtual());
  EXPECT_FALSE(at("/Large_Tool_Results/x").isVirtual());
  auto project = at("/project-folders/A/a.md");
  EXPECT_EQ(project.mount, std::optional<std::string>("A"));
  EXPECT_EQ(project.components, std::vector<std::string>{"a.md"});
  auto folderNamed = at("/project-folders");
  EXPECT_FALSE(folderNamed.mount);
  EXPECT_EQ(folderNamed.components, std::vector<std::string>{"project-folders"});
  EXPECT_EQ(failureOf([&] { at("/project-folders/C/x"); }),
            "Unknown project folder. Available: /project-folders/A/, /project-folders/B/.");
  auto bare = this->context();
  EXPECT_EQ(failureOf([&] { FileBackend::location({"project-folders", "C"}, *bare); }),
            "Unknown project folder. Available: none.");
  // A host path inside the work folder is taken relative to it.
  EXPECT_EQ(FileBackend::components(fs::canonical(work()).string() + "/src/a.txt", *context),
            (std::vector<std::string>{"src", "a.txt"}));
}

TEST_F(FileReadingTest, ReadsLineWindowsAndRefusesOffsetsPastTheEnd) {
  writeText(work() / "abc.txt", "a\nb\nc\n");
  auto context = this->context();
  EXPECT_EQ(FileBackend::read("/abc.txt", 0, 2, *context).text, "a\nb");
  EXPECT_EQ(FileBackend::read("/abc.txt", 3, 10, *context).text, "");
  EXPECT_EQ(failureOf([&] { FileBackend::read("/abc.txt", 4, 10, *context); }),
            "Line offset 4 exceeds file length (4 lines)");
}

TEST_F(FileReadingTest, BlankFilesGiveTheReminderAndInvalidUTF8IsReplaced) {
  writeText(work() / "blank.txt", "  \n\t\n");
  writeText(work() / "bad.txt", "ok\xFF\xFEthen");
  auto context = this->context();
  EXPECT_EQ(FileBackend::read("/blank.txt", 7, 1, *context).text, "System reminder: File exists but has empty contents");
  EXPECT_EQ(FileBackend::read("/bad.txt", 0, 10, *context).text, "ok\xEF\xBF\xBD\xEF\xBF\xBDthen");
}

TEST_F(FileReadingTest, VirtualFilesReadPastTheEndAsEmpty) {
  auto context = this->context({}, {{"/large_tool_results/r1", "x\ny"}});
  EXPECT_EQ(FileBackend::read("/large_tool_results/r1", 1, 5, *context).text, "y");
  EXPECT_EQ(FileBackend::read("/large_tool_results/r1", 9, 5, *context).text, "");
}

TEST_F(FileReadingTest, RefusalsNameThePathAsWritten) {
  fs::create_directories(work() / "music");
  writeText(work() / "music" / "song.MP3", "ID3");
  fs::create_directories(work() / "folder");
  auto context = this->context();
  EXPECT_EQ(failureOf([&] { FileBackend::read("/music/song.MP3", 0, 1, *context); }),
            "'/music/song.MP3' is a audio/mpeg file and cannot be read as text.");
  EXPECT_EQ(failureOf([&] { FileBackend::read("/folder", 0, 1, *context); }), "File '/folder' not found");
  EXPECT_THROW(FileBackend::read("/missing.txt", 0, 1, *context), PathNotFound);
}

TEST_F(FileReadingTest, SizeLimitIsCheckedBeforeOpening) {
  writeText(work() / "exact.txt", "");
  fs::resize_file(work() / "exact.txt", FileBackend::kMaxTextFileBytes);
  writeText(work() / "big.txt", "");
  fs::resize_file(work() / "big.txt", FileBackend::kMaxTextFileBytes + 1);
  auto context = this->context();
  // Zero bytes are blank text.
  EXPECT_EQ(FileBackend::read("/exact.txt", 0, 1, *context).kind, FileBackend::ReadResult::Kind::text);
  EXPECT_EQ(failureOf([&] { FileBackend::read("/big.txt", 0, 1, *context); }),
            "Error reading file '/big.txt': the file is larger than 50 MB. Use grep to find the relevant lines.");
}

TEST_F(FileReadingTest, LinksAreReadOnlyWhenTheyStayInside) {
  writeText(work() / "data" / "t.txt", "inside");
  writeText(outside() / "s.txt", "secret");
  fs::create_symlink(work() / "data" / "t.txt", work() / "in.txt");
  fs::create_symlink(outside() / "s.txt", work() / "out.txt");
  auto context = this->context();
  EXPECT_EQ(FileBackend::read("/in.txt", 0, 5, *context).text, "inside");
  EXPECT_EQ(failureOf([&] { FileBackend::read("/out.txt", 0, 5, *context); }), refusal::kOutsideAllowedFolders);
}

TEST_F(FileReadingTest, FIFOIsNotReadAndDoesNotBlock) {
  ASSERT_EQ(::mkfifo((work() / "pipe.txt").c_str(), 0600), 0);
  auto context = this->context();
  EXPECT_EQ(failureOf([&] { FileBackend::read("/pipe.txt", 0, 5, *context); }), "File '/pipe.txt' not found");
}

// ---- Images

void writePNG(const fs::path& path, int width, int height, bool transparent) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = 200;
    pixels[i + 3] = transparent ? 0 : 255;
  }
  ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr), 0);
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

Decoded decodeJPEG(const core::Bytes& jpeg) {
  Decoded out;
  tjhandle handle = tjInitDecompress();
  int sub = 0, cs = 0;
  tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &out.width, &out.height, &sub, &cs);
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  tjDecompress2(handle, jpeg.data(), jpeg.size(), out.rgb.data(), out.width, 0, out.height, TJPF_RGB, 0);
  tjDestroy(handle);
  return out;
}

TEST_F(FileReadingTest, TransparentPNGBecomesJPEGOnWhite) {
  writePNG(work() / "photo.PNG", 20, 10, true);
  auto context = this->context();
  auto result = FileBackend::read("/photo.PNG", 0, 1, *context);
  ASSERT_EQ(result.kind, FileBackend::ReadResult::Kind::image);
  ASSERT_EQ(result.parts.size(), 1u);
  const auto* url = result.parts[0].member("image_url");
  ASSERT_NE(url, nullptr);
  const auto* text = url->member("url");
  ASSERT_NE(text, nullptr);
  ASSERT_NE(text->stringValue(), nullptr);
  EXPECT_EQ(text->stringValue()->rfind("data:image/jpeg;base64,", 0), 0u);
  Decoded decoded = decodeJPEG(FileBackend::imageJPEGData(work() / "photo.PNG"));
  EXPECT_EQ(decoded.width, 20);
  EXPECT_EQ(decoded.height, 10);
  EXPECT_GT(decoded.rgb[0], 240);
  EXPECT_GT(decoded.rgb[1], 240);
}

TEST_F(FileReadingTest, LargeImagesShrinkToTheLongestSideLimit) {
  writePNG(work() / "big.png", 4000, 3000, false);
  Decoded decoded = decodeJPEG(FileBackend::imageJPEGData(work() / "big.png"));
  EXPECT_EQ(decoded.width, 1568);
  EXPECT_EQ(decoded.height, 1176);
}

TEST_F(FileReadingTest, DamagedOrUnsupportedImagesAreRefused) {
  writeText(work() / "broken.jpg", "not an image");
  writeText(work() / "anim.gif", "GIF89a....");
  EXPECT_EQ(failureOf([&] { FileBackend::imageJPEGData(work() / "broken.jpg"); }),
            "broken.jpg kan niet als afbeelding worden gelezen (formaat niet ondersteund of beschadigd).");
  EXPECT_EQ(failureOf([&] { FileBackend::imageJPEGData(work() / "anim.gif"); }),
            "anim.gif kan niet als afbeelding worden gelezen (formaat niet ondersteund of beschadigd).");
}

}  // namespace
}  // namespace corvane::files
