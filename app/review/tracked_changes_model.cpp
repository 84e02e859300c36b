/*
 * Holds the messages of a chat as a list of versions and lets a view walk through them, compare
 * neighbours and act on the one shown. Data comes in through setVersions(), called directly or by
 * the store that follow() connects; everything shown is computed on demand from versions_ and the
 * index that currentIndex() resolves. State changes emit changed(), or editTextChanged() for the
 * editor's text, so bound properties are read again. Sending, restoring, copying, exporting and
 * saving leave through callbacks. Export and manual editing take two steps: exportAs() before
 * confirmExport() or cancelExport(), and startEdit() before save() or cancelEdit().
 */
#include "review/tracked_changes_model.h"

#include <algorithm>
#include <chrono>

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QTextDocument>

#include "chatmodel/chat_messages_store.h"
#include "review/change_marking.h"
#include "rendering/message_exporter.h"
#include "review/quick_edit_prompts.h"
#include "ui/interface_locale.h"

namespace corvane::review {
namespace {

// The statuses of a message that is still being answered.
bool isActiveStatus(const std::string& status) {
  // The comparison is exact, so a status absent from this list counts as not active. A new
  // in-progress status has to be added here, or inProgress() and with it busy() would let actions
  // through during an answer.
  static const char* const kActive[] = {"initialiseren", "hergenereren", "verwerken", "streaming",
                                        "processing_tools"};
  return std::any_of(std::begin(kActive), std::end(kActive), [&](const char* s) { return status == s; });
}

}  // namespace

TrackedChangesModel::TrackedChangesModel(TextLookup texts, Sender send, std::function<void(int)> restore,
                                         QObject* parent)
    : QObject(parent), texts_(std::move(texts)), send_(std::move(send)), restore_(std::move(restore)) {}

void TrackedChangesModel::setVersions(std::vector<Version> versions) {
  // Compared before versions_ is replaced. While an answer streams, its text changes but the count
  // does not, so a version the user stepped back to stays on screen.
  const bool grew = versions.size() != versions_.size();
  versions_ = std::move(versions);
  if (grew) index_.reset();
  Q_EMIT changed();
}

std::vector<TrackedChangesModel::Version> TrackedChangesModel::versionsOf(
    const std::vector<chatmodel::ChatMessage>& messages) {
  std::vector<Version> out;
  out.reserve(messages.size());
  for (const auto& message : messages) {
    std::string created;
    // A default-constructed time means the moment is unknown and leaves the text empty, instead of
    // showing the epoch as a date.
    if (message.createdAt != chatmodel::ChatMessage::Time{}) {
      const auto millis =
          std::chrono::duration_cast<std::chrono::milliseconds>(message.createdAt.time_since_epoch()).count();
      // The date is shown in local time and formatted here once, in the interface language of that
      // moment; it changes only when the versions are built again.
      created = app::interfaceLocale().toString(QDateTime::fromMSecsSinceEpoch(millis), QLocale::ShortFormat).toStdString();
    }
    out.push_back({message.id, message.prompt, message.response, message.status, std::move(created)});
  }
  return out;
}

void TrackedChangesModel::follow(chatmodel::ChatMessagesStore& store) {
  // The signal reports later changes only, so the messages already in the store are taken over
  // first.
  setVersions(versionsOf(store.messages()));
  // Passing this as context ends the connection when the model is destroyed, and the store's own
  // destruction ends it too, so neither captured pointer is used after its object is gone.
  connect(&store, &chatmodel::ChatMessagesStore::messagesChanged, this,
          [this, source = &store] { setVersions(versionsOf(source->messages())); });
}

void TrackedChangesModel::setRunning(bool running) {
  if (running == running_) return;
  running_ = running;
  Q_EMIT changed();
}

int TrackedChangesModel::currentIndex() const {
  // An unset index_ means "follow the latest". With three versions last is 2: unset gives 2, a
  // stored 0 gives 0. With no versions the result is -1, which is why callers test
  // versions_.empty() before casting it to an unsigned index.
  const int last = count() - 1;
  return std::min(last, index_.value_or(last));
}

QString TrackedChangesModel::text(const QString& key) const {
  // Without a lookup the key itself is returned, so a label is never blank for that reason.
  return QString::fromStdString(texts_ ? texts_(key.toStdString(), {}) : key.toStdString());
}

QString TrackedChangesModel::versionText() const {
  if (versions_.empty()) return {};
  // Indexes start at 0 but readers count from 1: index 1 of three versions gives current "2" and
  // total "3".
  return QString::fromStdString(texts_("CHAT.TRACKED_CHANGES.VERSION_OF", {{"current", std::to_string(currentIndex() + 1)},
                                                                          {"total", std::to_string(count())}}));
}

void TrackedChangesModel::setShowChanges(bool value) {
  if (value == showChanges_) return;
  showChanges_ = value;
  Q_EMIT changed();
}

bool TrackedChangesModel::inProgress() const {
  // Looks at the shown version, not the newest one. Stepping back to a finished version therefore
  // makes this false even while the latest is still streaming; running_ covers the chat as a whole
  // in busy().
  return !versions_.empty() && isActiveStatus(versions_[static_cast<std::size_t>(currentIndex())].status);
}

QString TrackedChangesModel::prompt() const {
  return versions_.empty() ? QString() : QString::fromStdString(versions_[static_cast<std::size_t>(currentIndex())].prompt);
}

// Counts UTF-16 units, not characters as seen, and 100 itself is not yet long: 101 is the first
// length that is.
bool TrackedChangesModel::longPrompt() const { return prompt().size() > 100; }

QString TrackedChangesModel::response() const {
  return versions_.empty() ? QString()
                           : QString::fromStdString(versions_[static_cast<std::size_t>(currentIndex())].response);
}

QString TrackedChangesModel::plainText(const std::string& markdown) {
  QTextDocument document;
  // Parsing and reading back drops the markup, so "**a** b" becomes "a b".
  document.setMarkdown(QString::fromStdString(markdown));
  return document.toPlainText();
}

QString TrackedChangesModel::markedText() const {
  // Besides honouring the switch, this guarantees an index of at least 1, which makes at - 1 below
  // a valid position.
  if (!changesMarked()) return {};
  const auto at = static_cast<std::size_t>(currentIndex());
  // The older text goes first and the shown one second. Both are compared without markup, so a
  // change from "**a**" to "a" alone leaves equal texts. Nothing is cached: each read parses two
  // documents.
  return markedHtml(markedChanges(plainText(versions_[at - 1].response), plainText(versions_[at].response)));
}

QVariantList TrackedChangesModel::quickEdits() const {
  const auto title = [this](std::string_view name) {
    return text(QStringLiteral("CHAT.TRACKED_CHANGES.") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  };
  // The kind given here is what the view hands back to quickEdit(), so the four strings must stay
  // equal to the ones compared there.
  const auto entry = [](const QString& entryTitle, const char* kind, std::string_view option) {
    return QVariantMap{{"title", entryTitle},
                       {"kind", kind},
                       {"option", QString::fromUtf8(option.data(), static_cast<qsizetype>(option.size()))}};
  };
  QVariantList length;
  for (const auto& row : QuickEditPrompts::lengthOptions) length.push_back(entry(title(row.name), "length", row.option));
  QVariantList difficulty;
  for (const auto& row : QuickEditPrompts::difficultyLevels)
    difficulty.push_back(entry(title(row.name), "difficulty", row.option));
  QVariantList style;
  for (const auto& row : QuickEditPrompts::writingStyles) style.push_back(entry(title(row.name), "style", row.option));
  QVariantList verification;
  for (const auto& tool : QuickEditPrompts::accuracyTools) {
    // A tool with a key gets a translated title; one without a key shows its name as it stands.
    const QString toolTitle = tool.key ? text(QString::fromUtf8(tool.key->data(), static_cast<qsizetype>(tool.key->size())))
                                       : QString::fromUtf8(tool.name.data(), static_cast<qsizetype>(tool.name.size()));
    verification.push_back(entry(toolTitle, "verification", tool.tool));
  }
  return {QVariantMap{{"title", title("LENGTH")}, {"entries", length}},
          QVariantMap{{"title", title("DIFFICULTY")}, {"entries", difficulty}},
          QVariantMap{{"title", title("WRITING_STYLE")}, {"entries", style}},
          QVariantMap{{"title", title("VERIFICATION")}, {"entries", verification}}};
}

void TrackedChangesModel::previous() {
  if (!canGoBack()) return;
  // Starting from the latest, this turns the unset index into a fixed one: with three versions, 2
  // becomes 1.
  index_ = currentIndex() - 1;
  Q_EMIT changed();
}

void TrackedChangesModel::next() {
  if (!canGoForward()) return;
  index_ = currentIndex() + 1;
  Q_EMIT changed();
}

void TrackedChangesModel::latest() {
  // Refused during an edit because save() writes to the message of the shown version, which must
  // not move under the editor.
  if (editing_) return;
  index_.reset();
  Q_EMIT changed();
}

void TrackedChangesModel::restoreHere() {
  // The callback gets the zero-based position. canRestore() is false on the latest version, where
  // there is nothing to go back to.
  if (canRestore() && !busy() && restore_) restore_(currentIndex());
}

void TrackedChangesModel::quickEdit(const QString& kind, const QString& option) {
  if (versions_.empty() || busy() || !send_) return;
  const std::string answer = versions_[static_cast<std::size_t>(currentIndex())].response;
  const std::string chosen = option.toStdString();
  if (kind == QLatin1String("length")) {
    send_(QuickEditPrompts::lengthPrompt(answer, chosen), {});
  } else if (kind == QLatin1String("difficulty")) {
    send_(QuickEditPrompts::difficultyPrompt(answer, chosen), {});
  } else if (kind == QLatin1String("style")) {
    send_(QuickEditPrompts::writingStylePrompt(answer, chosen), {});
  } else if (kind == QLatin1String("verification")) {
    // Verification is the one kind that sends settings along with its prompt; the others pass an
    // empty map, and an unknown kind sends nothing.
    send_(QuickEditPrompts::verificationPrompt(answer, chosen), QuickEditPrompts::verificationSettings(chosen));
  }
}

void TrackedChangesModel::setOffline(bool offline) {
  if (offline == offline_) return;
  offline_ = offline;
  Q_EMIT changed();
}

bool TrackedChangesModel::completed() const {
  // Not the opposite of inProgress(): a status that is neither active nor "afgerond" makes both
  // false, so such an answer can be neither copied nor exported.
  return !versions_.empty() && versions_[static_cast<std::size_t>(currentIndex())].status == "afgerond";
}

QString TrackedChangesModel::createdText() const {
  return versions_.empty() ? QString()
                           : QString::fromStdString(versions_[static_cast<std::size_t>(currentIndex())].createdAt);
}

QVariantList TrackedChangesModel::exportFormats() const {
  const std::pair<rendering::HistoryExportFormat, const char*> entries[] = {
      {rendering::HistoryExportFormat::word, "MESSAGE.EXPORT_TO_WORD"},
      {rendering::HistoryExportFormat::powerpoint, "MESSAGE.EXPORT_TO_POWERPOINT"},
      {rendering::HistoryExportFormat::pdf, "MESSAGE.EXPORT_TO_PDF"}};
  QVariantList formats;
  for (const auto& [format, key] : entries) {
    // The raw value serves as the id because exportAs() parses the same text back into a format.
    const std::string_view raw = rendering::rawValue(format);
    formats.push_back(QVariantMap{{"id", QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()))},
                                  {"text", text(QString::fromLatin1(key))}});
  }
  return formats;
}

