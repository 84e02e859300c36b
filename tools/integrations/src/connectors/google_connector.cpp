/*
 * Runs the Google tools: each call becomes one or more HTTP requests for mail, calendar, drive or
 * profile data, and the answer goes back to the model as text. Tools are built from the connector
 * catalogue for the enabled connectors, and their handlers lead to one dispatcher that picks the
 * request by tool name. JSON answers are read whole, while file contents are streamed under a byte
 * limit. Whatever was fetched is wrapped with a security notice and cut to a maximum length.
 * Problems the model can act on are raised as ToolFailure; transport errors pass through.
 */
#include "corvane/integrations/connectors/google_connector.h"

#include <unicode/unistr.h>

#include <cmath>
#include <mutex>
#include <thread>
#include <map>
#include <set>

#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/function_tool.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/integrations/connectors/connector_tools.h"
#include "corvane/integrations/connectors/gmail_messages.h"
#include "corvane/integrations/mcp/ordered_json.h"
#include "corvane/integrations/tools/text_cut.h"
#include "corvane/integrations/tools/universal_tools.h"

namespace corvane::integrations {
namespace {

using agent::ToolFailure;
using core::JSONValue;

constexpr std::size_t kErrorExcerpt = 2000;
// A byte limit that cannot undercut kFileUnits: UTF-8 needs at most three bytes per UTF-16 unit,
// so 320004 bytes give at least 106668 units. A text stopped here is therefore still longer than
// 80000 units and gets the shortening marker.
constexpr std::size_t kFileBytes = 320004;
constexpr std::size_t kErrorBytes = 8000;
constexpr std::size_t kFileUnits = 80000;
constexpr std::size_t kEnvelopeUnits = 120000;

// A round trip through UTF-16 in which ICU replaces malformed sequences with U+FFFD. This also
// covers a character split by a byte limit.
std::string repairedUTF8(std::string_view bytes) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size()))).toUTF8String(out);
  return out;
}

// Encodes "/", "?" and "#" too, so an id supplied by the model stays a single path segment and
// cannot add a query.
std::string pathSegment(std::string_view text) { return percentEncodedText(text, "-_.!~*'()", true); }

std::string requiredString(const JSONValue& arguments, const std::string& key) {
  const auto value = arguments.string(key);
  if (!value || value->empty()) throw ToolFailure(key + " is verplicht.");
  return *value;
}

// An empty string counts as absent, so that no empty filter is sent to the server.
std::optional<std::string> optionalText(const JSONValue& arguments, std::string_view key) {
  auto value = arguments.string(key);
  if (value && value->empty()) value.reset();
  return value;
}

// Puts the start of the server's answer into the message, because it often tells the model which
// argument was wrong.
[[noreturn]] void httpFailure(long status, std::string_view body) {
  const std::string excerpt = GoogleConnector::cutText(repairedUTF8(body), kErrorExcerpt);
  throw ToolFailure("Werkruimtekoppeling gaf HTTP " + std::to_string(status) + (excerpt.empty() ? "" : ": " + excerpt));
}

core::HttpRequest requestFor(const std::string& base, const std::string& path, const std::string& token,
                             std::chrono::seconds timeout) {
  const std::string url = base + path;
  // The scheme is checked before the access token is attached to the request.
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) throw ToolFailure("Ongeldig Google-adres.");
  core::HttpRequest request;
  request.url = url;
  request.timeout = timeout;
  request.headers.emplace_back("Authorization", "Bearer " + token);
  return request;
}

core::HttpResponse send(core::HttpClient& client, const core::HttpRequest& request, std::stop_token stop) {
  try {
    return client.send(request, std::move(stop));
  } catch (const core::HttpError& error) {
    // An unusable address becomes a sentence for the model; other transport errors keep their
    // type, so callers can still tell them apart.
    if (error.code() == core::HttpErrorCode::invalidRequest) throw ToolFailure("Ongeldig Google-adres.");
    throw;
  }
}

JSONValue fetchJSON(core::HttpClient& client, const std::string& base, const std::string& path,
                    const std::string& token, std::stop_token stop) {
  const auto response = send(client, requestFor(base, path, token, std::chrono::seconds(30)), std::move(stop));
  if (!response.ok()) httpFailure(response.status, response.body);
  // These two statuses are successes that need not carry JSON; parsing an empty body would turn
  // them into errors.
  if (response.status == 202 || response.status == 204) return JSONValue();
  return JSONValue::parse(repairedUTF8(response.body));
}

