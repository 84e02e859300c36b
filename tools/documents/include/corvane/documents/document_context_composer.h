#pragma once

// The document block of a question: the documents read on this computer,
// whole when they fit the character budget, otherwise the excerpts that the
// ranking finds best for the question, with page labels.

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/documents/extraction.h"
#include "corvane/documents/local_retrieval.h"

namespace corvane::documents {

struct ContextDocument {
  std::string id;
  std::string fileName;
  LocalDocumentFormat format = LocalDocumentFormat::text;
  std::string text;
  std::vector<std::string> warnings;
  LocalDocumentOCRInfo ocr;
};

struct ComposeOptions {
  static constexpr std::int64_t defaultMaxChars = 24000;

  // Used when at least 1001, else defaultMaxChars.
  std::optional<std::int64_t> maxChars;
  EmbeddingChoice embedding = EmbeddingChoice::none();
  std::shared_ptr<TextEmbedding> embedder;
  // First sentence of the block; an empty text counts as given.
  std::optional<std::string> intro;
  std::shared_ptr<ChunkVectorCache> vectorCache;
  bool fullyLocal = false;

  // With the process-wide embedder of the local model server and no cache.
  static ComposeOptions make(std::optional<std::int64_t> maxChars, EmbeddingChoice embedding,
                             std::optional<std::string> intro, bool fullyLocal);
};

// What a caller gets back for stored documents, and how each document went in.
struct LocalDocumentContext {
  struct Entry {
    enum class Mode { full, excerpts };
    std::string id;
    std::string fileName;
    Mode mode = Mode::full;
    std::optional<std::vector<std::int64_t>> pages;
    std::optional<RetrievalMethod> retrieval;

    bool operator==(const Entry&) const = default;
    // {"id", "fileName", "mode": "full"|"excerpts", "pages"?, "retrieval"?}
    core::JSONValue toJSON() const;
    // Throws core::JSONError on a missing or mistyped field.
    static Entry fromJSON(const core::JSONValue& json);
  };

  std::string prompt;
  std::vector<Entry> documents;
  std::vector<std::string> images;
  std::vector<std::string> missing;
};

namespace LocalDocumentContextComposer {

struct Composition {
  std::string prompt;
  std::vector<LocalDocumentContext::Entry> entries;
};

// Throws core::CancelledError only (from the ranking).
Composition compose(const std::vector<ContextDocument>& documents, const std::string& question,
                    const ComposeOptions& options, std::stop_token stop = {});
std::string renderDocument(const ContextDocument& document, const std::string& modeWord, const std::string& body);
// "<document", "</document", "<local_attachments" (any case, then a word
// boundary) get U+2039 for their "<", so a document cannot close or open
// the block's elements.
std::string escapeTags(const std::string& text);

}  // namespace LocalDocumentContextComposer

}  // namespace corvane::documents
