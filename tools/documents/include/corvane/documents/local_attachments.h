#pragma once

// Files attached to one chat message from this computer, read locally into
// one prompt block: each confined to the folders the user allowed and read
// through a descriptor opened beneath its folder, within a per-message limit
// of UTF-16 code units.

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/documents/allowed_file.h"
#include "corvane/documents/document_reader.h"

namespace corvane::documents {

struct LocalAttachmentInput {
  std::string localPath;
  std::optional<std::string> fileName;
  std::optional<std::string> mimeType;

  bool operator==(const LocalAttachmentInput&) const = default;
  core::JSONValue toJSON() const;
  // Requires "localPath"; throws core::JSONError otherwise.
  static LocalAttachmentInput fromJSON(const core::JSONValue& json);
};

struct LocalAttachmentContent {
  std::string fileName;
  std::string text;
  bool truncated = false;
  std::vector<std::string> warnings;
  bool operator==(const LocalAttachmentContent&) const = default;
};

struct LocalAttachmentsResult {
  std::vector<LocalAttachmentContent> contents;
  std::vector<std::pair<std::string, std::string>> failures;  // shown name, message
  bool operator==(const LocalAttachmentsResult&) const = default;
};

class LocalAttachmentReader {
 public:
  virtual ~LocalAttachmentReader() = default;
  virtual std::string kind() const = 0;
  virtual bool canRead(const AllowedFile& file, const LocalAttachmentInput& input) const = 0;
  // Text at most `remaining` UTF-16 code units long. May throw.
  virtual LocalAttachmentContent read(const AllowedFile& file, const LocalAttachmentInput& input,
                                      std::int64_t remaining, std::stop_token stop) const = 0;
};

class TextFileAttachmentReader final : public LocalAttachmentReader {
 public:
  static constexpr std::int64_t kMaxBytes = 5 * 1024 * 1024;
  std::string kind() const override { return "text"; }
  bool canRead(const AllowedFile& file, const LocalAttachmentInput& input) const override;
  LocalAttachmentContent read(const AllowedFile& file, const LocalAttachmentInput& input, std::int64_t remaining,
                              std::stop_token stop) const override;
};

class DocumentAttachmentReader final : public LocalAttachmentReader {
 public:
  explicit DocumentAttachmentReader(std::shared_ptr<DocumentReader> reader) : reader_(std::move(reader)) {}
  std::string kind() const override { return "document"; }
  bool canRead(const AllowedFile& file, const LocalAttachmentInput& input) const override;
  LocalAttachmentContent read(const AllowedFile& file, const LocalAttachmentInput& input, std::int64_t remaining,
                              std::stop_token stop) const override;

 private:
  std::shared_ptr<DocumentReader> reader_;
};

namespace LocalAttachments {

inline constexpr std::int64_t kDefaultReadLimit = 60'000;

// One input after another. Throws core::CancelledError only: every other
// failure is reported for its input and the others are still read.
LocalAttachmentsResult read(const std::vector<LocalAttachmentInput>& inputs,
                            const std::vector<std::string>& allowedFolders,
                            const std::vector<std::shared_ptr<LocalAttachmentReader>>& readers, std::int64_t limit,
                            std::stop_token stop = {});
// A document reader's reader (when given), then the plain text reader.
std::vector<std::shared_ptr<LocalAttachmentReader>> readers(std::shared_ptr<DocumentReader> documents);
std::string promptBlock(const std::vector<LocalAttachmentContent>& contents,
                        const std::vector<std::pair<std::string, std::string>>& failures);
// The file opened beneath the allowed folder it lies in (see AllowedFile).
AllowedFile resolveAllowedFile(const std::string& path, const std::vector<std::string>& allowedFolders);
bool isInside(const std::string& folder, const std::string& file);

}  // namespace LocalAttachments

namespace LocalContextBudget {
inline constexpr std::int64_t contextTokens = 32768;
inline constexpr std::int64_t reserveTokens = 8192;
inline constexpr double charactersPerToken = 3.2;
inline constexpr std::int64_t minimumCharacters = 2000;
inline constexpr std::int64_t maximumCharacters = 100000;

std::int64_t tokens(std::int64_t characters);
std::int64_t characterBudget(std::int64_t contextTokens, std::int64_t usedCharacters, std::int64_t reserveTokens);
std::int64_t usedCharacters(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                            const std::vector<std::string>& more);
}  // namespace LocalContextBudget

}  // namespace corvane::documents
