/*
 * Offers the model a quiz generator and two searches, on Wikipedia and on Wikiwijs through Edurep.
 * The settings decide which of them are built, and each built tool forwards its arguments to one
 * of the static methods here. The quiz goes to the application as an event while the model
 * receives a short confirmation. The searches go through one shared fetch and return plain text
 * for the model, with failed requests and unusable answers worded as text too.
 */
#include "corvane/integrations/tools/universal_tools.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/function_tool.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/icu_strings.h"
#include "corvane/integrations/mcp/ordered_json.h"
#include "corvane/integrations/tools/integration_tools.h"
#include "corvane/integrations/tools/text_cut.h"

namespace corvane::integrations {
namespace {

using agent::ToolFailure;
using core::JSONValue;

// Descriptions and parameter schemas as the model sees them, keyed by tool name. Defaults and
// limits named in these texts are applied by the search code, such as page size 10 with a maximum
// of 100 and language "nl", so change both places together.
constexpr std::string_view kDefinitions = R"JSON({
"generate_quiz":{"description":"Generate a quiz in JSON format when the user asks for questions, exercises, or a quiz","parameters":{"$schema":"https://json-schema.org/draft/2020-12/schema","additionalProperties":false,"properties":{"pages":{"items":{"additionalProperties":false,"properties":{"elements":{"items":{"additionalProperties":false,"properties":{"choices":{"description":"Array of choice options. REQUIRED for radiogroup, checkbox, and dropdown types. Should NOT be provided for text, boolean, rating, or comment types.","items":{"type":"string"},"type":"array"},"isRequired":{"description":"Whether this element is required (default: false)","type":"boolean"},"name":{"description":"Unique name for the element (use lowercase with underscores)","type":"string"},"title":{"description":"Display title/question text for the element","type":"string"},"type":{"description":"Type of the element. Use radiogroup for single choice questions, checkbox for multiple choice, dropdown for select lists, text for open text input, boolean for yes/no questions, rating for rating scales, comment for long text input.","enum":["text","radiogroup","checkbox","dropdown","boolean","rating","comment"],"type":"string"}},"required":["type","name","title"],"type":"object"},"type":"array"},"name":{"description":"Name of the page","type":"string"},"title":{"description":"Title of the page","type":"string"}},"required":["name","title","elements"],"type":"object"},"type":"array"},"title":{"description":"Title of the quiz","type":"string"}},"required":["title","pages"],"type":"object"}},
"wikipedia_search":{"description":"Search Wikipedia for current information about a topic","parameters":{"$schema":"https://json-schema.org/draft/2020-12/schema","additionalProperties":false,"properties":{"language":{"description":"Two-letter language code for Wikipedia (e.g. \"nl\" for Dutch, \"en\" for English, \"de\" for German, \"fr\" for French). Defaults to \"nl\" if not provided.","type":"string"},"query":{"description":"The Wikipedia search query","type":"string"}},"required":["query","language"],"type":"object"}},
"wikiwijs_search":{"description":"Search Wikiwijs/Edurep for educational materials. Defaults to searching high-quality \"star\" collections. If results are found in star collections, use them to answer and mention the source \"VO-Content Stercollecties\". Do not search again if results are found. If no results are found, retry with starCollections=false to search the full database.","parameters":{"$schema":"https://json-schema.org/draft/2020-12/schema","additionalProperties":false,"properties":{"educationalLevel":{"description":"Filter by educational level (e.g., \"PO\" for primary education, \"VO\" for secondary education, \"MBO\", \"HBO\")","type":"string"},"pageSize":{"description":"Number of results to return (max 100, default 10)","type":"number"},"query":{"description":"The search query for finding educational materials on Wikiwijs/Edurep","type":"string"},"starCollections":{"description":"Whether to search only in high-quality \"star\" collections (VO-content arrangements). Defaults to true. Set to false if no results are found in star collections.","type":"boolean"},"subject":{"description":"Filter by subject/discipline (e.g., \"Aardrijkskunde\", \"Natuurkunde\", \"Wiskunde\", \"Nederlands\", \"Engels\"). This refines search results to specific school subjects.","type":"string"}},"required":["query"],"type":"object"}}
})JSON";

