/*
 * Runs a file picker: it loads pages of library records on a worker thread, filters them for
 * display, and tracks which ids are selected. open() resets the state and starts load(), whose
 * result comes back through tasks_ and counts only while generation_ is unchanged. Selected
 * records are copied from files_ to chosen_, so they outlast a change of category or page.
 * confirm() and cancel() both end in close(), which drops the callbacks and outdates any load
 * still running.
 */
#include "composer/cloud_file_picker_model.h"

#include <algorithm>
#include <exception>

#include <QDateTime>
#include <QLocale>
#include <QVariantMap>

#include "composer/composer_texts.h"
#include "rendering/prompt_attachment.h"
#include "rendering/stored_files.h"
#include "ui/interface_locale.h"

namespace corvane::composer {

namespace {

struct CategoryRow {
  CloudFilePickerModel::Category category;
  std::string_view raw;
  const char* labelKey;
};
// categories() lists the rows in this order. The raw values must stay unique, since categoryFrom()
// returns the first match.
constexpr CategoryRow kCategories[] = {
    {CloudFilePickerModel::Category::documents, "documents", "MEDIA.CATEGORIES.DOCUMENTS"},
    {CloudFilePickerModel::Category::generated, "generated", "MEDIA.CATEGORIES.GENERATED_IMAGES"},
    {CloudFilePickerModel::Category::uploaded, "uploaded", "MEDIA.CATEGORIES.UPLOADED_IMAGES"},
};

// Spaces and tabs only: a line break typed into the field stays part of it.
QString trimmedSearch(const QString& search) {
  qsizetype from = 0;
  qsizetype to = search.size();
  auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
  while (from < to && blank(search[from])) ++from;
  while (to > from && blank(search[to - 1])) --to;
  return search.mid(from, to - from);
}

}  // namespace

// Orders names the way people read numbers, by walking both strings in alternating pieces of
// digits and other text. "scan2" against "scan10" first compares "scan" with "scan", which is
// equal, then 2 with 10, and gives -1, where a plain character comparison would put "scan10"
// first. Names can be equal without being identical: "a07" and "A7" give 0.
int fileBrowserCompare(const QString& a, const QString& b) {
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      qsizetype endA = i;
      qsizetype endB = j;
      while (endA < a.size() && a[endA].isDigit()) ++endA;
      while (endB < b.size() && b[endB].isDigit()) ++endB;
      // Compared by value: leading zeros aside, the longer run is larger.
      QStringView runA = QStringView(a).mid(i, endA - i);
      QStringView runB = QStringView(b).mid(j, endB - j);
      while (runA.size() > 1 && runA.front() == u'0') runA = runA.mid(1);
      while (runB.size() > 1 && runB.front() == u'0') runB = runB.mid(1);
      // With the zeros gone, the length decides before any digit does, so runs too long for an
      // integer type still compare correctly. Equal lengths can then be compared digit by digit.
      if (runA.size() != runB.size()) return runA.size() < runB.size() ? -1 : 1;
      if (const int order = runA.compare(runB); order != 0) return order < 0 ? -1 : 1;
      i = endA;
      j = endB;
      continue;
    }
    // Pieces without digits go by the locale's order, ignoring case.
    qsizetype endA = i;
    qsizetype endB = j;
    while (endA < a.size() && !a[endA].isDigit()) ++endA;
    while (endB < b.size() && !b[endB].isDigit()) ++endB;
    // If one side stands at a digit, its piece is empty here, which normally sorts it before the
    // side with text. Both pieces cannot be empty, because two digits are handled above, so each
    // pass moves at least one index on.
    const QString textA = a.mid(i, endA - i).toCaseFolded();
    const QString textB = b.mid(j, endB - j).toCaseFolded();
    if (const int order = QString::localeAwareCompare(textA, textB); order != 0) return order < 0 ? -1 : 1;
    i = endA;
    j = endB;
  }
  // All shared pieces were equal, so the name with something left over is the larger: "a1" comes
  // after "a".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

