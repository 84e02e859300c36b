/*
 * Shows one chat's waiting prompts and passes the panel's actions on to the shared queue. The
 * prompts are not cached: each read asks the queue, and the actions emit no items signal
 * themselves, so the panel refreshes only when the page reports the queue's change. Only the run
 * flag and the edited row with its draft are kept here.
 */
#include "chatscreen/follow_up_panel_model.h"

#include <QVariantMap>

#include "chatmodel/notifying_property.h"
#include "ui/qt_conversions.h"

namespace corvane::chatscreen {

FollowUpPanelModel::FollowUpPanelModel(FollowUpQueue& queue, std::string chatId, TextLookup texts, QObject* parent)
    : QObject(parent), queue_(queue), chatId_(std::move(chatId)), texts_(std::move(texts)) {}

QVariantList FollowUpPanelModel::items() const {
  QVariantList out;
  for (const auto& item : queue_.itemsOf(chatId_)) {
    out.push_back(QVariantMap{{"id", app::toQString(item.id)}, {"text", app::toQString(item.text)}});
  }
  return out;
}

QString FollowUpPanelModel::text(const QString& key) const { return app::toQString(textFor(texts_, app::toStdString(key))); }

int FollowUpPanelModel::count() const { return static_cast<int>(queue_.itemsOf(chatId_).size()); }

void FollowUpPanelModel::setRunning(bool running) {
  // The flag is stored before the signals go out, because handlers read it back through paused()
  // and statusText().
  if (!chatmodel::assignIfChanged(running_, running)) return;
  emit runningChanged();
  emit pausedChanged();  // the header follows the run
}

QString FollowUpPanelModel::title() const {
  return app::toQString(textFor(texts_, "FOLLOW_UP_QUEUE.TITLE", {{"count", std::to_string(count())}}));
}

QString FollowUpPanelModel::headerSymbol() const {
  return paused() ? QStringLiteral("pause.circle") : QStringLiteral("clock.arrow.circlepath");
}

QString FollowUpPanelModel::statusText() const {
  const char* key = running_ ? "FOLLOW_UP_QUEUE.HINT" : paused() ? "FOLLOW_UP_QUEUE.PAUSED" : "FOLLOW_UP_QUEUE.IDLE";
  return app::toQString(textFor(texts_, key));
}

void FollowUpPanelModel::setDraft(const QString& draft) {
  if (chatmodel::assignIfChanged(draft_, draft)) emit draftChanged();
}

void FollowUpPanelModel::beginEdit(const QString& id) {
  for (const auto& item : queue_.itemsOf(chatId_)) {
    if (item.id != id.toStdString()) continue;
    // The draft is loaded before the row is announced, so a field opened on editingChanged finds
    // its text ready. An unknown id leaves the current edit as it was.
    setDraft(app::toQString(item.text));
    if (chatmodel::assignIfChanged(editing_, id)) emit editingChanged();
    return;
  }
}

void FollowUpPanelModel::submitEdit() {
  if (editing_.isEmpty()) return;
  // The id is copied because editing_ is cleared first: by the time the queue reports the update,
  // no row counts as being edited.
  const QString id = editing_;
  editing_.clear();
  emit editingChanged();
  update(id, draft_);
}

void FollowUpPanelModel::cancelEdit() {
  if (editing_.isEmpty()) return;
  // The draft keeps its old text, which does no harm to the next edit, as beginEdit loads it anew.
  editing_.clear();
  emit editingChanged();
}

void FollowUpPanelModel::update(const QString& id, const QString& text) {
  queue_.update(id.toStdString(), text.toStdString(), chatId_);
}
// The offset counts places, -1 for one up and 1 for one down. Nothing is checked here for the
// first or last row; that is left to the queue.
void FollowUpPanelModel::moveUp(const QString& id) { queue_.move(id.toStdString(), -1, chatId_); }
void FollowUpPanelModel::moveDown(const QString& id) { queue_.move(id.toStdString(), 1, chatId_); }
void FollowUpPanelModel::remove(const QString& id) { queue_.remove(id.toStdString(), chatId_); }

void FollowUpPanelModel::sendNow(const QString& id) {
  for (const auto& item : queue_.itemsOf(chatId_)) {
    if (item.id == id.toStdString()) {
      queue_.sendNow(item, chatId_);
      // Leaves at once, so the loop never steps on through a list that sending may have changed.
      return;
    }
  }
}

}  // namespace corvane::chatscreen