// Parsed once, on first use. The static value lives as long as the program, so pointers into it
// stay valid.
const JSONValue& definitions() {
  static const JSONValue parsed = JSONValue::parse(kDefinitions);
  return parsed;
}

// Invalid sequences become U+FFFD.
std::string decoded(std::string_view bytes) { return core::utf8String(core::icuString(bytes)); }

// The first `units` UTF-16 units; a pair cut in two becomes U+FFFD.
std::string firstUnits(std::string_view text, std::size_t units, bool& cut) {
  // The limit counts UTF-16 units, so the text is converted first: an emoji outside the basic
  // plane takes 2 of them. cut tells the caller whether to add an ellipsis.
  const auto u = core::icuString(text);
  cut = static_cast<std::size_t>(u.length()) > units;
  return cut ? core::utf8String(u.tempSubString(0, static_cast<int32_t>(units))) : std::string(text);
}

// Tests the general category for letters, marks and numbers in any script. Decimal digits such as
// "7" pass in both modes; other numbers such as "½" pass only with allNumbers.
bool isWordChar(UChar32 c, bool allNumbers) {
  return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | (allNumbers ? U_GC_N_MASK : U_GC_ND_MASK))) != 0;
}

}  // namespace

// Word characters of any script stay as they are, and so do the ASCII characters in keep. "é" is a
// letter and is copied unescaped, while "€" is a symbol and becomes %E2%82%AC.
std::string percentEncodedText(std::string_view text, std::string_view keep, bool allNumbers) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  const auto u = core::icuString(text);
  // moveIndex32 steps by whole code points, so a surrogate pair is read once and escaped as one
  // four-byte sequence.
  for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
    const UChar32 c = u.char32At(i);
    const std::string piece = core::utf8String(icu::UnicodeString(c));
    if (isWordChar(c, allNumbers) || (c < 0x80 && keep.find(static_cast<char>(c)) != std::string_view::npos)) {
      out += piece;
      continue;
    }
    for (unsigned char byte : piece) {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  }
  return out;
}

namespace {

std::string percentEncoded(std::string_view text, std::string_view keep) { return percentEncodedText(text, keep, false); }

// The wording comes from this table and not from the server. Codes without an entry fall back by
// range: 507 gives "server error", 418 "client error" and 302 "unknown".
std::string reasonPhrase(long status) {
  switch (status) {
    case 200: return "no error";
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not found";
    case 429: return "too many requests";
    case 500: return "internal server error";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timed out";
    default: return status >= 500 ? "server error" : status >= 400 ? "client error" : "unknown";
  }
}

std::string errorMessage(const std::exception& error) { return error.what(); }

// Reads a field that may be a single string or a list of strings, taking the first of a list.
// Anything else gives an empty string, which callers treat as absent.
std::string firstString(const JSONValue* value) {
  if (value == nullptr) return {};
  if (value->isString()) return *value->stringValue();
  if (const auto* first = value->element(0); first && first->isString() && value->isArray()) return *first->stringValue();
  return {};
}

// Lets callers loop over a field in the same way whether it holds one value or a list. Missing and
// null fields give no entries.
std::vector<JSONValue> entriesOf(const JSONValue* value) {
  if (value == nullptr || value->isNull()) return {};
  if (const auto* array = value->arrayValue()) return *array;
  return {*value};
}

// Entries without a "schema:termCode" string are skipped and add no separator, so codes VO and MBO
// around such an entry still give "VO, MBO".
std::string joinedTermCodes(const JSONValue& record, std::string_view key) {
  std::string out;
  for (const auto& entry : entriesOf(record.member(key))) {
    if (const auto code = entry.string("schema:termCode")) {
      if (!out.empty()) out += ", ";
      out += *code;
    }
  }
  return out;
}

}  // namespace

