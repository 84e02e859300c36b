/*
 * Assembles the assistant's system prompt from one input record, in a long form and a short one.
 * The long form appends sections that bring their own leading blank line; the short form collects
 * parts, trims that spacing and drops the empty ones before joining. Attached file names, the
 * workspace path, project data and goal text pass through the tag neutraliser before insertion, so
 * that they cannot open or close a prompt section, while the custom prompts go in unchanged. Fixed
 * wording comes partly from the runtime catalog, looked up with a language code reduced to the
 * four supported ones. Nothing is kept between calls.
 */
#include "corvane/agent/runner/system_prompt.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <array>
#include <memory>

#include "corvane/agent/runner/goals.h"
#include "support_text.h"
#include "text_units.h"

namespace corvane::agent::runner {

namespace {

using Clock = std::chrono::system_clock;

// Tags of the prompt's own sections: inserted text must not open or close
// any of them.
constexpr std::array<std::string_view, 11> kSectionTags = {
    "desktop_filesystem", "desktop_project",   "project_instructions",  "active_goal",
    "plan_mode",          "offline_mode",      "dynamic_desktop_tools", "progress_updates",
    "conversation_summary", "conversation", "attached_files"};

// An empty name means the computer's own zone. ICU does not fail on an unknown name but answers
// with a zone that behaves as GMT, so callers get a usable object either way. They pass it on with
// release(), because the ICU objects that receive it take ownership.
std::unique_ptr<icu::TimeZone> zoneFor(std::string_view timeZone) {
  if (timeZone.empty()) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(
      icu::UnicodeString::fromUTF8(icu::StringPiece(timeZone.data(),
                                                    static_cast<int32_t>(timeZone.size())))));
}

// ICU counts time as a floating-point number of milliseconds since 1970, so finer fractions of the
// clock value are cut off first.
UDate udate(Clock::time_point now) {
  return static_cast<UDate>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
}

// Formats one moment with an ICU date pattern in the given language and zone. For example, "EEEE"
// with "nl" gives a full Dutch weekday name such as "maandag".
std::string formatted(std::string_view pattern, std::string_view language, Clock::time_point now,
                      std::string_view timeZone) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale(std::string(language).c_str());
  icu::SimpleDateFormat format(
      icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
      locale, status);
  // A formatter that could not be set up yields an empty string, so the prompt is still built,
  // with that value blank.
  if (U_FAILURE(status)) return {};
  // The formatter takes ownership of the zone; keeping the unique_ptr's hold as well would delete
  // it twice.
  format.adoptTimeZone(zoneFor(timeZone).release());
  icu::UnicodeString out;
  format.format(udate(now), out);
  std::string text;
  out.toUTF8String(text);
  return text;
}

// Joins the two custom prompts with a blank line, the main one first. With only one present there
// is no separator, and with neither the result is empty, which the compact prompt relies on to
// leave the part out.
std::string customText(const DesktopPromptInput& input) {
  std::vector<std::string> parts;
  if (!input.systemPrompt.empty()) parts.push_back(input.systemPrompt);
  if (!input.additionalSystemPrompt.empty()) parts.push_back(input.additionalSystemPrompt);
  return detail::joined(parts, "\n\n");
}

// A standard JSON encoder's string: quotes, escapes and "\/" for "/".
std::string jsonEncodedPath(std::string_view path) {
  std::string text;
  try {
    text = core::JSONValue(std::string(path)).jsonString();
  } catch (...) {
    // When encoding throws, the path is placed between plain quotes instead, so that a path the
    // encoder rejects does not stop the whole prompt from being built.
    return "\"" + std::string(path) + "\"";
  }
  // Runs on the finished JSON text: "/home/a" in quotes becomes "\/home\/a". Doing it before
  // encoding would make the encoder escape the added backslashes as well.
  detail::replaceAll(text, "/", "\\/");
  return text;
}

// The goal block removes its own tags from user text; that has to happen
// first, or the tag would survive as a neutralised "‹/active_goal>".
std::string neutralizedGoalText(std::string_view text) {
  return DesktopPrompt::neutralizedTags(sanitizedGoalText(text));
}

