/*
 * Holds the stateless checks, decoders and formatters behind a support page. Claims decide who
 * counts as staff or learner, and typed text passes through blank trimming and a grapheme count to
 * give a message key or a yes/no for sending. Backend answers go from JSON to plain structs or
 * values, and a wrong shape ends in SupportAnswerError instead of a partial result. Time texts
 * stay strings when decoded and are parsed only for display, where a text that does not parse is
 * left out instead of failing.
 */
#include "support/support_rules.h"

#include <cmath>

#include <QLocale>
#include <QString>
#include <QTextBoundaryFinder>
#include <QTimeZone>

namespace corvane::support {

using core::JSONValue;

namespace {

// A missing claim compares as an empty optional, so it gives false just like a stored false.
bool claim(const JSONValue& claims, std::string_view key) { return claims.flag(key) == std::optional<bool>(true); }

bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// Moves only the ends of the view and copies nothing, so the result points into the caller's text.
// A text of blanks only comes back empty.
std::string_view trimmed(std::string_view text, bool (*blank)(char)) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// White space and line breaks as the description is trimmed of them (the
// ASCII ones; a text of other spaces only still counts as written).
bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The order of the checks decides the message: an empty field gives none, blanks only give the
// required key, and only then does length count. The length is that of the untrimmed text, so "
// ab" has 5 characters and meets a minimum of 5.
std::optional<std::string_view> fieldError(std::string_view text, bool (*blank)(char), std::size_t minimum,
                                           std::string_view requiredKey, std::string_view minimumKey) {
  if (text.empty()) return std::nullopt;
  if (trimmed(text, blank).empty()) return requiredKey;
  if (characterCount(text) < minimum) return minimumKey;
  return std::nullopt;
}

// The reference points into `object`, so callers copy it while the object lives. An empty text is
// accepted; only a missing or non-text value throws.
const std::string& requiredText(const JSONValue& object, std::string_view key) {
  const JSONValue* value = object.member(key);
  if (value == nullptr || value->stringValue() == nullptr)
    throw SupportAnswerError("the answer lacks the text \"" + std::string(key) + "\"");
  return *value->stringValue();
}

Incident decodeIncident(const JSONValue& value) {
  if (!value.isObject()) throw SupportAnswerError("an incident is not an object");
  Incident incident;
  const JSONValue* number = value.member("number");
  const std::optional<double> numeric = number != nullptr ? number->numberValue() : std::nullopt;
  // A fraction is refused instead of rounded: 7.5 truncates to 7, which differs. The first test
  // also covers a missing member, so `number` is not null by the time intValue() is called on it.
  if (!numeric || std::trunc(*numeric) != *numeric || !number->intValue())
    throw SupportAnswerError("an incident lacks its number");
  incident.number = *number->intValue();
  incident.title = requiredText(value, "title");
  incident.summary = requiredText(value, "summary");
  incident.status = requiredText(value, "status");
  incident.updatedAt = requiredText(value, "updatedAt");
  // A missing closedAt and an explicit null both leave the field empty; any other value that is
  // not a text throws.
  if (const JSONValue* closed = value.member("closedAt"); closed != nullptr && !closed->isNull()) {
    if (closed->stringValue() == nullptr) throw SupportAnswerError("an incident's closedAt is not a text");
    incident.closedAt = *closed->stringValue();
  }
  incident.resolution = requiredText(value, "resolution");
  return incident;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "yyyy-mm-ddThh:mm:ss", optional ".fraction", then "Z" or "+hh:mm" / "-hh:mm".
bool isInternetDateTime(std::string_view text) {
  constexpr std::string_view kPattern = "dddd-dd-ddTdd:dd:dd";
  // Must come before the loop, which indexes `text` over all 19 places of the pattern.
  if (text.size() < kPattern.size()) return false;
  for (std::size_t i = 0; i < kPattern.size(); ++i) {
    // Checks digits only, not ranges: month 13 passes here and is left for Qt to refuse in
    // parseInternetDateTime.
    if (kPattern[i] == 'd' ? !isDigit(text[i]) : text[i] != kPattern[i]) return false;
  }
  std::string_view rest = text.substr(kPattern.size());
  if (!rest.empty() && rest.front() == '.') {
    rest.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < rest.size() && isDigit(rest[digits])) ++digits;
    if (digits == 0) return false;
    rest.remove_prefix(digits);
  }
  if (rest == "Z") return true;
  // Exactly six characters, so "+0100" fails, and so does any text after the offset.
  return rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && isDigit(rest[1]) && isDigit(rest[2]) &&
         rest[3] == ':' && isDigit(rest[4]) && isDigit(rest[5]);
}

}  // namespace

bool isStaff(const JSONValue& claims) {
  if (claim(claims, "leerling")) return false;
  if (claim(claims, "medewerker") || claim(claims, "admin") || claim(claims, "badmin")) return true;
  return claim(claims, "super");
}

bool isLearner(const JSONValue& claims) { return claim(claims, "leerling"); }

// Each step moves to the end of one grapheme, and -1 ends the walk: "abc" stops at 1, 2 and 3,
// giving 3. A letter with a combining accent counts once.
std::size_t characterCount(std::string_view text) {
  const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
  std::size_t count = 0;
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

std::optional<std::string_view> subjectErrorKey(std::string_view subject) {
  return fieldError(subject, isSpaceOrTab, 5, "SHARED.SUPPORT.SUBJECT_REQUIRED", "SHARED.SUPPORT.SUBJECT_MINLENGTH");
}

std::optional<std::string_view> detailsErrorKey(std::string_view details) {
  return fieldError(details, isWhite, 10, "SHARED.SUPPORT.DESCRIPTION_REQUIRED",
                    "SHARED.SUPPORT.DESCRIPTION_MINLENGTH");
}

// The absence of an error key is not enough here, because an empty field has none. The minimums 5
// and 10 are repeated from the two functions above and have to change together with them.
bool canSubmit(std::string_view subject, std::string_view category, std::string_view details) {
  return !trimmed(subject, isSpaceOrTab).empty() && characterCount(subject) >= 5 && !category.empty() &&
         !trimmed(details, isWhite).empty() && characterCount(details) >= 10;
}

IncidentsResponse decodeIncidents(const JSONValue& answer) {
  if (!answer.isObject()) throw SupportAnswerError("the answer is not an object");
  const JSONValue* list = answer.member("incidents");
  if (list == nullptr || list->arrayValue() == nullptr) throw SupportAnswerError("the answer lacks its incidents");
  IncidentsResponse response;
  for (const JSONValue& entry : *list->arrayValue()) response.incidents.push_back(decodeIncident(entry));
  response.checkedAt = requiredText(answer, "checkedAt");
  return response;
}

bool decodeTicketSuccess(const JSONValue& result) {
  // A result that is no object takes the empty branch and throws below, before member() is called
  // on it.
  const std::optional<bool> success = result.isObject() ? result.flag("success") : std::nullopt;
  if (!success) throw SupportAnswerError("the ticket's result lacks \"success\"");
  if (const JSONValue* number = result.member("ticketNumber");
      number != nullptr && !number->isNull() && number->stringValue() == nullptr)
    throw SupportAnswerError("the ticket number is not a text");
  return *success;
}

std::string decodeTicketMessage(const JSONValue& message) {
  if (message.stringValue() == nullptr) throw SupportAnswerError("a status message is not a text");
  return *message.stringValue();
}

JSONValue ticketRequest(std::string_view subject, std::string_view category, std::string_view details,
                        const TicketUser& user) {
  JSONValue request = JSONValue::object(
      {{"subject", subject}, {"category", category}, {"description", details}, {"environment", "production"}});
  if (!user.email.empty()) request["userEmail"] = JSONValue(user.email);
  if (!user.displayName.empty()) request["userName"] = JSONValue(user.displayName);
  // Sent even when empty, unlike the e-mail and name above.
  request["tenantId"] = JSONValue(user.tenant);
  return request;
}

std::optional<QDateTime> parseInternetDateTime(std::string_view text) {
  // The shape is checked first so that other forms Qt may accept, such as a date alone, give none.
  if (!isInternetDateTime(text)) return std::nullopt;
  const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QDateTime parsed = QDateTime::fromString(string, Qt::ISODateWithMs);
  if (!parsed.isValid()) parsed = QDateTime::fromString(string, Qt::ISODate);
  if (!parsed.isValid()) return std::nullopt;
  return parsed;
}

std::string supportDateText(const QDateTime& moment, std::string_view language) {
  const QLocale locale(QString::fromUtf8(language.data(), static_cast<qsizetype>(language.size())));
  // Converted before date and time are split, as the day can change: 23:30Z on 1 March is 00:30 on
  // 2 March at +01:00.
  const QDateTime local = moment.toTimeZone(QTimeZone::systemTimeZone());
  const QString date = locale.toString(local.date(), QStringLiteral("d MMM yyyy"));
  const QString time = locale.toString(local.time(), QLocale::ShortFormat);
  return (date + QStringLiteral(", ") + time).toStdString();
}

std::string incidentStatusLine(std::string_view status, std::string_view label, const std::optional<std::string>& value,
                               std::string_view language) {
  std::string line(status);
  // No value, or one that does not parse, gives the bare status without a separator.
  if (!value) return line;
  const std::optional<QDateTime> moment = parseInternetDateTime(*value);
  if (!moment) return line;
  line += " \u00B7 ";
  if (!label.empty()) {
    line += label;
    line += ' ';
  }
  line += supportDateText(*moment, language);
  return line;
}

}  // namespace corvane::support
