#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/agent/environment/agent_host.h"
#include "corvane/core/error.h"

namespace corvane::core {
class Clock;
}

namespace corvane::files {

// A move to the trash that failed; the message names the item and the
// system's reason.
using TrashError = agent::TrashError;

// The freedesktop.org trash: the home trash $XDG_DATA_HOME/Trash (default
// ~/.local/share/Trash) for items on its file system, the top folder's
// .Trash-<uid> for items on other mounts. Each item gets a unique name in
// files/ and an info/<name>.trashinfo record with its original Path
// (percent-encoded) and DeletionDate (local time), written before the item
// is moved so that a trashed item always has its record.
class FreedesktopTrash final {
 public:
  // `dataHome` absent: $XDG_DATA_HOME when set and absolute, otherwise
  // $HOME/.local/share, read at each move.
  explicit FreedesktopTrash(std::optional<std::filesystem::path> dataHome = std::nullopt,
                            const core::Clock* clock = nullptr);

  // Moves the file or folder at `url` (an absolute path) to the trash.
  // Throws TrashError when that fails; the item then stays where it was.
  void trashItem(const std::filesystem::path& url);

  // Moves the entry `name` of the open folder `folder` to the trash: the
  // rename acts on that handle, so no link swapped into the item's path can
  // make it move something else. `url` is the item's path as recorded in
  // its .trashinfo and as worded in errors.
  void trashEntry(int folder, const std::string& name, const std::filesystem::path& url);

  // The home trash folder (not created).
  std::filesystem::path homeTrash() const;

  // RFC 2396 escaping of a path, "/" kept.
  static std::string percentEncoded(std::string_view path);

 private:
  std::optional<std::filesystem::path> dataHome_;
  const core::Clock* clock_;
};

// The service of a host whose trash can take an entry of an open folder,
// which trash_file uses (resolving the item beneath the work folder's
// handle) instead of the plain path of trashItem.
class EntryTrashing {
 public:
  virtual ~EntryTrashing() = default;
  // As FreedesktopTrash::trashEntry; throws TrashError.
  virtual void trashEntry(int folder, const std::string& name, const std::filesystem::path& url) = 0;
};

// An agent host whose only service is the freedesktop.org trash: what a
// headless run and the tests give the tools.
class TrashHost final : public agent::AgentHost, public EntryTrashing {
 public:
  explicit TrashHost(FreedesktopTrash trash = FreedesktopTrash()) : trash_(std::move(trash)) {}
  void trashItem(const std::filesystem::path& url) override { trash_.trashItem(url); }
  void trashEntry(int folder, const std::string& name, const std::filesystem::path& url) override {
    trash_.trashEntry(folder, name, url);
  }

 private:
  FreedesktopTrash trash_;
};

}  // namespace corvane::files
