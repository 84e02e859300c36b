#include "review/tracked_changes_model.h"

#include <algorithm>

#include <QTextDocument>

#include "chatmodel/chat_messages_store.h"
#include "review/change_marking.h"
#include "review/quick_edit_prompts.h"

namespace corvane::review {
namespace {

// The statuses of a message that is still being answered.
bool isActiveStatus(const std::string& status) {
  static const char* const kActive[] = {"initialiseren", "hergenereren", "verwerken", "streaming",
                                        "processing_tools"};
  return std::any_of(std::begin(kActive), std::end(kActive), [&](const char* s) { return status == s; });
}

}  // namespace

TrackedChangesModel::TrackedChangesModel(TextLookup texts, Sender send, std::function<void(int)> restore,
                                         QObject* parent)
    : QObject(parent), texts_(std::move(texts)), send_(std::move(send)), restore_(std::move(restore)) {}

void TrackedChangesModel::setVersions(std::vector<Version> versions) {
  const bool grew = versions.size() != versions_.size();
  versions_ = std::move(versions);
  if (grew) index_.reset();
  Q_EMIT changed();
}

std::vector<TrackedChangesModel::Version> TrackedChangesModel::versionsOf(
    const std::vector<chatmodel::ChatMessage>& messages) {
  std::vector<Version> out;
  out.reserve(messages.size());
  for (const auto& message : messages) out.push_back({message.id, message.prompt, message.response, message.status});
  return out;
}

void TrackedChangesModel::follow(chatmodel::ChatMessagesStore& store) {
  setVersions(versionsOf(store.messages()));
  connect(&store, &chatmodel::ChatMessagesStore::messagesChanged, this,
          [this, source = &store] { setVersions(versionsOf(source->messages())); });
}

void TrackedChangesModel::setRunning(bool running) {
  if (running == running_) return;
  running_ = running;
  Q_EMIT changed();
}

int TrackedChangesModel::currentIndex() const {
  const int last = count() - 1;
  return std::min(last, index_.value_or(last));
}

QString TrackedChangesModel::text(const QString& key) const {
  return QString::fromStdString(texts_ ? texts_(key.toStdString(), {}) : key.toStdString());
}

QString TrackedChangesModel::versionText() const {
  if (versions_.empty()) return {};
  return QString::fromStdString(texts_("CHAT.TRACKED_CHANGES.VERSION_OF", {{"current", std::to_string(currentIndex() + 1)},
                                                                          {"total", std::to_string(count())}}));
}

void TrackedChangesModel::setShowChanges(bool value) {
  if (value == showChanges_) return;
  showChanges_ = value;
  Q_EMIT changed();
}

bool TrackedChangesModel::inProgress() const {
  return !versions_.empty() && isActiveStatus(versions_[static_cast<std::size_t>(currentIndex())].status);
}

QString TrackedChangesModel::prompt() const {
  return versions_.empty() ? QString() : QString::fromStdString(versions_[static_cast<std::size_t>(currentIndex())].prompt);
}

bool TrackedChangesModel::longPrompt() const { return prompt().size() > 100; }

QString TrackedChangesModel::response() const {
  return versions_.empty() ? QString()
                           : QString::fromStdString(versions_[static_cast<std::size_t>(currentIndex())].response);
}

QString TrackedChangesModel::plainText(const std::string& markdown) {
  QTextDocument document;
  document.setMarkdown(QString::fromStdString(markdown));
  return document.toPlainText();
}

QString TrackedChangesModel::markedText() const {
  if (!changesMarked()) return {};
  const auto at = static_cast<std::size_t>(currentIndex());
  return markedHtml(markedChanges(plainText(versions_[at - 1].response), plainText(versions_[at].response)));
}

QVariantList TrackedChangesModel::quickEdits() const {
  const auto title = [this](std::string_view name) {
    return text(QStringLiteral("CHAT.TRACKED_CHANGES.") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  };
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
  index_ = currentIndex() - 1;
  Q_EMIT changed();
}

void TrackedChangesModel::next() {
  if (!canGoForward()) return;
  index_ = currentIndex() + 1;
  Q_EMIT changed();
}

void TrackedChangesModel::latest() {
  index_.reset();
  Q_EMIT changed();
}

void TrackedChangesModel::restoreHere() {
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
    send_(QuickEditPrompts::verificationPrompt(answer, chosen), QuickEditPrompts::verificationSettings(chosen));
  }
}

}  // namespace corvane::review
