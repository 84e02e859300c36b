/*
 * Limits how many installed tools a model sees in one call. When there are more dynamic tools than
 * the allowed maximum, each call shows the fixed tools, the ones the latest search returned, and
 * the best matches for the recent conversation. Matching reduces names, descriptions and the query
 * to sets of plain lower-case words, widened with synonyms, and adds up points for shared words.
 * The added search tool uses the same ranking; its JSON answer is later read back from the
 * conversation, which is how a found tool becomes visible on the next step.
 */
#include "corvane/integrations/tools/dynamic_tool_selection.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>

#include "corvane/agent/model/function_tool.h"
#include "corvane/agent/model/tool_arguments.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/integrations/mcp/ordered_json.h"
#include "corvane/integrations/tools/shared_tool_definitions.h"
#include "corvane/integrations/tools/text_cut.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;

// Maps each word to its whole group, itself included. Words are looked up after normalizing, so
// entries must be lower-case ASCII letters or digits without accents, or they never match. A word
// placed in two groups would keep only the later one.
const std::map<std::string, std::vector<std::string>>& synonymTable() {
  static const auto table = [] {
    const std::vector<std::vector<std::string>> groups = {
        {"agenda", "calendar", "appointment", "appointments", "event", "events", "meeting", "meetings",
         "afspraak", "afspraken"},
        {"mail", "email", "emails", "gmail", "message", "messages", "bericht", "berichten"},
        {"bestand", "bestanden", "file", "files", "document", "documents", "doc", "docs"},
        {"map", "mappen", "folder", "folders", "directory", "directories"},
        {"zoeken", "zoek", "search", "find", "lookup"},
        {"maken", "maak", "create", "add", "new"},
        {"bewerken", "bewerk", "edit", "update", "change"},
        {"verwijderen", "verwijder", "delete", "remove", "prullenbak", "trash", "recycle", "bin"},
        {"bekijken", "bekijk", "lezen", "lees", "read", "get", "list", "show"},
        {"factuur", "facturen", "invoice", "invoices"},
        {"klant", "klanten", "customer", "customers", "contact", "contacts"},
    };
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& group : groups) {
      for (const auto& word : group) out[word] = group;
    }
    return out;
  }();
  return table;
}

// Plain text is returned as it is; a list of parts is joined with spaces. A part with neither text
// nor content adds an empty piece, so its separating space remains.
std::string messageText(const agent::AgentMessage& message) {
  if (const std::string* text = message.content.stringValue()) return *text;
  const auto* parts = message.content.arrayValue();
  if (parts == nullptr) return {};
  std::string out;
  bool first = true;
  for (const JSONValue& part : *parts) {
    std::string piece;
    if (part.isString()) {
      piece = *part.stringValue();
    } else if (const auto* text = part.member("text"); text && text->isString()) {
      piece = *text->stringValue();
    } else if (const auto* content = part.member("content"); content && content->isString()) {
      piece = *content->stringValue();
    }
    if (!first) out += ' ';
    out += piece;
    first = false;
  }
  return out;
}

// The pointers refer into the given vector and hold only while it is unchanged.
std::vector<const agent::AgentMessage*> conversationOf(const std::vector<agent::AgentMessage>& messages) {
  std::vector<const agent::AgentMessage*> out;
  for (const auto& message : messages) {
    if (message.role == agent::AgentMessage::Role::system || message.requestOnly) continue;
    out.push_back(&message);
  }
  return out;
}

}  // namespace

const std::string& DynamicToolSelection::promptAddition() {
  static const std::string text =
      "\n\n<dynamic_desktop_tools>\nInstalled desktop integrations are selected dynamically for each "
      "model call. If the required integration is not immediately visible, call search_installed_tools "
      "before saying it is unavailable.\n</dynamic_desktop_tools>";
  return text;
}

