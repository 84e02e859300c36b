#pragma once

#include <string>
#include <string_view>

namespace corvane::chatrun {

// The fixed texts, keys and record values of the run coordinator, in one
// place.
inline constexpr std::string_view kOfflineChatPrefix = "offline-";
inline constexpr std::string_view kMessagesSchema = "chatberichten";
inline constexpr std::string_view kChatsSchema = "chats";
inline constexpr std::string_view kLimitsSchema = "limieten";
inline constexpr std::string_view kPolicyFunction = "prepareLocalGenerationPolicy";
inline constexpr std::string_view kEnvironment = "production";
inline constexpr std::string_view kMemoryMode = "sqlite-deep-agent";

// The Dutch texts stand where a catalogue has no text for their key.
inline constexpr std::string_view kFolderNoLongerApproved =
    "De gekozen werkmap is niet meer goedgekeurd. Kies de map opnieuw.";
inline constexpr std::string_view kGenerationFailedAnswer = "Fout bij generatie";
inline constexpr std::string_view kGenerationFailedError = "Fout bij AI generatie";
inline constexpr std::string_view kRecoveryUncertain = "RECOVERY_UNCERTAIN";

inline constexpr std::string_view kRepeatInstruction =
    "\n\nCarry out this request separately for each of these documents, reading each one with "
    "search_documents, and give each document its own answer under a heading with the document name: ";

namespace keys {
inline constexpr std::string_view kAccessDenied = "CHAT.ACCESS_DENIED";
inline constexpr std::string_view kCreateMessageError = "CHAT.CREATE_MESSAGE_ERROR";
inline constexpr std::string_view kStillStopping = "CHAT.STILL_STOPPING";
inline constexpr std::string_view kPromptPlaceholder = "CHAT.PROMPT_PLACEHOLDER";
inline constexpr std::string_view kSend = "CHAT.SEND";
inline constexpr std::string_view kOfflineNotAllowed = "OFFLINE_MODE.NOT_ALLOWED";
inline constexpr std::string_view kCloudChatBlocked = "OFFLINE_MODE.CLOUD_CHAT_BLOCKED";
inline constexpr std::string_view kRestoreError = "MESSAGE.RESTORE_ERROR";
inline constexpr std::string_view kRestoreSuccess = "MESSAGE.RESTORE_SUCCESS";
inline constexpr std::string_view kLocalErrorPrefix = "LOCAL.";
inline constexpr std::string_view kFolderNoLongerApprovedKey = "CHAT.FOLDER_NO_LONGER_APPROVED";
// The agent catalogue's answer of a local model without tools asked to change files.
inline constexpr std::string_view kPlainModelReadOnly = "DESKTOP_PLAIN_MODEL_READ_ONLY";
inline constexpr std::string_view kGenerationFailedAnswerKey = "CHAT.GENERATION_FAILED_ANSWER";
inline constexpr std::string_view kGenerationFailedErrorKey = "CHAT.GENERATION_FAILED";
// The catalogues give "MESSAGE.GENERATION_STOPPED" the text of a stop at the
// tool-call limit; a stop by the user shows the plain stopped text.
inline constexpr std::string_view kGenerationStopped = "MESSAGE.GENERATION_STOPPED_STATUS";
inline constexpr std::string_view kSteeringQueued = "LOCAL.STEERING_QUEUED";
inline constexpr std::string_view kSteeringFailed = "LOCAL.STEERING_FAILED";
inline constexpr std::string_view kStoppedBeforeCompletion = "AGENT_PROGRESS.STOPPED_BEFORE_COMPLETION";
inline constexpr std::string_view kCannotRegenerate = "CHAT.CANNOT_REGENERATE";
inline constexpr std::string_view kRegenerateError = "CHAT.REGENERATE_ERROR";
inline constexpr std::string_view kClosedModeNewVersion = "CHAT.CLOSED_MODE_NEW_VERSION";
inline constexpr std::string_view kCloudFeatureUnavailable = "OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE";
inline constexpr std::string_view kModelMissing = "CHAT.MODEL_MISSING";
inline constexpr std::string_view kQuizSubmittedPrompt = "CHAT.QUIZ_SUBMITTED_PROMPT";
inline constexpr std::string_view kGenericError = "CHAT.GENERIC_ERROR";
inline constexpr std::string_view kUnknownError = "CHAT.UNKNOWN_ERROR";
inline constexpr std::string_view kGenerationError = "CHAT.GENERATION_ERROR";
}  // namespace keys

// The text of `key` from `text`, or `fallback` when it has none (it gives
// the key back).
template <class TextOf>
std::string textOr(const TextOf& text, std::string_view key, std::string_view fallback) {
  std::string found = text(key);
  return found.empty() || found == key ? std::string(fallback) : found;
}

// Whether a chat id names an offline chat (its records live in the runtime
// store, never in the backend).
inline bool isOfflineChatId(std::string_view chatId) { return chatId.starts_with(kOfflineChatPrefix); }

}  // namespace corvane::chatrun