std::string formEncodedQuery(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  const auto encode = [](const std::string& text) {
    // Spaces are kept at first and turned into plus signs afterwards. A plus sign in the input is
    // not in the keep list and is already %2B by then, so "a b+c" becomes "a+b%2Bc" and the two
    // stay distinct.
    std::string encoded = percentEncodedText(text, "*-._ ", true);
    for (char& c : encoded) {
      if (c == ' ') c = '+';
    }
    return encoded;
  };
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    out += encode(name) + "=" + encode(value);
  }
  return out;
}

// This is the tool's whole answer to the model. It asks for a brief confirmation without the quiz
// JSON, since the quiz itself is sent as an event.
const std::string& UniversalTools::quizConfirmation() {
  static const std::string text =
      "De oefenvragen zijn succesvol gegenereerd en opgeslagen. \nBELANGRIJK: Noem de quiz JSON NIET in je "
      "antwoord. De quiz wordt automatisch als interactief component getoond aan de gebruiker. \nGeef alleen "
      "een korte bevestiging dat de oefenvragen klaar zijn en eventueel een tip over hoe de gebruiker ze kan "
      "maken.";
  return text;
}

std::vector<UniversalTools::Tool> UniversalTools::tools(const JSONValue& settings,
                                                        std::shared_ptr<core::HttpClient> client,
                                                        UniversalEndpoints endpoints) {
  std::vector<Tool> out;
  for (const char* name : {"generate_quiz", "wikipedia_search", "wikiwijs_search"}) {
    const JSONValue* setting = settings.member(name);
    // A tool must be named in the settings to be offered: a missing entry leaves it out just as a
    // switched-off one does.
    if (setting == nullptr || IntegrationTools::settingIsOff(*setting)) continue;
    // Both lookups are dereferenced without a check, so every name in the loop above needs an
    // entry with "parameters" in kDefinitions.
    const JSONValue& entry = *definitions().member(name);
    agent::ToolDefinition definition{name, entry.string("description").value_or(""), *entry.member("parameters")};
    const std::string tool = name;
    // The two searches are marked read-only. The quiz tool is not, as it emits an event to the
    // application.
    const auto kind = tool == "generate_quiz" ? agent::ToolKind::unknown : agent::ToolKind::readOnly;
    // The handler captures the name, the shared client and the endpoints by value, because it runs
    // long after this function has returned.
    out.push_back(std::make_shared<agent::FunctionTool>(
        std::move(definition), kind,
        [tool, client, endpoints](const JSONValue& arguments, agent::ToolContext& context) {
          if (tool == "generate_quiz") return generateQuiz(arguments, context);
          if (tool == "wikipedia_search") {
            return agent::ToolOutput::text(wikipediaSearch(arguments, *client, endpoints, context.stopToken()));
          }
          return agent::ToolOutput::text(wikiwijsSearch(arguments, *client, endpoints, context.stopToken()));
        }));
  }
  return out;
}

// Checks that title is a string and pages an array; the elements inside the pages are passed on as
// they came. The event carries the quiz, and the model gets the confirmation text alone.
agent::ToolOutput UniversalTools::generateQuiz(const JSONValue& arguments, agent::ToolContext& context) {
  const JSONValue* title = arguments.member("title");
  const JSONValue* pages = arguments.member("pages");
  if (title == nullptr || !title->isString() || pages == nullptr || !pages->isArray()) {
    throw ToolFailure("title en pages zijn verplicht.");
  }
  const OrderedJSON quiz = OrderedJSON::object({{"title", *title->stringValue()}, {"pages", OrderedJSON(*pages)}});
  context.emitEvent(agent::AgentEvent::quiz(quiz.compactText()));
  return agent::ToolOutput::text(quizConfirmation());
}

