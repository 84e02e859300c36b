/*
 * Moves files in three stages: makePlan checks the whole proposal and records stat snapshots,
 * requestApproval shows a card and waits for the answer, and performMoves carries out the approved
 * plan file by file. A move is a hard link under the new name followed by removal of the old name,
 * so an existing target is not overwritten. The snapshots carry the approved state across the
 * wait, and moveOne compares the disk with them before and after linking. run ties the stages
 * together and does the moves under the workspace lock. Refusals before the card is shown throw
 * ToolFailure, while later ones end up in the card and the tool's output.
 */
#include "corvane/files/move_files_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>
#include <stop_token>
#include <thread>

#include "corvane/agent/model/agent_event.h"
#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/model/command_event.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/model/tool_arguments.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/agent/environment/workspace_locks.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/clock.h"
#include "corvane/core/uuid.h"
#include "backend/open_beneath.h"
#include "corvane/files/root_policy.h"
#include "tools/grapheme_count.h"

namespace corvane::files::MoveFilesTool {

namespace {

using agent::CommandStatus;
using agent::DesktopCommand;
using agent::ToolFailure;
using core::JSONValue;

constexpr std::string_view kDescription =
    "Propose moving 1\u201350 existing regular files inside the active local workspace. Shows exact "
    "source/target paths and ALWAYS waits for explicit single-use user approval. Existing "
    "destination folders only. Never overwrites. No folders, symlinks, cross-filesystem moves or "
    "other project mounts. Preflight conflicts reject the whole proposal; runtime failures are "
    "reported per file. Use this instead of shell mv/rename.";

constexpr std::string_view kMountPrefix = "/project-folders";

namespace text {
constexpr std::string_view kNoWorkFolder = "move_files needs an approved work folder.";
constexpr std::string_view kMoveCount = "Move between 1 and 50 files per proposal.";
constexpr std::string_view kMoveShape = "Each move needs a source and a target path of 2 to 2000 characters.";
constexpr std::string_view kPurposeLength = "purpose must be at most 200 characters.";
constexpr std::string_view kNotADirectory = "The workspace is not a directory.";
constexpr std::string_view kAbsolutePath = "Use an absolute workspace path without control characters.";
constexpr std::string_view kNoMounts = "Moves are limited to the active workspace, not additional project mounts.";
constexpr std::string_view kStayInside = "The path must stay inside the active workspace.";
constexpr std::string_view kFoldersMustExist = "Destination folders must exist; symbolic links are not supported.";
constexpr std::string_view kSourceFoldersMustExist = "Source folders must exist; symbolic links are not supported: ";
constexpr std::string_view kDuplicate = "Duplicate source, target or unchanged path in move proposal.";
constexpr std::string_view kSourceMissing = "The source does not exist: ";
constexpr std::string_view kRegularFilesOnly =
    "Only regular files can be moved; folders and symbolic links are not supported.";
constexpr std::string_view kTargetExists =
    "The target already exists. Choose a different name; nothing will be overwritten.";
constexpr std::string_view kWorkspaceChanged = "The workspace changed since approval.";
constexpr std::string_view kChangedSinceProposal =
    "The source or destination changed since the proposal. Request a new proposal.";
constexpr std::string_view kChangedWhileMoving =
    "The workspace or a parent folder changed while moving. Inspect both entries before retrying.";
constexpr std::string_view kFileChangedWhileMoving =
    "The file changed while moving. Both entries were retained; inspect them before retrying.";
constexpr std::string_view kMoveCancelled = "Move cancelled.";
constexpr std::string_view kMoveFailed = "Move failed.";
constexpr std::string_view kInstruction =
    "Report each file result. A denied, cancelled or interrupted operation must not be retried "
    "automatically. source_retained means two entries may exist; inspect both before proposing "
    "further changes.";
}  // namespace text

// Callers rely on this not returning: code after a check such as "if (!source) fail(...)"
// dereferences the optional at once.
[[noreturn]] void fail(std::string_view message) { throw ToolFailure(std::string(message)); }

// A folder on the way to `path` is missing or is a link: the refusal says
// whether it was the source's way or the target's, and for the source
// which file.
[[noreturn]] void failFolders(PathRole role, std::string_view path) {
  if (role == PathRole::source) fail(std::string(text::kSourceFoldersMustExist) + std::string(path));
  fail(text::kFoldersMustExist);
}

core::Clock& clockOf(const Environment& environment) {
  return environment.clock != nullptr ? *environment.clock : core::Clock::system();
}

std::int64_t nowMillis(const Environment& environment) { return core::toUnixMillis(clockOf(environment).now()); }

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives
// ".".
std::string parentOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Inode numbers are unique only within one device, so both are compared. Two hard links to one
// file count as the same node, which moveOne uses to recognise its own new link.
bool sameNode(const struct ::stat& a, const struct ::stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool sameTime(const struct ::timespec& a, const struct ::timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// With followLast false a symbolic link is described as itself, so a later S_ISDIR or S_ISREG test
// refuses it. An empty result covers every failure, not just a missing entry.
std::optional<struct ::stat> statOf(const std::string& path, bool followLast) {
  struct ::stat status {};
  int rc = followLast ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
  if (rc != 0) return std::nullopt;
  return status;
}

bool hasControlCharacter(std::string_view path) {
  for (char c : path) {
    // The cast matters where char is signed: bytes of non-ASCII UTF-8 text would be negative there
    // and pass as control characters.
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return true;
  }
  return false;
}

// A JSON string literal as an encoder writes it, "/" unescaped; a text that
// cannot be encoded is written empty.
std::string literal(std::string_view value) {
  try {
    return JSONValue(value).jsonString();
  } catch (const std::exception&) {
    return "\"\"";
  }
}

// ToolFailure messages are passed on as written. Other exceptions get a fixed text, so their
// what() does not reach the per-file result.
std::string failureText(const std::exception& error) {
  if (auto failure = dynamic_cast<const ToolFailure*>(&error)) return failure->message();
  if (dynamic_cast<const core::CancelledError*>(&error) != nullptr) return std::string(text::kMoveCancelled);
  return std::string(text::kMoveFailed);
}

// Sends the card as it stands, so callers set the status and times first.
void emitState(agent::ToolContext& context, const DesktopCommand& card) {
  context.emitEvent(agent::AgentEvent::command(agent::CommandEvent::state(card)));
}

// The folder holding a resolved path (root + "/" + pieces) and the entry's
// name, the folder opened beneath the root's handle with no link on the way.
struct OpenParent {
  FileDescriptor folder;
  std::string name;
};

OpenParent openParent(int rootFd, const std::string& root, const std::string& resolved, PathRole role,
                      std::string_view requested) {
  // With root "/work" and resolved "/work/a/b.txt" this leaves "a/b.txt", split below into folder
  // "a" and name "b.txt". A file directly in the root has an empty folder.
  std::string relative = resolved.substr(root == "/" ? 1 : root.size() + 1);
  OpenParent parent;
  auto slash = relative.rfind('/');
  parent.name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  std::string folder = slash == std::string::npos ? std::string() : relative.substr(0, slash);
  // O_PATH is enough, as the handle serves just as a base for stat, link and unlink calls, and it
  // needs no read permission on the folder.
  parent.folder = FileDescriptor(detail::openRelativeBeneath(rootFd, folder, O_PATH | O_DIRECTORY));
  if (!parent.folder.valid()) {
    // resolvePath has walked the same folders just before and found no link, so one met here means
    // that the tree changed in between. It is reported as a change rather than as a missing
    // folder.
    if (errno == ELOOP || errno == EXDEV) fail(text::kChangedSinceProposal);
    failFolders(role, requested);
  }
  return parent;
}

// Does not follow a link in the last place, so a dangling link still counts as an existing entry.
// On failure errno is left for the caller, and moveOne reads it to tell a free name from another
// error.
std::optional<struct ::stat> statAt(int folder, const std::string& name) {
  struct ::stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return status;
}

// Describes the folder the handle was opened on, even if its path has since been renamed or
// replaced.
std::optional<struct ::stat> statOfFd(int fd) {
  struct ::stat status {};
  if (::fstat(fd, &status) != 0) return std::nullopt;
  return status;
}

// Moves one file of the plan; never throws. Every step acts on handles
// opened beneath the root's handle with no link on the way (the folders of
// both names, then linkat and unlinkat on them), so a folder swapped for a
// link during the move cannot make it link or remove anything elsewhere.
Result moveOne(const Plan& plan, const Snapshot& snapshot, agent::ToolContext& context) {
  const std::stop_token& stop = context.stopToken();
  // Starts out as moved; the two catch blocks below are the places that change it.
  Result result{snapshot.move.source, snapshot.move.target, Result::Status::moved, std::nullopt};
  // Declared outside the first try block because the second one goes on using these same handles.
  FileDescriptor rootFd;
  OpenParent source;
  OpenParent target;
  try {
    core::throwIfCancelled(stop);
    rootFd = FileDescriptor(detail::openRealPath(plan.root, O_PATH | O_DIRECTORY));
    auto root = rootFd.valid() ? statOfFd(rootFd.get()) : std::nullopt;
    // The path may lead to another folder by now. Comparing with the node recorded in the plan
    // ties the move to the workspace that was approved.
    if (!root || !sameNode(*root, plan.rootInfo)) fail(text::kWorkspaceChanged);
    const std::string& sourcePath = snapshot.move.source;
    const std::string& targetPath = snapshot.move.target;
    // The paths are resolved afresh instead of taken from the snapshot, which repeats the folder
    // checks at the time of the move.
    source = openParent(rootFd.get(), plan.root, resolvePath(sourcePath, plan.root, PathRole::source),
                        PathRole::source, sourcePath);
    target = openParent(rootFd.get(), plan.root, resolvePath(targetPath, plan.root, PathRole::target),
                        PathRole::target, targetPath);
    auto sourceParent = statOfFd(source.folder.get());
    auto sourceNow = statAt(source.folder.get(), source.name);
    auto targetParent = statOfFd(target.folder.get());
    // The source must match in node, size and both times; ctime also catches changes that leave
    // mtime alone, such as new permissions. The parent folders are compared by node only, since
    // earlier moves of the same plan may already have changed their times.
    if (!sourceParent || !sameNode(*sourceParent, snapshot.sourceParent) || !sourceNow ||
        !sameNode(*sourceNow, snapshot.source) || sourceNow->st_size != snapshot.source.st_size ||
        !sameTime(sourceNow->st_mtim, snapshot.source.st_mtim) ||
        !sameTime(sourceNow->st_ctim, snapshot.source.st_ctim) || !targetParent ||
        !sameNode(*targetParent, snapshot.targetParent))
      fail(text::kChangedSinceProposal);
    if (statAt(target.folder.get(), target.name)) fail(text::kTargetExists);
    // Reads the errno left by statAt in the line above, so no other call may come between them.
    // Only ENOENT proves that the name is free; a permission error, for instance, does not.
    if (errno != ENOENT) fail(systemErrorText(errno));
    core::throwIfCancelled(stop);
    // Comes after the checks and directly before the first change on disk, so a refused move does
    // not get here.
    context.prepareSideEffect();
    // Linking fails when the name has appeared since the check above, where a rename would replace
    // the entry. It also fails across file systems, so no copy is ever made.
    if (::linkat(source.folder.get(), source.name.c_str(), target.folder.get(), target.name.c_str(), 0) != 0)
      fail(systemErrorText(errno));
  } catch (const std::exception& error) {
    // The status follows the stop token, not the exception type: an error that coincides with a
    // stop is reported as cancelled but keeps its own text.
    result.status = stop.stop_requested() ? Result::Status::cancelled : Result::Status::failed;
    result.error = failureText(error);
    return result;
  }

  // The new name exists: from here on nothing is undone, both names stay
  // unless the old one is seen to be the very same unchanged file, in the
  // same folders the paths still lead to.
  try {
    // A stop seen here ends as source_retained, not as cancelled, because the link already exists
    // and the caller has to know about both names.
    core::throwIfCancelled(stop);
    const std::string& sourcePath = snapshot.move.source;
    const std::string& targetPath = snapshot.move.target;
    // Walks both paths again from the root. The handles opened earlier would still work if their
    // folders had been moved elsewhere, so they cannot show whether the paths lead to the same
    // place.
    OpenParent sourceAgain = openParent(rootFd.get(), plan.root, resolvePath(sourcePath, plan.root, PathRole::source),
                                        PathRole::source, sourcePath);
    OpenParent targetAgain = openParent(rootFd.get(), plan.root, resolvePath(targetPath, plan.root, PathRole::target),
                                        PathRole::target, targetPath);
    // Looks the root up by path for the same reason: rootFd stays valid even when the path now
    // names another folder.
    auto root = statOf(plan.root, true);
    auto sourceParent = statOfFd(sourceAgain.folder.get());
    auto targetParent = statOfFd(targetAgain.folder.get());
    if (!root || !sameNode(*root, plan.rootInfo) || !sourceParent ||
        !sameNode(*sourceParent, snapshot.sourceParent) || !targetParent ||
        !sameNode(*targetParent, snapshot.targetParent))
      fail(text::kChangedWhileMoving);
    // Uses the first handles, the same ones the removal below acts on, so the check and the
    // removal concern the same folder.
    auto sourceNow = statAt(source.folder.get(), source.name);
    auto targetNow = statAt(target.folder.get(), target.name);
    // The ctime is left out here, unlike in the check before linking, because adding a link
    // changes it. The target must be the source's own node, which shows that the new name still
    // refers to the linked file.
    if (!sourceNow || !sameNode(*sourceNow, snapshot.source) || sourceNow->st_size != snapshot.source.st_size ||
        !sameTime(sourceNow->st_mtim, snapshot.source.st_mtim) || !targetNow ||
        !sameNode(*targetNow, snapshot.source))
      fail(text::kFileChangedWhileMoving);
    core::throwIfCancelled(stop);
    // Removes just the old name; the file's content lives on through the link at the target.
    if (::unlinkat(source.folder.get(), source.name.c_str(), 0) != 0) fail(systemErrorText(errno));
  } catch (const std::exception& error) {
    result.status = Result::Status::sourceRetained;
    result.error = failureText(error);
  }
  return result;
}

// Ends the card after a failed check under the lock (step of the run before
// or around the moves).
agent::ToolOutput endEarly(DesktopCommand& card, agent::ToolContext& context, const Environment& environment,
                           const std::exception* error) {
  // A null error stands for a cancellation. A requested stop also turns any other error into one,
  // though its text is still added to the card.
  bool cancelled = error == nullptr || context.stopToken().stop_requested();
  card.status = cancelled ? CommandStatus::cancelled : CommandStatus::failed;
  if (error != nullptr) {
    auto failure = dynamic_cast<const ToolFailure*>(error);
    card.output += failure != nullptr ? failure->message() : std::string(error->what());
  }
  card.endedAt = nowMillis(environment);
  emitState(context, card);
  // With no results to list, outputText puts the card's output under "details".
  return agent::ToolOutput::text(outputText(card.status, {}, card.output));
}

}  // namespace

core::JSONValue Move::toJSON() const { return JSONValue::object({{"source", source}, {"target", target}}); }

std::string_view rawText(Result::Status status) noexcept {
  // There is no default case, so a compiler can warn when a new status is not handled; the return
  // below covers values outside the enumeration.
  switch (status) {
    case Result::Status::moved:
      return "moved";
    case Result::Status::failed:
      return "failed";
    case Result::Status::sourceRetained:
      return "source_retained";
    case Result::Status::cancelled:
      return "cancelled";
  }
  return "failed";
}

const agent::ToolDefinition& definition() {
  // Built once on first use and kept for the program's lifetime, so the returned reference stays
  // valid.
  static const agent::ToolDefinition value = [] {
    // The schema takes its limits from the same constants that parseMoves and run check, so what
    // is advertised and what is enforced change together.
    JSONValue pathSchema = JSONValue::object(
        {{"type", "string"}, {"minLength", static_cast<int>(kMinPathCharacters)}, {"maxLength", static_cast<int>(kMaxPathCharacters)}});
    JSONValue item = JSONValue::object({{"type", "object"},
                                        {"properties", JSONValue::object({{"source", pathSchema}, {"target", pathSchema}})},
                                        {"required", JSONValue::array({"source", "target"})},
                                        {"additionalProperties", false}});
    JSONValue moves = JSONValue::object(
        {{"type", "array"}, {"minItems", 1}, {"maxItems", static_cast<int>(kMaxMoves)}, {"items", std::move(item)}});
    JSONValue purpose = JSONValue::object({{"type", "string"}, {"maxLength", static_cast<int>(kMaxPurposeCharacters)}});
    JSONValue parameters =
        JSONValue::object({{"type", "object"},
                           {"properties", JSONValue::object({{"moves", std::move(moves)}, {"purpose", std::move(purpose)}})},
                           {"required", JSONValue::array({"moves"})},
                           {"additionalProperties", false}});
    return agent::ToolDefinition{"move_files", std::string(kDescription), std::move(parameters)};
  }();
  return value;
}

std::vector<Move> parseMoves(const JSONValue& arguments) {
  const JSONValue* member = arguments.member("moves");
  const JSONValue::Array* list = member != nullptr ? member->arrayValue() : nullptr;
  // A missing member, a value that is not an array, an empty list and a list that is too long
  // share one message.
  if (list == nullptr || list->empty() || list->size() > kMaxMoves) fail(text::kMoveCount);
  std::vector<Move> moves;
  moves.reserve(list->size());
  auto validPath = [](const JSONValue* value) {
    if (value == nullptr || value->stringValue() == nullptr) return false;
    // Cheap bounds first: a character takes 1 to many bytes.
    const std::string& path = *value->stringValue();
    // A text with fewer bytes than the minimum cannot hold enough characters, so counting is
    // skipped. The reverse does not hold: with a minimum of 2, a lone "é" has two bytes and passes
    // here but fails the count below.
    if (path.size() < kMinPathCharacters) return false;
    std::size_t count = detail::graphemeCount(path);
    return count >= kMinPathCharacters && count <= kMaxPathCharacters;
  };
  for (const JSONValue& element : *list) {
    const JSONValue* source = element.member("source");
    const JSONValue* target = element.member("target");
    // One malformed entry rejects the whole proposal, so no partial list is returned.
    if (!validPath(source) || !validPath(target)) fail(text::kMoveShape);
    moves.push_back(Move{*source->stringValue(), *target->stringValue()});
  }
  return moves;
}

// Called twice by run, before the plan is made and again under the lock once the user has
// answered. Without a store there is nothing to confirm the approval, so the check fails.
void ensureStillApproved(const agent::Workspace& workspace, const agent::ToolContext& context) {
  agent::RuntimeStore* store = context.store();
  if (store != nullptr) {
    const std::string root = workspace.root().string();
    for (const auto& path : store->allowedRoots())
      if (path == root) return;
  }
  fail(refusal::kFolderNoLongerApproved);
}

// Maps a path whose "/" means the workspace to a path on disk: "/docs/a.txt" with root "/work"
// gives "/work/docs/a.txt". The folders on the way must exist, but the last piece is not looked
// up, since a source must exist and a target must not; makePlan and moveOne check that themselves.
std::string resolvePath(std::string_view path, const std::string& root, PathRole role) {
  if (path.empty() || path.front() != '/' || path.find('\\') != std::string_view::npos || hasControlCharacter(path))
    fail(text::kAbsolutePath);
  // Refuses the prefix itself and everything below it. The added slash keeps a name like
  // "/project-folders2" usable.
  if (path == kMountPrefix || path.substr(0, kMountPrefix.size() + 1) == std::string(kMountPrefix) + "/")
    fail(text::kNoMounts);
  std::vector<std::string_view> pieces;
  std::string_view rest = path.substr(1);
  for (;;) {
    auto slash = rest.find('/');
    // After the last slash the position is npos and substr takes the rest. "/", "/a/" and "/a//b"
    // all produce an empty piece, which the next loop refuses.
    pieces.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  for (auto piece : pieces) {
    // Refusing "." and ".." makes the textual path and the real one agree, so the result cannot
    // climb above the root and two spellings of one path cannot slip past the duplicate check.
    if (piece.empty() || piece == "." || piece == ".." || piece == "~" || piece.find(':') != std::string_view::npos)
      fail(text::kStayInside);
  }
  std::string resolved = root;
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    resolved += '/';
    resolved += pieces[i];
    // Goes down folder by folder without following links. A single stat of the full parent path
    // would follow a link in the middle unnoticed.
    auto status = statOf(resolved, false);
    if (!status || !S_ISDIR(status->st_mode)) failFolders(role, path);
  }
  resolved += '/';
  resolved += pieces.back();
  return resolved;
}

// Uses lstat so that a dangling link counts as taken. Errors other than ENOENT are refusals too,
// because they leave open whether the name is free.
void ensureTargetAbsent(const std::string& path) {
  struct ::stat status {};
  if (::lstat(path.c_str(), &status) == 0) fail(text::kTargetExists);
  if (errno != ENOENT) fail(systemErrorText(errno));
}

// Reads the disk without changing it and throws at the first conflict, so a plan that is returned
// covers all the moves.
Plan makePlan(const std::filesystem::path& root, const std::vector<Move>& moves) {
  if (moves.empty() || moves.size() > kMaxMoves) fail(text::kMoveCount);
  Plan plan;
  try {
    // Links in the root's own path are resolved once here. The steps after this compare and open
    // against the real path and accept no links.
    plan.root = realPath(root.string());
  } catch (const std::exception&) {
    fail(text::kNotADirectory);
  }
  auto rootInfo = statOf(plan.root, true);
  if (!rootInfo || !S_ISDIR(rootInfo->st_mode)) fail(text::kNotADirectory);
  plan.rootInfo = *rootInfo;
  // The home folder's secrets move neither out nor in.
  const RootPolicy policy(plan.root);

  // Holds resolved paths, so duplicates are found by location on disk. Sources and targets have
  // separate sets because a name may not occur twice on either side.
  std::set<std::string> sources;
  std::set<std::string> targets;
  for (const Move& move : moves) {
    Snapshot snapshot;
    snapshot.move = move;
    snapshot.sourcePath = resolvePath(move.source, plan.root, PathRole::source);
    snapshot.targetPath = resolvePath(move.target, plan.root, PathRole::target);
    if (policy.hides(snapshot.sourcePath) || policy.hides(snapshot.targetPath)) fail(refusal::kSecretHomePath);
    if (snapshot.sourcePath == snapshot.targetPath) fail(text::kDuplicate);
    if (!sources.insert(snapshot.sourcePath).second || !targets.insert(snapshot.targetPath).second)
      fail(text::kDuplicate);
    auto source = statOf(snapshot.sourcePath, false);
    if (!source) fail(std::string(text::kSourceMissing) + move.source);
    if (!S_ISREG(source->st_mode)) fail(text::kRegularFilesOnly);
    // Each target has to be free before any move runs. A chain such as a to b together with b to
    // c, or a swap of two files, is therefore refused, as b still exists at this point.
    ensureTargetAbsent(snapshot.targetPath);
    auto sourceParent = statOf(parentOf(snapshot.sourcePath), true);
    auto targetParent = statOf(parentOf(snapshot.targetPath), true);
    if (!sourceParent) failFolders(PathRole::source, move.source);
    if (!targetParent) failFolders(PathRole::target, move.target);
    // These stat results are what moveOne later compares with, so they must describe the state the
    // user is asked to approve.
    snapshot.source = *source;
    snapshot.sourceParent = *sourceParent;
    snapshot.targetParent = *targetParent;
    plan.files.push_back(std::move(snapshot));
  }
  return plan;
}

DesktopCommand approvalCommand(const std::vector<Move>& moves, const std::optional<std::string>& purpose,
                               const agent::Workspace& workspace, const agent::ToolContext& context,
                               const Environment& environment) {
  core::UuidSource& ids = environment.ids != nullptr ? *environment.ids : core::UuidSource::random();
  JSONValue::Array fileMoves;
  for (const Move& move : moves) fileMoves.push_back(move.toJSON());
  // The new id links the card, the waiting approval and the output events. The card starts in the
  // "approval" status, and run moves it on from there.
  JSONValue card = JSONValue::object({{"id", ids.next()},
                                      {"chatId", context.scope().chatId},
                                      {"chatberichtId", context.chatberichtId()},
                                      {"command", "move_files"},
                                      {"workspace", workspace.root().string()},
                                      {"timeoutSeconds", kCardTimeoutSeconds},
                                      {"status", "approval"},
                                      {"output", ""},
                                      {"sandboxed", false},
                                      {"network", false},
                                      {"builtin", "file_move"},
                                      {"fileMoves", std::move(fileMoves)}});
  // The key is left out entirely when no purpose was given, rather than set to an empty text.
  if (purpose) card["purpose"] = *purpose;
  return DesktopCommand::fromJSON(card);
}

ApprovalOutcome requestApproval(const DesktopCommand& command, agent::ToolContext& context,
                                const Environment& environment) {
  agent::ApprovalCenter* approvals = context.approvals();
  // With nobody to ask, the answer is no: a move cannot go ahead without an approval center.
  if (approvals == nullptr) return ApprovalOutcome::denied;
  const std::stop_token& runStop = context.stopToken();
  if (runStop.stop_requested()) return ApprovalOutcome::cancelled;

  // Set by the timer thread and read here. It is declared before both threads, as is the decision,
  // so the threads are joined before the variables they refer to are destroyed.
  std::atomic<bool> timedOut{false};
  // Begins as a denial, so nothing but an answer from the waiter can turn it into an approval. It
  // needs no lock, because it is read only after the waiter has been joined.
  agent::ApprovalCenter::Decision decision = agent::ApprovalCenter::denial();
  // The waiter for the card's fresh id leaves only by an answer or by this
  // thread's stop request, so the card is shown once it is registered.
  std::jthread waiter([&](std::stop_token stop) { decision = approvals->decision(command.id, stop); });
  approvals->waitUntilWaiting(command.id);
  emitState(context, command);

  std::jthread timer([&, id = command.id](std::stop_token stop) {
    if (clockOf(environment).sleepFor(environment.approvalTimeout, stop)) {
      // The flag is set before the waiter is released, so a refusal caused by the timer can be
      // told from one given by the user.
      timedOut = true;
      approvals->resolve(id, agent::ApprovalCenter::Decision{false, std::nullopt});
    }
  });
  {
    // Passes a stop of the run on to the waiter; if the stop has already been requested, the
    // callback runs at once. The inner scope unregisters the callback as soon as the waiter has
    // ended.
    std::stop_callback onCancel(runStop, [&] { waiter.request_stop(); });
    waiter.join();
  }
  // Wakes the timer so that an early answer does not have to wait out the full timeout. Joining it
  // settles the flag before it is read.
  timer.request_stop();
  timer.join();

  // The order decides races: a stop outweighs an approval that has just arrived, and an approval
  // outweighs a timeout that fired too late to change the answer.
  if (runStop.stop_requested()) return ApprovalOutcome::cancelled;
  if (decision.approved) return ApprovalOutcome::approved;
  return timedOut ? ApprovalOutcome::timedOut : ApprovalOutcome::denied;
}

std::pair<std::vector<Result>, std::string> performMoves(const Plan& plan, agent::ToolContext& context,
                                                         const DesktopCommand& command) {
  std::vector<Result> results;
  std::string output;
  results.reserve(plan.files.size());
  // A failed file does not end the loop. After a stop, the remaining files still pass through
  // moveOne, whose first check marks them cancelled, so the results have one entry for each file
  // of the plan, in plan order.
  for (const Snapshot& snapshot : plan.files) {
    Result result = moveOne(plan, snapshot, context);
    // One JSON object per line, sent as soon as the file is done, so progress shows before the
    // whole batch ends.
    std::string line = resultJSON(result) + "\n";
    context.emitEvent(agent::AgentEvent::command(agent::CommandEvent::output(command.id, line)));
    output += line;
    results.push_back(std::move(result));
  }
  return {std::move(results), std::move(output)};
}

std::string resultJSON(const Result& result) {
  // Put together by hand in a fixed key order, with literal doing the quoting; "error" appears
  // only when there is one.
  std::string out = "{\"source\":" + literal(result.source) + ",\"target\":" + literal(result.target) +
                    ",\"status\":" + literal(rawText(result.status));
  if (result.error) out += ",\"error\":" + literal(*result.error);
  out += '}';
  return out;
}

std::string outputText(CommandStatus status, const std::vector<Result>& results, std::string_view details) {
  std::string out = "{\"status\":" + literal(agent::rawText(status)) + ",\"results\":[";
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (i > 0) out += ',';
    out += resultJSON(results[i]);
  }
  out += ']';
  // "details" explains why nothing was attempted. Once there are results, they carry their own
  // errors and the details are dropped.
  if (results.empty()) out += ",\"details\":" + literal(details);
  out += ",\"instruction\":" + literal(text::kInstruction) + "}";
  return out;
}

agent::ToolOutput run(const JSONValue& arguments, agent::ToolContext& context, const Environment& environment) {
  const auto& workspace = context.workspace();
  if (!workspace) fail(text::kNoWorkFolder);
  const agent::ToolArguments read("move_files", arguments);
  read.array("moves");
  std::optional<std::string> purpose = read.string("purpose");
  std::vector<Move> moves = parseMoves(arguments);
  if (purpose && detail::graphemeCount(*purpose) > kMaxPurposeCharacters) fail(text::kPurposeLength);
  ensureStillApproved(*workspace, context);
  // Planning before the card is built means that conflicts are refused without asking the user.
  Plan plan = makePlan(workspace->root(), moves);
  DesktopCommand card = approvalCommand(moves, purpose, *workspace, context, environment);

  ApprovalOutcome outcome = requestApproval(card, context, environment);
  if (outcome != ApprovalOutcome::approved) {
    card.status = outcome == ApprovalOutcome::denied     ? CommandStatus::denied
                  : outcome == ApprovalOutcome::timedOut ? CommandStatus::timeout
                                                         : CommandStatus::cancelled;
    emitState(context, card);
    return agent::ToolOutput::text(outputText(card.status, {}, card.output));
  }
  // Queued covers the time between the answer and getting the workspace lock.
  card.status = CommandStatus::queued;
  card.approval = DesktopCommand::Approval::user;
  emitState(context, card);

  auto& locks = agent::WorkspaceLocks::shared();
  const std::stop_token& stop = context.stopToken();
  try {
    // The wait for an answer can be long, so the folder's approval is checked again before the
    // card is shown as running.
    locks.withLock(
        workspace->root(),
        [&] {
          core::throwIfCancelled(stop);
          ensureStillApproved(*workspace, context);
          core::throwIfCancelled(stop);
        },
        stop);
  } catch (const core::CancelledError&) {
    return endEarly(card, context, environment, nullptr);
  } catch (const std::exception& error) {
    return endEarly(card, context, environment, &error);
  }

  card.status = CommandStatus::running;
  card.startedAt = nowMillis(environment);
  emitState(context, card);

  std::pair<std::vector<Result>, std::string> done;
  try {
    // Failures of single files come back as results, not as exceptions, so the handlers below deal
    // with trouble around the moves, such as a stop while waiting for the lock.
    done = locks.withLock(workspace->root(), [&] { return performMoves(plan, context, card); }, stop);
  } catch (const core::CancelledError&) {
    return endEarly(card, context, environment, nullptr);
  } catch (const std::exception& error) {
    return endEarly(card, context, environment, &error);
  }
  auto& [results, output] = done;
  card.output += output;
  // One file that is failed, cancelled or source_retained makes the whole card failed with exit
  // code 1, even if the others moved. The results list still tells them apart.
  bool allMoved = std::all_of(results.begin(), results.end(),
                              [](const Result& r) { return r.status == Result::Status::moved; });
  card.status = allMoved ? CommandStatus::completed : CommandStatus::failed;
  card.exitCode = allMoved ? 0 : 1;
  card.endedAt = nowMillis(environment);
  emitState(context, card);
  return agent::ToolOutput::text(outputText(card.status, results, card.output));
}

}  // namespace corvane::files::MoveFilesTool
