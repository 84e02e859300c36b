#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "review/changes_model.h"

namespace corvane::review {

// The change review of one signed-in window: what every chat's review model
// is made from. A run of a chat that ends reloads the open reviews of that
// chat.
class ChangeReviewService final : public QObject {
  Q_OBJECT

 public:
  explicit ChangeReviewService(ChangesModel::Services services, QObject* parent = nullptr)
      : QObject(parent), services_(std::move(services)) {}

  // A new review of the chat, loading; owned by `owner` (the caller's view
  // when null).
  ChangesModel* open(const std::string& chatId, QObject* owner = nullptr);
  const ChangesModel::Services& services() const noexcept { return services_; }

 Q_SIGNALS:
  void runEnded(const QString& chatId);

 private:
  ChangesModel::Services services_;
};

// Reaches the window's change review from the views (the `Review`
// singleton): each opening of a review makes a new model.
class ReviewHub final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool available READ available NOTIFY serviceChanged)

 public:
  static ReviewHub& shared();
  bool available() const { return !service_.isNull(); }
  ChangeReviewService* service() const { return service_.data(); }
  void setService(ChangeReviewService* service);

  // The review of a chat for a view that shows it; null while no window is
  // signed in. The view's engine owns it.
  Q_INVOKABLE QObject* open(const QString& chatId);

 Q_SIGNALS:
  void serviceChanged();

 private:
  QPointer<ChangeReviewService> service_;
};

}  // namespace corvane::review
