#include "composer/image_data_uri.h"

#include <QByteArray>
#include <QImage>
#include <QThread>
#include <fstream>
#include <gtest/gtest.h>

#include "composer/tests/composer_fakes.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::composer {
namespace {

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

INSTANTIATE_TEST_SUITE_P(Sizes, JpegDataURITest,
                         ::testing::Values(SizeCase{3000, 1999, 1568, 1044}, SizeCase{3136, 2000, 1568, 1000},
                                           SizeCase{1000, 800, 1000, 800}));

TEST(JpegDataURIFlatteningTest, TransparencyBecomesWhiteAndNonImagesGiveNone) {
  corvane::testing::TempDir dir;
  QImage clear(40, 30, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  const auto file = dir.path() / "clear.png";
  ASSERT_TRUE(clear.save(QString::fromStdString(file.string())));
  const auto image = decode(jpegDataURI(file).value());
  const QColor pixel = image.pixelColor(20, 15);
  EXPECT_GT(pixel.red(), 245);
  EXPECT_GT(pixel.green(), 245);
  EXPECT_GT(pixel.blue(), 245);
  std::ofstream(dir.path() / "notes.png") << "not a picture";
  EXPECT_EQ(jpegDataURI(dir.path() / "notes.png"), std::nullopt);
  EXPECT_EQ(jpegDataURI(dir.path() / "missing.png"), std::nullopt);
}

TEST(JpegDataURIAsyncTest, AnswersOnTheContextThread) {
  corvane::testing::TempDir dir;
  QImage source(20, 10, QImage::Format_RGB32);
  source.fill(Qt::red);
  const auto file = dir.path() / "red.bmp";
  ASSERT_TRUE(source.save(QString::fromStdString(file.string())));
  QObject context;
  std::optional<std::optional<std::string>> answer;
  Qt::HANDLE thread = nullptr;
  jpegDataURIAsync(file, &context, [&](std::optional<std::string> uri) {
    thread = QThread::currentThreadId();
    answer = std::move(uri);
  });
  ASSERT_TRUE(fakes::waitFor([&] { return answer.has_value(); }));
  EXPECT_EQ(thread, QThread::currentThreadId());
  EXPECT_TRUE(answer->has_value());
}

}  // namespace
}  // namespace corvane::composer
