/*
 * Turns an Office document into a PDF by running LibreOffice headless in the command sandbox. A
 * conversion makes a private work folder, writes a fresh profile into it, starts the suite and
 * then judges the exit status, the printed output and the presence of the PDF together. The
 * profile has to be complete before the launch, and the work folder goes away when the conversion
 * returns or throws. Finding the program and adjusting a workbook's page setup are separate steps
 * that the conversion does not perform itself. The sandbox check is the one result kept between
 * calls.
 */
#include "corvane/office/renderers/office_process.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <unistd.h>
#include <vector>

#include <re2/re2.h>

#include "corvane/commands/child_process.h"
#include "corvane/commands/command_sandbox.h"
#include "corvane/core/uuid.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/tools_office_error.h"
#include "renderers/package_patterns.h"

namespace corvane::office::OfficeProcess {
namespace {

const char* const kDamaged =
    "LibreOffice kan dit bestand niet openen: het is beschadigd of geen geldig Office-bestand. Dat gebeurt vaak als "
    "een script de XML in het bestand herschreef. Repareer het niet: maak het opnieuw vanuit de bron of het sjabloon.";

// The regular-file test matters because a directory can also pass the X_OK check.
bool executableFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string fileURL(const std::filesystem::path& path) {
  // Percent-encode everything outside the unreserved set and "/".
  std::string out = "file://";
  for (const unsigned char c : path.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      static const char* hex = "0123456789ABCDEF";
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Removes the work folder when the conversion ends, however it ends.
struct WorkFolder {
  // Owned by this struct: a copy would delete the folder when it is destroyed, while the
  // conversion may still be using it.
  std::filesystem::path path;
  ~WorkFolder() {
    // The error_code form keeps a failed removal from throwing out of the destructor, which would
    // end the program during unwinding.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// The fresh profile's settings: a document never reads in what it links to
// (a picture, an object or a frame named by a file address), so a file it
// names from elsewhere on this computer cannot reach the pages; what the
// document holds itself is drawn as before.
constexpr std::string_view kProfileSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop oor:name=\"BlockUntrustedRefererLinks\" "
    "oor:op=\"fuse\"><value>true</value></prop></item>\n"
    "</oor:items>\n";

void writeProfileSettings(const std::filesystem::path& profile) {
  std::filesystem::create_directories(profile / "user");
  std::ofstream out(profile / "user" / "registrymodifications.xcu", std::ios::binary | std::ios::trunc);
  out.write(kProfileSettings.data(), static_cast<std::streamsize>(kProfileSettings.size()));
  // Closing flushes the data, so the test after it also catches a write that fails late. The
  // conversion then stops instead of starting with incomplete settings.
  out.close();
  if (!out) throw ToolsOfficeError("LibreOffice kan hier niet veilig worden voorbereid.");
}

}  // namespace

// The first match in PATH order wins, and within one folder soffice is preferred to libreoffice.
// Empty pieces, as in "/opt/a::/usr/bin", are skipped and not read as the current folder.
std::optional<std::string> locateSoffice(const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  std::stringstream pieces(*path);
  for (std::string piece; std::getline(pieces, piece, ':');) {
    if (piece.empty()) continue;
    for (const char* name : {"/soffice", "/libreoffice"})
      if (executableFile(piece + name)) return piece + name;
  }
  return std::nullopt;
}

// A path that cannot be resolved, for instance because it does not exist, comes back unchanged and
// without an error.
std::string canonicalPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved)) return resolved;
  return path;
}

std::filesystem::path makeWorkFolder() {
  std::string uuid = core::randomUuid();
  for (auto& c : uuid) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // It stays in the temporary folder: the suite runs in the command
  // sandbox, which hides the application's cache folder and so could not
  // reach it there. Made here, 0700 (another user of the computer can
  // neither read the copy of the document nor have made the folder first).
  const auto base = std::filesystem::temp_directory_path();
  std::filesystem::create_directories(base);
  const auto folder = base / ("velmora-office-" + uuid);
  if (::mkdir(folder.c_str(), 0700) != 0) {
    throw std::filesystem::filesystem_error("cannot create the office work folder", folder,
                                            std::error_code(errno, std::generic_category()));
  }
  // Resolved after mkdir, since realpath needs an existing path. The sandbox and the
  // temporary-folder variables thus get the same real path even if the temporary folder is reached
  // through a symbolic link.
  return canonicalPath(folder.string());
}

// Returns nullopt for success, which takes a zero status, no timeout and an existing PDF. A zero
// status without a PDF is reported as a damaged file, because the suite can exit normally after
// failing to load a document.
std::optional<std::string> conversionFailure(int status, bool timedOut, const std::string& output, bool pdfExists) {
  if (status == 0 && !timedOut) {
    if (pdfExists) return std::nullopt;
    return std::string(kDamaged);
  }
  std::string cleaned;
  std::stringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line.starts_with("Fontconfig warning")) continue;
    if (!cleaned.empty()) cleaned += '\n';
    cleaned += line;
  }
  // Tested before the timeout and general messages, so this explanation wins whatever the exit
  // status was.
  if (lower(cleaned).find("could not be loaded") != std::string::npos) return std::string(kDamaged);
  if (cleaned.empty())
    return std::string(timedOut ? "LibreOffice reageerde niet binnen 120 seconden."
                                : "LibreOffice kon het document niet omzetten.");
  // The first 500 characters, not bytes: never cut a character in two.
  std::size_t end = 0;
  // Each round takes one lead byte and then its UTF-8 continuation bytes (10xxxxxx). 500 two-byte
  // characters therefore keep 1000 bytes.
  for (int count = 0; end < cleaned.size() && count < 500; ++count) {
    ++end;
    while (end < cleaned.size() && (static_cast<unsigned char>(cleaned[end]) & 0xC0) == 0x80) ++end;
  }
  return cleaned.substr(0, end);
}

