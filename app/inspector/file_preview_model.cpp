/*
 * Decides how a file can be previewed, loads what is needed and offers it to the view as text, a
 * PDF address or sheets of cells. Construction and each signal of the file watcher lead to reload,
 * which reads plain text at once and leaves office files and sheets to worker threads. Their
 * outcome comes back on the GUI thread in applyPdf or applyWorkbook, where a generation number
 * drops what a newer load has overtaken. When a later load throws, the pages or sheets already
 * shown stay. The sheet accessors compute from the stored workbook and the active index at each
 * call.
 */
#include "inspector/file_preview_model.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QTemporaryFile>
#include <QVariantMap>
#include <charconv>
#include <exception>
#include <filesystem>
#include <thread>

#include "corvane/foundation/private_cache_folder.h"
#include "corvane/foundation/translation_catalogs.h"
#include "ui/background_jobs.h"
#include "ui/image_sources.h"
#include "ui/qt_conversions.h"

namespace corvane::inspector {

namespace {

// Plain text is shown up to this many bytes.
constexpr qint64 kTextLimit = 256 * 1024;

// Runs `work` on a worker of the model's own and hands its outcome to
// `apply` on the GUI thread, while the model is still there. The model
// joins its workers when it goes.
template <typename Result, typename Work, typename Apply>
void runAside(QObject* model, std::vector<std::jthread>& workers, Work work, Apply apply) {
  // Taken on the GUI thread before the worker starts. It turns null when the model is destroyed,
  // so an outcome that arrives later finds nobody to be applied to.
  QPointer<QObject> guard(model);
  workers.emplace_back([guard, work = std::move(work), apply = std::move(apply)]() mutable {
    std::optional<Result> result;
    std::optional<std::string> error;
    // An exception that left the thread function would end the whole program, so everything is
    // caught here and travels on as text. An empty string means a failure without a known reason.
    try {
      result = work();
    } catch (const std::exception& failure) {
      error = std::string(failure.what());
    } catch (...) {
      error = std::string();
    }
    app::postGuarded(guard, [apply = std::move(apply), result = std::move(result), error = std::move(error)]() mutable {
      apply(std::move(result), std::move(error));
    });
  });
}

}  // namespace

FilePreviewModel::FilePreviewModel(std::optional<std::filesystem::path> file, QString name, Texts texts, QObject* parent)
    : QObject(parent), file_(std::move(file)), name_(std::move(name)), texts_(std::move(texts)) {
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &FilePreviewModel::reload);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FilePreviewModel::reload);
  // Loads straight away, so the kind and any plain text are there as soon as the constructor
  // returns.
  reload();
}

// Destroying the workers joins them, so closing a preview waits for a conversion that is still
// running; the work takes no stop token and runs to its end.
FilePreviewModel::~FilePreviewModel() = default;

QString FilePreviewModel::pathText() const { return file_ ? app::toQString(file_->string()) : QString(); }
QUrl FilePreviewModel::url() const { return file_ ? QUrl::fromLocalFile(pathText()) : QUrl(); }
QString FilePreviewModel::kind() const { return app::toQString(rawValue(kind_)); }
// Without a file the symbol is chosen from the display name, so an entry whose file is missing
// still gets one.
QString FilePreviewModel::symbol() const { return app::toQString(fileKindSymbol(file_.value_or(name_.toStdString()))); }

// Called again at each reload, because QFileSystemWatcher stops following a file that was removed
// or replaced. The contains checks keep a path from being added twice.
void FilePreviewModel::watch() {
  if (!file_) return;
  const QString path = pathText();
  if (!watcher_.files().contains(path) && QFile::exists(path)) watcher_.addPath(path);
  // The folder too: a file saved by replacing it, or deleted and made again.
  const QString folder = app::toQString(file_->parent_path().string());
  if (!watcher_.directories().contains(folder)) watcher_.addPath(folder);
}

void FilePreviewModel::reload() {
  PreviewKind kind = file_ ? previewKind(*file_) : PreviewKind::missing;
  // A picture that draws other files or addresses into itself (an SVG
  // naming a file of this computer) is not drawn: it shows as a file
  // without a preview.
  if (kind == PreviewKind::image) {
    QImageReader reader(pathText());
    if (!app::drawsOnlyItself(reader)) kind = PreviewKind::other;
  }
  kind_ = kind;
  ++revision_;
  // Watching starts before the content is read, so a change made during the reading still brings
  // another reload.
  watch();
  if (kind == PreviewKind::text) {
    QFile file(pathText());
    // Emptied before the file is opened, so a file that can no longer be read does not keep
    // showing its old text.
    text_.clear();
    textTruncated_ = false;
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = file.read(kTextLimit);
      // Compares the full size with the limit of 262144 bytes: a file of exactly that size is
      // complete, and one byte more marks the text as cut off.
      textTruncated_ = file.size() > kTextLimit;
      text_ = QString::fromUtf8(bytes);
    }
  }
  if (kind == PreviewKind::sheet || kind == PreviewKind::office) {
    // Only the first load shows as loading. On a later reload the status stays as it was until the
    // new outcome arrives, so the shown preview does not flicker away at each save.
    if (status_.isEmpty()) status_ = QStringLiteral("loading");
    startLoad();
  }
  Q_EMIT changed();
}