// The search tool is excluded by name so that it is never ranked as a candidate nor filtered out
// of the visible list.
bool DynamicToolSelection::isDynamicName(std::string_view name) {
  return !name.empty() && name != searchToolName && name.find("__") != std::string_view::npos;
}

DynamicToolSelection::DynamicToolSelection(std::vector<Tool> tools, std::int64_t maximumVisible)
    : tools_(std::move(tools)), maximumVisible_(maximumVisible) {
  for (const Tool& tool : tools_) {
    if (!isDynamicName(tool->name())) continue;
    candidates_.push_back({tool->name(), tool->definition().description});
    dynamicNames_.insert(tool->name());
  }
  // At or below the maximum everything fits, so selection stays off and no search tool is added.
  if (dynamicToolCount() <= maximumVisible_) return;
  isActive_ = true;
  // The search tool gets its own copy of the candidates and the maximum, so it does not depend on
  // this object's lifetime.
  auto candidates = candidates_;
  const std::int64_t maximum = maximumVisible_;
  tools_.push_back(std::make_shared<agent::FunctionTool>(
      SharedToolDefinitions::definition(searchToolName), agent::ToolKind::readOnly,
      [candidates, maximum](const JSONValue& arguments, agent::ToolContext&) {
        return searchInstalledTools(arguments, candidates, maximum);
      }));
}

// Brings text to a form in which spelling variants compare equal: accents are split off and
// dropped, a space goes between a lower-case letter or digit and a following capital, and the rest
// is lower-cased. "Café" becomes "cafe" and "readFile" becomes "read file".
std::string DynamicToolSelection::normalize(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  if (U_SUCCESS(status) && nfkd != nullptr) u = nfkd->normalize(u, status);
  icu::UnicodeString stripped;
  for (int32_t i = 0; i < u.length();) {
    // Steps by whole code points, as a character outside the basic plane takes two UTF-16 units.
    const UChar32 c = u.char32At(i);
    if (c < 0x300 || c > 0x36F) stripped.append(c);
    i = u.moveIndex32(i, 1);
  }
  icu::UnicodeString spaced;
  for (int32_t i = 0; i < stripped.length(); ++i) {
    const UChar c = stripped.charAt(i);
    spaced.append(c);
    const bool lowerOrDigit = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    if (lowerOrDigit && i + 1 < stripped.length()) {
      const UChar next = stripped.charAt(i + 1);
      if (next >= u'A' && next <= u'Z') spaced.append(u' ');
    }
  }
  // Lower-casing has to come after the split, which relies on the capitals. The root locale keeps
  // the result the same whatever the user's language, for example for the Turkish I.
  spaced.toLower(icu::Locale::getRoot());
  std::string out;
  spaced.toUTF8String(out);
  return out;
}

// Splits the normalized text at everything but ASCII letters and digits, drops one-character
// pieces, and adds the synonym group of each word. "findX" gives "find" with "search", "lookup"
// and the others of its group, while the lone "x" is dropped.
std::set<std::string> DynamicToolSelection::terms(std::string_view text) {
  const std::string normal = normalize(text);
  std::set<std::string> out;
  std::string piece;
  const auto flush = [&] {
    if (piece.size() >= 2) {
      out.insert(piece);
      if (auto it = synonymTable().find(piece); it != synonymTable().end()) {
        out.insert(it->second.begin(), it->second.end());
      }
    }
    piece.clear();
  };
  for (char c : normal) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      piece += c;
    } else {
      flush();
    }
  }
  // The last word has no separator behind it and would be lost without this call.
  flush();
  return out;
}

