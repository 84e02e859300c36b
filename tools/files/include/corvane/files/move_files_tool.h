#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/agent/model/command_status.h"
#include "corvane/agent/model/desktop_command.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/tool_definition.h"
#include "corvane/agent/model/tool_output.h"
#include "corvane/agent/environment/workspace.h"
#include "corvane/core/json_value.h"

namespace corvane::core {
class Clock;
class UuidSource;
}  // namespace corvane::core

// `move_files`: moves up to 50 regular files inside the work folder after
// the user approved exactly this proposal on a command card. The whole
// proposal is checked first; each move is a hard link to the new name and
// the removal of the old one once both names are seen to be the same
// unchanged file, so nothing is overwritten, copied or moved across file
// systems. Moves are not journaled.
namespace corvane::files::MoveFilesTool {

inline constexpr std::size_t kMaxMoves = 50;
inline constexpr std::size_t kMinPathCharacters = 2;
inline constexpr std::size_t kMaxPathCharacters = 2000;
inline constexpr std::size_t kMaxPurposeCharacters = 200;
inline constexpr std::int64_t kCardTimeoutSeconds = 300;
inline constexpr std::chrono::seconds kApprovalTimeout{600};

// One requested move, as the model wrote it.
struct Move {
  std::string source;
  std::string target;

  core::JSONValue toJSON() const;
  friend bool operator==(const Move&, const Move&) = default;
};

// What the preflight saw of one move.
struct Snapshot {
  Move move;
  std::string sourcePath;  // on the canonical root
  std::string targetPath;
  struct ::stat source {};        // lstat
  struct ::stat sourceParent {};  // stat
  struct ::stat targetParent {};  // stat
};

struct Plan {
  std::string root;  // canonical
  struct ::stat rootInfo {};
  std::vector<Snapshot> files;
};

struct Result {
  enum class Status { moved, failed, sourceRetained, cancelled };
  std::string source;
  std::string target;
  Status status = Status::failed;
  std::optional<std::string> error;

  friend bool operator==(const Result&, const Result&) = default;
};

// "moved", "failed", "source_retained", "cancelled".
std::string_view rawText(Result::Status status) noexcept;

enum class ApprovalOutcome { approved, denied, timedOut, cancelled };

// Where time, card ids and the approval time limit come from; tests install
// a manual clock and a sequence of ids.
struct Environment {
  core::Clock* clock = nullptr;     // null: the system clock
  core::UuidSource* ids = nullptr;  // null: random ids
  std::chrono::nanoseconds approvalTimeout = kApprovalTimeout;
};

const agent::ToolDefinition& definition();

// The tool body. Throws agent::ToolFailure only for rejections before the
// card is shown; from the card on, every outcome is the returned text.
agent::ToolOutput run(const core::JSONValue& arguments, agent::ToolContext& context,
                      const Environment& environment = {});

std::vector<Move> parseMoves(const core::JSONValue& arguments);
// The work folder's root must still be one of the approved folders.
void ensureStillApproved(const agent::Workspace& workspace, const agent::ToolContext& context);
// Which side of a move a path is, so a refusal names the side at fault.
enum class PathRole { source, target };
// The disk path of a workspace path on the canonical root; every folder on
// the way must be a real folder.
std::string resolvePath(std::string_view path, const std::string& root, PathRole role = PathRole::target);
void ensureTargetAbsent(const std::string& path);
Plan makePlan(const std::filesystem::path& root, const std::vector<Move>& moves);
agent::DesktopCommand approvalCommand(const std::vector<Move>& moves, const std::optional<std::string>& purpose,
                                      const agent::Workspace& workspace, const agent::ToolContext& context,
                                      const Environment& environment = {});
// Shows the card once the answer's waiter exists and waits for the user's
// answer, the time limit or the run's cancellation.
ApprovalOutcome requestApproval(const agent::DesktopCommand& command, agent::ToolContext& context,
                                const Environment& environment = {});
// Runs every move of the plan (call it holding the work folder's lock);
// never throws for a single file. The results in proposal order and the
// output text (one result line per file).
std::pair<std::vector<Result>, std::string> performMoves(const Plan& plan, agent::ToolContext& context,
                                                         const agent::DesktopCommand& command);
std::string resultJSON(const Result& result);
std::string outputText(agent::CommandStatus status, const std::vector<Result>& results, std::string_view details);

}  // namespace corvane::files::MoveFilesTool
