#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "chatscreen/card_states.h"
#include "chatscreen/texts.h"

namespace corvane::chatscreen {

// The start view's place picker and offline status card: the projects and
// folders to choose from, the current place, and whether the local model
// server can answer in offline mode.
class StartViewModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the start view")
  Q_PROPERTY(QString placeTitle READ placeTitle NOTIFY placesChanged)
  Q_PROPERTY(QString placeSymbol READ placeSymbol NOTIFY placesChanged)
  Q_PROPERTY(QVariantList projects READ projects NOTIFY placesChanged)
  Q_PROPERTY(QVariantList folders READ folders NOTIFY placesChanged)
  Q_PROPERTY(bool offlineMode READ offlineMode NOTIFY offlineChanged)
  Q_PROPERTY(QString offlineTitle READ offlineTitle NOTIFY offlineChanged)
  Q_PROPERTY(QString offlineStatusText READ offlineStatusText NOTIFY offlineChanged)
  Q_PROPERTY(bool offlineShowsRetry READ offlineShowsRetry NOTIFY offlineChanged)
  Q_PROPERTY(bool checking READ checking NOTIFY offlineChanged)

 public:
  struct Project {
    std::string id;
    std::string name;
    friend bool operator==(const Project&, const Project&) = default;
  };

  explicit StartViewModel(TextLookup texts, QObject* parent = nullptr);

  Q_INVOKABLE QString text(const QString& key) const;

  void setPlaces(std::vector<Project> projects, std::optional<std::string> defaultRoot,
                 std::vector<std::string> allowedRoots, workspace::ChatPlace place, QString placeTitle);
  void setOffline(bool offlineMode, bool serverConnected, std::size_t localModels);
  // Finishes a retry (the workspace calls it when its refresh ended).
  void checkFinished();

  QString placeTitle() const { return placeTitle_; }
  QString placeSymbol() const;
  QVariantList projects() const;
  QVariantList folders() const;
  bool offlineMode() const { return offlineMode_; }
  QString offlineTitle() const;
  QString offlineStatusText() const;
  bool offlineShowsRetry() const { return chatscreen::offlineShowsRetry(offlineState_); }
  bool checking() const { return checking_; }
  const workspace::ChatPlace& place() const { return place_; }

  Q_INVOKABLE void chooseProject(const QString& id);
  Q_INVOKABLE void chooseFolder(int index);
  Q_INVOKABLE void retry();

 Q_SIGNALS:
  void placesChanged();
  void offlineChanged();
  // The user chose a place; the workspace stores it.
  void placeChosen();
  // The user asked to check the local model server again.
  void refreshRequested();
  // The user asked to approve another folder (the workspace opens the panel).
  void addFolderRequested();

 private:
  TextLookup texts_;
  std::vector<Project> projects_;
  std::vector<PlaceEntry> folders_;
  workspace::ChatPlace place_;
  QString placeTitle_;
  bool offlineMode_ = false;
  OfflineState offlineState_ = OfflineState::serverNotRunning;
  bool checking_ = false;
};

}  // namespace corvane::chatscreen
