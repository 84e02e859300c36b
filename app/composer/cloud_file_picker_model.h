#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "composer/cloud_file_library.h"
#include "ui/gui_tasks.h"

namespace corvane::composer {

class ComposerTexts;

// The sheet that picks files of the user's cloud library: for attaching
// existing files, or (documents only) as the repeat documents. The list is
// read on the picker's own thread each time it opens.
class CloudFilePickerModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the composer's host")
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)

 public:
  using OnSelect = std::function<void(std::vector<CloudFileRecord>)>;
  using OnClose = std::function<void()>;

  // `library` and `texts` must outlive the picker.
  CloudFilePickerModel(CloudFileLibrary& library, const ComposerTexts& texts, QObject* parent = nullptr);
  ~CloudFilePickerModel() override;

  // Shows the sheet; `onSelect` gets the chosen records in the library's
  // order when the user confirms, `onClose` runs whenever it closes.
  void open(bool documentsOnly, std::string titleKey, std::set<std::string> initiallySelected, OnSelect onSelect,
            OnClose onClose);

  bool shown() const { return shown_; }
  QString title() const;
  bool loading() const { return loading_; }
  bool failed() const { return failed_; }
  QVariantList rows() const;
  int selectedCount() const { return static_cast<int>(selected_.size()); }
  const std::vector<CloudFileRecord>& records() const { return records_; }

  Q_INVOKABLE void toggle(const QString& id);
  Q_INVOKABLE void confirm();
  Q_INVOKABLE void cancel();

 Q_SIGNALS:
  void changed();

 private:
  void close();

  CloudFileLibrary& library_;
  const ComposerTexts& texts_;
  bool shown_ = false;
  bool loading_ = false;
  bool failed_ = false;
  bool documentsOnly_ = false;
  std::string titleKey_;
  std::vector<CloudFileRecord> records_;
  std::set<std::string> selected_;
  OnSelect onSelect_;
  OnClose onClose_;
  std::uint64_t generation_ = 0;  // a list read for an earlier opening is dropped
  // Declared last: joined before what it posts to goes.
  app::GuiTasks tasks_;
  std::jthread reader_;
};

}  // namespace corvane::composer