CloudFilePickerModel::CloudFilePickerModel(CloudFileLibrary& library, const ComposerTexts& texts,
                                           rendering::StoredFiles* files, QObject* parent)
    : QObject(parent), library_(library), texts_(texts), storedFiles_(files) {}

CloudFilePickerModel::~CloudFilePickerModel() {
  // The reader thread uses this object and its library, so it must have ended before the members
  // are destroyed.
  reader_.request_stop();
  if (reader_.joinable()) reader_.join();
}

std::string_view CloudFilePickerModel::rawValue(Category category) noexcept {
  for (const auto& row : kCategories)
    if (row.category == category) return row.raw;
  return "documents";
}

std::optional<CloudFilePickerModel::Category> CloudFilePickerModel::categoryFrom(std::string_view raw) noexcept {
  for (const auto& row : kCategories)
    if (row.raw == raw) return row.category;
  return std::nullopt;
}

void CloudFilePickerModel::open(bool documentsOnly, std::string titleKey, std::set<std::string> initiallySelected,
                                OnSelect onSelect, OnClose onClose) {
  documentsOnly_ = documentsOnly;
  titleKey_ = std::move(titleKey);
  selection_ = std::move(initiallySelected);
  // Only ids are known at this point. Their records enter chosen_ through remember() once a loaded
  // page contains them.
  chosen_.clear();
  onSelect_ = std::move(onSelect);
  onClose_ = std::move(onClose);
  category_ = Category::documents;
  files_.clear();
  failure_.reset();
  search_.clear();
  limit_ = kPageSize;
  shown_ = true;
  load();
}

void CloudFilePickerModel::load() {
  loading_ = true;
  // Each load gets its own number, so a result that was posted earlier can be recognised as
  // outdated when it finally runs.
  const auto generation = ++generation_;
  reader_.request_stop();
  // The caller waits here until the previous read has ended, so two reads never overlap. How long
  // that takes depends on how soon the library reacts to the stop.
  if (reader_.joinable()) reader_.join();
  CloudFileQuery query;
  query.type = std::string(category_ == Category::documents ? kDocumentsType : kImagesType);
  query.limit = limit_;
  // The query and the number are captured by value, because category_, limit_ and generation_ may
  // change while the thread runs.
  reader_ = std::jthread([this, generation, query](std::stop_token stop) {
    std::vector<CloudFileRecord> records;
    std::optional<QString> failure;
    // An exception that left the thread function would end the program, so it is turned into a
    // message, with a general text when it has none of its own.
    try {
      records = offeredCloudFiles(library_.documents(query, stop));
    } catch (const std::exception& error) {
      failure = QString::fromUtf8(error.what());
      if (failure->isEmpty()) failure = texts_.text(QStringLiteral("FILE.UNAVAILABLE"));
    }
    // A stopped read posts nothing, neither records nor an error that the stop itself may have
    // caused.
    if (stop.stop_requested()) return;
    // The members are changed in the posted task and not on the reader thread, which only fills
    // its own local values.
    tasks_.post([this, generation, records = std::move(records), failure = std::move(failure)]() mutable {
      if (generation != generation_) return;  // a later load key, or the sheet closed
      loading_ = false;
      // After a failure files_ keeps the rows of the last successful load.
      if (failure) {
        failure_ = std::move(failure);
      } else {
        files_ = std::move(records);
        remember();
        failure_.reset();
      }
      emit changed();
    });
  });
  emit changed();
}

// Copies the selected records of the current page, replacing older copies. Deselected ids may stay
// in chosen_; that does no harm, because confirm() starts from selection_.
void CloudFilePickerModel::remember() {
  for (const auto& record : files_) {
    if (selection_.contains(record.id)) chosen_.insert_or_assign(record.id, record);
  }
}