// Sends one request with a 30 second timeout. An HTTP error status is not an exception here: it
// comes back in the result, and each caller must check the status before using the body.
UniversalTools::Fetched UniversalTools::fetch(const std::string& address, core::HttpClient& client,
                                              const std::optional<std::string>& accept, std::stop_token stop) {
  // The comparison is case-sensitive and needs the scheme at position 0, so an address built from
  // an empty base is refused before a request is made.
  if (address.rfind("https://", 0) != 0 && address.rfind("http://", 0) != 0) throw ToolFailure("Ongeldig adres.");
  core::HttpRequest request;
  request.url = address;
  request.timeout = std::chrono::seconds(30);
  if (accept) request.headers.emplace_back("Accept", *accept);
  core::HttpResponse response;
  try {
    response = client.send(request, std::move(stop));
  } catch (const core::HttpError& error) {
    // An address the client rejects gets the same message as one with the wrong scheme. Other
    // transport errors go on to the caller, which words them for the model.
    if (error.code() == core::HttpErrorCode::invalidRequest) throw ToolFailure("Ongeldig adres.");
    throw;
  }
  return {std::move(response.body), response.status, reasonPhrase(response.status)};
}

std::string UniversalTools::stripWikiMarkup(std::string_view text) {
  // The order matters. Piped links go first, since the plain link pattern would turn [[a|b]] into
  // "a|b" instead of "b". Longer runs of quotes go before shorter ones, because removing pairs
  // first would leave a single quote behind from three or five.
  static const std::pair<const char*, const char*> steps[] = {
      {"\\{\\{[^}]*\\}\\}", ""}, {"\\[\\[([^|\\]]*)\\|([^\\]]*)\\]\\]", "$2"}, {"\\[\\[([^\\]]*)\\]\\]", "$1"},
      {"'''''", ""},             {"'''", ""},                                  {"''", ""},
      {"\\n+", "\n"}};
  icu::UnicodeString u = core::icuString(text);
  for (const auto& [pattern, replacement] : steps) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RegexMatcher matcher(icu::UnicodeString(pattern, -1, US_INV), u, 0, status);
    // A step that fails is skipped and the text keeps the result of the steps before it.
    if (U_FAILURE(status)) continue;
    icu::UnicodeString next = matcher.replaceAll(icu::UnicodeString(replacement, -1, US_INV), status);
    if (U_SUCCESS(status)) u = next;
  }
  return core::utf8String(u);
}

// Searches titles first and then fetches the page of each of the first three hits, so one call
// makes up to four requests. A failed search returns an explanation the model can act on instead
// of throwing.
std::string UniversalTools::wikipediaSearch(const JSONValue& arguments, core::HttpClient& client,
                                            const UniversalEndpoints& endpoints, std::stop_token stop) {
  const auto failure = [](std::string message) {
    message = trimmedText(message);
    if (message.empty()) message = "Onbekende fout";
    return "Wikipedia zoekopdracht mislukt: " + message +
           ". Probeer een andere zoekopdracht of informeer de gebruiker over de fout.";
  };
  const auto language = arguments.string("language").value_or("");
  // A missing language and an empty one both mean Dutch. The code becomes part of the API path and
  // of the host name in the article address.
  const std::string lang = language.empty() ? "nl" : language;
  const std::string query = arguments.string("query").value_or("");
  const std::string api = endpoints.wikimediaBase + "/core/v1/wikipedia/" + lang;
  Fetched search;
  try {
    search = fetch(api + "/search/title?q=" + percentEncoded(query, "-_.!~*'()"), client, std::nullopt, stop);
  } catch (const std::exception& error) {
    return failure(errorMessage(error));
  }
  if (search.status < 200 || search.status > 299) {
    return failure("Wikipedia zoekopdracht mislukt: " + std::to_string(search.status) + " " + search.statusText);
  }
  // A body that is not JSON, one without a pages array and an empty array all end in the same "no
  // results" answer.
  const auto parsed = JSONValue::tryParse(decoded(search.body));
  const JSONValue* pages = parsed ? parsed->member("pages") : nullptr;
  if (pages == nullptr || !pages->isArray() || pages->arrayValue()->empty()) {
    return failure("Geen Wikipedia resultaten gevonden voor '" + query + "'.");
  }
  std::string out = "\n\nWikipedia resultaten:\n";
  const auto& hits = *pages->arrayValue();
  for (std::size_t i = 0; i < std::min<std::size_t>(hits.size(), 3); ++i) {
    const JSONValue& hit = hits[i];
    const std::string key = hit.string("key").value_or("");
    const std::string title = hit.string("title").value_or(key);
    // This address is printed as the source for the reader. The page text itself is fetched from
    // the API address below.
    const std::string article = endpoints.articleScheme + lang + "." + endpoints.encyclopaediaDomain + "/wiki/" + key;
    Fetched page;
    bool ok = false;
    try {
      page = fetch(api + "/page/" + percentEncoded(key, "-_.!~*'()"), client, std::nullopt, stop);
      ok = page.status >= 200 && page.status <= 299;
    } catch (const std::exception&) {
      // One failing page does not end the search. The hit is still listed with its title and
      // address, and the loop goes on to the next.
      ok = false;
    }
    if (!ok) {
      out += "\n***" + title + "***\nGeen inhoud beschikbaar. URL: " + article + "\n";
      continue;
    }
    out += "\n***" + title + "***\n";
    if (const auto description = hit.string("description"); description && !description->empty()) {
      out += *description + "\n";
    }
    const auto body = JSONValue::tryParse(decoded(page.body));
    if (const auto source = body ? body->string("source") : std::nullopt; source && !source->empty()) {
      bool cut = false;
      // Markup is removed before cutting, so the 1000 units count readable text and a link or
      // template is not cut in half before its pattern can match.
      const std::string text = firstUnits(stripWikiMarkup(*source), 1000, cut);
      out += "\n" + text + (cut ? "..." : "") + "\n";
    }
    out += "\nBron: " + article + "\n";
  }
  // Each part brings its own line breaks; trimming removes those at the start and the end of the
  // whole answer.
  return trimmedText(out);
}

