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

 signals:
  void selectedChanged();
  void errorChanged();
  void uploadingChanged();
};

// Does an accept list ("image/*, .pdf") admit a file: its entries are compared
// lower-cased with the file name's ending, the MIME type or its family;
// "*" and "*/*" admit everything, an empty list too.
bool acceptedTypesMatch(const QString& acceptedTypes, const QString& fileName, const QString& mimeType);

}  // namespace corvane::forms