void CloudFilePickerModel::setCategory(Category category) {
  // A documents-only picker stays in the category that open() set.
  if (documentsOnly_ || category == category_) return;
  category_ = category;
  if (shown_) load();
  else emit changed();
}

void CloudFilePickerModel::setCategoryText(const QString& raw) {
  if (const auto category = categoryFrom(raw.toStdString())) setCategory(*category);
}

void CloudFilePickerModel::setSearch(const QString& search) {
  if (search == search_) return;
  search_ = search;
  emit changed();
}

QString CloudFilePickerModel::loadKey() const {
  // The view is read up to its terminating zero, which holds because the raw values are string
  // literals. Category generated with a limit of 120 gives "generated-120".
  return QString::fromUtf8(rawValue(category_).data()) + QLatin1Char('-') + QString::number(limit_);
}

QString CloudFilePickerModel::title() const { return texts_.text(QString::fromStdString(titleKey_)); }

QString CloudFilePickerModel::text(const QString& key) const { return texts_.text(key); }

QVariantList CloudFilePickerModel::categories() const {
  QVariantList list;
  for (const auto& row : kCategories) {
    QVariantMap entry;
    entry[QStringLiteral("id")] = QString::fromUtf8(row.raw.data(), static_cast<qsizetype>(row.raw.size()));
    entry[QStringLiteral("label")] = texts_.text(QString::fromUtf8(row.labelKey));
    entry[QStringLiteral("on")] = row.category == category_;
    list.append(entry);
  }
  return list;
}

std::vector<CloudFileRecord> CloudFilePickerModel::filtered() const {
  const QString needle = trimmedSearch(search_);
  std::vector<CloudFileRecord> out;
  for (const auto& record : files_) {
    if (!needle.isEmpty() && !QString::fromStdString(record.name).contains(needle, Qt::CaseInsensitive)) continue;
    // Both image categories load the same type from the library, and the generated flag splits
    // them here. The documents category shows records with either value.
    if (category_ == Category::generated && !record.generated) continue;
    if (category_ == Category::uploaded && record.generated) continue;
    out.push_back(record);
  }
  return out;
}

QVariantList CloudFilePickerModel::rows() const {
  QVariantList list;
  const QLocale locale = app::interfaceLocale();
  for (const auto& record : filtered()) {
    QVariantMap row;
    row[QStringLiteral("id")] = QString::fromStdString(record.id);
    row[QStringLiteral("name")] = QString::fromStdString(record.name);
    row[QStringLiteral("isImage")] = record.isImage;
    row[QStringLiteral("symbol")] = QString::fromStdString(rendering::fileSymbolName(record.file));
    row[QStringLiteral("storagePath")] = QString::fromStdString(record.storagePath());
    QString created;
    // A record without a creation time gets an empty text, so the key is present in each row.
    if (record.createdAt) {
      created = locale.toString(QDateTime::fromMSecsSinceEpoch(record.createdAt->toUnixMillis()).toLocalTime(),
                                QLocale::ShortFormat);
    }
    row[QStringLiteral("created")] = created;
    row[QStringLiteral("previewTip")] = texts_.text(record.isImage ? QStringLiteral("MESSAGE.CLICK_TO_VIEW_IMAGE")
                                                                    : QStringLiteral("MESSAGE.CLICK_TO_VIEW_FILE"));
    row[QStringLiteral("checked")] = selection_.contains(record.id);
    list.append(row);
  }
  return list;
}

QString CloudFilePickerModel::confirmText() const {
  const std::size_t count = selection_.size();
  const QString word = texts_.text(count == 1 ? QStringLiteral("MEDIA.FILE") : QStringLiteral("MEDIA.FILES"));
  return texts_.text("MEDIA.SELECT_COUNT", {{"count", std::to_string(count)}, {"fileWord", word.toStdString()}});
}

QObject* CloudFilePickerModel::storedFilesObject() const { return storedFiles_.data(); }

