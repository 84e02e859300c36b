/*
 * Checks how FileBackend finds and reads files: which paths are virtual and which lie on disk, how
 * line windows and limits behave, and what each refusal says. Each test builds a context from the
 * fixture, mostly after writing files into its work folder. The image tests draw pixels, encode
 * them with libvips, and decode the JPEG that comes back to compare its size and often its
 * colours.
 */
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "backend_test_support.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/files/file_backend.h"
#include "corvane/files/file_paths.h"

namespace corvane::files {
namespace {

namespace fs = std::filesystem;
using testing::BackendFixture;
using testing::failureOf;

// GoogleTest creates a new object for each test, so every test starts with its own fixture.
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
  // Given as B then A, yet the refusal below lists A first: the mounts are in a std::map, which
  // sorts by key.
  auto context = this->context({{"B", root() / "B"}, {"A", root() / "A"}});
  auto at = [&](const std::string& path) { return FileBackend::location(FileBackend::components(path, *context), *context); };
  EXPECT_TRUE(at("/large_tool_results/x").isVirtual());
  EXPECT_TRUE(at("/conversation_history/y").isVirtual());
  // The virtual roots are matched with regard to case, so this spelling is an ordinary path.
  EXPECT_FALSE(at("/Large_Tool_Results/x").isVirtual());
  auto project = at("/project-folders/A/a.md");
  EXPECT_EQ(project.mount, std::optional<std::string>("A"));
  EXPECT_EQ(project.components, std::vector<std::string>{"a.md"});
  // Without a folder name behind it, /project-folders is a plain name in the work folder, not a
  // mount.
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
  // Offsets count from 0. The newline at the end of "a\nb\nc\n" opens a fourth, empty line, so
  // offset 3 reads as empty text and offset 4 is the first one refused.
  EXPECT_EQ(FileBackend::read("/abc.txt", 0, 2, *context).text, "a\nb");
  EXPECT_EQ(FileBackend::read("/abc.txt", 3, 10, *context).text, "");
  EXPECT_EQ(failureOf([&] { FileBackend::read("/abc.txt", 4, 10, *context); }),
            "Line offset 4 exceeds file length (4 lines)");
}

TEST_F(FileReadingTest, BlankFilesGiveTheReminderAndInvalidUTF8IsReplaced) {
  writeText(work() / "blank.txt", "  \n\t\n");
  writeText(work() / "bad.txt", "ok\xFF\xFEthen");
  auto context = this->context();
  // Offset 7 lies past the end of this file, but the reminder for blank files takes precedence
  // over the offset failure.
  EXPECT_EQ(FileBackend::read("/blank.txt", 7, 1, *context).text, "System reminder: File exists but has empty contents");
  // Each of the two bad bytes becomes its own U+FFFD, written here as EF BF BD.
  EXPECT_EQ(FileBackend::read("/bad.txt", 0, 10, *context).text, "ok\xEF\xBF\xBD\xEF\xBF\xBDthen");
}

TEST_F(FileReadingTest, VirtualFilesReadPastTheEndAsEmpty) {
  auto context = this->context({}, {{"/large_tool_results/r1", "x\ny"}});
  EXPECT_EQ(FileBackend::read("/large_tool_results/r1", 1, 5, *context).text, "y");
  // Offset 9 is past the two lines and gives empty text, where a file on disk would be refused.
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
  // The type is checked here, not the text, because callers such as resolveTrashTarget catch
  // PathNotFound apart from other failures.
  EXPECT_THROW(FileBackend::read("/missing.txt", 0, 1, *context), PathNotFound);
}

TEST_F(FileReadingTest, SizeLimitIsCheckedBeforeOpening) {
  writeText(work() / "exact.txt", "");
  // resize_file extends the empty file with zero bytes up to exactly the limit, which is still
  // accepted; one byte more is refused.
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
  // The link itself lies in the work folder; its target in the outside folder is what causes the
  // refusal.
  EXPECT_EQ(failureOf([&] { FileBackend::read("/out.txt", 0, 5, *context); }), refusal::kOutsideAllowedFolders);
}

TEST_F(FileReadingTest, FIFOIsNotReadAndDoesNotBlock) {
  // A plain blocking open of a FIFO for reading waits for a writer. None exists here, so such an
  // open would hang the test.
  ASSERT_EQ(::mkfifo((work() / "pipe.txt").c_str(), 0600), 0);
  auto context = this->context();
  EXPECT_EQ(failureOf([&] { FileBackend::read("/pipe.txt", 0, 5, *context); }),
            "Error reading file '/pipe.txt': it is not a regular file.");
}

// ---- Images

// The test images are drawn here and written by libvips in the format their
// name's extension asks for, so no image file is kept in the repository.
using Paint = std::function<std::array<std::uint8_t, 4>(int x, int y)>;

// Images are GObjects, released by dropping a reference. std::unique_ptr does not call this for a
// null pointer.
struct VipsImageUnref {
  void operator()(VipsImage* image) const noexcept { g_object_unref(image); }
};
using VipsImagePtr = std::unique_ptr<VipsImage, VipsImageUnref>;

// RGBA pixels from `paint`, saved as `suffix` (".png", ".heic", ...);
// `orientation` other than 0 is written as the EXIF orientation tag.
core::Bytes encodedImage(int width, int height, const Paint& paint, const std::string& suffix, int orientation = 0) {
  if (VIPS_INIT("files_tests") != 0) ADD_FAILURE() << vips_error_buffer();
  // The cast comes first so that the product is computed in std::size_t, not int.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto rgba = paint(x, y);
      // Pixels lie row by row, four bytes each: at width 32, the pixel (2, 1) starts at byte (32 +
      // 2) * 4 = 136.
      std::copy(rgba.begin(), rgba.end(), pixels.begin() + (static_cast<std::ptrdiff_t>(y) * width + x) * 4);
    }
  VipsImagePtr image(vips_image_new_from_memory_copy(pixels.data(), pixels.size(), width, height, 4, VIPS_FORMAT_UCHAR));
  VipsImage* flat = nullptr;
  // Formats without transparency get the colours only.
  if (suffix == ".jpg" || suffix == ".jpeg" || suffix == ".bmp") {
    // Takes three bands from band 0, which leaves out the alpha band.
    vips_extract_band(image.get(), &flat, 0, "n", 3, nullptr);
    // Drops this pointer's reference to the four-band image; the extracted image keeps its own
    // reference to its input.
    image.reset(flat);
  }
  image.get()->Type = VIPS_INTERPRETATION_sRGB;
  if (orientation != 0) vips_image_set_int(image.get(), VIPS_META_ORIENTATION, orientation);
  void* buffer = nullptr;
  std::size_t length = 0;
  if (vips_image_write_to_buffer(image.get(), suffix.c_str(), &buffer, &length, nullptr) != 0) {
    // Marks the test as failed but carries on with empty bytes. The error buffer is cleared so
    // that a later message does not repeat this one.
    ADD_FAILURE() << suffix << ": " << vips_error_buffer();
    vips_error_clear();
    return {};
  }
  // Copied first, because the buffer belongs to GLib's allocator and has to go back through
  // g_free.
  core::Bytes bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
  g_free(buffer);
  return bytes;
}

