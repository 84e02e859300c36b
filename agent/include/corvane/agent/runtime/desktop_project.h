#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corvane/core/error.h"
#include "corvane/core/json_value.h"

namespace corvane::agent {

// A local project of one account: one to twenty approved folders with one
// primary folder, instructions for the model, and the chats that belong to it.
struct DesktopProject {
  std::string id{};
  std::string name{};
  std::vector<std::string> folders{};  // primary folder first, no duplicates
  std::string primaryFolder{};
  std::string instructions{};
  std::int64_t createdAt = 0;  // ms since 1970
  std::int64_t updatedAt = 0;  // ms since 1970
  std::vector<std::string> chatIds{};  // most recently linked first, at most 2000

  core::JSONValue toJSON() const;
  // Every key required; throws DecodeError.
  static DesktopProject fromJSON(const core::JSONValue& value);

  friend bool operator==(const DesktopProject&, const DesktopProject&) = default;
  std::size_t hash() const noexcept;
};

// A refused folder or project operation. The message is a fixed Dutch
// sentence meant for the user as it is.
class ProjectError : public Error {
 public:
  explicit ProjectError(const std::string& message) : Error(message) {}
  std::string message() const { return what(); }

  static constexpr const char* kFolderMissing = "De map bestaat niet.";
  static constexpr const char* kWholeDisk = "Kies een map, niet de hele schijf.";
  static constexpr const char* kNotApproved = "De map is niet goedgekeurd.";
  static constexpr const char* kBadName = "Geef het project een naam van 1 tot 120 tekens.";
  static constexpr const char* kInstructionsTooLong =
      "De instructies zijn te lang (maximaal 20.000 tekens).";
  static constexpr const char* kFolderCount = "Kies 1 tot 20 mappen.";
  static constexpr const char* kNested = "Een projectmap mag niet in een andere projectmap liggen.";
  static constexpr const char* kPrimaryNotAFolder = "De hoofdmap moet een van de projectmappen zijn.";
  static constexpr const char* kInvalidProject = "Ongeldig project.";
  static constexpr const char* kProjectGone = "Het project bestaat niet meer.";
  // "De map " + folder + " is niet goedgekeurd."
  static std::string folderNotApproved(const std::string& folder) {
    return "De map " + folder + " is niet goedgekeurd.";
  }
};

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::DesktopProject> {
  std::size_t operator()(const corvane::agent::DesktopProject& p) const noexcept { return p.hash(); }
};