// Builds one search expression from the arguments, sends it to Edurep and formats the records
// found. Transport, status, parse and API errors all return through failure as text, while an
// empty result has its own wording.
std::string UniversalTools::wikiwijsSearch(const JSONValue& arguments, core::HttpClient& client,
                                           const UniversalEndpoints& endpoints, std::stop_token stop) {
  const auto failure = [](const std::string& message) {
    return "Wikiwijs zoekopdracht mislukt: " + message +
           ". Probeer een andere zoekopdracht of informeer de gebruiker dat Wikiwijs momenteel niet beschikbaar is.";
  };
  const std::string query = arguments.string("query").value_or("");
  std::int64_t pageSize = 10;
  if (const auto* size = arguments.member("pageSize"); size && size->isNumber() && size->intValue()) {
    // A request for 250 results is lowered to 100. A value that is missing, not a number or
    // without an integer value leaves the default of 10.
    pageSize = std::min<std::int64_t>(*size->intValue(), 100);
  }
  const bool star = arguments.flag("starCollections").value_or(true);
  const std::string subject = arguments.string("subject").value_or("");
  const std::string level = arguments.string("educationalLevel").value_or("");
  // The filters are added to the query with AND. Query "fotosynthese" with level "VO" and
  // starCollections=false gives: fotosynthese AND schema:educationalLevel.schema:name="VO".
  std::string expression = query;
  if (star) {
    expression += " AND schema:encodingFormat=\"application/x-Wikiwijs-Arrangement\" AND dcterms:publisher=\"VO-content\"";
  }
  if (!subject.empty()) expression += " AND schema:educationalAlignment.schema:name=\"" + subject + "\"";
  if (!level.empty()) expression += " AND schema:educationalLevel.schema:name=\"" + level + "\"";
  Fetched fetched;
  try {
    // The expression is encoded as a whole, so its quotes and equals signs arrive as %22 and %3D
    // and cannot be mistaken for parts of the query string.
    fetched = fetch(endpoints.edurepBase + "/jsonsearch?" +
                        formEncodedQuery({{"query", expression}, {"page-size", std::to_string(pageSize)}}),
                    client, "application/json", stop);
  } catch (const std::exception& error) {
    return failure(errorMessage(error));
  }
  if (fetched.status < 200 || fetched.status > 299) {
    return failure("Wikiwijs/Edurep zoekopdracht mislukt: " + std::to_string(fetched.status) + " " + fetched.statusText);
  }
  JSONValue answer;
  try {
    answer = JSONValue::parse(decoded(fetched.body));
  } catch (const std::exception& error) {
    return failure(errorMessage(error));
  }
  // A response with a success status can still carry an error object, so this is checked before
  // the results are read.
  if (const auto* error = answer.member("error"); error && !error->isNull()) {
    return failure("Edurep API fout: " + error->string("message").value_or("") + " (" +
                   error->string("type").value_or("") + ")");
  }
  const JSONValue* response = answer.member("response");
  if (response == nullptr || response->isNull()) return failure("Geen response ontvangen van Edurep API");
  const auto* items = response->member("items");
  const std::vector<JSONValue> records = items && items->isArray() ? *items->arrayValue() : std::vector<JSONValue>{};
  const std::int64_t total = response->integer("total").value_or(0);
  if (records.empty()) {
    // Only the star search has a wider search to fall back on, so only its text tells the model to
    // retry with starCollections=false.
    return star ? "Geen resultaten gevonden in VO-Content Stercollecties voor '" + query +
                      "'. Je kunt de zoekopdracht opnieuw uitvoeren met starCollections=false om in de volledige "
                      "Wikiwijs database te zoeken."
                : "Geen Wikiwijs resultaten gevonden voor '" + query +
                      "'. Probeer een andere zoekopdracht met andere zoektermen.";
  }
  // The first number counts the records in this response, the second is the total Edurep reports,
  // or 0 when it gives none.
  std::string out = "\n\nWikiwijs/Edurep resultaten (" + std::to_string(records.size()) + " van " +
                    std::to_string(total) + ")" +
                    (star ? " (Bron: VO-Content Stercollecties)" : " (Bron: EduRep - Wikiwijs collectie)") + ":\n";
  if (star) {
    // Addressed to the model and not to the user: it asks for the source to be named and keeps the
    // model from repeating a search that already succeeded.
    out += "[System Note: Results found in VO-Content Stercollecties. Please answer the user's question using these "
           "results and explicitly mention the source 'VO-Content Stercollecties'. Do not search again.]\n";
  }
  for (const JSONValue& record : records) {
    std::string title = firstString(record.member("schema:name"));
    if (title.empty()) title = "Geen titel";
    out += "\n***" + title + "***\n";
    if (const std::string description = firstString(record.member("schema:description")); !description.empty()) {
      bool cut = false;
      const std::string shown = firstUnits(description, 300, cut);
      out += shown + (cut ? "..." : "") + "\n";
    }
    std::string publisher;
    // With several publishers the first is shown; the same goes for the licence below.
    if (const auto entries = entriesOf(record.member("dcterms:publisher")); !entries.empty()) {
      publisher = entries.front().string("schema:name").value_or("");
    }
    std::string licence;
    if (const auto entries = entriesOf(record.member("schema:license")); !entries.empty()) {
      licence = entries.front().string("@id").value_or("");
    }
    const std::pair<const char*, std::string> lines[] = {
        {"Type: ", joinedTermCodes(record, "schema:learningResourceType")},
        {"Onderwijsniveau: ", joinedTermCodes(record, "schema:educationalLevel")},
        {"Uitgever: ", publisher},
        {"Trefwoorden: ", firstString(record.member("schema:keywords"))},
        {"Publicatiedatum: ", record.string("schema:datePublished").value_or("")},
        {"Licentie: ", licence}};
    // A row whose value is empty is left out, so a record with few fields gives a short entry and
    // no bare labels.
    for (const auto& [label, value] : lines) {
      if (!value.empty()) out += label + value + "\n";
    }
    std::string source = firstString(record.member("schema:url"));
    // The record's own identifier serves as the source when it has no usable "schema:url". With
    // neither, the source line is dropped.
    if (source.empty()) source = firstString(record.member("@id"));
    if (!source.empty()) out += "\nBron: " + source + "\n";
  }
  return trimmedText(out);
}

}  // namespace corvane::integrations