// Works on its own copy, so the goal held in the caller's input keeps the user's wording. Criteria
// and the blocked reason are treated like the main text because they are free text too.
DesktopGoal neutralizedGoal(DesktopGoal goal) {
  goal.text = neutralizedGoalText(goal.text);
  for (auto& c : goal.criteria) c.text = neutralizedGoalText(c.text);
  // The reason is optional; one that is not set stays unset instead of becoming an empty string.
  if (goal.blockedReason) goal.blockedReason = neutralizedGoalText(*goal.blockedReason);
  return goal;
}

// Starts with a blank line so that it can be appended directly to a prompt; the compact prompt
// trims that off again. The section only instructs the model; the refusal of tools that change
// something is enforced separately when a call is run.
std::string planModeSection() {
  return "\n\n<plan_mode>\nYou are in plan mode. The user wants to agree on a plan before "
        "anything is changed. Only read-only tools are available: inspect files, search and "
        "read. You cannot write or edit files, run commands, create documents, move items to the "
        "trash or change anything in connected services, and you must not claim that you changed "
        "anything. When the request is ambiguous or important information is missing, ask a few "
        "short clarifying questions and end your turn without a plan. When enough is known, call "
        "propose_plan exactly once with the goal, concrete ordered steps, verifiable success "
        "criteria and risks. The user then reviews the plan and decides how to continue.\n"
        "</plan_mode>";
}

}  // namespace

// Compares the whole code, so "de" stays "de", while "es" and also "nl-NL" fall back to "en". The
// returned view points at a string literal and therefore stays valid after the argument is gone.
std::string_view DesktopPrompt::catalogLanguage(std::string_view language) {
  for (std::string_view code : {"nl", "en", "de", "fr"}) {
    if (language == code) return code;
  }
  return "en";
}

std::string DesktopPrompt::isoDate(Clock::time_point now) {
  // floor rounds towards the past, so a moment before 1970 also lands on the day it belongs to; a
  // plain cast would round such a moment up to the next day.
  const auto days = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day ymd{days};
  char buffer[16];
  // Month and day are padded to two digits, so 5 March 2026 becomes 2026-03-05.
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buffer;
}