// Streams a file so that a large one is not loaded whole. The head callback settles whether the
// content is text before the data callback looks at that flag. For binary content the result is a
// fixed sentence next to the content type, not a failure.
JSONValue fetchFileText(core::HttpClient& client, const std::string& base, const std::string& path,
                        const std::string& token, std::stop_token stop) {
  // Downloads get 300 seconds, against 30 for the JSON requests.
  auto request = requestFor(base, path, token, std::chrono::seconds(300));
  request.maxErrorBodyBytes = kErrorBytes;
  std::string contentType = "application/octet-stream";
  bool textual = false;
  std::string body;
  core::HttpBodySink sink;
  sink.onHead = [&](const core::HttpResponse& head) {
    contentType = head.header("Content-Type").value_or("application/octet-stream");
    textual = contentType.rfind("text/", 0) == 0 || contentType.find("json") != std::string::npos;
  };
  sink.onData = [&](std::string_view chunk) {
    if (!textual) return false;  // binary content is never read
    // Takes no more than the room left. With 320000 bytes held, a chunk of 10 adds 4 and the
    // return value then ends the stream. Because a full body ends it, the subtraction does not
    // wrap below zero.
    body.append(chunk.substr(0, kFileBytes - body.size()));
    return body.size() < kFileBytes;
  };
  core::HttpResponse response;
  try {
    response = client.stream(request, sink, std::move(stop));
  } catch (const core::HttpError& error) {
    if (error.code() == core::HttpErrorCode::invalidRequest) throw ToolFailure("Ongeldig Google-adres.");
    throw;
  }
  // The status is tested after the stream ends, and the error text comes from the response, not
  // from the body gathered by the sink.
  if (!response.ok()) httpFailure(response.status, std::string_view(response.body).substr(0, kErrorBytes));
  const std::string text = textual ? GoogleConnector::cutText(repairedUTF8(body), kFileUnits)
                                   : "Dit binaire bestand kan niet rechtstreeks als tekst worden gelezen.";
  return JSONValue::object({{"contentType", contentType}, {"text", text}});
}

// The API may omit a list that has no entries, so absence is read as an empty array.
JSONValue memberOrEmpty(const JSONValue& answer, std::string_view key) {
  const JSONValue* member = answer.member(key);
  return member ? *member : JSONValue::array();
}

JSONValue readMessage(core::HttpClient& client, const std::string& base, const std::string& id,
                      const std::string& token, std::stop_token stop) {
  return fetchJSON(client, base, "/gmail/v1/users/me/messages/" + pathSegment(id) + "?format=full", token, std::move(stop));
}

// Reads the messages in parallel; the result keeps the order of the ids.
// The first failure stops the other reads and fails the call.
JSONValue readMessageSummaries(core::HttpClient& client, const std::string& base, const std::vector<std::string>& ids,
                               const std::string& token, std::stop_token parent) {
  // One slot per id is made up front, so a reader can store its summary by index whatever order
  // the answers arrive in.
  JSONValue::Array summaries(ids.size());
  std::stop_source stop;
  // The readers listen to the local stop source, so a stop of the whole run has to be passed on to
  // it. The local source also lets one failed read end the others without touching the caller's
  // token.
  std::stop_callback forward(parent, [&stop] { stop.request_stop(); });
  std::mutex mutex;
  std::exception_ptr failure;
  {
    // The inner scope is needed: leaving it joins the threads, and after that the results and the
    // failure can be read without the lock. The references the readers captured must outlive them,
    // which holds because those variables are declared outside it.
    std::vector<std::jthread> readers;
    readers.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
      readers.emplace_back([&, i] {
        try {
          JSONValue summary = gmail::messageSummary(readMessage(client, base, ids[i], token, stop.get_token()));
          std::lock_guard lock(mutex);
          summaries[i] = std::move(summary);
        } catch (...) {
          std::lock_guard lock(mutex);
          // Keeps the first error alone, since reads cancelled because of it fail afterwards with
          // errors that would hide the cause.
          if (!failure) failure = std::current_exception();
          stop.request_stop();
        }
      });
    }
  }
  if (failure) std::rethrow_exception(failure);
  return JSONValue(std::move(summaries));
}

}  // namespace

// Rounds down and limits to 1 through 25, with 10 for a missing or non-finite number: 7.9 gives 7,
// 0.5 gives 1 and 100 gives 25. The range is tested on the double, before the cast, because
// converting a value too large for the integer type is undefined.
std::int64_t GoogleConnector::clampedMaxResults(const JSONValue& arguments) {
  const auto number = arguments.number("maxResults");
  if (!number || !std::isfinite(*number)) return 10;
  const double floored = std::floor(*number);
  return floored < 1 ? 1 : floored > 25 ? 25 : static_cast<std::int64_t>(floored);
}