// Each query term earns 12 points as a word of the name, 3 as a word of the description, and 4
// when it has at least four characters and occurs anywhere in the name. As both sides are widened
// with synonyms, one shared word counts for its whole group: query "mail" against the name
// "gmail__search" finds all eight mail words, 96 points, plus 4 each for "mail" and "gmail" inside
// the name, 104 before the description.
std::int64_t DynamicToolSelection::score(std::string_view name, std::string_view description,
                                         const std::set<std::string>& queryTerms) {
  const std::string normName = normalize(name);
  const auto nameTerms = terms(normName);
  const auto descriptionTerms = terms(normalize(truncatedPrefix(description, 4000)));
  std::int64_t total = 0;
  for (const std::string& term : queryTerms) {
    if (nameTerms.count(term)) total += 12;
    if (descriptionTerms.count(term)) total += 3;
    if (utf16Length(term) >= 4 && normName.find(term) != std::string::npos) total += 4;
  }
  return total;
}

// Returns the best names first. Recently used tools come before all others and are kept even with
// a score of zero; the rest need at least one point.
std::vector<std::string> DynamicToolSelection::rank(const std::vector<Candidate>& candidates,
                                                    std::string_view query, std::int64_t limit,
                                                    const std::set<std::string>& recent) {
  const auto queryTerms = terms(query);
  struct Scored {
    const Candidate* candidate;
    std::int64_t score;
    std::size_t position;
    bool recent;
  };
  std::vector<Scored> kept;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    if (c.name.empty()) continue;
    const std::int64_t s = score(c.name, c.description, queryTerms);
    const bool isRecent = recent.count(c.name) > 0;
    if (s >= 1 || isRecent) kept.push_back({&c, s, i, isRecent});
  }
  std::sort(kept.begin(), kept.end(), [](const Scored& a, const Scored& b) {
    if (a.recent != b.recent) return a.recent;
    if (a.score != b.score) return a.score > b.score;
    // The original position settles ties, so equal scores give the same order on every call.
    return a.position < b.position;
  });
  // Raising the limit to at least one also keeps a negative value from turning into a huge
  // unsigned count.
  const auto count = std::min<std::size_t>(kept.size(), static_cast<std::size_t>(std::max<std::int64_t>(limit, 1)));
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(kept[i].candidate->name);
  return out;
}

// Finds the tools that the latest round of searches returned. Walking back, the first message that
// is not a tool result is the anchor; what follows it are the results of its calls. In user,
// assistant with a search call, result, the anchor is the assistant's message. Once a newer
// message without a call ID follows, the pins are gone.
std::set<std::string> DynamicToolSelection::pinnedNames(const std::vector<agent::AgentMessage>& conversation,
                                                        const std::set<std::string>& dynamicNames) {
  std::set<std::string> pinned;
  std::size_t anchor = conversation.size();
  for (std::size_t i = conversation.size(); i-- > 0;) {
    if (!conversation[i].toolCallID) {
      anchor = i;
      break;
    }
  }
  // Either there is no such message at all, or no result follows it yet.
  if (anchor == conversation.size() || anchor + 1 == conversation.size()) return pinned;
  std::set<std::string> searchCallIDs;
  for (const auto& call : conversation[anchor].toolCalls) {
    if (call.name == searchToolName) searchCallIDs.insert(call.id);
  }
  for (std::size_t i = anchor + 1; i < conversation.size(); ++i) {
    const auto& message = conversation[i];
    if (message.name != std::optional<std::string>(std::string(searchToolName))) continue;
    // A result counts only when it answers a search call made by the anchor message itself.
    if (!message.toolCallID || !searchCallIDs.count(*message.toolCallID)) continue;
    const auto parsed = JSONValue::tryParse(messageText(message));
    if (!parsed) continue;
    const auto* available = parsed->member("availableOnNextStep");
    if (available == nullptr || !available->isArray()) continue;
    for (const JSONValue& element : *available->arrayValue()) {
      const auto* name = element.member("name");
      // Names no longer among the dynamic tools are skipped, so an old answer cannot take up a
      // visible slot.
      if (name && name->isString() && dynamicNames.count(*name->stringValue())) pinned.insert(*name->stringValue());
    }
  }
  return pinned;
}

