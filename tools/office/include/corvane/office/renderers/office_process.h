#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace corvane::office::OfficeProcess {

// The office suite program on PATH ("soffice", then "libreoffice" per
// folder), or nothing.
std::optional<std::string> locateSoffice(const std::optional<std::string>& path);

// A new "velmora-office-<UUID>" folder in the temporary folder, canonical.
std::filesystem::path makeWorkFolder();
// realpath, or the path unchanged when that fails.
std::string canonicalPath(const std::string& path);

// What a finished conversion means: nothing for success, else the message
// of the ToolsOfficeError the conversion throws.
std::optional<std::string> conversionFailure(int status, bool timedOut, const std::string& output, bool pdfExists);

// Converts `input` (inside `outputFolder`) to outputFolder/<stem>.pdf with
// the headless office suite: a fresh profile and temporary folder per run
// (the profile set so that a document never reads in what it links to: a
// picture or object named by a file address is not drawn),
// only TMPDIR/TMP/TEMP, PATH, HOME and LANG passed on, inside the command
// sandbox (no network, only the output and work folders writable). The whole
// process tree is killed after `timeout` or on a stop request. Without a
// working sandbox the suite is not run at all: ToolsOfficeError("LibreOffice
// kan hier niet zonder afscherming draaien.").
std::filesystem::path convertToPDF(const std::string& soffice, const std::filesystem::path& input,
                                   const std::filesystem::path& outputFolder, std::stop_token stop = {},
                                   std::chrono::milliseconds timeout = std::chrono::seconds(120));

// The workbook with a landscape, fit-to-width page setup on every worksheet
// that has none, so the suite's PDF shows whole rows per page. Bytes that
// are no package come back unchanged; never fails.
std::string prepareWorkbookForPDF(std::string_view workbook);

// Whether the command sandbox works on this computer (probed once).
bool sandboxAvailable();

}  // namespace corvane::office::OfficeProcess