void FilePreviewModel::startLoad() {
  // Each load gets the next number. If the file is saved twice quickly, loads 1 and 2 run side by
  // side, and whatever load 1 brings is dropped because generation_ is already 2.
  const int generation = ++generation_;
  // A copy for the worker, which must not touch the model. The optional has a value here, since
  // without a file the kind is missing and no load starts.
  const std::filesystem::path file = *file_;
  if (kind_ == PreviewKind::office) {
    // The result has two layers of optional: the outer one is empty if the work threw, the inner
    // one if it ran but had nothing to give. Both become nullopt below, and the error tells them
    // apart.
    runAside<std::optional<std::string>>(
        this, workers_, [file] { return office::OfficePreview::pdf(file); },
        [this, generation](std::optional<std::optional<std::string>> bytes, std::optional<std::string> error) {
          applyPdf(generation, bytes ? std::move(*bytes) : std::nullopt, std::move(error));
        });
  } else {
    runAside<std::optional<office::PreviewWorkbook>>(
        this, workers_, [file] { return office::OfficePreview::workbook(file); },
        [this, generation](std::optional<std::optional<office::PreviewWorkbook>> book, std::optional<std::string> error) {
          applyWorkbook(generation, book ? std::move(*book) : std::nullopt, std::move(error));
        });
  }
}

void FilePreviewModel::applyPdf(int generation, std::optional<std::string> bytes, std::optional<std::string> error) {
  if (generation != generation_) return;  // a newer load is on its way
  if (error) {
    failure_ = app::toQString(*error);
    hasFailure_ = true;
    // With an earlier PDF on show the status stays as it is and the failure is only recorded
    // beside it.
    if (pdfSource_.isEmpty()) status_ = QStringLiteral("failed");
  } else if (!bytes || bytes->rfind("%PDF", 0) != 0) {
    // No pages, or bytes that are not a PDF: the failure without a reason.
    pdfSource_.clear();
    // Dropping the object also deletes the temporary file, so the address to it is cleared first.
    pdfFile_.reset();
    failure_.clear();
    hasFailure_ = true;
    status_ = QStringLiteral("failed");
  } else {
    // The drawn pages of the user's document wait in a 0600 file of a
    // unique name in the user's own cache folder, not the shared /tmp.
    QString root;
    try {
      root = app::toQString(foundation::privateTemporaryRoot().string());
    } catch (const std::filesystem::filesystem_error&) {
    }
    auto pdf = std::make_unique<QTemporaryFile>(root + QStringLiteral("/corvane-preview-XXXXXX.pdf"));
    // The test for an empty root comes first, as the name would otherwise point into the root of
    // the file system. A write that stored fewer bytes than asked counts as failed.
    if (!root.isEmpty() && pdf->open() && pdf->write(bytes->data(), static_cast<qint64>(bytes->size())) == static_cast<qint64>(bytes->size())) {
      // The file stays open in this object, so the bytes must leave its buffer before anyone reads
      // it by name.
      pdf->flush();
      // Replaces the previous temporary file, which is deleted with its object; the address
      // changes to the new one before any signal goes out.
      pdfFile_ = std::move(pdf);
      pdfSource_ = QUrl::fromLocalFile(pdfFile_->fileName());
      status_ = QStringLiteral("ready");
    } else if (pdfSource_.isEmpty()) {
      failure_ = pdf->errorString();
      hasFailure_ = true;
      status_ = QStringLiteral("failed");
    }
  }
  Q_EMIT changed();
  Q_EMIT loaded();
}

void FilePreviewModel::applyWorkbook(int generation, std::optional<office::PreviewWorkbook> workbook,
                                     std::optional<std::string> error) {
  if (generation != generation_) return;
  if (error) {
    failure_ = app::toQString(*error);
    hasFailure_ = true;
    if (!workbook_) status_ = QStringLiteral("failed");
  } else {
    workbook_ = std::move(workbook);
    const int count = workbook_ ? static_cast<int>(workbook_->sheets.size()) : 0;
    // Keeps the chosen sheet where possible. With sheet 4 active and three sheets left it becomes
    // min(4, 2) = 2; with none, the inner max prevents -1 and gives 0.
    active_ = std::min(active_, std::max(count - 1, 0));
    status_ = workbook_ ? QStringLiteral("ready") : QStringLiteral("failed");
  }
  Q_EMIT changed();
  Q_EMIT loaded();
}

