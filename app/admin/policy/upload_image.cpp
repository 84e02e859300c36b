#include "admin/policy/upload_image.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <array>

#include "corvane/foundation/file_failure.h"
#include "ui/image_sources.h"

namespace corvane::app::admin {

using foundation::FileFailure;
using foundation::FileFailureCode;

namespace {

constexpr std::array<int, 5> kSizes{1600, 1280, 1024, 768, 512};
// A declared picture above 100 megapixels is refused before any decoding;
// a 10 MiB file cannot hold a real photo that large, only a crafted one.
constexpr qint64 kMaxDeclaredPixels = 100'000'000;

}  // namespace

QByteArray normalizedPNGImage(const QByteArray& bytes) {
  if (bytes.size() > kMaxUploadImageInputBytes)
    throw FileFailure(FileFailureCode::tooLarge, "the picked image is larger than 10 MiB");

  // The declared size, read from the header only.
  QSize declared;
  QByteArray format;
  {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader probe(&buffer);
    if (!probe.canRead()) throw FileFailure(FileFailureCode::tooLarge, "the picked file is no readable image");
    // The format is the one the content shows, whatever the file is named.
    format = probe.format().toLower();
    if (format == "svgz") throw FileFailure(FileFailureCode::processing, "a compressed SVG image is not taken");
    if (format == "svg" && app::svgReachesOutside(bytes))
      throw FileFailure(FileFailureCode::processing, "the SVG image draws in other files or addresses");
    declared = probe.size();
  }
  if (declared.isValid() && qint64(declared.width()) * declared.height() > kMaxDeclaredPixels)
    throw FileFailure(FileFailureCode::tooLarge, "the picked image declares too many pixels");

  for (const int side : kSizes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(true);
    // Decoded straight to the size where the format allows it, under the
    // process's own ceiling for one picture (raising it would raise it for
    // every picture from outside); the longer side is the same before and
    // after turning the picture upright.
    const QSize wanted = declared.isValid() && std::max(declared.width(), declared.height()) > side
                             ? declared.scaled(side, side, Qt::KeepAspectRatio)
                             : declared;
    if (!app::decodesScaledUnderCeiling(reader, wanted))
      throw FileFailure(FileFailureCode::tooLarge, "the picked image is too large to decode");
    QImage image = reader.read();
    if (image.isNull()) throw FileFailure(FileFailureCode::unavailable, "the image reader gave no picture");
    if (std::max(image.width(), image.height()) > side)
      image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QByteArray png;
    QBuffer out(&png);
    if (!out.open(QIODevice::WriteOnly)) throw FileFailure(FileFailureCode::unavailable, "no PNG buffer");
    QImageWriter writer(&out, "png");
    if (!writer.canWrite()) throw FileFailure(FileFailureCode::unavailable, "no PNG encoder");
    if (writer.write(image) && png.size() <= kMaxUploadImagePNGBytes) return png;
  }
  throw FileFailure(FileFailureCode::tooLarge, "no PNG within 5 MiB at any size");
}

}  // namespace corvane::app::admin
