#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::agent {

// The machine-wide policy an administrator may place in
// /etc/<edition folder>/policy.json. The application only reads it. A file
// that is present but unusable in any way gives the most restrictive state.
struct ManagedPolicy {
  enum class UpdateMode { notify, manual };  // "notify", "manual"

  UpdateMode updates = UpdateMode::notify;
  std::optional<int> checkpointRetentionDays{};  // 1 to 365
  std::string commands = "tenant";               // "tenant", "ask" or "disabled"
  bool invalid = false;                          // present but unusable
  bool fileExists = false;

  // Folder names of the editions under /etc.
  static constexpr std::string_view kSchoolFolder = "velmora-desktop";
  static constexpr std::string_view kCorporateFolder = "brixhold-desktop";
  static constexpr std::string_view kPublicFolder = "tarnwick-desktop";

  // Reads and validates one file; never fails (a missing file gives the
  // defaults, anything wrong the restrictive outcome).
  static ManagedPolicy load(const std::filesystem::path& path);

  // The process's policy, read on first use from the configured path and
  // then kept. Never fails.
  static const ManagedPolicy& shared();
  // Sets the path shared() reads; takes effect only before its first use.
  // The host calls it with its edition's path; tests with a file of theirs.
  static void setSharedPath(std::filesystem::path path);

  friend bool operator==(const ManagedPolicy&, const ManagedPolicy&) = default;
};

std::string_view rawText(ManagedPolicy::UpdateMode mode) noexcept;

// "/etc/" + edition folder + "/policy.json".
std::filesystem::path managedPolicyPath(std::string_view editionFolder = ManagedPolicy::kSchoolFolder);

}  // namespace corvane::agent
