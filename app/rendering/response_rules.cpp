/*
 * Decides how a stored message, with or without a live run, is presented: which body it gets,
 * which extras surround it and which actions go with it. responseLayout picks one main part and
 * adds the footer and workflow cards, while responseActions works out flags that actionBarItems
 * and contextMenuItems turn into ordered item names. Both read the status through the small
 * helpers at the top and through direct comparisons with "afgerond" and "gestopt", so a new status
 * has to be weighed in both places. Results depend on the arguments alone, so the functions can be
 * called in any order.
 */
#include "rendering/response_rules.h"

#include <algorithm>

#include <QRegularExpression>
#include <QString>
#include <QTextBoundaryFinder>

namespace corvane::rendering {

namespace {

using chatmodel::ChatMessage;

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> set) {
  for (std::string_view item : set) {
    if (value == item) return true;
  }
  return false;
}

// "fout" is the failure word of the records the backend and the voice
// session write (a workflow's prompt, a spoken turn); it fails like "error".
bool isFailedStatus(std::string_view status) { return isOneOf(status, {"error", "fout"}); }
// Failures count as finished too, so a failed answer keeps its action bar and can be regenerated.
// A status outside both lists counts as unfinished.
bool isFinished(std::string_view status) {
  return isFailedStatus(status) || isOneOf(status, {"afgerond", "gestopt", "feedback"});
}
bool isTextType(std::string_view type) { return isOneOf(type, {"tekst", "multimodal"}); }
bool isPending(const ChatMessage& message) { return message.isInProgress(); }

// The characters of `text`, counted up to one past `stopAfter`. The finder
// works out the whole text it is given at once, so it is given a start of
// the text, longer each time, until that holds more than `stopAfter`: the
// boundaries in a start are those of the whole text (a character's
// boundary depends on what comes before it), so a start never holds more.
qsizetype graphemeCount(const QString& text, qsizetype stopAfter) {
  // For a limit of 1500 the first start is 6004 UTF-16 units, then 12008, up to the whole text.
  // The loop ends because the length finally equals text.size(), where cut is not shortened and
  // the return below is taken.
  for (qsizetype length = std::min(text.size(), 4 * (stopAfter + 1));; length = std::min(text.size(), 2 * length)) {
    // A start ends on a whole code point.
    qsizetype cut = length;
    if (cut < text.size() && cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData(), cut);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0 && count <= stopAfter) ++count;
    if (count > stopAfter || cut == text.size()) return count;
  }
}

}  // namespace

bool isOfflineChat(std::string_view chatId) { return chatId.starts_with("offline-"); }
bool reloadsLocalMessages(std::string_view chatId) { return isOfflineChat(chatId); }

// Returns the first step of type "end" as a pointer into the message's own steps, valid only while
// that message lives and its step list is unchanged.
const chatmodel::WorkflowStepInfo* workflowEndStep(const ChatMessage& message) {
  if (message.status != "afgerond") return nullptr;
  for (const auto& step : message.workflowSteps) {
    if (step.type == "end") return &step;
  }
  return nullptr;
}

bool isAwaitingWorkflowApproval(const ChatMessage& message) {
  if (message.status != "afgerond") return false;
  if (message.awaitingApproval) return true;
  if (message.workflowSteps.empty()) return false;
  const auto& last = message.workflowSteps.back();
  // interruptKind, when set, takes precedence over the step type: a step of type "approval" with
  // interruptKind "continue" is not waiting for approval.
  return last.interruptKind.value_or(last.type) == "approval";
}

// Approval is ruled out first, so this and isAwaitingWorkflowApproval are never both true for one
// record, even when both of its flags are set.
bool isAwaitingWorkflowInput(const ChatMessage& message) {
  if (message.status != "afgerond" || isAwaitingWorkflowApproval(message)) return false;
  if (message.awaitingWorkflowInput) return true;
  if (message.workflowSteps.empty()) return false;
  const auto& last = message.workflowSteps.back();
  return last.isHitl && (!last.interruptKind || *last.interruptKind != "approval");
}

