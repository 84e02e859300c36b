#pragma once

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

// Not localised: the folder text is the same in every language.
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
// The catalogues give "MESSAGE.GENERATION_STOPPED" the text of a stop at the
// tool-call limit; a stop by the user shows the plain stopped text.
inline constexpr std::string_view kGenerationStopped = "MESSAGE.GENERATION_STOPPED_STATUS";
inline constexpr std::string_view kSteeringQueued = "LOCAL.STEERING_QUEUED";
inline constexpr std::string_view kSteeringFailed = "LOCAL.STEERING_FAILED";
inline constexpr std::string_view kStoppedBeforeCompletion = "AGENT_PROGRESS.STOPPED_BEFORE_COMPLETION";
inline constexpr std::string_view kCannotRegenerate = "CHAT.CANNOT_REGENERATE";
inline constexpr std::string_view kRegenerateError = "CHAT.REGENERATE_ERROR";
inline constexpr std::string_view kClosedModeNewVersion = "CHAT.CLOSED_MODE_NEW_VERSION";
}  // namespace keys

// Whether a chat id names an offline chat (its records live in the runtime
// store, never in the backend).
inline bool isOfflineChatId(std::string_view chatId) { return chatId.starts_with(kOfflineChatPrefix); }

}  // namespace corvane::chatrun
