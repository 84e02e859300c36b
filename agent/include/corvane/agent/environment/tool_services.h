#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "corvane/agent/environment/file_change_operation.h"

namespace corvane::agent {

class ToolContext;
class Workspace;

// Reading of local documents (PDF, office files...) for `read_file`,
// implemented by the document reader.
class DocumentReading {
 public:
  virtual ~DocumentReading() = default;
  // Decided from the URL's lower-cased extension, without reading the file.
  virtual bool canRead(const std::filesystem::path& url) const = 0;
  // The text for the model of the lines from `offset` (0-based), at most
  // `limit`; `path` is the virtual path the tool was given. Errors go to the
  // model unchanged.
  virtual std::string read(const std::filesystem::path& url, const std::string& path, int offset,
                           int limit, ToolContext& context) = 0;
};

// The journal of file changes, implemented by the file change journal; the
// file tools call it around every disk write or edit.
class FileChangeJournaling {
 public:
  using Operation = std::function<std::int64_t()>;

  virtual ~FileChangeJournaling() = default;

  // Records the change around `perform`: a pending row with the file's text
  // before, then `perform` runs exactly once, then the row is completed as
  // applied (returned) or failed (threw) with the text after. Returns what
  // `perform` returned and rethrows what it threw. When the journal fails
  // before `perform` would run (cancelled, folder no longer approved, row
  // not writable), `perform` does not run and that error is thrown.
  //
  // `url` is the host location of the target, `path` the virtual path the
  // tool was given ("/a.txt", "/project-folders/<name>/b.txt").
  virtual std::int64_t journaled(const Workspace& workspace, const std::filesystem::path& url,
                                 std::string_view path, FileChangeOperation operation,
                                 const ToolContext& context, const Operation& perform) const = 0;
};

// Two optional services tools look up through their context; both absent by
// default.
class ToolServices {
 public:
  ToolServices() = default;
  ToolServices(std::shared_ptr<DocumentReading> documents, std::shared_ptr<FileChangeJournaling> journal)
      : documents_(std::move(documents)), journal_(std::move(journal)) {}

  const std::shared_ptr<DocumentReading>& documents() const noexcept { return documents_; }
  void setDocuments(std::shared_ptr<DocumentReading> documents) { documents_ = std::move(documents); }
  const std::shared_ptr<FileChangeJournaling>& journal() const noexcept { return journal_; }
  void setJournal(std::shared_ptr<FileChangeJournaling> journal) { journal_ = std::move(journal); }

 private:
  std::shared_ptr<DocumentReading> documents_;
  std::shared_ptr<FileChangeJournaling> journal_;
};

}  // namespace corvane::agent