void TrackedChangesModel::copy() {
  if (!completed() || busy() || !actions_.copy) return;
  actions_.copy(versions_[static_cast<std::size_t>(currentIndex())].response);
}

void TrackedChangesModel::exportAs(const QString& format) {
  // Unknown formats stop here, which is what allows confirmExport() to dereference the parsed
  // format without testing it.
  if (!canExport() || !rendering::exportFormat(format.toStdString())) return;
  // The answer is copied now, so stepping to another version or a store update before the
  // confirmation does not change what gets exported.
  exportResponse_ = versions_[static_cast<std::size_t>(currentIndex())].response;
  exportFormat_ = format;
  Q_EMIT changed();
}

void TrackedChangesModel::confirmExport(bool includeHeaders) {
  if (exportFormat_.isEmpty()) return;
  // Takes the pending export out before signalling or calling anything, so the sheet closes and a
  // second confirmation finds an empty format and returns.
  const std::string format = std::exchange(exportFormat_, QString()).toStdString();
  const std::string response = std::exchange(exportResponse_, std::string());
  Q_EMIT changed();
  if (!actions_.exportAnswer) return;
  const std::string name = rendering::suggestedFileName(response, *rendering::exportFormat(format),
                                                        text(QStringLiteral("CHAT.TRACKED_CHANGES.RESPONSE")).toStdString());
  actions_.exportAnswer(response, format, includeHeaders, name);
}

