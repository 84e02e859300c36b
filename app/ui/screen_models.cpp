/*
 * Maps screen names to the makers of their models and remembers the latest model of each. Every
 * registration gets its own number, which tells later code whether the entry under a name is still
 * the one it started with.
 */
#include "ui/screen_models.h"

#include <QQmlEngine>

namespace corvane::app {

ScreenModels& ScreenModels::shared() {
  static ScreenModels registry;
  return registry;
}

std::function<void()> ScreenModels::add(const QString& screen, Maker maker) {
  const quint64 registration = ++registrations_;
  entries_[screen] = Entry{std::move(maker), registration, {}};
  return [this, screen, registration] {
    // If registration 1 was replaced by 2, the undo of 1 finds 2 and leaves it in place.
    const auto found = entries_.find(screen);
    if (found != entries_.end() && found->second.registration == registration) entries_.erase(found);
  };
}

QStringList ScreenModels::screens() const {
  QStringList names;
  for (const auto& [name, entry] : entries_) names << name;
  return names;
}

QObject* ScreenModels::makeModel(const QString& screen, QObject* parent) {
  const auto found = entries_.find(screen);
  if (found == entries_.end() || parent == nullptr) return nullptr;
  // The maker may register or take away makers itself: keep a copy of it
  // and find its entry again afterwards.
  const Maker maker = found->second.maker;
  const quint64 registration = found->second.registration;
  QObject* model = maker(parent);
  if (model != nullptr) QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
  const auto after = entries_.find(screen);
  // A maker that replaced its own registration while running leaves the new entry's `last`
  // untouched; the model is still returned.
  if (after != entries_.end() && after->second.registration == registration) after->second.last = model;
  return model;
}

QObject* ScreenModels::lastMadeObject(const QString& screen) const {
  const auto found = entries_.find(screen);
  return found == entries_.end() ? nullptr : found->second.last.data();
}

}  // namespace corvane::app
