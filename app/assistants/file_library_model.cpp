/*
 * Keeps the rows, the chosen ids and the search text behind a file picker, and fills them from
 * background jobs. Loading and uploading copy what they need into a job, which does the slow work
 * and posts its outcome back; only that posted step changes the model. Choices are held by record
 * id apart from the rows, so searching doesn't disturb them, and stored names are worked out from
 * both when the selection is asked for. One signal, changed, announces every change of state.
 */
#include "assistants/file_library_model.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include "assistants/assistant_backend.h"
#include "corvane/backend/backend.h"
#include "corvane/backend/query.h"
#include "corvane/foundation/cloud_file_store.h"
#include "ui/interface_locale.h"
#include "ui/qt_conversions.h"

namespace corvane::assistants {

namespace {

// Gives an empty text when the record has no date; otherwise the moment is shown in local time and
// in the interface's locale.
QString dateText(const std::optional<backend::Timestamp>& date) {
  if (!date) return {};
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(date->toUnixMillis()).toLocalTime();
  return app::interfaceLocale().toString(when, QLocale::ShortFormat);
}

}  // namespace

FileLibraryModel::FileLibraryModel(Services services, FileLibraryKind kind, QObject* parent)
    : QObject(parent), services_(std::move(services)), kind_(kind) {}

// Stops the jobs in the destructor's body, while the other members still exist.
FileLibraryModel::~FileLibraryModel() { jobs_.stopAll(); }

void FileLibraryModel::setSearch(const QString& search) {
  // Setting the same text again emits nothing, so a binding that writes its own value back
  // settles.
  if (search_ == search) return;
  search_ = search;
  Q_EMIT changed();
}

QVariantList FileLibraryModel::rows() const {
  QVariantList out;
  for (const auto& file : files_) {
    const QString display = app::toQString(file.display);
    // Matches the shown name only, ignoring case: "rap" finds "Jaarrapport.pdf". A chosen row that
    // the search leaves out stays chosen.
    if (!search_.isEmpty() && !display.contains(search_, Qt::CaseInsensitive)) continue;
    out.push_back(QVariantMap{{"id", app::toQString(file.id)},
                              {"name", app::toQString(file.name)},
                              {"display", display},
                              {"date", dateText(file.date)},
                              {"chosen", chosen_.contains(file.id)}});
  }
  return out;
}

void FileLibraryModel::load() {
  loading_ = true;
  Q_EMIT changed();
  backend::Backend* store = services_.backend;
  // The job works on copies of the user id and type, so its thread doesn't read the model's
  // members.
  const std::string uid = services_.context.uid;
  const std::string type(fileLibraryKindRawValue(kind_));
  QPointer<FileLibraryModel> self(this);
  jobs_.start([self, store, uid, type](std::stop_token stop) {
    std::vector<FileLibraryFile> files;
    std::string error;
    try {
      // A missing backend takes the same way out as a failed query and ends as the model's error
      // text.
      if (store == nullptr) throw std::runtime_error("no backend");
      // The limit counts records before hidden or unusable ones are dropped: 200 records with 5
      // hidden give 195 rows.
      const auto request =
          backend::Query(backend::CollectionPath::fromSegments({"bestanden"}))
              .whereEqualTo(backend::FieldPath("_fl_meta_.createdBy"), backend::DocumentValue(uid))
              .whereEqualTo(backend::FieldPath("type"), backend::DocumentValue(type))
              .orderBy(backend::FieldPath("_fl_meta_.createdDate"), backend::SortDirection::descending)
              .limit(kFileLibraryLimit);
      const auto snapshot = store->database().query(request, backend::Source::defaultSource, stop);
      for (const auto& document : snapshot.documents) {
        if (!document.exists()) continue;
        if (auto row = fileLibraryFile(document.id(), *document.data)) files.push_back(std::move(*row));
      }
    } catch (const std::exception& e) {
      error = friendlyErrorMessage(e);
    }
    app::postGuarded(self, [self, files = std::move(files), error]() mutable {
      FileLibraryModel* m = self.data();
      if (m == nullptr) return;
      // A failed read leaves the rows already held in place and sets only the error.
      if (error.empty()) {
        m->files_ = std::move(files);
      } else {
        m->error_ = app::toQString(error);
      }
      m->loading_ = false;
      Q_EMIT m->changed();
    });
  });
}

// Sets no upper limit: an eleventh choice is accepted, and canSave() then turns false until one is
// taken back.
void FileLibraryModel::setChosen(const QString& id, bool chosen) {
  const std::string key = id.toStdString();
  if (chosen == chosen_.contains(key)) return;
  if (chosen) {
    chosen_.insert(key);
  } else {
    chosen_.erase(key);
  }
  Q_EMIT changed();
}

void FileLibraryModel::upload(const QList<QUrl>& files) {
  for (const QUrl& url : files) {
    if (!url.isLocalFile()) continue;
    const std::filesystem::path path = url.toLocalFile().toStdString();
    // Counted before the job starts and taken off in the posted result, on success and failure
    // alike, so the count covers each file still under way.
    ++uploading_;
    Q_EMIT changed();
    backend::Backend* store = services_.backend;
    foundation::FunctionGateway* gateway = services_.gateway;
    const foundation::SignedInContext context = services_.context;
    QPointer<FileLibraryModel> self(this);
    jobs_.start([self, store, gateway, context, path](std::stop_token stop) {
      std::optional<foundation::CloudFileStore::Uploaded> uploaded;
      std::string error;
      try {
        if (store == nullptr || gateway == nullptr) throw std::runtime_error("no backend");
        uploaded = foundation::CloudFileStore(*store, *gateway, context).upload(path, false, {}, stop);
      } catch (const std::exception& e) {
        error = friendlyErrorMessage(e);
      }
      const std::string shown = path.filename().string();
      app::postGuarded(self, [self, uploaded, error, shown] {
        FileLibraryModel* m = self.data();
        if (m == nullptr) return;
        if (uploaded) {
          // The row is made from the upload's answer, the local file name and this machine's
          // clock, so the new file shows without another query.
          FileLibraryFile row{uploaded->id, uploaded->fileName, shown,
                              backend::Timestamp::fromTimePoint(std::chrono::system_clock::now())};
          m->files_.insert(m->files_.begin(), row);
          m->chosen_.insert(row.id);
        } else {
          m->error_ = app::toQString(error);
        }
        --m->uploading_;
        Q_EMIT m->changed();
      });
    });
  }
}

// Goes through the loaded rows rather than rows(), so chosen files that the search hides are
// included. It changes nothing in the model and can be called repeatedly.
QStringList FileLibraryModel::selection(const QStringList& current) const {
  std::vector<std::string> names;
  for (const QString& name : current) names.push_back(name.toStdString());
  QStringList out;
  for (const auto& name : mergedSelection(names, files_, chosen_)) out.push_back(app::toQString(name));
  return out;
}

}  // namespace corvane::assistants
