/*
 * Turns the loosely typed "n8nRun" map of a chat record into a value for display and derives its
 * texts. fromRecord is the gate: without a status from the list there is no run at all, while
 * other missing fields merely become empty. The step name goes through prettyStepLabel and the
 * output through n8nJSONText, which both work on UTF-16 text in ICU and hand back UTF-8. statusKey
 * and canRecoverStart read only the fields filled in before.
 */
#include "chatmodel/n8n_run.h"

#include <memory>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "chatmodel/workflow_step.h"
#include "corvane/core/icu_strings.h"

namespace corvane::chatmodel {

using backend::DocumentData;
using backend::DocumentValue;

namespace {

// A status left out here makes fromRecord drop the whole run; one added here without a branch in
// statusKey shows as progress.
constexpr std::string_view kStatuses[] = {"starting", "started", "running", "waiting_for_approval", "resuming",
                                          "completed", "failed",  "rejected", "unknown"};

bool isStatus(std::string_view s) {
  for (auto status : kStatuses) {
    if (status == s) return true;
  }
  return false;
}

// The matcher refers to the text instead of copying it, so the result is built while the text is
// still alive. When ICU reports an error the text comes back unchanged.
icu::UnicodeString replaceAll(const icu::UnicodeString& text, const char* pattern, const char* replacement) {
  UErrorCode status = U_ZERO_ERROR;
  icu::RegexMatcher matcher(icu::UnicodeString::fromUTF8(pattern), text, 0, status);
  if (U_FAILURE(status)) return text;
  icu::UnicodeString out = matcher.replaceAll(icu::UnicodeString::fromUTF8(replacement), status);
  return U_FAILURE(status) ? text : out;
}

}  // namespace

std::optional<NativeN8nRun> NativeN8nRun::fromRecord(const DocumentData& r) {
  auto status = record::text(r, "status");
  if (!status || !isStatus(*status)) return std::nullopt;
  NativeN8nRun run;
  run.status = std::move(*status);
  run.workflowID = record::text(r, "workflowId").value_or("");
  run.dispatchState = record::text(r, "dispatchState").value_or("");
  run.message = record::text(r, "message").value_or("");
  run.error = record::text(r, "error").value_or("");
  // A label found in the record is shown as it stands; only without one is the raw step name made
  // readable.
  if (auto label = record::text(r, "currentStepLabel")) {
    run.step = std::move(*label);
  } else {
    run.step = prettyStepLabel(record::text(r, "currentStep").value_or(""));
  }
  // Other statuses leave waiting false. A "running" run waits unless its callbacks say completion
  // is false; with no callbacks map or no such flag it counts as waiting.
  if (run.status == "starting" || run.status == "resuming") {
    run.waiting = true;
  } else if (run.status == "running") {
    const DocumentData* callbacks = record::map(r, "callbacks");
    const auto completion = callbacks ? record::flag(*callbacks, "completion") : std::nullopt;
    run.waiting = completion.value_or(true);
  }
  // An empty output map counts as no output, so details stays empty rather than becoming "{}".
  if (const DocumentValue* output = record::field(r, "output"); output && output->mapValue() && !output->mapValue()->empty()) {
    run.details = n8nJSONText(output);
    if (auto files = record::mapList(record::field(*output->mapValue(), "files"))) {
      for (const DocumentData* file : *files) {
        auto id = record::text(*file, "id");
        auto name = record::text(*file, "name");
        // An entry without a name or an acceptable id is skipped; the others are still listed.
        if (id && isIdentifier(*id) && name) run.outputs.push_back({std::move(*id), std::move(*name)});
      }
    }
  }
  return run;
}

std::optional<NativeN8nRun> NativeN8nRun::ofChat(const DocumentData& chat) {
  const DocumentData* run = record::map(chat, "n8nRun");
  return run ? fromRecord(*run) : std::nullopt;
}

// "starting", "running" and "resuming" have no branch and share the progress key at the end.
std::string NativeN8nRun::statusKey() const {
  if (status == "unknown") return "NATIVE.N8N.START_UNCONFIRMED";
  if (status == "completed") return "ADMIN.SCHOOL_DOCUMENT.COMPLETED";
  if (status == "failed") return "ADMIN.SCHOOL_DOCUMENT.FAILED";
  if (status == "rejected") return "ADMIN.SCHOOL_DOCUMENT.REJECTED";
  if (status == "waiting_for_approval") return "ADMIN.SCHOOL_DOCUMENT.APPROVAL_REQUIRED";
  if (status == "started") return "ADMIN.SCHOOL_DOCUMENT.STARTED";
  return "ADMIN.SCHOOL_DOCUMENT.PROGRESS";
}

// All three conditions must hold: "running" with "sending" qualifies given a valid workflow id,
// while "unknown" does not, whatever the dispatch state.
bool NativeN8nRun::canRecoverStart() const {
  return isIdentifier(workflowID) && (dispatchState == "prepared" || dispatchState == "sending") &&
         (status == "starting" || status == "running");
}

std::string prettyStepLabel(std::string_view name) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  // Separators become spaces first and trimming comes last, because a separator at either end
  // leaves a space there: "_sendMail_" becomes " sendMail ", " send Mail ", "send Mail" and
  // finally "Send Mail".
  text = replaceAll(text, "[_-]+", " ");
  text = replaceAll(text, "([a-z])([A-Z])", "$1 $2");
  text = replaceAll(text, "\\s+", " ");
  text = replaceAll(text, "^\\s+|\\s+$", "");
  // A name made only of separators, such as "__", would end up blank, so it is returned as given.
  if (text.isEmpty()) return std::string(name);
  // Measures a whole code point, so a first character stored as a surrogate pair is not split. The
  // rest is kept apart because upper-casing can change the length.
  const int32_t firstLength = U16_LENGTH(text.char32At(0));
  icu::UnicodeString first(text, 0, firstLength);
  first.toUpper();
  icu::UnicodeString rest(text, firstLength);
  return core::utf8String(first + rest);
}

std::string n8nJSONText(const DocumentValue* value) {
  std::string text;
  try {
    text = value ? record::anyJSON(*value).jsonString() : std::string("null");
  } catch (const core::JSONError&) {
    return "null";
  }
  const icu::UnicodeString wide = icu::UnicodeString::fromUTF8(text);
  constexpr int32_t kLimit = 8192;
  if (wide.length() <= kLimit) return text;
  // The first 8192 characters, a grapheme-safe cut being more than display
  // needs: a surrogate pair is not split.
  int32_t cut = kLimit;
  // If unit 8191 is the first half of a pair, the cut moves from 8192 to 8191 and the pair is left
  // out whole.
  if (U16_IS_LEAD(wide.charAt(cut - 1))) --cut;
  const std::string head = core::utf8String(icu::UnicodeString(wide, 0, cut)) + "\u2026";
  try {
    // The cut text is no longer valid JSON by itself, so it is encoded again as a string. Quotes
    // and escapes can make the result longer than the limit.
    return core::JSONValue(head).jsonString();
  } catch (const core::JSONError&) {
    return "null";
  }
}

}  // namespace corvane::chatmodel