// Makes sheets without a page setup of their own print in landscape, one page wide. Bytes that
// cannot be read as a package are returned unchanged, which leaves the error to the conversion.
std::string prepareWorkbookForPDF(std::string_view workbook) {
  ZipPackage package;
  try {
    package = ZipPackage::read(workbook, ZipPackage::kMaxEntries, ZipPackage::kMaxTotalUncompressed);
  } catch (...) {
    return std::string(workbook);
  }
  static const RE2::Options& options = renderers::packagePatternOptions();
  static const RE2 sheetName(R"(xl/worksheets/sheet\d+\.xml)", options);
  static const RE2 existing(R"(<pageSetup\b)", options);
  // Elements that come after pageSetup in the worksheet schema's fixed order. The new element goes
  // before the earliest one found, since a wrong order makes the sheet invalid.
  static const char* const following[] = {
      "headerFooter", "rowBreaks",      "colBreaks", "customProperties", "cellWatches", "ignoredErrors",
      "smartTags",    "drawing",        "legacyDrawing", "legacyDrawingHF", "drawingHF", "picture",
      "oleObjects",   "controls",       "webPublishItems", "tableParts", "extLst"};
  static const std::vector<std::unique_ptr<RE2>> followingPatterns = [] {
    std::vector<std::unique_ptr<RE2>> patterns;
    // The prefix group also accepts names such as x:drawing, and the final character class keeps
    // "drawing" from matching drawingHF.
    for (const char* name : following)
      patterns.push_back(std::make_unique<RE2>(std::string(R"(<(\w+:)?)") + name + R"([\s>/])", options));
    return patterns;
  }();
  static const RE2 closedProperties(R"(<sheetPr\b[^>]*/>)", options);
  static const RE2 openProperties(R"(<sheetPr\b)", options);
  static const RE2 fitProperties(R"(<pageSetUpPr\b)", options);
  static const RE2 rootStart(R"(<worksheet\b[^>]*>)", options);
  // The first match of a pattern in the text: where it begins and its text.
  const auto firstMatch = [](const std::string& text, const RE2& pattern) -> std::optional<std::string_view> {
    // The result is a view into the text itself, so callers can subtract data() to get an offset.
    // A change to the text invalidates it, so each offset is taken before the edit that uses it.
    re2::StringPiece match;
    if (!pattern.Match(text, 0, text.size(), RE2::UNANCHORED, &match, 1)) return std::nullopt;
    return std::string_view(match.data(), match.size());
  };
  const std::vector<std::string> names = package.names();
  for (const auto& name : names) {
    if (!RE2::FullMatch(name, sheetName) || !package.contains(name)) continue;
    std::string text = package.text(name).value_or("");
    if (RE2::PartialMatch(text, existing)) continue;
    std::size_t insertAt = std::string::npos;
    for (const auto& pattern : followingPatterns) {
      if (const auto match = firstMatch(text, *pattern))
        insertAt = std::min(insertAt, static_cast<std::size_t>(match->data() - text.data()));
    }
    // With none of those elements present, the last closing tag is taken as the end of the root,
    // and the new element goes just before it.
    if (insertAt == std::string::npos) insertAt = text.rfind("</");
    if (insertAt == std::string::npos) continue;
    // A fitToHeight of 0 leaves the number of pages downwards free. The fit values take effect
    // only with fitToPage set in sheetPr, which the branches below arrange.
    text.insert(insertAt, R"(<pageSetup orientation="landscape" fitToWidth="1" fitToHeight="0"/>)");
    if (const auto closed = firstMatch(text, closedProperties)) {
      const std::size_t at = static_cast<std::size_t>(closed->data() - text.data());
      const std::string whole(*closed);
      // The 8 is the length of the opening "<sheetPr" and the 10 adds the two characters that
      // close the tag. With codeName="A" the tag has 23 characters, so the 13 from position 8 are
      // kept as its attributes.
      text.replace(at, whole.size(),
                   "<sheetPr" + whole.substr(8, whole.size() - 10) + R"(><pageSetUpPr fitToPage="1"/></sheetPr>)");
    } else if (RE2::PartialMatch(text, openProperties)) {
      if (!RE2::PartialMatch(text, fitProperties)) {
        const std::string closing = "</sheetPr>";
        const std::string replacement = R"(<pageSetUpPr fitToPage="1"/></sheetPr>)";
        // The search resumes after the whole replacement, because that text ends in the same
        // closing tag and would otherwise be found again without end.
        for (std::size_t at = text.find(closing); at != std::string::npos; at = text.find(closing, at + replacement.size()))
          text.replace(at, closing.size(), replacement);
      }
    } else if (const auto root = firstMatch(text, rootStart)) {
      // sheetPr has to be the first child of the worksheet, hence the position right after the
      // root's start tag.
      text.insert(static_cast<std::size_t>(root->data() - text.data()) + root->size(),
                  R"(<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr>)");
    }
    package.setEntry(name, std::move(text));
  }
  return package.write();
}

