/*
 * Holds what the start view shows and turns it into QML values on each read. The workspace pushes
 * places and offline state in through setPlaces and setOffline; the user's choices go out as
 * placeChosen and refreshRequested. placesChanged and offlineChanged each cover a group of
 * properties, so one emit makes QML read that group again. A check runs from retry to
 * checkFinished, and setOffline does not end it.
 */
#include "chatscreen/start_view_model.h"

#include <QVariantMap>

#include "ui/qt_conversions.h"

namespace corvane::chatscreen {

StartViewModel::StartViewModel(TextLookup texts, QObject* parent) : QObject(parent), texts_(std::move(texts)) {}

void StartViewModel::setPlaces(std::vector<Project> projects, std::optional<std::string> defaultRoot,
                               std::vector<std::string> allowedRoots, workspace::ChatPlace place, QString placeTitle) {
  projects_ = std::move(projects);
  folders_ = folderEntries(defaultRoot, allowedRoots);
  place_ = std::move(place);
  placeTitle_ = std::move(placeTitle);
  emit placesChanged();
}

void StartViewModel::setOffline(bool offlineMode, bool serverConnected, std::size_t localModels) {
  const auto state = offlineState(serverConnected, localModels);
  // The derived state is compared, not the inputs: a new model count that leaves the state alone
  // emits nothing.
  if (offlineMode == offlineMode_ && state == offlineState_) return;
  offlineMode_ = offlineMode;
  offlineState_ = state;
  emit offlineChanged();
}

void StartViewModel::checkFinished() {
  if (!checking_) return;
  checking_ = false;
  emit offlineChanged();
}

QString StartViewModel::text(const QString& key) const { return app::toQString(textFor(texts_, app::toStdString(key))); }

QString StartViewModel::placeSymbol() const {
  return place_.kind == workspace::ChatPlace::Kind::project ? QStringLiteral("shippingbox") : QStringLiteral("folder");
}

QVariantList StartViewModel::projects() const {
  QVariantList out;
  for (const auto& project : projects_) {
    out.push_back(QVariantMap{{"id", app::toQString(project.id)},
                              {"name", app::toQString(project.name)},
                              {"checked", place_ == workspace::ChatPlace::project(project.id)}});
  }
  return out;
}

QVariantList StartViewModel::folders() const {
  QVariantList out;
  for (const auto& entry : folders_) {
    std::string label = entry.shortName;
    if (entry.isDefault) label += "  (" + textFor(texts_, "DESKTOP_NEW_CHAT.DEFAULT") + ")";
    out.push_back(QVariantMap{{"label", app::toQString(label)},
                              {"path", app::toQString(entry.path)},
                              {"checked", place_ == entry.place}});
  }
  return out;
}

QString StartViewModel::offlineTitle() const { return app::toQString(textFor(texts_, "OFFLINE_MODE.ACTIVE")); }

QString StartViewModel::offlineStatusText() const {
  return app::toQString(textFor(texts_, offlineStatusKey(offlineState_)));
}

void StartViewModel::chooseProject(const QString& id) {
  const auto next = workspace::ChatPlace::project(app::toStdString(id));
  if (next == place_) return;
  place_ = next;
  emit placesChanged();
  // setPlaces does not emit this, so a push from the workspace is not taken for a choice by the
  // user.
  emit placeChosen();
}

void StartViewModel::chooseFolder(int index) {
  // The index counts in the order folders() returns; one past the end, say from a list since
  // replaced, is ignored.
  if (index < 0 || index >= static_cast<int>(folders_.size())) return;
  const auto next = folders_[static_cast<std::size_t>(index)].place;
  if (next == place_) return;
  place_ = next;
  emit placesChanged();
  emit placeChosen();
}

void StartViewModel::retry() {
  if (checking_) return;
  // Set before the signals: a directly connected handler may call checkFinished before emit
  // returns, and setting it afterwards would leave the check open with nothing to end it.
  checking_ = true;
  emit offlineChanged();
  emit refreshRequested();
}

}  // namespace corvane::chatscreen
