#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "composer/cloud_file_library.h"
#include "ui/gui_tasks.h"

namespace corvane::rendering {
class StoredFiles;
}

namespace corvane::composer {

class ComposerTexts;

// The sheet that picks files of the user's cloud library: for attaching
// existing files (documents, generated and uploaded pictures), or
// (documents only) as the repeat documents. The library is read a page at
// a time on the picker's own thread, again whenever the category or the
// page size changes; search and category filter the loaded page only. The
// selection and the records seen for it outlive category switches and
// searches, so one confirm can return documents and pictures together.
class CloudFilePickerModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the composer's host")
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(bool documentsOnly READ documentsOnly NOTIFY changed)
  Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
  Q_PROPERTY(QString category READ categoryText WRITE setCategoryText NOTIFY changed)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  // The progress indicator: a load runs and nothing is loaded yet.
  Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(QString failure READ failure NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
  Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)
  Q_PROPERTY(QString loadKey READ loadKey NOTIFY changed)
  Q_PROPERTY(QObject* storedFiles READ storedFilesObject CONSTANT)
  // Why the last preview did not open (its copy could not be downloaded, a
  // program or launcher is refused), shown in the sheet; empty otherwise.
  // The sheet's close button clears it.
  Q_PROPERTY(QString notice READ notice WRITE setNotice NOTIFY changed)

 public:
  enum class Category { documents, generated, uploaded };
  static constexpr std::int64_t kPageSize = 60;

  using OnSelect = std::function<void(std::vector<CloudFileRecord>)>;
  using OnClose = std::function<void()>;

  // `library` and `texts` must outlive the picker; `files` (thumbnails and
  // previews) may be null.
  CloudFilePickerModel(CloudFileLibrary& library, const ComposerTexts& texts, rendering::StoredFiles* files = nullptr,
                       QObject* parent = nullptr);
  ~CloudFilePickerModel() override;

  // Shows the sheet; `onSelect` gets the chosen records sorted by name when
  // the user confirms, `onClose` runs whenever it closes.
  void open(bool documentsOnly, std::string titleKey, std::set<std::string> initiallySelected, OnSelect onSelect,
            OnClose onClose);

  static std::string_view rawValue(Category category) noexcept;
  static std::optional<Category> categoryFrom(std::string_view raw) noexcept;

  bool shown() const { return shown_; }
  QString title() const;
  bool documentsOnly() const { return documentsOnly_; }
  QVariantList categories() const;
  Category category() const { return category_; }
  void setCategory(Category category);
  QString categoryText() const { return QString::fromUtf8(rawValue(category_).data()); }
  void setCategoryText(const QString& raw);
  QString search() const { return search_; }
  void setSearch(const QString& search);
  bool loading() const { return loading_; }
  bool waiting() const { return loading_ && files_.empty(); }
  bool failed() const { return failure_.has_value(); }
  QString failure() const { return failure_.value_or(QString()); }
  std::int64_t limit() const { return limit_; }
  // "documents-60": what a load asks for; a change starts a new load.
  QString loadKey() const;
  // The filtered list, each row {id, name, isImage, symbol, storagePath,
  // created, previewTip, checked}.
  QVariantList rows() const;
  std::vector<CloudFileRecord> filtered() const;
  const std::vector<CloudFileRecord>& records() const { return files_; }
  const std::set<std::string>& selection() const { return selection_; }
  int selectedCount() const { return static_cast<int>(selection_.size()); }
  QString confirmText() const;
  QObject* storedFilesObject() const;
  QString notice() const { return notice_; }
  void setNotice(const QString& notice);

  Q_INVOKABLE void toggle(const QString& id);
  // A row came into view: the last row of a full page asks for the next.
  Q_INVOKABLE void rowShown(const QString& id);
  // Opens the record's local copy in the desktop's viewer; a failed
  // download or a refused copy sets `notice`.
  Q_INVOKABLE void preview(const QString& id);
  // Space in the list: previews a selected record that is loaded; false
  // (the key passes on) when there is none.
  Q_INVOKABLE bool previewSelection();
  Q_INVOKABLE void confirm();
  Q_INVOKABLE void cancel();
  Q_INVOKABLE QString text(const QString& key) const;

 Q_SIGNALS:
  void changed();

 private:
  void load();
  void remember();
  void close();

  CloudFileLibrary& library_;
  const ComposerTexts& texts_;
  QPointer<rendering::StoredFiles> storedFiles_;
  bool shown_ = false;
  bool documentsOnly_ = false;
  std::string titleKey_;
  Category category_ = Category::documents;
  std::vector<CloudFileRecord> files_;
  bool loading_ = false;
  std::optional<QString> failure_;
  std::set<std::string> selection_;
  std::map<std::string, CloudFileRecord> chosen_;
  QString search_;
  QString notice_;
  std::int64_t limit_ = kPageSize;
  OnSelect onSelect_;
  OnClose onClose_;
  std::uint64_t generation_ = 0;  // a page read for an earlier load key or opening is dropped
  // Declared last: joined before what it posts to goes.
  app::GuiTasks tasks_;
  std::jthread reader_;
};

// The order of a file browser: case-insensitive, runs of digits compared by
// their value ("2" before "10"); negative, zero or positive.
int fileBrowserCompare(const QString& a, const QString& b);

}  // namespace corvane::composer
