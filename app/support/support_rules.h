#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDateTime>

#include "corvane/core/json_value.h"

namespace corvane::support {

// The rules of the support page, free of the model: who is offered the
// incidents and the ticket form, the form's checks, the backend's answer
// formats and how an incident's state and time read.

inline constexpr std::string_view kIncidentsFunction = "getSupportIncidents";
inline constexpr std::string_view kTicketFunction = "createTicket";

// Claims count only as Bool values. A learner never is staff, whatever else
// is set; then "medewerker", "admin" and "badmin"; else "super".
bool isStaff(const core::JSONValue& claims);
bool isLearner(const core::JSONValue& claims);

// User-perceived characters (extended grapheme clusters).
std::size_t characterCount(std::string_view text);

// The catalogue key of the field's message, or none: nothing for an empty
// field, the required key for blanks only, the minimum-length key for a
// text of 4 (subject) or 9 (description) characters or fewer as typed.
// The subject is trimmed of spaces and tabs, the description of all white
// space.
std::optional<std::string_view> subjectErrorKey(std::string_view subject);
std::optional<std::string_view> detailsErrorKey(std::string_view details);
bool canSubmit(std::string_view subject, std::string_view category, std::string_view details);

// The categories of the ticket form: the value sent and its label's key.
struct SupportCategory {
  std::string_view value;
  std::string_view key;
};
inline constexpr SupportCategory kSupportCategories[] = {
    {"technical", "SHARED.SUPPORT.CATEGORY_TECHNICAL"}, {"account", "SHARED.SUPPORT.CATEGORY_ACCOUNT"},
    {"feature", "SHARED.SUPPORT.CATEGORY_FEATURE"},     {"bug", "SHARED.SUPPORT.CATEGORY_BUG"},
    {"other", "SHARED.SUPPORT.CATEGORY_OTHER"},
};

struct Incident {
  std::int64_t number = 0;
  std::string title;
  std::string summary;
  std::string status;
  std::string updatedAt;  // as sent
  std::optional<std::string> closedAt;
  std::string resolution;
  friend bool operator==(const Incident&, const Incident&) = default;
};

struct IncidentsResponse {
  std::vector<Incident> incidents;
  std::string checkedAt;
};

// Thrown for an answer of the wrong shape.
class SupportAnswerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The answer of "getSupportIncidents": a missing required key or a value of
// the wrong type anywhere fails the whole answer.
IncidentsResponse decodeIncidents(const core::JSONValue& answer);

// The final result of "createTicket": "success" must be a Bool.
bool decodeTicketSuccess(const core::JSONValue& result);
// A streamed status message: a text, else the answer is malformed.
std::string decodeTicketMessage(const core::JSONValue& message);

// The body of "createTicket". Subject and description go as typed; e-mail
// and name are left out when empty.
struct TicketUser {
  std::string email;
  std::string displayName;
  std::string tenant;
};
core::JSONValue ticketRequest(std::string_view subject, std::string_view category, std::string_view details,
                              const TicketUser& user);

// An ISO 8601 internet date-time (full date with dashes, time with colons,
// "Z" or an offset with a colon), with fractional seconds or without; none
// for anything else.
std::optional<QDateTime> parseInternetDateTime(std::string_view text);

// The date abbreviated and the time short, in the interface language (not
// the system's region), in the system's time zone.
std::string supportDateText(const QDateTime& moment, std::string_view language);

// The status line of an incident row: the state, then " · " and the
// moment text (the label and a space when there is a label, then the date)
// when `value` parses.
std::string incidentStatusLine(std::string_view status, std::string_view label, const std::optional<std::string>& value,
                               std::string_view language);

}  // namespace corvane::support
