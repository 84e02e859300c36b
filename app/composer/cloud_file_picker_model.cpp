#include "composer/cloud_file_picker_model.h"

#include <algorithm>

#include <QVariantMap>

#include "composer/composer_texts.h"

namespace corvane::composer {

CloudFilePickerModel::CloudFilePickerModel(CloudFileLibrary& library, const ComposerTexts& texts, QObject* parent)
    : QObject(parent), library_(library), texts_(texts) {}

CloudFilePickerModel::~CloudFilePickerModel() {
  reader_.request_stop();
  if (reader_.joinable()) reader_.join();
}

void CloudFilePickerModel::open(bool documentsOnly, std::string titleKey, std::set<std::string> initiallySelected,
                                OnSelect onSelect, OnClose onClose) {
  documentsOnly_ = documentsOnly;
  titleKey_ = std::move(titleKey);
  selected_ = std::move(initiallySelected);
  onSelect_ = std::move(onSelect);
  onClose_ = std::move(onClose);
  records_.clear();
  shown_ = true;
  loading_ = true;
  failed_ = false;
  const auto generation = ++generation_;
  reader_.request_stop();
  if (reader_.joinable()) reader_.join();
  reader_ = std::jthread([this, generation, documentsOnly](std::stop_token stop) {
    std::vector<CloudFileRecord> records;
    bool failed = false;
    try {
      records = library_.files(stop);
    } catch (const std::exception&) {
      failed = true;
    }
    if (documentsOnly) std::erase_if(records, [](const CloudFileRecord& r) { return r.isImage; });
    tasks_.post([this, generation, records = std::move(records), failed]() mutable {
      if (generation != generation_) return;
      records_ = std::move(records);
      failed_ = failed;
      loading_ = false;
      emit changed();
    });
  });
  emit changed();
}

QString CloudFilePickerModel::title() const { return texts_.text(QString::fromStdString(titleKey_)); }

QVariantList CloudFilePickerModel::rows() const {
  QVariantList list;
  for (const auto& record : records_) {
    QVariantMap row;
    row[QStringLiteral("id")] = QString::fromStdString(record.id);
    row[QStringLiteral("name")] = QString::fromStdString(record.name);
    row[QStringLiteral("isImage")] = record.isImage;
    row[QStringLiteral("checked")] = selected_.contains(record.id);
    list.append(row);
  }
  return list;
}

void CloudFilePickerModel::toggle(const QString& id) {
  const auto key = id.toStdString();
  if (!selected_.erase(key)) selected_.insert(key);
  emit changed();
}

void CloudFilePickerModel::confirm() {
  if (!shown_) return;
  std::vector<CloudFileRecord> chosen;
  for (const auto& record : records_) {
    if (selected_.contains(record.id)) chosen.push_back(record);
  }
  auto onSelect = std::move(onSelect_);
  close();
  if (onSelect) onSelect(std::move(chosen));
}

void CloudFilePickerModel::cancel() {
  if (shown_) close();
}

void CloudFilePickerModel::close() {
  shown_ = false;
  ++generation_;
  onSelect_ = nullptr;
  auto onClose = std::move(onClose_);
  onClose_ = nullptr;
  emit changed();
  if (onClose) onClose();
}

}  // namespace corvane::composer
