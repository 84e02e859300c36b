#include "corvane/integrations/tools/shared_tool_definitions.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "corvane/core/json_value.h"
#include "corvane/integrations/mcp/ordered_json.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;

// The included text must form C++ string literals, since it stands between the equals sign and the
// semicolon.
constexpr std::string_view kSharedToolCatalogue =
#include "shared_tool_catalogue.inc"
    ;

// Kept as a JSON string literal so that the prompt text and the catalogue are
// maintained in the same form.
constexpr std::string_view kGuidanceLiteral =
    R"GUIDE("## `write_todos`\n\nYou have access to the `write_todos` tool to help you manage and plan complex objectives.\nUse this tool for complex objectives to ensure that you are tracking each necessary step and giving the user visibility into your progress.\nThis tool is very helpful for planning complex objectives, and for breaking down these larger complex objectives into smaller steps.\n\nIt is critical that you mark todos as completed as soon as you are done with a step. Do not batch up multiple steps before marking them as completed.\nFor simple objectives that only require a few steps, it is better to just complete the objective directly and NOT use this tool.\nWriting todos takes time and tokens, use it when it is helpful for managing complex many-step problems! But not for simple few-step requests.\n\n## Important To-Do List Usage Notes to Remember\n- The `write_todos` tool should never be called multiple times in parallel.\n- Don't be afraid to revise the To-Do list as you go. New information may reveal new tasks that need to be done, or old tasks that are irrelevant.")GUIDE";

// A function-local static is initialised once, even with several threads. If parsing throws, the
// next call tries again.
const JSONValue& catalogue() {
  static const JSONValue parsed = JSONValue::parse(kSharedToolCatalogue);
  return parsed;
}

void replaceAll(std::string& text, std::string_view placeholder, const std::string& value) {
  // The search resumes after the inserted value, so a value that contains the placeholder cannot
  // cause an endless loop.
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

// Walks nested lists and objects and changes string values only; object keys stay as they are.
void fill(JSONValue& value, const std::string& nowLocale, const std::string& nowISO,
          const std::string& offset) {
  if (std::string* text = value.mutableString()) {
    replaceAll(*text, "{{NOW_LOCALE}}", nowLocale);
    replaceAll(*text, "{{NOW_ISO}}", nowISO);
    replaceAll(*text, "{{TZ_OFFSET}}", offset);
  } else if (auto* array = value.mutableArray()) {
    for (JSONValue& element : *array) fill(element, nowLocale, nowISO, offset);
  } else if (auto* object = value.mutableObject()) {
    for (auto& member : *object) fill(member.second, nowLocale, nowISO, offset);
  }
}

std::tm utcParts(std::time_t seconds) {
  std::tm parts{};
  // Writes into the caller's own struct, unlike gmtime, whose shared buffer another thread could
  // overwrite.
  gmtime_r(&seconds, &parts);
  return parts;
}

}  // namespace

agent::ToolDefinition SharedToolDefinitions::definition(std::string_view name,
                                                        std::chrono::system_clock::time_point now,
                                                        std::chrono::seconds utcOffset) {
  const JSONValue* entry = catalogue().member(name);
  if (entry == nullptr) throw std::out_of_range("no shared tool definition " + std::string(name));
  // Copied because fill changes strings in place; working on the catalogue itself would freeze the
  // first call's time into it.
  JSONValue filled = *entry;
  if (name == "google_routes") {
    using namespace std::chrono;
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count();
    // Rounds down for times before 1970 too, where plain division would round towards zero. For -1
    // ms this gives second -1, and the next line gives fraction 999, so the time reads
    // 23:59:59.999 on 31 December 1969.
    const std::time_t utcSeconds = static_cast<std::time_t>(millis >= 0 ? millis / 1000 : (millis - 999) / 1000);
    const int fraction = static_cast<int>(((millis % 1000) + 1000) % 1000);
    const std::tm utc = utcParts(utcSeconds);
    char iso[96];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction);
    // Adds the offset first and then reads the result as UTC, so the machine's own zone plays no
    // part. At 23:30 UTC with an offset of 7200 seconds this is 01:30 the next day.
    const std::tm local = utcParts(utcSeconds + static_cast<std::time_t>(utcOffset.count()));
    // Twelve-hour clock: 0 and 12 both show as 12, and 13 shows as 1.
    const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char localText[128];
    std::snprintf(localText, sizeof localText, "%d/%d/%04d, %d:%02d:%02d %s", local.tm_mon + 1,
                  local.tm_mday, local.tm_year + 1900, hour12, local.tm_min, local.tm_sec,
                  local.tm_hour < 12 ? "AM" : "PM");
    // The offset is written in hours and may be fractional: 19800 seconds is 5.5.
    fill(filled, localText, iso, OrderedJSON::numberText(static_cast<double>(utcOffset.count()) / 3600.0));
  }
  agent::ToolDefinition out;
  out.name = std::string(name);
  if (const JSONValue* description = filled.member("description"); description && description->isString()) {
    out.description = *description->stringValue();
  }
  if (const JSONValue* parameters = filled.member("parameters")) {
    out.parameters = *parameters;
  } else {
    // An entry without a schema accepts any object.
    out.parameters = JSONValue::object({{"type", "object"}, {"additionalProperties", true}});
  }
  return out;
}

agent::ToolDefinition SharedToolDefinitions::definition(std::string_view name) {
  const auto now = std::chrono::system_clock::now();
  // Uses one instant for both values, so the offset belongs to the very time that is written, also
  // around a clock change.
  return definition(name, now, localUtcOffset(now));
}

std::chrono::seconds SharedToolDefinitions::localUtcOffset(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Seconds east of UTC, with daylight saving included. The tm_gmtoff field is an extension found
  // in glibc and the BSDs, not standard C++.
  return std::chrono::seconds(local.tm_gmtoff);
}

const std::string& SharedToolDefinitions::writeTodosGuidance() {
  static const std::string guidance = [] {
    const auto decoded = JSONValue::tryParse(kGuidanceLiteral);
    // A literal that fails to decode gives an empty text instead of an exception.
    return decoded && decoded->isString() ? *decoded->stringValue() : std::string();
  }();
  return guidance;
}

std::vector<std::string> SharedToolDefinitions::names() {
  std::vector<std::string> out;
  // Dereferences the result directly, so the catalogue's top level has to be an object.
  for (const auto& member : *catalogue().objectValue()) out.push_back(member.first);
  return out;
}

}  // namespace corvane::integrations
