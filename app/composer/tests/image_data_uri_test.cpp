/*
 * Checks how a picture file becomes a JPEG data URI: the size it gets, what happens to
 * transparency, and which files give nothing. The tests write files into a temporary folder and
 * hand over their paths; most decode the answer again, so they judge the picture and not the
 * encoded bytes. imagePicture also tells an unreadable file from one that is readable but not
 * drawn, and the asynchronous form is checked for the thread it answers on.
 */
#include "composer/image_data_uri.h"

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QThread>
#include <fstream>
#include <gtest/gtest.h>

#include "composer/tests/composer_fakes.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::composer {
namespace {

// Turns a data URI back into an image. A wrong prefix fails the test without ending it, and data
// that is no JPEG gives a null image of 0 by 0, so a size check on it fails too.
QImage decode(const std::string& uri) {
  const std::string prefix = "data:image/jpeg;base64,";
  EXPECT_EQ(uri.rfind(prefix, 0), 0u);
  return QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(uri.substr(prefix.size()))), "JPEG");
}

struct SizeCase {
  int width, height, outWidth, outHeight;
};

class JpegDataURITest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(JpegDataURITest, ScalesToTheLongSideLimit) {
  corvane::testing::TempDir dir;
  const auto& c = GetParam();
  QImage source(c.width, c.height, QImage::Format_RGB32);
  source.fill(Qt::darkGreen);
  const auto file = dir.path() / "picture.png";
  ASSERT_TRUE(source.save(QString::fromStdString(file.string())));
  const auto uri = jpegDataURI(file);
  ASSERT_TRUE(uri);
  const auto image = decode(*uri);
  EXPECT_EQ(image.width(), c.outWidth);
  EXPECT_EQ(image.height(), c.outHeight);
}

// The long side is held to 1568 and the short side keeps the ratio with its fraction dropped: 1999
// * 1568 / 3000 = 1044.8 becomes 1044. 3136 by 2000 is exactly halved, and 1000 by 800 is under
// the limit and is not enlarged.
INSTANTIATE_TEST_SUITE_P(Sizes, JpegDataURITest,
                         ::testing::Values(SizeCase{3000, 1999, 1568, 1044}, SizeCase{3136, 2000, 1568, 1000},
                                           SizeCase{1000, 800, 1000, 800}));

TEST(JpegDataURIFlatteningTest, TransparencyBecomesWhiteAndNonImagesGiveNone) {
  corvane::testing::TempDir dir;
  QImage clear(40, 30, QImage::Format_ARGB32);
  // Qt::transparent is black with zero alpha, so merely dropping the alpha channel would give a
  // black picture, not a white one.
  clear.fill(Qt::transparent);
  const auto file = dir.path() / "clear.png";
  ASSERT_TRUE(clear.save(QString::fromStdString(file.string())));
  const auto image = decode(jpegDataURI(file).value());
  const QColor pixel = image.pixelColor(20, 15);
  // JPEG is lossy, so nearly white is enough.
  EXPECT_GT(pixel.red(), 245);
  EXPECT_GT(pixel.green(), 245);
  EXPECT_GT(pixel.blue(), 245);
  std::ofstream(dir.path() / "notes.png") << "not a picture";
  EXPECT_EQ(jpegDataURI(dir.path() / "notes.png"), std::nullopt);
  EXPECT_EQ(jpegDataURI(dir.path() / "missing.png"), std::nullopt);
}

// An SVG that draws a picture of this computer in would carry it to the
// model: it gives no picture, whatever the file is named; one that draws
// only itself is sent as before.
TEST(JpegDataURIFlatteningTest, AnSVGNamingALocalPictureGivesNone) {
  corvane::testing::TempDir dir;
  // The picture exists and is valid, so the refusals below cannot come from a link that leads
  // nowhere.
  QImage secret(16, 16, QImage::Format_RGB32);
  secret.fill(qRgb(255, 0, 255));
  const auto picture = dir.path() / "secret.png";
  ASSERT_TRUE(secret.save(QString::fromStdString(picture.string())));
  // The body comes after the green rectangle and is therefore painted over it.
  const auto svg = [](const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"64\" "
           "height=\"64\"><rect width=\"64\" height=\"64\" fill=\"#00ff00\"/>" +
           body + "</svg>";
  };
  // The two refused files cover different routes: an absolute path through xlink:href in a .svg,
  // and a relative name through plain href in an SVG that is called .png.
  std::ofstream(dir.path() / "hostile.svg")
      << svg("<image xlink:href=\"" + picture.string() + "\" width=\"64\" height=\"64\"/>");
  std::ofstream(dir.path() / "hostile.png") << svg("<image href=\"secret.png\" width=\"64\" height=\"64\"/>");
  std::ofstream(dir.path() / "plain.svg") << svg("");
  EXPECT_EQ(jpegDataURI(dir.path() / "hostile.svg"), std::nullopt);
  EXPECT_EQ(jpegDataURI(dir.path() / "hostile.png"), std::nullopt);
  const auto plain = jpegDataURI(dir.path() / "plain.svg");
  ASSERT_TRUE(plain);
  // The middle of the 64 by 64 drawing, with room for JPEG loss. The bound on red also rules out a
  // white page, which would pass the check on green alone.
  const QColor centre = decode(*plain).pixelColor(32, 32);
  EXPECT_GT(centre.green(), 200);
  EXPECT_LT(centre.red(), 60);
}