void TrackedChangesModel::cancelExport() {
  if (exportFormat_.isEmpty()) return;
  exportFormat_.clear();
  exportResponse_.clear();
  Q_EMIT changed();
}

void TrackedChangesModel::setEditText(const QString& text) {
  if (text == editText_) return;
  editText_ = text;
  // Typing has its own signal so that a keystroke does not make the view read every changed()
  // property again, markedText with its two parses among them.
  Q_EMIT editTextChanged();
}

void TrackedChangesModel::startEdit() {
  if (versions_.empty() || busy() || editing_) return;
  // Filled before editing_ turns true, so an editor opened by changed() already finds the text.
  setEditText(response());
  editing_ = true;
  Q_EMIT changed();
}

void TrackedChangesModel::cancelEdit() {
  // The text stays until the next edit starts from the answer again.
  if (!editing_ || saving_) return;
  editing_ = false;
  Q_EMIT changed();
}

void TrackedChangesModel::save() {
  if (!editing_ || saving_ || versions_.empty()) return;
  if (!actions_.save) return;
  // Set before the callback runs: busy() is now true, and a second save or a cancel is refused
  // until finishSave() clears it.
  saving_ = true;
  Q_EMIT changed();
  const std::string messageId = versions_[static_cast<std::size_t>(currentIndex())].id;
  actions_.save(messageId, editText_.toStdString(),
                [self = QPointer<TrackedChangesModel>(this)](std::optional<std::string> failure) {
                  TrackedChangesModel* model = self.data();
                  if (model == nullptr) return;
                  model->finishSave(failure);
                });
}

void TrackedChangesModel::finishSave(const std::optional<std::string>& failure) {
  // Cleared on success and failure alike, since busy() would otherwise block the model for good.
  saving_ = false;
  // A failed save keeps the editor and what was typed in it.
  if (!failure) editing_ = false;
  Q_EMIT changed();
  if (!actions_.notice || !texts_) return;
  actions_.notice(failure ? texts_("APP_MESSAGES.M_247456A484A9", {{"value1", *failure}})
                          : texts_("APP_MESSAGES.M_79931A8143FD", {}));
}

}  // namespace corvane::review