std::vector<DynamicToolSelection::Tool> DynamicToolSelection::tools(
    const std::vector<agent::AgentMessage>& messages) const {
  if (!isActive_) return tools_;
  const auto pointers = conversationOf(messages);
  std::vector<agent::AgentMessage> conversation;
  conversation.reserve(pointers.size());
  for (const auto* message : pointers) conversation.push_back(*message);
  auto pinned = pinnedNames(conversation, dynamicNames_);
  // Pinned tools take their slots first: with a maximum of 10 and 3 pinned, ranking fills 7. If
  // the pins use up the maximum, all of them still show and ranking is skipped.
  const std::int64_t remaining = maximumVisible_ - static_cast<std::int64_t>(pinned.size());
  if (remaining >= 1) {
    std::vector<Candidate> others;
    for (const auto& candidate : candidates_) {
      if (!pinned.count(candidate.name)) others.push_back(candidate);
    }
    std::string query;
    // Only the last eight messages form the query, while recently used names below are gathered
    // from the whole conversation.
    const std::size_t from = conversation.size() > 8 ? conversation.size() - 8 : 0;
    for (std::size_t i = from; i < conversation.size(); ++i) {
      if (i > from) query += '\n';
      query += messageText(conversation[i]);
    }
    // Cutting from the front keeps the newest text.
    query = truncatedSuffix(query, 12000);
    std::set<std::string> recent;
    for (const auto& message : conversation) {
      if (message.name) recent.insert(*message.name);
      for (const auto& call : message.toolCalls) recent.insert(call.name);
    }
    for (auto& name : rank(others, query, remaining, recent)) pinned.insert(std::move(name));
  }
  std::vector<Tool> out;
  // Walking the full list keeps the tools in their original order, whatever their rank. Tools that
  // are not dynamic, the search tool among them, always pass.
  for (const Tool& tool : tools_) {
    if (!dynamicNames_.count(tool->name()) || pinned.count(tool->name())) out.push_back(tool);
  }
  return out;
}

agent::ToolOutput DynamicToolSelection::searchInstalledTools(const JSONValue& arguments,
                                                             const std::vector<Candidate>& candidates,
                                                             std::int64_t maximumVisible) {
  const auto* queryValue = arguments.member("query");
  if (queryValue == nullptr || !queryValue->isString() || utf16Length(*queryValue->stringValue()) < 2) {
    throw agent::ToolFailure("query must be a text of at least 2 characters.");
  }
  const std::string& query = *queryValue->stringValue();
  const auto asked = agent::intArgument("limit", arguments);
  std::int64_t limit = 0;
  // A limit of zero is treated like a missing one. With a maximum of 5, no limit gives 5 results
  // instead of 8, and a limit of 20 gives 5 as well.
  if (!asked || *asked == 0) {
    limit = std::min<std::int64_t>(8, maximumVisible);
  } else if (*asked >= 1 && *asked <= 20) {
    limit = std::min<std::int64_t>(*asked, maximumVisible);
  } else {
    throw agent::ToolFailure("limit must be a whole number from 1 to 20.");
  }
  OrderedJSON::Array available;
  // No recent names are passed, so a search returns only tools that score at least one point.
  for (const std::string& name : rank(candidates, query, limit, {})) {
    std::string description;
    for (const auto& candidate : candidates) {
      if (candidate.name == name) {
        description = truncatedPrefix(candidate.description, 500);
        break;
      }
    }
    available.push_back(OrderedJSON::object({{"name", name}, {"description", description}}));
  }
  // pinnedNames reads "availableOnNextStep" and each entry's "name" back from this text; renaming
  // either here alone would stop found tools from becoming visible.
  const OrderedJSON answer = OrderedJSON::object({{"query", query}, {"availableOnNextStep", OrderedJSON(std::move(available))}});
  return agent::ToolOutput::text(answer.compactText());
}

}  // namespace corvane::integrations