QStringList FilePreviewModel::sheetNames() const {
  QStringList names;
  // A workbook with one sheet gives an empty list, the same as no workbook.
  if (workbook_ && workbook_->sheets.size() >= 2) {
    for (const auto& sheet : workbook_->sheets) names.push_back(app::toQString(sheet.name));
  }
  return names;
}

void FilePreviewModel::setActiveSheet(int index) {
  if (!workbook_ || index < 0 || index >= static_cast<int>(workbook_->sheets.size()) || index == active_) return;
  active_ = index;
  Q_EMIT changed();
}

namespace {
// Null without a workbook or with an index outside it, which covers a workbook of no sheets at
// index 0. The pointer leads into the stored workbook, so use it at once and do not keep it past
// the next load.
const office::PreviewSheet* activeSheetOf(const std::optional<office::PreviewWorkbook>& book, int active) {
  if (!book || active < 0 || active >= static_cast<int>(book->sheets.size())) return nullptr;
  return &book->sheets[static_cast<std::size_t>(active)];
}
}  // namespace

QStringList FilePreviewModel::columns() const {
  QStringList out;
  const auto* sheet = activeSheetOf(workbook_, active_);
  if (sheet == nullptr || sheet->rows.empty()) return out;
  // The first row decides how many columns there are; the names are made from indexes that start
  // at 0.
  for (std::size_t i = 0; i < sheet->rows.front().size(); ++i) {
    out.push_back(app::toQString(office::OfficePreview::columnName(static_cast<std::int64_t>(i))));
  }
  return out;
}

// True if the whole text is one number, with a comma or a point for the decimals. "1,5" becomes
// "1.5" and passes; "1.234,5" becomes "1.234.5", where parsing stops at the second point, and
// fails, as does "12 kg".
bool FilePreviewModel::numericCell(const std::string& text) {
  if (text.empty()) return false;
  std::string dotted = text;
  for (char& c : dotted) {
    if (c == ',') c = '.';
  }
  const char* begin = dotted.data();
  const char* end = begin + dotted.size();
  // from_chars does not accept a leading plus, so it is skipped here. A lone "+" leaves nothing to
  // parse and fails.
  if (*begin == '+') ++begin;
  double value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  return error == std::errc() && stop == end;
}

QVariantList FilePreviewModel::rows() const {
  QVariantList out;
  const auto* sheet = activeSheetOf(workbook_, active_);
  if (sheet == nullptr) return out;
  int number = 0;
  for (const auto& row : sheet->rows) {
    QVariantList cells;
    // The cell keeps its text as it was; the dotted form exists only inside numericCell.
    for (const auto& cell : row) cells.push_back(QVariantMap{{"text", app::toQString(cell)}, {"numeric", numericCell(cell)}});
    out.push_back(QVariantMap{{"number", ++number}, {"cells", cells}});
  }
  return out;
}

bool FilePreviewModel::sheetEmpty() const {
  const auto* sheet = activeSheetOf(workbook_, active_);
  // False as well when there is no sheet at all, so a workbook that is still loading is not
  // reported as empty.
  return sheet != nullptr && sheet->rows.empty();
}

bool FilePreviewModel::sheetTruncated() const {
  const auto* sheet = activeSheetOf(workbook_, active_);
  return sheet != nullptr && sheet->truncated;
}

QString FilePreviewModel::omittedNote() const {
  if (!workbook_ || workbook_->omittedSheets < 1) return {};
  // The total is the sheets left out plus the maximum that is shown: 3 omitted gives maxSheets +
  // 3.
  const auto total = workbook_->omittedSheets + static_cast<std::int64_t>(office::OfficePreview::maxSheets);
  return app::toQString(foundation::fillPlaceholders(
      lookupText(texts_, "DESKTOP_FILE_VIEWER.SHEETS_TRUNCATED"),
      {{"count", std::to_string(office::OfficePreview::maxSheets)}, {"total", std::to_string(total)}}));
}

QString FilePreviewModel::tableName() const {
  const auto* sheet = activeSheetOf(workbook_, active_);
  // Falls back to the file's display name if there is no active sheet or its name is empty.
  return sheet != nullptr && !sheet->name.empty() ? app::toQString(sheet->name) : name_;
}

QString FilePreviewModel::label(const QString& key) const { return app::toQString(lookupText(texts_, key.toStdString())); }

}  // namespace corvane::inspector
