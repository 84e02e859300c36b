/*
 * Turns one message, its optional live run and two contexts into the values a QML view binds to.
 * Each setter compares or stores its input; most then go through recompute, which derives layout_
 * and actions_, feeds the embedded models and only then emits, so getters answer from finished
 * state. A streamed token can take a shorter path in setLive that replaces the text alone. User
 * actions are checked against the same derived state, then either handled here (clipboard, sheets,
 * pending export) or sent out as signals.
 */
#include "rendering/message_view_model.h"

#include <utility>

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>

#include "chatmodel/text_source.h"
#include "rendering/prompt_attachments_model.h"
#include "rendering/rich_text.h"
#include "rendering/ui_text.h"
#include "ui/interface_locale.h"

namespace corvane::rendering {

namespace {

struct ActionText {
  const char* id;
  const char* key;
};

// Text key of each action bar item, looked up by id in actionItems. The row order has no effect,
// since the bar's order comes from actionBarItems. An id that function returns without a row here
// produces no item, so a new action needs a row too.
constexpr ActionText kActionTexts[] = {
    {"scrollToStart", "MESSAGE.SCROLL_TO_RESPONSE_START"}, {"sources", "PENDING_MESSAGE.SOURCES"},
    {"copy", "MESSAGE.COPY_RESPONSE"},                     {"annotate", "MESSAGE.ANNOTATE"},
    {"setAsGoal", "DESKTOP_PLAN_GOAL.SET_AS_GOAL"},        {"versions", "NATIVE.CHAT.EARLIER_VERSIONS"},
    {"regenerate", "MESSAGE.REGENERATE"},                  {"readAloud", "MESSAGE.READ_ALOUD"},
    {"export", "MESSAGE.EXPORT"},
};

}  // namespace

// Passes on what the embedded models report. A quiz submission is tested against the present
// layout, so one that arrives when the quiz is hidden or disabled is dropped.
MessageViewModel::MessageViewModel(QObject* parent) : QObject(parent) {
  connect(&quiz_, &QuizModel::submitRequested, this, [this] {
    if (showsQuiz() && !layout_.quizDisabled) emit quizSubmitted();
  });
  connect(&card_, &WorkflowCardModel::respond, this, &MessageViewModel::workflowResponded);
  connect(&repeated_, &RepeatedAnswersModel::exportRequested, this,
          [this](const QString& response, const QString& format) {
            // The format arrives as text; one that does not parse is ignored. The response is that
            // of the answer chosen in the repeated view, not message_.response.
            if (const auto parsed = exportFormat(format.toStdString())) requestExport(response.toStdString(), *parsed);
          });
}

// An equal message stops here without a signal, so setting the same record again costs the view
// nothing.
void MessageViewModel::setMessage(chatmodel::ChatMessage message) {
  if (message_ == message) return;
  message_ = std::move(message);
  // The attachments come before the sources, which take them as input, and both come before
  // recompute, whose signals make the view read them.
  attachments_ = promptAttachments(message_);
  sources_.setSources(message_.internetURLs, attachments_);
  sources_.setUsage(message_.sourceUsage, message_.sourceWarning);
  recompute();
}

void MessageViewModel::setLive(std::optional<LiveAnswer> live) {
  // No live run before and after: nothing to show again (a refresh of the
  // chat sets every exchange's).
  if (!live && !live_) return;
  // Read before live_ is replaced. Only a change from live to live may take the short path; the
  // start or end of a run goes through recompute.
  const bool wasLive = live_.has_value();
  live_ = std::move(live);
  if (wasLive && live_) {
    // A token of a live answer: when nothing but the text moved, only the
    // answer is told (the record, the context and so the actions and the
    // embedded views are as they were).
    ResponseLayout next = responseLayout(message_, &*live_, responseContext_);
    // Puts the old text into the new layout so that the comparison below covers everything but the
    // text. With "Hel" shown and "Hello" arriving, next.text becomes "Hel" and text holds "Hello";
    // if the layouts are then equal, only the text is stored. If they differ, next is discarded
    // and recompute derives the layout again, with its real text.
    std::string text = std::exchange(next.text, layout_.text);
    if (next == layout_) {
      layout_.text = std::move(text);
      emit answerChanged();
      return;
    }
  }
  recompute();
}

// Both contexts are compared together: a change in either one derives the layout and the actions
// again.
void MessageViewModel::setContext(ResponseContext response, ActionContext actions) {
  if (response == responseContext_ && actions == actionContext_) return;
  responseContext_ = std::move(response);
  actionContext_ = actions;
  recompute();
}

// Neither the layout nor the actions depend on this flag, so the signal is enough and nothing is
// derived again.
void MessageViewModel::setRestoreAllowed(bool allowed) {
  if (allowed == restoreAllowed_) return;
  restoreAllowed_ = allowed;
  emit changed();
}

QString MessageViewModel::restoreText() const { return text("MESSAGE.RESTORE_TOOLTIP"); }

// Tests the state again at the moment of the call, so a click that lands after the chat began to
// run does nothing.
void MessageViewModel::restore() {
  if (restoreEnabled()) emit restoreRequested();
}

// The order matters: refreshEmbedded reads the new layout_, and the signals come last because
// bindings call the getters as soon as they are emitted.
void MessageViewModel::recompute() {
  layout_ = responseLayout(message_, live_ ? &*live_ : nullptr, responseContext_);
  actions_ = responseActions(message_, actionContext_);
  refreshEmbedded();
  emit changed();
  emit answerChanged();
}

void MessageViewModel::refreshEmbedded() {
  // Each is given its part only when that part changed: a view keeps what
  // the user did in it (answers typed, rows opened) across other updates.
  if (showsQuiz() && message_.quiz &&
      (message_.quiz != shownQuiz_ || message_.quizAnswers != shownQuizAnswers_ ||
       layout_.quizDisabled != shownQuizDisabled_)) {
    shownQuiz_ = message_.quiz;
    shownQuizAnswers_ = message_.quizAnswers;
    shownQuizDisabled_ = layout_.quizDisabled;
    quiz_.setQuiz(*message_.quiz, message_.quizAnswers, layout_.quizDisabled);
  }
  if (layout_.answer == ResponseLayout::Answer::RepeatedAnswers && message_.responseParts != shownParts_) {
    shownParts_ = message_.responseParts;
    repeated_.setAnswers(message_.responseParts, message_.repeatDocuments);
  }
  // Unlike the quiz and the repeated answers, the steps and a visible card are handed over on
  // every recompute, without a comparison here.
  steps_.setSteps(message_.workflowSteps, layout_.workflowStepsRunning);
  // The card is about the last step of the run; without steps it is given an empty optional.
  std::optional<chatmodel::WorkflowStepInfo> last;
  if (!message_.workflowSteps.empty()) last = message_.workflowSteps.back();
  switch (layout_.workflowCard) {
    case ResponseLayout::WorkflowCard::Approval: card_.setStep(last, WorkflowCardModel::Kind::Approval); break;
    case ResponseLayout::WorkflowCard::Continue: card_.setStep(last, WorkflowCardModel::Kind::Continue); break;
    // The card model keeps its former step; the empty workflowCardKind is what tells the view to
    // show no card.
    case ResponseLayout::WorkflowCard::None: break;
  }
}

void MessageViewModel::toggleReasoning() {
  reasoningExpanded_ = !reasoningExpanded_;
  emit changed();
}

// An end step without a label gets the general heading; without an end step the heading is empty.
QString MessageViewModel::endCardHeading() const {
  const chatmodel::WorkflowStepInfo* end = workflowEndStep(message_);
  if (end == nullptr) return {};
  return end->label.empty() ? text("SHARED.WORKFLOW.NODE_END") : QString::fromStdString(end->label);
}

QString MessageViewModel::endCardMessage() const {
  const chatmodel::WorkflowStepInfo* end = workflowEndStep(message_);
  return end == nullptr ? QString() : QString::fromStdString(end->message);
}

// The card belongs to the footer: while the footer is hidden the kind is empty, even if the layout
// names an approval or continue card.
QString MessageViewModel::workflowCardKind() const {
  if (!layout_.showsFooter) return {};
  switch (layout_.workflowCard) {
    case ResponseLayout::WorkflowCard::Approval: return QStringLiteral("approval");
    case ResponseLayout::WorkflowCard::Continue: return QStringLiteral("continue");
    case ResponseLayout::WorkflowCard::None: break;
  }
  return {};
}

bool MessageViewModel::hasPromptSection() const {
  return !message_.prompt.empty() || !attachments_.empty() || !message_.textAnnotations.empty();
}

QVariantList MessageViewModel::promptAttachmentItems() const { return attachmentsToVariant(attachments_); }

QStringList MessageViewModel::generatedImages() const {
  QStringList images;
  for (const std::string& image : message_.images) images.push_back(QString::fromStdString(image));
  return images;
}

// The live run is tested as well as the status, so a record already marked "afgerond" shows no
// usage until its run is cleared.
bool MessageViewModel::showsSourceUsage() const {
  return !live_ && message_.status == "afgerond" && !message_.sourceUsage.empty();
}

QString MessageViewModel::expandTooltip() const {
  return text(promptExpanded_ ? "CHAT.INPUT.SHOW_LESS" : "MESSAGE.CLICK_TO_EXPAND");
}

QString MessageViewModel::versionHeaderText() const { return text("CHAT.REGENERATED_VERSION"); }

// The view picks its component by this string. Live text and a finished Markdown answer share
// "markdown", so the kind stays the same when a streamed answer becomes the stored one. An answer
// that is neither Markdown nor repeated gives "nothing".
QString MessageViewModel::mainKind() const {
  using Main = ResponseLayout::Main;
  switch (layout_.main) {
    case Main::PlanCard: return "plan";
    case Main::LiveText: return "markdown";
    case Main::Nothing: return "nothing";
    case Main::Error: return "error";
    case Main::Generating: return "generating";
    case Main::Answer:
      return layout_.answer == ResponseLayout::Answer::Markdown          ? "markdown"
             : layout_.answer == ResponseLayout::Answer::RepeatedAnswers ? "repeated"
                                                                          : "nothing";
  }
  return "nothing";
}

// layout_.text holds either the answer or an error's text. It is withheld here for an error, so
// the same words do not also appear as an answer.
QString MessageViewModel::answerMarkdown() const {
  return layout_.main == ResponseLayout::Main::Error ? QString() : QString::fromStdString(layout_.text);
}

// A text key takes precedence over the raw text, which is used only when the layout gives no key.
QString MessageViewModel::errorText() const {
  if (layout_.main != ResponseLayout::Main::Error) return {};
  return layout_.errorKey.empty() ? QString::fromStdString(layout_.text) : text(layout_.errorKey);
}

QString MessageViewModel::generatingText() const { return text("PENDING_MESSAGE.GENERATING"); }

QString MessageViewModel::stopText() const { return layout_.stopKey.empty() ? QString() : text(layout_.stopKey); }

QString MessageViewModel::reasoningLabel() const { return text(layout_.reasoningKey); }

// Keeps the order of actionBarItems and skips ids without a text. A hidden bar gives an empty
// list.
QVariantList MessageViewModel::actionItems() const {
  QVariantList items;
  if (!layout_.showsActionBar) return items;
  for (const std::string& id : actionBarItems(message_, actions_)) {
    if (id == "label") continue;  // shown on its own, as the model's label
    for (const ActionText& entry : kActionTexts) {
      if (id == entry.id) {
        // Only "versions" can be listed yet disabled; with versionsMenuEnabled false, "copy" still
        // has enabled true.
        items.push_back(QVariantMap{{"id", QString::fromStdString(id)},
                                    {"text", text(entry.key)},
                                    {"enabled", id != "versions" || actions_.versionsMenuEnabled}});
      }
    }
  }
  return items;
}

// The id is the format's raw value, the textual form that exportAs parses.
QVariantList MessageViewModel::exportFormats() const {
  QVariantList formats;
  const std::pair<HistoryExportFormat, const char*> entries[] = {
      {HistoryExportFormat::word, "MESSAGE.EXPORT_TO_WORD"},
      {HistoryExportFormat::powerpoint, "MESSAGE.EXPORT_TO_POWERPOINT"},
      {HistoryExportFormat::pdf, "MESSAGE.EXPORT_TO_PDF"}};
  for (const auto& [format, key] : entries) {
    formats.push_back(QVariantMap{{"id", QString::fromStdString(std::string(rawValue(format)))}, {"text", text(key)}});
  }
  return formats;
}

QVariantList MessageViewModel::versionItems() const {
  QVariantList items;
  // Gives the time of day in the local time zone, without a date, in the short format of the
  // interface language. versionLabel receives it as a function and so needs no locale of its own.
  const auto timeOfDay = [](chatmodel::ChatMessage::Time time) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return app::interfaceLocale().toString(QDateTime::fromMSecsSinceEpoch(millis).time(), QLocale::ShortFormat).toStdString();
  };
  for (const chatmodel::MessageVersion& version : earlierVersions(message_)) {
    items.push_back(QVariantMap{{"id", QString::fromStdString(version.id)},
                                {"text", QString::fromStdString(versionLabel(version, timeOfDay))}});
  }
  return items;
}

