#pragma once

#include <filesystem>
#include <optional>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "rendering/stored_files.h"

namespace corvane::rendering {

// One stored image as a thumbnail or a generated-image tile shows it: it
// loads when both `files` and `reference` are set and again when the
// reference changes. A tile's reference may name a file record
// (`resolveReference`); a thumbnail's is a storage path. The image shown
// changes only when a load succeeds (a later load keeps the old image until
// then); `status` is "loading", "ready" or "failed" (no path, a failed
// download, or a file that is not an image).
class StoredImageModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(corvane::rendering::StoredFiles* files READ files WRITE setFiles NOTIFY filesChanged)
  Q_PROPERTY(QString reference READ reference WRITE setReference NOTIFY referenceChanged)
  Q_PROPERTY(bool resolveReference READ resolveReference WRITE setResolveReference NOTIFY referenceChanged)
  // A storage path tried when the reference's download fails (a picture
  // whose sized copy was never made); none when empty.
  Q_PROPERTY(QString fallback READ fallback WRITE setFallback NOTIFY referenceChanged)
  Q_PROPERTY(int maxShortEdge READ maxShortEdge WRITE setMaxShortEdge NOTIFY referenceChanged)
  Q_PROPERTY(QString status READ status NOTIFY stateChanged)
  Q_PROPERTY(QImage image READ image NOTIFY stateChanged)
  Q_PROPERTY(bool hasImage READ hasImage NOTIFY stateChanged)
  // The last load ended without an image (an earlier image may still show).
  Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
  Q_PROPERTY(qreal aspectRatio READ aspectRatio NOTIFY stateChanged)
  Q_PROPERTY(QUrl file READ file NOTIFY stateChanged)
  Q_PROPERTY(QString fileName READ fileName NOTIFY stateChanged)
  Q_PROPERTY(QString openText READ openText CONSTANT)
  Q_PROPERTY(QString downloadText READ downloadText CONSTANT)
  Q_PROPERTY(QString copyText READ copyText CONSTANT)
  Q_PROPERTY(QString failedText READ failedText CONSTANT)
  Q_PROPERTY(QString accessibleName READ accessibleName CONSTANT)
  // Why the last open() did not open the copy (a program or launcher is
  // refused), for the tile the user clicked; empty otherwise.
  Q_PROPERTY(QString notice READ notice WRITE setNotice NOTIFY stateChanged)

 public:
  explicit StoredImageModel(QObject* parent = nullptr);

  StoredFiles* files() const { return files_; }
  void setFiles(StoredFiles* files);
  QString reference() const { return reference_; }
  void setReference(const QString& reference);
  bool resolveReference() const { return resolveReference_; }
  void setResolveReference(bool resolve);
  QString fallback() const { return fallback_; }
  void setFallback(const QString& storagePath);
  int maxShortEdge() const { return maxShortEdge_; }
  void setMaxShortEdge(int pixels);

  QString status() const;
  QImage image() const { return image_; }
  bool hasImage() const { return !image_.isNull(); }
  bool failed() const { return failed_; }
  qreal aspectRatio() const;
  QUrl file() const;
  QString fileName() const;
  QString openText() const;
  QString downloadText() const;
  QString copyText() const;
  QString failedText() const;
  QString accessibleName() const;
  QString notice() const { return notice_; }
  void setNotice(const QString& notice);

  // The local copy in the desktop's viewer; nothing before it is there.
  Q_INVOKABLE void open();
  // The local copy to a place the user chose; false when that failed or
  // there is no copy yet.
  Q_INVOKABLE bool saveCopy(const QUrl& destination);
  // The image alone on the clipboard, at its full size; nothing without one.
  Q_INVOKABLE void copyImage();

 Q_SIGNALS:
  void filesChanged();
  void referenceChanged();
  void stateChanged();

 private:
  void load();
  void resolved(int generation, const std::optional<std::string>& path);
  void fetched(int generation, const std::string& storagePath);
  void downloaded(int generation, const std::string& storagePath, const StorageFileCache::Result& result);
  void decoded(int generation, const std::filesystem::path& file, QImage image);
  void fail(int generation);

  QPointer<StoredFiles> files_;
  QString reference_;
  QString fallback_;
  bool resolveReference_ = false;
  int maxShortEdge_ = 0;
  int generation_ = 0;
  bool failed_ = false;
  QImage image_;
  std::optional<std::filesystem::path> file_;
  QString notice_;
};

// Paints an image filling its box (cropped) or fitted into it, clipped to a
// rounded rectangle.
class ImageCanvas : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
  Q_PROPERTY(bool crop READ crop WRITE setCrop NOTIFY imageChanged)
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY imageChanged)

 public:
  explicit ImageCanvas(QQuickItem* parent = nullptr);
  QImage image() const { return image_; }
  void setImage(const QImage& image);
  bool crop() const { return crop_; }
  void setCrop(bool crop);
  qreal radius() const { return radius_; }
  void setRadius(qreal radius);
  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void imageChanged();

 private:
  QImage image_;
  bool crop_ = true;
  qreal radius_ = 0;
};

}  // namespace corvane::rendering
