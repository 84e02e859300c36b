#pragma once

// Reads local documents (Word, PowerPoint, Excel, OpenDocument, RTF, PDF and,
// for a local chat model, pictures) for the agent and the chat: the text of
// the shared extraction, handed out a window of lines at a time with a status
// line for the model. One reader per run; immutable, any number of threads.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/environment/tool_services.h"
#include "corvane/documents/allowed_file.h"
#include "corvane/documents/document_extraction_cache.h"
#include "corvane/documents/extraction.h"

namespace corvane::agent {
class ChatModel;
}

namespace corvane::documents {

struct LocalDocumentReadOptions {
  LocalOCRMode ocr = LocalOCRMode::automatic;
  bool imagesAsText = false;
  std::optional<LocalVisionOptions> vision;
  std::vector<OCRLanguage> languages{OCRLanguage::nld, OCRLanguage::eng};

  bool operator==(const LocalDocumentReadOptions& other) const;

  // Pictures count as documents for a model on the local model server; one
  // that sees pictures also gets the image model settings.
  static LocalDocumentReadOptions forModel(const agent::ChatModel* model, std::optional<LocalOCRMode> ocr = {},
                                           std::optional<LocalVisionMode> visionMode = {});
};

struct DocumentReadProgress {
  std::string fileName;
  LocalDocumentProgress progress;
  bool operator==(const DocumentReadProgress&) const = default;
};

class DocumentReader final : public agent::DocumentReading {
 public:
  static constexpr std::int64_t kMaxBytes = 52'428'800;
  static constexpr std::size_t kMaxToolUnits = 80'000;
  static constexpr std::size_t kMaxRowUnits = 5'000;

  using ProgressCallback = std::function<void(const DocumentReadProgress&)>;

  struct ReadOutcome {
    enum class Kind { content, error };
    Kind kind = Kind::content;
    std::string text;
    bool operator==(const ReadOutcome&) const = default;
  };

  explicit DocumentReader(LocalDocumentReadOptions options, std::shared_ptr<VisionTranscribing> visionReader = {},
                          std::shared_ptr<DocumentExtractionCache> cache = DocumentExtractionCache::shared());

  const LocalDocumentReadOptions& options() const noexcept { return options_; }

  static const std::vector<std::string>& documentExtensions();
  static const std::vector<std::string>& imageExtensions();

  bool canRead(const std::filesystem::path& url) const override;

  // The lines from `offset` (0-based), at most `limit`, after the status line.
  // Throws agent::ToolFailure for a name it does not read, and errors of the
  // file system, of cancellation or of the extraction other than
  // LocalDocumentError (which become an error outcome).
  ReadOutcome read(const std::filesystem::path& url, int offset, int limit, const ProgressCallback& onProgress = {},
                   std::stop_token stop = {}) const;

  // The whole extraction, through the shared cache.
  LocalDocumentResult extract(const std::filesystem::path& url, const ProgressCallback& onProgress = {},
                              std::stop_token stop = {}) const;
  // The same for a file opened beneath its folder: read through its descriptor.
  LocalDocumentResult extract(const AllowedFile& file, const ProgressCallback& onProgress = {},
                              std::stop_token stop = {}) const;

  // The tool text: numbered rows, progress sent as documentProgress events.
  std::string read(const std::filesystem::path& url, const std::string& path, int offset, int limit,
                   agent::ToolContext& context) override;

  // "<path>\0<size>\0<modified ms>\0<ocr>\0<vision model>\0<vision mode>\0<nld+eng>"
  std::string cacheKey(const std::string& path, std::int64_t size, double modifiedMs) const;

  static std::string numberedToolText(std::string_view text, int offset, int limit, const std::string& path);
  static std::vector<std::string> splitLineIntoChunks(std::string_view line, std::size_t maxUnits);

 private:
  LocalDocumentResult extractWith(const std::string& key, const std::string& fileName,
                                  std::function<LocalDocumentResult(LocalDocumentExtractionOptions)> run,
                                  const ProgressCallback& onProgress, std::stop_token stop) const;

  LocalDocumentReadOptions options_;
  std::shared_ptr<VisionTranscribing> visionReader_;
  std::shared_ptr<DocumentExtractionCache> cache_;
};

}  // namespace corvane::documents
