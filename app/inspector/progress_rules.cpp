#include "inspector/progress_rules.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "corvane/foundation/translation_catalogs.h"

namespace corvane::inspector {

namespace {

using agent::AgentTimelineStep;
using agent::AgentTodo;

// Values are suffixes for toolNameText, not texts. Keys must be lower case, because the lookup
// uses the lowered name.
const std::map<std::string, std::string, std::less<>>& toolNameKeys() {
  static const std::map<std::string, std::string, std::less<>> keys{
      {"write_todos", "UPDATE_TASKS"},
      {"read_file", "READ_FILE"},
      {"write_file", "WRITE_FILE"},
      {"edit_file", "EDIT_FILE"},
      {"run_local_command", "RUN_COMMAND"},
      {"start_local_server", "START_SERVER"},
      {"check_local_server", "CHECK_SERVER"},
      {"stop_local_server", "STOP_SERVER"},
      {"open_in_browser", "OPEN_BROWSER"},
      {"serve_folder", "SERVE_FOLDER"},
      {"git_status", "GIT_STATUS"},
      {"git_diff", "GIT_STATUS"},
      {"git_init", "GIT_INIT"},
      {"git_commit", "GIT_COMMIT"},
      {"git_branch", "GIT_BRANCH"},
      {"git_set_remote", "GIT_REMOTE"},
      {"git_clone", "GIT_CLONE"},
      {"git_pull", "GIT_PULL"},
      {"git_push", "GIT_PUSH"},
      {"github_create_repository", "GITHUB_CREATE_REPOSITORY"},
  };
  return keys;
}

// Fixed texts that do not pass through the translations. The lookup uses the name as given, so
// "Web_Search" does not find "web_search".
const std::map<std::string, std::string, std::less<>>& toolDisplayNames() {
  static const std::map<std::string, std::string, std::less<>> names{
      {"generate_images", "Afbeeldingen genereren"},
      {"internet_search", "Internet zoeken"},
      {"search_images", "Afbeeldingen zoeken"},
      {"get_weather", "Weer ophalen"},
      {"detect_ai", "AI detecteren"},
      {"wikipedia_search", "Wikipedia zoeken"},
      {"google_routes", "Google Routes"},
      {"google_places", "Google Places"},
      {"wolfram_alpha", "Wolfram Alpha"},
      {"generate_quiz", "Quiz genereren"},
      {"search_documents", "Documenten doorzoeken"},
      {"personal_knowledge", "Persoonlijke kennisbank"},
      {"summarize_conversation", "Gesprek samenvatten"},
      {"export_to_document", "Documenten exporteren"},
      {"code_execution", "Code uitvoeren"},
      {"web_search", "Web zoeken"},
      {"code_interpreter", "Code uitvoeren"},
      {"google_search", "Google zoeken"},
      {"google_code_execution", "Code uitvoeren"},
      {"google_url_context", "URL ophalen"},
      {"google_maps", "Google Maps"},
      {"google_native", "Google"},
  };
  return names;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Works byte by byte and keeps the length, so an offset found in the result also fits the
// original; wordAfterMcp relies on this.
std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Tool names come from servers and models: read in one pass, never by a
// regular expression that recurses per character.
bool isMcpSeparator(char c) { return c == ':' || c == '_' || c == '.' || c == '-'; }

// "mcp" as a word of a lower-cased name: at the start or after ':', '_',
// '.' or '-', and at the end or before one of them.
bool mentionsMcp(std::string_view lower) {
  // A hit inside another word does not end the search: in "xmcp_mcp" the one at 1 fails, the one
  // at 5 counts. The tests for the start and the end come first in each condition and keep the
  // index in range.
  for (std::size_t at = lower.find("mcp"); at != std::string_view::npos; at = lower.find("mcp", at + 1)) {
    const bool before = at == 0 || isMcpSeparator(lower[at - 1]);
    const bool after = at + 3 == lower.size() || isMcpSeparator(lower[at + 3]);
    if (before && after) return true;
  }
  return false;
}

// The word after the first "mcp" (any case, at the start or after a
// separator) that is followed by "__", ':', '.' or '-': up to the next
// '_', ':', '.' or '-'.
std::optional<std::string> wordAfterMcp(std::string_view name) {
  // Searched in lower case but cut from the original, so the case survives: "mcp.GitHub_search"
  // has its word from 4 up to the "_" at 10, "GitHub".
  const std::string lower = lowered(name);
  for (std::size_t at = lower.find("mcp"); at != std::string::npos; at = lower.find("mcp", at + 1)) {
    if (at != 0 && !isMcpSeparator(lower[at - 1])) continue;
    std::size_t word = at + 3;
    // word may equal the length here; compare accepts that position and finds no match.
    if (lower.compare(word, 2, "__") == 0) {
      word += 2;
    } else if (word < lower.size() && (lower[word] == ':' || lower[word] == '.' || lower[word] == '-')) {
      word += 1;
    } else {
      // A single "_" does not introduce a name: "my_mcp_files" yields none.
      continue;
    }
    std::size_t end = word;
    while (end < name.size() && !isMcpSeparator(name[end])) ++end;
    if (end > word) return std::string(name.substr(word, end - word));
  }
  return std::nullopt;
}

// "mcp", "tool", "server", "call", "list" or "resource", maybe plural, in
// any case.
bool isGenericWord(std::string_view word) {
  std::string lower = lowered(word);
  static const std::set<std::string, std::less<>> generic = {"mcp", "tool", "server", "call", "list", "resource"};
  // The word is tried whole first, then without one final "s", so "Tools" matches "tool".
  if (generic.contains(lower)) return true;
  if (!lower.empty() && lower.back() == 's') lower.pop_back();
  return generic.contains(lower);
}

// Slashes at the end are dropped first, so "a/b/" gives "b" and not an empty name.
std::string lastComponent(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

ProgressRow taskRow(const AgentTodo& todo, std::size_t position, bool live) {
  ProgressRow row;
  // The position is the key, so a task keeps its row when its text or status changes.
  row.key = std::to_string(position);
  row.title = todo.content;
  // A task still in progress after the run has ended shows a plain circle and does not spin.
  row.spinning = live && todo.status == AgentTodo::Status::inProgress;
  const bool done = todo.status == AgentTodo::Status::completed;
  row.symbol = done ? "checkmark.circle.fill" : "circle";
  row.tone = done ? "done" : "secondary";
  return row;
}

ProgressRow stepRow(const AgentTimelineStep& step, bool live, const Texts& texts) {
  using Status = AgentTimelineStep::Status;
  ProgressRow row;
  row.key = step.id;
  row.title = toolActivityLabel(step.label, texts);
  row.status = lookupText(texts, stepStatusKey(step.status, live));
  row.detail = step.detail.value_or("");
  // An error takes precedence over the step's kind, so a failed tool loses its hammer.
  if (step.status == Status::error) {
    row.symbol = "xmark.octagon";
    row.tone = "failed";
  } else {
    row.spinning = live && step.status == Status::running;
    row.symbol = step.kind == AgentTimelineStep::Kind::tool ? "hammer" : "bolt";
    row.tone = "secondary";
  }
  // Only a completed step offers its file. The row keeps the whole path for opening, while the
  // tooltip names just the last part: "src/main.cpp" shows as "main.cpp".
  if (step.filePath && !step.filePath->empty() && step.status == Status::completed) {
    row.filePath = *step.filePath;
    row.fileTooltip =
        foundation::fillPlaceholders(lookupText(texts, "DESKTOP_FILE_VIEWER.VIEW_FILE"), {{"name", lastComponent(*step.filePath)}});
  }
  return row;
}

}  // namespace

ProgressSections progressSections(const std::vector<AgentTodo>& todos, const std::vector<AgentTimelineStep>& steps,
                                  bool live, const Texts& texts) {
  ProgressSections sections;
  for (std::size_t i = 0; i < todos.size(); ++i) sections.tasks.push_back(taskRow(todos[i], i, live));
  for (const auto& step : steps) {
    // Notes are left out; the other steps keep their order.
    if (step.kind != AgentTimelineStep::Kind::note) sections.activity.push_back(stepRow(step, live, texts));
  }
  return sections;
}

std::optional<std::string> toolNameText(std::string_view suffix, const Texts& texts) {
  const std::string key = "AGENT_PROGRESS.TOOL_NAMES." + std::string(suffix);
  if (!texts) return std::nullopt;
  std::string text = texts(key);
  // Texts hands back the key itself when it has no text, so that answer counts as none and the
  // caller can use its own fallback.
  if (text.empty() || text == key) return std::nullopt;
  return text;
}

// The order decides. Services are matched anywhere in the name and come before the MCP test, so
// "mcp__gmail__send" is labelled as mail and not as an unnamed integration.
std::string toolActivityLabel(std::string_view name, const Texts& texts) {
  const std::string lower = lowered(name);
  if (const auto found = toolNameKeys().find(lower); found != toolNameKeys().end()) {
    // A known tool without a translation goes on through the tests below; "read_file" matches none
    // of them and comes back as it is.
    if (auto text = toolNameText(found->second, texts)) return *text;
  }
  const std::string integration = toolNameText("INTEGRATION", texts).value_or("Externe koppeling raadplegen");
  if (contains(lower, "gmail") || contains(lower, "google_mail")) {
    return toolNameText("GMAIL", texts).value_or("E-mails raadplegen");
  }
  if (contains(lower, "google_calendar") || contains(lower, "googlecalendar")) {
    return toolNameText("GOOGLE_CALENDAR", texts).value_or("Agenda raadplegen");
  }
  if (contains(lower, "google_drive") || contains(lower, "googledrive")) {
    return toolNameText("GOOGLE_DRIVE", texts).value_or("Bestanden raadplegen");
  }
  if (contains(lower, "moneybird")) return toolNameText("MONEYBIRD", texts).value_or("Moneybird raadplegen");
  if (contains(lower, "local_file")) {
    // Without a text of its own this borrows the Drive one, and only then the fixed Dutch text.
    if (auto text = toolNameText("LOCAL_FILES", texts)) return *text;
    return toolNameText("GOOGLE_DRIVE", texts).value_or("Lokale bestanden raadplegen");
  }
  if (contains(lower, "nextcloud")) return "Nextcloud: " + integration;
  if (contains(lower, "microsoft-365") || contains(lower, "microsoft_365") || contains(lower, "ms-365")) {
    return "Microsoft 365: " + integration;
  }
  if (contains(lower, "puppeteer")) return "Puppeteer: " + integration;
  if (mentionsMcp(lower)) {
    const auto server = toolServerName(name);
    // Without translations "mcp.GitHub_search" becomes "GitHub: Externe koppeling raadplegen"; if
    // no server name is found, the integration text stands alone.
    return server ? *server + ": " + integration : integration;
  }
  if (const auto found = toolDisplayNames().find(name); found != toolDisplayNames().end()) return found->second;
  return std::string(name);
}

// Finds the raw server name, rejects generic words, then tidies it for display: "my-files:read"
// gives "my-files" and in the end "My Files".
std::optional<std::string> toolServerName(std::string_view name) {
  const std::string text(name);
  std::optional<std::string> candidate;
  // Before the first ':'; else before the first "__" (at least one
  // character, no line break); else the word after "mcp" and a separator.
  if (const auto colon = text.find(':'); colon != std::string::npos && colon > 0) {
    candidate = text.substr(0, colon);
  } else if (const auto under = text.find("__", 1);
             under != std::string::npos && text.find_first_of("\n\r") >= under) {
    // find_first_of returns npos, the largest value, when there is no line break, so such a name
    // passes the test above.
    candidate = text.substr(0, under);
  } else {
    candidate = wordAfterMcp(text);
  }
  if (!candidate) return std::nullopt;
  // A generic word ends the search with none; the other ways of finding a name are not tried.
  if (isGenericWord(*candidate)) return std::nullopt;
  std::string trimmed = *candidate;
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!trimmed.empty() && isBlank(trimmed.front())) trimmed.erase(trimmed.begin());
  while (!trimmed.empty() && isBlank(trimmed.back())) trimmed.pop_back();
  // Every run of '_' and '-' one space.
  std::string spaced;
  // Remembers whether the last character was a separator, so "my_-server" gets one space and not
  // two.
  bool inRun = false;
  for (const char c : trimmed) {
    const bool separator = c == '_' || c == '-';
    if (!separator) {
      spaced += c;
    } else if (!inRun) {
      spaced += ' ';
    }
    inRun = separator;
  }
  std::string out;
  std::size_t start = 0;
  while (start <= spaced.size()) {
    // The last word has no space after it: find returns npos and min makes that the length. start
    // then passes the length and the loop ends.
    const auto end = std::min(spaced.find(' ', start), spaced.size());
    std::string word = spaced.substr(start, end - start);
    if (!word.empty()) {
      // Only the first letter is raised, so "GitHub" keeps its inner capital. toupper needs the
      // value as unsigned char.
      word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
      if (!out.empty()) out += ' ';
      out += word;
    }
    start = end + 1;
  }
  return out;
}

std::string_view stepStatusKey(agent::AgentTimelineStep::Status status, bool live) {
  switch (status) {
    // A step still marked running when the run is no longer live was never finished, so it reads
    // as incomplete.
    case AgentTimelineStep::Status::running: return live ? "AGENT_PROGRESS.STATUS.RUNNING" : "AGENT_PROGRESS.STATUS.INCOMPLETE";
    case AgentTimelineStep::Status::completed: return "AGENT_PROGRESS.STATUS.COMPLETED";
    case AgentTimelineStep::Status::error: return "AGENT_PROGRESS.STATUS.ERROR";
  }
  return "AGENT_PROGRESS.STATUS.COMPLETED";
}

}  // namespace corvane::inspector
