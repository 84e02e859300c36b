/*
 * Creates review models that load at once and reload when a run of their chat ends, and lets views
 * reach the current service through one shared hub.
 */
#include "review/review_hub.h"

#include <QQmlEngine>

namespace corvane::review {

ChangesModel* ChangeReviewService::open(const std::string& chatId, QObject* owner) {
  auto* model = new ChangesModel(chatId, services_, owner);
  // The review reloads when a run of its chat has ended.
  connect(this, &ChangeReviewService::runEnded, model, [model](const QString& ended) {
    // The signal carries the ended run of whichever chat, so each model filters by its own id.
    if (ended.toStdString() == model->chatId()) model->reload();
  });
  model->reload();
  return model;
}

ReviewHub& ReviewHub::shared() {
  static ReviewHub hub;
  return hub;
}

void ReviewHub::setService(ChangeReviewService* service) {
  if (service == service_) return;
  service_ = service;
  Q_EMIT serviceChanged();
}

QObject* ReviewHub::open(const QString& chatId) {
  if (!service_ || chatId.isEmpty()) return nullptr;
  ChangesModel* model = service_->open(chatId.toStdString());
  // The model was made without a parent, so the engine's garbage collector may delete it.
  QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
  return model;
}

}  // namespace corvane::review
