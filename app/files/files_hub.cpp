#include "files/files_hub.h"

namespace corvane::files {

FilesHub& FilesHub::shared() {
  static auto* hub = new FilesHub();  // lives as long as the engines that read it
  return *hub;
}

void FilesHub::setModel(FilesModel* model) {
  if (model_ == model) return;
  if (model_) disconnect(model_, nullptr, this, nullptr);
  model_ = model;
  if (model) connect(model, &QObject::destroyed, this, &FilesHub::modelChanged);
  Q_EMIT modelChanged();
}

}  // namespace corvane::files