// Looks the id up in the present record, so an id from a menu opened before the record changed
// does nothing if that version is gone.
void MessageViewModel::chooseVersion(const QString& versionId) {
  if (!actions_.versionsMenuEnabled) return;
  for (const chatmodel::MessageVersion& version : earlierVersions(message_)) {
    if (version.id == versionId.toStdString()) {
      emit versionRequested(version);
      return;
    }
  }
}

void MessageViewModel::togglePromptExpanded() {
  promptExpanded_ = !promptExpanded_;
  emit changed();
}

// Copies the whole prompt even while the view shows it folded. An empty prompt puts the
// explanatory text on the clipboard instead.
void MessageViewModel::copyPrompt() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(message_.prompt.empty() ? text("MESSAGE.NO_PROMPT_AVAILABLE")
                                             : QString::fromStdString(message_.prompt));
}

// The three ids handled here return even when their action is not allowed, so they are never
// emitted. Other ids go out as they came. Copying takes the stored response, not the text of a
// live run.
void MessageViewModel::trigger(const QString& action) {
  if (action == "copy") {
    if (actions_.copy) copyMarkdownToClipboard(QString::fromStdString(message_.response));
    return;
  }
  if (action == "sources") {
    if (actions_.sources && !showsSources_) {
      showsSources_ = true;
      emit changed();
    }
    return;
  }
  if (action == "readAloud") {
    if (actions_.readAloud && !showsReadAloud_) {
      // The new player passes from the unique_ptr to this object as its Qt parent, so makePlayer_
      // must return a player. showsReadAloud_ is set afterwards: when the view reacts to the
      // signal, the player exists. The test above keeps it to one player per open sheet.
      readAloudPlayer_ = makePlayer_ ? makePlayer_().release() : new ReadAloudPlayer();
      readAloudPlayer_->setParent(this);
      showsReadAloud_ = true;
      emit changed();
    }
    return;
  }
  emit actionRequested(action);
}

