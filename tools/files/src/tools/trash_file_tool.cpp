/*
 * Offers the trash as a tool: a definition with one required "path" argument, a resolver that
 * turns this virtual path into a real one inside the work folder, and the run itself. runTrashFile
 * checks the work folder, the argument, the target and the host in that order, and calls
 * prepareSideEffect just before the move. Refusals made here are thrown as ToolFailure.
 */
#include "corvane/files/trash_file_tool.h"

#include "corvane/agent/model/tool_arguments.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/files/file_tools.h"
#include "corvane/files/root_policy.h"
#include "corvane/files/trash.h"

namespace corvane::files::FileTools {

namespace {

using agent::ToolFailure;
using core::JSONValue;

constexpr std::string_view kDescription =
    "Move one existing local file or folder to the operating system recycle bin/trash. Use this "
    "instead of move_file or permanent deletion when the user asks to remove a local item.";

[[noreturn]] void fail(std::string_view message) { throw ToolFailure(std::string(message)); }

// Used after a path was refused, to choose which of two messages explains the refusal.
bool hasBackslashOrControl(std::string_view path) {
  for (char c : path) {
    auto b = static_cast<unsigned char>(c);
    if (c == '\\' || b < 0x20 || b == 0x7F) return true;
  }
  return false;
}

}  // namespace

const agent::ToolDefinition& trashFileDefinition() {
  // Built on the first call and kept, so the returned reference stays valid for later callers.
  static const agent::ToolDefinition value{
      "trash_file", std::string(kDescription),
      JSONValue::object(
          {{"type", "object"},
           {"properties",
            JSONValue::object({{"path", JSONValue::object({{"type", "string"},
                                                           {"minLength", 1},
                                                           {"description",
                                                            "Virtual absolute path inside the active workspace, such as "
                                                            "/archive/file.txt"}})}})},
           {"required", JSONValue::array({"path"})},
           {"additionalProperties", false}})};
  return value;
}

// Returns the path accepted by the root policy, or throws a ToolFailure with a message for the
// user.
std::string resolveTrashTarget(std::string_view path, const std::filesystem::path& root) {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos)
    fail(trash_text::kUseWorkspacePath);
  std::vector<std::string> components;
  try {
    components = relativeComponents(path, {});
  } catch (const ToolFailure&) {
    fail(hasBackslashOrControl(path) ? trash_text::kUseWorkspacePath : trash_text::kStayInside);
  }
  RootPolicy policy(root);
  std::string candidate = policy.canonical();
  // With the root /home/u/work, the components archive and a.txt give /home/u/work/archive/a.txt.
  for (const auto& component : components) candidate += "/" + component;
  std::string resolved;
  try {
    resolved = policy.check(candidate);
  } catch (const PathNotFound&) {
    // The message names the path as the caller wrote it, not the host path.
    fail("Het item " + std::string(path) + " bestaat niet in de werkmap.");
  }
  // Without this check a path that resolves to the root would put the whole work folder in the
  // trash.
  if (resolved == policy.canonical()) fail(trash_text::kWorkFolderItself);
  return resolved;
}

agent::ToolOutput runTrashFile(const JSONValue& arguments, agent::ToolContext& context) {
  const auto& workspace = context.workspace();
  if (!workspace) fail(trash_text::kNoWorkFolder);
  std::string path = agent::ToolArguments("trash_file", arguments).requiredString("path");
  std::string target = resolveTrashTarget(path, workspace->root());
  const auto& host = context.host();
  if (host == nullptr) fail(trash_text::kDesktopOnly);
  // A host that also implements EntryTrashing can take a folder handle and a name; other hosts get
  // the path.
  auto* entries = dynamic_cast<EntryTrashing*>(host.get());
  if (entries == nullptr) {
    // A host that only takes paths.
    context.prepareSideEffect();
    host->trashItem(target);
    return agent::ToolOutput::text("Moved " + path + " to the system trash.");
  }
  // The item's folder is opened beneath the work folder with no link on
  // the way and the rename acts on that handle: a folder swapped for a link
  // to elsewhere after the check fails the open instead.
  RootPolicy policy(workspace->root());
  // Opened before prepareSideEffect, so a failure here comes before any side effect is announced.
  RootPolicy::Parent parent = policy.openParentBeneath(target);
  context.prepareSideEffect();
  entries->trashEntry(parent.folder.get(), parent.name, target);
  return agent::ToolOutput::text("Moved " + path + " to the system trash.");
}

}  // namespace corvane::files::FileTools