bool sandboxAvailable() {
  // Probed once per process: later changes to PATH or XDG_RUNTIME_DIR do not alter the answer.
  static const bool available = [] {
    commands::Environment environment;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) environment["XDG_RUNTIME_DIR"] = runtime;
    if (const char* path = std::getenv("PATH")) environment["PATH"] = path;
    return commands::SandboxDetector::probe(environment).available;
  }();
  return available;
}

// Returns a path inside outputFolder, so the PDF outlives the work folder. A missing sandbox, a
// stop request and a failed conversion all surface as ToolsOfficeError; there is no unsandboxed
// fallback.
std::filesystem::path convertToPDF(const std::string& soffice, const std::filesystem::path& input,
                                   const std::filesystem::path& outputFolder, std::stop_token stop,
                                   std::chrono::milliseconds timeout) {
  if (!sandboxAvailable()) throw ToolsOfficeError("LibreOffice kan hier niet zonder afscherming draaien.");
  const WorkFolder work{makeWorkFolder()};
  writeProfileSettings(work.path / "profile");
  // The suite expects its profile location as a URL, not as a plain path. A profile per call also
  // keeps simultaneous conversions from contending for one profile's lock.
  const std::vector<std::string> arguments = {"-env:UserInstallation=" + fileURL(work.path / "profile"),
                                              "--headless",
                                              "--norestore",
                                              "--nologo",
                                              "--nolockcheck",
                                              "--convert-to",
                                              "pdf",
                                              "--outdir",
                                              outputFolder.string(),
                                              input.string()};
  // Built from nothing instead of inherited: just PATH, HOME and LANG are added, and only when
  // set. Scratch files land in the work folder and disappear with it.
  std::map<std::string, std::string> environment = {
      {"TMPDIR", work.path.string()}, {"TMP", work.path.string()}, {"TEMP", work.path.string()}};
  for (const char* name : {"PATH", "HOME", "LANG"})
    if (const char* value = std::getenv(name)) environment[name] = value;

  commands::CommandSandbox::Options options;
  options.workspace = canonicalPath(outputFolder.string());
  options.tempDir = work.path.string();
  options.network = false;
  // The suite starts only its own programs: a document's macro or link
  // cannot start anything else.
  options.office = true;
  std::vector<std::string> argv{soffice};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  options.argv = argv;
  const std::string home = environment.count("HOME") ? environment["HOME"] : std::string();
  commands::Environment own;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) own["XDG_RUNTIME_DIR"] = runtime;
  const auto hidden = commands::CommandSandbox::hiddenPaths(options.workspace, {}, home, own);
  const auto launch = commands::CommandSandbox::launch(options, hidden);

  const auto result = commands::ChildProcess::run(launch.executable, launch.arguments, environment,
                                                  outputFolder.string(), timeout, stop, launch.descriptors);
  // The suite names its output after the input's stem: "report.v2.xlsx" gives "report.v2.pdf".
  const auto pdf = outputFolder / (input.stem().string() + ".pdf");
  std::error_code ec;
  const bool exists = std::filesystem::exists(pdf, ec);
  // A process ended by a signal may carry exit code 0; 9 replaces it so that conversionFailure
  // cannot mistake it for success.
  const int status = result.signaled ? (result.exitCode == 0 ? 9 : result.exitCode) : result.exitCode;
  // Checked before the failure test, so a cancelled run is reported as stopped and not as a broken
  // document, even if a PDF was already written.
  if (stop.stop_requested()) throw ToolsOfficeError("LibreOffice is gestopt.");
  if (auto failure = conversionFailure(status, result.timedOut, result.stdoutText + result.stderrText, exists))
    throw ToolsOfficeError(*failure);
  return pdf;
}

}  // namespace corvane::office::OfficeProcess