// Measures in UTF-16 code units. Text that fits is returned byte for byte; longer text is cut and
// the marker is added after the limit, so the result may be 12 units longer than asked.
std::string GoogleConnector::cutText(std::string_view text, std::size_t limit) {
  const auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  if (static_cast<std::size_t>(u.length()) <= limit) return std::string(text);
  std::string out;
  u.tempSubString(0, static_cast<int32_t>(limit)).toUTF8String(out);
  return out + "\n\xE2\x80\xA6[ingekort]";
}

std::string GoogleConnector::untrustedResult(const JSONValue& data) {
  // The notice is listed ahead of the data, so that cutting the end of a long envelope takes away
  // data and not the notice.
  const OrderedJSON envelope = OrderedJSON::object({{"securityNotice", std::string(securityNotice)}, {"data", OrderedJSON(data)}});
  return cutText(envelope.compactText(), kEnvelopeUnits);
}

std::string GoogleConnector::execute(const std::string& toolName, const JSONValue& arguments,
                                     const std::string& accessToken, core::HttpClient& client, const std::string& base,
                                     std::stop_token stop) {
  // Computed for each call, though just the search and list tools put it in their request.
  const std::string n = std::to_string(clampedMaxResults(arguments));
  JSONValue data;
  if (toolName == "google_account_profile") {
    data = fetchJSON(client, base, "/oauth2/v2/userinfo", accessToken, stop);
  } else if (toolName == "gmail_search_emails") {
    const std::string query = requiredString(arguments, "query");
    const JSONValue answer =
        fetchJSON(client, base, "/gmail/v1/users/me/messages?" + formEncodedQuery({{"q", query}, {"maxResults", n}}),
                  accessToken, stop);
    // The search answer is used for its ids alone; the messages themselves are read one by one
    // afterwards. An entry without an id is skipped.
    std::vector<std::string> ids;
    if (const auto* messages = answer.member("messages"); messages && messages->isArray()) {
      for (const JSONValue& message : *messages->arrayValue()) {
        if (const auto id = message.string("id")) ids.push_back(*id);
      }
    }
    data = readMessageSummaries(client, base, ids, accessToken, stop);
  } else if (toolName == "gmail_read_email") {
    data = gmail::messageSummary(readMessage(client, base, requiredString(arguments, "messageId"), accessToken, stop));
  } else if (toolName == "gmail_batch_read_emails") {
    std::vector<std::string> ids;
    if (const auto* given = arguments.member("messageIds"); given && given->isArray()) {
      for (const JSONValue& id : *given->arrayValue()) {
        if (id.isString() && !id.stringValue()->empty()) ids.push_back(*id.stringValue());
      }
    }
    // Tested after filtering, so a list holding just empty strings or other types is refused like
    // a missing one.
    if (ids.empty()) throw ToolFailure("messageIds is verplicht.");
    // Every id gets its own thread and request, so this also bounds the parallel reads. Of 40 ids
    // the first 25 are read and the rest are dropped without notice.
    if (ids.size() > 25) ids.resize(25);
    data = readMessageSummaries(client, base, ids, accessToken, stop);
  } else if (toolName == "gmail_read_thread") {
    const std::string id = requiredString(arguments, "threadId");
    // A thread fetched in full format already contains its messages, so no further reads are
    // needed.
    const JSONValue answer =
        fetchJSON(client, base, "/gmail/v1/users/me/threads/" + pathSegment(id) + "?format=full", accessToken, stop);
    JSONValue summaries = JSONValue::array();
    if (const auto* messages = answer.member("messages"); messages && messages->isArray()) {
      for (const JSONValue& message : *messages->arrayValue()) summaries.push_back(gmail::messageSummary(message));
    }
    data = std::move(summaries);
  } else if (toolName == "google_calendar_list_events") {
    // Calendar accepts ordering by start time only when recurring events are expanded into single
    // ones, so the first two parameters belong together.
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"singleEvents", "true"}, {"orderBy", "startTime"}, {"maxResults", n}};
    if (const auto v = optionalText(arguments, "timeMin")) pairs.emplace_back("timeMin", *v);
    if (const auto v = optionalText(arguments, "timeMax")) pairs.emplace_back("timeMax", *v);
    if (const auto v = optionalText(arguments, "query")) pairs.emplace_back("q", *v);
    const JSONValue answer =
        fetchJSON(client, base, "/calendar/v3/calendars/primary/events?" + formEncodedQuery(pairs), accessToken, stop);
    const JSONValue* items = answer.member("items");
    data = items ? *items : JSONValue::array();
  } else if (toolName == "google_calendar_get_event") {
    const std::string id = requiredString(arguments, "eventId");
    data = fetchJSON(client, base, "/calendar/v3/calendars/primary/events/" + pathSegment(id), accessToken, stop);
  } else if (toolName == "google_drive_search_files") {
    // Backslashes and single quotes are escaped for Drive's query language, where a bare quote
    // would end the string literal. A search for Jan's is sent as Jan\'s, and URL encoding is
    // applied to the complete expression later.
    std::string escaped;
    for (char c : requiredString(arguments, "query")) {
      if (c == '\\') escaped += "\\\\";
      else if (c == '\'') escaped += "\\'";
      else escaped += c;
    }
    const std::string q = "trashed = false and (name contains '" + escaped + "' or fullText contains '" + escaped + "')";
    const JSONValue answer = fetchJSON(
        client, base,
        "/drive/v3/files?" +
            formEncodedQuery({{"q", q}, {"pageSize", n}, {"orderBy", "modifiedTime desc"},
                              {"fields", "files(id,name,mimeType,modifiedTime,createdTime,webViewLink,owners,driveId,size,description)"},
                              {"supportsAllDrives", "true"}, {"includeItemsFromAllDrives", "true"}}),
        accessToken, stop);
    data = memberOrEmpty(answer, "files");
  } else if (toolName == "google_drive_recent_files") {
    const JSONValue answer = fetchJSON(
        client, base,
        "/drive/v3/files?" + formEncodedQuery({{"q", "trashed = false"}, {"pageSize", n}, {"orderBy", "modifiedTime desc"},
                                               {"fields", "files(id,name,mimeType,modifiedTime,webViewLink,owners,driveId,size)"}}),
        accessToken, stop);
    data = memberOrEmpty(answer, "files");
  } else if (toolName == "google_drive_read_file") {
    const std::string id = pathSegment(requiredString(arguments, "fileId"));
    // Google's own document types have no stored bytes to download and must be exported to a text
    // format. Other types, and calls that give no mimeType, use the direct download.
    static const std::map<std::string, std::string> exports = {
        {"application/vnd.google-apps.document", "text/plain"},
        {"application/vnd.google-apps.spreadsheet", "text/csv"},
        {"application/vnd.google-apps.presentation", "text/plain"}};
    const auto mime = arguments.string("mimeType");
    const auto found = mime ? exports.find(*mime) : exports.end();
    const std::string path = found != exports.end()
                                 ? "/drive/v3/files/" + id + "/export?" + formEncodedQuery({{"mimeType", found->second}})
                                 : "/drive/v3/files/" + id + "?alt=media";
    data = fetchFileText(client, base, path, accessToken, stop);
  } else {
    throw ToolFailure("Onbekende Google-tool " + toolName + ".");
  }
  // The single exit for results, so a new branch above gets the notice and the length limit by
  // filling in data.
  return untrustedResult(data);
}