void writeImage(const fs::path& path, int width, int height, const Paint& paint, int orientation = 0) {
  // The extension of the path picks the format, so the name decides what is encoded. The parent
  // folder must exist already, since std::ofstream does not create it.
  const core::Bytes bytes = encodedImage(width, height, paint, path.extension().string(), orientation);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

void writePNG(const fs::path& path, int width, int height, bool transparent) {
  writeImage(path, width, height, [&](int, int) {
    // The colour stays red at alpha 0, so a conversion that merely dropped the alpha band would
    // show up as red.
    return std::array<std::uint8_t, 4>{200, 0, 0, static_cast<std::uint8_t>(transparent ? 0 : 255)};
  });
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  // The colour at (x, y).
  std::array<int, 3> at(int x, int y) const {
    // Three bytes per pixel: in an image 32 wide, (29, 8) starts at (8 * 32 + 29) * 3 = 855. The
    // caller must keep x and y inside the image, as nothing is checked here.
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

Decoded decodeJPEG(const core::Bytes& jpeg) {
  Decoded out;
  if (VIPS_INIT("files_tests") != 0) return out;
  VipsImagePtr image(vips_image_new_from_buffer(jpeg.data(), jpeg.size(), "", nullptr));
  // After a failed decode the width and height stay 0, so the ASSERT checks on size in the tests
  // that call at() stop them before they index empty pixels.
  if (!image) {
    ADD_FAILURE() << vips_error_buffer();
    vips_error_clear();
    return out;
  }
  // at() steps through the pixels in threes and would read wrong colours with another number of
  // bands.
  EXPECT_EQ(vips_image_get_bands(image.get()), 3);
  out.width = vips_image_get_width(image.get());
  out.height = vips_image_get_height(image.get());
  std::size_t size = 0;
  void* memory = vips_image_write_to_memory(image.get(), &size);
  out.rgb.assign(static_cast<std::uint8_t*>(memory), static_cast<std::uint8_t*>(memory) + size);
  g_free(memory);
  return out;
}

// JPEG is lossy, so colours are compared with a margin: each channel may differ by up to 40, and
// 41 fails.
bool near(const std::array<int, 3>& colour, const std::array<int, 3>& expected) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(colour[c] - expected[c]) > 40) return false;
  return true;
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
  // rfind with position 0 can match at the start alone, so this tests for a prefix.
  EXPECT_EQ(text->stringValue()->rfind("data:image/jpeg;base64,", 0), 0u);
  Decoded decoded = decodeJPEG(FileBackend::imageJPEGData(work() / "photo.PNG"));
  EXPECT_EQ(decoded.width, 20);
  EXPECT_EQ(decoded.height, 10);
  // The hidden colour is (200, 0, 0). Values above 240 in red and green therefore come from the
  // white background, not from the source pixels.
  EXPECT_GT(decoded.rgb[0], 240);
  EXPECT_GT(decoded.rgb[1], 240);
}

TEST_F(FileReadingTest, LargeImagesShrinkToTheLongestSideLimit) {
  writePNG(work() / "big.png", 4000, 3000, false);
  Decoded decoded = decodeJPEG(FileBackend::imageJPEGData(work() / "big.png"));
  // The longest side goes from 4000 to 1568, a factor of 0.392, and 3000 * 0.392 = 1176 keeps the
  // proportions.
  EXPECT_EQ(decoded.width, 1568);
  EXPECT_EQ(decoded.height, 1176);
}

// Every image extension the tool lists is read: a picture red on the left
// and blue on the right comes back as a JPEG of the same picture.
TEST_F(FileReadingTest, EveryListedImageFormatIsRead) {
  const Paint halves = [](int x, int) {
    return x < 16 ? std::array<std::uint8_t, 4>{255, 0, 0, 255} : std::array<std::uint8_t, 4>{0, 0, 255, 255};
  };
  auto context = this->context();
  for (const std::string suffix :
       {".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp", ".tif", ".tiff", ".heic", ".heif", ".avif"}) {
    SCOPED_TRACE(suffix);
    const std::string name = "picture" + suffix;
    // Needs a libvips build that can write each of these formats; a missing one is reported by
    // encodedImage.
    writeImage(work() / name, 32, 16, halves);
    ASSERT_TRUE(isImagePath(name));
    const auto result = FileBackend::read("/" + name, 0, 1, *context);
    ASSERT_EQ(result.kind, FileBackend::ReadResult::Kind::image);
    const Decoded decoded = decodeJPEG(FileBackend::imageJPEGData(work() / name));
    ASSERT_EQ(decoded.width, 32);
    ASSERT_EQ(decoded.height, 16);
    // Sampled near the outer edges, well away from the colour border at x = 16, where compression
    // may blend red and blue.
    EXPECT_TRUE(near(decoded.at(2, 8), {255, 0, 0}));
    EXPECT_TRUE(near(decoded.at(29, 8), {0, 0, 255}));
  }
}

// A photo stored on its side with an EXIF orientation is shown upright: a
// landscape red-left/blue-right image tagged "turn 90 degrees clockwise"
// (orientation 6) reads as a portrait with red on top.
TEST_F(FileReadingTest, EXIFOrientationIsApplied) {
  writeImage(work() / "turned.jpg", 40, 20, [](int x, int) {
    return x < 20 ? std::array<std::uint8_t, 4>{255, 0, 0, 255} : std::array<std::uint8_t, 4>{0, 0, 255, 255};
  }, 6);
  const Decoded decoded = decodeJPEG(FileBackend::imageJPEGData(work() / "turned.jpg"));
  // Stored as 40 by 20, so the sides swap. The left half, x below 20, becomes the top half, y
  // below 20, which puts row 3 in red and row 36 in blue.
  ASSERT_EQ(decoded.width, 20);
  ASSERT_EQ(decoded.height, 40);
  EXPECT_TRUE(near(decoded.at(10, 3), {255, 0, 0}));
  EXPECT_TRUE(near(decoded.at(10, 36), {0, 0, 255}));
}

TEST_F(FileReadingTest, DamagedOrUnsupportedImagesAreRefused) {
  writeText(work() / "broken.jpg", "not an image");
  // Starts with a valid GIF signature but has no usable image behind it, so the signature alone
  // must not be enough.
  writeText(work() / "anim.gif", "GIF89a....");
  EXPECT_EQ(failureOf([&] { FileBackend::imageJPEGData(work() / "broken.jpg"); }),
            "broken.jpg kan niet als afbeelding worden gelezen (formaat niet ondersteund of beschadigd).");
  EXPECT_EQ(failureOf([&] { FileBackend::imageJPEGData(work() / "anim.gif"); }),
            "anim.gif kan niet als afbeelding worden gelezen (formaat niet ondersteund of beschadigd).");
}

}  // namespace
}  // namespace corvane::files