void CloudFilePickerModel::toggle(const QString& id) {
  const auto key = id.toStdString();
  // erase() returns 0 when the id was not selected, and only then is it added.
  if (!selection_.erase(key)) selection_.insert(key);
  // Must follow the change of selection_, so that a newly ticked row is copied while its record is
  // still in files_.
  remember();
  emit changed();
}

void CloudFilePickerModel::rowShown(const QString& id) {
  if (!shown_) return;
  const auto list = filtered();
  // Only the last row left after filtering asks for more; the other rows return here.
  if (list.empty() || list.back().id != id.toStdString()) return;
  if (static_cast<std::int64_t>(files_.size()) < limit_) return;
  // The query has no starting point, so a larger limit reads the list again from the newest
  // record, and the result replaces files_.
  limit_ += kPageSize;
  load();
}

void CloudFilePickerModel::preview(const QString& id) {
  const auto key = id.toStdString();
  const auto found = std::find_if(files_.begin(), files_.end(), [&](const CloudFileRecord& r) { return r.id == key; });
  if (found == files_.end() || !storedFiles_) return;
  // Clears the notice of an earlier preview before the new fetch starts.
  setNotice({});
  // The fetch may finish after either object is gone. Guarded pointers turn null then, where a
  // captured `this` would dangle.
  QPointer<rendering::StoredFiles> files = storedFiles_;
  QPointer<CloudFilePickerModel> self(this);
  storedFiles_->fetch(found->storagePath(), [files, self, name = found->name](
                                                const rendering::StorageFileCache::Result& result) {
    if (!files) return;
    const QString refusal = files->previewRefusal(result, name);
    if (CloudFilePickerModel* model = self.data()) {
      // A picker that has been closed in the meantime gets no notice, since close() has just
      // cleared it.
      if (model->shown_) model->setNotice(refusal);
    }
  });
}

void CloudFilePickerModel::setNotice(const QString& notice) {
  if (notice == notice_) return;
  notice_ = notice;
  emit changed();
}

bool CloudFilePickerModel::previewSelection() {
  if (selection_.empty()) return false;
  // The set is ordered by id, so this is the smallest selected id and not the one ticked first.
  const std::string& id = *selection_.begin();
  const bool loaded = std::any_of(files_.begin(), files_.end(), [&](const CloudFileRecord& r) { return r.id == id; });
  // preview() looks only in files_, so false tells the caller that nothing was started for a file
  // outside the current page.
  if (!loaded) return false;
  preview(QString::fromStdString(id));
  return true;
}

void CloudFilePickerModel::confirm() {
  if (!shown_) return;
  std::vector<CloudFileRecord> chosen;
  for (const auto& id : selection_) {
    // A selected id whose record was never loaded is left out of the result.
    if (const auto found = chosen_.find(id); found != chosen_.end()) chosen.push_back(found->second);
  }
  // Records with equal names keep the id order in which selection_ produced them.
  std::stable_sort(chosen.begin(), chosen.end(), [](const CloudFileRecord& a, const CloudFileRecord& b) {
    return fileBrowserCompare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
  });
  // Taken out before close(), which clears onSelect_. The close callback therefore runs first and
  // the chosen files are delivered after it.
  auto onSelect = std::move(onSelect_);
  close();
  if (onSelect) onSelect(std::move(chosen));
}

void CloudFilePickerModel::cancel() {
  if (shown_) close();
}

void CloudFilePickerModel::close() {
  shown_ = false;
  notice_.clear();
  loading_ = false;
  // A result already posted by the reader no longer matches and is ignored, so close() need not
  // wait for the thread.
  ++generation_;
  onSelect_ = nullptr;
  // The callback is moved out and runs last, so it may call open() again without the new callbacks
  // or state being cleared afterwards.
  auto onClose = std::move(onClose_);
  onClose_ = nullptr;
  emit changed();
  if (onClose) onClose();
}

}  // namespace corvane::composer
