#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chatmodel/chat_message.h"

namespace corvane::rendering {

// What a message view shows of an answer and which actions it offers: pure
// functions of the record, the live run and the workspace, evaluated on
// every draw.

// The part of a live run the response reads.
struct LiveAnswer {
  bool workflow = false;
  std::string text;
  std::string reasoning;
  std::vector<agent::AgentTimelineStep> steps;
  bool hasPlan = false;
};

struct ResponseContext {
  std::string chatId;
  bool isLastMessage = false;
  bool offlineMode = false;
  bool chatRunning = false;
  friend bool operator==(const ResponseContext&, const ResponseContext&) = default;
};

struct ResponseLayout {
  enum class Main { PlanCard, LiveText, Nothing, Error, Generating, Answer };
  enum class Answer { None, Markdown, RepeatedAnswers };
  enum class WorkflowCard { None, Approval, Continue };

  Main main = Main::Nothing;
  Answer answer = Answer::None;
  std::string text;                 // the Markdown (live or stored) or the error text
  std::string errorKey;             // "CHAT.GENERIC_ERROR" for an error without text
  bool showsQuiz = false;
  bool quizDisabled = false;
  std::optional<std::string> stopIcon;  // "pause.circle" or "stop.circle"
  std::string stopKey;
  bool planInteractive = false;
  bool showsWorkLog = false;
  bool workLogRunning = false;
  bool showsReasoning = false;
  std::string reasoning;
  std::string reasoningKey;          // "MESSAGE.MODEL_IS_THINKING" while live
  bool showsWorkflowSteps = false;
  bool workflowStepsRunning = false;
  bool showsImages = false;
  bool showsFooter = false;
  bool showsEndCard = false;
  WorkflowCard workflowCard = WorkflowCard::None;
  bool showsSourceUsage = false;
  bool showsActionBar = false;
  friend bool operator==(const ResponseLayout&, const ResponseLayout&) = default;
};

ResponseLayout responseLayout(const chatmodel::ChatMessage& message, const LiveAnswer* live,
                              const ResponseContext& context);

// Workflow tests of a record.
const chatmodel::WorkflowStepInfo* workflowEndStep(const chatmodel::ChatMessage& message);
bool isAwaitingWorkflowApproval(const chatmodel::ChatMessage& message);
bool isAwaitingWorkflowInput(const chatmodel::ChatMessage& message);

struct ActionContext {
  bool isLastMessage = false;
  bool hasSpeechSupport = false;
  bool basicInterface = false;
  bool modelResolves = false;
  bool chatRunning = false;
  friend bool operator==(const ActionContext&, const ActionContext&) = default;
};

struct ResponseActions {
  bool copy = false;
  bool annotate = false;
  bool sources = false;
  bool readAloud = false;
  bool exportAnswer = false;
  bool regenerate = false;
  bool setAsGoal = false;
  bool earlierVersions = false;
  bool scrollToStart = false;
  bool versionsMenuEnabled = true;
  friend bool operator==(const ResponseActions&, const ResponseActions&) = default;
};

ResponseActions responseActions(const chatmodel::ChatMessage& message, const ActionContext& context);

// The bar's items in order: "label", "scrollToStart", "sources", "copy",
// "annotate", "setAsGoal", "versions", "regenerate", "readAloud", "export".
std::vector<std::string> actionBarItems(const chatmodel::ChatMessage& message, const ResponseActions& actions);
// The context menu's items in order: "copy", "annotate", "sources",
// "readAloud", "export", "divider", "regenerate", "versions", "setAsGoal".
std::vector<std::string> contextMenuItems(const ResponseActions& actions);

// More than 1500 characters, or 31 or more non-empty lines.
bool isLongAnswer(std::string_view response);

bool isEarlierVersion(const chatmodel::MessageVersion& version, const chatmodel::ChatMessage& message);
std::vector<chatmodel::MessageVersion> earlierVersions(const chatmodel::ChatMessage& message);
// "<label> · <time> — <first 48 characters>…"; `timeOfDay` formats the
// version's creation time in the user's short time style.
std::string versionLabel(const chatmodel::MessageVersion& version,
                         const std::function<std::string(chatmodel::ChatMessage::Time)>& timeOfDay);

// A chat kept only on this device has no listener: after a regeneration or
// after an earlier version is chosen its messages are read again.
bool reloadsLocalMessages(std::string_view chatId);
bool isOfflineChat(std::string_view chatId);

}  // namespace corvane::rendering

namespace corvane::rendering {

// More than 600 characters, or more than 8 non-empty lines.
bool isLongPrompt(std::string_view prompt);

// "eigenRecords" under "tenant" → "chatberichten" → "delete" of the user's
// permission map; anything missing or of another shape is false.
bool canDeleteOwnChatMessages(const core::JSONValue* permissions);

}  // namespace corvane::rendering
