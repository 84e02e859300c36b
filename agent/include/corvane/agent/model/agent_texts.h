#pragma once

#include <cstddef>
#include <string_view>

// The agent layer's fixed texts. User texts are Dutch sentences (not
// localisation keys); texts that go back to the model are English.
namespace corvane::agent::texts {

// User texts of AgentError.
inline constexpr std::string_view kRecoveryUncertain = "Een eerdere actie heeft een onzekere uitkomst.";
inline constexpr std::string_view kAborted = "De taak is gestopt.";
inline constexpr std::string_view kRecoveryUnavailable = "Deze taak kan niet worden hervat.";
inline constexpr std::string_view kOffline = "Offline modus: er gaat niets naar de server.";

// Texts of AgentError::model raised by the model layer.
inline constexpr std::string_view kNoModelAnswer = "Het model gaf geen antwoord.";
inline constexpr std::string_view kUnreadableModelAnswer = "Het model gaf een onleesbaar antwoord.";
inline constexpr std::string_view kProviderRequestFailed = "Het AI-verzoek is mislukt.";
// A streamed tool call whose arguments grow past the accumulator's limits.
inline constexpr std::string_view kToolCallTooLarge = "Het model gaf een te grote toolaanroep.";

// Detail codes of provider errors that the agent layer recognises.
inline constexpr std::string_view kContextOverflow = "CONTEXT_OVERFLOW";
inline constexpr std::string_view kProviderBusy = "PROVIDER_BUSY";
inline constexpr std::string_view kConnectionLostAfterSleep = "CONNECTION_LOST_AFTER_SLEEP";
inline constexpr std::string_view kModelStepTimeout = "MODEL_STEP_TIMEOUT";

// Prefix of every error text sent back to the model for a tool call.
inline constexpr std::string_view kToolErrorPrefix = "Error: ";
// How many user-perceived characters of an error message follow the prefix.
inline constexpr std::size_t kToolErrorMaxCharacters = 2000;

// Member that keeps tool-call arguments that were not valid JSON.
inline constexpr std::string_view kRawArgumentsKey = "__raw_arguments";

}  // namespace corvane::agent::texts
