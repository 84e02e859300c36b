#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::office {

// One office-script run as the script tool hands it to its runner.
struct OfficePythonRun {
  std::string command;                             // "velmora-python <script path>", shown to the user
  std::vector<std::string> argv;                   // interpreter, "-s", script path
  std::map<std::string, std::string> environment;  // the run's own variables
  std::string purpose;
  std::int64_t timeoutSeconds = 180;
  bool sandboxed = false;
  bool network = true;
  bool autoApproval = false;
  std::filesystem::path workspace;  // the work folder's root; the working folder

  friend bool operator==(const OfficePythonRun&, const OfficePythonRun&) = default;
};

// How a run ended.
struct OfficePythonResult {
  std::string status;  // "completed", "failed", "timeout", "denied" or "cancelled"
  std::optional<std::int64_t> exitCode;
  std::string output;  // the end of what it printed

  friend bool operator==(const OfficePythonResult&, const OfficePythonResult&) = default;
};

}  // namespace corvane::office