// Replaces the "<" of anything that looks like one of the section tags by a similar-looking
// quotation mark and copies all other text unchanged. "</ Plan_Mode>" becomes "‹/ Plan_Mode>",
// while "a < b" stays as it is. The text remains readable to the model but no longer forms a tag.
std::string DesktopPrompt::neutralizedTags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      // Looks ahead past blanks, one optional slash and blanks again, so that loosely written
      // opening and closing tags are recognised too. Only j moves; i stays on the "<", and the
      // skipped characters are copied by later rounds of the loop.
      std::size_t j = i + 1;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      if (j < text.size() && text[j] == '/') ++j;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      // The longest tag name has 21 characters, so 32 bytes are enough to compare with and keep
      // the cost per "<" small. When "<" ends the text, j equals the size and substr gives an
      // empty piece, which matches no tag. Lower-casing makes the comparison ignore case.
      const std::string rest = detail::lowercased(text.substr(j, 32));
      bool tag = false;
      // A prefix is enough for a match, because attributes or ">" may follow the name. It also
      // means that longer words starting with a tag name are neutralised. A new section in the
      // prompt needs its tag in kSectionTags to be covered here.
      for (std::string_view name : kSectionTags) tag = tag || rest.starts_with(name);
      if (tag) {
        out += "\u2039";
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Puts the custom text first, followed by the tool guidelines, the formula rules and today's date.
// The headings are fixed English, while the texts below them follow the catalog language.
std::string DesktopPrompt::withGuidelines(std::string_view customText, std::string_view language,
                                          Clock::time_point now, std::string_view timeZone,
                                          const RuntimeCatalog& catalog) {
  const std::string_view code = catalogLanguage(language);
  std::string out(customText);
  out += "\n\n=== TOOL USAGE GUIDELINES ===";
  out += catalog.text("TOOL_USAGE_INSTRUCTION", code);
  out += "\n\n=== MATH/PHYSICS FORMATTING ===";
  out += catalog.text("LATEX_INSTRUCTION", code);

  // Both stay empty if the calendar cannot be created; the date text is then filled with blanks in
  // those places and the prompt is still returned.
  std::string day;
  std::string year;
  {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar adopts the zone, hence release(). The day and year are read in the user's zone,
    // so shortly after midnight there they already belong to the new day.
    icu::GregorianCalendar calendar(zoneFor(timeZone).release(), icu::Locale::getRoot(), status);
    if (U_SUCCESS(status)) {
      calendar.setTime(udate(now), status);
      // to_string gives plain digits without padding or grouping: the fifth becomes "5", and the
      // year 2026 becomes "2026" whatever the language.
      day = std::to_string(calendar.get(UCAL_DATE, status));
      year = std::to_string(calendar.get(UCAL_EXTENDED_YEAR, status));
    }
  }
  // The weekday and month names use the caller's language as given, not the reduced code. With
  // "es" the sentence itself comes from the English catalog text while ICU is asked for Spanish
  // names.
  out += catalog.text("TODAY_DATE", code,
                      {{"date", isoDate(now)},
                       {"dayName", formatted("EEEE", language, now, timeZone)},
                       {"day", day},
                       {"month", formatted("MMMM", language, now, timeZone)},
                       {"year", year}});
  return out;
}

// Returns nothing for an empty list, so callers can append the result without a check. File names
// are chosen outside the program and may contain tag-like text, which is why each one is
// neutralised before joining.
std::string DesktopPrompt::attachedFiles(const std::vector<std::string>& fileNames) {
  if (fileNames.empty()) return {};
  std::vector<std::string> names;
  for (const auto& name : fileNames) names.push_back(neutralizedTags(name));
  return "\n\n=== ATTACHED FILES ===\nThe user has attached the following files: " +
         detail::joined(names, ", ") +
         ".\nTo retrieve the contents of these files, you MUST use the 'search_documents' tool. "
         "Do not use code execution or code interpreter tools to read or extract text from these "
         "files; 'search_documents' is the only reliable way to reach their content. Use code "
         "execution only for computation, data analysis or running code, never merely to read "
         "document contents.";
}

// Describes the file tools in one of two ways. Without a workspace it returns early with a section
// about virtual files; otherwise it builds one long section in pieces, where the input's flags add
// or swap sentences. Both ways open and close the same tag, so a new early return has to close it
// as well.
std::string DesktopPrompt::filesystem(const DesktopPromptInput& input,
                                      const RuntimeCatalog& catalog) {
  if (!input.workspacePath) {
    return "\n\n<desktop_filesystem>\nNo local folder has been approved for this chat. The "
           "built-in filesystem tools use temporary virtual files that are kept in the chat's "
           "state; they do not read or write files on the user's computer. Answer ordinary "
           "questions normally. For tasks that need local files, commands or document rendering, "
           "ask the user to select an approved workspace first. Never claim to have saved a "
           "virtual file on the user's computer.\n</desktop_filesystem>";
  }
  std::string out =
      "\n\n<desktop_filesystem>\nThe built-in filesystem tools operate in one approved local "
      "workspace. Treat / as the workspace root. The host path is ";
  // Neutralising must come before encoding. The encoder turns "</plan_mode>" into "<\/plan_mode>",
  // and the tag search, which skips only blanks and a plain slash after "<", would no longer
  // recognise it.
  out += jsonEncodedPath(neutralizedTags(*input.workspacePath));
  out +=
      ", but never pass that host path to filesystem tools. Use virtual paths such as "
      "\"/invoice.pdf\" or \"/archive/2026\". Use move_files to move individual files within the "
      "active workspace; it shows the exact source and target paths and waits for explicit user "
      "confirmation. Never use shell commands to bypass that confirmation. Destination folders "
      "must already exist; directories and other project mounts cannot be moved with this tool. "
      "Use trash_file when the user asks to delete a local file or folder; it uses the operating "
      "system's recycle bin. Read an existing file before changing it and prefer edit_file for "
      "targeted changes. read_file extracts text and tables locally from DOCX, XLS/XLSX, PPTX, "
      "ODT/ODP/ODS, RTF and PDF. Text in scanned pages";
  // Completes a sentence that spans three pieces: with a local model it reads "Text in scanned
  // pages, images and pictures in documents", otherwise "Text in scanned pages and pictures in
  // documents". Changing one piece means rereading the others.
  if (input.localModel) out += ", images";
  out +=
      " and pictures in documents are read on this computer with OCR (text recognition), which "
      "can take a while. Follow the pagination instructions of read_file and report extraction "
      "warnings, including uncertain OCR; charts and photos are not fully read. Do not use "
      "edit_file or write_file to modify Office or PDF source files: text extraction is only for "
      "reading. write_file only creates text files and cannot create valid Office documents such "
      "as .docx, .xlsx or .pdf. ";
  out += catalog.prompt("OFFICE_TOOLS_PROMPT");
  out +=
      "edit_local_document without a new path updates the document itself (the previous version "
      "goes to the trash); specify expected match counts. To put an attached, generated or found "
      "image into a document or a web page, first save it with save_image_to_workspace (an "
      "attached image by its name after \"Attached image:\", a generated one by its file id, a "
      "found one by its source URL) and then use the path it reports. Editing an existing PDF is "
      "not supported. ";
  if (input.officePython) {
    // A local model gets the shorter version of these instructions.
    out += catalog.prompt(input.localModel ? "OFFICE_PYTHON_PROMPT_SHORT" : "OFFICE_PYTHON_PROMPT");
  }
  out +=
      "These tools check document structure. To see pages or slides as a reader does, use "
      "render_local_document; it also leaves a PDF in /.render/ and says which renderer it used. "
      "Claim a visual review only after it showed the pages or their text. Never run soffice or "
      "libreoffice yourself. ";
  // The command, server and browser tools are explained only when commands are enabled, so the
  // model is not told about steps it cannot take.
  if (input.commandsEnabled) {
    out +=
        "Use run_local_command for local commands and tests; depending on the user's folder "
        "settings a command needs approval, matches a saved rule, or runs automatically in a "
        "sandbox. Do not retry a rejected or cancelled command without a new request from the "
        "user. For a small web project, start its development server with start_local_server (it "
        "keeps running), show it with open_in_browser and read build errors with "
        "check_local_server. A plain HTML/CSS/JS page (index.html, no build step) needs no "
        "Node.js: serve its folder with serve_folder and show it with open_in_browser. "
        "open_in_browser reports the page's uncaught exceptions and console errors: fix every "
        "reported error and open the page again before saying it works. A page that loads "
        "without errors can still fail on the first click, so after open_in_browser exercise the "
        "main interactions the user asked for (buttons, forms, game keys) with use_browser_page, "
        "fix the errors it reports, open the page again and repeat before saying it works. To "
        "see the page the user has open in the browser panel, and its console errors, use "
        "view_browser_page. ";
  } else {
    // The sentence is left without its full stop so that the exception for run_office_python can
    // still be attached; the stop follows after that check.
    out += "Local commands are disabled by the administrator; do not offer to run commands";
    if (input.officePython) out += " (run_office_python stays available)";
    out += ". ";
  }
  out +=
      "For version history use the built-in git tools (git_status, git_commit and the others), "
      "never git in run_local_command: save a version with git_commit after a working change, "
      "and explain versions to the user in plain words (a \"saved version\", \"put online\"). ";
  // The two texts exclude each other: offline the model is told that remote git actions do not
  // exist, so it does not offer to publish a project.
  out += input.offline
             ? "Offline, versions stay on this computer: there is no clone, pull, push or GitHub. "
             : "git_push and github_create_repository put a project on GitHub. ";
  out += "Read important outputs back before claiming completion.\n</desktop_filesystem>";
  return out;
}

// Collects the section line by line and joins it at the end. The caller must already know that
// there is a workspace, since its path is named here as the root of the virtual paths.
std::string DesktopPrompt::projectSection(const PromptProject& project,
                                          std::string_view workspacePath,
                                          const std::map<std::string, std::filesystem::path>& mounts) {
  std::vector<std::string> lines;
  lines.emplace_back("<desktop_project>");
  lines.push_back("This chat belongs to the local project \"" + neutralizedTags(project.name) +
                  "\".");
  lines.push_back("Primary folder (virtual path /): \"" + neutralizedTags(workspacePath) + "\".");
  // The list of other folders and the remark about the primary folder belong together; a project
  // without extra folders gets neither.
  if (!mounts.empty()) {
    lines.emplace_back(
        "Other project folders are available to the built-in file tools (ls, read_file, "
        "write_file, edit_file, glob, grep) at these virtual paths:");
    // std::map orders by bytes, which for UTF-8 is the order of scalar values.
    for (const auto& [name, folder] : mounts) {
      lines.push_back("- /project-folders/" + neutralizedTags(name) + "/ = \"" +
                      neutralizedTags(folder.string()) + "\"");
    }
    lines.emplace_back("Document creation, trash and local commands only work in the primary folder.");
  }
  // Trimming serves only this test: instructions of nothing but white space leave the block out,
  // while other instructions are inserted with their own spacing.
  if (!detail::trimWhitespaceAndNewlines(project.instructions).empty()) {
    lines.emplace_back(
        "Project instructions from the user (follow them for every task in this project):");
    lines.emplace_back("<project_instructions>");
    // Without neutralising, a "</project_instructions>" inside the user's text would end the block
    // early, and what follows would read as part of the surrounding prompt.
    lines.push_back(neutralizedTags(project.instructions));
    lines.emplace_back("</project_instructions>");
  }
  lines.emplace_back("</desktop_project>");
  return "\n\n" + detail::joined(lines, "\n");
}

// Builds the full prompt in a fixed order: general guidelines, attached files, file tools and
// progress notes first, then the sections that depend on the chat. Each optional section brings
// its own blank line, so leaving one out leaves no gap.
std::string DesktopPrompt::system(const DesktopPromptInput& input, std::string_view timeZone,
                                  const RuntimeCatalog& catalog) {
  const std::string_view code = catalogLanguage(input.language);
  std::string out = withGuidelines(customText(input), input.language, input.now, timeZone, catalog);
  out += attachedFiles(input.fileNames);
  out += filesystem(input, catalog);
  out +=
      "\n\n<progress_updates>\nThe user watches the chat while you work and does not read code. "
      "Before each group of tool calls, write one short sentence in the user's language about "
      "what you do now and why, for example \"Ik bekijk eerst het sjabloon om de huisstijl te "
      "volgen.\" That sentence stays in the chat as a progress note. Never paste code, commands "
      "or file contents into these notes. End with a short summary for the user of what was made "
      "or changed, with each file as a Markdown link to its workspace path (for example "
      "\"[Presentatie.pptx](/Presentatie.pptx)\"), and anything the user should check or decide. "
      "Do not repeat the progress notes in the summary.\n</progress_updates>";
  // Both values are needed, because the section describes the project relative to the workspace
  // path and both optionals are dereferenced here.
  if (input.project && input.workspacePath) {
    out += projectSection(*input.project, *input.workspacePath, input.projectMounts);
  }
  // The goal is neutralised before the block is built around it. Doing it afterwards would also
  // change the section tags that belong to the prompt itself.
  if (input.goal) out += goalPromptBlock(neutralizedGoal(*input.goal));
  if (input.planMode) out += planModeSection();
  if (input.offline) {
    out += "\n\n<offline_mode>\n" + catalog.text("OFFLINE_MODE_PROMPT", code) + "\n</offline_mode>";
  }
  // Checks for a value and for content, so that an empty string does not add a stray blank line.
  // The local documents prompt below follows the same rule.
  if (input.offlineAttachmentsPrompt && !input.offlineAttachmentsPrompt->empty()) {
    out += "\n\n" + *input.offlineAttachmentsPrompt;
  }
  if (input.localDocumentsPrompt && !input.localDocumentsPrompt->empty()) {
    out += "\n\n" + *input.localDocumentsPrompt;
  }
  if (input.dynamicTools) {
    out +=
        "\n\n<dynamic_desktop_tools>\nInstalled desktop integrations are selected dynamically for "
        "each model call. When an integration you need is not immediately visible, call "
        "search_installed_tools before saying that it is unavailable.\n</dynamic_desktop_tools>";
  }
  return out;
}

// Builds a much shorter prompt, with its own brief tool rules in place of the guidelines, file
// tool section and progress notes of the full one. The sections for files, project, goal and plan
// mode come from the same helpers, so a change there reaches both prompts.
std::string DesktopPrompt::compact(const DesktopPromptInput& input, std::string_view /*timeZone*/,
                                   const RuntimeCatalog& catalog) {
  const std::string_view code = catalogLanguage(input.language);
  std::vector<std::string> parts;
  parts.push_back(customText(input));
  std::vector<std::string> lines;
  lines.emplace_back(
      "You are the Velmora assistant in the desktop app. Answer in the language of the user, "
      "briefly and correctly.");
  // Exactly one of the two texts is used, so the model knows from the start whether it can reach
  // files on the computer at all.
  lines.emplace_back(
      input.workspacePath
          ? "You work in one approved folder on this computer. Use paths that start with /, such "
            "as /cijfers.xlsx. Read a file first (read_file) to see its contents and column "
            "names; only say a file exists after a tool created it."
          : "No folder is approved for this chat: you cannot read or save files on this "
            "computer. For file tasks, ask the user to choose a work folder first.");
  lines.emplace_back(
      "Tools: call them with valid JSON arguments, shaped like the example in their description. "
      "When a tool returns an error, change the arguments exactly as the error says; never send "
      "the same failing call again.");
  lines.emplace_back(
      "Numbers from a spreadsheet (averages, totals, counts, pupils with grades below 5.5) only "
      "with query_spreadsheet; copy its numbers. A new Excel file: create_local_spreadsheet (a "
      "chart through its charts); Word, PowerPoint or PDF: create_local_document from Markdown.");
  lines.emplace_back(input.commandsEnabled
                         ? "run_local_command runs a command in the folder; a rejected command is "
                           "not retried."
                         : "Local commands are switched off by the administrator.");
  lines.emplace_back(
      "Talk to the user in plain words: never name tools or show tool calls. Do every step the "
      "user asks for, making the requested files included, before the final message. Before tool "
      "calls, write one short sentence for the user about what you do. In the final message, "
      "answer every question with the numbers and names the tools gave and link each file you "
      "made (for example \"[analyse.xlsx](/analyse.xlsx)\"). Write math as \"$...$\".");
  // The fixed rules are joined with single line breaks and count as one part; the blank lines come
  // only between parts.
  parts.push_back(detail::joined(lines, "\n"));
  parts.push_back("Today: " + isoDate(input.now) + ".");
  // The helper's leading blank line is trimmed because the final join adds the separator. Without
  // files this becomes an empty part, which is filtered out below.
  parts.emplace_back(detail::trimWhitespaceAndNewlines(attachedFiles(input.fileNames)));
  if (input.project && input.workspacePath) {
    parts.emplace_back(detail::trimWhitespaceAndNewlines(
        projectSection(*input.project, *input.workspacePath, input.projectMounts)));
  }
  if (input.goal) {
    parts.emplace_back(
        detail::trimWhitespaceAndNewlines(goalPromptBlock(neutralizedGoal(*input.goal))));
  }
  if (input.planMode) parts.emplace_back(detail::trimWhitespaceAndNewlines(planModeSection()));
  // The catalog text goes in without the offline tags that the full prompt puts around it.
  if (input.offline) parts.push_back(catalog.text("OFFLINE_MODE_PROMPT", code));
  // A missing prompt is added as an empty string and removed by the filter below, so it needs no
  // condition here.
  parts.push_back(input.offlineAttachmentsPrompt.value_or(""));
  parts.push_back(input.localDocumentsPrompt.value_or(""));

  // Empty parts would produce runs of blank lines in the join: "", "A", "", "B" has to become "A",
  // one blank line, "B". The strings are moved, so parts must not be read after this loop.
  std::vector<std::string> kept;
  for (auto& p : parts) {
    if (!p.empty()) kept.push_back(std::move(p));
  }
  return detail::joined(kept, "\n\n");
}

}  // namespace corvane::agent::runner
