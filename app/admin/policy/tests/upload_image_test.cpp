// The normalisation of an image before upload: upright, bounded sides and
// bytes, and the refusals of oversized, crafted and broken inputs.

#include "admin/policy/upload_image.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QtEndian>

#include <functional>

#include "corvane/foundation/file_failure.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::app::admin {
namespace {

using foundation::FileFailure;
using foundation::FileFailureCode;

QByteArray encoded(const QImage& image, const char* format, int quality = -1,
                   QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (quality >= 0) writer.setQuality(quality);
  writer.setTransformation(transformation);
  EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
  return bytes;
}

// A picture of two halves: red on the left, blue on the right.
QImage halves(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::red);
  for (int y = 0; y < height; ++y)
    for (int x = width / 2; x < width; ++x) image.setPixel(x, y, qRgb(0, 0, 255));
  return image;
}

QImage noise(int side) {
  QImage image(side, side, QImage::Format_RGB32);
  auto* random = QRandomGenerator::global();
  for (int y = 0; y < side; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < side; ++x) line[x] = 0xff000000u | (random->generate() & 0xffffffu);
  }
  return image;
}

quint32 crc32(const QByteArray& data) {
  quint32 crc = 0xffffffffu;
  for (const char c : data) {
    crc ^= static_cast<quint8>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A small valid PNG whose header declares a picture of width x height.
QByteArray declaring(quint32 width, quint32 height) {
  QByteArray png = encoded(halves(8, 8), "png");
  qToBigEndian(width, png.data() + 16);
  qToBigEndian(height, png.data() + 20);
  qToBigEndian(crc32(png.mid(12, 17)), png.data() + 29);
  return png;
}

QImage decoded(const QByteArray& png) {
  QImage image;
  EXPECT_TRUE(image.loadFromData(png, "PNG"));
  return image;
}

TEST(UploadImageTest, PicturesComeBackUprightBoundedAndAsPNG) {
  struct Case {
    const char* name;
    std::function<QByteArray()> input;
    QSize size;
    bool blueOnTop;  // the right half turned upward or downward
  };
  const Case cases[] = {
      {"a small PNG stays as it is", [] { return encoded(halves(300, 200), "png"); }, {300, 200}, false},
      {"a wide JPEG is scaled to 1600", [] { return encoded(halves(2400, 1200), "jpeg", 90); }, {1600, 800}, false},
      {"a tall BMP is scaled to 1600", [] { return encoded(halves(900, 3600), "bmp"); }, {400, 1600}, false},
      {"a JPEG tagged as turned a quarter comes back upright",
       [] { return encoded(halves(400, 200), "jpeg", 95, QImageIOHandler::TransformationRotate90); }, {200, 400}, false},
      {"a large turned JPEG is upright and scaled",
       [] { return encoded(halves(3200, 1600), "jpeg", 90, QImageIOHandler::TransformationRotate90); }, {800, 1600},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray png = normalizedPNGImage(c.input());
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    const QImage image = decoded(png);
    EXPECT_EQ(image.size(), c.size);
    if (c.size.width() < c.size.height() && c.size == QSize(200, 400)) {
      // Turned clockwise: the left (red) half is now on top.
      EXPECT_GT(qRed(image.pixel(100, 20)), 200);
      EXPECT_GT(qBlue(image.pixel(100, 380)), 200);
    }
  }
}

TEST(UploadImageTest, APictureTooLargeAsPNGStepsDownTheSizes) {
  // Noise does not compress: at 1600 pixels its PNG is over 5 MiB.
  const QByteArray input = encoded(noise(1800), "jpeg", 100);
  ASSERT_LE(input.size(), kMaxUploadImageInputBytes);
  const QByteArray png = normalizedPNGImage(input);
  EXPECT_LE(png.size(), kMaxUploadImagePNGBytes);
  const QImage image = decoded(png);
  EXPECT_LT(image.width(), 1600);
  EXPECT_EQ(image.width(), image.height());
}

TEST(UploadImageTest, OversizedCraftedAndBrokenInputsAreRefused) {
  const QByteArray valid = encoded(halves(64, 64), "png");
  QByteArray exactLimit = valid;
  exactLimit.append(QByteArray(kMaxUploadImageInputBytes - valid.size(), '\0'));  // trailing bytes after IEND
  ASSERT_EQ(exactLimit.size(), kMaxUploadImageInputBytes);
  EXPECT_EQ(decoded(normalizedPNGImage(exactLimit)).size(), QSize(64, 64));

  struct Case {
    const char* name;
    QByteArray input;
    FileFailureCode code;
  };
  QByteArray truncated = valid.left(40);
  const Case cases[] = {
      {"one byte over 10 MiB", exactLimit + QByteArray(1, '\0'), FileFailureCode::tooLarge},
      {"not an image", QByteArray("this is a text file, not a picture"), FileFailureCode::tooLarge},
      {"empty", QByteArray(), FileFailureCode::tooLarge},
      {"a tiny file declaring 60000 x 60000 pixels", declaring(60000, 60000), FileFailureCode::tooLarge},
      // Under 100 megapixels, yet its whole decode passes the reader's ceiling.
      {"a tiny file declaring 9000 x 9000 pixels", declaring(9000, 9000), FileFailureCode::tooLarge},
      {"a PNG cut off after its header", truncated, FileFailureCode::unavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)normalizedPNGImage(c.input);
      ADD_FAILURE() << "accepted";
    } catch (const FileFailure& failure) {
      EXPECT_EQ(failure.code(), c.code);
    }
  }
}

// The process's ceiling for one decoded picture stays where it was: an
// upload decodes a large photo at its upload size beneath it and refuses a
// picture only decodable whole above it, and a hostile picture decoded
// anywhere else afterwards (a chat attachment, web content) is still
// refused. A ceiling of 16 MiB stands in for Qt's own.
TEST(UploadImageTest, AnUploadLeavesThePicturesCeilingOfTheProcessAsItWas) {
  const int ceiling = QImageReader::allocationLimit();
  struct Restore {
    int ceiling;
    ~Restore() { QImageReader::setAllocationLimit(ceiling); }
  } restore{ceiling};
  (void)normalizedPNGImage(encoded(halves(64, 64), "png"));
  EXPECT_EQ(QImageReader::allocationLimit(), ceiling);

  QImageReader::setAllocationLimit(16);
  const QByteArray photo = encoded(halves(4000, 3000), "jpeg", 80);
  EXPECT_EQ(decoded(normalizedPNGImage(photo)).size(), QSize(1600, 1200));
  // 3000 x 2000 pixels of 4 bytes: 23 MiB decoded whole.
  const QByteArray hostile = encoded(halves(3000, 2000), "png");
  try {
    (void)normalizedPNGImage(hostile);
    ADD_FAILURE() << "accepted";
  } catch (const FileFailure& failure) {
    EXPECT_EQ(failure.code(), FileFailureCode::tooLarge);
  }
  EXPECT_EQ(QImageReader::allocationLimit(), 16);
  QBuffer elsewhere;
  elsewhere.setData(hostile);
  elsewhere.open(QIODevice::ReadOnly);
  QImageReader reader(&elsewhere);
  EXPECT_TRUE(reader.read().isNull());
}

// An SVG that draws another file in: whatever the picked file is named
// (an SVG saved as "logo.png" reaches this as its bytes), the local picture
// or PDF it names must never end up in the uploaded image.
TEST(UploadImageTest, AnSVGThatDrawsInOtherFilesIsRefusedAndAPlainOneIsDrawn) {
  corvane::testing::TempDir folder;
  QImage secret(32, 32, QImage::Format_RGB32);
  secret.fill(qRgb(255, 0, 255));
  const QString picture = QString::fromStdString((folder / "secret.png").string());
  ASSERT_TRUE(secret.save(picture, "PNG"));
  const QString pdf = QString::fromStdString((folder / "secret.pdf").string());
  {
    QPdfWriter writer(pdf);
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, writer.width(), writer.height()), QColor(255, 0, 255));
  }
  const QByteArray pictureData = encoded(secret, "png").toBase64();
  const auto svg = [](const QString& body) {
    return (QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                           "width=\"64\" height=\"64\"><rect width=\"64\" height=\"64\" fill=\"#00ff00\"/>") +
            body + QStringLiteral("</svg>"))
        .toUtf8();
  };
  struct Case {
    const char* name;
    QByteArray input;
  };
  const Case refused[] = {
      {"a local picture by xlink:href",
       svg(QStringLiteral("<image xlink:href=\"%1\" width=\"64\" height=\"64\"/>").arg(picture))},
      {"a local picture by a file address",
       svg(QStringLiteral("<image xlink:href=\"file://%1\" width=\"64\" height=\"64\"/>").arg(picture))},
      {"a local picture by plain href",
       svg(QStringLiteral("<image href=\"%1\" width=\"64\" height=\"64\"/>").arg(picture))},
      {"a local PDF's first page", svg(QStringLiteral("<image xlink:href=\"%1\" width=\"64\" height=\"64\"/>").arg(pdf))},
      {"a picture behind a data address",
       svg(QStringLiteral("<image xlink:href=\"data:image/png;base64,%1\" width=\"64\" height=\"64\"/>")
               .arg(QString::fromLatin1(pictureData)))},
      {"an undeclared xlink prefix",
       QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
                      "<image xlink:href=\"%1\" width=\"64\" height=\"64\"/></svg>")
           .arg(picture)
           .toUtf8()},
      {"a style sheet instruction",
       "<?xml-stylesheet href=\"/abs/style.css\" type=\"text/css\"?>" + svg(QString())},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    try {
      const QImage drawn = decoded(normalizedPNGImage(c.input));
      ADD_FAILURE() << "accepted; the centre is " << std::hex << drawn.pixel(32, 32);
    } catch (const FileFailure& failure) {
      EXPECT_EQ(failure.code(), FileFailureCode::processing);
    }
  }

  // One that only refers to itself is drawn as it is.
  const QByteArray plain = svg(QStringLiteral(
      "<defs><rect id=\"box\" width=\"16\" height=\"16\" fill=\"#0000ff\"/></defs><use xlink:href=\"#box\"/>"));
  const QImage image = decoded(normalizedPNGImage(plain));
  EXPECT_EQ(image.size(), QSize(64, 64));
  EXPECT_EQ(QColor(image.pixel(40, 40)), QColor(0, 255, 0));
  EXPECT_EQ(QColor(image.pixel(4, 4)), QColor(0, 0, 255));
}

}  // namespace
}  // namespace corvane::app::admin