// A photo whose full decode passes the image reader's memory ceiling (a
// phone's 48 megapixels against Qt's 128 MiB; here a ceiling of 16 MiB) is
// decoded at the size it is sent at, not refused.
TEST(JpegDataURITest, APhotoAboveTheReadersCeilingIsDecodedSmall) {
  corvane::testing::TempDir dir;
  // At 4 bytes a pixel this takes 48,000,000 bytes, about 46 MiB, well over the 16 MiB set below.
  // At 1568 by 1176 it takes about 7 MiB and fits.
  QImage photo(4000, 3000, QImage::Format_RGB32);
  photo.fill(QColor(30, 90, 200));
  const auto file = dir.path() / "photo.jpg";
  ASSERT_TRUE(photo.save(QString::fromStdString(file.string()), "JPEG", 80));
  photo = QImage();
  // The limit holds for the whole process. It is put back straight after the call, before an
  // ASSERT can leave the test, or later tests would run under 16 MiB.
  const int ceiling = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(16);
  const auto uri = jpegDataURI(file);
  QImageReader::setAllocationLimit(ceiling);
  ASSERT_TRUE(uri);
  const QImage image = decode(*uri);
  // 3000 * 1568 / 4000 is exactly 1176, so no rounding is involved.
  EXPECT_EQ(image.size(), QSize(1568, 1176));
}

// A file that holds no picture the reader decodes is unreadable: a PNG
// whose data stops after its header, text under an image's name, an empty
// file. An SVG that names a file of this computer is readable, only not
// drawn; a sound picture is drawn.
TEST(ImagePictureTest, SaysWhichFilesHoldNoPicture) {
  corvane::testing::TempDir dir;
  // Writes the bytes unchanged, thanks to binary mode, and returns the path, so that the table
  // below can create its files in place.
  const auto write = [&](const char* name, const std::string& bytes) {
    const auto file = dir.path() / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  };
  QImage sound(8, 8, QImage::Format_RGB32);
  sound.fill(Qt::blue);
  const auto soundFile = dir.path() / "goed.png";
  ASSERT_TRUE(sound.save(QString::fromStdString(soundFile.string())));
  // The length is given because the literal holds null bytes: built from a plain C string, it
  // would end at the first of them.
  const std::string pngStart("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x08\0\0\0\x08\x08\x02\0\0\0", 29);
  // Two flags are needed because the SVG case has both false: the file can be read, yet gives no
  // picture.
  const struct {
    std::filesystem::path file;
    bool unreadable;
    bool drawn;
  } cases[] = {
      {write("kapot.png", pngStart + std::string(40, 'Z')), true, false},
      {write("foto.jpg", "Dit is een tekst, geen foto.\n"), true, false},
      {write("leeg.png", ""), true, false},
      {write("buiten.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">"
                           "<image href=\"/etc/passwd.png\" width=\"8\" height=\"8\"/></svg>"),
       false, false},
      {soundFile, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    const ImagePicture picture = imagePicture(c.file);
    EXPECT_EQ(picture.unreadable, c.unreadable);
    EXPECT_EQ(picture.dataURI.has_value(), c.drawn);
    // Both entry points must agree on which files give a picture.
    EXPECT_EQ(jpegDataURI(c.file).has_value(), c.drawn);
  }
}

TEST(JpegDataURIAsyncTest, AnswersOnTheContextThread) {
  corvane::testing::TempDir dir;
  QImage source(20, 10, QImage::Format_RGB32);
  source.fill(Qt::red);
  const auto file = dir.path() / "red.bmp";
  ASSERT_TRUE(source.save(QString::fromStdString(file.string())));
  // The context lives in the test's own thread, which makes that the thread the answer is expected
  // on.
  QObject context;
  // The outer optional says whether the callback has run, the inner one whether it brought a
  // picture. With a single one, a refused file would look like an answer still to come.
  std::optional<std::optional<std::string>> answer;
  Qt::HANDLE thread = nullptr;
  jpegDataURIAsync(file, &context, [&](ImagePicture picture) {
    thread = QThread::currentThreadId();
    answer = std::move(picture.dataURI);
  });
  ASSERT_TRUE(fakes::waitFor([&] { return answer.has_value(); }));
  EXPECT_EQ(thread, QThread::currentThreadId());
  EXPECT_TRUE(answer->has_value());
}

}  // namespace
}  // namespace corvane::composer
