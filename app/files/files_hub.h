#pragma once

#include <QObject>
#include <QPointer>

#include "files/files_model.h"

namespace corvane::files {

// Where the window's views find the signed-in user's file manager model
// (QML singleton "Files" of Corvane.Files). The application sets it with
// each workspace; the model goes with the workspace that owns it.
class FilesHub final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* model READ model NOTIFY modelChanged)

 public:
  static FilesHub& shared();
  QObject* model() const { return model_.data(); }
  FilesModel* files() const { return model_.data(); }
  void setModel(FilesModel* model);

 Q_SIGNALS:
  void modelChanged();

 private:
  QPointer<FilesModel> model_;
};

}  // namespace corvane::files