// Sets the parts that do not depend on the body first, then one main part through the if chain,
// then the footer. `live` may be null.
ResponseLayout responseLayout(const ChatMessage& message, const LiveAnswer* live, const ResponseContext& context) {
  using Main = ResponseLayout::Main;
  ResponseLayout layout;
  // A live workflow run shows the record; only a live agent run replaces it.
  const LiveAnswer* active = live && !live->workflow ? live : nullptr;
  const auto& steps = active ? active->steps : message.steps;
  for (const auto& step : steps) {
    if (step.kind == agent::AgentTimelineStep::Kind::note) layout.showsWorkLog = true;
  }
  layout.workLogRunning = active != nullptr;
  layout.reasoning = active ? active->reasoning : message.reasoning;
  layout.showsReasoning = !layout.reasoning.empty() && !message.workflowId && message.workflowSteps.empty();
  layout.reasoningKey = active ? "MESSAGE.MODEL_IS_THINKING" : "MESSAGE.MODEL_REASONING";
  layout.showsWorkflowSteps = !message.workflowSteps.empty();
  // Tests live rather than active, so a running workflow counts here although its text is taken
  // from the record.
  layout.workflowStepsRunning = live != nullptr || isPending(message);
  const bool hasPlan = (active && active->hasPlan) || message.plan.has_value();

  // The order of this chain is the priority. A plan comes before everything else, so a failed
  // message that has a plan shows the plan card and not the error.
  if (hasPlan) {
    layout.main = Main::PlanCard;
    layout.planInteractive = live == nullptr && context.isLastMessage;
  } else if (active) {
    layout.main = active->text.empty() ? Main::Nothing : Main::LiveText;
    layout.text = active->text;
  } else if (isFailedStatus(message.status)) {
    layout.main = Main::Error;
    layout.text = message.response;
    if (message.response.empty()) layout.errorKey = "CHAT.GENERIC_ERROR";
  } else if (isPending(message) && message.response.empty()) {
    layout.main = Main::Generating;
  } else {
    layout.main = Main::Answer;
    if (message.type == "herhaler" && !message.responseParts.empty()) {
      layout.answer = ResponseLayout::Answer::RepeatedAnswers;
    } else if (!message.response.empty() && (!message.quizJSON || *message.quizJSON != message.response)) {
      // A response that is just the quiz's JSON is kept out of this branch, so the raw JSON does
      // not appear as text next to the quiz. A response that differs from quizJSON is still shown.
      layout.answer = ResponseLayout::Answer::Markdown;
      layout.text = message.response;
    }
    if (message.type == "quiz" && message.quiz) {
      layout.showsQuiz = true;
      layout.quizDisabled = isOfflineChat(context.chatId) || context.offlineMode || context.chatRunning;
    }
    if (message.status == "gestopt") {
      const std::string reason = message.stopReason.value_or("");
      if (reason == "goal_paused") {
        layout.stopIcon = "pause.circle";
        layout.stopKey = "DESKTOP_PARITY_POLISH.GOAL_PAUSED_MESSAGE";
      } else {
        layout.stopIcon = "stop.circle";
        layout.stopKey = reason == "tool_call_limit" ? "MESSAGE.GENERATION_STOPPED" : "MESSAGE.GENERATION_STOPPED_STATUS";
      }
    }
  }
  layout.showsImages = !message.images.empty();
  // A live run of either kind removes the footer, so the card, source and action bar flags below
  // keep their defaults.
  layout.showsFooter = live == nullptr;
  if (layout.showsFooter) {
    layout.showsEndCard = workflowEndStep(message) != nullptr;
    if (context.isLastMessage) {
      // Approval is tested first. isAwaitingWorkflowInput can be true through the record's flag
      // with no steps at all, so the list is checked for being empty before back() is called.
      if (isAwaitingWorkflowApproval(message)) {
        layout.workflowCard = ResponseLayout::WorkflowCard::Approval;
      } else if (isAwaitingWorkflowInput(message) && !message.workflowSteps.empty() &&
                 message.workflowSteps.back().interruptKind.value_or("") == "continue") {
        layout.workflowCard = ResponseLayout::WorkflowCard::Continue;
      }
    }
    layout.showsSourceUsage = message.status == "afgerond" && !message.sourceUsage.empty();
    layout.showsActionBar = isFinished(message.status);
  }
  return layout;
}

namespace {

// Empty lines add nothing, but a line of spaces counts: "a", an empty line, a line of spaces and
// "b" give 3.
qsizetype nonEmptyLines(const QString& text) {
  static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\v\f\r\u0085\u2028\u2029]"));
  qsizetype lines = 0;
  for (const QString& line : text.split(breaks)) {
    if (!line.isEmpty()) ++lines;
  }
  return lines;
}

}  // namespace

// The character count goes first and stops at 1501, so a very long text is settled without
// splitting it into lines. 1500 characters on 30 non-empty lines are not long yet.
bool isLongAnswer(std::string_view response) {
  const QString text = QString::fromUtf8(response.data(), static_cast<qsizetype>(response.size()));
  if (graphemeCount(text, 1500) > 1500) return true;
  return nonEmptyLines(text) >= 31;
}

bool isLongPrompt(std::string_view prompt) {
  const QString text = QString::fromUtf8(prompt.data(), static_cast<qsizetype>(prompt.size()));
  if (graphemeCount(text, 600) > 600) return true;
  return nonEmptyLines(text) > 8;
}

