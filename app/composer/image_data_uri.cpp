#include "composer/image_data_uri.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include "composer/composer_rules.h"
#include "ui/gui_tasks.h"
#include "ui/image_sources.h"

namespace corvane::composer {

std::optional<std::string> jpegDataURI(const std::filesystem::path& file) { return imagePicture(file).dataURI; }

ImagePicture imagePicture(const std::filesystem::path& file) {
  QImageReader reader(QString::fromStdString(file.string()));
  reader.setAutoTransform(true);
  // No format the reader knows from the content: not an image at all.
  if (!reader.canRead()) return {std::nullopt, true};
  if (!app::drawsOnlyItself(reader)) return {};
  // Decoded straight to the size it is sent at where the format allows it
  // (a phone's photo would otherwise pass the reader's memory ceiling); the
  // longer side is the same before and after turning the picture upright.
  QSize wanted;
  if (const QSize declared = reader.size(); declared.isValid()) {
    const auto scaled = scaledImageSize({declared.width(), declared.height()});
    wanted = QSize(scaled.width, scaled.height);
  }
  if (!app::decodesScaledUnderCeiling(reader, wanted)) return {};
  const QImage source = reader.read();
  // Its format's start, but no picture behind it: damaged.
  if (source.isNull()) return {std::nullopt, true};
  const auto size = scaledImageSize({source.width(), source.height()});
  QImage canvas(size.width, size.height, QImage::Format_RGB32);
  if (canvas.isNull()) return {};
  canvas.fill(Qt::white);
  {
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(0, 0, size.width, size.height), source);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!canvas.save(&buffer, "JPEG", static_cast<int>(kJpegQuality * 100.0 + 0.5))) return {};
  return {"data:image/jpeg;base64," + bytes.toBase64().toStdString(), false};
}

void jpegDataURIAsync(const std::filesystem::path& file, QObject* context, std::function<void(ImagePicture)> done) {
  QPointer<QObject> guard(context);
  QThreadPool::globalInstance()->start([file, guard, done = std::move(done)]() mutable {
    auto uri = imagePicture(file);
    // The context may go while the picture is encoded: the answer is posted
    // to the application object and the guard is read on the GUI thread.
    app::postToGuiThread([guard, done = std::move(done), uri = std::move(uri)]() mutable {
      if (guard) done(std::move(uri));
    });
  });
}

}  // namespace corvane::composer
