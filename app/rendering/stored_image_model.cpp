/*
 * Brings a stored image from its reference to the screen. A changed property calls load(), which
 * leads through resolved(), fetched(), downloaded() and decoded(), or ends in fail(); lookup,
 * download and decoding are handed to StoredFiles, and the answers come back on the GUI thread.
 * The steps pass along the generation number of their load, so that answers of an overtaken load
 * are ignored, and their callbacks hold a QPointer in case the model has gone. ImageCanvas is
 * independent of this chain and paints the QImage it is given.
 */
#include "rendering/stored_image_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include "chatmodel/text_source.h"
#include "rendering/ui_text.h"

namespace corvane::rendering {

StoredImageModel::StoredImageModel(QObject* parent) : QObject(parent) {}

void StoredImageModel::setFiles(StoredFiles* files) {
  if (files_ == files) return;
  files_ = files;
  emit filesChanged();
  load();
}

void StoredImageModel::setReference(const QString& reference) {
  if (reference_ == reference) return;
  reference_ = reference;
  emit referenceChanged();
  load();
}

void StoredImageModel::setResolveReference(bool resolve) {
  if (resolveReference_ == resolve) return;
  resolveReference_ = resolve;
  emit referenceChanged();
  load();
}

void StoredImageModel::setFallback(const QString& storagePath) {
  if (fallback_ == storagePath) return;
  fallback_ = storagePath;
  emit referenceChanged();
  load();
}

void StoredImageModel::setMaxShortEdge(int pixels) {
  if (maxShortEdge_ == pixels) return;
  maxShortEdge_ = pixels;
  emit referenceChanged();
  load();
}

// The image is asked first, so a failed reload over an earlier image still reads "ready", with
// failed() true beside it.
QString StoredImageModel::status() const {
  // A restart keeps what it showed (image or failure) until its load ends.
  if (hasImage()) return "ready";
  return failed_ ? "failed" : "loading";
}

// Width over height, 2.0 for 800 x 400; without an image the tile counts as square.
qreal StoredImageModel::aspectRatio() const {
  return image_.isNull() || image_.height() == 0 ? 1.0 : static_cast<qreal>(image_.width()) / image_.height();
}

QUrl StoredImageModel::file() const {
  return file_ ? QUrl::fromLocalFile(QString::fromStdString(file_->string())) : QUrl();
}

QString StoredImageModel::fileName() const {
  return file_ ? QString::fromStdString(file_->filename().string()) : QString();
}

QString StoredImageModel::openText() const { return text("MESSAGE.CLICK_TO_VIEW_IMAGE"); }
QString StoredImageModel::downloadText() const { return text("DOCUMENT_PREVIEW.DOWNLOAD"); }
QString StoredImageModel::copyText() const { return text("MESSAGE.COPY"); }
QString StoredImageModel::failedText() const { return text("MESSAGE.IMAGE_GENERATION_ERROR"); }
QString StoredImageModel::accessibleName() const { return text("PENDING_MESSAGE.IMAGE"); }

void StoredImageModel::load() {
  // Raised before the early return, so that clearing the reference or the files also cancels a
  // running load. If load 3 starts while load 2 is downloading, the answer for 2 finds generation_
  // at 3 and stops. Setting several properties in a row starts a load for each, and the last one
  // counts.
  const int generation = ++generation_;
  StoredFiles* files = files_.data();
  if (!files || reference_.isEmpty()) return;
  const std::string reference = reference_.toStdString();
  // Without resolving, the reference is taken to be a storage path and goes straight to the
  // download.
  if (!resolveReference_) {
    fetched(generation, reference);
    return;
  }
  QPointer<StoredImageModel> self(this);
  files->resolve(reference, [self, generation](std::optional<std::string> path) {
    if (StoredImageModel* model = self.data()) model->resolved(generation, path);
  });
}

void StoredImageModel::resolved(int generation, const std::optional<std::string>& path) {
  if (generation != generation_) return;
  if (!path) {
    fail(generation);
    return;
  }
  fetched(generation, *path);
}

void StoredImageModel::fetched(int generation, const std::string& storagePath) {
  StoredFiles* files = files_.data();
  if (!files) return;
  QPointer<StoredImageModel> self(this);
  // The cache may answer inside this call when it has the copy already, so downloaded() can run
  // before fetched() returns.
  files->fetch(storagePath, [self, generation, storagePath](const StorageFileCache::Result& result) {
    if (StoredImageModel* model = self.data()) model->downloaded(generation, storagePath, result);
  });
}

void StoredImageModel::downloaded(int generation, const std::string& storagePath,
                                  const StorageFileCache::Result& result) {
  StoredFiles* files = files_.data();
  if (generation != generation_ || !files) return;
  if (!result.file) {
    // The fallback is tried once, after the reference.
    const std::string fallback = fallback_.toStdString();
    // Comparing the paths is what ends the chain: when the fallback itself fails, storagePath
    // equals it and the load fails. A reference that is the same as the fallback is not tried
    // twice either.
    if (!fallback.empty() && storagePath != fallback) {
      fetched(generation, fallback);
      return;
    }
    fail(generation);
    return;
  }
  const std::filesystem::path file = *result.file;
  QPointer<StoredImageModel> self(this);
  files->decode(file, maxShortEdge_, [self, generation, file](QImage image) {
    if (StoredImageModel* model = self.data()) model->decoded(generation, file, std::move(image));
  });
}

void StoredImageModel::decoded(int generation, const std::filesystem::path& file, QImage image) {
  if (generation != generation_) return;
  // Set even when the image is null, so a copy that does not decode can still be opened or saved.
  // Unlike fail(), this step replaces the image shown, also with a null one.
  file_ = file;
  // A file that is not an image shows the placeholder or the failure.
  failed_ = image.isNull();
  image_ = std::move(image);
  emit stateChanged();
}

void StoredImageModel::fail(int generation) {
  if (generation != generation_) return;
  failed_ = true;  // the image it had stays
  emit stateChanged();
}

void StoredImageModel::open() {
  StoredFiles* files = files_.data();
  // previewRefusal() does the opening and returns the reason if it did not work; after a success
  // its empty text clears an earlier notice.
  if (file_ && files) setNotice(files->previewRefusal(*file_));
}

void StoredImageModel::setNotice(const QString& notice) {
  if (notice == notice_) return;
  notice_ = notice;
  emit stateChanged();
}

bool StoredImageModel::saveCopy(const QUrl& destination) {
  return file_ && StoredFiles::saveCopy(*file_, destination);
}

void StoredImageModel::copyImage() {
  if (image_.isNull() || !file_) return;
  // image_ may have been made smaller for maxShortEdge_, so the file is decoded again with no
  // limit, on the calling thread. If the copy can no longer be read, the image shown is used
  // instead.
  QImage full = decodeImageFile(*file_, 0);
  if (full.isNull()) full = image_;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setImage(full);
}

ImageCanvas::ImageCanvas(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void ImageCanvas::setImage(const QImage& image) {
  if (image_ == image) return;
  image_ = image;
  emit imageChanged();
  update();
}

void ImageCanvas::setCrop(bool crop) {
  if (crop_ == crop) return;
  crop_ = crop;
  emit imageChanged();
  update();
}

void ImageCanvas::setRadius(qreal radius) {
  if (qFuzzyCompare(radius_, radius)) return;
  radius_ = radius;
  emit imageChanged();
  update();
}

void ImageCanvas::paint(QPainter* painter) {
  if (image_.isNull() || width() <= 0 || height() <= 0) return;
  const QRectF box(0, 0, width(), height());
  // For a 200 x 100 image in a 100 x 100 box, cropping keeps 200 x 100 and places it from x = -50
  // to 150, so both sides are cut off equally. Fitting gives 100 x 50, placed from y = 25 to 75.
  const QSizeF scaled = QSizeF(image_.size()).scaled(box.size(), crop_ ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(),
                      scaled.height());
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  // The intersection rounds the corners of what is visible: the box when cropping, the picture
  // itself when it is fitted with empty bands around it.
  clip.addRoundedRect(box.intersected(target), radius_, radius_);
  painter->setClipPath(clip);
  painter->drawImage(target, image_);
}

}  // namespace corvane::rendering