// Walks down one key per round. A null from member() is caught at the start of the next round, or
// after the loop for the last key.
bool canDeleteOwnChatMessages(const core::JSONValue* permissions) {
  const core::JSONValue* current = permissions;
  for (const char* key : {"tenant", "chatberichten", "delete"}) {
    if (!current || !current->isObject()) return false;
    current = current->member(key);
  }
  if (!current || !current->isObject()) return false;
  const core::JSONValue* own = current->member("eigenRecords");
  return own && own->boolValue().value_or(false);
}

bool isEarlierVersion(const chatmodel::MessageVersion& version, const ChatMessage&) {
  // The list holds the answers before the current one only (a chosen version
  // leaves it): one with the same text is still an answer of its own.
  return version.status == "afgerond";
}

std::vector<chatmodel::MessageVersion> earlierVersions(const ChatMessage& message) {
  std::vector<chatmodel::MessageVersion> out;
  for (const auto& version : message.versions) {
    if (isEarlierVersion(version, message)) out.push_back(version);
  }
  return out;
}

// The time is left out when the version has no createdAt or no formatter is passed. The ellipsis
// is added even to a short response: "Hoi" ends the label as "Hoi…".
std::string versionLabel(const chatmodel::MessageVersion& version,
                         const std::function<std::string(ChatMessage::Time)>& timeOfDay) {
  QString preview = QString::fromStdString(version.response).replace('\n', ' ');
  // Cutting on grapheme boundaries keeps an emoji or an accented letter whole, where a cut by
  // UTF-16 units could split it.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, preview);
  int count = 0;
  qsizetype end = preview.size();
  while (count < 48) {
    const qsizetype next = finder.toNextBoundary();
    if (next < 0) break;
    end = next;
    ++count;
  }
  if (count < 48) end = preview.size();
  std::string label = version.label;
  if (version.createdAt && timeOfDay) label += " \u00B7 " + timeOfDay(*version.createdAt);
  label += " \u2014 " + preview.left(end).toStdString() + "\u2026";
  return label;
}

ResponseActions responseActions(const ChatMessage& message, const ActionContext& context) {
  ResponseActions actions;
  // Leaves out failures and "feedback", which isFinished accepts: a failed answer can be
  // regenerated but not copied or read aloud.
  const bool finishedOrStopped = message.status == "afgerond" || message.status == "gestopt";
  const bool noWorkflow = !message.workflowId && message.workflowSteps.empty();
  actions.copy = isTextType(message.type) && finishedOrStopped && !message.response.empty();
  actions.annotate =
      isTextType(message.type) && message.status == "afgerond" && !message.response.empty() && noWorkflow;
  actions.sources = !message.internetURLs.empty() && message.status == "afgerond";
  actions.readAloud = context.hasSpeechSupport && message.type != "beeld" && finishedOrStopped;
  actions.exportAnswer =
      !context.basicInterface && isTextType(message.type) && message.status == "afgerond" && !message.response.empty();
  actions.regenerate = noWorkflow && isOneOf(message.type, {"tekst", "multimodal", "quiz", "herhaler"}) &&
                       context.isLastMessage && isFinished(message.status) && context.modelResolves &&
                       !context.chatRunning;
  actions.setAsGoal = message.deepAgent.has_value() && !message.plan && !message.prompt.empty();
  actions.earlierVersions = !earlierVersions(message).empty();
  actions.scrollToStart = isLongAnswer(message.response);
  actions.versionsMenuEnabled = !context.chatRunning;
  return actions;
}

// versionsMenuEnabled is not consulted, so the versions item stays in the list while a chat runs,
// and disabling it is left to the caller.
std::vector<std::string> actionBarItems(const ChatMessage& message, const ResponseActions& a) {
  std::vector<std::string> items;
  if (!message.label.empty()) items.push_back("label");
  if (a.scrollToStart) items.push_back("scrollToStart");
  if (a.sources) items.push_back("sources");
  if (a.copy) items.push_back("copy");
  if (a.annotate) items.push_back("annotate");
  if (a.setAsGoal) items.push_back("setAsGoal");
  if (a.earlierVersions) items.push_back("versions");
  if (a.regenerate) items.push_back("regenerate");
  if (a.readAloud) items.push_back("readAloud");
  if (a.exportAnswer) items.push_back("export");
  return items;
}

std::vector<std::string> contextMenuItems(const ResponseActions& a) {
  std::vector<std::string> items;
  if (a.copy) items.push_back("copy");
  if (a.annotate) items.push_back("annotate");
  if (a.sources) items.push_back("sources");
  if (a.readAloud) items.push_back("readAloud");
  if (a.exportAnswer) items.push_back("export");
  // The divider is added only if regenerate or versions follows it; setAsGoal alone comes without
  // one.
  if (a.regenerate || a.earlierVersions) items.push_back("divider");
  if (a.regenerate) items.push_back("regenerate");
  if (a.earlierVersions) items.push_back("versions");
  if (a.setAsGoal) items.push_back("setAsGoal");
  return items;
}

}  // namespace corvane::rendering