std::vector<GoogleConnector::Tool> GoogleConnector::tools(const std::vector<std::string>& connectors,
                                                          const std::string& accessToken,
                                                          std::shared_ptr<core::HttpClient> client, std::string base) {
  std::set<std::string> enabled;
  for (const auto& connector : connectors) {
    if (ConnectorTools::googleConnectors().count(connector)) enabled.insert(connector);
  }
  // Without a token no request could succeed, so no tools are offered at all.
  if (accessToken.empty() || enabled.empty()) return {};
  std::vector<Tool> out;
  for (const auto& entry : ConnectorTools::entries()) {
    if (entry.provider != "Google") continue;
    // As with Microsoft, a "*" entry needs just one enabled connector of its provider.
    if (entry.connector != "*" && !enabled.count(entry.connector)) continue;
    const std::string name = entry.name;
    // The handler holds its own copies of the name, token and base address and shares ownership of
    // the client, so it may outlive this call. A changed token takes effect only in tools built
    // anew.
    out.push_back(std::make_shared<agent::FunctionTool>(
        entry.definition, agent::ToolKind::readOnly,
        [name, accessToken, client, base](const JSONValue& arguments, agent::ToolContext& context) {
          return agent::ToolOutput::text(execute(name, arguments, accessToken, *client, base, context.stopToken()));
        }));
  }
  return out;
}

}  // namespace corvane::integrations