QString MessageViewModel::readAloudMarkdown() const {
  // Not trimmed: an answer of spaces alone is read as it is.
  return message_.response.empty() ? text("MESSAGE.NO_RESPONSE_AVAILABLE") : QString::fromStdString(message_.response);
}

QVariantMap MessageViewModel::readAloudTexts() const {
  return {{QStringLiteral("title"), text("MESSAGE.READ_ALOUD")},
          {QStringLiteral("pause"), text("DESKTOP_PLAN_GOAL.PAUSE")},
          {QStringLiteral("resume"), text("DESKTOP_PLAN_GOAL.RESUME")},
          {QStringLiteral("cancel"), text("COMMON.CANCEL")}};
}

void MessageViewModel::closeReadAloud() {
  if (!showsReadAloud_) return;
  // The sheet goes first (it stops its player as it goes), then the player.
  showsReadAloud_ = false;
  emit changed();
  if (readAloudPlayer_ != nullptr) {
    readAloudPlayer_->stop();
    // Deletion waits for the event loop, so a handler still running on the player does not lose it
    // midway. The pointer is cleared at once, so readAloudPlayer() no longer hands it out.
    readAloudPlayer_->deleteLater();
    readAloudPlayer_ = nullptr;
  }
}

void MessageViewModel::closeSources() {
  if (!showsSources_) return;
  showsSources_ = false;
  emit changed();
}

