#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

namespace corvane::forms {

// The files a form's "file" fields choose from, and the upload of new ones.
// The screen that hosts a form plugs in its attachment store; a form without
// one draws no file control.
class FormFileService : public QObject {
  Q_OBJECT
  // The attachments uploaded or chosen so far, in order, each a map with
  // "id", "fileName" and "mimeType".
  Q_PROPERTY(QVariantList selected READ selectedList NOTIFY selectedChanged)
  // The message of the last failed upload; empty when none.
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)
  Q_PROPERTY(bool uploading READ uploading NOTIFY uploadingChanged)
  // The uploads that hold no attachment yet (still running, or failed),
  // in the order they began, each a map with "id", "name", "phase" (the
  // text of its step), "progress" (0 to 1) and "error" (empty while
  // running). A service that lists them
  // lets its host show them with their own retry and removal; its fields
  // then show no upload error of their own.
  Q_PROPERTY(QVariantList uploads READ uploadList NOTIFY uploadsChanged)
  Q_PROPERTY(bool listsUploads READ listsUploads CONSTANT)

 public:
  struct Attachment {
    QString id;
    QString fileName;
    QString mimeType;
  };

  using QObject::QObject;
  ~FormFileService() override = default;

  virtual QList<Attachment> selected() const = 0;
  virtual QString error() const = 0;
  virtual bool uploading() const = 0;
  // Uploads a local file the user picked; when done it joins `selected`
  // (selectedChanged), or `error` says why not (errorChanged).
  Q_INVOKABLE virtual void upload(const QUrl& localFile) = 0;

  QVariantList selectedList() const;
  virtual QVariantList uploadList() const { return {}; }
  virtual bool listsUploads() const { return false; }
  // Sends a failed upload again; drops an upload (and its attachment).
  Q_INVOKABLE virtual void retryUpload(const QString& id) { (void)id; }
  Q_INVOKABLE virtual void removeUpload(const QString& id) { (void)id; }

 signals:
  void selectedChanged();
  void uploadsChanged();
  void errorChanged();
  void uploadingChanged();
};

// Does an accept list ("image/*, .pdf") admit a file: its entries are compared
// lower-cased with the file name's ending, the MIME type or its family;
// "*" and "*/*" admit everything, an empty list too.
bool acceptedTypesMatch(const QString& acceptedTypes, const QString& fileName, const QString& mimeType);

}  // namespace corvane::forms
