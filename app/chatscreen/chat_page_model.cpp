/*
 * Keeps the display state of one open chat page and signals QML when it changes. Setters compare
 * first and stay silent on an equal value. Messages are held twice, as a plain list and as a row
 * model that is patched to match it, while the inspector width lives in the injected store and is
 * clamped to the available width on each read. A drag runs from begin through repeated drag calls
 * to end, sharing one remembered start width.
 */
#include "chatscreen/chat_page_model.h"

#include "chatmodel/notifying_property.h"
#include "ui/qt_conversions.h"

namespace corvane::chatscreen {

ChatPageModel::ChatPageModel(std::string chatId, TextLookup texts, QObject* goal, QObject* followUps, WidthStore widths,
                             QObject* parent)
    : QObject(parent),
      chatId_(std::move(chatId)),
      texts_(std::move(texts)),
      goal_(goal),
      followUps_(followUps),
      widths_(std::move(widths)) {}

QString ChatPageModel::title() const {
  // An empty document title counts as no title and falls back to the new-chat text.
  if (documentTitle_ && !documentTitle_->empty()) return app::toQString(*documentTitle_);  // shown verbatim
  return app::toQString(textFor(texts_, "CHAT.NEW_CHAT"));
}

QString ChatPageModel::subtitle() const {
  return isOfflineChat(chatId_) ? app::toQString(textFor(texts_, "OFFLINE_MODE.CHAT_BADGE")) : QString();
}

void ChatPageModel::setDocumentTitle(std::optional<std::string> title) {
  if (chatmodel::assignIfChanged(documentTitle_, std::move(title))) emit titleChanged();
}

void ChatPageModel::setMessages(QVariantList messages) {
  if (chatmodel::assignIfChanged(messages_, std::move(messages))) {
    // The row model is patched before the signal, so a handler of messagesChanged finds both forms
    // of the list in step.
    messageList_.assign(messages_);
    emit messagesChanged();
  }
}

void ChatPageModel::setHasOlder(bool value) {
  if (chatmodel::assignIfChanged(hasOlder_, value)) emit hasOlderChanged();
}

void ChatPageModel::showOlder() {
  if (hasOlder_) emit olderRequested();
}

namespace {
QVariant messageId(const QVariant& message) { return message.toMap().value(QStringLiteral("id")); }
}  // namespace

// Compares message ids from both ends and treats what lies between as replaced. Going from ids [c,
// d] to [a, b, c, d] gives head 0 and tail 2, so nothing is removed and two rows are inserted at
// 0, leaving c and d in place.
void PageMessageList::assign(const QVariantList& messages) {
  const qsizetype before = rows_.size();
  const qsizetype after = messages.size();
  // The rows that stay at the start and at the end (the same message ids).
  qsizetype head = 0;
  while (head < before && head < after && messageId(rows_[head]) == messageId(messages[head])) ++head;
  qsizetype tail = 0;
  // Bounded by what the head left over, so no row is counted in both runs. From [a] to [a, a] the
  // head takes one row, the tail none, and one row is added at index 1.
  while (tail < before - head && tail < after - head &&
         messageId(rows_[before - 1 - tail]) == messageId(messages[after - 1 - tail]))
    ++tail;
  const qsizetype removed = before - head - tail;
  const qsizetype added = after - head - tail;
  if (removed > 0) {
    // The view must be told of the range before rows_ changes, and the last index is inclusive.
    // Removing before inserting lets both steps use head as their position.
    beginRemoveRows({}, static_cast<int>(head), static_cast<int>(head + removed - 1));
    rows_.remove(head, removed);
    endRemoveRows();
  }
  if (added > 0) {
    beginInsertRows({}, static_cast<int>(head), static_cast<int>(head + added - 1));
    for (qsizetype i = 0; i < added; ++i) rows_.insert(head + i, messages[head + i]);
    endInsertRows();
  }
  // The rows that stayed may show a new status or view.
  for (qsizetype i = 0; i < after; ++i) {
    // Rows just inserted already hold the new maps. By now rows_ has exactly as many entries as
    // messages, so one index serves both.
    if (i >= head && i < head + added) continue;
    if (rows_[i] == messages[i]) continue;
    rows_[i] = messages[i];
    rowChanged(i);
  }
}

void ChatPageModel::setProgress(QObject* progress) {
  if (progress_ == progress) return;
  progress_ = progress;
  emit progressChanged();
}

void ChatPageModel::setShownFile(const QString& path) {
  if (shownFile_ == path) return;
  shownFile_ = path;
  emit shownFileChanged();
}

void ChatPageModel::setLoading(bool loading) {
  if (loading_ == loading) return;
  loading_ = loading;
  emit loadingChanged();
}

QString ChatPageModel::text(const QString& key) const {
  return QString::fromStdString(textFor(texts_, key.toStdString()));
}

void ChatPageModel::setAnnotating(QObject* sheet) {
  if (annotating_ == sheet) return;
  annotating_ = sheet;
  emit annotatingChanged();
}

void ChatPageModel::setDialogs(QObject* dialogs) {
  if (dialogs_ == dialogs) return;
  dialogs_ = dialogs;
  emit dialogsChanged();
}

void ChatPageModel::setRecovery(QObject* recovery) {
  if (recovery_ == recovery) return;
  recovery_ = recovery;
  emit recoveryChanged();
}

void ChatPageModel::setAvailableWidth(double width) {
  if (chatmodel::assignIfChanged(availableWidth_, width)) emit widthChanged();
}

// Falls back to the default width when there is no read hook or it has no stored value.
double ChatPageModel::storedWidth() const {
  const auto stored = widths_.read ? widths_.read() : std::nullopt;
  return stored.value_or(kDefaultInspectorWidth);
}

// A stored width wider than the page allows is shown clamped and kept, so it
// returns when the window is wide again.
double ChatPageModel::inspectorWidth() const { return inspectorShownWidth(storedWidth(), availableWidth_); }

// Only forgets an earlier start; the new one is taken on the first dragInspector call.
void ChatPageModel::beginInspectorDrag() { dragStart_.reset(); }

void ChatPageModel::dragInspector(double translation) {
  // The start stays fixed for the whole drag because translation is measured from it, not from the
  // previous call. Using the current width each time would add the earlier movement again, since
  // every call stores a new width.
  if (!dragStart_) dragStart_ = inspectorWidth();
  const double width = inspectorDragWidth(*dragStart_, translation, inspectorMaximumWidth());
  if (widths_.write) widths_.write(width);
  emit widthChanged();
}

void ChatPageModel::endInspectorDrag() { dragStart_.reset(); }

void ChatPageModel::resetInspectorWidth() {
  if (widths_.write) widths_.write(inspectorResetWidth(inspectorMaximumWidth()));
  emit widthChanged();
}

void ChatPageModel::requestScrollToEnd() {
  scrollTarget_ = -1;
  // The counter gives QML a changed value even when the target is the same as before. The target
  // is set first because both properties share one signal.
  ++scrollRequest_;
  emit scrollRequestChanged();
}

void ChatPageModel::requestScrollTo(int row) {
  scrollTarget_ = row;
  ++scrollRequest_;
  emit scrollRequestChanged();
}

bool ChatPageModel::trackedChanges() const { return trackedChanges_; }

void ChatPageModel::setTrackedChanges(bool on) {
  if (trackedChanges_ == on) return;
  trackedChanges_ = on;
  Q_EMIT trackedChangesChanged();
}

}  // namespace corvane::chatscreen