void MessageViewModel::exportAs(const QString& format) {
  const auto parsed = exportFormat(format.toStdString());
  if (!parsed || !actions_.exportAnswer) return;
  requestExport(message_.response, *parsed);
}

// Only records what is to be exported; confirmExport or cancelExport ends it. A refusal leaves an
// export that is already pending untouched, while an accepted request replaces it.
void MessageViewModel::requestExport(const std::string& response, HistoryExportFormat format) {
  if (isOfflineChat(responseContext_.chatId) || responseContext_.offlineMode) {
    emit noticeRequested(text("OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE"));
    return;
  }
  const std::string name =
      suggestedFileName(response, format, chatmodel::TextSource::shared().text("CHAT.TRACKED_CHANGES.RESPONSE"));
  // Stored before the signals, so showsExport and exportFormat already answer for this request
  // when the view reads them.
  exportRequest_ = MessageExportRequest{response, format, name};
  emit changed();
  // Converted with its length, because a string_view need not end in a null character.
  const std::string_view raw = rawValue(format);
  emit exportRequested(QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())), QString::fromStdString(name));
}

QString MessageViewModel::pendingExportFormat() const {
  return exportRequest_ ? QString::fromUtf8(rawValue(exportRequest_->format).data(),
                                            static_cast<qsizetype>(rawValue(exportRequest_->format).size()))
                        : QString();
}

void MessageViewModel::confirmExport(bool includeHeaders) {
  if (!exportRequest_) return;
  // Takes the request out before any signal: handlers find no pending export, a second
  // confirmation does nothing, and the local copy stays valid while exportConfirmed is handled.
  const MessageExportRequest request = *std::exchange(exportRequest_, std::nullopt);
  emit changed();
  emit exportConfirmed(request, includeHeaders);
}

void MessageViewModel::cancelExport() {
  if (!exportRequest_) return;
  exportRequest_.reset();
  emit changed();
}

}  // namespace corvane::rendering
