#pragma once

#include <set>
#include <string>
#include <vector>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include "assistants/file_library.h"
#include "corvane/foundation/signed_in_context.h"
#include "ui/background_jobs.h"

namespace corvane::backend {
class Backend;
}
namespace corvane::foundation {
class FunctionGateway;
}

namespace corvane::assistants {

// The file library sheet's state: the signed-in user's newest library files
// (or images), searched by their shown name, chosen rows, uploads into the
// library from the sheet. The caller's list changes only through
// `selection()` (the sheet's Save); a sheet that is cancelled changes
// nothing, and uploads started from it stay in the library. Reads and
// uploads run on their own threads; results arrive on the GUI thread.
// Reached from QML through `AssistantEditors.fileLibrary(kind)`.
class FileLibraryModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString kind READ kind CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(int uploading READ uploading NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
  // The rows the search leaves: {id, name, display, date, chosen}.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  // Whether the loaded list is empty (not the searched one).
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
  Q_PROPERTY(int chosenCount READ chosenCount NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)

 public:
  struct Services {
    backend::Backend* backend = nullptr;
    foundation::FunctionGateway* gateway = nullptr;
    foundation::SignedInContext context;
  };

  FileLibraryModel(Services services, FileLibraryKind kind, QObject* parent = nullptr);
  ~FileLibraryModel() override;

  QString kind() const { return QString::fromUtf8(fileLibraryKindRawValue(kind_).data()); }
  bool loading() const noexcept { return loading_; }
  int uploading() const noexcept { return uploading_; }
  QString error() const { return error_; }
  QString search() const { return search_; }
  void setSearch(const QString& search);
  QVariantList rows() const;
  bool empty() const noexcept { return files_.empty(); }
  int chosenCount() const noexcept { return static_cast<int>(chosen_.size()); }
  bool canSave() const noexcept { return !chosen_.empty() && chosen_.size() <= kFileLibraryMaxChosen; }
  const std::vector<FileLibraryFile>& files() const noexcept { return files_; }

  // Reads the newest records of the user's library of this kind once.
  Q_INVOKABLE void load();
  Q_INVOKABLE void setChosen(const QString& id, bool chosen);
  // Uploads the local files among `files` (other addresses are skipped);
  // each new row comes first and chosen.
  Q_INVOKABLE void upload(const QList<QUrl>& files);
  // The caller's list with the chosen rows' stored names after it, each
  // name once.
  Q_INVOKABLE QStringList selection(const QStringList& current) const;

 Q_SIGNALS:
  void changed();

 private:
  Services services_;
  FileLibraryKind kind_;
  std::vector<FileLibraryFile> files_;
  std::set<std::string> chosen_;
  bool loading_ = true;
  int uploading_ = 0;
  QString error_;
  QString search_;
  app::BackgroundJobs jobs_;  // last: stopped first
};

}  // namespace corvane::assistants
